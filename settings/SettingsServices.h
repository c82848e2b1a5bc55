#pragma once

// What the settings controller reaches outside itself: the program's stores
// and engines, built by the program. Each is reached through its accessor
// at first use (the stores open on the start-up thread, after the
// controller is made) and outlives the controller.

#include <functional>

class CloudFolderLocator;
class CollectionStore;
class FontActivator;
class SpecimenDatabase;

namespace Kernova {
class FontDatabase;
}  // namespace Kernova

struct SettingsServices {
    // The organisation store: watched folders, config.json's settings record.
    std::function<CollectionStore&()> organisation;
    std::function<Kernova::FontDatabase&()> database;
    std::function<SpecimenDatabase&()> specimens;
    std::function<FontActivator&()> activator;
    // Where the desktop's cloud drives keep their folders.
    std::function<CloudFolderLocator&()> cloudFolders;
    // Renders the catalogue's previews again in the background.
    std::function<void()> rebuildSpecimenCache;
};
