/*
 * Reads a path's status once and derives both stamp values from that one result; fractions of a
 * second are dropped, so Unix time 0 is stored as 11644473600.
 */
#include "library/FileStamp.h"

#include <sys/stat.h>

namespace Kernova {
namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kFileTimeEpochOffsetSeconds = 11644473600LL;

}  // namespace

int64_t storedWriteTime(const struct stat& st)
{
    return int64_t(st.st_mtim.tv_sec) + kFileTimeEpochOffsetSeconds;
}

std::optional<FileStamp> regularFileStamp(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileStamp{storedWriteTime(st), int64_t(st.st_size)};
}

}  // namespace Kernova
