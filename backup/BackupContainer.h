#pragma once

// The two file forms of a portable backup: plain UTF-8 JSON, or the
// compressed container "KNBK", version byte 0x01, the JSON's length as an
// unsigned 32-bit big-endian number and a zlib stream of the JSON at level 9.
//
// The reader takes bytes from anywhere (another machine, a cloud download):
// the declared length is checked against a cap before anything is inflated,
// the stream is inflated with that cap, and its inflated size must equal the
// declared one.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Kernova::Backup {

// The largest JSON text a backup may hold, plain or inflated.
inline constexpr std::uint32_t kMaxBackupJsonBytes = 64u * 1024u * 1024u;
// The largest backup file read (a plain file is its JSON).
inline constexpr std::uintmax_t kMaxBackupFileBytes = kMaxBackupJsonBytes + 9;

// The container bytes of `json`: header, length and zlib stream (level 9
// unless told otherwise: every backup file is written at 9, a copy kept only
// on this machine may ask for less); bytes 5 onward equal qCompress(json, level).
std::string packContainer(std::string_view json, int level = 9);

enum class ContainerStatus {
    Plain,      // no container header: the bytes are the JSON text
    Unpacked,   // a valid container; `json` holds its text
    Corrupted,  // a container header with a bad length or stream
};

// Undoes the container when `bytes` start with "KNBK" 0x01; anything else
// (another version byte included) is plain text, copied to `json`.
ContainerStatus unpackBackupBytes(std::string_view bytes, std::string& json, std::string* detail = nullptr);

// Whether an export to `path` writes the container: every name except one
// ending in ".json" (any letter case).
bool exportWantsContainer(std::string_view path);

enum class BackupFileStatus { Ok, Missing, NotRegular, TooLarge, Unreadable };

// Reads a backup file: a regular file (a link at `path` followed only with
// `followLinks`) of at most kMaxBackupFileBytes, read with a bounded read.
BackupFileStatus readBackupFile(const std::filesystem::path& path, std::string& bytes, bool followLinks = true);

}  // namespace Kernova::Backup
