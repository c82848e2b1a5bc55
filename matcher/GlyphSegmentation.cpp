/*
 * Turns a sample picture into separate letters. A cropped area is divided into ink and ground by a
 * computed grey threshold, cut into runs of inked columns and then into connected pieces; each
 * letter leaves as points, a box, a 64 by 64 one-bit raster and a preview. A second way in grows a
 * shape from one clicked pixel by colour likeness. A glyph's points are the source for its box,
 * raster and preview, so code that changes the points must refresh the rest afterwards. Other
 * steps cut wide glyphs until a wanted number is reached and put boxes in reading order. No state
 * is kept between calls.
 */
#include "matcher/GlyphSegmentation.h"

#include "matcher/MatcherImage.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace GlyphSegmentation {

// Scales the mask to fit 48 by 48 cells, keeping its proportions, and centres it in the 64 by 64
// raster. A mask 10 wide and 20 high gets s = 2.4, so 24 by 48 cells at offset (20, 8). Small
// masks are enlarged the same way. A mask without width or height gives an empty raster.
GlyphRaster normaliseMask(const Mask& mask)
{
    GlyphRaster raster{};
    const int w = mask.width;
    const int h = mask.height;
    if (w <= 0 || h <= 0)
        return raster;
    const float s = std::min(48.0f / float(h), 48.0f / float(w));
    const int tw = std::max(1, int(std::lround(s * float(w))));
    const int th = std::max(1, int(std::lround(s * float(h))));
    const int offX = (64 - tw) / 2;
    const int offY = (64 - th) / 2;
    // Source spans of each target column, computed once.
    std::vector<std::pair<int, int>> columns(static_cast<std::size_t>(tw));
    for (int c = 0; c < tw; ++c) {
        const int c0 = std::min(int(float(c) / s), w - 1);
        const int c1 = std::min(int(float(c + 1) / s), w - 1);
        // The end is exclusive and at least one past the start. When enlarging, neighbouring
        // target columns fall on the same source column: at s = 2.4, columns 0, 1 and 2 each read
        // source column 0. Without the forced step their spans would be empty and leave gaps.
        columns[std::size_t(c)] = {c0, c0 < c1 ? c1 : c0 + 1};
    }
    for (int u = 0; u < th && offY + u <= 63; ++u) {
        const int r0 = std::min(int(float(u) / s), h - 1);
        const int r1 = std::min(int(float(u + 1) / s), h - 1);
        const int rowEnd = r0 < r1 ? r1 : r0 + 1;
        for (int c = 0; c < tw && offX + c <= 63; ++c) {
            const auto [c0, colEnd] = columns[std::size_t(c)];
            int n = 0;
            int k = 0;
            for (int y = r0; y < rowEnd && y < h; ++y)
                for (int x = c0; x < colEnd && x < w; ++x) {
                    ++n;
                    k += mask.at(x, y) ? 1 : 0;
                }
            // A target cell is set when at least 35 percent of its source cells are ink: one of
            // four (0.25) leaves it clear, two of four (0.5) set it. Bit 63 is the leftmost
            // column, so column 20 is bit 43.
            if (n > 0 && float(k) / float(n) >= 0.35f)
                raster[std::size_t(offY + u)] |= 1ull << (63 - (offX + c));
        }
    }
    return raster;
}

