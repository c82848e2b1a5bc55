/*
 * Detects a stalled GUI event loop by posting numbered pings to the application object and
 * checking, one interval later, whether they were answered. start() writes a session header and
 * launches run(), which logs a warning, a critical entry and a recovery entry as a freeze grows
 * and ends. Each of the first two carries a stack sample, taken by signalling the monitored thread
 * and waiting for its handler to fill the global frame buffer. stop() wakes the thread and joins
 * it.
 */
#include "platform/HangWatchdog.h"

#include "platform/CrashReporter.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <execinfo.h>
#include <filesystem>
#include <fstream>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMaxStackFrames = 16;
// The sampled thread runs the handler, then the kernel's signal trampoline:
// those two frames are not part of its stack.
constexpr int kHandlerFrames = 2;
constexpr int kSampleCapacity = kMaxStackFrames + kHandlerFrames;

// One stack sample at a time; the watchdog thread is the only sampler.
std::mutex g_sampleMutex;
void* g_sampleFrames[kSampleCapacity];
// -1 means the handler has not answered yet. The release store here pairs with the acquire load in
// captureMainThreadStack(), so the frames are visible once the count is.
std::atomic<int> g_sampleCount{-1};

void onStackSampleSignal(int)
{
    // The handler can interrupt code that is about to read errno, so the value is put back.
    const int saved = errno;
    const int n = ::backtrace(g_sampleFrames, kSampleCapacity);
    g_sampleCount.store(n, std::memory_order_release);
    errno = saved;
}

int stackSampleSignal()
{
    // The static initialiser installs the handler once, even with several callers. It must be in
    // place before the signal is sent, as the default action of a real-time signal ends the
    // process.
    static const int sig = [] {
        const int s = SIGRTMIN + 3;
        struct sigaction sa{};
        sa.sa_handler = onStackSampleSignal;
        // Lets restartable system calls resume after the sample instead of failing with EINTR.
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        ::sigaction(s, &sa, nullptr);
        void* warm[2];
        ::backtrace(warm, 2);  // loads the unwinder outside any handler
        return s;
    }();
    return sig;
}

uint32_t currentThreadId()
{
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

std::string secondsText(long long ms)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(ms) / 1000.0);
    return buf;
}

std::string hex(uintptr_t v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lx", static_cast<unsigned long>(v));
    return buf;
}

}  // namespace

HangWatchdog& HangWatchdog::getInstance()
{
    static HangWatchdog instance(defaultLogPath(), Timing{});
    return instance;
}

std::string HangWatchdog::defaultLogPath()
{
    const fs::path state = Kernova::Platform::ensureStateDirectory();
    if (!state.empty()) {
        // Opening in append mode tests that the file can be written without truncating an earlier
        // log. If it fails, the data folder is tried, then a bare name in the working directory.
        std::ofstream probe(state / "hangs.log", std::ios::app);
        if (probe.is_open())
            return (state / "hangs.log").string();
    }
    const fs::path dir = Kernova::Platform::ensureDefaultDataDirectory();
    return dir.empty() ? std::string("hangs.log") : (dir / "hangs.log").string();
}

HangWatchdog::HangWatchdog(std::string logPath, Timing timing)
    : m_logPath(std::move(logPath)), m_timing(timing)
{
}

HangWatchdog::~HangWatchdog()
{
    stop();
}

void HangWatchdog::writeEntry(const char* level, const std::string& message)
{
    // Opened and closed for each entry, so nothing already written waits in a buffer if the
    // process is killed during a hang.
    std::ofstream out(m_logPath, std::ios::app | std::ios::binary);
    if (!out.is_open())
        return;
    out << '[' << Logger::getCurrentTimestamp() << "] [" << level << "] " << message << '\n';
    out.flush();
}

void HangWatchdog::start(uint32_t threadId)
{
    if (m_running.load())
        return;
    // With 0 the calling thread is the one sampled. Pings go to the application object's thread
    // whatever id is given, so the two should be the same thread.
    m_monitoredThreadId = threadId != 0 ? threadId : currentThreadId();
    // Done here so the handler is ready and the unwinder loaded before a hang needs them.
    stackSampleSignal();

    {
        std::ofstream out(m_logPath, std::ios::app | std::ios::binary);
        if (out.is_open()) {
            const std::string rule(70, '=');
            out << '\n' << rule << '\n'
                << '[' << Logger::getCurrentTimestamp() << "] Kernova Hang Watchdog Session Started\n"
                << "Target Monitored Thread ID: " << m_monitoredThreadId << " (Main GUI Thread)\n"
                << "Log File Location: " << m_logPath << '\n'
                << rule << '\n';
        }
    }
    m_pingsSent = 0;
    // Fresh counters for the new session; pings of an earlier session keep
    // their own counter.
    m_pingsAnswered = std::make_shared<std::atomic<uint64_t>>(0);
    // Set before the thread exists, because run() returns as soon as it reads false. If the thread
    // cannot be created it is reset, or later calls to start() would be ignored.
    m_running = true;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (...) {
        m_running = false;
        throw;
    }
}

