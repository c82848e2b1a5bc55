/*
 * Turns a fatal signal into a text report appended to crash.log. install prepares the path, time
 * offset, stack bounds and alternate stack in globals, then registers the handlers last, since
 * onFatalSignal depends on that state. The handler formats into a fixed buffer through Text,
 * writes the file, prints a notice to the terminal and raises the signal again with its default
 * action. An uncaught exception takes the same road: onTerminate sets a flag and aborts, and the
 * resulting SIGABRT reaches the handler. Other threads need installThreadStack for their own
 * alternate stack.
 */
#include "platform/CrashReporter.h"

#include "platform/DataPaths.h"
#include "platform/DescriptorWrites.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace CrashReporter {
namespace {

constexpr int kMaxFrames = 32;
constexpr size_t kThreadAltStackBytes = 64 * 1024;
// Each signal listed here needs its case in signalName and faultDescription, or the report calls
// it unknown.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

// Everything the handler needs is prepared outside it.
char g_reportPath[4096];
// Seconds east of UTC, fixed at install; a later change to or from summer time does not show in
// the timestamps.
long g_utcOffsetSeconds = 0;
// Stays 0 when the bounds cannot be read, which turns the stack overflow test off.
uintptr_t g_stackLow = 0;  // lowest address of the installing thread's stack
// Set by onTerminate just before the abort, read by the handler to word the SIGABRT.
std::atomic<bool> g_uncaughtException{false};
// Set by the first fatal signal and not cleared again, because the process ends afterwards.
std::atomic<bool> g_reporting{false};
// Static, so it exists before any fault and needs no allocation.
alignas(16) char g_altStack[64 * 1024];
// Kept out of the handler's frame to spare the alternate stack. First holds the report, then the
// terminal notice.
char g_report[16 * 1024];

// A small append-only text buffer for the handler (no allocation, no stdio).
struct Text {
    // Borrowed storage. Text that does not fit is dropped without an error, and no terminator is
    // written, so users must pass len along with buf.
    char* buf;
    size_t cap;
    size_t len = 0;

    void add(const char* s)
    {
        while (*s && len + 1 < cap)
            buf[len++] = *s++;
    }
    void addChar(char c)
    {
        if (len + 1 < cap)
            buf[len++] = c;
    }
    void addUnsigned(uint64_t v, int base, int minDigits, bool upper)
    {
        char tmp[32];
        int n = 0;
        const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        // Digits come out lowest first and are reversed at the end. The loop runs once even for 0,
        // so 0 prints as "0". In base 16 with minDigits 4 and upper set, 42 yields "A", "2", then
        // two zeros, and prints as "002A".
        do {
            tmp[n++] = digits[v % static_cast<uint64_t>(base)];
            v /= static_cast<uint64_t>(base);
        } while (v != 0 && n < 32);
        while (n < minDigits && n < 32)
            tmp[n++] = '0';
        while (n > 0)
            addChar(tmp[--n]);
    }
};

// Local time as YYYY-MM-DD HH:MM:SS.mmm without the time-zone machinery
// (not safe in a handler): the offset is taken at install.
void addTimestamp(Text& t)
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    int64_t secs = static_cast<int64_t>(ts.tv_sec) + g_utcOffsetSeconds;
    const int ms = static_cast<int>(ts.tv_nsec / 1000000);
    int64_t days = secs / 86400;
    int64_t rem = secs % 86400;
    // Division truncates toward zero, so a moment before 1970 leaves a negative remainder. For
    // secs = -1, days 0 and rem -1 become day -1 and second 86399.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    days += 719468;
    // Years are counted from March here, which puts the leap day last; January and February
    // therefore belong to the following calendar year. Day 0 has become 719468: era 4, doe 135080,
    // yoe 369, doy 306 and mp 10, which gives day 1, month 1 and year 369 + 1600 + 1 = 1970.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    t.addUnsigned(static_cast<uint64_t>(y), 10, 4, false);
    t.addChar('-');
    t.addUnsigned(static_cast<uint64_t>(m), 10, 2, false);
    t.addChar('-');
    t.addUnsigned(static_cast<uint64_t>(d), 10, 2, false);
    t.addChar(' ');
    t.addUnsigned(static_cast<uint64_t>(rem / 3600), 10, 2, false);
    t.addChar(':');
    t.addUnsigned(static_cast<uint64_t>((rem / 60) % 60), 10, 2, false);
    t.addChar(':');
    t.addUnsigned(static_cast<uint64_t>(rem % 60), 10, 2, false);
    t.addChar('.');
    t.addUnsigned(static_cast<uint64_t>(ms), 10, 3, false);
}

void addRule(Text& t)
{
    for (int i = 0; i < 70; ++i)
        t.addChar('=');
    t.addChar('\n');
}

uintptr_t instructionPointer(const void* uctx)
{
#if defined(__x86_64__)
    return uctx ? static_cast<uintptr_t>(static_cast<const ucontext_t*>(uctx)->uc_mcontext.gregs[REG_RIP]) : 0;
#elif defined(__aarch64__)
    return uctx ? static_cast<uintptr_t>(static_cast<const ucontext_t*>(uctx)->uc_mcontext.pc) : 0;
#else
    // On other processors the address is unknown and the report shows zeros.
    return 0;
#endif
}

