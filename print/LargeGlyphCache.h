#pragma once

namespace Kernova {

// The print preview paints its pages into 150 dpi images, where a title or a
// display line is 70 to 150 pixels tall. Qt's raster painter keeps glyphs in
// its glyph cache only up to QT_MAX_CACHED_GLYPH_SIZE pixels (64 by default)
// and fills every larger glyph as an outline, glyph by glyph, on every paint:
// most of a preview page's time. Raising the limit to kLargeCachedGlyphPixels
// lets FreeType render such a glyph once and the painter copy it afterwards.
// PDF output draws vectors and is not touched.
//
// Qt reads the variable once, when the first text is painted, so this is
// called at start, before any painting. A value the user set is kept.
inline constexpr int kLargeCachedGlyphPixels = 160;
void allowLargeCachedGlyphs();

}  // namespace Kernova
