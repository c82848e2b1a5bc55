// A program started by a test ends with the test, even when the test is
// killed outright (SIGKILL, as a test run's time limit does): no program is
// left running on its own, holding its folders and ports.
#include "tests/app/ProgramProcess.h"

#include <QProcess>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr const char* kStarterPidFile = "KERNOVA_STARTER_PID_FILE";

// Whether process `pid` ends within `timeoutMs` (it need not be our child).
// What arrives on `output` meanwhile is read and dropped.
bool endsWithin(pid_t pid, int output, int timeoutMs)
{
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p[2] = {{fd, POLLIN, 0}, {output, POLLIN, 0}};
        if (::poll(p, output >= 0 ? 2 : 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        ended = (p[0].revents & POLLIN) != 0;
        if (output >= 0 && (p[1].revents & (POLLIN | POLLHUP))) {
            char drop[4096];
            if (::read(output, drop, sizeof drop) <= 0) {
                ::close(output);
                output = -1;  // the program closed its output: it is ending
            }
        }
    }
    ::close(fd);
    if (output >= 0)
        ::close(output);
    return ended;
}

}  // namespace

TEST(ProgramEndsWithStarter, StarterKilledOutright)
{
    if (const char* pidFile = std::getenv(kStarterPidFile)) {
        // The starter: start the program, say its number once it runs, and
        // hold until killed.
        const Kernova::Test::Installation installation;
        auto program = installation.start();
        ASSERT_TRUE(installation.waitForLog("Main: Initializing FontCatalogModel...")) << installation.log();
        {
            std::ofstream(std::string(pidFile) + ".part") << program->processId() << "\n";
        }
        std::filesystem::rename(std::string(pidFile) + ".part", pidFile);
        char byte = 0;
        while (::read(STDIN_FILENO, &byte, 1) != 0) {
        }
        return;
    }

    const std::filesystem::path dir = Kernova::Test::makeTempDir("starter");
    const std::filesystem::path pidFile = dir / "program.pid";
    std::filesystem::create_directories(dir / "tmp");
    QProcess starter;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kStarterPidFile, QString::fromStdString(pidFile.string()));
    env.insert("TMPDIR", QString::fromStdString((dir / "tmp").string()));  // its folders stay in ours
    starter.setProcessEnvironment(env);
    starter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    starter.start(QStringLiteral("/proc/self/exe"),
                  {QStringLiteral("--gtest_filter=ProgramEndsWithStarter.StarterKilledOutright")});
    ASSERT_TRUE(starter.waitForStarted(10000));

    // The starter writes the number once the program runs, or ends.
    pid_t program = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (program == 0 && starter.state() == QProcess::Running && std::chrono::steady_clock::now() < deadline) {
        if (std::ifstream in(pidFile); in)
            in >> program;
        else
            starter.waitForReadyRead(100);  // wakes when the starter prints or ends
    }
    ASSERT_GT(program, 0) << "the starter did not start the program: " << starter.readAll().toStdString();

    // The program writes its output into a pipe the starter reads: once
    // the starter is gone, a write would end the program by SIGPIPE, by
    // chance and only if it writes. This test reads the pipe instead, so
    // only the program's tie to its starter can end it.
    const std::string programOutput = "/proc/" + std::to_string(program) + "/fd/1";
    const int output = ::open(programOutput.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(output, 0) << programOutput;

    ::kill(static_cast<pid_t>(starter.processId()), SIGKILL);
    ASSERT_TRUE(starter.waitForFinished(30000));
    const bool ended = endsWithin(program, output, 30000);
    if (!ended)
        ::kill(program, SIGKILL);
    EXPECT_TRUE(ended) << "the program outlived its starter";
}
