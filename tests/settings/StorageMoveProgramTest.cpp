// The real program on a display moves its library to another folder and back
// from the Storage tab: the folder is chosen in the folder dialog, the
// maintenance strip shows the copied megabytes while the window keeps
// drawing, and every row arrives at the new place. Pictures of the strip are
// kept in the build folder.
#include "db/FontDatabase.h"
#include "tests/app/ProgramProcess.h"
#include "tests/catalog/ScreenGrab.h"
#include "tests/support/WaitFor.h"

#include <QSettings>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace fs = std::filesystem;
using Kernova::Test::Installation;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";
constexpr int kRows = 5000;

fs::path dataFolder()
{
    return fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz";
}

// A library of kRows fonts, and a preview cache large enough that its copy
// takes a while.
void prepareLibrary()
{
    fs::create_directories(dataFolder());
    Kernova::FontDatabase db(dataFolder());
    ASSERT_TRUE(db.initialize());
    std::vector<Kernova::CachedFontEntry> rows;
    for (int i = 0; i < kRows; ++i) {
        Kernova::CachedFontEntry e;
        e.info.filePath = "/srv/fonts/Family" + std::to_string(i) + "-Regular.ttf";
        e.info.fileName = "Family" + std::to_string(i) + "-Regular.ttf";
        e.info.familyName = "Family " + std::to_string(i);
        e.info.styleName = "Regular";
        e.info.format = "TTF";
        e.fileSize = e.info.fileSize = 1000;
        e.lastWriteTime = 1;
        rows.push_back(std::move(e));
    }
    ASSERT_TRUE(db.putBatch(rows));
    db.close();
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open((dataFolder() / "specimens.db").c_str(), &h), SQLITE_OK);
    for (const char* sql : {"CREATE TABLE IF NOT EXISTS padding (x BLOB);",
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                            "INSERT INTO padding SELECT randomblob(1048576) FROM n;"})
        ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    sqlite3_close(h);
}

int rowsAt(const fs::path& folder)
{
    sqlite3* h = nullptr;
    int n = -1;
    if (sqlite3_open_v2((folder / "font_cache.db").c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM fonts;", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return n;
}

// Runs xdotool; returns what it printed.
QString xdotool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    tool.waitForFinished(Kernova::Test::Limits::kToolMs);
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

void clickAt(const char* variable, const char* fallback)
{
    const char* given = std::getenv(variable);
    const QString point = QString::fromLatin1(given ? given : fallback);
    xdotool({"mousemove", point.section(' ', 0, 0), point.section(' ', 1, 1), "click", "1"});
}

// Pictures of the screen until `done`, each one that differs from the last
// kept as <prefix>-<n>.png; returns how many were kept.
int keepDistinctScreensUntil(const fs::path& folder, const std::string& prefix, const std::function<bool()>& done)
{
    QImage last;
    int kept = 0;
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000) {
        const fs::path file = folder / (prefix + "-" + std::to_string(kept + 1) + ".png");
        const QImage image = Kernova::Test::grabScreen(file);
        if (!image.isNull() && image != last) {
            last = image;
            ++kept;
        } else {
            fs::remove(file);
        }
    }
    return kept;
}

// The screen once two grabs in a row agree (animations have run); bounded.
QImage settledScreen(const fs::path& file)
{
    QImage previous;
    QImage image;
    Kernova::Test::waitFor(
        [&] {
            previous = image;
            image = Kernova::Test::grabScreen(file);
            return !image.isNull() && image == previous;
        },
        15000);
    return image;
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(StorageMoveProgram, TheLibraryMovesToAnotherFolderAndBackWhileTheWindowDraws)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    prepareLibrary();
    const fs::path target = Kernova::Test::makeTempDir("moved-library") / "Library";
    fs::create_directories(target);
    {
        QSettings settings(Kernova::Test::programSettingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Theme/Mode"), QStringLiteral("light"));
    }
    const fs::path shots = fs::path(KERNOVA_SCREENSHOT_DIR);
    fs::create_directories(shots);

    const Installation inst;
    const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
    ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    // The settings window from the title bar's gear, then its Storage tab.
    settledScreen(shots / "storage-move-start.png");
    clickAt("KERNOVA_SETTINGS_GEAR_POINT", "1466 120");
    settledScreen(shots / "storage-move-settings.png");
    clickAt("KERNOVA_STORAGE_TAB_POINT", "543 534");
    settledScreen(shots / "storage-move-before.png");

    // "Change Location...", then the folder typed into the dialog.
    clickAt("KERNOVA_CHANGE_LOCATION_POINT", "798 625");
    // The folder dialog is a window of its own: the folder is typed once it
    // exists and holds the keyboard (on a busy machine it comes late).
    QString dialog;
    ASSERT_TRUE(Kernova::Test::waitFor(
        [&] {
            dialog = xdotool({"search", "--name", "Select Custom Database Storage Folder"}).section('\n', 0, 0).trimmed();
            return !dialog.isEmpty();
        },
        30000))
        << inst.log();
    xdotool({"windowfocus", "--sync", dialog});
    Kernova::Test::grabScreen(shots / "storage-move-dialog.png");
    xdotool({"type", "--delay", "5", QString::fromStdString(target.string())});
    xdotool({"key", "Return"});
    const auto done = [&] { return count(inst.log(), "Database migration completed successfully.") >= 1; };
    // Pictures of the strip while the move runs (how many depends on how
    // fast the machine copies).
    EXPECT_GE(keepDistinctScreensUntil(shots, "storage-move-progress", done), 1);
    ASSERT_TRUE(Kernova::Test::waitFor(done, 60000)) << inst.log();
    EXPECT_EQ(rowsAt(target), kRows);
    EXPECT_EQ(Kernova::Test::readTextFile(dataFolder() / "storage_location.cfg"), target.string() + "\n");
    Kernova::Test::waitFor([&] { return !Kernova::Test::grabScreen(shots / "storage-move-moved.png").isNull(); }, 5000);

    // "Reset to Default" brings it back.
    clickAt("KERNOVA_RESET_LOCATION_POINT", "940 625");
    ASSERT_TRUE(Kernova::Test::waitFor(
        [&] { return count(inst.log(), "Database migration completed successfully.") >= 2; }, 60000))
        << inst.log();
    EXPECT_FALSE(fs::exists(dataFolder() / "storage_location.cfg"));
    EXPECT_EQ(rowsAt(dataFolder()), kRows);
    // The Catalog Tools at the foot of the tab, scrolled into view.
    for (int i = 0; i < 15; ++i)
        xdotool({"mousemove", "960", "700", "click", "5"});
    settledScreen(shots / "storage-catalog-tools.png");
    Kernova::Test::quitAndExpectCleanExit(*program);
    const std::string log = inst.log();
    EXPECT_EQ(log.find("[QML WARN]"), std::string::npos) << log;
}

}  // namespace
