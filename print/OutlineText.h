#pragma once

#include <QList>
#include <QPainterPath>
#include <QPair>
#include <QRectF>
#include <QString>

namespace Kernova {

// Variation settings as the print studio writes them: comma-separated parts
// of a tag, "=" (or ":" when a part has no "=") and a number. Empty parts,
// parts without a separator or with it first, and tags longer than four
// characters are skipped; an unreadable number reads as 0.
using AxisSettings = QList<QPair<QString, float>>;
AxisSettings parseAxisQuery(const QString& query);

// Whether any setting names an axis of the font and moves it away from that
// axis's default. False for a font that is not variable or cannot be read.
bool axesDifferFromDefaults(const QString& fontPath, const AxisSettings& axes);

// The outlines of `text` set in the font file at `sizePt` with the axes
// applied: shaped with HarfBuzz (kerning, ligatures and complex scripts),
// glyph outlines from FreeType at those design coordinates. Laid out in
// `rect` as QPainter::drawText lays text out for the Qt alignment and
// word-wrap flags given. An empty path when the font cannot be read.
QPainterPath outlineTextPath(const QString& fontPath, const QString& text, double sizePt, const AxisSettings& axes,
                             const QRectF& rect, int flags);

}  // namespace Kernova
