// The real program on a display over a catalogue of the machine's fonts: a
// search typed into the toolbar narrows the grid, the foundry and designer
// index opens with the makers of those fonts, and its "Filter in Main
// Catalog" opens the filter drawer on the chosen maker. Pictures of each step
// are kept under the build folder.
#include "tests/catalog/DejaVuCatalogue.h"
#include "tests/catalog/ScreenGrab.h"
#include "tests/app/ProgramProcess.h"

#include "db/FontDatabase.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <regex>

namespace fs = std::filesystem;
using Kernova::Test::Installation;

namespace {

using Kernova::Test::grabScreen;

constexpr const char* kFontsFolder = "/usr/share/fonts";
constexpr const char* kPresented = "Main application window presented to user smoothly.";

// Every font below the folder, through the real parser, in the program's
// data folder; returns how many families the database holds.
int prepareCatalogue()
{
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz";
    fs::create_directories(data);
    Kernova::FontDatabase db(data);
    if (!db.initialize())
        return 0;
    const int families = static_cast<int>(Kernova::Test::storeFolderFonts(db, kFontsFolder, true).size());
    db.close();
    return families;
}

bool send(const QStringList& actions)
{
    QProcess input;
    input.start(QString::fromLocal8Bit(KERNOVA_FILTER_INPUT), actions);
    return input.waitForFinished(Kernova::Test::Limits::kToolMs) && input.exitCode() == 0;
}

// Fraction of sampled pixels that differ between two pictures.
double difference(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return 1.0;
    int differ = 0;
    int total = 0;
    for (int y = 0; y < a.height(); y += 4) {
        for (int x = 0; x < a.width(); x += 4) {
            ++total;
            differ += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return total == 0 ? 0.0 : double(differ) / total;
}

// Grabs until the screen differs from `before` by more than `threshold`,
// for at most `timeoutMs`; returns the last picture.
QImage grabChanged(const QImage& before, const fs::path& out, double threshold,
                   int timeoutMs = Kernova::Test::Limits::kSettleMs)
{
    QElapsedTimer clock;
    clock.start();
    QImage image;
    do {
        image = grabScreen(out);
        if (difference(before, image) > threshold)
            break;
    } while (clock.elapsed() < timeoutMs);  // each grab takes a helper program's run
    return image;
}

// Families of the last load the log reports.
int lastLoadedFamilies(const std::string& log)
{
    static const std::regex loaded(R"(Compact Index loaded: totalFamilies=(\d+))");
    int last = -1;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), loaded); it != std::sregex_iterator(); ++it)
        last = std::stoi((*it)[1].str());
    return last;
}

// The right-most patch of the accent colour in the upper part of the
// picture: the studio's "Filter in Main Catalog" button.
QPoint rightmostAccent(const QImage& image)
{
    const QRgb accent = qRgb(0xff, 0x6b, 0x00);
    QPoint best(-1, -1);
    for (int y = 0; y < image.height() / 3; y += 2) {
        for (int x = image.width() - 1; x > image.width() / 3; x -= 2) {
            if (image.pixel(x, y) == accent && x > best.x())
                best = QPoint(x, y);
        }
    }
    return best.x() < 0 ? best : QPoint(best.x() - 30, best.y());
}

TEST(FilterViewsProgram, SearchNarrowsTheGridAndTheMakerViewsOpen)
{
    if (std::getenv("DISPLAY") == nullptr || !fs::exists(kFontsFolder))
        GTEST_SKIP() << "needs a display and the machine's fonts";
    const int families = prepareCatalogue();
    ASSERT_GE(families, 2);

    const Installation inst;
    const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
    ASSERT_TRUE(program->waitForStarted(10000));
    ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("[Catalog] Compact Index loaded")) << inst.log();

    const fs::path shots = fs::path(KERNOVA_SCREENSHOT_DIR);
    fs::create_directories(shots);
    const QImage blank;
    const QImage library = grabChanged(blank, shots / "filter-library.png", 0.0);
    ASSERT_FALSE(library.isNull());

    // Type a search: the grid is narrowed to the matching families.
    const size_t before = inst.log().size();
    ASSERT_TRUE(send({"key:Control_L+f", "text:mono"}));
    ASSERT_TRUE(inst.waitForLog("Compact Index loaded", before)) << inst.log();
    inst.waitForLogWhere([&](const std::string& log) { return lastLoadedFamilies(log) < families; },
                         "a load of fewer families");
    const int narrowed = lastLoadedFamilies(inst.log());
    EXPECT_GE(narrowed, 1);
    EXPECT_LT(narrowed, families);
    const QImage searched = grabChanged(library, shots / "filter-search-typed.png", 0.01);
    EXPECT_GT(difference(library, searched), 0.01) << "the grid shows fewer families";

    // The foundry and designer index over the same fonts.
    ASSERT_TRUE(send({"key:Escape", "key:Control_L+Shift_L+f"}));
    // Both views are mostly white inside a window on a black screen, so a
    // tenth of the screen changing already means the index replaced the grid.
    const QImage studio = grabChanged(searched, shots / "filter-studio.png", 0.1);
    EXPECT_GT(difference(searched, studio), 0.1) << "the index covers the window";

    // "Filter in Main Catalog" opens the drawer on the chosen maker.
    const QPoint button = rightmostAccent(studio);
    ASSERT_GE(button.x(), 0) << "the index shows its filter button";
    const size_t beforeClick = inst.log().size();
    ASSERT_TRUE(send({QStringLiteral("click:%1,%2").arg(button.x()).arg(button.y())}));
    // The maker's name is applied: the catalogue is loaded again for it.
    EXPECT_TRUE(inst.waitForLog("Compact Index loaded", beforeClick)) << inst.log().substr(beforeClick);
    EXPECT_LT(lastLoadedFamilies(inst.log()), families);
    const QImage drawer = grabChanged(studio, shots / "filter-drawer.png", 0.2);
    EXPECT_GT(difference(studio, drawer), 0.2) << "the index closed and the drawer opened";

    Kernova::Test::quitAndExpectCleanExit(*program);
    const std::string log = inst.log();
    EXPECT_EQ(log.find("[QML WARN]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

}  // namespace