QString previewDataUrl(const Mask& mask)
{
    // Two colours, one bit a pixel: a large letter encodes in a fraction
    // of the time a 32-bit image takes, and decodes to the same pixels.
    QImage preview(mask.width, mask.height, QImage::Format_Mono);
    // Index 0 is fully transparent and index 1 opaque black, so after the fill with 0 only the
    // inked cells have to be written.
    preview.setColorTable({qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 255)});
    preview.fill(0);
    for (int y = 0; y < mask.height; ++y) {
        const uint8_t* cells = mask.cells.data() + std::size_t(y) * std::size_t(mask.width);
        // Each row is fetched through scanLine because QImage pads its rows to whole 32-bit words.
        // Within a byte the leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        uchar* bits = preview.scanLine(y);
        for (int x = 0; x < mask.width; ++x)
            if (cells[x] != 0)
                bits[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    return MatcherImage::toPngDataUrl(preview);
}

// Rebuilds box, raster and preview from the points alone; the index is left as it is. To be called
// after each change of the points, or the three describe the former shape.
void refreshGlyphRaster(ExtractedGlyph& glyph)
{
    // Without points there is no extent to compute, and the limits below would stay at their
    // starting values, so the derived fields are emptied instead.
    if (glyph.points.empty()) {
        glyph.box = QRect();
        glyph.bitmap = GlyphRaster{};
        glyph.previewDataUrl.clear();
        return;
    }
    int minX = std::numeric_limits<int>::max(), minY = minX;
    int maxX = std::numeric_limits<int>::min(), maxY = maxX;
    for (const QPoint& p : glyph.points) {
        minX = std::min(minX, p.x());
        minY = std::min(minY, p.y());
        maxX = std::max(maxX, p.x());
        maxY = std::max(maxY, p.y());
    }
    // The bounds are inclusive, hence the 1 added: points from x = 10 to x = 14 make a box 5 wide.
    // The box fits the points tightly.
    glyph.box = QRect(minX, minY, maxX - minX + 1, maxY - minY + 1);
    Mask mask{glyph.box.width(), glyph.box.height(), {}};
    mask.cells.assign(std::size_t(mask.width) * std::size_t(mask.height), 0);
    for (const QPoint& p : glyph.points)
        mask.cells[std::size_t(p.y() - minY) * std::size_t(mask.width) + std::size_t(p.x() - minX)] = 1;
    glyph.bitmap = normaliseMask(mask);
    glyph.previewDataUrl = previewDataUrl(mask);
}

namespace {

// Nearest integer, halves away from zero.
int roundAway(double v)
{
    return int(std::lround(v));
}

}  // namespace

// Rounds the wanted crop to whole pixels. The corner is clamped into the image first, because the
// room for each side is counted from it. In an image 100 wide, x = 90 with width 30 gives 10, the
// room left; x = 10 with width 2 gives 4, the least side asked for.
QRect clampCrop(double x, double y, double width, double height, int imageWidth, int imageHeight)
{
    const int cx = std::clamp(roundAway(x), 0, std::max(0, imageWidth - 1));
    const int cy = std::clamp(roundAway(y), 0, std::max(0, imageHeight - 1));
    auto side = [](int wanted, int room) { return wanted > room ? room : (wanted < 4 ? 4 : wanted); };
    return QRect(cx, cy, side(roundAway(width), imageWidth - cx), side(roundAway(height), imageHeight - cy));
}

// Otsu's method: picks the level T that best separates the levels up to T from those above it, by
// the largest variance between the two classes. Reads one byte a pixel, so the image must be 8-bit
// grey.
int otsuThreshold(const QImage& grey)
{
    const qint64 n = qint64(grey.width()) * grey.height();
    std::array<qint64, 256> hist{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++hist[row[x]];
    }
    double total = 0;
    for (int t = 0; t < 256; ++t)
        total += double(t) * double(hist[std::size_t(t)]);
    // Stays at 128 when the picture has a single grey level: both classes are never filled at
    // once, so no variance is measured.
    int threshold = 128;
    double best = 0;
    qint64 wB = 0;
    double sumB = 0;
    for (int t = 0; t < 256; ++t) {
        wB += hist[std::size_t(t)];
        // These two checks keep the divisions below from dividing by zero: the dark class is still
        // empty here, and the bright class is empty once wB reaches n.
        if (wB == 0)
            continue;
        if (wB == n)
            break;
        sumB += double(t) * double(hist[std::size_t(t)]);
        const double mB = sumB / double(wB);
        const double mF = (total - sumB) / double(n - wB);
        const double v = double(n - wB) * double(wB) * (mB - mF) * (mB - mF);
        // Strictly greater, so the lowest of equal levels wins. With half the pixels at 10 and
        // half at 200, every T from 10 to 199 separates equally well and 10 is returned.
        if (v > best) {
            best = v;
            threshold = t;
        }
    }
    return threshold;
}

// Mean grey level of the outermost pixels, which segmentCrop takes for the background. An empty
// picture counts as white.
double borderMean(const QImage& grey)
{
    const int w = grey.width();
    const int h = grey.height();
    if (w <= 0 || h <= 0)
        return 255.0;
    double sum = 0;
    for (int x = 0; x < w; ++x) {
        sum += grey.constScanLine(0)[x];
        sum += grey.constScanLine(h - 1)[x];
    }
    // The first and last rows are already summed, so the sides start at row 1 and stop at h - 2;
    // otherwise the corners would count twice.
    for (int y = 1; y <= h - 2; ++y) {
        sum += grey.constScanLine(y)[0];
        sum += grey.constScanLine(y)[w - 1];
    }
    // Matches the additions above: a 5 by 4 picture gives 10 from the rows and 4 from the sides,
    // 14 in all. A picture one row high adds that row twice, and 2 * w divides by the same number.
    const int count = h > 2 ? 2 * w + 2 * h - 4 : 2 * w;
    return count < 1 ? 255.0 : sum / count;
}

namespace {

// Runs of columns whose ink count is 2 or more, 3 or more columns wide; the
// whole width when none qualifies.
std::vector<std::pair<int, int>> runsOfColumns(const std::vector<int>& counts)
{
    const int width = int(counts.size());
    std::vector<std::pair<int, int>> runs;
    // -1 means no run is open. The counts 3, 4, 2, 1, 5, 5 close a run over columns 0 to 2 at the
    // thin column 3; the one opened at column 4 is only 2 wide and is dropped.
    int start = -1;
    for (int x = 0; x < width; ++x) {
        if (counts[std::size_t(x)] < 2) {
            if (start >= 0 && x - start >= 3)
                runs.emplace_back(start, x - 1);
            start = -1;
        } else if (start < 0) {
            start = x;
        }
    }
    // A run that reaches the last column meets no thin column to close it, so it is closed here.
    if (start >= 0 && width - start >= 3)
        runs.emplace_back(start, width - 1);
    if (runs.empty() && width > 0)
        runs.emplace_back(0, width - 1);
    return runs;
}

}  // namespace

namespace {

// 8-connected pieces of a mask, labelled by a union-find over the cells.
struct Piece {
    // The bounds start inside out so that the first cell sets all four. Width and height mean
    // something only after that; separateLetters creates a piece only when it has a cell to add.
    int minX = std::numeric_limits<int>::max(), maxX = -1;
    int minY = std::numeric_limits<int>::max(), maxY = -1;
    std::size_t ink = 0;
    int width() const { return maxX - minX + 1; }
    int height() const { return maxY - minY + 1; }
};

// Follows the parents to the root, the label that is its own parent. On the way each visited label
// is pointed at its grandparent, which keeps later searches short.
int findRoot(std::vector<int>& parent, int i)
{
    while (parent[std::size_t(i)] != i) {
        parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
        i = parent[std::size_t(i)];
    }
    return i;
}

// Columns two pieces share, as a share of the narrower one's width.
double sharedColumns(const Piece& a, const Piece& b)
{
    // Both ends are inclusive. Columns 0 to 9 and 8 to 11 share 2; the narrower piece is 4 wide,
    // so the result is 0.5.
    const int shared = std::min(a.maxX, b.maxX) - std::max(a.minX, b.minX) + 1;
    return shared <= 0 ? 0.0 : double(shared) / double(std::min(a.width(), b.width()));
}

// One common row is enough, since the bounds are inclusive.
bool sharesRows(const Piece& a, const Piece& b)
{
    return std::min(a.maxY, b.maxY) >= std::max(a.minY, b.minY);
}

}  // namespace

// Cuts a run into letters in three steps: label the connected pieces, decide which are letters,
// and attach the rest to them. Each inked cell ends up in exactly one mask. The masks keep the
// run's size, so their cells still count from the run's corner. With fewer than two letters the
// run comes back unchanged.
std::vector<Mask> separateLetters(const Mask& run)
{
    const int w = run.width;
    const int h = run.height;
    std::vector<int> label(std::size_t(w) * std::size_t(h), -1);
    std::vector<int> parent;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!run.at(x, y))
                continue;
            const std::size_t at = std::size_t(y) * std::size_t(w) + std::size_t(x);
            // Label of this cell; -1 until a labelled neighbour is found. Cells are visited row by
            // row, so the other four neighbours have no label yet: they will look back at this
            // cell when their turn comes.
            int mine = -1;
            // The neighbours already labelled: left, and the three above.
            const int around[4][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
            for (const auto& step : around) {
                const int nx = x + step[0];
                const int ny = y + step[1];
                if (nx < 0 || ny < 0 || nx >= w)
                    continue;
                const int other = label[std::size_t(ny) * std::size_t(w) + std::size_t(nx)];
                if (other < 0)
                    continue;
                if (mine < 0) {
                    mine = findRoot(parent, other);
                } else {
                    // Two labels meeting at this cell belong to one piece. The smaller root is
                    // kept, so a parent is never larger than its child and the chains cannot form
                    // a loop.
                    const int a = findRoot(parent, mine);
                    const int b = findRoot(parent, other);
                    if (a != b)
                        parent[std::size_t(std::max(a, b))] = std::min(a, b);
                    mine = std::min(a, b);
                }
            }
            if (mine < 0) {
                mine = int(parent.size());
                parent.push_back(mine);
            }
            label[at] = mine;
        }
    // Fewer than two labels can only be one piece or none. More labels may still be one piece: the
    // arms of a U start with separate labels and are joined at the bottom.
    if (parent.size() < 2)
        return {run};
    // Pieces by root.
    std::vector<int> pieceOf(parent.size(), -1);
    std::vector<Piece> pieces;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The table is rewritten in place, from provisional label to piece number. Each cell
            // is visited once, so findRoot is never handed a number already rewritten.
            int& l = label[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            if (l < 0)
                continue;
            const int root = findRoot(parent, l);
            if (pieceOf[std::size_t(root)] < 0) {
                pieceOf[std::size_t(root)] = int(pieces.size());
                pieces.emplace_back();
            }
            l = pieceOf[std::size_t(root)];
            Piece& p = pieces[std::size_t(l)];
            p.minX = std::min(p.minX, x);
            p.maxX = std::max(p.maxX, x);
            p.minY = std::min(p.minY, y);
            p.maxY = std::max(p.maxY, y);
            ++p.ink;
        }
    // A letter is a piece of 3 rows or more, as tall as half the run or
    // with a third of the largest piece's ink; dots, accents and specks
    // are not.
    std::size_t mostInk = 0;
    for (const Piece& p : pieces)
        mostInk = std::max(mostInk, p.ink);
    std::vector<int> group(pieces.size(), -1);
    std::vector<int> letters;
    // Products replace the divisions. In a run 20 high whose largest piece has 90 inked cells, a
    // piece of 9 rows and 30 cells passes by its ink (3 * 30 = 90), while a dot of 4 rows and 12
    // cells fails both tests.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].height() >= 3 && (2 * pieces[i].height() >= h || 3 * pieces[i].ink >= mostInk)) {
            group[i] = int(letters.size());
            letters.push_back(int(i));
        }
    if (letters.size() < 2)
        return {run};
    // Pieces stacked one above the other in the same columns (the two
    // strokes of an equals sign, a colon) are one letter.
    std::vector<int> letterRoot(letters.size());
    for (std::size_t i = 0; i < letters.size(); ++i)
        letterRoot[i] = int(i);
    // Half the narrower piece's width must be shared, and no row at all: letters that merely lean
    // over each other have rows in common and stay apart.
    for (std::size_t i = 0; i < letters.size(); ++i)
        for (std::size_t j = i + 1; j < letters.size(); ++j) {
            const Piece& a = pieces[std::size_t(letters[i])];
            const Piece& b = pieces[std::size_t(letters[j])];
            if (!sharesRows(a, b) && sharedColumns(a, b) >= 0.5)
                letterRoot[j] = letterRoot[i];
        }
    // A link leads only to an earlier letter, so the walk down to the root ends. From here on a
    // group is named by the number of its root letter.
    for (std::size_t i = 0; i < letters.size(); ++i) {
        int r = int(i);
        while (letterRoot[std::size_t(r)] != r)
            r = letterRoot[std::size_t(r)];
        group[std::size_t(letters[i])] = r;
    }
    // Every other piece joins the letter it shares most columns with, else
    // the nearest one.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (group[i] >= 0)
            continue;
        double best = -std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < letters.size(); ++k) {
            const Piece& letter = pieces[std::size_t(letters[k])];
            // The distance in columns, positive when the two are apart. Distances count as
            // negative and shared columns as positive, so any overlap beats any nearness. A dot
            // over columns 4 to 5 scores 1.0 with a stem over 3 to 6 and -4 with a letter starting
            // at 9. On a tie the earlier letter keeps it.
            const int gap = std::max(letter.minX - pieces[i].maxX, pieces[i].minX - letter.maxX);
            const double closeness = gap > 0 ? -double(gap) : sharedColumns(pieces[i], letter);
            if (closeness > best) {
                best = closeness;
                group[i] = group[std::size_t(letters[k])];
            }
        }
    }
    // One mask a letter, the run's size, left to right by first column.
    std::vector<int> roots;
    for (std::size_t i = 0; i < letters.size(); ++i)
        if (group[std::size_t(letters[i])] == int(i))
            roots.push_back(int(i));
    // Stacking may have joined all the letters into one, as with an equals sign, and then there is
    // nothing to cut.
    if (roots.size() < 2)
        return {run};
    // Attached pieces count too, so an accent that reaches further left than its letter moves the
    // letter's start.
    std::vector<int> leftOf(letters.size(), std::numeric_limits<int>::max());
    for (std::size_t i = 0; i < pieces.size(); ++i)
        leftOf[std::size_t(group[i])] = std::min(leftOf[std::size_t(group[i])], pieces[i].minX);
    std::sort(roots.begin(), roots.end(), [&leftOf](int a, int b) { return leftOf[std::size_t(a)] < leftOf[std::size_t(b)]; });
    std::vector<int> slot(letters.size(), -1);
    for (std::size_t i = 0; i < roots.size(); ++i)
        slot[std::size_t(roots[i])] = int(i);
    std::vector<Mask> out(roots.size(), Mask{w, h, std::vector<uint8_t>(std::size_t(w) * std::size_t(h), 0)});
    // From cell to mask in four steps: the cell's piece, the piece's group, the group's place from
    // left to right, and the same cell in that mask. Unlabelled cells stay 0 everywhere.
    for (std::size_t at = 0; at < label.size(); ++at)
        if (label[at] >= 0)
            out[std::size_t(slot[std::size_t(group[std::size_t(label[at])])])].cells[at] = 1;
    return out;
}

