// Starts the real program as a child process (offscreen) and checks its
// start-up, single instance, tray start and shut-down through its logs.
#include "tests/app/ProgramProcess.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Kernova::Test::Installation;
using Kernova::Test::quitAndExpectCleanExit;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";

size_t pos(const std::string& text, const std::string& what)
{
    return text.find(what);
}

}  // namespace

TEST(Program, StartsInStagesAndShutsDownInOrder)
{
    const Installation inst;
    for (int round = 0; round < 3; ++round) {
        const size_t before = inst.log().size();
        auto p = inst.start();
        ASSERT_TRUE(inst.waitForLog(kPresented, before)) << inst.log();
        quitAndExpectCleanExit(*p);

        // This round's lines only.
        const std::string all = inst.log();
        const std::string log = all.substr(all.rfind("Kernova Session Started"));
        const size_t s1 = pos(log, "Main: Starting Stage 1:");
        const size_t s2 = pos(log, "Starting Stage 2:");
        const size_t s3 = pos(log, "Main: Starting Stage 3:");
        const size_t reveal = pos(log, "Main: Initiating transition to Main Workspace...");
        const size_t shown = pos(log, kPresented);
        ASSERT_NE(s1, std::string::npos) << log;
        EXPECT_TRUE(s1 < s2 && s2 < s3 && s3 < reveal && reveal < shown) << log;
        // The catalogue opens on its own thread before the splash loads, so
        // the first scan never waits for the splash's first frame.
        const size_t splash = pos(log, "Loading standalone SplashScreen from:");
        ASSERT_NE(splash, std::string::npos) << log;
        EXPECT_TRUE(pos(log, "Main: HostConnectorController initialized") < s1 && s1 < splash) << log;

        // Shut-down: the quit hook, the drained loop, the objects, in order,
        // and nothing after the last line.
        const size_t quit = pos(log, "QGuiApplication::aboutToQuit: Stopping background workers gracefully...");
        const size_t returned = pos(log, "app.exec() returned: 0");
        const size_t done = pos(log, "Main: Shut-down complete.");
        EXPECT_TRUE(shown < quit && quit < returned && returned < done) << log;
        EXPECT_EQ(log.substr(log.size() - std::string("Main: Shut-down complete.\n").size()),
                  "Main: Shut-down complete.\n");
        EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
        EXPECT_EQ(log.find("[QML WARN] qrc:"), std::string::npos) << "the documents load cleanly\n" << log;
    }
    const std::string hangs = inst.hangs();
    EXPECT_EQ(hangs.substr(hangs.size() - std::string("[INFO] Hang Watchdog stopped cleanly.\n").size()),
              "[INFO] Hang Watchdog stopped cleanly.\n");
    EXPECT_EQ(hangs.find("WARNING"), std::string::npos) << hangs;
    size_t stops = 0;
    for (size_t at = hangs.find("Hang Watchdog stopped cleanly."); at != std::string::npos;
         at = hangs.find("Hang Watchdog stopped cleanly.", at + 1))
        ++stops;
    EXPECT_EQ(stops, 3u) << "one stop per run; the exit-time clean-up adds none";
    EXPECT_EQ(inst.crashes(), "") << "no thread was left running at exit";
    EXPECT_FALSE(fs::exists(inst.runtime() / "kernova-instance.sock")) << "the lock is released";

    // Stage 1 opened the catalogue; the shut-down left it checkpointed.
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz";
    EXPECT_TRUE(fs::exists(data / "font_cache.db"));
    for (const char* wal : {"font_cache.db-wal", "visual_fingerprints.db-wal"}) {
        std::error_code ec;
        EXPECT_EQ(fs::exists(data / wal) ? fs::file_size(data / wal, ec) : 0u, 0u) << wal;
    }
}

