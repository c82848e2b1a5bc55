// The real program on a display, its font matcher opened over a small
// library, in both themes: the scope step, where the Google Fonts source is
// dimmed for want of a web service; the results for a word set in Lobster
// Two, whose best candidate scores under a close match; and those for one
// set in DejaVu Serif, whose row names DejaVu Math TeX Gyre, drawn from the
// same outlines. The pictures are kept in the build folder for the reader;
// QML warnings fail the run.
#include "tests/app/ProgramScreens.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";
constexpr const char* kMatched = "FontMatcherController: Visual match complete";

QImage shoot(const std::string& name) { return settledScreen(fs::path(KERNOVA_SCREENSHOT_DIR) / name); }

TEST(MatcherViewsProgram, ScopeAndResultsInBothThemes)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    ASSERT_TRUE(storeFonts({"/usr/share/fonts/opentype/lobster/lobster.otf",
                            "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                            "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf",
                            "/usr/share/fonts/opentype/urw-base35/URWBookman-Light.otf",
                            "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrebonum-regular.otf",
                            "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Italic.otf"}));
    struct Run {
        const char* sample;
        const char* step;
        const char* picture;
    };
    const Run runs[] = {
        {"lobster-two-design.png", "3", "matcher-scope"},
        {"lobster-two-design.png", "4", "matcher-no-close-match"},
        {"design.png", "4", "matcher-same-outlines"},
    };
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        setSetting("Theme/Mode", theme);
        for (const Run& run : runs) {
            SCOPED_TRACE(run.picture);
            const Installation inst;
            const QString sample =
                QString::fromStdString(fixturePath(std::string("matcher/") + run.sample).string());
            const std::unique_ptr<QProcess> program = inst.start(
                {QStringLiteral("--matcher-image"), sample, QStringLiteral("--matcher-step"), QString::fromLatin1(run.step)},
                "xcb");
            ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
            if (std::string(run.step) == "4") {
                ASSERT_TRUE(inst.waitForLog(kMatched, 0)) << inst.log();
            }
            const std::string name = std::string(run.picture) + "-" + theme + ".png";
            EXPECT_FALSE(isUniform(shoot(name))) << name;
            quitAndExpectCleanExit(*program);
            expectCleanProgramLog(inst.log());
        }
    }
}

}  // namespace