// Applies the column rule of segmentCrop to a ready mask. A mask of width 0 gives no runs; one
// with width but no qualifying run gives a single run over its full width.
std::vector<std::pair<int, int>> columnRuns(const Mask& ink)
{
    // Counted row by row: a column-wise walk misses the cache on every cell.
    std::vector<int> counts(std::size_t(std::max(0, ink.width)), 0);
    for (int y = 0; y < ink.height; ++y) {
        const uint8_t* row = ink.cells.data() + std::size_t(y) * std::size_t(ink.width);
        for (int x = 0; x < ink.width; ++x)
            counts[std::size_t(x)] += row[x] != 0 ? 1 : 0;
    }
    return runsOfColumns(counts);
}

// Takes the whole crop as the area; origin is where the crop's upper left pixel lies in the
// caller's coordinates.
Segmentation segmentCrop(const QImage& crop, const QPoint& origin, bool inverted)
{
    return segmentCrop(crop, crop.rect(), origin, inverted);
}

// Finds the letters of an area, left to right. The area is clipped to the image first and
// everything inside is counted from the clipped corner, so origin must be that corner's position
// in the coordinates wanted for points and boxes. A null image or an area outside it gives no
// glyphs.
Segmentation segmentCrop(const QImage& image, const QRect& area, const QPoint& origin, bool inverted)
{
    Segmentation out;
    const QRect rect = area & image.rect();
    if (image.isNull() || rect.isEmpty())
        return out;
    // The grey levels of the area only; Qt's own conversion, so the levels
    // are the ones a grey copy of the crop would have.
    const QImage opaque = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    // A view into the pixels of opaque, not a copy, so opaque must outlive it. RGB32 takes 4 bytes
    // a pixel, and the full image's line length leads from one row of the area to the next.
    QImage area32(opaque.constScanLine(rect.top()) + std::size_t(rect.left()) * 4, rect.width(), rect.height(),
                  opaque.bytesPerLine(), QImage::Format_RGB32);
    // The view is made from bare bytes and has no colour space of its own, while Qt's conversion
    // to grey can depend on it.
    area32.setColorSpace(opaque.colorSpace());
    const QImage grey = area32.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width();
    const int h = grey.height();
    // Dark text at 20 on a ground of 250 gives the threshold 20, below the border mean, so ink is
    // the levels up to 20. White on pure black gives 0 against a mean of 0, so ink is everything
    // above 0.
    const int threshold = otsuThreshold(grey);
    // The border's class is the background's. A border exactly at the
    // threshold falls in the dark class (levels up to T), so the ink is
    // bright then: white text on pure black must not turn the ground to ink.
    bool inkBright = double(threshold) >= borderMean(grey);
    // Swaps ink and ground at the same threshold, for samples where the border is not the
    // background.
    if (inverted)
        inkBright = !inkBright;
    // Ink is read from the grey levels where needed; no mask of the whole
    // area is made.
    const auto isInk = [inkBright, threshold](uchar level) {
        return inkBright ? level > threshold : level <= threshold;
    };

    // Ink in each column over the full height of the area; the runs below are cut from this
    // profile.
    std::vector<int> counts(std::size_t(w), 0);
    for (int y = 0; y < h; ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < w; ++x)
            counts[std::size_t(x)] += isInk(row[x]) ? 1 : 0;
    }

    for (const auto& [x0, x1] : runsOfColumns(counts)) {
        // First and last inked row within this run's columns alone, so each run gets its own
        // height.
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < h; ++y) {
            const uchar* row = grey.constScanLine(y);
            bool inked = false;
            for (int x = x0; x <= x1 && !inked; ++x)
                inked = isInk(row[x]);
            if (inked) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }
        // The full-width run returned when no column qualifies may hold no ink. In a flat white
        // area the threshold is 128 and ink is the levels up to it, so top stays -1. Marks under 3
        // rows high are dropped as well.
        if (top < 0 || bottom - top + 1 < 3)
            continue;
        Mask block{x1 - x0 + 1, bottom - top + 1, {}};
        block.cells.assign(std::size_t(block.width) * std::size_t(block.height), 0);
        for (int y = top; y <= bottom; ++y) {
            const uchar* row = grey.constScanLine(y);
            uint8_t* cells = block.cells.data() + std::size_t(y - top) * std::size_t(block.width);
            for (int x = x0; x <= x1; ++x)
                cells[x - x0] = isInk(row[x]) ? 1 : 0;
        }
        // Letters that lean into each other share columns without touching:
        // the run is cut between them.
        const std::vector<Mask> letters = separateLetters(block);
        for (const Mask& letter : letters) {
            ExtractedGlyph glyph;
            // Taken from the glyphs already kept, so the numbering has no gaps where a mark was
            // skipped.
            glyph.index = int(out.glyphs.size());
            // The letter's own rows and columns within the run.
            int minX = letter.width, maxX = -1, minY = letter.height, maxY = -1;
            std::size_t inkCount = 0;
            for (int y = 0; y < letter.height; ++y)
                for (int x = 0; x < letter.width; ++x)
                    if (letter.at(x, y)) {
                        minX = std::min(minX, x);
                        maxX = std::max(maxX, x);
                        minY = std::min(minY, y);
                        maxY = std::max(maxY, y);
                        ++inkCount;
                    }
            if (maxY < 0 || maxY - minY + 1 < 3)
                continue;
            // A run that stays whole keeps its own columns, as the column
            // profile found them.
            if (letters.size() == 1) {
                // This makes a difference for the full-width run only, whose outer columns may be
                // blank; in any other run each column has ink.
                minX = 0;
                maxX = block.width - 1;
            }
            Mask cut{maxX - minX + 1, maxY - minY + 1, {}};
            cut.cells.assign(std::size_t(cut.width) * std::size_t(cut.height), 0);
            glyph.points.reserve(inkCount);
            for (int y = minY; y <= maxY; ++y)
                for (int x = minX; x <= maxX; ++x)
                    if (letter.at(x, y)) {
                        cut.cells[std::size_t(y - minY) * std::size_t(cut.width) + std::size_t(x - minX)] = 1;
                        // Three offsets add up: with origin (100, 50), run column 12 and top row
                        // 3, the cell (2, 4) becomes the point (114, 57).
                        glyph.points.emplace_back(origin.x() + x0 + x, origin.y() + top + y);
                    }
            glyph.box = QRect(origin.x() + x0 + minX, origin.y() + top + minY, cut.width, cut.height);
            glyph.bitmap = normaliseMask(cut);
            glyph.previewDataUrl = previewDataUrl(cut);
            out.glyphs.push_back(std::move(glyph));
        }
    }
    return out;
}