void HangWatchdog::stop()
{
    // The exchange lets only one caller go on to join the thread and write the closing entry.
    if (!m_running.exchange(false))
        return;
    {
        // Taking the lock means the notification cannot fall between the watchdog's check of
        // m_running and its sleep, where it would be lost until the interval ended.
        std::lock_guard lock(m_wakeLock);
        m_wake.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    writeEntry("INFO", "Hang Watchdog stopped cleanly.");
}

void HangWatchdog::run()
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    CrashReporter::installThreadStack();
    // Each ping holds its own reference to this counter, so one still queued after stop() writes
    // to live memory and cannot affect a later session.
    const auto answered = m_pingsAnswered;
    Clock::time_point lastResponsive = Clock::now();
    Clock::time_point freezeStart = lastResponsive;
    // 0 is responsive, 1 is warned, 2 is critical. It only rises during a freeze, so each level is
    // logged at most once.
    int hangState = 0;

    while (m_running.load()) {
        {
            std::unique_lock lock(m_wakeLock);
            m_wake.wait_until(lock, Clock::now() + m_timing.pingInterval, [this] { return !m_running.load(); });
        }
        if (!m_running.load())
            return;
        const Clock::time_point now = Clock::now();
        const uint64_t pings = m_pingsSent.load();

        // Pings sent in earlier rounds are judged here, so a healthy thread has had about one
        // interval to answer. With 4 sent and 3 answered the thread is behind, and the time is
        // counted from the last round that found it caught up.
        if (answered->load() < pings) {
            const long long elapsed = duration_cast<milliseconds>(now - lastResponsive).count();
            const std::string tid = std::to_string(m_monitoredThreadId);
            if (elapsed >= m_timing.criticalAfter.count() && hangState != 2) {
                // A freeze can pass both limits between two checks and skip the warning; its start
                // is then recorded here. After a warning it is already known.
                if (hangState == 0)
                    freezeStart = lastResponsive;
                hangState = 2;
                writeEntry("CRITICAL", "APPLICATION IS NOT RESPONDING! UI Thread frozen for " + secondsText(elapsed)
                                           + "s (Exceeded the 5.00s not-responding threshold) [Thread ID: " + tid + "]"
                                           + captureMainThreadStack(m_monitoredThreadId));
            } else if (elapsed >= m_timing.warnAfter.count() && hangState == 0) {
                hangState = 1;
                freezeStart = lastResponsive;
                writeEntry("WARNING", "UI Thread unresponsiveness detected! Freeze duration: " + secondsText(elapsed)
                                          + "s [Thread ID: " + tid + "]" + captureMainThreadStack(m_monitoredThreadId));
            }
        } else {
            if (hangState != 0) {
                writeEntry("RESOLVED", "UI Thread restored to responsive state. Total freeze duration: "
                                           + secondsText(duration_cast<milliseconds>(now - freezeStart).count()) + "s");
                hangState = 0;
            }
            lastResponsive = now;
        }

        QCoreApplication* app = QCoreApplication::instance();
        if (app && m_running.load()) {
            const uint64_t next = pings + 1;
            m_pingsSent = next;
            // Queued, so it runs only when the event loop turns. Pings pile up during a freeze and
            // then run in order, which brings the counter to the newest number.
            QMetaObject::invokeMethod(app, [answered, next] { answered->store(next); }, Qt::QueuedConnection);
        }
    }
}

std::string HangWatchdog::captureMainThreadStack(uint32_t threadId)
{
    if (threadId == 0)
        return {};
    const int sig = stackSampleSignal();
    std::lock_guard lock(g_sampleMutex);
    // Cleared before the signal goes out, or the loop below would take the previous sample's count
    // as the answer.
    g_sampleCount.store(-1);
    if (::syscall(SYS_tgkill, ::getpid(), static_cast<pid_t>(threadId), sig) != 0)
        return {};
    // The handler runs as soon as the thread is scheduled, even inside a
    // blocking call; give it a bounded moment.
    int count = -1;
    // Up to 200 sleeps of 1 ms, so a thread that never runs the handler delays the watchdog by a
    // fifth of a second or slightly more, and the entry goes out without a stack.
    for (int i = 0; i < 200 && (count = g_sampleCount.load(std::memory_order_acquire)) < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (count < 0)
        return {};

    std::string text = "\n  Callstack of Main Thread during Hang:\n";
    int index = 0;
    // A full buffer of 18 frames loses the first 2 and prints 16, numbered 00 to 15.
    for (int i = kHandlerFrames; i < count && index < kMaxStackFrames; ++i, ++index) {
        const auto addr = reinterpret_cast<uintptr_t>(g_sampleFrames[i]);
        if (addr == 0)
            break;
        char idx[8];
        std::snprintf(idx, sizeof idx, "%02d", index);
        text += "    [";
        text += idx;
        text += "] 0x" + hex(addr);
        Dl_info dl{};
        // The offset from the module's load address stays the same wherever the module is loaded:
        // 0x7f0000001234 in a module based at 0x7f0000000000 prints 0x1234.
        if (::dladdr(g_sampleFrames[i], &dl) != 0 && dl.dli_fname && dl.dli_fbase)
            text += " (" + fs::path(dl.dli_fname).filename().string() + " + 0x"
                    + hex(addr - reinterpret_cast<uintptr_t>(dl.dli_fbase)) + ")";
        text += '\n';
    }
    return text;
}
