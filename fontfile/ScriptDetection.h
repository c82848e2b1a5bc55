#pragma once

#include "fontfile/ByteReader.h"
#include "fontfile/OutlineTest.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kernova {

// What probes of the character map found: a few characters of each script.
struct ScriptCoverage {
    bool upper = false;
    bool lower = false;
    bool hiragana = false;
    bool katakana = false;
    bool cjk = false;
    bool hangul = false;
    bool arabic = false;
    bool hebrew = false;
    bool syriac = false;
    bool thai = false;
    bool devanagari = false;
    bool cyrillic = false;
    bool greek = false;
    bool probed = false;  // a format-4 or format-12 subtable answered the script probes

    bool kana() const { return hiragana || katakana; }
    bool latin() const { return upper || lower; }
    bool mixedCase() const { return upper && lower; }
};

// Script words declared by the OS/2 ulUnicodeRange1..4 bits, in test order
// (a word may appear twice).
std::vector<std::string> unicodeRangeScripts(const std::array<uint32_t, 4>& ranges);

// Probes the character map. `cmap` holds the bytes read from the start of the
// cmap table; `outlines` tells a drawn glyph from an empty one.
ScriptCoverage probeCharacterMap(const ByteReader& cmap, const OutlineTest& outlines);

// "mixed", "uppercase", "lowercase" or "none".
std::string casingFor(const ScriptCoverage& coverage);

std::string choosePrimaryScript(const ScriptCoverage& coverage, const std::vector<std::string>& rangeScripts,
                                uint32_t glyphCount, std::string_view familyName);

std::vector<std::string> buildScriptList(const ScriptCoverage& coverage,
                                         const std::vector<std::string>& rangeScripts, uint32_t glyphCount,
                                         std::string_view primaryScript);

}  // namespace Kernova
