// Times the matcher studio's edits of a large sample against Qt's own
// decoding and PNG encoding of the same image, and prints both figures and
// their ratio.
//
//   bench_matcher_canvas [--megapixels N] [--strokes N] [--json]   (default 12, 30)
//
// The image is made here: a photograph-like gradient with noise and dark
// letter-like bars, saved as JPEG. Cases, each including the update of
// `sourceImageDataUrl` the view shows:
// - intake of the JPEG, against decoding it with QImage alone;
// - a brush stroke, a rotation by 1.5 degrees, an undo and a segmentation of
//   the default crop, each against one PNG encoding of the image at Qt's
//   fastest compression level;
// - resident memory after N dots, and after N strokes across the whole
//   width, against N copies of the image; those strokes timed against the
//   PNG encoding.
#include "db/FontDatabase.h"
#include "matcher/FontMatcherController.h"
#include "matcher/engine/FontMatcherEngine.h"

#include "PrivateHome.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using Clock = std::chrono::steady_clock;

namespace {

bool json = false;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

QImage photographLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(12345);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(24u)) - 12;
            const int r = std::clamp(180 + 60 * x / width + noise, 0, 255);
            const int g = std::clamp(170 + 50 * y / height + noise, 0, 255);
            const int b = std::clamp(160 + int(40 * std::sin(x * 0.01)) + noise, 0, 255);
            row[x] = qRgb(r, g, b);
        }
    }
    QPainter painter(&image);
    for (int i = 0; i < 12; ++i)
        painter.fillRect(width / 10 + i * width / 16, height * 2 / 5, width / 30, height / 5, QColor(30, 30, 40));
    return image;
}

void report(const char* name, double ms, const char* anchorName, double anchorMs)
{
    if (json)
        std::printf("{\"case\":\"%s\",\"ms\":%.1f,\"anchor\":\"%s\",\"anchor_ms\":%.1f,\"ratio\":%.2f}\n", name, ms,
                    anchorName, anchorMs, ms / anchorMs);
    else
        std::printf("%-22s %8.1f ms   %-26s %8.1f ms   ratio %.2f\n", name, ms, anchorName, anchorMs, ms / anchorMs);
}

}  // namespace

int main(int argc, char** argv)
{
    double megapixels = 12;
    int strokes = 30;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--megapixels") && i + 1 < argc)
            megapixels = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--strokes") && i + 1 < argc)
            strokes = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--json"))
            json = true;
    }
    const std::string home = usePrivateHome();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    const int width = int(std::sqrt(megapixels * 1e6 * 4 / 3));
    const int height = int(megapixels * 1e6 / width);
    const QImage source = photographLike(width, height);
    const QString jpegPath = QString::fromStdString(home + "/sample.jpg");
    source.save(jpegPath, "JPG", 90);

    // Anchors: Qt decoding the JPEG, and one PNG encoding at its fastest level.
    auto start = Clock::now();
    const QImage decoded(jpegPath);
    const double decodeMs = msSince(start);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    writer.setQuality(89);  // compression level 1
    start = Clock::now();
    writer.write(decoded);
    const double encodeMs = msSince(start);

    Kernova::FontDatabase database(home + "/catalogue");
    (void)database.initialize();
    Kernova::FontMatcherEngine engine(database);
    FontMatcherController controller(engine, database);
    start = Clock::now();
    controller.loadImageFile(jpegPath);
    report("intake (JPEG)", msSince(start), "decode JPEG", decodeMs);

    controller.setBrushColor(Qt::black);
    QVariantList stroke;
    for (int i = 0; i < 20; ++i)
        stroke << QVariant::fromValue(QPointF(width * (0.2 + 0.03 * i), height * (0.3 + 0.01 * i)));
    start = Clock::now();
    controller.applyBrushStroke(stroke, 15, false, false);
    report("brush stroke", msSince(start), "encode PNG (fastest)", encodeMs);

    start = Clock::now();
    controller.rotateImage(1.5);
    report("rotation 1.5 deg", msSince(start), "encode PNG (fastest)", encodeMs);

    start = Clock::now();
    controller.undo();
    report("undo", msSince(start), "encode PNG (fastest)", encodeMs);

    controller.resetCrop();
    start = Clock::now();
    controller.performSegmentation();
    report("segmentation", msSince(start), "encode PNG (fastest)", encodeMs);

    // History memory after N dots, then after N strokes each across the
    // whole width, against N copies of the image; the strokes also timed.
    const double copiesMiB = double(strokes) * double(decoded.sizeInBytes()) / (1024.0 * 1024.0);
    const std::string copiesName = std::to_string(strokes) + " image copies";
    auto reportMemory = [&](const char* name, double grownMiB) {
        if (json)
            std::printf("{\"case\":\"%s\",\"mib\":%.1f,\"anchor\":\"%s\",\"anchor_mib\":%.1f,"
                        "\"ratio\":%.2f}\n",
                        name, grownMiB, copiesName.c_str(), copiesMiB, grownMiB / copiesMiB);
        else
            std::printf("%-22s %8.1f MiB  %-26s %8.1f MiB  ratio %.2f\n", name, grownMiB, copiesName.c_str(), copiesMiB,
                        grownMiB / copiesMiB);
    };
    controller.loadImageFile(jpegPath);
    long before = residentKiB();
    for (int i = 0; i < strokes; ++i) {
        QVariantList dot{QVariant::fromValue(QPointF(10 + i * 20, 10))};
        controller.applyBrushStroke(dot, 5, false, false);
    }
    reportMemory("history, dots", double(residentKiB() - before) / 1024.0);

    controller.loadImageFile(jpegPath);
    before = residentKiB();
    double slowestMs = 0;
    double totalMs = 0;
    for (int i = 0; i < strokes; ++i) {
        QVariantList across;
        const double y = height * (i + 0.5) / strokes;
        for (int k = 0; k <= 40; ++k)
            across << QVariant::fromValue(QPointF(width * k / 40.0, y + height * 0.03 * std::sin(k * 0.7 + i)));
        start = Clock::now();
        controller.applyBrushStroke(across, 15, false, false);
        const double ms = msSince(start);
        slowestMs = std::max(slowestMs, ms);
        totalMs += ms;
    }
    reportMemory("history, full strokes", double(residentKiB() - before) / 1024.0);
    report("full stroke (mean)", totalMs / std::max(1, strokes), "encode PNG (fastest)", encodeMs);
    report("full stroke (slowest)", slowestMs, "encode PNG (fastest)", encodeMs);

    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