namespace {

// The column of `glyph` with the least ink in the middle half of its box,
// the one nearest the middle among equals; -1 when it is too narrow to cut
// or no column there is thin enough to be a join (at most half the ink of
// the letter's median column): a letter of even strokes stays whole.
int thinnestColumn(const ExtractedGlyph& glyph)
{
    // The points must lie inside the box, as its left edge turns their x into an index of the
    // column counts.
    const int width = glyph.box.width();
    if (width < 8)
        return -1;
    std::vector<int> ink(std::size_t(width), 0);
    for (const QPoint& p : glyph.points)
        ++ink[std::size_t(p.x() - glyph.box.left())];
    // For a width of 20 the search covers columns 5 to 14 around the middle 9.5. Of columns 9 and
    // 10, equally thin and equally near, the first stays.
    const int from = width / 4;
    const int to = width - 1 - width / 4;
    const double middle = (width - 1) / 2.0;
    int best = -1;
    for (int x = from; x <= to; ++x)
        if (best < 0 || ink[std::size_t(x)] < ink[std::size_t(best)]
            || (ink[std::size_t(x)] == ink[std::size_t(best)] && std::abs(x - middle) < std::abs(best - middle)))
            best = x;
    if (best < 0)
        return -1;
    // nth_element reorders its input, so it works on a copy: the counts by column are still needed
    // below. For an even width the upper of the two middle values is the median.
    std::vector<int> sorted = ink;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
    const int median = sorted[sorted.size() / 2];
    // With a median of 10, a column of 5 inked points may be cut and one of 6 may not. The result
    // is in the coordinates of the points, not counted from the box.
    return 2 * ink[std::size_t(best)] <= median ? glyph.box.left() + best : -1;
}

}  // namespace

