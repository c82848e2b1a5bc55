// The real program on a display with Noto fonts of scripts without Latin
// letters and the CJK collections, every face of them catalogued: the
// library's cards and the Foundry & Designers index. The pictures are kept
// in the build folder for the reader; QML warnings fail the run.
#include "fontfile/CollectionFaceParser.h"
#include "tests/app/ProgramScreens.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";

// Stores every face of `fonts` through the real parser, as a scan does.
bool storeEveryFace(const std::vector<fs::path>& fonts)
{
    fs::create_directories(catalogueFolder());
    Kernova::FontDatabase db(catalogueFolder());
    if (!db.initialize())
        return false;
    std::vector<Kernova::CachedFontEntry> entries;
    for (const fs::path& font : fonts) {
        std::vector<Kernova::FontInfo> faces;
        if (!Kernova::parseFontFaces(font.string(), Kernova::FontInfo{}, faces))
            return false;
        for (Kernova::FontInfo& face : faces) {
            Kernova::CachedFontEntry entry;
            entry.info = std::move(face);
            entry.fileSize = static_cast<int64_t>(fs::file_size(font));
            entry.lastWriteTime = 1;
            entries.push_back(std::move(entry));
        }
    }
    const bool ok = db.putBatch(entries);
    db.close();
    return ok;
}

TEST(NotoCardsProgram, ScriptsWithoutLatinAndEveryCjkFace)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    const std::vector<fs::path> fonts = {
        "/usr/share/fonts/truetype/noto/NotoSansAdlam-Regular.ttf",
        "/usr/share/fonts/truetype/noto/NotoSansBatak-Regular.ttf",
        "/usr/share/fonts/truetype/noto/NotoSansCaucasianAlbanian-Regular.ttf",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
    };
    for (const fs::path& font : fonts)
        if (!fs::exists(font))
            GTEST_SKIP() << "not installed: " << font;
    ASSERT_TRUE(storeEveryFace(fonts));

    const Installation inst;
    const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
    ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("[Catalog] Compact Index loaded", 0)) << inst.log();
    const fs::path shots = fs::path(KERNOVA_SCREENSHOT_DIR);
    const QImage library = settledScreen(shots / "noto-cards-library.png");
    ASSERT_FALSE(isUniform(library));
    // The later CJK faces, further down the grid.
    ASSERT_TRUE(xdotool({"mousemove", "1100", "700"}));
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(xdotool({"click", "--repeat", "5", "5"}));
        settledScreen(shots / ("noto-cards-library-" + std::to_string(step + 2) + ".png"));
    }

    ASSERT_TRUE(xdotool({"key", "ctrl+shift+f"}));
    const QImage index = settledScreen(shots / "noto-cards-foundry-index.png");
    ASSERT_FALSE(isUniform(index));
    // The other foundries of the list: Monotype (Batak, Caucasian Albanian)
    // and JamraPatel (Adlam).
    ASSERT_TRUE(clickAt("KERNOVA_NOTO_SECOND_FOUNDRY_POINT", 322, 330));
    settledScreen(shots / "noto-cards-foundry-second.png");
    ASSERT_TRUE(clickAt("KERNOVA_NOTO_THIRD_FOUNDRY_POINT", 322, 366));
    settledScreen(shots / "noto-cards-foundry-third.png");

    quitAndExpectCleanExit(*program);
    expectCleanProgramLog(inst.log());
}

}  // namespace
