// The real program over a catalogue of real fonts: it loads the catalogue at
// start-up and lists the families in its main window.
#include "tests/catalog/ScreenGrab.h"
#include "tests/app/ProgramProcess.h"
#include "tests/catalog/DejaVuCatalogue.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Kernova::Test::Installation;

namespace {

using Kernova::Test::grabScreen;
using Kernova::Test::isUniform;

constexpr const char* kPresented = "Main application window presented to user smoothly.";

// The program's data folder in the test's private home, holding the fonts
// of the DejaVu folder.
std::vector<std::string> prepareCatalogue()
{
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz";
    fs::create_directories(data);
    Kernova::FontDatabase db(data);
    if (!db.initialize())
        return {};
    auto families = Kernova::Test::storeFolderFonts(db, Kernova::Test::kDejaVuFolder);
    db.close();
    return families;
}

TEST(CatalogProgram, LoadsTheCatalogueAtStartUp)
{
    if (!fs::exists(Kernova::Test::kDejaVuFolder))
        GTEST_SKIP() << "no DejaVu fonts on this machine";
    const std::vector<std::string> families = prepareCatalogue();
    ASSERT_GE(families.size(), 2u);
    const std::string loaded = "[Catalog] Compact Index loaded: totalFamilies=" + std::to_string(families.size())
                               + " (initialHydrated=" + std::to_string(families.size()) + ")";

    const Installation inst;
    auto p = inst.start();
    ASSERT_TRUE(inst.waitForLog(kPresented)) << inst.log();
    ASSERT_TRUE(inst.waitForLog(loaded)) << inst.log();
    Kernova::Test::quitAndExpectCleanExit(*p);
    const std::string log = inst.log();
    EXPECT_LT(log.find(loaded), log.find(kPresented)) << "the window opens on the loaded catalogue";
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[QML WARN] qrc:"), std::string::npos) << "the documents load cleanly\n" << log;
}

// Under a display (the suite runs under Xvfb) the program shows its window
// there and a picture of the screen is kept for the reader.
TEST(CatalogProgram, ShowsItsWindowOnTheDisplay)
{
    if (std::getenv("DISPLAY") == nullptr || !fs::exists(Kernova::Test::kDejaVuFolder))
        GTEST_SKIP() << "needs a display and the DejaVu fonts";
    ASSERT_GE(prepareCatalogue().size(), 2u);

    const Installation inst;
    const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
    ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("[Catalog] Compact Index loaded")) << inst.log();

    const fs::path shot = fs::path(KERNOVA_SCREENSHOT_DIR) / "catalog-program.png";
    fs::create_directories(shot.parent_path());
    QImage image;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < Kernova::Test::Limits::kSettleMs && isUniform(image = grabScreen(shot))) {
    }
    EXPECT_FALSE(isUniform(image)) << "the window is drawn on the display";
    Kernova::Test::quitAndExpectCleanExit(*program);
}

}  // namespace
