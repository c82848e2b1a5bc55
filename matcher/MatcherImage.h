#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

class QIODevice;

// Image helpers shared by the matcher's intake, canvas edits and
// segmentation.
namespace MatcherImage {

// "data:image/png;base64," and the image written as PNG.
QString toPngDataUrl(const QImage& image);

// An opaque RGB32 copy of `image` drawn over the canvas colour (black when
// `canvasDark`, else white).
QImage flattenOnCanvas(const QImage& image, bool canvasDark);

// The working copy the canvas edits: flattened when it has an alpha channel.
QImage opaqueCopy(const QImage& image, bool canvasDark);

// Brightness used by the canvas-colour decision and the shape picker.
inline int luminance(QRgb c)
{
    return (11 * qRed(c) + 16 * qGreen(c) + 5 * qBlue(c)) >> 5;
}

// The canvas colour an image with transparency asks for: true (black) when
// its visible pixels are light. No answer when it has no alpha channel or no
// visible pixel.
std::optional<bool> canvasDarkFor(const QImage& image);

// A sample image decoded from a file or from bytes. Images that declare
// more pixels than the cap, or need more memory than the allocation limit,
// are refused before any pixel is decoded.
constexpr qint64 kMaxPixels = 64LL * 1000 * 1000;  // a 50-megapixel photo still fits
constexpr int kAllocationLimitMb = 300;  // the cap in 32-bit pixels, with room for the reader's own buffers

QImage decodeImage(QIODevice* device, const QByteArray& format = {}, qint64 maxPixels = kMaxPixels);

}  // namespace MatcherImage
