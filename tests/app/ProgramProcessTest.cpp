// Starts the real program as a child process (offscreen) and checks its
// start-up, single instance, tray start and shut-down through its logs.
#include "tests/app/ProgramProcess.h"

#include <cstring>
#include <set>
#include <sstream>
#include <iostream>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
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

// The local ports of the TCP sockets the process `pid` holds.
std::set<int> tcpPortsOf(long long pid)
{
    std::set<std::string> inodes;
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = fs::read_symlink(fd.path(), ec).string();
        if (target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    std::set<int> ports;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            const size_t colon = local.rfind(':');
            if (colon != std::string::npos && inodes.count(inode))
                ports.insert(std::stoi(local.substr(colon + 1), nullptr, 16));
        }
    }
    return ports;
}

// A listening TCP socket on a loopback address (IPv4 "127.0.0.1" or IPv6
// "::1") that takes connections and says which came from a given process:
// other programs on the machine may connect as well.
class Listener {
public:
    Listener(const char* address, int port) : m_name(std::string(address) + " port " + std::to_string(port))
    {
        const bool v6 = std::string(address).find(':') != std::string::npos;
        m_fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        bool bound = false;
        if (v6) {
            ::setsockopt(m_fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(uint16_t(port));
            ::inet_pton(AF_INET6, address, &a.sin6_addr);
            bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(uint16_t(port));
            ::inet_pton(AF_INET, address, &a.sin_addr);
            bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        }
        if (!bound || ::listen(m_fd, 16) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Listener()
    {
        for (const auto& [fd, peerPort] : m_accepted)
            ::close(fd);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool listening() const { return m_fd >= 0; }
    const std::string& name() const { return m_name; }

    // Whether the process `pid` is at the other end of a connection made to
    // it. The connections are kept open, so that their peer stays known.
    bool reachedBy(long long pid)
    {
        for (;;) {
            sockaddr_storage peer{};
            socklen_t length = sizeof peer;
            const int fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
            if (fd < 0)
                break;
            const int peerPort = peer.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port)
                                                            : ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port);
            m_accepted.emplace_back(fd, peerPort);
        }
        if (m_accepted.empty())
            return false;
        const std::set<int> ports = tcpPortsOf(pid);
        for (const auto& [fd, peerPort] : m_accepted)
            if (ports.count(peerPort))
                return true;
        return false;
    }

private:
    int m_fd = -1;
    std::string m_name;
    std::vector<std::pair<int, int>> m_accepted;  // (socket, peer's port)
};

int listenedPort(const std::string& log)
{
    const std::string marker = "IPCServer: listening successfully on 127.0.0.1:";
    const size_t at = log.rfind(marker);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + marker.size());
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
    // (What the watchdog noted on a busy machine is its own test's concern.)
    const std::string hangs = inst.hangs();
    EXPECT_EQ(hangs.substr(hangs.size() - std::string("[INFO] Hang Watchdog stopped cleanly.\n").size()),
              "[INFO] Hang Watchdog stopped cleanly.\n");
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
    ASSERT_TRUE(second->waitForFinished(Kernova::Test::Limits::kQuitMs));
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
    ASSERT_TRUE(inst.waitForLog("Main: Announcing the start's font changes ")) << inst.log();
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
        ASSERT_TRUE(p->waitForFinished(Kernova::Test::Limits::kQuitMs)) << c.name;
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
    ASSERT_TRUE(p->waitForFinished(Kernova::Test::Limits::kQuitMs));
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
    ASSERT_TRUE(p->waitForFinished(Kernova::Test::Limits::kQuitMs));
    EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);
    const std::string report = inst.crashes();
    EXPECT_NE(report.find("                FATAL UNHANDLED CRASH REPORT\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Signal          : SIGSEGV - Segmentation fault (invalid memory read/write)\n"),
              std::string::npos);
    EXPECT_NE(report.find("\nStack Backtrace:\n  [00] 0x"), std::string::npos);
    EXPECT_NE(inst.output().find("A detailed crash report has been saved to:\n"), std::string::npos);
}

// A test that moves the home folder after an earlier program start in the
// same test binary still hands its program a connector port of its own: the
// program never falls back on the default port, which another program on
// the machine may hold.
TEST(Program, AProgramStartedAfterTheHomeMovedGetsItsOwnConnectorPort)
{
    const Listener defaultPort("127.0.0.1", 48850);  // held by someone, this test or another
    const std::filesystem::path firstConfig = std::getenv("XDG_CONFIG_HOME");
    {
        const Installation inst;
        auto p = inst.start();
        ASSERT_TRUE(inst.waitForLog(kPresented)) << inst.log();
        quitAndExpectCleanExit(*p);
    }
    Kernova::Test::redirectHome(Kernova::Test::makeTempDir("second-home"));
    const Installation inst;
    auto p = inst.start();
    ASSERT_TRUE(inst.waitForLogWhere(
        [](const std::string& log) {
            return listenedPort(log) > 0 || log.find("IPCServer: could not start") != std::string::npos;
        },
        "the connector server's start"))
        << inst.log();
    const std::string log = inst.log();
    EXPECT_NE(listenedPort(log), 48850) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    quitAndExpectCleanExit(*p);
    Kernova::Test::redirectHome(Kernova::Test::testRoot());
    ASSERT_EQ(std::filesystem::path(std::getenv("XDG_CONFIG_HOME")), firstConfig);
}

// The program a test starts leaves whatever listens on the design
// applications' control ports alone (Drawvane's 7979 and 7980, Affinity's
// 6767): a user's own Drawvane, or a stand-in of another test, never sees it.
TEST(Program, ReachesNoDesignApplicationsControlPort)
{
    std::vector<std::unique_ptr<Listener>> standIns;
    for (const int port : {7979, 7980, 6767})
        for (const char* address : {"127.0.0.1", "::1"}) {
            auto listener = std::make_unique<Listener>(address, port);
            if (listener->listening())
                standIns.push_back(std::move(listener));
            else
                std::cout << "[ note     ] " << listener->name() << " is taken on this machine\n";
        }
    if (standIns.empty())
        GTEST_SKIP() << "every control port is taken on this machine";
    const Installation inst;
    auto p = inst.start();
    const long long pid = p->processId();
    const auto reached = [&] {
        std::string names;
        for (const auto& s : standIns)
            if (s->reachedBy(pid))
                names += s->name() + "\n";
        return names;
    };
    // Both clients have come to their first look for the applications.
    ASSERT_TRUE(inst.waitForLogWhere(
        [&](const std::string& log) {
            return !reached().empty()
                   || (log.find("DrawvaneMCPClient: no control address to try") != std::string::npos
                       && log.find("AffinityMCPClient: no MCP address to try") != std::string::npos);
        },
        "the control clients' first look"))
        << inst.log();
    EXPECT_EQ(reached(), "") << inst.log();
    quitAndExpectCleanExit(*p);
}
