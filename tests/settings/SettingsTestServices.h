#pragma once

// The settings controller's services for tests that make one: the test
// process's own stores, kept under the test's private home as the other
// tests of the process keep them.

#include "activation/FontActivator.h"
#include "analysis/BackgroundJobQueue.h"
#include "db/FontDatabase.h"
#include "library/CloudDrives.h"
#include "library/organisation/CollectionStore.h"
#include "render/SpecimenDatabase.h"
#include "settings/SettingsServices.h"

namespace Kernova::Test {

inline SettingsServices processSettingsServices()
{
    SettingsServices services;
    services.organisation = []() -> CollectionStore& { return CollectionStore::instance(); };
    services.database = []() -> FontDatabase& { return FontDatabase::getInstance(); };
    services.specimens = []() -> SpecimenDatabase& { return SpecimenDatabase::instance(); };
    services.activator = []() -> FontActivator& { return FontActivator::getInstance(); };
    services.cloudFolders = []() -> CloudFolderLocator& { return CloudFolderLocator::instance(); };
    services.rebuildSpecimenCache = [] { BackgroundJobQueue::instance()->rebuildSpecimenCache(); };
    return services;
}

}  // namespace Kernova::Test
