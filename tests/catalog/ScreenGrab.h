#pragma once
// Pictures of the whole X screen for the tests that run the program on a
// display. A helper program on the display takes them; its path reaches the
// test in KERNOVA_SCREEN_GRAB (see kernova_test_uses_program).
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include "tests/support/TestLimits.h"

#include <filesystem>

namespace Kernova::Test {

// The screen as a PNG at `out`, read back; null when the helper failed.
inline QImage grabScreen(const std::filesystem::path& out)
{
    QProcess grab;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    grab.setProcessEnvironment(env);
    grab.start(QString::fromLocal8Bit(KERNOVA_SCREEN_GRAB), {QString::fromStdString(out.string())});
    if (!grab.waitForFinished(Limits::kToolMs) || grab.exitCode() != 0)
        return {};
    return QImage(QString::fromStdString(out.string()));
}

// Whether a picture is missing or of one colour (nothing drawn yet).
inline bool isUniform(const QImage& image)
{
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

// The screen once it has stopped changing: two pictures in a row that are
// the same and show something (a spinner or a specimen still being drawn
// keeps them apart). After `limitMs`, the last picture, whatever it shows.
inline QImage grabSettledScreen(const std::filesystem::path& out, int limitMs = Limits::kSettleMs)
{
    QElapsedTimer clock;
    clock.start();
    QImage image = grabScreen(out);
    while (clock.elapsed() < limitMs) {
        const QImage next = grabScreen(out);
        const bool settled = !isUniform(next) && next == image;
        image = next;
        if (settled)
            break;
    }
    return image;
}

}  // namespace Kernova::Test
