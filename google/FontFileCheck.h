#pragma once

#include <QString>

#include <cstdint>
#include <span>

namespace Kernova::Google {

// Whether a fetched file is a usable font before it enters the Google font
// cache: at least 1024 bytes; not a saved HTML page or JSON document; a WOFF
// or WOFF2 signature, or an sfnt (plain, or face 0 of a collection) whose
// directory lists 1 to 120 tables that all lie inside the file, among them
// cmap, head, hhea, hmtx and maxp and one outline or colour-glyph table.
// Reads only the header and the table directory.
bool isValidFontFile(const QString& path);

// The same check over bytes held in memory.
bool isValidFontData(std::span<const uint8_t> bytes);

}  // namespace Kernova::Google
