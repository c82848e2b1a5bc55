#include "analysis/BackgroundJobQueue.h"
#include "platform/IdleSource.h"
#include "tests/support/TestLimits.h"
#include "tests/support/WaitFor.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace Kernova::Test {
namespace {

using Job = BackgroundJobType;
using FinishedSlot = void (BackgroundJobQueue::*)(int);

// A worker that is busy from start until the test finishes it, and reports
// its end through the queue's slot as a real worker's queued signal does.
class FakeWorker : public BackgroundJobWorker {
public:
    explicit FakeWorker(FinishedSlot slot, bool finishesAtOnce = false) : m_slot(slot), m_finishesAtOnce(finishesAtOnce) {}
    BackgroundJobQueue* queue = nullptr;
    bool working = false;
    std::vector<bool> starts;  // forceAll of each start
    int stopRequests = 0;
    int stopWaits = 0;

    bool isWorking() const override { return working; }
    void start(bool forceAll) override
    {
        starts.push_back(forceAll);
        working = true;
        if (m_finishesAtOnce)
            finish(0);
    }
    void requestStop() override { ++stopRequests; }
    void stopAndWait() override
    {
        ++stopWaits;
        working = false;
    }
    void finish(int processed)
    {
        working = false;
        QMetaObject::invokeMethod(queue, [q = queue, slot = m_slot, processed] { (q->*slot)(processed); },
                                  Qt::QueuedConnection);
    }

private:
    FinishedSlot m_slot;
    bool m_finishesAtOnce;
};

class FakeCounts : public BackgroundWorkCounts {
public:
    std::atomic<int> unclassified{0};
    std::atomic<int> unindexed{0};
    std::atomic<int> askedOnGuiThread{0};
    // While held, a count does not answer (a slow scan of the catalogue):
    // it answers what the catalogue held when it read it.
    void hold(bool on)
    {
        {
            std::lock_guard lock(m_holdMutex);
            m_held = on;
        }
        m_holdChanged.notify_all();
    }
    int unclassifiedFontCount() override
    {
        const int read = unclassified;
        note();
        return read;
    }
    int unindexedFingerprintCount() override
    {
        const int read = unindexed;
        note();
        return read;
    }

private:
    void note()
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++askedOnGuiThread;
        std::unique_lock lock(m_holdMutex);
        m_holdChanged.wait_for(lock, std::chrono::milliseconds(Kernova::Test::Limits::kHeldMs), [this] { return !m_held; });
    }

    std::mutex m_holdMutex;
    std::condition_variable m_holdChanged;
    bool m_held = false;
};

class FakeIdle : public Platform::IdleSource {
public:
    std::atomic<int> seconds{0};
    std::atomic<int> asked{0};
    std::optional<int> idleSeconds() override
    {
        ++asked;
        return seconds.load();
    }
    const char* name() const override { return "test"; }
};

class JobQueue : public ::testing::Test {
protected:
    FakeWorker warmup{&BackgroundJobQueue::onWarmupFinished, true};
    FakeWorker classification{&BackgroundJobQueue::onClassificationFinished};
    FakeWorker fingerprint{&BackgroundJobQueue::onFingerprintFinished};
    std::shared_ptr<FakeCounts> counts = std::make_shared<FakeCounts>();
    std::shared_ptr<FakeIdle> idle = std::make_shared<FakeIdle>();
    int cacheClears = 0;
    std::unique_ptr<BackgroundJobQueue> queue;
    std::vector<Job> started;
    QStringList statuses;

    void make(bool withWarmup = true)
    {
        BackgroundJobTimings fast;
        fast.afterWarmupMs = 20;
        fast.beforeFingerprintMs = 15;
        fast.idleTickMs = 10;
        fast.afterWindowStateMs = 1;
        fast.resumeAfterExternalMs = 20;
        fast.autoStartFingerprintMs = 20;
        queue = std::make_unique<BackgroundJobQueue>(
            BackgroundJobQueue::Workers{withWarmup ? &warmup : nullptr, &classification, &fingerprint}, counts, idle,
            [this] { ++cacheClears; }, fast);
        for (FakeWorker* w : {&warmup, &classification, &fingerprint})
            w->queue = queue.get();
        QObject::connect(queue.get(), &BackgroundJobQueue::jobStarted, [this](Job job) { started.push_back(job); });
        QObject::connect(queue.get(), &BackgroundJobQueue::statusChanged,
                         [this](const QString& text) { statuses << text; });
    }