// "READ from", "WRITE to" or "EXECUTE at", from the page-fault error code.
const char* accessKind(const void* uctx, uintptr_t target, uintptr_t ip)
{
#if defined(__x86_64__)
    if (uctx) {
        const auto err = static_cast<const ucontext_t*>(uctx)->uc_mcontext.gregs[REG_ERR];
        // Tested before the write bit, so a failed instruction fetch is named as such.
        if (err & 0x10)
            return "EXECUTE at";
        if (err & 0x2)
            return "WRITE to";
        return "READ from";
    }
#endif
    // Without an error code the addresses decide: if the accessed address is the instruction
    // pointer itself, fetching the instruction failed, as after a jump through a bad function
    // pointer.
    return target == ip ? "EXECUTE at" : "READ from";
}

void onFatalSignal(int sig, siginfo_t* info, void* uctx)
{
    // A fault while reporting ends the process at once.
    if (g_reporting.exchange(true)) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        // A signal is blocked while its own handler runs, so the raised one is delivered on
        // return, now with the default action. The end of this function relies on the same effect.
        return;
    }
    const int savedErrno = errno;
    const uintptr_t target = info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    const char* description = faultDescription(sig, info ? info->si_code : 0, g_uncaughtException.load());
    // A fault just below the stack is a stack overflow.
    const bool stackOverflow =
        sig == SIGSEGV && g_stackLow != 0 && target < g_stackLow + 4096 && target + 1024 * 1024 >= g_stackLow;
    // The window runs from 1 MiB below the lowest stack address to one page above it, because a
    // large frame can step well past the end. With g_stackLow 0x10000000, targets from 0x0FF00000
    // to 0x10000FFF count.
    if (stackOverflow)
        description = "Segmentation fault (stack overflow)";
    const uintptr_t ip = instructionPointer(uctx);

    Text t{g_report, sizeof g_report};
    t.addChar('\n');
    addRule(t);
    t.add("                FATAL UNHANDLED CRASH REPORT\n");
    addRule(t);
    t.add("Timestamp       : ");
    addTimestamp(t);
    t.add("\nThread ID       : ");
    t.addUnsigned(static_cast<uint64_t>(::syscall(SYS_gettid)), 10, 1, false);
    t.add("\nSignal          : ");
    t.add(signalName(sig));
    t.add(" - ");
    t.add(description);
    t.add("\nFault Address   : 0x");
    // This is the instruction that was running. The address it tried to access appears under
    // "Violation Detail".
    t.addUnsigned(ip, 16, 16, true);
    t.addChar('\n');
    // Only a fault the kernel raised has an accessed address; a signal sent
    // by a process (si_code <= 0) has none.
    if (sig == SIGSEGV && !stackOverflow && info && info->si_code > 0) {
        t.add("Violation Detail: Attempted to ");
        t.add(accessKind(uctx, target, ip));
        t.add(" address 0x");
        t.addUnsigned(target, 16, 1, false);
        t.addChar('\n');
    }
    t.add("\nStack Backtrace:\n");
    void* frames[kMaxFrames];
    // The first frames belong to this handler and the signal delivery; the faulting code follows
    // them.
    const int n = ::backtrace(frames, kMaxFrames);
    for (int i = 0; i < n; ++i) {
        const auto addr = reinterpret_cast<uintptr_t>(frames[i]);
        t.add("  [");
        t.addUnsigned(static_cast<uint64_t>(i), 10, 2, false);
        t.add("] 0x");
        t.addUnsigned(addr, 16, 16, true);
        Dl_info dl{};
        // The offset from the module's load base stays the same between runs although the base
        // moves, so it can be looked up in the binary. A base of 0x7F0000000000 and a frame at
        // 0x7F0000001234 give 0x1234.
        if (::dladdr(frames[i], &dl) != 0 && dl.dli_fname && dl.dli_fbase) {
            const char* name = dl.dli_fname;
            for (const char* p = dl.dli_fname; *p; ++p) {
                if (*p == '/')
                    name = p + 1;
            }
            t.add(" (");
            t.add(name);
            t.add(" + 0x");
            t.addUnsigned(addr - reinterpret_cast<uintptr_t>(dl.dli_fbase), 16, 1, false);
            t.addChar(')');
        }
        t.addChar('\n');
    }
    addRule(t);
    t.addChar('\n');

    // O_APPEND keeps earlier reports in the file.
    const int fd = ::open(g_reportPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)Kernova::Platform::writeAll(fd, g_report, t.len);
        ::fsync(fd);
        ::close(fd);
    }
    // No message box can be shown from here: the notice goes to the terminal.
    Text note{g_report, sizeof g_report};
    // The notice overwrites the report in g_report, so it has to be built after the report has
    // been written out.
    note.add("Kernova stopped on a fatal signal:\n\n");
    note.add(signalName(sig));
    note.add(" - ");
    note.add(description);
    note.add("\n\nA detailed crash report has been saved to:\n");
    note.add(g_reportPath);
    note.addChar('\n');
    (void)Kernova::Platform::writeAll(STDERR_FILENO, g_report, note.len);

    errno = savedErrno;
    // Let the process end with the original signal.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void onTerminate()
{
    // std::terminate for an exception nobody caught: the abort that follows
    // is reported as such.
    if (std::current_exception())
        g_uncaughtException = true;
    // Raises SIGABRT, which leads into onFatalSignal. Without a current exception, as when a
    // joinable std::thread is destroyed, the flag stays false and the report says plain "Aborted".
    std::abort();
}

