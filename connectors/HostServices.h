#pragma once

// What the connector controller and its clients reach outside themselves:
// the program's activation engine, catalogue database, session broadcaster
// and fontconfig's family list, built by the program. Each is reached
// through its accessor at first use (the catalogue opens on the start-up
// thread, after the controller is made) and outlives what it is handed to.

#include <functional>

class FontActivator;

namespace Kernova {
class FontBroadcaster;
class FontDatabase;
namespace Platform {
class FontconfigFamilies;
}  // namespace Platform
}  // namespace Kernova

struct HostServices {
    std::function<FontActivator&()> activator;
    std::function<Kernova::FontDatabase&()> database;
    std::function<Kernova::FontBroadcaster&()> broadcaster;
    std::function<Kernova::Platform::FontconfigFamilies&()> families;
};
