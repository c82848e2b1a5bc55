/*
 * Geometry and pixel work for editing a sample image: a starting crop, rotation, brush strokes and
 * a zoom limit. The functions keep no state between calls. strokePoints() turns loosely typed
 * input into points inside the image, the form paintStroke() and eraseStroke() take; those two
 * change the image passed in, while rotated() returns a new one.
 */
#include "matcher/CanvasEdits.h"

#include "matcher/MatcherImage.h"

#include <QPainter>
#include <QPen>
#include <QTransform>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace CanvasEdits {

// Leaves 5% free at the left and right and 15% at the top and bottom: a 200 by 100 image gives x
// 10, y 15, width 180, height 70. An empty size gives a null rectangle.
QRectF defaultCrop(const QSize& size)
{
    if (size.isEmpty())
        return {};
    const double w = size.width();
    const double h = size.height();
    return QRectF(0.05 * w, 0.15 * h, 0.9 * w, 0.7 * h);
}

QImage rotated(const QImage& image, double degrees, bool canvasDark)
{
    QTransform turn;
    turn.rotate(degrees);
    // Quarter turns move whole pixels.
    if (image.isNull() || std::fmod(degrees, 90.0) == 0.0) {
        const QImage r = image.transformed(turn, Qt::SmoothTransformation);
        return r.hasAlphaChannel() ? MatcherImage::flattenOnCanvas(r, canvasDark) : r;
    }
    // Any other angle is drawn straight onto the canvas colour, the size
    // QImage::transformed gives: one pass, and no transparent image of the
    // whole sample in between to be flattened afterwards.
    const QTransform placed = QImage::trueMatrix(turn, image.width(), image.height());
    const QRect size = placed.map(QPolygonF(QRectF(image.rect()))).boundingRect().toAlignedRect();
    QImage out(size.size(), QImage::Format_RGB32);
    out.fill(canvasDark ? Qt::black : Qt::white);
    QPainter painter(&out);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setTransform(placed);
    painter.drawImage(QPoint(0, 0), image);
    painter.end();
    return out;
}

std::vector<QPoint> strokePoints(const QVariantList& entries, const QSize& size)
{
    std::vector<QPoint> points;
    points.reserve(std::size_t(entries.size()));
    for (const QVariant& entry : entries) {
        QPoint p;
        // Maps are kept out of this branch so that they are read by their "x" and "y" keys below.
        // An entry of neither kind stays at (0, 0), so the result has one point per entry.
        if (entry.canConvert<QPointF>() && entry.metaType().id() != QMetaType::QVariantMap) {
            const QPointF f = entry.toPointF();
            p = QPoint(int(std::lround(f.x())), int(std::lround(f.y())));
        } else if (entry.canConvert<QVariantMap>()) {
            const QVariantMap map = entry.toMap();
            p = QPoint(int(std::lround(map.value(QStringLiteral("x")).toDouble())),
                       int(std::lround(map.value(QStringLiteral("y")).toDouble())));
        }
        // On a 100 pixel wide image, x = 120 becomes 99 and x = -3 becomes 0. The inner max keeps
        // the upper bound from going below zero when the size is empty.
        p.setX(std::clamp(p.x(), 0, std::max(0, size.width() - 1)));
        p.setY(std::clamp(p.y(), 0, std::max(0, size.height() - 1)));
        points.push_back(p);
    }
    return points;
}

void paintStroke(QImage& image, const std::vector<QPoint>& points, int radius, const QColor& colour)
{
    if (points.empty())
        return;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(colour, 2 * radius, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    if (points.size() == 1) {
        painter.drawEllipse(QPointF(points.front()), radius, radius);
        return;
    }
    // Each segment reaches `radius` to either side of its line, and the round caps close the
    // joints between separately drawn segments.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        painter.drawLine(points[i], points[i + 1]);
}

// Erasing means copying the pixels of `original` back at the same coordinates, so both images must
// share one coordinate system.
void eraseStroke(QImage& image, const QImage& original, const std::vector<QPoint>& points, int radius)
{
    if (points.empty() || original.isNull())
        return;
    int minX = points.front().x(), maxX = minX, minY = points.front().y(), maxY = minY;
    for (const QPoint& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // Limits the scan to the stroke's bounding box, and to pixels that exist in both images.
    const QRect area = QRect(QPoint(minX - radius, minY - radius), QPoint(maxX + radius, maxY + radius))
                           .intersected(image.rect())
                           .intersected(original.rect());
    const double r2 = double(radius) * radius;
    // Measures to the nearest point of each segment, squared to avoid a root. For (0,0) to (10,0)
    // and pixel (13,4), t = 1.3 is clamped to 1, the nearest point is (10,0), and 9 + 16 = 25 lies
    // just within radius 5.
    auto nearStroke = [&](double px, double py) {
        if (points.size() == 1) {
            const double dx = px - points.front().x();
            const double dy = py - points.front().y();
            return dx * dx + dy * dy <= r2;
        }
        for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            const double ax = points[k].x(), ay = points[k].y();
            const double vx = points[k + 1].x() - ax, vy = points[k + 1].y() - ay;
            const double len = vx * vx + vy * vy;
            double qx = ax, qy = ay;
            // Repeated points make a segment of no length; it is treated as a single point, which
            // avoids dividing by zero.
            if (len > 0.000001) {
                const double t = std::clamp(((px - ax) * vx + (py - ay) * vy) / len, 0.0, 1.0);
                qx = ax + t * vx;
                qy = ay + t * vy;
            }
            if ((px - qx) * (px - qx) + (py - qy) * (py - qy) <= r2)
                return true;
        }
        return false;
    };
    // QRect's bottom() and right() are the last pixels inside, hence <=. A pixel is restored whole
    // or left alone, with no blending at the edge.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (nearStroke(x, y))
                image.setPixel(x, y, original.pixel(x, y));
}

double clampZoom(double zoom)
{
    // The argument order matters for NaN: the comparison is false, so std::min returns kMaxZoom.
    return std::max(kMinZoom, std::min(kMaxZoom, zoom));
}

}  // namespace CanvasEdits
