// The real program opened on a family's details from the command line, over
// a catalogue of fonts from the system's font folders: the switches find the
// family by name and open the asked tab; the screen is kept for the reader.
#include "tests/catalog/ScreenGrab.h"
#include "tests/app/ProgramProcess.h"
#include "tests/catalog/DejaVuCatalogue.h"

#include <QImage>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

#include <sstream>

namespace fs = std::filesystem;
using Kernova::Test::Installation;

namespace {


constexpr const char* kPresented = "Main application window presented to user smoothly.";

bool prepareCatalogue()
{
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz";
    fs::create_directories(data);
    Kernova::FontDatabase db(data);
    if (!db.initialize())
        return false;
    const bool stored = !Kernova::Test::storeFolderFonts(db, Kernova::Test::kDejaVuFolder).empty();
    db.close();
    return stored;
}

// QML warnings in the log other than the view's own opening line.
std::vector<std::string> qmlWarnings(const std::string& log)
{
    std::vector<std::string> out;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("[QML WARN]") != std::string::npos
            && line.find("[FamilyDetailModal] openForFont row=") == std::string::npos)
            out.push_back(line);
    }
    return out;
}

TEST(DetailProgram, OpensTheWaterfallOfAFamilyFromTheCommandLine)
{
    if (std::getenv("DISPLAY") == nullptr || !fs::exists(Kernova::Test::kDejaVuFolder))
        GTEST_SKIP() << "needs a display and the DejaVu fonts";
    ASSERT_TRUE(prepareCatalogue());

    const Installation inst;
    const std::unique_ptr<QProcess> program =
        inst.start({"--detail", "--detail-family", "DejaVu Sans", "--detail-tab", "1"}, "xcb");
    ASSERT_TRUE(program->waitForStarted(10000));
    ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("[FamilyDetailModal] openForFont row=", 0)) << inst.log();
    const std::string log = inst.log();
    EXPECT_NE(log.find("family=DejaVu Sans activeLoadedFamily="), std::string::npos) << log;

    // The screen once it has settled: two grabs in a row alike.
    const fs::path shot = fs::path(KERNOVA_SCREENSHOT_DIR) / "detail-program-waterfall.png";
    fs::create_directories(shot.parent_path());
    const QImage image = Kernova::Test::grabSettledScreen(shot, 20000);
    EXPECT_FALSE(image.isNull());
    Kernova::Test::quitAndExpectCleanExit(*program);
    const std::vector<std::string> warnings = qmlWarnings(inst.log());
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// Pixels in `area` of `image` that differ from its background (its top left
// pixel) by more than half the range: ink of text in either theme.
int inkIn(const QImage& image, const QRect& area)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRect r = area.intersected(rgb.rect());
    if (r.isEmpty())
        return 0;
    const int background = qGray(rgb.pixel(r.topLeft()));
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ink += std::abs(qGray(rgb.pixel(x, y)) - background) > 128 ? 1 : 0;
    return ink;
}

// The glyph studio of a CFF font (C059) draws the selected glyph in the
// inspector at 96 pixels, as its cells do at their size, in both themes.
TEST(DetailProgram, TheGlyphInspectorInksTheSelectedGlyph)
{
    const fs::path urw = "/usr/share/fonts/opentype/urw-base35";
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    ASSERT_TRUE(fs::exists(urw / "C059-Roman.otf")) << "the test command installs fonts-urw-base35";
    {
        const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz";
        fs::create_directories(data);
        Kernova::FontDatabase db(data);
        ASSERT_TRUE(db.initialize());
        ASSERT_FALSE(Kernova::Test::storeFolderFonts(db, urw).empty());
        db.close();
    }
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        {
            QSettings settings(Kernova::Test::programSettingsFile(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Theme/Mode"), QString::fromLatin1(theme));
            settings.sync();
        }
        const Installation inst;
        const std::unique_ptr<QProcess> program =
            inst.start({"--detail", "--detail-family", "C059", "--detail-tab", "3"}, "xcb");
        ASSERT_TRUE(program->waitForStarted(10000));
        ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
        ASSERT_TRUE(inst.waitForLog("[FamilyDetailModal] openForFont row=", 0)) << inst.log();
        const fs::path shot =
            fs::path(KERNOVA_SCREENSHOT_DIR) / (std::string("detail-program-inspector-") + theme + ".png");
        fs::create_directories(shot.parent_path());
        const QImage image = Kernova::Test::grabSettledScreen(shot, 20000);
        ASSERT_FALSE(image.isNull());
        // The window is centred on the 1920 x 1080 screen: the inspector's
        // glyph box on the right, the categories on the left.
        const int glyph = inkIn(image, QRect(1360, 280, 260, 160));
        const int cells = inkIn(image, QRect(285, 270, 600, 260));
        EXPECT_GT(cells, 200) << "the studio shows its categories";
        EXPECT_GT(glyph, 500) << "the inspector draws the selected glyph";
        Kernova::Test::quitAndExpectCleanExit(*program);
        const std::vector<std::string> warnings = qmlWarnings(inst.log());
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    }
}

}  // namespace
