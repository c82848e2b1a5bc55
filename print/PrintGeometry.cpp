/*
 * Turns the numeric presets of a print job into page sizes, margins, pixel sizes and page counts,
 * and cleans text for use in file names. The functions keep no state, and sizes build on each
 * other: paper preset, then orientation, then resolution. An unknown preset or scope falls into a
 * default branch, so a caller gets a usable value.
 */
#include "print/PrintGeometry.h"

#include <QList>
#include <QSize>

#include <algorithm>
#include <cmath>

namespace Kernova {

QSizeF paperSizePoints(int paperSize)
{
    switch (paperSize) {
    case 1:
        return {612.0, 792.0};
    case 2:
        return {841.89, 1190.55};
    default:
        return {595.28, 841.89};
    }
}

QSizeF pageSizePoints(int paperSize, int orientation)
{
    const QSizeF portrait = paperSizePoints(paperSize);
    return orientation == 1 ? portrait.transposed() : portrait;
}

double marginPoints(int marginPreset)
{
    switch (marginPreset) {
    case 1:
        return 34.0;
    case 2:
        return 71.0;
    default:
        return 51.0;
    }
}

QSize pagePixelSize(int paperSize, int orientation, double dpi)
{
    const QSizeF pt = pageSizePoints(paperSize, orientation);
    return {int(std::lround(pt.width() * dpi / 72.0)), int(std::lround(pt.height() * dpi / 72.0))};
}

namespace {

// Rounds up for a of 0 or more and b above 0: 9 over 8 gives 2. Zero gives 0, which is why callers
// wrap it in std::max.
int ceilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

int computePageCount(const PageCountInput& in)
{
    const int n = in.targetCount;
    const bool landscape = in.orientation != 0;
    switch (in.printScope) {
    case 0:
        return n >= 2 ? n : 1;
    case 1: {
        if (n >= 2)
            return n;
        const int first = landscape ? 6 : 8;
        const int rest = landscape ? 8 : 10;
        // The first page holds fewer styles than the rest. 19 styles in portrait leave 11 after
        // the first 8, so 1 + 2 = 3 pages.
        return in.styleCount <= first ? 1 : 1 + ceilDiv(in.styleCount - first, rest);
    }
    case 2: {
        if (n >= 2)
            return n;
        const int per = in.layoutPreset == 2 ? 192 : 120;
        return std::max(1, ceilDiv(in.glyphCount, per));
    }
    case 3:
        return std::max(1, ceilDiv(n, landscape ? 4 : 6));
    default:
        return 1;
    }
}

QString sanitizeFileNamePart(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // By code point, so a letter outside the basic plane is one underscore too.
    for (const char32_t u : text.toUcs4()) {
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
                          || u == '-';
        // Kept characters are all ASCII, so narrowing to char16_t loses nothing.
        out += keep ? QChar(char16_t(u)) : QChar(u'_');
    }
    return out;
}

}  // namespace Kernova
