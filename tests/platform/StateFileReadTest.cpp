// Reading state files whole: only regular files within a size cap. Each read
// runs in a child process with a memory limit and a deadline, so a reader
// that blocks or grows without end fails the test instead of hanging it or
// exhausting the machine.
#include "platform/AtomicFile.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestLimits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Kernova::Platform;

namespace {

struct ChildRun {
    bool finished = false;
    int exitCode = -1;
    long maxResidentKiB = 0;
};

// Forks, runs `work` in the child under a 1 GiB address-space limit and exits
// with its result; waits at most `deadline` (then kills the child).
ChildRun runInChild(const std::function<int()>& work, std::chrono::milliseconds deadline = std::chrono::milliseconds(Kernova::Test::Limits::kAnswerMs))
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        rlimit limit{1ull << 30, 1ull << 30};
        ::setrlimit(RLIMIT_AS, &limit);
        ::_exit(work());
    }
    ChildRun run;
    if (pid < 0)
        return run;
    // The child's descriptor becomes readable when it exits: the wait ends
    // then, or at the deadline.
    const int exited = int(::syscall(SYS_pidfd_open, pid, 0));
    if (exited >= 0) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        pollfd watch{exited, POLLIN, 0};
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            const int ready = ::poll(&watch, 1, int(std::max<long long>(0, left.count())));
            if (ready >= 0 || errno != EINTR)
                break;
        }
        ::close(exited);
    }
    int status = 0;
    rusage usage{};
    // Without the descriptor, wait for the exit itself (ctest's timeout bounds it).
    if (::wait4(pid, &status, exited >= 0 ? WNOHANG : 0, &usage) == pid) {
        run.finished = true;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.maxResidentKiB = usage.ru_maxrss;
        return run;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return run;
}

int statusCode(ReadStatus s)
{
    return 10 + static_cast<int>(s);
}

std::vector<fs::path> setAside(const fs::path& dir, const std::string& name)
{
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(name + ".unreadable-", 0) == 0)
            found.push_back(e.path());
    return found;
}

}  // namespace

TEST(StateFileRead, OnlyRegularFilesWithinTheCapAreRead)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        ReadStatus status;
        bool movedAside;
    };
    const std::vector<Case> cases = {
        {"regular file", [](const fs::path& p) { std::ofstream(p) << "[\"/f/a.ttf\"]"; }, ReadStatus::Ok, false},
        {"empty file", [](const fs::path& p) { std::ofstream{p}; }, ReadStatus::Ok, false},
        {"missing", [](const fs::path&) {}, ReadStatus::Missing, false},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, ReadStatus::NotRegular, true},
        {"symbolic link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         ReadStatus::NotRegular, true},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, ReadStatus::NotRegular, true},
        {"2 GiB sparse file",
         [](const fs::path& p) {
             { std::ofstream(p) << "["; }
             fs::resize_file(p, 2ull << 30);
         },
         ReadStatus::TooLarge, true},
        {"just over the cap",
         [](const fs::path& p) { std::ofstream(p) << std::string(kMaxStateFileBytes + 1, ' '); },
         ReadStatus::TooLarge, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = Kernova::Test::makeTempDir("state");
        const fs::path file = dir / "active_fonts.json";
        c.make(file);
        const ChildRun run = runInChild([&] {
            const FileContent content = readRegularFile(file, kMaxStateFileBytes);
            const bool wholeRead = content.status != ReadStatus::Ok || content.bytes == Kernova::Test::readTextFile(file);
            return wholeRead ? statusCode(content.status) : 1;
        });
        ASSERT_TRUE(run.finished) << "the read blocked";
        EXPECT_EQ(run.exitCode, statusCode(c.status));
        EXPECT_LT(run.maxResidentKiB, 256 * 1024) << "the read filled memory";

        // The reader callers use moves a refused file aside and reads nothing.
        const ChildRun whole = runInChild([&] { return readWholeFile(file) ? 0 : 2; });
        ASSERT_TRUE(whole.finished);
        EXPECT_EQ(whole.exitCode, c.status == ReadStatus::Ok ? 0 : 2);
        EXPECT_EQ(setAside(dir, "active_fonts.json").size(), c.movedAside ? 1u : 0u);
        if (c.movedAside) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << "the name is free for the next save";
        }
    }
}
