#pragma once

#include <string>
#include <string_view>

namespace Kernova::Platform {

// True where the file system treats names that differ only in letter case as
// the same file (Windows, macOS). False on Linux.
constexpr bool fileSystemFoldsCase()
{
#if defined(_WIN32) || defined(__APPLE__)
    return true;
#else
    return false;
#endif
}

// The key under which a path is stored and compared: forward slashes, no
// trailing slash (a root such as "/" or "c:/" keeps its own), ASCII letters
// lowered only where the file system folds case. On Linux a backslash is an
// ordinary file-name character, so it is kept. The key is for lookups only:
// file operations always use the original path.
std::string pathKey(std::string_view path);

// True when `path` is `folder` itself or lies below it, comparing whole path
// components of the two keys ("/fonts" does not contain "/fonts2").
bool isSameOrInside(std::string_view path, std::string_view folder);

// One name for one file: the canonical path (symbolic links, ".", ".." and
// repeated slashes resolved), so every spelling of a file compares equal. A
// file that does not exist keeps its absolute, lexically normal path.
std::string fileIdentity(const std::string& path);

// True when `path` names a regular file (symbolic links followed). Only asks
// for the file's status, which never blocks the way opening a FIFO does.
bool isRegularFile(const std::string& path);

}  // namespace Kernova::Platform
