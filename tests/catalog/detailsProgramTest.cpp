// The real program opened on a family's details from the command line, over
// a catalogue of fonts from the system's font folders: the switches find the
// family by name and open the asked tab; the screen is kept for the reader.
#include "tests/catalog/ScreenGrab.h"
#include "tests/app/ProgramProcess.h"
#include "tests/catalog/DejaVuCatalogue.h"

#include <QImage>
#include <QProcess>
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

}  // namespace