// A first start discovers the installed fonts once, while the workspace is
// prepared, and the window opens on the scanned catalogue: on the whole of
// it when the scan ended first, else on the fonts the scan had stored when
// the workspace was ready, with the whole catalogue loaded at the scan's end.
// The next start scans nothing.
TEST(Program, FirstStartOpensOnTheScannedCatalogue)
{
    std::error_code ec;
    fs::remove_all(fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova", ec);
    const Installation inst;
    auto p = inst.start();
    ASSERT_TRUE(inst.waitForLog(kPresented)) << inst.log();
    quitAndExpectCleanExit(*p);

    const std::string log = inst.log();
    const size_t s3 = pos(log, "Main: Starting Stage 3:");
    const size_t scanned = pos(log, "System fonts scanned:");
    const size_t loaded = pos(log, "Main: Initial catalog load completed.");
    const size_t shown = pos(log, kPresented);
    const size_t early = pos(log, "Main: Opening the workspace on the ");
    ASSERT_NE(scanned, std::string::npos) << log;
    EXPECT_LT(pos(log, "Local font database is empty. Triggering background system fonts scan..."), s3)
        << log;
    if (early == std::string::npos) {
        EXPECT_TRUE(scanned < loaded && loaded < shown) << log;
    } else {
        EXPECT_TRUE(early < loaded && loaded < shown) << log;
        EXPECT_EQ(pos(log, "Main: Opening the workspace on the 0 fonts"), std::string::npos) << log;
        EXPECT_NE(log.find("[Catalog] Compact Index loaded", scanned), std::string::npos)
            << "the scan's end loads the whole catalogue\n" << log;
    }
    size_t discoveries = 0;
    for (size_t at = log.find("Starting full system fonts discovery"); at != std::string::npos;
         at = log.find("Starting full system fonts discovery", at + 1))
        ++discoveries;
    EXPECT_EQ(discoveries, 1u) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;

    const size_t before = log.size();
    auto again = inst.start();
    ASSERT_TRUE(inst.waitForLog(kPresented, before)) << inst.log();
    quitAndExpectCleanExit(*again);
    const std::string second = inst.log().substr(before);
    EXPECT_EQ(second.find("Starting full system fonts discovery"), std::string::npos) << second;
    EXPECT_EQ(second.find("did not finish"), std::string::npos) << second;
}

TEST(Program, SecondLaunchRaisesTheFirst)
{
    const Installation inst;
    auto first = inst.start();
    ASSERT_TRUE(inst.waitForLog(kPresented)) << inst.log();

    auto second = inst.start({"--filter=color"});
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(inst.waitForLog("Main: Another instance asked this one to restore its window.")) << inst.log();
    EXPECT_NE(inst.log().find("Main: Kernova is already running; asked the running instance to come forward."),
              std::string::npos);
    quitAndExpectCleanExit(*first);
}

TEST(Program, TrayStartStaysHidden)
{
    const Installation inst;
    auto p = inst.start({"--tray"});
    ASSERT_TRUE(inst.waitForLog("Main workspace kept hidden in System Tray.")) << inst.log();
    const std::string log = inst.log();
    EXPECT_NE(log.find("Splash screen suppressed for silent background startup."), std::string::npos);
    EXPECT_EQ(log.find("Loading standalone SplashScreen"), std::string::npos);
    // The hidden start is complete once its deferred font-change broadcast
    // has gone out, 1.5 s later; the window must not have come up by then.
    ASSERT_TRUE(inst.waitForLog("Main: Broadcasting deferred ")) << inst.log();
    EXPECT_EQ(inst.log().find(kPresented), std::string::npos);
    quitAndExpectCleanExit(*p);
}

TEST(Program, StaleLockIsCleanedUp)
{
    const Installation inst;
    {
        const std::string path = (inst.runtime() / "kernova-instance.sock").string();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);  // the owner is gone; the file stays
    }
    auto p = inst.start();
    ASSERT_TRUE(inst.waitForLog(kPresented)) << inst.log();
    EXPECT_NE(inst.log().find("[WARN] Main: Stale single-instance mutex detected without active window. Continuing "
                              "launch..."),
              std::string::npos);
    quitAndExpectCleanExit(*p);
}

