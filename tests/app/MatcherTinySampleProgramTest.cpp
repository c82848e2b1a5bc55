// The real program on a display with the matcher open on a sample of one,
// four and 80,000 pixels, the brush chosen and the canvas zoomed all the way
// in with the pointer over it: the window never freezes (the hang log stays
// empty) and a tiny sample costs no more memory than an ordinary one. The
// pictures, in both themes, are kept in the build folder for the reader.
#include "tests/app/ProgramScreens.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <fstream>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";

// The most memory the process has held (VmHWM), in kB.
long peakKilobytes(long long pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

fs::path sample(const fs::path& folder, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(width / 4, height / 4, std::max(1, width / 2), std::max(1, height / 2), Qt::black);
    painter.end();
    const fs::path path = folder / ("sample-" + std::to_string(width) + "x" + std::to_string(height) + ".png");
    EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
    return path;
}

struct ZoomedRun {
    long peakKb = -1;
    std::string hangs;  // the freezes the watchdog noted
};

ZoomedRun brushAtMaximumZoom(const fs::path& image, const char* theme)
{
    setSetting("Theme/Mode", theme);
    const Installation inst;
    const std::unique_ptr<QProcess> program =
        inst.start({QStringLiteral("--matcher-image"), QString::fromStdString(image.string())}, "xcb");
    ZoomedRun run;
    EXPECT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    const fs::path shots = fs::path(KERNOVA_SCREENSHOT_DIR);
    const std::string name = image.stem().string() + "-" + theme;
    settledScreen(shots / ("matcher-" + name + ".png"));
    // The brush ("B" in the tool bar), then the wheel over the canvas until
    // the zoom stops.
    EXPECT_TRUE(clickAt("KERNOVA_MATCHER_BRUSH_POINT", 592, 177));
    EXPECT_TRUE(xdotool({"mousemove", "--sync", "960", "560"}));
    EXPECT_TRUE(xdotool({"click", "--repeat", "60", "--delay", "15", "4"}));
    EXPECT_TRUE(xdotool({"mousemove", "--sync", "961", "561"}));
    settledScreen(shots / ("matcher-" + name + "-brush-zoomed.png"));
    run.peakKb = peakKilobytes(program->processId());
    quitAndExpectCleanExit(*program);
    expectCleanProgramLog(inst.log());
    // The watchdog's entries of a frozen window (its session lines aside).
    const std::string hangs = inst.hangs();
    for (std::size_t at = hangs.find("UI Thread unresponsiveness detected"); at != std::string::npos;
         at = hangs.find("UI Thread unresponsiveness detected", at + 1))
        run.hangs += hangs.substr(at, hangs.find('\n', at) - at) + "\n";
    return run;
}

TEST(MatcherTinySampleProgram, ATinySampleAtMaximumZoomNeitherFreezesNorGrows)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    const fs::path folder = makeTempDir("tiny-samples");
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        const ZoomedRun ordinary = brushAtMaximumZoom(sample(folder, 400, 200), theme);
        ASSERT_GT(ordinary.peakKb, 0);
        EXPECT_TRUE(ordinary.hangs.empty()) << ordinary.hangs;
        for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 2}}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            const ZoomedRun tiny = brushAtMaximumZoom(sample(folder, w, h), theme);
            EXPECT_TRUE(tiny.hangs.empty()) << tiny.hangs;
            EXPECT_LE(tiny.peakKb, ordinary.peakKb + 50 * 1024)
                << "peak " << tiny.peakKb / 1024 << " MB against " << ordinary.peakKb / 1024 << " MB";
            std::printf("[ matcher ] %dx%d %s: peak %ld MB (400x200: %ld MB)\n", w, h, theme, tiny.peakKb / 1024,
                        ordinary.peakKb / 1024);
        }
    }
}

}  // namespace
