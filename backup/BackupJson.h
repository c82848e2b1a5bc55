#pragma once

// Parsing and writing the JSON of backups. Reading is strict JSON (no
// comments) with limits for text from outside: nesting depth and the number
// of values are capped, so a hostile document cannot exhaust the stack or
// memory. Writing is compact or two-space indented, members in ascending
// byte order, non-ASCII written as it is; invalid UTF-8 raises.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace Kernova::Backup {

inline constexpr int kMaxJsonDepth = 64;
inline constexpr std::size_t kMaxJsonValues = 8'000'000;
// Far above any real library: a document listing more is refused before it
// is built, with a message naming the count.
inline constexpr std::size_t kMaxBackupCollections = 100'000;
inline constexpr std::size_t kMaxBackupTags = 100'000;
inline constexpr std::size_t kMaxBackupFontReferences = 1'000'000;

// False with a description of the fault (or of the limit reached). The
// limits are checked in one pass over the text before anything is built:
// depth, values, the elements of the top-level "collections" and "tags"
// lists, and the elements of every "fonts" list (font references).
bool parseBackupJson(std::string_view text, nlohmann::json& out, std::string& error, bool limitsChecked = false);

// The limits alone, for a caller that wants a refusal before any other work;
// parseBackupJson then need not check them again (`limitsChecked`).
bool checkBackupJsonLimits(std::string_view text, std::string& error);

// Raises nlohmann::json::type_error on invalid UTF-8.
std::string writeBackupJson(const nlohmann::json& document, bool pretty);

}  // namespace Kernova::Backup
