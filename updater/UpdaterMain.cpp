// kernova-updater: waits for the program to end, checks the package's
// signature, installs it with rollback and starts the program again.
// Started by the program with --pid, --target-dir, --package and
// --relaunch; exit code 0 on success, 1 otherwise.
#include "platform/UpdateSignature.h"
#include "updater/UpdateInstaller.h"
#include "updater/UpdaterLog.h"
#include "updater/UpdaterOptions.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace Kernova::Updater;

namespace {

constexpr int kParentWaitMs = 15000;
constexpr std::size_t kMaxPackageBytes = std::size_t(512) << 20;

// True when the process ended within the wait.
bool waitForExit(long pid)
{
    const int pidfd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        const int r = ::poll(&p, 1, kParentWaitMs);
        ::close(pidfd);
        return r > 0;
    }
    // No pidfd (old kernel or the process is gone): look every 100 ms.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kParentWaitMs);
    while (::kill(pid_t(pid), 0) == 0 || errno == EPERM) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Reads a regular file (not a link) of at most `cap` bytes once.
bool readPrivately(const fs::path& path, std::size_t cap, std::string* out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::size_t(st.st_size) <= cap;
    if (ok) {
        out->resize(std::size_t(st.st_size));
        std::size_t got = 0;
        while (got < out->size()) {
            const ssize_t n = ::read(fd, out->data() + got, out->size() - got);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        ok = got == out->size();
    }
    ::close(fd);
    return ok;
}

int runCommand(const std::vector<std::string>& cmd, bool wait)
{
    std::vector<char*> argv;
    for (const std::string& s : cmd)
        argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (!wait)
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int rc = ::posix_spawn(&child, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return -1;
    if (!wait)
        return 0;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("Kernova Updater must be invoked by the main Kernova application.\n", stderr);
        return 1;
    }
    // Under a file size limit a write past it fails with EFBIG, which the
    // install sees and rolls back from, instead of ending the updater.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv, argv + argc);
    const Options options = parseOptions(args);
    // Under pkexec the invoking user is named by PKEXEC_UID; the elevated run
    // reads nothing else of that user's environment.
    unsigned uid = ::getuid();
    if (options.installOnly) {
        const char* pk = std::getenv("PKEXEC_UID");
        if (::geteuid() != 0 || !pk) {
            std::fputs("--install-only is for the elevated run only.\n", stderr);
            return 1;
        }
        uid = unsigned(std::strtoul(pk, nullptr, 10));
    }
    logLine("Kernova Updater started. PID=" + std::to_string(options.pid) + ", Target=" + options.targetDir
            + ", Package=" + options.package);

    std::string error;
    const fs::path self = fs::path("/proc/self/exe");
    const auto checked = checkOptions(options, self, updatesFolderOf(uid, options.installOnly), uid, &error);
    if (!checked) {
        logLine("Error: refused before any change: " + error);
        logLine("Kernova Updater finished. Status=FAILED");
        std::fprintf(stderr, "kernova-updater: %s\n", error.c_str());
        return 1;
    }

    if (!options.installOnly && options.pid != 0) {
        logLine("Waiting for parent process PID " + std::to_string(options.pid) + " to terminate...");
        logLine(waitForExit(options.pid) ? "Parent process exited cleanly."
                                         : "Parent process did not exit in 15s. Proceeding with caution...");
    }
    if (!options.installOnly)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));

    bool ok = false;
    const auto elevate = options.installOnly ? std::vector<std::string>{}
                                             : elevationCommand(::access(checked->target.c_str(), W_OK) == 0, checked->target,
                                                                fs::canonical(self), options);
    if (!elevate.empty()) {
        logLine("The install folder is not writable by this user; asking pkexec to install.");
        ok = runCommand(elevate, true) == 0;
    } else {
        std::string package;
        std::string signature;
        if (!readPrivately(checked->package, kMaxPackageBytes, &package)
            || !readPrivately(checked->signature, 64, &signature)) {
            logLine("Error: Package path invalid or not found: " + checked->package.string());
        } else if (const auto sig = Kernova::Platform::verifyUpdatePackage(package, signature); !sig.ok) {
            logLine("Error: the package is refused: " + sig.error);
        } else {
            logLine(looksLikeZip(package) ? "Extracting ZIP patch package..."
                                          : "Replacing executable directly: " + checked->package.string() + " -> "
                                                + checked->relaunch.string());
            Kernova::UnpackLimits limits;
            ok = installPackage(package, checked->target, options.relaunch, limits, &error);
            if (!ok)
                logLine("Error: the update was not installed and nothing was changed: " + error);
        }
    }

    if (!options.installOnly) {
        std::error_code ec;
        fs::remove(checked->package, ec);
        fs::remove(checked->signature, ec);
        // Only this run, the invoking user's own, starts the program again;
        // the elevated install never does.
        logLine("Relaunching application: " + checked->relaunch.string());
        std::vector<std::string> cmd{checked->relaunch.string()};
        cmd.insert(cmd.end(), options.relaunchArgs.begin(), options.relaunchArgs.end());
        runCommand(cmd, false);
    }
    logLine(std::string("Kernova Updater finished. Status=") + (ok ? "SUCCESS" : "FAILED"));
    return ok ? 0 : 1;
}