// Cuts one glyph in two per round until the wanted number is reached. False means no remaining
// glyph can be cut; the cuts made before that stay. With enough glyphs at the start nothing
// changes.
bool splitWidest(std::vector<ExtractedGlyph>& glyphs, std::size_t wanted)
{
    while (glyphs.size() < wanted) {
        // The widest letter that can still be cut.
        int widest = -1;
        int cutAt = -1;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            // Only a strictly wider glyph is worth counting. A wide one that cannot be cut does
            // not become the widest, so narrower ones still get their turn.
            if (widest >= 0 && glyphs[i].box.width() <= glyphs[std::size_t(widest)].box.width())
                continue;
            const int column = thinnestColumn(glyphs[i]);
            if (column >= 0) {
                widest = int(i);
                cutAt = column;
            }
        }
        if (widest < 0)
            return false;
        ExtractedGlyph& whole = glyphs[std::size_t(widest)];
        ExtractedGlyph right;
        std::vector<QPoint> left;
        // The cut column itself goes to the right half. The left half is gathered apart because
        // whole.points is being read.
        for (const QPoint& p : whole.points)
            (p.x() < cutAt ? left : right.points).push_back(p);
        whole.points = std::move(left);
        // Both halves are refreshed before the insertion, which may move the glyphs in memory and
        // leave the reference to the left half dangling.
        refreshGlyphRaster(whole);
        refreshGlyphRaster(right);
        // Directly behind its left half, which keeps the letters in order; the indexes after it
        // shift, so all are set anew.
        glyphs.insert(glyphs.begin() + widest + 1, std::move(right));
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            glyphs[i].index = int(i);
    }
    return true;
}

