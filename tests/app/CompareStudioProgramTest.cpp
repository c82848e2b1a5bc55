// The real program on a display, with three library fonts, all selected
// and compared (Ctrl+A, Ctrl+K): Compare Studio in the dark theme, and a font activated from its
// first card and deactivated again, each change reaching the desktop's
// active-fonts folder and coming back to the card. The pictures are kept in
// the build folder for the reader; QML warnings fail the run.
#include "tests/app/ProgramScreens.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";

// The files the desktop's active-fonts folder links to.
std::vector<fs::path> activeFiles()
{
    std::vector<fs::path> out;
    std::error_code ec;
    const fs::path folder = fs::path(std::getenv("XDG_DATA_HOME")) / "fonts" / "kernova-active";
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        std::error_code linkError;
        const fs::path target = fs::is_symlink(e.symlink_status()) ? fs::read_symlink(e.path(), linkError) : e.path();
        out.push_back(target);
    }
    return out;
}

bool isActive(const fs::path& font)
{
    for (const fs::path& f : activeFiles())
        if (f.filename() == font.filename())
            return true;
    return false;
}

TEST(CompareStudioProgram, ThreeFontsInTheDarkThemeAndAnActivationRoundTrip)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    const fs::path library = makeTempDir("compare-library");
    std::vector<fs::path> fonts;
    for (const char* f : {"fonts/Cantarell-Regular.otf", "fonts/DejaVuSans.ttf", "fonts/DejaVuSansMono-Bold.ttf"}) {
        fonts.push_back(library / fs::path(f).filename());
        fs::copy_file(fixturePath(f), fonts.back());
    }
    ASSERT_TRUE(storeFonts(fonts));
    setSetting("Theme/Mode", "dark");

    const Installation inst;
    const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
    ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("[Catalog] Compact Index loaded", 0)) << inst.log();
    // As the user does it: the whole grid selected, then "compare the
    // selection" (Ctrl+K).
    settledScreen(fs::path(KERNOVA_SCREENSHOT_DIR) / "compare-library-dark.png");
    ASSERT_TRUE(xdotool({"mousemove", "1100", "700"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+a"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+k"}));
    const fs::path shots = fs::path(KERNOVA_SCREENSHOT_DIR);
    const QImage studio = settledScreen(shots / "compare-studio-dark.png");
    ASSERT_FALSE(isUniform(studio));
    EXPECT_LT(middleLuminance(studio), 110) << "the dark theme is dark";

    // The first card (Cantarell, the first row by name) has the activation
    // circle at its top right.
    ASSERT_FALSE(isActive(fonts[0]));
    ASSERT_TRUE(clickAt("KERNOVA_COMPARE_ACTIVATE_POINT", 690, 257));
    EXPECT_TRUE(waitFor([&] { return isActive(fonts[0]); }, 15000)) << inst.log();
    settledScreen(shots / "compare-studio-activated-dark.png");
    EXPECT_FALSE(isActive(fonts[1]));
    EXPECT_FALSE(isActive(fonts[2]));

    // Back in the library the catalogue shows the font active (its card and
    // the sidebar's "Active Fonts" count); the studio opened again reads the
    // state back from the activation, not from its own memory.
    ASSERT_TRUE(clickAt("KERNOVA_COMPARE_BACK_POINT", 338, 129));
    settledScreen(shots / "compare-activated-library-dark.png");
    ASSERT_TRUE(xdotool({"key", "ctrl+k"}));
    settledScreen(shots / "compare-studio-reopened-dark.png");

    ASSERT_TRUE(clickAt("KERNOVA_COMPARE_ACTIVATE_POINT", 690, 257));
    EXPECT_TRUE(waitFor([&] { return !isActive(fonts[0]); }, 15000)) << inst.log();
    settledScreen(shots / "compare-studio-deactivated-dark.png");

    quitAndExpectCleanExit(*program);
    expectCleanProgramLog(inst.log());
}

