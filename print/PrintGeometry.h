#pragma once

#include <QSizeF>
#include <QString>

namespace Kernova {

// Page geometry of a print job, in points (1/72 inch).

// Portrait size of a paper preset: A4 for 0 and any unknown value, US Letter
// for 1, A3 for 2.
QSizeF paperSizePoints(int paperSize);

// The page as printed: width and height exchanged when orientation is 1.
QSizeF pageSizePoints(int paperSize, int orientation);

// Margin on every side: 51 for 0 and any unknown value, 34 for 1, 71 for 2.
double marginPoints(int marginPreset);

// Pixel size of a page rendered at `dpi`, each side rounded to the nearest
// integer (A4 at 150 dpi is 1240 x 1754).
QSize pagePixelSize(int paperSize, int orientation, double dpi);

struct PageCountInput {
    int printScope = 0;
    int layoutPreset = 0;
    int orientation = 0;
    int targetCount = 0;
    int styleCount = 0;
    int glyphCount = 0;
};

// Pages of a job (at least 1): one per target of a multi-font job; family
// books 8 then 10 styles a page (6 then 8 in landscape); glyph grids 120 a
// page (192 dense); catalogues 6 fonts a page (4 in landscape).
int computePageCount(const PageCountInput& in);

// "[^a-zA-Z0-9_-]" replaced by "_", one underscore per character.
QString sanitizeFileNamePart(const QString& text);

}  // namespace Kernova
