#pragma once

#include "matcher/ImageUndo.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The 64 by 64 one-bit raster of a letter: row 0 first, bit 63 of a row is
// column 0, a set bit is ink.
using GlyphRaster = std::array<uint64_t, 64>;

// One letter the user selected in the sample image.
struct ExtractedGlyph {
    int index = 0;
    QString character;   // empty = not assigned
    int codePoint = 0;   // the full code point of the first character; 0 when unassigned
    GlyphRaster bitmap{};
    QString previewDataUrl;
    QRect box;
    int shapeCount = 1;
    std::vector<QPoint> points;  // ink pixels in working-image coordinates

    bool operator==(const ExtractedGlyph&) const = default;
};

// One step of the undo or redo history: the pixels the step changed and the
// letters before it. Steps that leave the letters alone share one list.
struct UndoSnapshot {
    ImageUndo image;
    std::shared_ptr<const std::vector<ExtractedGlyph>> glyphs;
    int activeGlyphIndex = -1;
};
