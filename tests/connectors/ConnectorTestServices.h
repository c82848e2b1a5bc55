#pragma once

// The connector controller's services for tests that make one: the test
// process's own activation engine, catalogue and broadcaster, kept under
// the test's private home as the other tests of the process keep them.

#include "activation/FontActivator.h"
#include "activation/FontBroadcaster.h"
#include "connectors/HostServices.h"
#include "db/FontDatabase.h"
#include "platform/FontconfigFamilies.h"

namespace Kernova::Test {

inline HostServices processHostServices()
{
    HostServices services;
    services.activator = []() -> FontActivator& { return FontActivator::getInstance(); };
    services.database = []() -> FontDatabase& { return FontDatabase::getInstance(); };
    services.broadcaster = []() -> FontBroadcaster& { return FontBroadcaster::getInstance(); };
    services.families = []() -> Platform::FontconfigFamilies& { return Platform::FontconfigFamilies::instance(); };
    return services;
}

}  // namespace Kernova::Test
