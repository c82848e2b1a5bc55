#include "platform/HangWatchdog.h"
#include "tests/support/TestEnvironment.h"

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

// Keeps the event loop running until `text` appears in the file (bounded).
bool pumpUntil(const fs::path& log, const std::string& text, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (readTextFile(log).find(text) != std::string::npos)
            return true;
    }
    return false;
}

// The frozen GUI thread: a real block of the thread under watch.
[[gnu::noinline]] void freezeGuiThread(std::chrono::milliseconds d)
{
    std::this_thread::sleep_for(d);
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
    HangWatchdog dog(log.string(), {50ms, 250ms, 500ms});
    dog.start(0);
    ASSERT_TRUE(pumpUntil(log, "Session Started", 2000));
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(120ms);  // let a ping round complete
    QCoreApplication::processEvents();

    freezeGuiThread(380ms);
    ASSERT_TRUE(pumpUntil(log, "[RESOLVED]", 3000));
    dog.stop();
    const std::string text = readTextFile(log);
    EXPECT_EQ(count(text, "[WARNING] UI Thread unresponsiveness detected! Freeze duration: "), 1u) << text;
    EXPECT_EQ(count(text, "[CRITICAL]"), 0u) << text;
    EXPECT_EQ(count(text, "[RESOLVED] UI Thread restored to responsive state. Total freeze duration: "), 1u);
    EXPECT_NE(text.find("\n  Callstack of Main Thread during Hang:\n    [00] 0x"), std::string::npos) << text;
    EXPECT_NE(text.find("freezeGuiThread") == std::string::npos ? text.find("(test_shell_platform + 0x") : 0,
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
    ASSERT_TRUE(pumpUntil(log, "Session Started", 2000));
    std::this_thread::sleep_for(120ms);
    QCoreApplication::processEvents();

    freezeGuiThread(800ms);
    ASSERT_TRUE(pumpUntil(log, "[RESOLVED]", 3000));
    dog.stop();
    dog.stop();  // a second stop writes nothing
    const std::string text = readTextFile(log);
    EXPECT_EQ(count(text, "[WARNING]"), 1u) << text;
    EXPECT_EQ(count(text, "[CRITICAL] APPLICATION IS NOT RESPONDING! UI Thread frozen for "), 1u) << text;
    EXPECT_EQ(count(text, "[RESOLVED]"), 1u);
    EXPECT_EQ(count(text, "Callstack of Main Thread during Hang:"), 2u);
    const size_t w = text.find("[WARNING]"), c = text.find("[CRITICAL]"), r = text.find("[RESOLVED]");
    EXPECT_TRUE(w < c && c < r);
    const double total = seconds(text, "Total freeze duration: ");
    EXPECT_GE(total, 0.75);
    EXPECT_LT(total, 1.5);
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

// Real thresholds: a three-second freeze is a warning and nothing more.
TEST(HangWatchdog, ThreeSecondFreezeWithRealTiming)
{
    const fs::path log = Kernova::Test::makeTempDir("hang") / "hangs.log";
    HangWatchdog dog(log.string(), HangWatchdog::Timing{});
    dog.start(0);
    std::this_thread::sleep_for(600ms);
    QCoreApplication::processEvents();

    freezeGuiThread(3000ms);
    ASSERT_TRUE(pumpUntil(log, "[RESOLVED]", 3000));
    dog.stop();
    const std::string text = readTextFile(log);
    EXPECT_EQ(count(text, "[WARNING]"), 1u) << text;
    EXPECT_EQ(count(text, "[CRITICAL]"), 0u) << text;
    const double warnedAt = seconds(text, "Freeze duration: ");
    EXPECT_GE(warnedAt, 2.5);
    EXPECT_LT(warnedAt, 3.1);
    const double total = seconds(text, "Total freeze duration: ");
    EXPECT_GE(total, 2.9);
    EXPECT_LT(total, 3.7);
}
