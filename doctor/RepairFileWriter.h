#pragma once

// The file side of the font repair: the safety backup and the replacement of
// the font. Neither ever writes into the original: the backup is a new file,
// and the repaired font is written to a temporary file in the font's own
// folder, synced and renamed over it, so the font on disk is always either
// the old file or the whole new one.

#include <cstdint>
#include <span>
#include <string>

namespace Kernova::FontDoctorEngine {

// The file a path names, symbolic links followed; the path itself when it
// cannot be resolved.
std::string resolvedFilePath(const std::string& path);

// Writes `bytes` (the font as it is before the repair) to the first free
// name of path + ".original.bak", path + ".original_1.bak", ... (never over
// an existing file) with the font's permission bits, synced, and whole or
// not at all. The backup's path, or empty with `error` set.
std::string createBackupCopy(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

// Replaces the file at `path` with `bytes` through a temporary dot-file in
// the same folder (no font extension, so discovery and the folder watcher
// ignore it): written, synced, given the old file's permission bits plus
// owner write, renamed over the old file, and the folder synced. False with
// `error` set when a step fails; the old file is then as it was and the
// temporary file is gone.
bool replaceFileContents(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

// The same write for a file that may not exist yet (mode 0644): a reader of
// `path` never sees it half-written.
bool storeNewFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

}  // namespace Kernova::FontDoctorEngine
