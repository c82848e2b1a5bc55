#pragma once

#include "matcher/ExtractedGlyph.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

// Separating and ordering the letters of a sample image. Plain functions
// over images and pixel lists; the controller keeps the state.
namespace GlyphSegmentation {

// A one-bit mask, one byte per cell, row by row.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> cells;
    bool at(int x, int y) const { return cells[std::size_t(y) * std::size_t(width) + std::size_t(x)] != 0; }
};

// The mask scaled so its longer side spans 48 cells, centred in 64 by 64.
GlyphRaster normaliseMask(const Mask& mask);

// The letter preview the view shows: the mask's cells opaque black on a
// transparent ground, as a PNG data URL.
QString previewDataUrl(const Mask& mask);

// Box, raster and preview of a glyph recomputed from its points.
void refreshGlyphRaster(ExtractedGlyph& glyph);

// The crop rectangle the segmentation reads: rounded, kept inside the
// image, at least 4 by 4 where the image allows.
QRect clampCrop(double x, double y, double width, double height, int imageWidth, int imageHeight);

// Otsu's threshold over a grey image (the first maximum wins).
int otsuThreshold(const QImage& grey);

// Mean grey level of the outermost pixels (255 without any).
double borderMean(const QImage& grey);

// Column runs of a mask: columns with 2 or more ink pixels, runs of 3 or
// more columns; the whole width when none is retained. Pairs of first and
// last column.
std::vector<std::pair<int, int>> columnRuns(const Mask& ink);

// The letters of one column run, each a mask of the run's size: pieces of
// ink as tall as half the run (or with a third of the largest piece's ink)
// are letters, pieces stacked in the same columns one letter, and dots,
// accents and specks join the letter whose columns they share. The run
// itself when it holds one letter.
std::vector<Mask> separateLetters(const Mask& run);

struct Segmentation {
    std::vector<ExtractedGlyph> glyphs;  // in column order, not yet in reading order
};

// The letters of `crop` (a rectangle of `image`, an RGB32 or flattened
// image) found by Otsu's threshold, border polarity and column runs.
Segmentation segmentCrop(const QImage& crop, const QPoint& origin, bool inverted);
// The same over the rectangle `area` of `image`, read in place (no copy of
// the crop); glyph positions are offset by `origin`.
Segmentation segmentCrop(const QImage& image, const QRect& area, const QPoint& origin, bool inverted);

// Cuts the widest letters at their thinnest column (in the middle half of
// the letter) until there are `wanted`: for letters joined by a stroke. The
// halves follow each other in the list. False when no letter is wide enough
// to cut and there are still fewer.
bool splitWidest(std::vector<ExtractedGlyph>& glyphs, std::size_t wanted);

// The colour region under a click.
struct PickResult {
    enum Status { Picked, TooLarge, TooSmall, Outside } status = Outside;
    std::vector<QPoint> region;
};

// `flat` is the opaque image the colours are compared on; `alphaSource`
// (may be null) the image whose alpha excludes seed pixels.
PickResult pickShape(const QImage& flat, const QImage* alphaSource, int x, int y, int selectionTolerance);

// The largest region a pick may cover on an image of `pixelCount` pixels.
qint64 pickSizeCap(qint64 pixelCount);

// Positions of the boxes in reading order: lines top to bottom, left to
// right within a line.
std::vector<int> computeReadingOrder(const std::vector<QRect>& boxes);

// The characters of a word one per letter: each a whole Unicode character
// (a character outside the Basic Multilingual Plane stays one letter) with
// its code point.
struct Letter {
    QString text;
    int codePoint = 0;
};
std::vector<Letter> lettersOf(const QString& word);

// The first full code point of `text`; 0 when empty.
int firstCodePoint(const QString& text);

}  // namespace GlyphSegmentation
