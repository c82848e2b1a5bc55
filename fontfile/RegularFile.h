#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kernova {

// Files found in folders or given by users are opened by type first: the open
// does not wait (O_NONBLOCK, so a FIFO or a device named like a font never
// blocks it) and the type and size come from that same descriptor, so a file
// swapped after a check is never read. Only regular files are accepted.

// A read-only descriptor of a regular file, or -1. `size` receives its size.
int openRegularFile(const std::string& path, uint64_t* size = nullptr);

// Reads `length` bytes at `offset` in full; false on a short read (the file
// shrank) or an error.
bool readFileRange(int fd, uint8_t* destination, uint64_t offset, uint64_t length);

// The whole of a regular file of at most `maxBytes` bytes, or nothing (not a
// regular file, too large, or shorter than it was when opened).
std::optional<std::vector<uint8_t>> readRegularFile(const std::string& path, uint64_t maxBytes);

}  // namespace Kernova
