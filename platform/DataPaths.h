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

// The per-user folder of the logs (debug.log, hangs.log, crash.log):
// $XDG_STATE_HOME/Kernova, with XDG_STATE_HOME defaulting to ~/.local/state.
// Never beside the program, which may be read-only or shared by several users.
std::filesystem::path stateDirectory();

// Same, created when missing and kept private to the user (0700). Empty path
// when it cannot be.
std::filesystem::path ensureStateDirectory();

// The folder of the running executable (from /proc/self/exe).
std::filesystem::path executableDirectory();

}  // namespace Kernova::Platform
