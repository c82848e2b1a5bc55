// The real program on the display over the fonts of the system's TrueType
// folder (stored through the real parser): the grid of font cards in the
// light and the dark theme. The pictures are kept in the build folder for
// the reader; the run fails on any QML warning or error.
#include "db/FontDatabase.h"
#include "fontfile/FontFileParser.h"
#include "tests/catalog/ScreenGrab.h"
#include "tests/app/ProgramProcess.h"

#include <QImage>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Kernova::Test::Installation;

namespace {

using Kernova::Test::grabScreen;
using Kernova::Test::isUniform;

constexpr const char* kPresented = "Main application window presented to user smoothly.";
constexpr const char* kFontFolder = "/usr/share/fonts/truetype";

// Every font file below `folder`, each through the parser, in one batch.
size_t storeFontsBelow(Kernova::FontDatabase& db, const fs::path& folder)
{
    std::vector<Kernova::CachedFontEntry> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string ext = it->path().extension().string();
        if (!it->is_regular_file(ec) || (ext != ".ttf" && ext != ".otf"))
            continue;
        Kernova::CachedFontEntry e;
        if (!Kernova::parseFontFile(it->path().string(), e.info))
            continue;
        e.fileSize = static_cast<int64_t>(it->file_size(ec));
        e.lastWriteTime = 1;
        entries.push_back(std::move(e));
    }
    if (entries.empty() || !db.putBatch(entries))
        return 0;
    return db.getUniqueFontNames(0, 0, "", {}).size();
}

size_t prepareCatalogue()
{
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz";
    fs::create_directories(data);
    Kernova::FontDatabase db(data);
    if (!db.initialize())
        return 0;
    const size_t families = storeFontsBelow(db, kFontFolder);
    db.close();
    return families;
}

// Mean luminance (0..255) of sample points in the middle third of the
// screen, which the window covers whatever its size.
double meanLuminance(const QImage& image)
{
    double sum = 0;
    int n = 0;
    for (int y = image.height() / 3; y < image.height() * 2 / 3; y += 9) {
        for (int x = image.width() / 3; x < image.width() * 2 / 3; x += 9) {
            const QRgb p = image.pixel(x, y);
            sum += 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
            ++n;
        }
    }
    return n > 0 ? sum / n : 0;
}

struct Shot {
    QImage image;
    std::string log;
};

// Starts the program in `theme`, waits until its window stops changing (the
// specimens have arrived) and keeps the picture as `name`.
Shot runAndGrab(const char* theme, const std::string& name)
{
    {
        QSettings settings(Kernova::Test::programSettingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Theme/Mode"), QString::fromLatin1(theme));
        settings.sync();
    }
    const Installation inst;
    const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
    EXPECT_TRUE(program->waitForStarted(10000));
    EXPECT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    EXPECT_TRUE(inst.waitForLog("[Catalog] Compact Index loaded")) << inst.log();

    const fs::path shot = fs::path(KERNOVA_SCREENSHOT_DIR) / name;
    fs::create_directories(shot.parent_path());
    const QImage image = Kernova::Test::grabSettledScreen(shot);
    Kernova::Test::quitAndExpectCleanExit(*program);
    return {image, inst.log()};
}

TEST(CardsProgram, ShowsTheGridOfSpecimensInBothThemes)
{
    if (std::getenv("DISPLAY") == nullptr || !fs::exists(kFontFolder))
        GTEST_SKIP() << "needs a display and the system's TrueType fonts";
    ASSERT_GE(prepareCatalogue(), 2u);

    struct Case {
        const char* theme;
        const char* file;
        bool dark;
    };
    for (const Case& c : {Case{"light", "cards-light.png", false}, Case{"dark", "cards-dark.png", true}}) {
        SCOPED_TRACE(c.theme);
        const Shot shot = runAndGrab(c.theme, c.file);
        ASSERT_FALSE(isUniform(shot.image)) << "the window is drawn";
        const double lum = meanLuminance(shot.image);
        if (c.dark)
            EXPECT_LT(lum, 100) << "the dark theme is dark";
        else
            EXPECT_GT(lum, 160) << "the light theme is light";
        EXPECT_EQ(shot.log.find("[QML WARN]"), std::string::npos) << "the views load and run cleanly\n" << shot.log;
        EXPECT_EQ(shot.log.find("[QML CRITICAL]"), std::string::npos) << shot.log;
        EXPECT_EQ(shot.log.find("[ERROR]"), std::string::npos) << shot.log;
    }
}

}  // namespace
