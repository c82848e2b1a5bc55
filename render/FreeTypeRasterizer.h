#pragma once

// The FreeType specimen rasteriser: loads and sizes the face (one cached face
// per thread), applies axis values and a synthetic slant, picks a sample the
// font can show, lays it out on one line or wrapped, shapes complex scripts
// with HarfBuzz, and draws the glyphs in one text colour (colour glyphs keep
// their own). Re-entrant; no lock on the rendering path.

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariantMap>

namespace Kernova {

QImage renderSpecimenFreeType(const QString& fontPath, const QString& text, int pixelHeight,
                              const QVariantMap& axisValues, int wrapWidth, int alignment, const QColor& textColour,
                              float lineHeight, int tracking, bool italic, const QColor& background, bool glyphMode);

// How many times this thread has read a font file into its face cache.
int freeTypeFaceLoadsOnThisThread();

// The colour of glyphs borrowed from the fallback font.
inline constexpr QRgb kFallbackGlyphColour = 0xFFEA580C;  // (234, 88, 12)

}  // namespace Kernova