TEST(Program, ColourRenderingModeExitCodes)
{
    const Installation inst;
    const QString font = QString::fromStdString(Kernova::Test::fixturePath("fonts/DejaVuSans.ttf").string());
    const QString out = QString::fromStdString((inst.dir() / "out.png").string());
    const QString damaged =
        QString::fromStdString(Kernova::Test::fixturePath("generated/svg-huge-document.ttf").string());
    struct Case { const char* name; QStringList args; int code; };
    const Case cases[] = {
        {"missing font", {"--render-colr", "/nonexistent/font.ttf", out, "Abc", "72"}, 1},
        {"existing font", {"--render-colr", font, out, "Abc", "72"}, 0},
        // FreeType's SVG reader would follow this index outside the file.
        {"damaged SVG index", {"--render-colr", damaged, out, "ABC", "72"}, 0},
    };
    for (const auto& c : cases) {
        auto p = inst.start(c.args);
        ASSERT_TRUE(p->waitForFinished(20000)) << c.name;
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(p->exitCode(), c.code) << c.name;
    }
    EXPECT_TRUE(fs::exists(inst.dir() / "out.png"));
    EXPECT_FALSE(fs::exists(inst.logs() / "debug.log")) << "the rendering mode does not log";
}

// Quitting at any point of the staged start-up ends the program cleanly: the
// start-up thread is joined and no later step touches what is gone.
TEST(Program, QuitDuringStartup)
{
    const Installation inst;
    const char* const points[] = {
        "Main: Initializing FontCatalogModel...",
        "Main: Initializing QQmlApplicationEngine...",
        "Main: Starting Stage 1:",
        "Stage 1 Worker: Initializing FontDatabase",
        "Main: Starting Stage 3:",
        "Main: Initial catalog load completed.",
    };
    for (const char* point : points) {
        const size_t before = inst.log().size();
        auto p = inst.start();
        ASSERT_TRUE(inst.waitForLog(point, before)) << point;
        quitAndExpectCleanExit(*p);
        const std::string log = inst.log().substr(before);
        EXPECT_NE(log.find("Main: Shut-down complete."), std::string::npos) << point;
    }
    EXPECT_EQ(inst.crashes(), "");
}

// A workspace document that does not compile ends the program with -1 once
// the start-up error dialog is dismissed (here by a termination request).
TEST(Program, BrokenWorkspaceExitsWithMinusOne)
{
    const Installation inst;
    fs::create_directories(inst.dir() / "QML");
    std::ofstream(inst.dir() / "QML" / "AppWindow.qml") << "import QtQuick\nItem { width: }\n";
    auto p = inst.start({"--live"});
    // The failure is logged just before the dialog's own event loop runs,
    // and the termination request is only read by an event loop: from this
    // line on it reaches the dialog.
    ASSERT_TRUE(inst.waitForLog("QQmlComponent failed to compile: ")) << inst.log();
    EXPECT_NE(inst.log().find("Live QML Mode ENABLED: Loading directly from disk -> "), std::string::npos);
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    ASSERT_TRUE(p->waitForFinished(20000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 255) << "exit code -1";
    EXPECT_EQ(inst.log().find(kPresented), std::string::npos);
    EXPECT_NE(inst.log().find("app.exec() returned: -1"), std::string::npos) << inst.log();
}

TEST(Program, FatalSignalLeavesACrashReport)
{
    const Installation inst;
    auto p = inst.start();
    ASSERT_TRUE(inst.waitForLog(kPresented)) << inst.log();
    ::kill(static_cast<pid_t>(p->processId()), SIGSEGV);
    ASSERT_TRUE(p->waitForFinished(20000));
    EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);
    const std::string report = inst.crashes();
    EXPECT_NE(report.find("                FATAL UNHANDLED CRASH REPORT\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Signal          : SIGSEGV - Segmentation fault (invalid memory read/write)\n"),
              std::string::npos);
    EXPECT_NE(report.find("\nStack Backtrace:\n  [00] 0x"), std::string::npos);
    EXPECT_NE(p->readAll().toStdString().find("A detailed crash report has been saved to:\n"), std::string::npos);
}
