// Font packages from hostile bytes: the unpacker reads any input as a ZIP or
// tar archive into a private staging folder. Whatever it accepts must be a
// font entry with a safe name, written flat into that folder and nowhere
// else.
#include "library/import/ArchiveUnpacker.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path& stagingFolder()
{
    static const fs::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-package-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const fs::path& staging = stagingFolder();
    Kernova::UnpackLimits limits;
    limits.maxEntries = 256;
    limits.maxFileBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    limits.deadline = std::chrono::milliseconds(2000);
    const Kernova::UnpackReport report = Kernova::unpackFontsFromMemory(data, size, staging, {}, limits);

    check(report.ok || report.fonts.empty(), "a refused archive hands out no fonts");
    check(report.ok || !report.error.empty(), "a refusal says why");
    for (const Kernova::UnpackedFont& font : report.fonts) {
        check(Kernova::unsafeEntryNameReason(font.archivePath).empty(), "only safe names come out");
        check(Kernova::isPackagedFontName(font.fileName), "only font names come out");
        check(font.stagedPath.parent_path() == staging, "staged files sit directly in the staging folder");
        check(fs::is_regular_file(fs::symlink_status(font.stagedPath)), "staged files are regular files");
    }
    std::error_code ec;
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(staging, ec)) {
        check(entry.is_regular_file(), "nothing but files is made");
        ++count;
    }
    // A refused archive may leave earlier entries behind; its caller removes
    // the whole staging folder.
    check(!report.ok || count == report.fonts.size(), "every staged file is accounted for");
    for (const auto& entry : fs::directory_iterator(staging, ec))
        fs::remove(entry.path(), ec);
    return 0;
}
