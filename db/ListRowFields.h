#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Kernova {

// The values a catalogue list row takes from a font's metadata document
// (its style name, version, script, licence class, source, designer, foundry
// and glyph count), read in one pass over the stored text instead of by SQLite's JSON
// functions, once for each value, on every row of every scroll.
//
// The reader covers what the catalogue writes: a JSON object whose wanted
// values are plain strings (no escape sequence), the glyph count a whole
// number, any of them null or absent. It answers nothing for every other
// document (escapes in a wanted value or any key, a value of another type,
// a key given twice, text that is no JSON object, nesting deeper than a
// stored document has), and the caller then lets SQLite read that row, so
// that every row reads exactly as SQLite reads it. The views point into the
// document.
struct ListRowFields {
    std::optional<std::string_view> styleName;
    std::optional<std::string_view> version;
    std::optional<std::string_view> primaryScript;
    std::optional<std::string_view> licenseCategory;
    std::optional<std::string_view> source;
    std::optional<std::string_view> designer;
    std::optional<std::string_view> foundry;
    std::optional<int64_t> glyphCount;

    // Fills `fields` (all absent before) from `document`; false when the
    // document is one to leave to SQLite.
    static bool read(std::string_view document, ListRowFields& fields);
};

}  // namespace Kernova
