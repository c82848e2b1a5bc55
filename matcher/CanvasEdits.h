#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QVariantList>
#include <vector>

// The pixel work of the matcher's canvas edits: crop, rotation, brush and
// eraser. The controller records history and announces the results.
namespace CanvasEdits {

// The crop a freshly loaded image starts with; all zero without an image.
QRectF defaultCrop(const QSize& imageSize);

// `image` turned by `degrees` clockwise, smoothly, large enough to hold the
// whole image; uncovered corners take the canvas colour.
QImage rotated(const QImage& image, double degrees, bool canvasDark);

// Stroke points from QML (points or maps with "x" and "y"), rounded and
// kept inside an image of `size`.
std::vector<QPoint> strokePoints(const QVariantList& entries, const QSize& size);

// Round-capped strokes of radius `radius` through `points` in `colour`.
void paintStroke(QImage& image, const std::vector<QPoint>& points, int radius, const QColor& colour);

// Restores from `original` every pixel within `radius` of the polyline
// through `points`; pixels `original` lacks stay as they are.
void eraseStroke(QImage& image, const QImage& original, const std::vector<QPoint>& points, int radius);

constexpr int kMinBrush = 1;
constexpr int kMaxBrush = 150;
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 100.0;
constexpr int kHistoryLimit = 30;

double clampZoom(double zoom);

}  // namespace CanvasEdits
