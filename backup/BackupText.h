#pragma once

// The text functions every part of the backups shares: byte-wise ASCII
// lower-casing, the name key, slashes, the built-in tag ids, the account tag
// of file names and the masked account shown in the log.

#include <string>
#include <string_view>

namespace Kernova::Backup {

// Only the ASCII letters and digits, lower-cased ("Open Sans Bold" and
// "opensans-bold" both give "opensansbold").
std::string normalizeNameKey(std::string_view text);
// Every backslash becomes a forward slash.
std::string toForwardSlashes(std::string_view text);

// The last path component (after the last '/' or '\'), and the same without
// its last extension.
std::string fileNameOf(std::string_view path);
std::string baseNameOf(std::string_view path);

// The twelve built-in tag ids.
bool isSystemTagId(std::string_view id);

// The account e-mail as it appears in file names: trimmed, every character
// other than an ASCII letter, digit or "_" replaced by one "_". Empty stays
// empty.
std::string accountTag(std::string_view email);
// An e-mail as the log may show it: the first character of the local part,
// "***", and the domain ("j***@example.com"); "***" for anything else.
std::string maskEmail(std::string_view email);

}  // namespace Kernova::Backup
