// libFuzzer target for the updater's archive reader: whatever the bytes,
// every staged file lies inside the staging folder under a checked name,
// and a refused archive reports why.

#include "updater/UpdateInstaller.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const fs::path base = fs::temp_directory_path() / ("kernova-fuzz-archive-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(base, ec);
    fs::create_directories(base / "staging");
    Kernova::UnpackLimits limits;
    limits.maxEntries = 200;
    limits.maxFileBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    std::vector<Kernova::Updater::StagedFile> files;
    std::string error;
    const bool ok = Kernova::Updater::unpackPackage(std::string_view(reinterpret_cast<const char*>(data), size),
                                                    base / "staging", limits, &files, &error);
    if (!ok && error.empty())
        std::abort();
    for (const auto& f : files) {
        if (!Kernova::unsafeEntryNameReason(f.relative).empty())
            std::abort();
        const fs::path real = fs::weakly_canonical(base / "staging" / f.relative, ec);
        const std::string root = fs::weakly_canonical(base / "staging", ec).string() + "/";
        if (real.string().compare(0, root.size(), root) != 0 || fs::is_symlink(real))
            std::abort();
    }
    // Nothing is ever written beside the staging folder.
    for (const auto& e : fs::directory_iterator(base))
        if (e.path().filename() != "staging")
            std::abort();
    fs::remove_all(base, ec);
    return 0;
}
