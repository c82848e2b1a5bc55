// The real program opened on the Google view, with every Google host pointed
// at a loopback server: it lists the catalogue's families in its window, and
// their cards are drawn from micro subsets the server hands out.
#include "tests/catalog/ScreenGrab.h"
#include "tests/app/ProgramProcess.h"
#include "tests/google/LoopbackServer.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

#include <sqlite3.h>

namespace fs = std::filesystem;
using Kernova::Test::Installation;
using Kernova::Test::LoopbackServer;

namespace {

using Kernova::Test::grabScreen;
using Kernova::Test::isUniform;

// The program's settings, pointing every Google base at `server`.
void pointProgramAt(const LoopbackServer& server)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Kernova", "Kernova");
    settings.setValue("General/EnableGoogleFonts", true);
    settings.setValue("Google/MetadataBaseUrl", server.base() + "/meta");
    settings.setValue("Google/RawBaseUrl", server.base() + "/raw");
    settings.setValue("Google/CdnBaseUrl", server.base() + "/cdn");
    settings.setValue("Google/CssBaseUrl", server.base() + "/css");
    settings.setValue("Google/StaticBaseUrl", server.base() + "/static");
    settings.sync();
}

// Specimens of micro subsets kept in the program's specimens.db.
int storedSubsetSpecimens()
{
    const std::string file = std::string(std::getenv("XDG_DATA_HOME")) + "/Kernova/ViroRizoduz/specimens.db";
    sqlite3* db = nullptr;
    int count = 0;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 200);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM specimen_cache WHERE file_path LIKE '%/micro!_%' ESCAPE '!';",
                               -1, &s, nullptr)
                == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW)
            count = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return count;
}

}  // namespace

TEST(GoogleProgram, OpensOnTheGoogleViewWithTheCatalogue)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    LoopbackServer server;  // nothing leaves the machine
    pointProgramAt(server);
    // Every family's micro subset is the same committed font.
    Kernova::Test::Route css;
    css.body = "@font-face { src: url(http://127.0.0.1:{PORT}/static/s/subset.ttf) format('truetype'); }";
    server.route("/css/css2", css);
    Kernova::Test::Route subset;
    subset.body = Kernova::Test::validFontBytes();
    server.route("/static/s/subset.ttf", subset);

    const Installation inst;
    const std::unique_ptr<QProcess> program = inst.start({"--filter=google"}, "xcb");
    ASSERT_TRUE(inst.waitForLog("Main application window presented to user smoothly.", 0)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("Google Fonts catalog loaded: 1916 families.", 0)) << inst.log();

    // The visible cards asked for their text's subsets, and their specimens
    // were drawn from them.
    EXPECT_TRUE(inst.waitUntil([] { return storedSubsetSpecimens() >= 2; }, "two subset specimens kept",
                               {fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz"}))
        << inst.log();
    EXPECT_GT(server.requestCount("/static/s/subset.ttf"), 0);
    const QStringList subsets =
        QDir(QString::fromLocal8Bit(std::getenv("XDG_DATA_HOME")) + "/Kernova/ViroRizoduz/GoogleFontsCache")
            .entryList({"micro_*.ttf"}, QDir::Files);
    EXPECT_GE(subsets.size(), 2);

    const fs::path shot = fs::path(KERNOVA_SCREENSHOT_DIR) / "google-view.png";
    fs::create_directories(shot.parent_path());
    QImage image;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < Kernova::Test::Limits::kSettleMs && isUniform(image = grabScreen(shot))) {
    }
    EXPECT_FALSE(isUniform(image)) << "the window is drawn on the display";
    Kernova::Test::quitAndExpectCleanExit(*program);
    const std::string log = inst.log();
    EXPECT_EQ(log.find("[QML WARN]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[QML CRITICAL]"), std::string::npos) << log;
}
