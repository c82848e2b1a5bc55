// The real program on a display of its own, over a catalogue of Debian font
// files, with the background queue's pauses and idle threshold scaled down
// (KERNOVA_BACKGROUND_TIME_SCALE). The start-up chain runs warm-up,
// classification and fingerprint indexing in order; input on the display
// (xdotool) pauses the indexing and the desktop's idle time resumes it;
// afterwards every font is classified by the program's own decision and
// indexed. Then more fonts are added, the program is asked to quit in the
// middle of their classification, and a restart carries on from the fonts
// the first run did not reach. The grid filtered by a class is photographed
// in both themes for the reader.
#include "tests/app/ProgramScreens.h"

#include "analysis/FontClassificationWorker.h"
#include "db/FontDatabase.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";
constexpr const char* kJob1 = "BackgroundJobQueue: Starting Job 1 of 2";
constexpr const char* kJob2 = "BackgroundJobQueue: Starting Job 2 of 2";
constexpr const char* kJob3 = "BackgroundJobQueue: Starting Job 3: ";
constexpr const char* kIndexingPaused = "BackgroundJobQueue: User activity detected";
constexpr const char* kIndexingResumed = "Starting gentle background Visual Fingerprinting for ";
constexpr const char* kIndexingPassEnded = "FontFingerprintWorker: Background indexing cycle finished";
constexpr const char* kClassifying = "FontClassificationWorker: Starting Visual AI CNN classification for ";
constexpr const char* kClassifiedAll = "BackgroundJobQueue: Job 2 (Visual AI Classification) completed";
// 90 s of idleness scaled by 0.05.
constexpr int kIdleThresholdSeconds = 5;

// Copies of the Debian font files installed here (the packages the program
// itself depends on, and a few more when present), named apart so each is a
// catalogue row of its own, padded with copies of the test fonts to `atLeast`.
std::vector<fs::path> debianFontFolder(const fs::path& folder, size_t atLeast, const std::string& prefix)
{
    fs::create_directories(folder);
    std::vector<fs::path> fonts;
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2",
                            "/usr/share/fonts/opentype/cantarell", "/usr/share/fonts/opentype/ebgaramond",
                            "/usr/share/fonts/opentype/urw-base35"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".ttf" && ext != ".otf")
                continue;
            fonts.push_back(folder / (prefix + entry.path().filename().string()));
            fs::copy_file(entry.path(), fonts.back());
        }
    }
    const char* pads[] = {"fonts/Cantarell-Regular.otf", "fonts/DejaVuSansMono-Bold.ttf"};
    for (size_t i = 0; fonts.size() < atLeast; ++i) {
        const fs::path source = fixturePath(pads[i % 2]);
        fonts.push_back(folder / (prefix + "pad-" + std::to_string(i) + source.extension().string()));
        fs::copy_file(source, fonts.back());
    }
    return fonts;
}

// The catalogue read while the program is not running.
struct CatalogueState {
    int unclassified = -1;
    int unindexed = -1;
    std::set<int> sources;  // category sources of the given fonts
    size_t classified = 0;  // of the given fonts, with a class
    std::set<std::string> fingerprinted;
};

