#pragma once

#include <cstdint>
#include <span>

namespace Kernova {

// Tells from the `loca` table whether a TrueType glyph has outline data, so a
// character mapped to an empty glyph does not count as drawn. Whatever cannot
// be decided (no loca, unknown format, glyph past the loaded part) counts as
// drawn; glyph 0 never does.
struct OutlineTest {
    int16_t indexToLocFormat = -1;   // 0 short offsets, 1 long; -1 no usable head
    std::span<const uint8_t> loca;   // possibly only the table's first part

    bool glyphHasOutline(uint16_t glyph) const;
};

}  // namespace Kernova
