/*
 * Turns a character into a glyph index by trying ever looser matches and stopping at the first one
 * the font has. The order is the exact code point, its symbol-range twin, the base letter of an
 * Arabic form, the other Latin case, and last the fallback face. Glyph index 0 means not found
 * throughout, and a separate step can swap a found glyph for an alternate by name.
 */
#include "render/GlyphLookup.h"

#include <array>
#include <string>
#include <unordered_map>

namespace Kernova {

namespace {

struct PresentationForms {
    uint32_t letter;
    std::array<uint32_t, 4> forms;  // isolated, final, initial, medial
};

constexpr PresentationForms kPresentationForms[] = {
#include "render/ArabicPresentationForms.inc"
};

const std::unordered_map<uint32_t, uint32_t>& presentationFormMap()
{
    static const std::unordered_map<uint32_t, uint32_t> map = [] {
        std::unordered_map<uint32_t, uint32_t> m;
        // Zero forms are skipped, and emplace keeps the first letter when two rows list the same
        // form.
        for (const auto& entry : kPresentationForms)
            for (uint32_t form : entry.forms)
                if (form)
                    m.emplace(form, entry.letter);
        return m;
    }();
    return map;
}

bool borrowsFromFallback(uint32_t c)
{
    switch (c) {
    case 0x09: case 0x20: case 0x21: case 0x22: case 0x27: case 0x28: case 0x29: case 0x2C:
    case 0x2D: case 0x2E: case 0x2F: case 0x3A: case 0x3B: case 0x3F: case 0x5C:
        return true;
    default:
        return false;
    }
}

}  // namespace

uint32_t arabicLetterOfPresentationForm(uint32_t codePoint)
{
    if (codePoint < 0xFE70 || codePoint > 0xFEFC)
        return 0;
    const auto& map = presentationFormMap();
    const auto it = map.find(codePoint);
    return it == map.end() ? 0 : it->second;
}

GlyphLookup lookupGlyphWithFallbacks(FT_Face face, FT_Face fallbackFace, uint32_t c)
{
    if (!face)
        return {};
    if (FT_UInt g = FT_Get_Char_Index(face, c))
        return {g, false};
    // Symbol fonts map their characters at U+F000 plus the byte, so 0x41 is retried as 0xF041.
    if (c < 256)
        if (FT_UInt g = FT_Get_Char_Index(face, c | 0xF000))
            return {g, false};
    if (const uint32_t letter = arabicLetterOfPresentationForm(c))
        if (FT_UInt g = FT_Get_Char_Index(face, letter))
            return {g, false};
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        const uint32_t other = (c >= 'a') ? c - 32 : c + 32;
        if (FT_UInt g = FT_Get_Char_Index(face, other))
            return {g, false};
        if (FT_UInt g = FT_Get_Char_Index(face, other | 0xF000))
            return {g, false};
    }
    // The index found here belongs to fallbackFace and means nothing in the main face, which is
    // what the true flag tells the caller.
    if (fallbackFace && borrowsFromFallback(c))
        if (FT_UInt g = FT_Get_Char_Index(fallbackFace, c))
            return {g, true};
    return {};
}

FT_UInt resolveVarAltGlyph(FT_Face face, double morf, FT_UInt glyphIndex)
{
    if (glyphIndex == 0 || morf < 20.0 || !face || !FT_HAS_GLYPH_NAMES(face))
        return glyphIndex;
    char name[128] = {};
    if (FT_Get_Glyph_Name(face, glyphIndex, name, sizeof name) != 0 || name[0] == '\0')
        return glyphIndex;
    // At morf 25 a glyph named A tries A.BRACKET.varAlt01 and then A.varAlt01; from 40 up it tries
    // the 02 names. When neither exists the glyph stays as it was.
    const std::string suffix = morf >= 40.0 ? "02" : "01";
    std::string candidate = std::string(name) + ".BRACKET.varAlt" + suffix;
    if (FT_UInt g = FT_Get_Name_Index(face, candidate.c_str()))
        return g;
    candidate = std::string(name) + ".varAlt" + suffix;
    if (FT_UInt g = FT_Get_Name_Index(face, candidate.c_str()))
        return g;
    return glyphIndex;
}

}  // namespace Kernova
