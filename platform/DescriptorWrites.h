#pragma once

#include <cstddef>
#include <filesystem>

// Whole writes and folder syncs on open descriptors, in plain POSIX calls:
// no allocation, no locale and no Qt, so the crash handler may call them
// from a signal and the updater links them without the rest of the
// platform layer.
namespace Kernova::Platform {

// Writes all `size` bytes, going on after a short write or an interrupted
// call (EINTR). False when a write fails or writes nothing.
bool writeAll(int fd, const void* data, std::size_t size);

// Flushes a folder's entries (a new or renamed name in it) to the disk. False
// when the folder cannot be opened or synced; callers that only want the
// extra durability may ignore it.
bool syncFolder(const std::filesystem::path& folder);

}  // namespace Kernova::Platform
