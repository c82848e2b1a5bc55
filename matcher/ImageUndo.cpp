/*
 * Records pixels before an edit and writes them back on undo or redo. A record must be taken
 * before the edit draws, because it copies or shares what the image holds at that moment. The kind
 * decides which fields mean something: the whole image, or the tiles with the size of the image
 * they came from. When stepping through the history, counterpart has to be called before restore,
 * since restore overwrites the pixels the counterpart must keep.
 */
#include "matcher/ImageUndo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>

ImageUndo ImageUndo::whole(const QImage& image)
{
    ImageUndo record;
    record.m_kind = Kind::Whole;
    record.m_whole = image;
    return record;
}

namespace {

// Distance from `p` to the segment a..b.
double distanceToSegment(double px, double py, const QPoint& a, const QPoint& b)
{
    const double vx = b.x() - a.x();
    const double vy = b.y() - a.y();
    const double length = vx * vx + vy * vy;
    double t = 0;
    // A dot gives a segment of length zero; t then stays 0 and the distance is measured to `a`,
    // without a division by zero. The clamp does the same for points beyond either end.
    if (length > 1e-9)
        t = std::clamp(((px - a.x()) * vx + (py - a.y()) * vy) / length, 0.0, 1.0);
    const double dx = px - (a.x() + t * vx);
    const double dy = py - (a.y() + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Tiles need whole bytes per pixel, because restore addresses them by byte offset; images of 1 bit
// per pixel are therefore kept whole.
ImageUndo ImageUndo::along(const QImage& image, const std::vector<QPoint>& points, int reach)
{
    // Tiles whose centre lies within the reach plus half a tile's diagonal
    // of a segment: every tile the stroke can touch, and few others.
    if (image.isNull() || image.depth() % 8 != 0 || points.empty())
        return whole(image);
    // 0.7072 is just above half the square root of 2, so half the diagonal rounds up: a reach of
    // 10 gives about 55.3.
    const double slack = double(reach) + kTile * 0.7072;
    // Rounded up so that a partial tile at the edge counts: a width of 130 gives 3 columns, the
    // last 2 pixels wide.
    const int columns = (image.width() + kTile - 1) / kTile;
    const int rows = (image.height() + kTile - 1) / kTile;
    std::set<std::pair<int, int>> taken;  // (row, column), so the tiles come in scan order
    // A single point still makes one segment, from the point to itself.
    const std::size_t segments = std::max<std::size_t>(1, points.size() - 1);
    for (std::size_t k = 0; k < segments; ++k) {
        const QPoint& a = points[k];
        const QPoint& b = points[std::min(k + 1, points.size() - 1)];
        // Tile range of the segment's bounding box, cut to the image: x from 100 to 200 with reach
        // 10 gives columns 1 to 3. A segment far outside gives an empty range.
        const int x0 = std::max(0, (std::min(a.x(), b.x()) - reach) / kTile);
        const int x1 = std::min(columns - 1, (std::max(a.x(), b.x()) + reach) / kTile);
        const int y0 = std::max(0, (std::min(a.y(), b.y()) - reach) / kTile);
        const int y1 = std::min(rows - 1, (std::max(a.y(), b.y()) + reach) / kTile);
        for (int ty = y0; ty <= y1; ++ty)
            for (int tx = x0; tx <= x1; ++tx)
                if (distanceToSegment(tx * kTile + kTile / 2.0, ty * kTile + kTile / 2.0, a, b) <= slack)
                    taken.emplace(ty, tx);
    }
    std::vector<QPoint> origins;
    origins.reserve(taken.size());
    for (const auto& [ty, tx] : taken)
        origins.emplace_back(tx * kTile, ty * kTile);
    return tilesAt(image, origins);
}

ImageUndo ImageUndo::tilesAt(const QImage& image, const std::vector<QPoint>& origins)
{
    ImageUndo record;
    record.m_kind = Kind::Tiles;
    record.m_size = image.size();
    record.m_tiles.reserve(origins.size());
    // Cutting the tile to the image keeps edge tiles free of padding, which restore would
    // otherwise write past the row's end.
    for (const QPoint& origin : origins)
        record.m_tiles.push_back(Tile{origin, image.copy(QRect(origin, QSize(kTile, kTile)) & image.rect())});
    return record;
}

ImageUndo ImageUndo::counterpart(const QImage& current) const
{
    switch (m_kind) {
    case Kind::Unchanged:
        return unchanged();
    case Kind::Whole:
        return whole(current);
    case Kind::Tiles:
        break;
    }
    if (current.size() != m_size || current.depth() % 8 != 0)
        return whole(current);
    std::vector<QPoint> origins;
    origins.reserve(m_tiles.size());
    for (const Tile& tile : m_tiles)
        origins.push_back(tile.origin);
    return tilesAt(current, origins);
}

bool ImageUndo::restore(QImage& image) const
{
    switch (m_kind) {
    case Kind::Unchanged:
        return false;
    case Kind::Whole: {
        // Compared before the assignment, after which the two would be equal.
        const bool differs = m_whole != image;
        image = m_whole;
        return differs;
    }
    case Kind::Tiles:
        break;
    }
    // Tiles are only ever taken of an image of this size and format: the
    // edits that change either are kept whole.
    if (image.size() != m_size)
        return false;
    bool changed = false;
    for (const Tile& tile : m_tiles) {
        if (tile.pixels.format() != image.format())
            continue;
        // Uses the tile's own width, as edge tiles are narrower. At 32 bits per pixel a full row
        // is 256 bytes, and a tile at x = 128 starts at byte 512.
        const std::size_t rowBytes = std::size_t(tile.pixels.width()) * std::size_t(image.depth() / 8);
        const std::size_t at = std::size_t(tile.origin.x()) * std::size_t(image.depth() / 8);
        for (int y = 0; y < tile.pixels.height(); ++y) {
            const uchar* from = tile.pixels.constScanLine(y);
            // Read through constScanLine, which does not detach. Only a row that differs reaches
            // scanLine, so restoring identical pixels never copies a shared image.
            const uchar* now = image.constScanLine(tile.origin.y() + y) + at;
            if (std::memcmp(from, now, rowBytes) == 0)
                continue;
            std::memcpy(image.scanLine(tile.origin.y() + y) + at, from, rowBytes);
            changed = true;
        }
    }
    return changed;
}

ImageUndo ImageUndo::asWhole(const QImage& current) const
{
    switch (m_kind) {
    case Kind::Unchanged:
        return whole(current);
    case Kind::Whole:
        return *this;
    case Kind::Tiles:
        break;
    }
    // Shares its pixels with `current` until restore writes, which detaches this copy and leaves
    // `current` as it was.
    QImage before = current;
    restore(before);
    return whole(before);
}

std::size_t ImageUndo::bytes() const
{
    if (m_kind == Kind::Whole)
        return std::size_t(m_whole.sizeInBytes());
    std::size_t total = 0;
    for (const Tile& tile : m_tiles)
        total += std::size_t(tile.pixels.sizeInBytes());
    return total;
}
