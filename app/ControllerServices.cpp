/*
 * Gathers the program's shared services into the bundles its controllers take. Most entries are
 * functions that fetch a service when called, so filling a bundle does not create what it names.
 * The metadata cache and the folder watcher live here as function statics, both built over the one
 * database, and the doctor's bundle reaches them through the same accessors.
 */
#include "app/ControllerServices.h"

#include "activation/FontActivator.h"
#include "activation/FontBroadcaster.h"
#include "analysis/BackgroundJobQueue.h"
#include "db/FontCache.h"
#include "db/FontDatabase.h"
#include "library/CloudDrives.h"
#include "library/DirectoryWatcher.h"
#include "library/WindowsFontProtection.h"
#include "library/organisation/CollectionStore.h"
#include "platform/FontconfigFamilies.h"
#include "render/SpecimenDatabase.h"

namespace ControllerServices {

Kernova::FontDatabase& database()
{
    return Kernova::FontDatabase::getInstance();
}

Kernova::FontCache& fontCache()
{
    // C++ runs this initialiser once, even if several threads arrive together, and database() is
    // fetched before the cache is constructed.
    static Kernova::FontCache cache(database());
    return cache;
}

DirectoryWatcher& folderWatcher()
{
    static DirectoryWatcher watcher(database());
    return watcher;
}

Kernova::DoctorStores doctorStores(Kernova::LayoutRasterizer& rasterizer)
{
    // The entries are matched by position, so their order must follow the members of DoctorStores.
    // The activator and the rasteriser are handed over at once; the others wait for their first
    // call, so asking for this bundle does not yet open the database through the cache.
    return {FontActivator::getInstance(),
            rasterizer,
            []() -> Kernova::FontDatabase& { return Kernova::FontDatabase::getInstance(); },
            []() -> Kernova::FontCache& { return fontCache(); },
            []() -> SpecimenDatabase& { return SpecimenDatabase::instance(); },
            []() -> DirectoryWatcher& { return folderWatcher(); },
            []() -> WindowsFontProtection& { return WindowsFontProtection::instance(); },
            []() -> Kernova::Platform::FontconfigFamilies& { return Kernova::Platform::FontconfigFamilies::instance(); }};
}

HostServices host()
{
    // The functions capture nothing, so copies of the bundle stay valid after this call returns.
    HostServices services;
    services.activator = []() -> FontActivator& { return FontActivator::getInstance(); };
    services.database = []() -> Kernova::FontDatabase& { return Kernova::FontDatabase::getInstance(); };
    services.broadcaster = []() -> Kernova::FontBroadcaster& { return Kernova::FontBroadcaster::getInstance(); };
    services.families = []() -> Kernova::Platform::FontconfigFamilies& {
        return Kernova::Platform::FontconfigFamilies::instance();
    };
    return services;
}

SettingsServices settings()
{
    SettingsServices services;
    services.organisation = []() -> CollectionStore& { return CollectionStore::instance(); };
    services.database = []() -> Kernova::FontDatabase& { return Kernova::FontDatabase::getInstance(); };
    services.specimens = []() -> SpecimenDatabase& { return SpecimenDatabase::instance(); };
    services.activator = []() -> FontActivator& { return FontActivator::getInstance(); };
    services.cloudFolders = []() -> CloudFolderLocator& { return CloudFolderLocator::instance(); };
    services.rebuildSpecimenCache = [] { Kernova::BackgroundJobQueue::instance()->rebuildSpecimenCache(); };
    return services;
}

}  // namespace ControllerServices
