#pragma once

// What a benchmark started and made, ended and removed when it is stopped:
// on SIGTERM or SIGINT its child programs get SIGTERM (SIGKILL after a
// grace period) and its folders are removed before it exits by the same
// signal. A stopped run at 300,000 fonts leaves no gigabytes behind, and no
// program keeps running.
//
// The handler uses only async-signal-safe calls: the lists are fixed slots
// filled before the signal can need them, and the folders are removed by
// `rm -rf` in a child process.

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace StopSignals {

namespace detail {

constexpr int kSlots = 32;
constexpr std::size_t kPathBytes = 4096;

struct Registry {
    std::atomic<pid_t> children[kSlots] = {};
    std::atomic<bool> folderUsed[kSlots] = {};
    char folders[kSlots][kPathBytes] = {};
};

inline Registry& registry()
{
    static Registry s;
    return s;
}

inline bool childGone(pid_t pid)
{
    const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
}

inline void pause50ms()
{
    timespec t{0, 50 * 1000 * 1000};
    ::nanosleep(&t, nullptr);
}

inline void onStopSignal(int sig)
{
    Registry& s = registry();
    for (auto& c : s.children)
        if (const pid_t pid = c.load(); pid > 0)
            ::kill(pid, SIGTERM);
    // Up to 15 s for their orderly ends (a program's quit writes its logs).
    for (int waited = 0; waited < 15000; waited += 50) {
        bool all = true;
        for (auto& c : s.children)
            if (const pid_t pid = c.load(); pid > 0) {
                if (childGone(pid))
                    c.store(0);
                else
                    all = false;
            }
        if (all)
            break;
        pause50ms();
    }
    for (auto& c : s.children)
        if (const pid_t pid = c.load(); pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    char rm[] = "rm";
    char force[] = "-rf";
    char end[] = "--";
    char* argv[kSlots + 4] = {rm, force, end};
    int n = 3;
    for (int i = 0; i < kSlots; ++i)
        if (s.folderUsed[i].load() && s.folders[i][0] != '\0')
            argv[n++] = s.folders[i];
    argv[n] = nullptr;
    if (n > 3) {
        char* const noEnvironment[] = {nullptr};
        const pid_t remover = ::fork();
        if (remover == 0) {
            ::execve("/bin/rm", argv, noEnvironment);
            ::_exit(127);
        }
        if (remover > 0)
            ::waitpid(remover, nullptr, 0);
    }
    const char note[] = "benchmark stopped: its programs were ended and its folders removed\n";
    (void)!::write(STDERR_FILENO, note, sizeof note - 1);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

inline void installOnce()
{
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGTERM);
        sigaddset(&action.sa_mask, SIGINT);
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
        return true;
    }();
    (void)installed;
}

}  // namespace detail

// A child process to end when the benchmark is stopped; forget it once it
// has been reaped (its number may be reused).
inline void endOnStop(pid_t pid)
{
    detail::installOnce();
    for (auto& c : detail::registry().children) {
        pid_t empty = 0;
        if (c.compare_exchange_strong(empty, pid))
            return;
    }
}

inline void forgetChild(pid_t pid)
{
    for (auto& c : detail::registry().children) {
        pid_t expected = pid;
        c.compare_exchange_strong(expected, 0);
    }
}

// A folder to remove when the benchmark is stopped, for as long as the
// object lives (the owner removes it on a normal end).
class RemoveOnStop {
public:
    explicit RemoveOnStop(const std::string& folder)
    {
        detail::installOnce();
        if (folder.empty() || folder.size() >= detail::kPathBytes)
            return;
        detail::Registry& s = detail::registry();
        for (int i = 0; i < detail::kSlots; ++i) {
            bool expected = false;
            // Claimed with the name still empty, then filled: the handler
            // skips an empty name.
            if (!s.folderUsed[i].load() && s.folders[i][0] == '\0') {
                std::memcpy(s.folders[i], folder.c_str(), folder.size() + 1);
                if (s.folderUsed[i].compare_exchange_strong(expected, true)) {
                    m_slot = i;
                    return;
                }
                s.folders[i][0] = '\0';
            }
        }
    }
    ~RemoveOnStop()
    {
        if (m_slot < 0)
            return;
        detail::Registry& s = detail::registry();
        s.folderUsed[m_slot].store(false);
        s.folders[m_slot][0] = '\0';
    }
    RemoveOnStop(const RemoveOnStop&) = delete;
    RemoveOnStop& operator=(const RemoveOnStop&) = delete;

private:
    int m_slot = -1;
};

}  // namespace StopSignals
