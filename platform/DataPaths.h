#pragma once

#include <filesystem>

namespace Kernova::Platform {

// The per-user data folder: $XDG_DATA_HOME/Kernova/ViroRizoduz, with
// XDG_DATA_HOME defaulting to ~/.local/share. Not created here.
std::filesystem::path defaultDataDirectory();

// Same, created (with its parents) when missing. Empty path when it cannot be.
std::filesystem::path ensureDefaultDataDirectory();

// The per-user configuration folder: $XDG_CONFIG_HOME/Kernova (~/.config/Kernova).
std::filesystem::path configDirectory();

// The folder of the running executable (from /proc/self/exe).
std::filesystem::path executableDirectory();

}  // namespace Kernova::Platform