    void TearDown() override
    {
        queue.reset();
        EXPECT_EQ(counts->askedOnGuiThread.load(), 0) << "a count was queried on the GUI thread";
    }

    // Runs the event loop until every single shot due within `ms` has fired
    // (timers fire in the order they fall due).
    static bool after(int ms)
    {
        bool reached = false;
        QTimer::singleShot(ms, [&] { reached = true; });
        return waitFor([&] { return reached; }, 5000);
    }

    // Lets the queue tick `n` more times.
    bool ticks(int n)
    {
        const int until = idle->asked + n;
        return waitFor([&] { return idle->asked >= until; }, 5000);
    }
};

TEST_F(JobQueue, NothingToDoEndsAfterTheWarmUp)
{
    make();
    queue->scheduleStartup(0);
    ASSERT_TRUE(waitFor([&] { return statuses.contains("Background tasks complete."); }, 5000));
    EXPECT_EQ(started, std::vector<Job>{Job::SpecimenWarmup});
    EXPECT_EQ(statuses, QStringList({"Caching font previews in background...", "Background tasks complete."}));
    EXPECT_TRUE(classification.starts.empty());
    EXPECT_TRUE(fingerprint.starts.empty());
}

TEST_F(JobQueue, StartUpChainRunsClassificationThenIndexing)
{
    counts->unclassified = 5;
    counts->unindexed = 7;
    make();
    queue->scheduleStartup(0);
    ASSERT_TRUE(waitFor([&] { return !classification.starts.empty(); }, 5000));
    EXPECT_EQ(classification.starts, std::vector<bool>{false});
    EXPECT_EQ(queue->currentJob(), Job::AiClassification);
    EXPECT_TRUE(fingerprint.starts.empty());
    classification.finish(5);
    ASSERT_TRUE(waitFor([&] { return !fingerprint.starts.empty(); }, 5000));
    EXPECT_EQ(started, (std::vector<Job>{Job::SpecimenWarmup, Job::AiClassification, Job::VisualFingerprinting}));
    fingerprint.finish(7);
    ASSERT_TRUE(waitFor([&] { return statuses.contains("Visual fingerprint indexing complete."); }, 5000));
    EXPECT_EQ(queue->currentJob(), Job::None);
}

// A library scan at start pauses the queue while a start is pending, and its
// end schedules the start again: one chain runs, not two.
TEST_F(JobQueue, AStartUpScheduledTwiceRunsOneChain)
{
    make();
    queue->pauseForExternalTask();
    queue->scheduleStartup(30);
    queue->resumeAfterExternalTask();
    ASSERT_TRUE(waitFor([&] { return statuses.contains("Background tasks complete."); }, 5000));
    ASSERT_TRUE(ticks(6));
    EXPECT_EQ(warmup.starts.size(), 1u);
    EXPECT_EQ(statuses.count("Background tasks complete."), 1);
}

TEST_F(JobQueue, StartUpDuringAJobIsDeferredAndNotRetried)
{
    counts->unclassified = 3;
    make();
    queue->runAiClassification(true);
    EXPECT_EQ(classification.starts, std::vector<bool>{true});
    queue->scheduleStartup(0);
    ASSERT_TRUE(ticks(3));
    EXPECT_TRUE(warmup.starts.empty());
    classification.finish(3);
    ASSERT_TRUE(waitFor([&] { return queue->currentJob() == Job::None; }, 5000));
    ASSERT_TRUE(ticks(3));
    EXPECT_TRUE(warmup.starts.empty());
}

