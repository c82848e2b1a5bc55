#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Kernova::Platform {

// Writes `bytes` to a temporary file beside `path`, syncs it and renames it
// over `path`, so a reader (or a process killed half-way) sees either the old
// file or the new one, never a mix. False when any step fails; the old file
// is then left as it was. When `path` is a symbolic link the link is
// replaced by a regular file; its target is never written.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Renames `from` to `to` unless `to` already exists, in one step: nothing is
// ever replaced. On a file system without the no-replace rename it links the
// new name and removes the old one. False on failure, with errno telling an
// existing target (EEXIST) apart from other failures.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// The largest state file read whole by default: a JSON list of many
// thousands of font paths fits with room to spare.
inline constexpr std::uintmax_t kMaxStateFileBytes = 32u * 1024u * 1024u;

enum class ReadStatus {
    Ok,
    Missing,     // no such file
    NotRegular,  // a FIFO, device, socket or folder (symbolic links are followed)
    TooLarge,    // a regular file larger than the cap
    Failed,      // it exists but could not be read
};

struct FileContent {
    ReadStatus status = ReadStatus::Missing;
    std::string bytes;  // set when status is Ok
};

// Reads a regular file of at most `maxBytes` whole. The file is opened
// without blocking and checked before anything is read, so a FIFO, a link to
// a device or a huge sparse file is refused at once instead of blocking or
// filling memory. Without `followLinks` a symbolic link at `path` is refused
// (NotRegular) instead of read through.
FileContent readRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes, bool followLinks = true);

// The whole content of a regular file of at most `maxBytes`; nothing when it
// is missing, unreadable, not a regular file or too large. A file that exists
// but is refused for its type or size is moved aside (moveFileAside) so the
// next save starts afresh without losing it.
std::optional<std::string> readWholeFile(const std::filesystem::path& path,
                                         std::uintmax_t maxBytes = kMaxStateFileBytes);

// Keeps a file that could not be understood: copies it to
// "<name>.unreadable-<UTC time>" beside it and logs a WARN line naming both,
// so the next save cannot lose what it held. Returns the copy's path (empty
// when the copy failed).
std::filesystem::path keepFileAside(const std::filesystem::path& path, std::string_view reason);

// Like keepFileAside, but renames the entry itself instead of copying what it
// holds: for a FIFO, a link to a device or a file too large to copy. Returns
// the new path (empty when the rename failed).
std::filesystem::path moveFileAside(const std::filesystem::path& path, std::string_view reason);

}  // namespace Kernova::Platform
