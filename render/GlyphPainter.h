#pragma once

// Turning one glyph of a FreeType face into pixels and putting them on a
// specimen: coverage bitmaps, colour bitmaps (COLR version 0 through
// FT_LOAD_COLOR, CBDT and sbix strikes scaled to the wanted size) and COLR
// version 1 paint graphs drawn by our own painter. Used by both rasterisers.

#include <QColor>
#include <QImage>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Kernova {

// Sizes a face to `pixelSize`. Scalable faces get FT_Set_Pixel_Sizes; a face
// with bitmap strikes only gets the nearest strike, and the returned factor
// scales its metrics, advances and bitmaps to the wanted size. 0 on failure.
double setFacePixelSize(FT_Face face, int pixelSize);

struct GlyphBitmap {
    QImage image;  // Format_Alpha8 coverage, or Format_ARGB32_Premultiplied colour
    int left = 0;  // from the pen position
    int top = 0;   // from the baseline, upwards
    bool colour = false;
    bool fromLayers = false;  // drawn from other glyphs (COLR)
};

// Renders glyph `glyph` of `face` (glyph 0 is the .notdef; already sized; `scale` from
// setFacePixelSize). `foreground` is the colour of COLR layers painted in the
// text colour. False when the glyph has nothing to draw.
bool renderGlyph(FT_Face face, FT_UInt glyph, double scale, QColor foreground, GlyphBitmap& out);

// One glyph loaded once for both layout and drawing: its metrics (26.6, of
// the sized face, before the strike factor) and, when it has ink, its bitmap.
struct LoadedGlyph {
    bool loaded = false;  // metrics are valid
    FT_Pos advance = 0;
    FT_Pos bearingY = 0;
    FT_Pos height = 0;
    bool drawable = false;
    GlyphBitmap bitmap;
};

LoadedGlyph loadGlyph(FT_Face face, FT_UInt glyph, double scale, QColor foreground);

// True when the face has a COLR version 1 paint graph for the glyph.
bool hasColrV1Paint(FT_Face face, FT_UInt glyph);

// Puts a rendered glyph on `target` (Format_RGB32 when opaque, else
// Format_ARGB32_Premultiplied) with its pen at (x, baselineY): coverage in
// `textColour`, colour bitmaps in their own colours, with exact integer
// blending. Pixels outside the target are skipped.
void compositeGlyph(QImage& target, const GlyphBitmap& glyph, int x, int baselineY, QRgb textColour);

}  // namespace Kernova
