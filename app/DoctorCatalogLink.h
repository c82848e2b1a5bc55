#pragma once

#include "doctor/DoctorLibraryLink.h"

#include <memory>

class CollectionStore;
class FontCatalogModel;
class FontDoctorController;

namespace Kernova {

// The doctor's view of the library: the organisation store's vault folders
// and library folders, and the Qt folder picker.
std::shared_ptr<DoctorLibraryLink> makeDoctorCatalogLink(CollectionStore& store);

// Links the doctor to the store and to the catalogue, which hears of the
// files a deduplication archived and recounts its unclassified fonts.
void linkDoctorToCatalogue(FontDoctorController& doctor, CollectionStore& store, FontCatalogModel& model);

}  // namespace Kernova
