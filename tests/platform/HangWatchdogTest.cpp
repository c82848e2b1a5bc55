#include "platform/HangWatchdog.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestLimits.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using Kernova::Test::readTextFile;
using namespace std::chrono_literals;

namespace {

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

// Keeps the event loop running until the watchdog's thread has written
// `text` to its log (bounded).
bool pumpUntil(const fs::path& log, const std::string& text, int timeoutMs = Kernova::Test::Limits::kAnswerMs)
{
    return Kernova::Test::waitFor([&] { return readTextFile(log).find(text) != std::string::npos; }, timeoutMs);
}

// The frozen GUI thread: a real block of the thread under watch, held until
// the watchdog has written `text` (bounded by a generous deadline). The
// thread processes no events meanwhile, so the watchdog's pings stay
// unanswered exactly as long as the freeze lasts.
[[gnu::noinline]] bool freezeGuiThreadUntil(const fs::path& log, const std::string& text,
                                            std::chrono::milliseconds deadline = std::chrono::milliseconds(
                                                Kernova::Test::Limits::kAnswerMs))
{
    return Kernova::Test::pollUntil([&] { return readTextFile(log).find(text) != std::string::npos; }, deadline);
}

double seconds(const std::string& text, const std::string& after)
{
    const std::regex re(after + R"(([0-9]+\.[0-9]{2})s)");
    std::smatch m;
    return std::regex_search(text, m, re) ? std::stod(m[1]) : -1.0;
}

}  // namespace

TEST(HangWatchdog, ShortFreezeWarnsThenResolves)
{
    const fs::path log = Kernova::Test::makeTempDir("hang") / "hangs.log";
    // The critical threshold is far away, so releasing the freeze as soon as
    // the warning is written can never also cross it.
    HangWatchdog dog(log.string(), {50ms, 250ms, 20000ms});
    dog.start(0);
    ASSERT_TRUE(pumpUntil(log, "Session Started"));

    ASSERT_TRUE(freezeGuiThreadUntil(log, "[WARNING]"));
    ASSERT_TRUE(pumpUntil(log, "[RESOLVED]"));
    dog.stop();
    const std::string text = readTextFile(log);
    EXPECT_EQ(count(text, "[WARNING] UI Thread unresponsiveness detected! Freeze duration: "), 1u) << text;
    EXPECT_EQ(count(text, "[CRITICAL]"), 0u) << text;
    EXPECT_EQ(count(text, "[RESOLVED] UI Thread restored to responsive state. Total freeze duration: "), 1u);
    EXPECT_NE(text.find("\n  Callstack of Main Thread during Hang:\n    [00] 0x"), std::string::npos) << text;
    EXPECT_NE(text.find("freezeGuiThreadUntil") == std::string::npos ? text.find("(test_shell_platform + 0x") : 0,
              std::string::npos)
        << "the stack reaches into the frozen program\n" << text;
    EXPECT_LT(text.find("[WARNING]"), text.find("[RESOLVED]"));
    EXPECT_EQ(count(text, "[INFO] Hang Watchdog stopped cleanly."), 1u);
}

TEST(HangWatchdog, LongFreezeAlsoGoesCritical)
{
    const fs::path log = Kernova::Test::makeTempDir("hang") / "hangs.log";
    HangWatchdog dog(log.string(), {50ms, 250ms, 500ms});
    dog.start(0);
    ASSERT_TRUE(pumpUntil(log, "Session Started"));

    ASSERT_TRUE(freezeGuiThreadUntil(log, "[CRITICAL]"));
    ASSERT_TRUE(pumpUntil(log, "[RESOLVED]"));
    dog.stop();
    dog.stop();  // a second stop writes nothing
    const std::string text = readTextFile(log);
    EXPECT_EQ(count(text, "[WARNING]"), 1u) << text;
    EXPECT_EQ(count(text, "[CRITICAL] APPLICATION IS NOT RESPONDING! UI Thread frozen for "), 1u) << text;
    EXPECT_EQ(count(text, "[RESOLVED]"), 1u);
    EXPECT_EQ(count(text, "Callstack of Main Thread during Hang:"), 2u);
    const size_t w = text.find("[WARNING]"), c = text.find("[CRITICAL]"), r = text.find("[RESOLVED]");
    EXPECT_TRUE(w < c && c < r);
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(\[CRITICAL\] APPLICATION IS NOT RESPONDING! UI Thread frozen for [0-9]+\.[0-9]{2}s )"
                         R"(\(Exceeded the 5\.00s not-responding threshold\) \[Thread ID: \d+\])")))
        << text;
    EXPECT_GE(seconds(text, "UI Thread frozen for "), 0.5) << text;
    EXPECT_GE(seconds(text, "Total freeze duration: "), 0.5) << text;
    EXPECT_EQ(count(text, "Hang Watchdog stopped cleanly."), 1u);
}

TEST(HangWatchdog, StartWhileRunningWritesOneBanner)
{
    const fs::path log = Kernova::Test::makeTempDir("hang") / "hangs.log";
    HangWatchdog dog(log.string(), {50ms, 250ms, 500ms});
    dog.start(0);
    dog.start(0);
    dog.stop();
    const std::string text = readTextFile(log);
    EXPECT_EQ(count(text, "Kernova Hang Watchdog Session Started"), 1u);
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(Target Monitored Thread ID: \d+ \(Main GUI Thread\)\n)")));
    EXPECT_NE(text.find("Log File Location: " + log.string() + "\n"), std::string::npos);
}

// Real thresholds: the warning comes no sooner than 2.5 s into a freeze, and
// a freeze released then is a warning and nothing more.
TEST(HangWatchdog, FreezeWithRealTimingWarnsAfterTwoAndAHalfSeconds)
{
    const fs::path log = Kernova::Test::makeTempDir("hang") / "hangs.log";
    HangWatchdog dog(log.string(), HangWatchdog::Timing{});
    dog.start(0);
    ASSERT_TRUE(pumpUntil(log, "Session Started"));

    ASSERT_TRUE(freezeGuiThreadUntil(log, "[WARNING]"));
    ASSERT_TRUE(pumpUntil(log, "[RESOLVED]"));
    dog.stop();
    const std::string text = readTextFile(log);
    EXPECT_EQ(count(text, "[WARNING]"), 1u) << text;
    EXPECT_EQ(count(text, "[CRITICAL]"), 0u) << text;
    EXPECT_GE(seconds(text, "Freeze duration: "), 2.5) << text;
    EXPECT_GE(seconds(text, "Total freeze duration: "), 2.5) << text;
}
