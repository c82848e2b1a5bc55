// The whole program started against hostile state files and a silent first
// instance: every start shows its window (or ends) in bounded time, and
// nothing outside the data folder is written, created or fetched.
#include "tests/app/ProgramProcess.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Kernova::Test::Installation;
using Kernova::Test::quitAndExpectCleanExit;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";

fs::path configHome() { return fs::path(std::getenv("XDG_CONFIG_HOME")); }
fs::path dataFolder() { return fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz"; }

void writeSparse(const fs::path& path, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

void removeState()
{
    std::error_code ec;
    fs::remove_all(configHome() / "Kernova", ec);
    fs::remove_all(dataFolder(), ec);
    fs::create_directories(configHome() / "Kernova");
    fs::create_directories(dataFolder());
}

}  // namespace

// Each hostile state file: the window still comes up in bounded time and the
// program quits cleanly; what the case checks afterwards holds.
TEST(HostileStateFiles, EveryStartShowsItsWindow)
{
    const fs::path outside = Kernova::Test::makeTempDir("outside");
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void(const std::string& log)> check;
        // A log line the program must reach before it is asked to quit.
        const char* before = nullptr;
    };
    const fs::path conf = configHome() / "Kernova" / "Kernova.conf";
    const std::vector<Case> cases = {
        {"settings store as a pipe", [&] { ASSERT_EQ(::mkfifo(conf.c_str(), 0600), 0); },
         [&](const std::string&) { EXPECT_FALSE(fs::is_fifo(fs::symlink_status(conf))) << "kept aside"; }},
        {"settings store of 2 GiB", [&] { writeSparse(conf, off_t(2) << 30); },
         [&](const std::string&) {
             std::error_code ec;
             EXPECT_LT(fs::exists(conf) ? fs::file_size(conf, ec) : 0u, 1u << 20) << "kept aside";
         }},
        {"custom vault folders outside the data folder",
         [&] {
             Kernova::Test::writeTextFile(
                 dataFolder() / "config.json",
                 "{\"settings\": {\"customQuarantineDir\": \"" + (outside / "quarantine").string()
                     + "\", \"customDuplicatesDir\": \"relative-duplicates\", \"customReportsDir\": \"/proc/self/x\"}}");
         },
         [&](const std::string&) {
             EXPECT_FALSE(fs::exists(outside / "quarantine")) << "created only when used";
             EXPECT_FALSE(fs::exists(fs::current_path() / "relative-duplicates"));
             EXPECT_FALSE(fs::exists(dataFolder() / "Reports")) << "listing the reports creates nothing";
         },
         // The doctor lists the vault and the reports a few seconds after
         // the window: a quit before that would not show the listing's fault.
         "Initial vault and reports populated."},
        {"pseudo-file systems and the root as watched folders",
         [&] {
             Kernova::Test::writeTextFile(dataFolder() / "config.json",
                                          "{\"syncedFolders\": [\"/proc\", \"/sys\", \"/dev\", \"/\"]}");
         },
         [&](const std::string& log) {
             EXPECT_NE(log.find("/proc is not real storage; it is not watched"), std::string::npos) << log;
             EXPECT_NE(log.find("the root folder from a state file is not watched"), std::string::npos);
         }},
    };
    const Installation inst;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeState();
        c.prepare();
        const size_t before = inst.log().size();
        QElapsedTimer timer;
        timer.start();
        auto p = inst.start();
        ASSERT_TRUE(inst.waitForLog(kPresented, before)) << inst.log().substr(before);
        std::printf("[ %s ] window after %lld ms\n", c.name, (long long)timer.elapsed());
        if (c.before != nullptr)
            ASSERT_TRUE(inst.waitForLog(c.before, before)) << inst.log().substr(before);
        quitAndExpectCleanExit(*p);
        c.check(inst.log().substr(before));
    }
    removeState();
}

// Names from state files are shown as plain text: markup in a collection
// name or a licence badge never makes the program fetch an address.
TEST(HostileStateFiles, MarkupInStateFilesIsNeverFetched)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const std::string img = "<img src=\\\"http://127.0.0.1:" + std::to_string(server.serverPort()) + "/n.png\\\">";
    removeState();
    Kernova::Test::writeTextFile(dataFolder() / "config.json",
                                 "{\"collections\": [{\"id\": \"col_1\", \"name\": \"" + img
                                     + "\", \"fonts\": []}, {\"id\": \"col_2\", \"name\": \"<b>bold</b>" + img
                                     + "\"}]}");
    const Installation inst;
    auto p = inst.start();
    ASSERT_TRUE(inst.waitForLog(kPresented)) << inst.log();
    // The sidebar is drawn with the window; a fetch would follow at once.
    EXPECT_FALSE(server.waitForNewConnection(3000)) << "the collection name was read as markup";
    quitAndExpectCleanExit(*p);
    removeState();
}

// A second start against a first instance that does not answer tells the
// user and ends at its deadline; the message box does not hold the exit.
TEST(HostileStateFiles, SecondStartAgainstASilentInstanceEndsAtItsDeadline)
{
    const Installation inst;
    const std::string path = (inst.runtime() / "kernova-instance.sock").string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 8), 0);  // and never accepts
    QElapsedTimer timer;
    timer.start();
    auto p = inst.start();
    ASSERT_TRUE(p->waitForFinished(25000)) << "still running after 25 s";
    std::printf("second start ended after %lld ms\n", (long long)timer.elapsed());
    EXPECT_EQ(p->exitCode(), 1);
    EXPECT_NE(inst.output().find("not responding"), std::string::npos);
    ::close(fd);
}
