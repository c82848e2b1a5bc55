#pragma once

// The character map of one font face, read from its `cmap` table over the
// shared bounds-checked reader. The subtable is chosen the way text engines
// do: a Unicode one when the font has it, else the Microsoft Symbol one, else
// the first the table lists. Codes mapped to glyph 0, or to a glyph the font
// does not have, are left out.

#include "fontfile/ByteReader.h"
#include "fontfile/SfntFace.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Kernova {

class CharacterMap {
public:
    // More codes than Unicode has are never kept, whatever a table claims.
    static constexpr std::size_t kMaxEntries = 0x110000;

    // The map of `face` within `file` (the bytes of the whole file); nothing
    // when the face has no usable `cmap`.
    static std::optional<CharacterMap> read(const ByteReader& file, const SfntFace& face);
    // The map of one `cmap` table; `glyphCount` 0 keeps every glyph id.
    static std::optional<CharacterMap> fromTable(const ByteReader& cmap, uint32_t glyphCount);

    // Ascending by code, each code once, glyph never 0.
    const std::vector<std::pair<uint32_t, uint16_t>>& entries() const { return m_entries; }
    uint16_t glyphFor(uint32_t code) const;
    bool isSymbol() const { return m_symbol; }
    bool isUnicode() const { return m_unicode; }

private:
    std::vector<std::pair<uint32_t, uint16_t>> m_entries;
    bool m_symbol = false;
    bool m_unicode = false;
};

}  // namespace Kernova
