#pragma once

// Folders that are not real storage: the kernel's pseudo-file systems
// (/proc, /sys, /dev and what is mounted like them). Watching or storing
// fonts there makes no sense and can cost a great deal (a recursive watch
// of /proc), so folders from state files are screened with this.

#include <string>

namespace Kernova::Platform {

// True when `path` (or, for a folder not made yet, its nearest existing
// parent, links resolved) lies on a pseudo-file system: below /proc, /sys or
// /dev, or on a file system of such a kind wherever it is mounted.
bool isOnPseudoFileSystem(const std::string& path);

// True when `path` is the root folder of the whole file system.
bool isFileSystemRoot(const std::string& path);

}  // namespace Kernova::Platform
