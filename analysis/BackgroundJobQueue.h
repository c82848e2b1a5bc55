#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SpecimenDatabase;

namespace Kernova {

namespace Platform {
class IdleSource;
}

class SpecimenWarmupWorker;
class FontDatabase;
class FontClassificationWorker;
class FontFingerprintWorker;

enum class BackgroundJobType : int {
    None = 0,
    SpecimenWarmup = 1,        // Job 1
    AiClassification = 2,      // Job 2
    VisualFingerprinting = 3,  // Job 3
};

// What the queue needs of one background worker.
class BackgroundJobWorker {
public:
    virtual ~BackgroundJobWorker() = default;
    // Busy from its start until its finished signal.
    virtual bool isWorking() const = 0;
    virtual void start(bool forceAll) = 0;
    // Asks the worker to end soon; never waits.
    virtual void requestStop() = 0;
    // Asks and waits within the worker's own bound (quit only).
    virtual void stopAndWait() = 0;
};

// The two counts the queue decides by. Called on pool threads only, never
// on the GUI thread; a negative answer means "not counted": the queue asks
// again later and decides nothing by it.
class BackgroundWorkCounts {
public:
    virtual ~BackgroundWorkCounts() = default;
    virtual int unclassifiedFontCount() = 0;
    virtual int unindexedFingerprintCount() = 0;
};

// The pauses of the queue; tests scale them down.
struct BackgroundJobTimings {
    int afterWarmupMs = 2000;
    int beforeFingerprintMs = 1500;
    int idleTickMs = 2000;
    int afterWindowStateMs = 100;
    int resumeAfterExternalMs = 2000;
    int autoStartFingerprintMs = 2000;
    int idleThresholdSeconds = 90;
    // Applied to the delay `scheduleStartup` is given.
    double startupDelayFactor = 1.0;

    // Every pause and the idle threshold times `factor` (0.001 to 1); the
    // threshold stays at least one second, each pause at least 10 ms.
    static BackgroundJobTimings scaledBy(double factor);
    // The program's timings: the defaults, or scaled by the factor in the
    // environment variable "KERNOVA_BACKGROUND_TIME_SCALE" (program tests).
    static BackgroundJobTimings fromEnvironment();
};

// Decides when the background workers run, one heavy job at a time, while
// the user is away: the start-up chain (warm-up, classification, fingerprint
// indexing), Smart Hybrid (idle for 90 s or minimised; paused again on
// activity), the user's requests and the pauses around library scans.
// Lives on the GUI thread; it owns none of the workers and never waits for
// one except at quit.
class BackgroundJobQueue : public QObject {
    Q_OBJECT
public:
    struct Workers {
        BackgroundJobWorker* warmup = nullptr;
        BackgroundJobWorker* classification = nullptr;
        BackgroundJobWorker* fingerprint = nullptr;
    };

    // The process-wide queue.
    static BackgroundJobQueue* instance();

    // A queue of its own (tests): the workers' finished signals reach the
    // three finished slots, connected by the caller.
    BackgroundJobQueue(Workers workers, std::shared_ptr<BackgroundWorkCounts> counts,
                       std::shared_ptr<Platform::IdleSource> idle, std::function<void()> clearSpecimenCache,
                       BackgroundJobTimings timings = {});
    ~BackgroundJobQueue() override;

    // Hands the process-wide queue the program's workers, over the font
    // database, the desktop's idle time and the specimen cache.
    void initialize(SpecimenWarmupWorker* warmup, FontClassificationWorker* classification,
                    FontFingerprintWorker* fingerprint, FontDatabase& database, SpecimenDatabase& specimens);

    void scheduleStartup(int delayMs);
    void pauseForExternalTask();
    void resumeAfterExternalTask();
    // At quit: stops every worker within its bound; nothing starts afterwards.
    void stopAll();
    void runAiClassification(bool forceAll);
    void rebuildSpecimenCache();
    void setAppMinimized(bool minimized);
    bool isAppMinimized() const { return m_appMinimized.load(); }
    void onSyncedFoldersChanged();
    void refreshUnclassifiedCount();
    void refreshUnindexedFingerprintCount();
    // The cached counts. Each is counted in the background when the queue is
    // set up and again whenever the catalogue's rows change (a scan, a
    // folder change, a finished pass); meanwhile the last count (0 before
    // the first) is given, and reading one not known starts its count.
    int unclassifiedCount();
    int unindexedFingerprintCount();
    bool isSmartHybridActive() const { return m_smartHybridActive.load(); }
    BackgroundJobType currentJob() const { return m_currentJob; }

signals:
    void jobStarted(Kernova::BackgroundJobType job);
    void jobFinished(Kernova::BackgroundJobType job);
    void statusChanged(const QString& statusText);
    void unclassifiedCountChanged();
    void unindexedFingerprintCountChanged();
    void smartHybridStateChanged();

public slots:
    void onWarmupFinished(int total);
    void onClassificationFinished(int totalProcessed);
    void onFingerprintFinished(int totalProcessed);

private slots:
    void onIdleCheckTick();

private:
    // A step that waits for a count before it decides.
    enum class Waiting { Nothing, ClassificationJob, IndexOrFinish, AfterClassification, FingerprintJob };
    enum class Count { Unclassified, Unindexed };

    BackgroundJobQueue();
    void setUp(Workers workers, std::shared_ptr<BackgroundWorkCounts> counts, std::shared_ptr<Platform::IdleSource> idle,
               std::function<void()> clearSpecimenCache, BackgroundJobTimings timings);
    void startStartupSequence();
    void startClassificationJob();
    void indexOrFinish();
    void continueAfterClassification();
    void startFingerprintJob();
    void autoStartFingerprintWorker();
    void startJob(BackgroundJobType job, bool forceAll);
    // The count is out of date: counted again, and nothing decides by it
    // until the new one arrives.
    void invalidate(Count which);
    void refresh(Count which);
    void countArrived(Count which, int value);
    // The count when it is known; otherwise starts counting, remembers
    // `then` to run once the count arrives, and gives nothing.
    std::optional<int> knownCount(Count which, Waiting then);
    void resumeWaiting();
    void later(int delayMs, void (BackgroundJobQueue::*step)());

    Workers m_workers;
    std::shared_ptr<BackgroundWorkCounts> m_counts;
    std::shared_ptr<Platform::IdleSource> m_idle;
    std::function<void()> m_clearSpecimenCache;
    BackgroundJobTimings m_timings;
    std::vector<std::unique_ptr<BackgroundJobWorker>> m_ownedAdapters;

    BackgroundJobType m_currentJob = BackgroundJobType::None;
    bool m_startupSequenceActive = false;
    bool m_externalPauseActive = false;
    bool m_stopped = false;  // after stopAll nothing starts
    Waiting m_waiting = Waiting::Nothing;
    QTimer m_idleCheckTimer;
    // The pending start of the start-up chain: a later schedule replaces an
    // earlier one, so two schedules never run two chains.
    QTimer m_startupTimer;
    std::atomic<bool> m_appMinimized{false};
    std::atomic<bool> m_smartHybridActive{false};
    std::atomic<int> m_cachedUnclassifiedCount{-1};
    std::atomic<int> m_cachedUnindexedFingerprintCount{-1};
    std::atomic<bool> m_counting[2] = {false, false};
    std::atomic<bool> m_recountAfter[2] = {false, false};
    bool m_countFresh[2] = {false, false};  // GUI thread
    int m_retryDelayMs[2] = {0, 0};         // GUI thread
};

}  // namespace Kernova

Q_DECLARE_METATYPE(Kernova::BackgroundJobType)
