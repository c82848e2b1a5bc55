#pragma once

// What the organisation fuzz targets share: a scratch folder of the process's
// own for the files each input is written to, and a check that stops the
// run (libFuzzer keeps the input) when a property does not hold.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace FuzzScratch {

// "<temp>/<name>-<pid>", made on first use; a target uses one name.
inline const std::filesystem::path& folder(const char* name)
{
    static const std::filesystem::path dir = [name] {
        namespace fs = std::filesystem;
        fs::path d = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

inline void check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace FuzzScratch
