#pragma once

#include "db/CachedFontEntry.h"
#include "db/QueriedColumns.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace Kernova {

// The `metadata_json` document of a catalogue row: the whole font record as a
// compact JSON object whose 48 keys are written in ascending byte order.

// Replaces every byte that is not part of a structurally valid UTF-8 sequence
// with a space and drops zero bytes. Only the sequence structure is tested.
std::string sanitizeUtf8(std::string_view bytes);

nlohmann::json fontEntryToJson(const CachedFontEntry& entry);

// The compact text stored in the column (invalid UTF-8 becomes U+FFFD).
// `queried`, when given, receives the values the queried columns hold for
// that text, as SQLite's JSON functions read them from it.
std::string serializeFontDocument(const CachedFontEntry& entry, QueriedValues* queried = nullptr);

// Reads a document back. Throws nlohmann::json::type_error when the document
// is not an object or a present key holds a value of the wrong kind (null
// included); number fields also accept a boolean, and a floating-point value
// beyond a field's range gives the nearest value the field holds. An absent
// or empty licence category is derived from the licence texts, an empty
// sample text from the primary script.
CachedFontEntry fontEntryFromJson(const nlohmann::json& document);

}  // namespace Kernova
