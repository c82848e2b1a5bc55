#pragma once

// The document index of a font's `SVG ` table, checked before FreeType is
// asked for colour glyphs: FreeType trusts the index, and a record whose
// offset and length wrap around reads far outside the file.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <span>

namespace Kernova {

// True when the index is sound: the document list lies inside the table,
// every record's glyph range is ordered (first <= last) and starts after the
// previous record's range, and every document lies inside the table and is
// at most kMaxSvgDocumentLength long. `list` holds the table's bytes from
// the document list's offset on (at least the count and the records).
bool svgDocumentIndexIsSound(uint64_t listOffset, std::span<const uint8_t> list, uint64_t tableLength);

// The same for a whole table.
bool svgTableIndexIsSound(std::span<const uint8_t> table);

// The same for a face's table, reading only its header and index. True when
// the face has no `SVG ` table.
bool faceSvgIndexIsSound(FT_Face face);

}  // namespace Kernova
