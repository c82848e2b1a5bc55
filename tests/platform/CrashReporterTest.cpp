/*
 * Runs a helper program that crashes in a chosen way, then checks how the process ended and what
 * its crash.log says. runChild gives each run a state folder of its own and returns the exit
 * status with the report, which the tests search for fixed lines and patterns. The last test needs
 * no child: it asks the reporter directly for its names and descriptions of signals.
 */
#include "platform/CrashReporter.h"
#include "tests/support/TestEnvironment.h"

#include <QProcess>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using Kernova::Test::readTextFile;

namespace {

// What is left of a finished helper. The report is read from the log file after the process has
// ended.
struct ChildRun {
    int exitStatus;  // QProcess::ExitStatus
    int exitCode;
    std::string report;
};

// Runs the helper with a state folder of its own, where its crash.log lands.
ChildRun runChild(const std::string& mode)
{
    const fs::path dir = Kernova::Test::makeTempDir("crash");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The reporter puts its log below this folder, so runs do not add to each other's reports or
    // to the user's own log.
    env.insert("XDG_STATE_HOME", QString::fromStdString(dir.string()));
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(KERNOVA_CRASH_CHILD), {QString::fromStdString(mode)});
    EXPECT_TRUE(p.waitForFinished(20000)) << mode;
    return {static_cast<int>(p.exitStatus()), p.exitCode(), readTextFile(dir / "Kernova" / "crash.log")};
}

}  // namespace

// Walks the report from top to bottom for several kinds of crash. A raised signal has no faulting
// access, so "segv" expects no detail line, while the real writes through a null pointer do.
TEST(CrashReporter, ReportLayout)
{
    struct Case {
        const char* mode;
        const char* codeLine;
        const char* detail;  // nullptr: no violation detail line
    };
    const Case cases[] = {
        {"segv", "Signal          : SIGSEGV - Segmentation fault (invalid memory read/write)\n", nullptr},
        {"null-write-thread", "Signal          : SIGSEGV - Segmentation fault (invalid memory read/write)\n",
         "Violation Detail: Attempted to WRITE to address 0x0\n"},
        {"deep", "Signal          : SIGSEGV - Segmentation fault (invalid memory read/write)\n",
         "Violation Detail: Attempted to WRITE to address 0x0\n"},
        {"throw", "Signal          : SIGABRT - Aborted (uncaught C++ exception)\n", nullptr},
        {"abort", "Signal          : SIGABRT - Aborted\n", nullptr},
    };
    const std::string rule(70, '=');
    for (const auto& c : cases) {
        const ChildRun run = runChild(c.mode);
        EXPECT_EQ(run.exitStatus, QProcess::CrashExit) << c.mode << ": the process still ends by its signal";
        const std::string& r = run.report;
        const std::string head = "\n" + rule + "\n                FATAL UNHANDLED CRASH REPORT\n" + rule + "\n";
        // rfind with position 0 matches only at the very start, so nothing may come before the
        // heading.
        EXPECT_EQ(r.rfind(head, 0), 0u) << c.mode << "\n" << r;
        EXPECT_TRUE(std::regex_search(r, std::regex(R"(\nTimestamp       : \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\n)")))
            << c.mode;
        EXPECT_TRUE(std::regex_search(r, std::regex(R"(\nThread ID       : \d+\n)"))) << c.mode;
        EXPECT_NE(r.find(c.codeLine), std::string::npos) << c.mode << "\n" << r;
        EXPECT_TRUE(std::regex_search(r, std::regex(R"(\nFault Address   : 0x[0-9A-F]{16}\n)"))) << c.mode;
        // The detail line must be there exactly when the case names one; a stray line fails as
        // well as a missing one.
        EXPECT_EQ(r.find("Violation Detail") != std::string::npos, c.detail != nullptr) << c.mode;
        if (c.detail) {
            EXPECT_NE(r.find(c.detail), std::string::npos) << c.mode << "\n" << r;
        }
        EXPECT_NE(r.find("\n\nStack Backtrace:\n  [00] 0x"), std::string::npos) << c.mode;
        EXPECT_TRUE(std::regex_search(r, std::regex(R"(\n  \[\d\d\] 0x[0-9A-F]{16} \(crash_child \+ 0x[0-9a-f]+\)\n)")))
            << c.mode << ": frames in the program name its file\n" << r;
        // Each frame line opens with a bracketed number, so counting the brackets bounds the
        // number of frames.
        const size_t frames = static_cast<size_t>(std::count(r.begin(), r.end(), '[')) ;
        EXPECT_LE(frames, 32u) << c.mode;
        // The last 72 characters are the closing rule of 70 and two line breaks, so the report was
        // written to its end.
        EXPECT_EQ(r.substr(r.size() - rule.size() - 2), rule + "\n\n") << c.mode;
    }
}

TEST(CrashReporter, DeepStackGivesAtMostThirtyTwoFrames)
{
    // The helper recurses from depth 100 down to 0 before it fails, far more calls than the report
    // may list. Frames count from 00, so 31 is the thirty-second and last.
    const ChildRun run = runChild("deep");
    EXPECT_NE(run.report.find("  [31] 0x"), std::string::npos) << run.report;
    EXPECT_EQ(run.report.find("  [32] 0x"), std::string::npos);
}

// A worker thread that overflows its stack is still reported, from its own
// alternate stack.
TEST(CrashReporter, StackOverflowOnAWorkerThread)
{
    // The signal handler cannot run on a stack that is used up. The helper's thread therefore
    // installs an alternate stack before it recurses.
    const ChildRun run = runChild("overflow-thread");
    EXPECT_EQ(run.exitStatus, QProcess::CrashExit);
    EXPECT_NE(run.report.find("Signal          : SIGSEGV - Segmentation fault"), std::string::npos)
        << run.report;
    EXPECT_NE(run.report.find("  [31] 0x"), std::string::npos) << run.report;
}

TEST(CrashReporter, SignalNamesAndDescriptions)
{
    // siCode tells apart faults that share a signal, such as the two divisions under SIGFPE. The
    // uncaught flag separates the two texts for SIGABRT.
    struct Case { int sig; int siCode; bool uncaught; const char* name; const char* description; };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, "SIGSEGV", "Segmentation fault (invalid memory read/write)"},
        {SIGFPE, FPE_INTDIV, false, "SIGFPE", "Arithmetic fault (integer divide by zero)"},
        {SIGFPE, FPE_FLTDIV, false, "SIGFPE", "Arithmetic fault (floating-point divide by zero)"},
        {SIGILL, ILL_ILLOPC, false, "SIGILL", "Illegal instruction"},
        {SIGILL, ILL_PRVOPC, false, "SIGILL", "Illegal instruction (privileged instruction)"},
        {SIGBUS, BUS_ADRALN, false, "SIGBUS", "Bus error (misaligned memory access)"},
        {SIGBUS, BUS_ADRERR, false, "SIGBUS", "Bus error (the mapped file or device could not be read)"},
        {SIGTRAP, 0, false, "SIGTRAP", "Trace or breakpoint trap"},
        {SIGABRT, 0, true, "SIGABRT", "Aborted (uncaught C++ exception)"},
        {SIGABRT, 0, false, "SIGABRT", "Aborted"},
    };
    for (const auto& c : cases) {
        // The functions give C strings, so the characters are compared and not the pointers.
        EXPECT_STREQ(CrashReporter::signalName(c.sig), c.name) << c.description;
        EXPECT_STREQ(CrashReporter::faultDescription(c.sig, c.siCode, c.uncaught), c.description);
    }
}
