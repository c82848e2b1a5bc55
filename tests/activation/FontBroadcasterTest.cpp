// Coalescing of change notifications.
#include "tests/activation/ActivationTestSupport.h"
#include "tests/support/Gate.h"
#include "tests/support/TestLimits.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Kernova::Test;

TEST(FontBroadcaster, FiftyRequestsTenMillisecondsApartGiveOneNotification)
{
    auto notifier = std::make_shared<Kernova::Platform::CountingFontChangeNotifier>();
    Kernova::FontBroadcaster broadcaster(nullptr, notifier);
    // The requests are spaced by this thread's event loop, which runs the
    // broadcaster's timer meanwhile and sleeps in its poll as the program's
    // does. The spacing is what is under test, not a wait: each request
    // must restart the debounce. A loaded run may stretch a gap to a whole
    // debounce, which rightly ends a burst; such gaps are counted.
    QElapsedTimer sinceLast;
    int debounceLongGaps = 0;
    for (int i = 0; i < 50; ++i) {
        if (sinceLast.isValid() && sinceLast.elapsed() >= Kernova::FontBroadcaster::kDebounceMs - 10)
            ++debounceLongGaps;
        broadcaster.requestBroadcast();
        sinceLast.start();
        QEventLoop spacing;
        QTimer::singleShot(10, &spacing, &QEventLoop::quit);
        spacing.exec();
    }
    // Once nothing is pending, the last notification has been sent and no
    // later timeout can send another.
    ASSERT_TRUE(waitUntil([&] { return !broadcaster.hasPendingBroadcast(); }));
    EXPECT_GE(sinceLast.elapsed(), Kernova::FontBroadcaster::kDebounceMs - 10);
    EXPECT_GE(notifier->count(), 1);
    EXPECT_LE(notifier->count(), 1 + debounceLongGaps) << debounceLongGaps << " gaps of a whole debounce";
}

TEST(FontBroadcaster, FlushSendsAtOnceAndOnlyWhenSomethingIsPending)
{
    auto notifier = std::make_shared<Kernova::Platform::CountingFontChangeNotifier>();
    Kernova::FontBroadcaster broadcaster(nullptr, notifier);
    broadcaster.forceFlush();
    EXPECT_EQ(notifier->count(), 0);

    broadcaster.requestBroadcast();
    broadcaster.forceFlush();
    EXPECT_EQ(notifier->count(), 1);
    // The flush took the pending request: the timer it started finds none.
    broadcaster.forceFlush();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(notifier->count(), 1);
}

// A caller that sees nothing pending may rely on it: no notification is
// still on its way, from the debounce, a hold, or the pool sending it.
TEST(FontBroadcaster, APendingRequestStaysPendingUntilItsNotificationHasBeenSent)
{
    // A notifier held at a gate, as a slow rescan would hold the pool.
    struct HeldNotifier final : Kernova::Platform::FontChangeNotifier {
        Gate gate;
        std::atomic<bool> entered{false};
        std::atomic<int> sent{0};
        void notifyFontsChanged() override
        {
            entered = true;
            gate.pass();
            ++sent;
        }
    };
    auto notifier = std::make_shared<HeldNotifier>();
    Kernova::FontBroadcaster broadcaster(nullptr, notifier);
    EXPECT_FALSE(broadcaster.hasPendingBroadcast());

    broadcaster.hold();
    broadcaster.requestBroadcast();
    EXPECT_TRUE(broadcaster.hasPendingBroadcast()) << "held";
    broadcaster.release();
    EXPECT_TRUE(broadcaster.hasPendingBroadcast()) << "in its debounce";
    ASSERT_TRUE(waitUntil([&] { return notifier->entered.load(); }));
    EXPECT_TRUE(broadcaster.hasPendingBroadcast()) << "being sent";
    notifier->gate.open();
    ASSERT_TRUE(waitUntil([&] { return !broadcaster.hasPendingBroadcast(); }));
    EXPECT_EQ(notifier->sent, 1);
}

TEST(FontBroadcaster, TeardownFlushesAPendingRequest)
{
    auto notifier = std::make_shared<Kernova::Platform::CountingFontChangeNotifier>();
    {
        Kernova::FontBroadcaster broadcaster(nullptr, notifier);
        broadcaster.requestBroadcast();
    }
    EXPECT_EQ(notifier->count(), 1);
}

TEST(FontBroadcaster, FiftyActivationsFromAWorkerThreadGiveOneNotification)
{
    FakeEngine f;
    std::vector<std::string> paths;
    for (int i = 0; i < 50; ++i)
        paths.push_back(f.font("batch/F" + std::to_string(i) + ".ttf"));
    std::atomic<int> activated{0};
    std::atomic<bool> failed{false};
    std::atomic<long long> longestGapMs{0};
    std::thread worker([&] {
        auto last = std::chrono::steady_clock::now();
        for (const auto& p : paths) {
            std::string error;
            failed = failed || !f.engine->activateFont(p, error);
            const auto now = std::chrono::steady_clock::now();
            const long long gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
            if (activated > 0 && gap > longestGapMs)
                longestGapMs = gap;
            last = now;
            ++activated;
            // Spread over several debounces, the burst gives one notification
            // only if each request restarts the timer; a gap of a whole
            // debounce (a loaded disk) is a second burst, skipped below.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // The broadcaster's timer runs on this (its own) thread's event loop.
    ASSERT_TRUE(waitUntil([&] { return activated == 50; }, 10000));
    worker.join();
    EXPECT_FALSE(failed);
    // Each activation syncs two state files to disk; on a loaded disk one
    // may take longer than the debounce, which rightly splits the burst.
    if (longestGapMs >= 100)
        GTEST_SKIP() << "an activation took " << longestGapMs << " ms; the burst is not one burst";
    ASSERT_TRUE(waitUntil([&] { return f.notifier->count() >= 1; }));
    f.broadcaster->forceFlush();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(f.notifier->count(), 1);
}

TEST(FontBroadcaster, TheSharedInstanceLivesOnTheGuiThreadWhoeverAsksFirst)
{
    Kernova::FontBroadcaster* shared = nullptr;
    std::thread worker([&] { shared = &Kernova::FontBroadcaster::getInstance(); });
    worker.join();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->thread(), QCoreApplication::instance()->thread());
}

// Once quit has begun the event loop runs no more timers: what the program
// still changes while it quits (a clean session's unload) is announced at
// once, from any thread and after a hold. When the application object has
// gone, its font database has taken fontconfig's set-up with it: a change
// still pending then is dropped, and the log says so.
TEST(FontBroadcaster, AtQuitRequestsAreSentAtOnceAndNothingAfterTheApplicationEnds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QString::fromLocal8Bit(KERNOVA_BROADCASTER_QUIT_CHILD), {});
    ASSERT_TRUE(child.waitForFinished(Kernova::Test::Limits::kToolMs)) << child.errorString().toStdString();
    const std::string out = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out;
    EXPECT_EQ(child.exitCode(), 0) << out;

    const std::vector<std::string> steps = {
        "pending at quit: 1",
        "requested after quit: 2",
        "requested while held: 2",
        "released: 3",
        "requested from a worker: 4",
        "pending when the application has gone: 4",
    };
    size_t from = 0;
    for (const std::string& step : steps) {
        const size_t at = out.find(step + "\n", from);
        ASSERT_NE(at, std::string::npos) << "expected \"" << step << "\" after offset " << from << " in:\n" << out;
        from = at + step.size();
    }
    EXPECT_NE(out.find("the last font change is not announced"), std::string::npos) << out;
}