CatalogueState readCatalogue(const std::vector<fs::path>& fonts)
{
    CatalogueState s;
    Kernova::FontDatabase db(catalogueFolder());
    if (!db.initialize())
        return s;
    s.unclassified = db.getUnclassifiedFontCount(Kernova::FontClassificationWorker::kClassifierVersion);
    s.unindexed = db.getUnindexedFingerprintCount();
    std::vector<std::string> paths;
    for (const fs::path& f : fonts)
        paths.push_back(f.string());
    for (const Kernova::DbFontRecord& r : db.getFontsByPaths(paths)) {
        s.sources.insert(r.categorySource);
        if (r.classification >= 0 && r.classification <= 8)
            ++s.classified;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.fingerprintHandle(), "SELECT file_path FROM fp_paths;", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            s.fingerprinted.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    db.close();
    return s;
}

// The unclassified rows, read beside the running program without writing.
int unclassifiedWhileRunning()
{
    const std::string file = (catalogueFolder() / "font_cache.db").string();
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT COUNT(*) FROM fonts WHERE (classification < 0 OR category_source = 0 OR "
                               "classifier_version < ?) AND category_source != 1;",
                               -1, &st, nullptr)
                == SQLITE_OK
            && sqlite3_bind_int(st, 1, Kernova::FontClassificationWorker::kClassifierVersion) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return count < 0 ? 1 << 30 : count;
}

// The number after `marker` in the first line holding it after `from`.
int numberAfter(const std::string& log, const std::string& marker, size_t from = 0)
{
    const size_t at = log.find(marker, from);
    if (at == std::string::npos)
        return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d+)")).match(QString::fromStdString(log.substr(at + marker.size(), 16)));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

std::unique_ptr<QProcess> startScaled(const Installation& inst)
{
    qputenv("KERNOVA_BACKGROUND_TIME_SCALE", "0.05");
    auto program = inst.start({}, "xcb");
    qunsetenv("KERNOVA_BACKGROUND_TIME_SCALE");
    return program;
}

// Moves the pointer on the display until `text` shows in the log; fails
// once the log has stopped growing.
bool keepMovingUntil(const Installation& inst, const std::string& text, size_t from)
{
    FolderWatch watch(inst.logs());
    GrowingFile log(inst.logs() / "debug.log");
    QElapsedTimer silent;
    QElapsedTimer total;
    silent.start();
    total.start();
    for (int i = 0;; ++i) {
        if (!xdotool({QStringLiteral("mousemove"), QString::number(600 + i % 2), QStringLiteral("500")}))
            return false;
        if (log.refresh())
            silent.restart();
        if (log.text().size() > from && log.text().find(text, from) != std::string::npos)
            return true;
        if (silent.elapsed() >= Limits::kSilenceMs || total.elapsed() >= Limits::kWorkMs) {
            inst.report("moving the pointer until \"" + text + "\" shows in the log");
            return false;
        }
        // The next move once the program has written something, or soon
        // enough that it still sees a user at the desk.
        watch.waitForChange(150);
    }
}

// Where the controls sit on a 1920 x 1080 screen with the window at its
// default place and size; each can be moved through its variable.
constexpr const char* kFilterButtonEnv = "KERNOVA_BACKGROUND_FILTER_POINT";
constexpr int kFilterButton[2] = {1426, 160};
constexpr const char* kSerifPillEnv = "KERNOVA_BACKGROUND_SERIF_PILL_POINT";
constexpr int kSerifPill[2] = {574, 239};

// The grid filtered to one class after classification, with the drawer
// that chose it open.
void photographClassFilter(const std::string& theme)
{
    const fs::path dir(KERNOVA_SCREENSHOT_DIR);
    EXPECT_FALSE(isUniform(settledScreen(dir / ("background-classified-grid-" + theme + ".png"))));
    ASSERT_TRUE(clickAt(kFilterButtonEnv, kFilterButton[0], kFilterButton[1]));
    EXPECT_FALSE(isUniform(settledScreen(dir / ("background-filter-drawer-" + theme + ".png"))));
    ASSERT_TRUE(clickAt(kSerifPillEnv, kSerifPill[0], kSerifPill[1]));
    EXPECT_FALSE(isUniform(settledScreen(dir / ("background-serif-filter-" + theme + ".png"))));
}

TEST(BackgroundJobsProgram, InputPausesIndexingIdleResumesItAndAQuitMidPassResumesOnRestart)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    const fs::path library = makeTempDir("debian-fonts");
    const std::vector<fs::path> first = debianFontFolder(library, 120, "");
    ASSERT_TRUE(storeFonts(first));

    // 1. The start-up chain in order; input during the chain pauses the
    // indexing as soon as it starts, and idleness resumes it.
    setSetting("Theme/Mode", "light");
    {
        const Installation inst;
        const std::unique_ptr<QProcess> program = startScaled(inst);
        // The user stays at the desk through the start-up chain, so the idle
        // check takes no part in it.
        ASSERT_TRUE(keepMovingUntil(inst, kJob3, 0)) << inst.log();
        QElapsedTimer sinceInput;  // the last move was at most one poll ago
        sinceInput.start();
        const std::string atJob3 = inst.log();
        EXPECT_LT(atJob3.find(kJob1), atJob3.find(kJob2));
        EXPECT_LT(atJob3.find(kJob2), atJob3.find(kJob3));
        EXPECT_EQ(numberAfter(atJob3, kClassifying), int(first.size())) << atJob3;
        EXPECT_EQ(atJob3.find("Smart Hybrid detected idle state"), std::string::npos) << atJob3;
        const size_t job3 = inst.log().find(kJob3);
        ASSERT_TRUE(inst.waitForLog(kIndexingPaused, job3)) << inst.log();
        const size_t paused = inst.log().find(kIndexingPaused, job3);
        ASSERT_TRUE(inst.waitForLog(kIndexingResumed, paused)) << inst.log();
        EXPECT_GE(sinceInput.elapsed(), (kIdleThresholdSeconds - 1) * 1000) << "resumed before the idle threshold";
        const std::string atResume = inst.log();
        const size_t resumed = atResume.find(kIndexingResumed, paused);
        const int remaining = numberAfter(atResume, kIndexingResumed, paused);
        EXPECT_GT(remaining, 0);
        // The pause can come before the first font is done (input arrives
        // as the job starts); what the paused pass did index is kept.
        EXPECT_LE(remaining, int(first.size()));
        ASSERT_TRUE(inst.waitForLog(kIndexingPassEnded, resumed)) << inst.log();

        photographClassFilter("light");
        quitAndExpectCleanExit(*program);
        expectCleanProgramLog(inst.log());
        EXPECT_EQ(inst.crashes(), "");
    }
    CatalogueState state = readCatalogue(first);
    EXPECT_EQ(state.unclassified, 0);
    EXPECT_EQ(state.unindexed, 0);
    EXPECT_EQ(state.classified, first.size());
    for (int source : state.sources)
        EXPECT_TRUE(source == 2 || source == 3) << source;
    for (const fs::path& f : first)
        EXPECT_EQ(state.fingerprinted.count(f.string()), 1u) << f;

    // 2. New fonts: the program quits while it classifies them, within the
    // workers' bounds, and the next start classifies only those it left.
    const std::vector<fs::path> added = debianFontFolder(library / "added", 240, "new-");
    ASSERT_TRUE(storeFonts(added));
    {
        const Installation inst;
        const std::unique_ptr<QProcess> program = startScaled(inst);
        ASSERT_TRUE(keepMovingUntil(inst, kClassifying, 0)) << inst.log();
        EXPECT_EQ(numberAfter(inst.log(), kClassifying), int(added.size()));
        // Some batches are written before the quit.
        ASSERT_TRUE(waitFor([&] { return unclassifiedWhileRunning() < int(added.size()); }, Limits::kAnswerMs));
        QElapsedTimer quitting;
        quitting.start();
        quitAndExpectCleanExit(*program);
        // Each worker is given 3 s, the warm-up 10 s, the pool 2 s.
        EXPECT_LT(quitting.elapsed(), 15000);
        EXPECT_EQ(inst.log().find(kClassifiedAll), std::string::npos) << "the pass ended before the quit";
        EXPECT_EQ(inst.crashes(), "");
    }
    state = readCatalogue(added);
    EXPECT_GT(state.unclassified, 0);
    const int left = state.unclassified;

    setSetting("Theme/Mode", "dark");
    {
        const Installation inst;
        const std::unique_ptr<QProcess> program = startScaled(inst);
        ASSERT_TRUE(keepMovingUntil(inst, kJob3, 0)) << inst.log();
        EXPECT_EQ(numberAfter(inst.log(), kClassifying), left) << "the restart carries on where the quit left";
        const size_t job3 = inst.log().find(kJob3);
        ASSERT_TRUE(inst.waitForLog(kIndexingResumed, job3)) << inst.log();
        ASSERT_TRUE(inst.waitForLog(kIndexingPassEnded, inst.log().find(kIndexingResumed, job3)))
            << inst.log();
        photographClassFilter("dark");
        quitAndExpectCleanExit(*program);
        expectCleanProgramLog(inst.log());
    }
    state = readCatalogue(added);
    EXPECT_EQ(state.unclassified, 0);
    EXPECT_EQ(state.unindexed, 0);
    EXPECT_EQ(state.classified, added.size());
    for (const fs::path& f : added)
        EXPECT_EQ(state.fingerprinted.count(f.string()), 1u) << f;
    for (int source : state.sources)
        EXPECT_TRUE(source == 2 || source == 3) << source;
}

}  // namespace
