// Connector packages from hostile bytes: the unpacker reads any input as a
// ZIP or tar archive into a fresh folder, keeping relative folders. Whatever
// it accepts lies inside that folder as plain files and folders, each file
// reported once; whatever it refuses leaves the folder empty.
#include "library/import/ArchiveUnpacker.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path& destinationFolder()
{
    static const fs::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-package-tree-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

void check(bool condition, const char* what)
{
    // Aborting, unlike returning, makes the fuzzer keep the input as a crash.
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const fs::path& destination = destinationFolder();
    Kernova::UnpackLimits limits;
    limits.maxEntries = 256;
    limits.maxFileBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    limits.deadline = std::chrono::milliseconds(2000);
    const Kernova::UnpackedTree tree = Kernova::unpackTreeFromMemory(data, size, destination, limits);

    check(tree.ok || !tree.error.empty(), "a refusal says why");
    check(tree.ok || tree.files.empty(), "a refused archive hands out no files");
    // A set drops repeats, so a list of "a", "a" gives 1 against 2 and fails the check.
    const std::set<std::string> reported(tree.files.begin(), tree.files.end());
    check(reported.size() == tree.files.size(), "each file is reported once");
    std::error_code ec;
    std::size_t files = 0;
    std::size_t entries = 0;
    // A failing step sets ec and ends the walk instead of throwing.
    for (auto it = fs::recursive_directory_iterator(destination, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        ++entries;
        // The status is taken without following links, so a symbolic link fails the check even
        // when it points at a regular file.
        const fs::file_status status = it->symlink_status();
        check(fs::is_regular_file(status) || fs::is_directory(status), "nothing but files and folders is made");
        if (fs::is_regular_file(status)) {
            ++files;
            const std::string relative = fs::relative(it->path(), destination).generic_string();
            check(reported.count(relative) == 1, "every file made is reported");
            check(Kernova::unsafeEntryNameReason(relative).empty(), "files stay inside the folder");
        }
    }
    // Folders are counted too, so even an empty one left by a refused archive fails.
    check(tree.ok || entries == 0, "a refused archive leaves nothing behind");
    // The walk showed each file on disk to be in the report, and the report has no repeats, so
    // equal counts mean no reported path is missing.
    check(!tree.ok || files == tree.files.size(), "every reported file is there");
    for (const auto& entry : fs::directory_iterator(destination, ec))
        fs::remove_all(entry.path(), ec);
    return 0;
}
