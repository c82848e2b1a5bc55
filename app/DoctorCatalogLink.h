#pragma once

#include "doctor/DoctorLibraryLink.h"

#include <memory>

class CollectionStore;

namespace Kernova {

// The doctor's view of the library: the organisation store's vault folders.
std::shared_ptr<DoctorLibraryLink> makeDoctorCatalogLink(CollectionStore& store);

}  // namespace Kernova