// The most pixels a picked shape may have: 88 percent of the picture, but where that falls below
// 30000 in a picture of 30000 pixels or more, all but 500. A picture of 32000 pixels would get
// 28160 and gets 31500; one of 50000 keeps 44000.
qint64 pickSizeCap(qint64 pixelCount)
{
    qint64 cap = qint64(0.88 * double(pixelCount));
    if (cap < 30000 && pixelCount >= 30000)
        cap = pixelCount - 500;
    return cap;
}

// Grows a region from the clicked pixel over its eight neighbours. Each pixel is compared with the
// seed, not with the pixel it was reached from, so the region cannot creep along a gradient. The
// region is filled only when the status is Picked; a click outside the image returns the untouched
// result.
PickResult pickShape(const QImage& flat, const QImage* alphaSource, int x, int y, int selectionTolerance)
{
    PickResult result;
    const int w = flat.width();
    const int h = flat.height();
    if (x < 0 || y < 0 || x >= w || y >= h)
        return result;
    // The alpha source is read at the coordinates of flat, so one of another size is ignored. It
    // guides the choice of the seed only, not the growth.
    const bool useAlpha = alphaSource && alphaSource->hasAlphaChannel() && alphaSource->size() == flat.size();
    auto colour = [&flat](int px, int py) { return flat.pixel(px, py); };

    // Seed from the most extreme pixel of the 3 by 3 neighbourhood, so a
    // click beside a stroke's core still starts on the stroke.
    const int l0 = MatcherImage::luminance(colour(x, y));
    QPoint best(x, y);
    int bestL = l0;
    for (int sy = y - 1; sy <= y + 1; ++sy)
        for (int sx = x - 1; sx <= x + 1; ++sx) {
            if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                continue;
            // Nearly transparent neighbours show mostly canvas in the flattened image and cannot
            // become the seed. The clicked pixel itself remains the fallback whatever its alpha.
            if (useAlpha && qAlpha(alphaSource->pixel(sx, sy)) < 25)
                continue;
            const int l = MatcherImage::luminance(colour(sx, sy));
            // A click on a bright pixel looks for a brighter one, a click on a dark pixel for a
            // darker one: at 90 beside a stroke core of 20, the seed moves to the core.
            if (l0 >= 128 ? l > bestL : l < bestL) {
                bestL = l;
                best = QPoint(sx, sy);
            }
        }
    const QRgb seed = colour(best.x(), best.y());
    const int rs = qRed(seed), gs = qGreen(seed), bs = qBlue(seed);
    const int tol = std::clamp(selectionTolerance, 1, 100);
    // Kept squared, so the distance below needs no square root: tolerance 10 gives 32 * 32 = 1024.
    const double limit = (3.2 * tol) * (3.2 * tol);
    const qint64 maxPixels = pickSizeCap(qint64(w) * h);

    std::vector<bool> visited(std::size_t(w) * std::size_t(h), false);
    std::deque<QPoint> queue;
    result.region.reserve(8192);
    queue.push_back(best);
    visited[std::size_t(best.y()) * std::size_t(w) + std::size_t(best.x())] = true;
    static const int kSteps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    while (!queue.empty()) {
        const QPoint p = queue.front();
        queue.pop_front();
        result.region.push_back(p);
        // Checked while growing, so a click on the background stops at the cap instead of
        // collecting the whole picture.
        if (qint64(result.region.size()) > maxPixels) {
            result.status = PickResult::TooLarge;
            result.region.clear();
            return result;
        }
        for (const auto& step : kSteps) {
            const int nx = p.x() + step[0];
            const int ny = p.y() + step[1];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                continue;
            const std::size_t at = std::size_t(ny) * std::size_t(w) + std::size_t(nx);
            if (visited[at])
                continue;
            // Marked before the colour test, so rejected pixels are not tested again either. That
            // is sound because the seed never changes, and it keeps each pixel in the region at
            // most once.
            visited[at] = true;
            const QRgb c = colour(nx, ny);
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            const int rBar = (r + rs) / 2;
            // Squared colour distance whose red and blue weights shift with the mean red of the
            // two colours. Between two greys the weights add up to about 9: at tolerance 10 a
            // difference of 10 levels gives about 900 and is taken, while 11 gives about 1089 and
            // exceeds 1024.
            const double d = double(rBar + 512) * (r - rs) * (r - rs) / 256.0 + 4.0 * (g - gs) * (g - gs) +
                             double(767 - rBar) * (b - bs) * (b - bs) / 256.0;
            if (d <= limit)
                queue.emplace_back(nx, ny);
        }
    }
    result.status = result.region.size() < 4 ? PickResult::TooSmall : PickResult::Picked;
    if (result.status == PickResult::TooSmall)
        result.region.clear();
    return result;
}