// A thread's own alternate signal stack, released when the thread ends.
struct ThreadAltStack {
    std::unique_ptr<char[]> memory;
    ThreadAltStack()
        : memory(new char[kThreadAltStackBytes])
    {
        // The kernel keeps this setting per thread, so the constructor must run on the thread it
        // is meant for.
        stack_t ss{};
        ss.ss_sp = memory.get();
        ss.ss_size = kThreadAltStackBytes;
        ::sigaltstack(&ss, nullptr);
    }
    ~ThreadAltStack()
    {
        // The stack is disabled before the member `memory` is freed; in the other order a signal
        // could run on released memory.
        stack_t ss{};
        ss.ss_flags = SS_DISABLE;
        ::sigaltstack(&ss, nullptr);
    }
};

}  // namespace

void installThreadStack()
{
    // Built on the thread's first call; later calls find it in place. On the thread that ran
    // install it takes the place of g_altStack.
    thread_local ThreadAltStack stack;
    (void)stack;
}

std::string crashLogPath()
{
    static const std::string path = [] {
        const fs::path state = Kernova::Platform::ensureStateDirectory();
        if (!state.empty()) {
            // Opening for append is the test: it creates an empty crash.log when there is none and
            // leaves existing content alone.
            std::ofstream probe(state / "crash.log", std::ios::app);
            if (probe.is_open())
                return (state / "crash.log").string();
        }
        const fs::path dir = Kernova::Platform::ensureDefaultDataDirectory();
        if (dir.empty())
            return std::string("crash.log");
        return (dir / "crash.log").string();
    }();
    return path;
}

// Called inside the handler, so it returns string literals and allocates nothing. faultDescription
// keeps to the same rule.
const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    default: return "UNKNOWN_SIGNAL";
    }
}

const char* faultDescription(int signal, int siCode, bool uncaughtException)
{
    switch (signal) {
    case SIGSEGV:
        return "Segmentation fault (invalid memory read/write)";
    case SIGBUS:
        return siCode == BUS_ADRALN ? "Bus error (misaligned memory access)"
                                    : "Bus error (the mapped file or device could not be read)";
    case SIGFPE:
        // si_code narrows the fault down; codes not listed, including those of a signal sent by
        // another process, get the general wording.
        switch (siCode) {
        case FPE_INTDIV: return "Arithmetic fault (integer divide by zero)";
        case FPE_INTOVF: return "Arithmetic fault (integer overflow)";
        case FPE_FLTDIV: return "Arithmetic fault (floating-point divide by zero)";
        case FPE_FLTOVF: return "Arithmetic fault (floating-point overflow)";
        case FPE_FLTUND: return "Arithmetic fault (floating-point underflow)";
        case FPE_FLTRES: return "Arithmetic fault (floating-point inexact result)";
        case FPE_FLTSUB: return "Arithmetic fault (subscript out of range)";
        default: return "Arithmetic fault (invalid floating-point operation)";
        }
    case SIGILL:
        return (siCode == ILL_PRVOPC || siCode == ILL_PRVREG) ? "Illegal instruction (privileged instruction)"
                                                              : "Illegal instruction";
    case SIGTRAP:
        return "Trace or breakpoint trap";
    case SIGABRT:
        return uncaughtException ? "Aborted (uncaught C++ exception)" : "Aborted";
    default:
        return "Unknown fatal signal";
    }
}

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string path = crashLogPath();
        // Copied into a plain array so the handler does not touch a std::string. A path that does
        // not fit is cut, still terminated.
        std::snprintf(g_reportPath, sizeof g_reportPath, "%s", path.c_str());

        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        g_utcOffsetSeconds = local.tm_gmtoff;

        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0)
                g_stackLow = reinterpret_cast<uintptr_t>(addr);
            pthread_attr_destroy(&attr);
        }

        // backtrace() loads its unwinder on first use; do that here, not in
        // the handler.
        void* warm[2];
        ::backtrace(warm, 2);

        // After a stack overflow the normal stack has no room left for a handler, so it needs this
        // one.
        stack_t ss{};
        ss.ss_sp = g_altStack;
        ss.ss_size = sizeof g_altStack;
        ::sigaltstack(&ss, nullptr);

        struct sigaction sa{};
        sa.sa_sigaction = onFatalSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        // The other fatal signals stay deliverable during the handler, so a different fault in
        // there enters it again and meets the g_reporting test.
        sigemptyset(&sa.sa_mask);
        for (int sig : kFatalSignals)
            ::sigaction(sig, &sa, nullptr);
        std::set_terminate(onTerminate);
    });
}

}  // namespace CrashReporter
