#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Kernova::Platform {

// Writes `bytes` to a temporary file beside `path`, syncs it and renames it
// over `path`, so a reader (or a process killed half-way) sees either the old
// file or the new one, never a mix. False when any step fails; the old file
// is then left as it was.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The whole content of a file; nothing when it is missing or unreadable.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// Keeps a file that could not be understood: copies it to
// "<name>.unreadable-<UTC time>" beside it and logs a WARN line naming both,
// so the next save cannot lose what it held. Returns the copy's path (empty
// when the copy failed).
std::filesystem::path keepFileAside(const std::filesystem::path& path, std::string_view reason);

}  // namespace Kernova::Platform
