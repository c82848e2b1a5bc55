#include "matcher/MatcherImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace MatcherImage {

QString toPngDataUrl(const QImage& image)
{
    // Large samples make tens of megabytes here: the buffer is reserved up
    // front and the text is converted once, not grown and copied.
    QByteArray png;
    png.reserve(qsizetype(image.sizeInBytes() / 2 + 1024));
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Every edit re-encodes the whole image for the view: zlib's fastest
    // level (quality 89 maps to level 1) keeps an edit near one encoding.
    QImageWriter writer(&buffer, "PNG");
    writer.setQuality(89);
    writer.write(image);
    buffer.close();
    QByteArray url("data:image/png;base64,");
    url += png.toBase64();
    png = QByteArray();
    return QString::fromLatin1(url);
}

QImage flattenOnCanvas(const QImage& image, bool canvasDark)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(canvasDark ? Qt::black : Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

QImage opaqueCopy(const QImage& image, bool canvasDark)
{
    if (image.hasAlphaChannel())
        return flattenOnCanvas(image, canvasDark);
    return image.convertToFormat(QImage::Format_RGB32);
}

std::optional<bool> canvasDarkFor(const QImage& image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return std::nullopt;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int rowStep = std::max(1, argb.height() / 100);
    const int columnStep = std::max(1, argb.width() / 100);
    qint64 sum = 0;
    qint64 count = 0;
    for (int y = 0; y < argb.height(); y += rowStep) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); x += columnStep) {
            if (qAlpha(row[x]) > 50) {
                sum += luminance(row[x]);
                ++count;
            }
        }
    }
    if (count == 0)
        return std::nullopt;
    return sum / count > 150;
}

QImage decodeImage(QIODevice* device, const QByteArray& format, qint64 maxPixels)
{
    // The limit is process-wide in Qt: set once, it also bounds the images
    // Qt decodes for the clipboard.
    static const bool limited = (QImageReader::setAllocationLimit(kAllocationLimitMb), true);
    Q_UNUSED(limited);
    QImageReader reader(device, format);
    // Only the named format is tried when one is given.
    reader.setDecideFormatFromContent(format.isEmpty());
    const QSize declared = reader.size();
    if (declared.isValid() && qint64(declared.width()) * declared.height() > maxPixels)
        return {};
    QImage image = reader.read();
    if (!image.isNull() && qint64(image.width()) * image.height() > maxPixels)
        return {};
    return image;
}

}  // namespace MatcherImage
