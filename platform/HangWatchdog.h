#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Notices when the GUI thread stops answering and records it in hangs.log:
// a WARNING after 2.5 s without an answer, CRITICAL after 5 s (both with the
// GUI thread's stack), RESOLVED with the total when it answers again.
// A thread of its own posts a ping into the GUI thread's event queue every
// 500 ms and watches for it to run.
class HangWatchdog {
public:
    struct Timing {
        std::chrono::milliseconds pingInterval{500};
        std::chrono::milliseconds warnAfter{2500};
        std::chrono::milliseconds criticalAfter{5000};
    };

    static HangWatchdog& getInstance();

    // A watchdog writing to `logPath` with the given timing (tests).
    HangWatchdog(std::string logPath, Timing timing);
    ~HangWatchdog();

    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

    // Starts monitoring the thread with that kernel thread id (0: the calling
    // thread). Does nothing while running. Throws std::system_error when the
    // thread cannot be created.
    void start(uint32_t threadId = 0);
    // Stops and joins the watchdog thread; does nothing when not running.
    void stop();
    bool isRunning() const { return m_running.load(); }

    // The call stack of that thread (at most 16 frames), or empty text.
    static std::string captureMainThreadStack(uint32_t threadId);

    const std::string& logPath() const { return m_logPath; }

    // hangs.log in the per-user state folder when it can be opened for appending,
    // else in the per-user data folder, else "hangs.log".
    static std::string defaultLogPath();

private:
    void run();
    void writeEntry(const char* level, const std::string& message);

    std::string m_logPath;
    Timing m_timing;
    std::atomic<bool> m_running{false};
    uint32_t m_monitoredThreadId = 0;
    std::thread m_thread;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    std::atomic<uint64_t> m_pingsSent{0};
    // Shared with the posted pings, which may run after a stop.
    std::shared_ptr<std::atomic<uint64_t>> m_pingsAnswered = std::make_shared<std::atomic<uint64_t>>(0);
};