// Returns positions in boxes, ordered line by line from top to bottom and from left to right
// within a line. The boxes themselves are not moved.
std::vector<int> computeReadingOrder(const std::vector<QRect>& boxes)
{
    std::vector<int> order(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i)
        order[i] = int(i);
    if (boxes.size() < 2)
        return order;
    // Sorted by height on the page first, so that lines are opened and filled from the top down.
    std::sort(order.begin(), order.end(),
              [&boxes](int a, int b) { return boxes[std::size_t(a)].center().y() < boxes[std::size_t(b)].center().y(); });

    // A text line while it is being gathered: the vertical span of its members so far and the
    // middle of that span.
    struct Line {
        std::vector<int> members;
        int top = 0;
        int bottom = 0;
        double centreY = 0;
    };
    std::vector<Line> lines;
    for (int position : order) {
        const QRect& box = boxes[std::size_t(position)];
        const int t = box.top();
        const int b = box.bottom();
        const int hg = std::max(1, box.height());
        const double cy = box.center().y();
        int winner = -1;
        double winnerDistance = 1e9;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            const int overlap = std::min(b, line.bottom) - std::max(t, line.top);
            const int hl = std::max(1, line.bottom - line.top);
            const double distance = std::abs(cy - line.centreY);
            // A box belongs to a line when they overlap by 35 percent of the smaller height, or
            // when their centres are closer than half the larger. A comma from 42 to 53 beside a
            // line from 10 to 50 overlaps by 8, more than 0.35 * 12 = 4.2, and joins. Heights are
            // at least 1, so a missing overlap never passes the first test.
            const bool qualifies = std::max(0, overlap) >= 0.35 * std::min(hg, hl) || distance < 0.5 * std::max(hg, hl);
            if (qualifies && distance < winnerDistance) {
                winner = int(i);
                winnerDistance = distance;
            }
        }
        if (winner >= 0) {
            Line& line = lines[std::size_t(winner)];
            line.members.push_back(position);
            line.top = std::min(line.top, t);
            line.bottom = std::max(line.bottom, b);
            // The middle of the grown span, not a mean of the members, so many small marks do not
            // pull the line towards them.
            line.centreY = (line.top + line.bottom) * 0.5;
        } else {
            lines.push_back(Line{{position}, t, b, cy});
        }
    }
    // The centres moved while members joined, so the order in which the lines were opened may no
    // longer hold.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.centreY < b.centreY; });
    std::vector<int> result;
    result.reserve(boxes.size());
    for (Line& line : lines) {
        std::stable_sort(line.members.begin(), line.members.end(), [&boxes](int a, int b) {
            return boxes[std::size_t(a)].left() < boxes[std::size_t(b)].left();
        });
        result.insert(result.end(), line.members.begin(), line.members.end());
    }
    return result;
}

// One entry for each Unicode code point, not for each UTF-16 unit: a character outside the basic
// plane stays whole, while a combining mark becomes an entry of its own.
std::vector<Letter> lettersOf(const QString& word)
{
    std::vector<Letter> letters;
    for (char32_t cp : word.toUcs4()) {
        Letter letter;
        letter.text = QString::fromUcs4(&cp, 1);
        letter.codePoint = int(cp);
        letters.push_back(std::move(letter));
    }
    return letters;
}

// 0 stands for an empty text. A surrogate pair at the start is read as the one character it
// encodes.
int firstCodePoint(const QString& text)
{
    const auto codes = text.toUcs4();
    return codes.isEmpty() ? 0 : int(codes.front());
}

}  // namespace GlyphSegmentation
