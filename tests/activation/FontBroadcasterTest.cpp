// Coalescing of change notifications.
#include "tests/activation/ActivationTestSupport.h"
#include "tests/support/TestLimits.h"

#include <QProcess>
#include <QThread>
#include <QThreadPool>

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
    QElapsedTimer sinceLast;
    for (int i = 0; i < 50; ++i) {
        broadcaster.requestBroadcast();
        sinceLast.start();
        // Ten milliseconds apart, far below the debounce even when a loaded
        // run stretches them: the spacing is what is under test.
        processEventsFor(10);
        EXPECT_EQ(notifier->count(), 0) << "request " << i;
    }
    ASSERT_TRUE(waitUntil([&] { return notifier->count() == 1; }));
    EXPECT_GE(sinceLast.elapsed(), Kernova::FontBroadcaster::kDebounceMs - 10);
    // Nothing is left pending (a flush would send it), so no later timeout
    // sends a second one.
    broadcaster.forceFlush();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(notifier->count(), 1);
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
