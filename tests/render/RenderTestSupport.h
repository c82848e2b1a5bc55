#pragma once

#include "tests/support/TestEnvironment.h"

#include <QImage>
#include <QString>

#include <functional>

namespace Kernova::Test {

inline QString fixture(const std::string& relative)
{
    return QString::fromStdString(fixturePath(relative).string());
}

inline const QString kEmojiFont = QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
// Where Debian puts the Noto fonts (fonts-noto-core and fonts-noto-ui-core).
inline const QString kNotoFolder = QStringLiteral("/usr/share/fonts/truetype/noto/");
inline const QString kObliqueFont = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf");

// Pixels (read as straight ARGB) that satisfy `match`.
inline int countPixels(const QImage& source, const std::function<bool(QRgb)>& match)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixel(x, y)))
                ++n;
    return n;
}

// Close to `colour` (each channel within `tolerance`) and nearly opaque.
inline std::function<bool(QRgb)> near(QRgb colour, int tolerance = 40)
{
    return [=](QRgb p) {
        return qAlpha(p) > 200 && std::abs(qRed(p) - qRed(colour)) <= tolerance
            && std::abs(qGreen(p) - qGreen(colour)) <= tolerance && std::abs(qBlue(p) - qBlue(colour)) <= tolerance;
    };
}

inline bool inked(QRgb p) { return qAlpha(p) > 15; }

// Bands of consecutive rows holding ink, as (first row, last row).
inline std::vector<std::pair<int, int>> inkRowBands(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    std::vector<std::pair<int, int>> bands;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool any = false;
        for (int x = 0; x < image.width() && !any; ++x)
            any = inked(image.pixel(x, y));
        if (any && !inBand)
            bands.push_back({y, y});
        if (any)
            bands.back().second = y;
        inBand = any;
    }
    return bands;
}

}  // namespace Kernova::Test
