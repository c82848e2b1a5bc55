#pragma once

#include "fontfile/FontInfo.h"

#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Kernova {

// Draws single glyphs of font files for the matcher with FreeType: a
// 64-pixel em, unhinted outlines to 8-bit coverage (bitmap and colour
// glyphs converted to coverage first), a pixel counts as ink from coverage
// 86 of 255. The ink is then scaled so its longer side spans 48 cells of a
// 64 by 64 raster, centred.
//
// One renderer per thread: it owns its FreeType library and keeps the face
// of the font it drew last open, so several glyphs of one font cost one
// file read. Whatever size a font claims for a glyph, drawing stays within
// a bounded canvas: an oversized glyph is scaled down before it is drawn.
class GlyphRenderer {
public:
    GlyphRenderer() = default;
    ~GlyphRenderer();
    GlyphRenderer(const GlyphRenderer&) = delete;
    GlyphRenderer& operator=(const GlyphRenderer&) = delete;

    bool ready() const { return m_library != nullptr; }
    FT_Library library() const { return m_library; }

    // The longest side, in pixels, a glyph is drawn at before it is scaled
    // to the raster; longer glyphs are scaled down to it first.
    static constexpr int kCanvasLimit = 512;

private:
    friend bool initGlyphRenderer(GlyphRenderer& renderer);
    friend bool renderCandidateGlyph(GlyphRenderer& renderer, const FontInfo& font, int32_t codePoint,
                                     std::vector<uint64_t>& out, float wght);
    void dropCachedFace();

    FT_Library m_library = nullptr;
    std::string m_cachedPath;
    float m_cachedWeight = 0.0f;
    FT_Face m_cachedFace = nullptr;  // may be null for a file that did not open
    bool m_hasCachedFace = false;
};

// Sets the renderer up (its FreeType library). False when FreeType cannot
// start.
bool initGlyphRenderer(GlyphRenderer& renderer);

// Face 0 of a font file, a variable font at the given 'wght' (clamped to
// its axis; other axes at their defaults). Null when the file does not open
// as a font. The caller releases it with FT_Done_Face.
FT_Face createFontFaceWithWeight(GlyphRenderer& renderer, const std::string& path, float wght);

// Draws one glyph of a face into `out` as 64 rows; false when nothing was
// drawn (`out` then holds 64 empty rows).
bool rasterizeGlyphRun(GlyphRenderer& renderer, FT_Face face, FT_UInt glyphIndex, std::vector<uint64_t>& out);

// Draws the character `codePoint` of the font file of `font` at `wght`.
// False when the file is not a font, the font has no glyph for it (cmap
// gives 0), or nothing is drawn; `out` is then either untouched or empty.
bool renderCandidateGlyph(GlyphRenderer& renderer, const FontInfo& font, int32_t codePoint,
                          std::vector<uint64_t>& out, float wght);

}  // namespace Kernova