TEST_F(JobQueue, ExternalPauseStopsJobTwoAndResumeStartsOver)
{
    counts->unclassified = 5;
    counts->unindexed = 7;
    make();
    queue->scheduleStartup(0);
    ASSERT_TRUE(waitFor([&] { return !classification.starts.empty(); }, 5000));
    queue->pauseForExternalTask();
    EXPECT_EQ(classification.stopRequests, 1);
    EXPECT_EQ(classification.stopWaits, 0);  // a pause never waits for the worker
    EXPECT_EQ(queue->currentJob(), Job::None);
    classification.finish(2);
    ASSERT_TRUE(waitFor([&] { return !classification.working; }, 5000));
    counts->unclassified = 0;
    queue->resumeAfterExternalTask();
    ASSERT_TRUE(waitFor([&] { return warmup.starts.size() == 2; }, 5000));
    // The pass stopped by the pause led to no Job 3 of its own; the new
    // sequence reaches it through its own steps.
    ASSERT_TRUE(waitFor([&] { return !fingerprint.starts.empty(); }, 5000));
    EXPECT_EQ(fingerprint.starts.size(), 1u);
}

TEST_F(JobQueue, IdleForNinetySecondsStartsWorkAndActivityPausesIt)
{
    counts->unclassified = 4;
    counts->unindexed = 9;
    make(false);
    queue->scheduleStartup(0);  // no warm-up worker: only the idle check runs
    idle->seconds = 89;
    ASSERT_TRUE(ticks(5));
    EXPECT_TRUE(classification.starts.empty());
    idle->seconds = 90;
    ASSERT_TRUE(waitFor([&] { return !classification.starts.empty(); }, 5000));
    EXPECT_TRUE(queue->isSmartHybridActive());
    EXPECT_TRUE(statuses.contains("Smart Hybrid: Analyzing new font letterforms in background..."));

    idle->seconds = 0;
    ASSERT_TRUE(waitFor([&] { return classification.stopRequests == 1; }, 5000));
    EXPECT_FALSE(queue->isSmartHybridActive());
    EXPECT_EQ(statuses.last(), "Smart Hybrid: Visual AI paused (user active).");
    // Still busy until its finished signal: nothing else starts meanwhile.
    counts->unclassified = 0;
    idle->seconds = 95;
    ASSERT_TRUE(ticks(5));
    EXPECT_TRUE(fingerprint.starts.empty());
    classification.finish(1);
    ASSERT_TRUE(waitFor([&] { return !fingerprint.starts.empty(); }, 5000));
}

// The user is away while the start-up classification ends: the count it
// started with is out of date, and no idle check may start a second pass
// from it while the fresh count is still being taken.
TEST_F(JobQueue, AFinishedPassLeavesNoOutOfDateCountForTheIdleCheck)
{
    counts->unclassified = 5;
    counts->unindexed = 7;
    idle->seconds = 120;
    make();
    queue->scheduleStartup(0);
    ASSERT_TRUE(waitFor([&] { return !classification.starts.empty(); }, 5000));
    counts->unclassified = 0;
    counts->hold(true);
    classification.finish(5);
    ASSERT_TRUE(ticks(6));
    // The chain goes on to Job 3, whose count it knows; no second pass.
    EXPECT_EQ(classification.starts.size(), 1u);
    ASSERT_TRUE(waitFor([&] { return !fingerprint.starts.empty(); }, 5000));
    fingerprint.finish(7);
    counts->unindexed = 0;
    counts->hold(false);
    ASSERT_TRUE(ticks(6));
    EXPECT_EQ(classification.starts.size(), 1u);
    EXPECT_EQ(fingerprint.starts.size(), 1u);
}

TEST_F(JobQueue, MinimisingStartsAtOnceAndRestoringPausesOnlyWhatTheUserMayInterrupt)
{
    counts->unindexed = 6;
    make(false);
    queue->scheduleStartup(0);  // starts the idle check
    queue->setAppMinimized(true);
    ASSERT_TRUE(waitFor([&] { return !fingerprint.starts.empty(); }, 5000));
    queue->setAppMinimized(false);
    ASSERT_TRUE(waitFor([&] { return fingerprint.stopRequests == 1; }, 5000));
    EXPECT_EQ(statuses.last(), "Smart Hybrid: Visual indexing paused (user active).");
    fingerprint.finish(3);
    ASSERT_TRUE(waitFor([&] { return statuses.contains("Visual fingerprint indexing complete."); }, 5000));

    // A classification the start-up chain or the user began is not paused.
    counts->unclassified = 2;
    queue->runAiClassification(false);
    queue->setAppMinimized(true);
    queue->setAppMinimized(false);
    ASSERT_TRUE(ticks(2));
    EXPECT_EQ(classification.stopRequests, 0);
}

