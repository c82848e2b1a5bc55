#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct stat;

namespace Kernova {

// The two facts that tell whether a catalogued font file is unchanged: its
// last-write time in whole seconds since 1601-01-01 UTC (the file-time epoch
// the stored catalogue rows use) and its size in bytes.
struct FileStamp {
    int64_t lastWriteTime = 0;
    int64_t fileSize = 0;
};

// Converts the modification time of a `stat` result into the stored unit.
int64_t storedWriteTime(const struct stat& st);

// `stat` of `path` with links followed, as a stamp of a regular file; empty
// when the path cannot be examined or is not a regular file.
std::optional<FileStamp> regularFileStamp(const std::string& path);

}  // namespace Kernova