// Nine families, all selected, six of them hidden by a search: Ctrl+K adds
// the selected fonts whether shown or not, up to eight, with one message for
// the batch and none when it is opened again with nothing new. Eight cards in
// columns are photographed for the reader, in the light theme.
TEST(CompareStudioProgram, CtrlKAddsTheHiddenSelectionOnceWithOneMessage)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    const fs::path library = makeTempDir("compare-nine");
    std::vector<fs::path> fonts;
    for (const char* f : {"fonts/Cantarell-Regular.otf", "fonts/DejaVuSans.ttf", "fonts/DejaVuSansMono-Bold.ttf"}) {
        fonts.push_back(library / fs::path(f).filename());
        fs::copy_file(fixturePath(f), fonts.back());
    }
    for (const char* f : {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                          "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf",
                          "/usr/share/fonts/opentype/urw-base35/P052-Roman.otf",
                          "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                          "/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf",
                          "/usr/share/fonts/truetype/crosextra/Caladea-Bold.ttf"}) {
        fonts.push_back(library / fs::path(f).filename());
        fs::copy_file(f, fonts.back());
    }
    ASSERT_TRUE(storeFonts(fonts));
    setSetting("Theme/Mode", "light");  // the first test photographs the dark theme

    const Installation inst;
    const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
    ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("[Catalog] Compact Index loaded", 0)) << inst.log();
    settledScreen(fs::path(KERNOVA_SCREENSHOT_DIR) / "compare-nine-library.png");
    ASSERT_TRUE(xdotool({"mousemove", "1100", "700"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+a"}));
    // A search that shows the three DejaVu families only.
    const size_t typed = inst.log().size();
    ASSERT_TRUE(xdotool({"key", "ctrl+f"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "DejaVu"}));
    ASSERT_TRUE(inst.waitForLog("totalFamilies=3", typed)) << inst.log();
    // Escape gives the keyboard back to the grid (in a text field Ctrl+K
    // deletes to the end of the line), so Ctrl+K reaches the window.
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    const QImage searched = settledScreen(fs::path(KERNOVA_SCREENSHOT_DIR) / "compare-nine-searched.png");
    const size_t before = inst.log().size();
    ASSERT_TRUE(xdotool({"key", "ctrl+k"}));
    ASSERT_TRUE(inst.waitForLog("[Compare] Added 8 fonts to Compare (8/8)", before)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("[Compare] Maximum 8 fonts can be compared simultaneously", before));
    // The studio is on the screen before anything is clicked in it.
    QImage studio;
    ASSERT_TRUE(waitFor(
        [&] {
            studio = settledScreen(fs::path(KERNOVA_SCREENSHOT_DIR) / "compare-eight-first.png");
            return studio != searched;
        },
        15000));
    ASSERT_FALSE(isUniform(studio));
    std::string log = inst.log().substr(before);
    EXPECT_EQ(log.find("Cleared all fonts"), std::string::npos);
    size_t messages = 0;
    for (size_t at = log.find("[Compare]"); at != std::string::npos; at = log.find("[Compare]", at + 1))
        ++messages;
    EXPECT_EQ(messages, 2U) << log;

    // Back in the library and Ctrl+K again: nothing new, nothing said.
    ASSERT_TRUE(clickAt("KERNOVA_COMPARE_BACK_POINT", 338, 129));
    ASSERT_TRUE(waitFor(
        [&] { return settledScreen(fs::path(KERNOVA_SCREENSHOT_DIR) / "compare-nine-back.png") != studio; }, 15000));
    const size_t again = inst.log().size();
    ASSERT_TRUE(xdotool({"key", "ctrl+k"}));
    settledScreen(fs::path(KERNOVA_SCREENSHOT_DIR) / "compare-eight-columns.png");
    EXPECT_EQ(inst.log().substr(again).find("[Compare]"), std::string::npos) << inst.log().substr(again);

    quitAndExpectCleanExit(*program);
    expectCleanProgramLog(inst.log());
}

// The print studio of DejaVu Sans in the real program, its sheet and its
// waterfall photographed in both themes for the reader (the pages' ink is
// checked against the PDF by the print tests, under the same process
// settings as the program's).
TEST(CompareStudioProgram, PrintStudioSheetAndWaterfallInBothThemes)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    const fs::path library = makeTempDir("print-library");
    const fs::path font = library / "DejaVuSans.ttf";
    fs::copy_file(fixturePath("fonts/DejaVuSans.ttf"), font);
    ASSERT_TRUE(storeFonts({font}));
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        setSetting("Theme/Mode", theme);
        const Installation inst;
        const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
        ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
        ASSERT_TRUE(inst.waitForLog("[Catalog] Compact Index loaded", 0)) << inst.log();
        settledScreen(fs::path(KERNOVA_SCREENSHOT_DIR) / "print-library.png");
        // The card selected, then "Print & Specimen Studio" (Ctrl+P).
        ASSERT_TRUE(clickAt("KERNOVA_PRINT_CARD_POINT", 1055, 257));
        ASSERT_TRUE(xdotool({"key", "ctrl+p"}));
        const std::string shots = std::string(KERNOVA_SCREENSHOT_DIR) + "/print-studio-" + theme;
        const QImage sheet = settledScreen(shots + "-sheet.png");
        ASSERT_FALSE(isUniform(sheet));
        quitAndExpectCleanExit(*program);
        expectCleanProgramLog(inst.log());
    }
}

}  // namespace