TEST_F(JobQueue, UnchangedWindowStateDoesNothing)
{
    make(false);
    queue->setAppMinimized(false);
    ASSERT_TRUE(after(20));
    EXPECT_EQ(idle->asked.load(), 0);
    queue->setAppMinimized(true);
    ASSERT_TRUE(waitFor([&] { return idle->asked == 1; }, 5000));
}

TEST_F(JobQueue, NothingStartsAfterStopAll)
{
    counts->unclassified = 3;
    counts->unindexed = 3;
    make();
    // Waits for the count's arrival: asking for it while a count runs asks
    // for another one after it.
    int told = 0;
    QObject::connect(queue.get(), &BackgroundJobQueue::unindexedFingerprintCountChanged, [&] { ++told; });
    queue->refreshUnindexedFingerprintCount();
    ASSERT_TRUE(waitFor([&] { return told > 0; }, 5000));
    ASSERT_EQ(queue->unindexedFingerprintCount(), 3);
    queue->scheduleStartup(50);
    queue->onSyncedFoldersChanged();
    queue->stopAll();
    EXPECT_EQ(warmup.stopWaits + classification.stopWaits + fingerprint.stopWaits, 3);
    queue->runAiClassification(true);
    queue->rebuildSpecimenCache();
    queue->setAppMinimized(true);
    idle->seconds = 200;
    ASSERT_TRUE(after(120));  // past every pending start (50 ms start-up, 20 ms auto-start)
    EXPECT_TRUE(warmup.starts.empty());
    EXPECT_TRUE(classification.starts.empty());
    EXPECT_TRUE(fingerprint.starts.empty());
    EXPECT_EQ(cacheClears, 0);
}

TEST_F(JobQueue, FolderChangeAutoStartsIndexingFromTheFreshCount)
{
    counts->unindexed = 12;
    make();
    queue->onSyncedFoldersChanged();
    ASSERT_TRUE(waitFor([&] { return !fingerprint.starts.empty(); }, 5000));
    EXPECT_EQ(queue->currentJob(), Job::None);  // an auto-start sets no job
    EXPECT_TRUE(started.empty());
}

// The first start: the queue counts an empty catalogue, then the library
// scan stores the fonts. The start-up chain that follows the scan decides by
// a fresh count, also when a count under way had read the catalogue before
// the scan stored its rows.
TEST_F(JobQueue, AScanThatStoredRowsIsCountedBeforeTheChainDecides)
{
    for (const bool countUnderWay : {false, true}) {
        SCOPED_TRACE(countUnderWay ? "a count under way during the scan" : "a count taken before the scan");
        counts->unclassified = 0;
        classification.starts.clear();
        classification.working = false;
        make();
        int told = 0;
        QObject::connect(queue.get(), &BackgroundJobQueue::unclassifiedCountChanged, [&] { ++told; });
        if (countUnderWay) {
            counts->hold(true);
            queue->refreshUnclassifiedCount();
        } else {
            ASSERT_TRUE(waitFor([&] { return told > 0; }, 5000));
            EXPECT_EQ(queue->unclassifiedCount(), 0);
        }
        queue->pauseForExternalTask();
        counts->unclassified = 2600;  // the scan's rows
        queue->resumeAfterExternalTask();
        counts->hold(false);
        ASSERT_TRUE(waitFor([&] { return !classification.starts.empty(); }, 5000));
        EXPECT_EQ(queue->unclassifiedCount(), 2600);
        EXPECT_FALSE(statuses.contains("Background tasks complete.")) << statuses.join(" | ").toStdString();
        queue.reset();
        statuses.clear();
    }
}

// The views learn the count without asking first: the queue counts when it
// is set up, and tells when the count arrives.
TEST_F(JobQueue, TheUnclassifiedCountArrivesWithoutBeingAsked)
{
    counts->unclassified = 1932;
    make();
    int told = 0;
    QObject::connect(queue.get(), &BackgroundJobQueue::unclassifiedCountChanged, [&] { ++told; });
    ASSERT_TRUE(waitFor([&] { return told > 0; }, 5000));
    EXPECT_EQ(queue->unclassifiedCount(), 1932);
}

