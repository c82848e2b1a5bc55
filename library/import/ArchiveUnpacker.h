#pragma once

// Reads the font files out of a ZIP or tar archive, in process, treating the
// archive as hostile: entries that name absolute paths or climb out with
// "..", links and anything but regular files are skipped with a reason;
// the entry count, each file's size, the total expanded size and the time
// spent are capped, and crossing a cap refuses the whole archive. Wanted
// entries are written under generated names into a staging folder the
// caller owns, so no archive name ever becomes a path by itself.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Kernova {

struct UnpackLimits {
    std::size_t maxEntries = 5000;
    std::uint64_t maxFileBytes = std::uint64_t(256) << 20;   // 256 MiB
    std::uint64_t maxTotalBytes = std::uint64_t(1) << 30;    // 1 GiB, every entry counted
    std::chrono::milliseconds deadline{30000};
};

struct UnpackedFont {
    std::string fileName;                // last component of the entry's name
    std::string archivePath;             // the entry's name as the archive gives it
    std::filesystem::path stagedPath;    // where its bytes are now
};

struct UnpackReport {
    bool ok = false;                     // false: `error` says why, nothing is usable
    std::vector<UnpackedFont> fonts;     // in archive order
    std::vector<std::string> skipped;    // "'name': reason", one per skipped entry
    std::string error;
};

// The font extensions taken out of an archive (.ttf .otf .woff .woff2, any
// letter case). Collections (.ttc) and .dfont are left inside.
bool isPackagedFontName(std::string_view fileName);

// Why an entry name is refused (empty when it is acceptable): an empty name,
// an absolute path (also "\" or a drive letter first), or a ".." component
// (either separator counts).
std::string unsafeEntryNameReason(std::string_view name);

// The last component of an entry name, either separator counting.
std::string entryFileName(std::string_view name);

// `wanted` holds lower-cased file names; empty keeps every font. The staging
// folder must exist and be private to the caller.
UnpackReport unpackFontsFromFile(const std::filesystem::path& archive, const std::filesystem::path& stagingDir,
                                 const std::unordered_set<std::string>& wanted, const UnpackLimits& limits);
UnpackReport unpackFontsFromMemory(const void* data, std::size_t size, const std::filesystem::path& stagingDir,
                                   const std::unordered_set<std::string>& wanted, const UnpackLimits& limits);

// The other mode: every entry of the archive, with its relative folders,
// under the same checks. Here any refused entry (an unsafe name, a link,
// anything but a regular file or a folder, a name given twice) or a crossed
// cap refuses the whole archive, and what was written so far is removed
// again. The destination must be an existing empty folder private to the
// caller; nothing is written outside it.
struct UnpackedTree {
    bool ok = false;
    std::vector<std::string> files;  // "/"-separated, relative to the destination, in archive order
    std::string error;
};
UnpackedTree unpackTreeFromFile(const std::filesystem::path& archive, const std::filesystem::path& destination,
                                const UnpackLimits& limits);
UnpackedTree unpackTreeFromMemory(const void* data, std::size_t size, const std::filesystem::path& destination,
                                  const UnpackLimits& limits);

}  // namespace Kernova
