#pragma once

#include "db/CachedFontEntry.h"

#include <cstdint>
#include <functional>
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
std::string serializeFontDocument(const CachedFontEntry& entry);

// Reads a document back. Throws nlohmann::json::type_error when the document
// is not an object or a present key holds a value of the wrong kind (null
// included); number fields also accept a boolean.
CachedFontEntry fontEntryFromJson(const nlohmann::json& document);

// Values the reader derives for keys a document lacks. They come from the
// font-file layer's licence classifier and sample-text table, which the
// program installs once at start-up. Until then the licence category stays
// "unknown" and the sample text empty.
struct FontDocumentDerivations {
    // (licence, licence URL, copyright, isGoogle, isAdobe, fsType) -> category
    std::function<std::string(const std::string&, const std::string&, const std::string&, bool, bool,
                              uint16_t)>
        licenseCategory;
    // primary script key -> sample text
    std::function<std::string(const std::string&)> sampleText;
};
void setFontDocumentDerivations(FontDocumentDerivations derivations);

}  // namespace Kernova