// A catalogue not open yet is not counted as empty: the chain waits, and the
// count is taken again until it answers.
TEST_F(JobQueue, ACountThatCouldNotBeTakenIsTakenAgainAndDecidesNothing)
{
    counts->unclassified = -1;
    make();
    queue->scheduleStartup(0);
    ASSERT_TRUE(waitFor([&] { return !warmup.starts.empty(); }, 5000));
    ASSERT_TRUE(after(60));
    EXPECT_TRUE(classification.starts.empty());
    EXPECT_FALSE(statuses.contains("Background tasks complete."));
    counts->unclassified = 12;
    ASSERT_TRUE(waitFor([&] { return !classification.starts.empty(); }, 5000));
}

TEST_F(JobQueue, CacheRebuildStopsClassificationAndWarmsUp)
{
    counts->unclassified = 3;
    make();
    queue->runAiClassification(false);
    queue->rebuildSpecimenCache();
    EXPECT_EQ(classification.stopRequests, 1);
    EXPECT_EQ(cacheClears, 1);
    EXPECT_EQ(warmup.starts.size(), 1u);
    ASSERT_TRUE(waitFor([&] { return statuses.contains("Background tasks complete."); }, 5000));
}

}  // namespace
}  // namespace Kernova::Test

// The process-wide queue before the program hands it its workers, as a
// tool or test that uses the catalogue without them leaves it: once its
// start-up has run, the GUI thread's event loop has nothing to deliver until
// the queue's next idle check, seconds away, instead of a timer event on
// every pass.
TEST(ProcessWideJobQueue, NotSetUpLeavesTheEventLoopNothingToDo)
{
    BackgroundJobQueue* queue = BackgroundJobQueue::instance();
    queue->scheduleStartup(0);
    QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    // Passes that do not wait: the first deliver the start-up's zero delay.
    int busyPasses = 0;
    for (int pass = 0; pass < 1000; ++pass)
        if (loop->processEvents(QEventLoop::AllEvents))
            ++busyPasses;
    queue->stopAll();
    EXPECT_LE(busyPasses, 10);
}

// The program's own timings come from the environment only when it names a
// factor the queue can use; anything else keeps the real pauses.
TEST(JobQueueTimings, EnvironmentScalesEveryPauseOrLeavesThemAlone)
{
    struct Row {
        const char* value;
        int idleThresholdSeconds;
        int idleTickMs;
        int afterWarmupMs;
        double startupDelayFactor;
    };
    const Row rows[] = {
        {"", 90, 2000, 2000, 1.0},        {"0.05", 5, 100, 100, 0.05}, {" 0.5 ", 45, 1000, 1000, 0.5},
        {"0.001", 1, 10, 10, 0.001},      {"0", 90, 2000, 2000, 1.0},  {"2", 90, 2000, 2000, 1.0},
        {"fast", 90, 2000, 2000, 1.0},    {"nan", 90, 2000, 2000, 1.0},
    };
    const QByteArray saved = qgetenv("KERNOVA_BACKGROUND_TIME_SCALE");
    for (const Row& row : rows) {
        qputenv("KERNOVA_BACKGROUND_TIME_SCALE", row.value);
        const Kernova::BackgroundJobTimings t = Kernova::BackgroundJobTimings::fromEnvironment();
        EXPECT_EQ(t.idleThresholdSeconds, row.idleThresholdSeconds) << row.value;
        EXPECT_EQ(t.idleTickMs, row.idleTickMs) << row.value;
        EXPECT_EQ(t.afterWarmupMs, row.afterWarmupMs) << row.value;
        EXPECT_DOUBLE_EQ(t.startupDelayFactor, row.startupDelayFactor) << row.value;
    }
    if (saved.isNull())
        qunsetenv("KERNOVA_BACKGROUND_TIME_SCALE");
    else
        qputenv("KERNOVA_BACKGROUND_TIME_SCALE", saved);
}
