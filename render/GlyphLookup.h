#pragma once

// Character-to-glyph lookup for the FreeType rasteriser, with the fallbacks
// that let symbol fonts, one-case fonts, Arabic fonts without presentation
// forms and fonts without common punctuation still show something.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

namespace Kernova {

struct GlyphLookup {
    FT_UInt glyphIndex = 0;
    bool fromFallback = false;
};

// `fallbackFace` may be null.
GlyphLookup lookupGlyphWithFallbacks(FT_Face face, FT_Face fallbackFace, uint32_t codePoint);

// The letter a presentation form (U+FE80..U+FEF4) stands for, or 0.
uint32_t arabicLetterOfPresentationForm(uint32_t codePoint);

// Swaps a glyph for its named ".varAlt01"/".varAlt02" alternate when the
// text's MORF setting asks for one (morf below 20, or -1 for none, keeps it).
FT_UInt resolveVarAltGlyph(FT_Face face, double morf, FT_UInt glyphIndex);

}  // namespace Kernova
