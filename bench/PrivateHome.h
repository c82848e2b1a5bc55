#pragma once

// A benchmark's own home folder: the model reads and writes the program's
// settings, which must never touch the user's. Call before the application
// object is made; remove the folder at the end.

#include "bench/StopSignals.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

// The folder made and set as HOME, XDG_CONFIG_HOME's and XDG_DATA_HOME's
// parent; empty when it could not be made (the environment is unchanged).
inline std::string usePrivateHome()
{
    std::string home = (std::filesystem::temp_directory_path() / "kernova-bench-home-XXXXXX").string();
    if (::mkdtemp(home.data()) == nullptr)
        return {};
    // Removed when the benchmark is stopped (kept registered to the end: a
    // normal end removes it first, and removing it again does nothing).
    new StopSignals::RemoveOnStop(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    return home;
}
