/*
 * Runs the background work on fonts one job after another: preview warm-up, then classification,
 * then fingerprint indexing. A start-up timer begins the chain and each worker's finished signal
 * leads to the next step, while a periodic idle check starts leftover work when the user is away
 * and pauses it on their return. Decisions rest on two counts of waiting fonts, taken on a
 * separate thread; a step that finds its count stale is parked and run again when a count arrives.
 * m_currentJob, the external pause and the stopped flag are shared by the steps, which check them
 * again after every delay. setUp or initialize has to supply the workers before jobs can start.
 */
#include "analysis/BackgroundJobQueue.h"

#include "analysis/FontClassificationWorker.h"
#include "analysis/FontFingerprintWorker.h"
#include "db/FontDatabase.h"
#include "platform/IdleSource.h"
#include "platform/Logger.h"
#include "render/SpecimenDatabase.h"
#include "render/SpecimenWarmupWorker.h"

#include <QByteArray>
#include <QThreadPool>

#include <algorithm>

#include <string>
#include <utility>

namespace Kernova {
namespace {

constexpr int kWarmupTargetHeight = 72;

std::string flag(bool value)
{
    return value ? "true" : "false";
}

class WarmupJob : public BackgroundJobWorker {
public:
    explicit WarmupJob(SpecimenWarmupWorker* worker) : m_worker(worker) {}
    bool isWorking() const override { return m_worker->isBusy(); }
    // The forceAll argument has no effect here: a warm-up always covers the full library.
    void start(bool) override { m_worker->startFullLibraryWarmup(QString(), kWarmupTargetHeight); }
    // The warm-up thread ends at its next check and starts again with the
    // next visible rows.
    void requestStop() override { m_worker->requestInterruption(); }
    // Unlike requestStop, which only asks, this is the call stopAll uses when the worker must have
    // ended before it goes on.
    void stopAndWait() override { m_worker->stop(); }

private:
    SpecimenWarmupWorker* m_worker;
};

class ClassificationJob : public BackgroundJobWorker {
public:
    explicit ClassificationJob(FontClassificationWorker* worker) : m_worker(worker) {}
    bool isWorking() const override { return m_worker->isWorking(); }
    // The one adapter that passes forceAll on to its worker.
    void start(bool forceAll) override { m_worker->start(forceAll); }
    void requestStop() override { m_worker->requestStop(); }
    void stopAndWait() override { m_worker->stop(); }

private:
    FontClassificationWorker* m_worker;
};

class FingerprintJob : public BackgroundJobWorker {
public:
    explicit FingerprintJob(FontFingerprintWorker* worker) : m_worker(worker) {}
    bool isWorking() const override { return m_worker->isWorking(); }
    void start(bool) override { m_worker->start(); }
    void requestStop() override { m_worker->requestStop(); }
    void stopAndWait() override { m_worker->stop(); }

private:
    FontFingerprintWorker* m_worker;
};

// Called on the counting thread, not the queue's own. It keeps only a reference, so the database
// must outlive the queue and any count still running.
class DatabaseCounts : public BackgroundWorkCounts {
public:
    explicit DatabaseCounts(FontDatabase& database) : m_database(database) {}
    int unclassifiedFontCount() override
    {
        return m_database.getUnclassifiedFontCount(FontClassificationWorker::kClassifierVersion);
    }
    int unindexedFingerprintCount() override { return m_database.getUnindexedFingerprintCount(); }

private:
    FontDatabase& m_database;
};

// Accepts null, because a queue may be set up without some of its workers.
bool working(const BackgroundJobWorker* worker)
{
    return worker && worker->isWorking();
}

// Counting tasks run here, so the queue can wait for its own tasks alone.
QThreadPool& countingPool()
{
    // Allocated and never deleted on purpose: the shared queue is a static object whose destructor
    // waits on this pool. A static pool created after the queue would be destroyed before it.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // One thread makes the counts run one after another, so two of them do not read the
        // catalogue at the same time.
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

}  // namespace

// Shortens the default timings by one factor. Pauses are rounded to the nearest millisecond and
// kept at 10 or more, so that timers do not spin: at 0.01, a pause of 1500 ms becomes 15, and one
// of 500 ms would be 5 and becomes 10. The idle threshold stays at 1 second or more, since at 0
// the user would always count as idle.
BackgroundJobTimings BackgroundJobTimings::scaledBy(double factor)
{
    factor = std::clamp(factor, 0.001, 1.0);
    const auto pause = [factor](int ms) { return std::max(10, int(ms * factor + 0.5)); };
    BackgroundJobTimings t;
    t.afterWarmupMs = pause(t.afterWarmupMs);
    t.beforeFingerprintMs = pause(t.beforeFingerprintMs);
    t.idleTickMs = pause(t.idleTickMs);
    t.afterWindowStateMs = pause(t.afterWindowStateMs);
    t.resumeAfterExternalMs = pause(t.resumeAfterExternalMs);
    t.autoStartFingerprintMs = pause(t.autoStartFingerprintMs);
    t.idleThresholdSeconds = std::max(1, int(t.idleThresholdSeconds * factor + 0.5));
    t.startupDelayFactor = factor;
    return t;
}

BackgroundJobTimings BackgroundJobTimings::fromEnvironment()
{
    const QByteArray text = qgetenv("KERNOVA_BACKGROUND_TIME_SCALE").trimmed();
    if (text.isEmpty())
        return {};
    bool ok = false;
    const double factor = text.toDouble(&ok);
    // Written as a negated range so that a NaN, which fails both comparisons, is refused as well.
    if (!ok || !(factor >= 0.001 && factor <= 1.0)) {
        logWarn("BackgroundJobQueue: KERNOVA_BACKGROUND_TIME_SCALE must be a number from 0.001 to 1; the normal "
                "timings stay.");
        return {};
    }
    const BackgroundJobTimings t = scaledBy(factor);
    logInfo("BackgroundJobQueue: Timings scaled by " + text.toStdString() + " (idle threshold "
            + std::to_string(t.idleThresholdSeconds) + " s, idle check every " + std::to_string(t.idleTickMs)
            + " ms).");
    return t;
}

BackgroundJobQueue* BackgroundJobQueue::instance()
{
    static BackgroundJobQueue queue;
    return &queue;
}

BackgroundJobQueue::BackgroundJobQueue()
{
    qRegisterMetaType<Kernova::BackgroundJobType>();
    // The start-up chain starts the idle check even before the queue is
    // given its workers (a tool using the catalogue without them): a timer
    // left at its zero interval would fire on every pass of the event loop.
    m_idleCheckTimer.setInterval(m_timings.idleTickMs);
}

BackgroundJobQueue::BackgroundJobQueue(Workers workers, std::shared_ptr<BackgroundWorkCounts> counts,
                                       std::shared_ptr<Platform::IdleSource> idle,
                                       std::function<void()> clearSpecimenCache, BackgroundJobTimings timings)
    : BackgroundJobQueue()
{
    setUp(workers, std::move(counts), std::move(idle), std::move(clearSpecimenCache), timings);
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    // Set before the wait so that no further count is started. A result already posted to this
    // object is discarded by Qt once the object is gone.
    m_stopped = true;
    // A counting task still running reports to this object.
    countingPool().waitForDone();
}

// Stores the collaborators and takes the first counts. The worker pointers are not owned here, so
// the caller keeps those objects alive; initialize does so through m_ownedAdapters.
void BackgroundJobQueue::setUp(Workers workers, std::shared_ptr<BackgroundWorkCounts> counts,
                               std::shared_ptr<Platform::IdleSource> idle, std::function<void()> clearSpecimenCache,
                               BackgroundJobTimings timings)
{
    m_workers = workers;
    m_counts = std::move(counts);
    m_idle = std::move(idle);
    m_clearSpecimenCache = std::move(clearSpecimenCache);
    m_timings = timings;
    m_idleCheckTimer.setInterval(m_timings.idleTickMs);
    // Without this, a second setUp would connect the tick twice and every timeout would run the
    // idle check twice.
    m_idleCheckTimer.disconnect(this);
    connect(&m_idleCheckTimer, &QTimer::timeout, this, &BackgroundJobQueue::onIdleCheckTick);
    // Counted at once, so the views know what waits before anything asks.
    invalidate(Count::Unclassified);
    invalidate(Count::Unindexed);
}

void BackgroundJobQueue::initialize(SpecimenWarmupWorker* warmup, FontClassificationWorker* classification,
                                    FontFingerprintWorker* fingerprint, FontDatabase& database,
                                    SpecimenDatabase& specimens)
{
    Workers workers;
    if (warmup) {
        // The adapter lives on the heap, so the raw pointer kept in `workers` stays valid when the
        // vector grows.
        m_ownedAdapters.push_back(std::make_unique<WarmupJob>(warmup));
        workers.warmup = m_ownedAdapters.back().get();
        // Queued, so the handler runs on the queue's own thread even when the worker signals from
        // another, and never in the middle of a call into the worker.
        connect(warmup, &SpecimenWarmupWorker::warmupFinished, this, &BackgroundJobQueue::onWarmupFinished,
                Qt::QueuedConnection);
    }
    if (classification) {
        m_ownedAdapters.push_back(std::make_unique<ClassificationJob>(classification));
        workers.classification = m_ownedAdapters.back().get();
        connect(classification, &FontClassificationWorker::classificationFinished, this,
                &BackgroundJobQueue::onClassificationFinished, Qt::QueuedConnection);
    }
    if (fingerprint) {
        m_ownedAdapters.push_back(std::make_unique<FingerprintJob>(fingerprint));
        workers.fingerprint = m_ownedAdapters.back().get();
        connect(fingerprint, &FontFingerprintWorker::indexingFinished, this, &BackgroundJobQueue::onFingerprintFinished,
                Qt::QueuedConnection);
    }
    // The database and the specimen store are captured by reference and must outlive this queue.
    setUp(workers, std::make_shared<DatabaseCounts>(database), Platform::makeDesktopIdleSource(),
          [&specimens] { (void)specimens.clearCache(); }, BackgroundJobTimings::fromEnvironment());
    logInfo("BackgroundJobQueue: Initialized sequential task manager (SpecimenWarmup + AI Classification + "
            "Visual Fingerprinting).");
}

void BackgroundJobQueue::later(int delayMs, void (BackgroundJobQueue::*step)())
{
    // The timer is tied to this object, so a pending step is dropped if the queue is destroyed. It
    // is not cancelled by a pause or stop; each step checks those flags when it runs.
    QTimer::singleShot(delayMs, this, step);
}

void BackgroundJobQueue::scheduleStartup(int delayMs)
{
    // Scaled like the other pauses and rounded: 3000 ms at a factor of 0.25 becomes 750.
    delayMs = int(delayMs * m_timings.startupDelayFactor + 0.5);
    logInfo("BackgroundJobQueue: Scheduling sequential startup background queue in " + std::to_string(delayMs)
            + " ms...");
    if (m_stopped)
        return;
    m_startupTimer.setSingleShot(true);
    // The timer is reused, so scheduling again moves the start instead of adding a second one, and
    // the old connection must go or the sequence would be started twice.
    m_startupTimer.disconnect(this);
    connect(&m_startupTimer, &QTimer::timeout, this, &BackgroundJobQueue::startStartupSequence);
    m_startupTimer.start(std::max(0, delayMs));
}

// Announces a job and starts its worker. The caller must have checked that the worker exists, as
// it is used here without a test. m_currentJob is set before the signals, so a directly connected
// slot already sees the new job.
void BackgroundJobQueue::startJob(BackgroundJobType job, bool forceAll)
{
    // Indexed by the value of the job type, so the order of the texts has to follow the enum.
    static const QString status[] = {QString(), QStringLiteral("Caching font previews in background..."),
                                     QStringLiteral("Analyzing font geometry with Visual AI..."),
                                     QStringLiteral("Indexing visual letterforms in background...")};
    m_currentJob = job;
    emit jobStarted(job);
    emit statusChanged(status[int(job)]);
    switch (job) {
    case BackgroundJobType::SpecimenWarmup:
        m_workers.warmup->start(false);
        break;
    case BackgroundJobType::AiClassification:
        m_workers.classification->start(forceAll);
        break;
    case BackgroundJobType::VisualFingerprinting:
        m_workers.fingerprint->start(false);
        break;
    case BackgroundJobType::None:
        break;
    }
}

void BackgroundJobQueue::startStartupSequence()
{
    if (m_stopped)
        return;
    // Started before the checks below, so leftover work is still picked up in idle time when the
    // sequence itself is deferred or skipped.
    if (!m_idleCheckTimer.isActive())
        m_idleCheckTimer.start();
    // Nothing is remembered here: resumeAfterExternalTask schedules the whole sequence again.
    if (m_externalPauseActive) {
        logInfo("BackgroundJobQueue: Startup sequence deferred due to active external scanning.");
        return;
    }
    if (m_currentJob != BackgroundJobType::None) {
        logInfo("BackgroundJobQueue: Startup sequence deferred: another job is already active.");
        return;
    }
    if (!m_workers.warmup) {
        logWarn("BackgroundJobQueue: warmupWorker is null, skipping startup sequence.");
        return;
    }
    logInfo("BackgroundJobQueue: Starting Job 1 of 2: Specimen Cache Pre-Warming...");
    // This flag is what makes onWarmupFinished go on to classification; a warm-up started by
    // rebuildSpecimenCache leaves it off and ends there.
    m_startupSequenceActive = true;
    startJob(BackgroundJobType::SpecimenWarmup, false);
}

void BackgroundJobQueue::onWarmupFinished(int total)
{
    logInfo("BackgroundJobQueue: Job 1 (Specimen Warmup) completed (" + std::to_string(total) + " items processed).");
    m_currentJob = BackgroundJobType::None;
    emit jobFinished(BackgroundJobType::SpecimenWarmup);
    if (m_externalPauseActive) {
        logInfo("BackgroundJobQueue: Next job suspended due to external task pause.");
        return;
    }
    if (m_startupSequenceActive) {
        // Cleared as soon as it is used, so a later warm-up does not set off the chain again.
        m_startupSequenceActive = false;
        logInfo("BackgroundJobQueue: Cooling down for 2000ms before Job 2 (Visual AI Classification)...");
        later(m_timings.afterWarmupMs, &BackgroundJobQueue::startClassificationJob);
        return;
    }
    emit statusChanged(QStringLiteral("Background tasks complete."));
}

// Runs after the cooling pause and again from resumeWaiting, so it tests afresh whether it may
// still start. With nothing to classify, or no classifier, it passes on to fingerprinting.
void BackgroundJobQueue::startClassificationJob()
{
    if (m_stopped || m_externalPauseActive || m_currentJob != BackgroundJobType::None)
        return;
    // An empty result means the step has been parked: resumeWaiting calls this function again once
    // a count has arrived.
    const auto unclassified = knownCount(Count::Unclassified, Waiting::ClassificationJob);
    if (!unclassified)
        return;
    if (*unclassified > 0 && m_workers.classification) {
        logInfo("BackgroundJobQueue: Starting Job 2 of 2: Gentle Background Idle Visual AI Classification...");
        startJob(BackgroundJobType::AiClassification, false);
        return;
    }
    logInfo("BackgroundJobQueue: All fonts are already classified. Checking visual fingerprints...");
    indexOrFinish();
}

// Starts fingerprinting without a cooling pause, since no classification ran just before. It
// reports the queue as complete when nothing waits or the worker is missing or busy.
void BackgroundJobQueue::indexOrFinish()
{
    if (m_stopped || m_externalPauseActive || m_currentJob != BackgroundJobType::None)
        return;
    const auto unindexed = knownCount(Count::Unindexed, Waiting::IndexOrFinish);
    if (!unindexed)
        return;
    if (*unindexed > 0 && m_workers.fingerprint && !m_workers.fingerprint->isWorking()) {
        logInfo("BackgroundJobQueue: Starting Job 3: Gentle Background Visual Fingerprint Indexing for "
                + std::to_string(*unindexed) + " fonts...");
        startJob(BackgroundJobType::VisualFingerprinting, false);
        return;
    }
    emit statusChanged(QStringLiteral("Background tasks complete."));
}

void BackgroundJobQueue::onClassificationFinished(int totalProcessed)
{
    logInfo("BackgroundJobQueue: Job 2 (Visual AI Classification) completed (" + std::to_string(totalProcessed)
            + " items processed).");
    // Cleared before the signals and the next step, because startFingerprintJob refuses to run
    // while a job is set.
    m_currentJob = BackgroundJobType::None;
    m_smartHybridActive = false;
    // The count the pass started from is out of date: an idle check waits
    // for the fresh one rather than starting another pass from it.
    invalidate(Count::Unclassified);
    emit smartHybridStateChanged();
    emit jobFinished(BackgroundJobType::AiClassification);
    if (m_externalPauseActive)
        return;
    continueAfterClassification();
}

// Decides whether fingerprinting is worth a cooling pause. It does not look at m_currentJob,
// because startFingerprintJob checks that when the pause is over.
void BackgroundJobQueue::continueAfterClassification()
{
    if (m_stopped || m_externalPauseActive)
        return;
    const auto unindexed = knownCount(Count::Unindexed, Waiting::AfterClassification);
    if (!unindexed)
        return;
    if (*unindexed > 0 && m_workers.fingerprint && !m_workers.fingerprint->isWorking()) {
        logInfo("BackgroundJobQueue: Cooling down for 1500ms before Job 3 (Visual Fingerprint Indexing)...");
        later(m_timings.beforeFingerprintMs, &BackgroundJobQueue::startFingerprintJob);
        return;
    }
    emit statusChanged(QStringLiteral("Background tasks complete."));
}

void BackgroundJobQueue::startFingerprintJob()
{
    // During the pause an idle check, a user request or an external scan may have changed the
    // state, so everything is tested again.
    if (m_stopped || m_externalPauseActive || m_currentJob != BackgroundJobType::None || !m_workers.fingerprint
        || m_workers.fingerprint->isWorking())
        return;
    const auto unindexed = knownCount(Count::Unindexed, Waiting::FingerprintJob);
    if (!unindexed || *unindexed <= 0)
        return;
    logInfo("BackgroundJobQueue: Starting Job 3: Gentle Background Visual Fingerprint Indexing for "
            + std::to_string(*unindexed) + " fonts...");
    startJob(BackgroundJobType::VisualFingerprinting, false);
}

void BackgroundJobQueue::onFingerprintFinished(int totalProcessed)
{
    logInfo("BackgroundJobQueue: Job 3 (Visual Fingerprint Indexing) completed (" + std::to_string(totalProcessed)
            + " items processed).");
    m_currentJob = BackgroundJobType::None;
    // The pass has used up the fonts that were counted; a fresh count keeps the idle check from
    // starting another pass on the old number.
    invalidate(Count::Unindexed);
    emit jobFinished(BackgroundJobType::VisualFingerprinting);
    emit statusChanged(QStringLiteral("Visual fingerprint indexing complete."));
}

// Has two halves: when the user is away it starts at most one job, classification before
// fingerprinting; when the user is active it pauses work that may yield. Called by the periodic
// timer and shortly after the window is minimized or restored.
void BackgroundJobQueue::onIdleCheckTick()
{
    if (m_stopped || m_externalPauseActive)
        return;
    // Without an idle source, or when it gives no value, the user counts as active, so only a
    // minimized window can start work.
    const int idle = m_idle ? m_idle->idleSeconds().value_or(0) : 0;
    const bool minimized = m_appMinimized.load();
    if (idle >= m_timings.idleThresholdSeconds || minimized) {
        // A worker asked to pause is busy until it says it has finished.
        if (m_currentJob != BackgroundJobType::None || working(m_workers.classification)
            || working(m_workers.fingerprint))
            return;
        // A count not known yet is asked for now and decided on a later tick.
        const auto unclassified = knownCount(Count::Unclassified, Waiting::Nothing);
        if (!unclassified)
            return;
        if (*unclassified > 0 && m_workers.classification) {
            logInfo("BackgroundJobQueue: Smart Hybrid detected idle state (idle=" + std::to_string(idle)
                    + "s, minimized=" + flag(minimized) + "). Starting background Visual AI for "
                    + std::to_string(*unclassified) + " unclassified fonts...");
            m_currentJob = BackgroundJobType::AiClassification;
            // Marks this pass as one to pause when the user returns. Passes started by the
            // start-up chain or by the user leave the flag off and run on.
            m_smartHybridActive = true;
            emit smartHybridStateChanged();
            emit jobStarted(BackgroundJobType::AiClassification);
            emit statusChanged(QStringLiteral("Smart Hybrid: Analyzing new font letterforms in background..."));
            m_workers.classification->start(false);
            return;
        }
        // Reached only when no font waits for classification or there is no classifier.
        const auto unindexed = knownCount(Count::Unindexed, Waiting::Nothing);
        if (!unindexed || *unindexed <= 0 || !m_workers.fingerprint)
            return;
        logInfo("BackgroundJobQueue: Smart Hybrid detected idle state (idle=" + std::to_string(idle)
                + "s, minimized=" + flag(minimized) + "). Starting gentle background Visual Fingerprinting for "
                + std::to_string(*unindexed) + " fonts...");
        m_currentJob = BackgroundJobType::VisualFingerprinting;
        emit jobStarted(BackgroundJobType::VisualFingerprinting);
        emit statusChanged(QStringLiteral("Smart Hybrid: Indexing font letterforms in background..."));
        m_workers.fingerprint->start(false);
        return;
    }
    if (m_smartHybridActive && m_currentJob == BackgroundJobType::AiClassification) {
        logInfo("BackgroundJobQueue: User activity detected (idle=" + std::to_string(idle)
                + "s). Pausing Smart Hybrid Visual AI worker to yield 100% CPU...");
        m_smartHybridActive = false;
        emit smartHybridStateChanged();
        if (working(m_workers.classification))
            m_workers.classification->requestStop();
        // The worker may still be winding down at this point. A later tick does not start another
        // job meanwhile, because it also asks the workers whether they are busy.
        m_currentJob = BackgroundJobType::None;
        // The interrupted pass may have finished some fonts, so the old count no longer holds.
        invalidate(Count::Unclassified);
        emit statusChanged(QStringLiteral("Smart Hybrid: Visual AI paused (user active)."));
    } else if (m_currentJob == BackgroundJobType::VisualFingerprinting) {
        logInfo("BackgroundJobQueue: User activity detected (idle=" + std::to_string(idle)
                + "s). Pausing background Visual Fingerprinting to yield 100% CPU...");
        if (working(m_workers.fingerprint))
            m_workers.fingerprint->requestStop();
        m_currentJob = BackgroundJobType::None;
        invalidate(Count::Unindexed);
        emit statusChanged(QStringLiteral("Smart Hybrid: Visual indexing paused (user active)."));
    }
}

// Asks the busy workers to stop but does not wait for them. The pause lasts until
// resumeAfterExternalTask; until then the chained steps and the idle check return at once.
void BackgroundJobQueue::pauseForExternalTask()
{
    logInfo("BackgroundJobQueue: Pausing all background tasks for external scanning...");
    m_startupSequenceActive = false;
    m_externalPauseActive = true;
    // Forgets a parked step, so a count arriving during the scan does not revive it.
    m_waiting = Waiting::Nothing;
    for (BackgroundJobWorker* worker : {m_workers.warmup, m_workers.classification, m_workers.fingerprint})
        if (working(worker))
            worker->requestStop();
    m_currentJob = BackgroundJobType::None;
}

void BackgroundJobQueue::resumeAfterExternalTask()
{
    logInfo("BackgroundJobQueue: External task finished. Resuming sequential queue...");
    if (m_stopped)
        return;
    m_externalPauseActive = false;
    // The scan stored rows: what waits is counted again before anything
    // decides by it.
    invalidate(Count::Unclassified);
    // Both counts are marked stale before the restart is scheduled, so the steps after the warm-up
    // wait for the new numbers.
    invalidate(Count::Unindexed);
    scheduleStartup(m_timings.resumeAfterExternalMs);
}

// Final stop, which blocks until the workers and the counting task have ended.
// resumeAfterExternalTask does not lift it, because it returns while m_stopped is set.
void BackgroundJobQueue::stopAll()
{
    logInfo("BackgroundJobQueue: Stopping all background workers gracefully...");
    // Comes first, so that finished signals and counts arriving during or after the shutdown start
    // nothing new.
    m_stopped = true;
    m_startupSequenceActive = false;
    m_externalPauseActive = true;
    m_waiting = Waiting::Nothing;
    m_idleCheckTimer.stop();
    m_startupTimer.stop();
    for (BackgroundJobWorker* worker : {m_workers.warmup, m_workers.classification, m_workers.fingerprint})
        if (worker)
            worker->stopAndWait();
    m_currentJob = BackgroundJobType::None;
    countingPool().waitForDone();
}

void BackgroundJobQueue::runAiClassification(bool forceAll)
{
    logInfo("BackgroundJobQueue: User requested Visual AI classification (forceAll=" + flag(forceAll) + ").");
    if (m_stopped)
        return;
    if (working(m_workers.warmup)) {
        logInfo("BackgroundJobQueue: Stopping active specimen warmup worker...");
        m_workers.warmup->requestStop();
    }
    // Ends the chain, so the stopped warm-up does not schedule a classification of its own, and
    // the next flag keeps this requested pass from being paused by user activity.
    m_startupSequenceActive = false;
    m_smartHybridActive = false;
    if (!m_workers.classification)
        return;
    m_currentJob = BackgroundJobType::AiClassification;
    emit smartHybridStateChanged();
    emit jobStarted(BackgroundJobType::AiClassification);
    emit statusChanged(QStringLiteral("Running Visual AI classification..."));
    m_workers.classification->start(forceAll);
}

// Empties the preview cache and fills it again. Running classification is asked to make way, and
// the chain flag is cleared so that the end of this warm-up reports completion instead of starting
// classification.
void BackgroundJobQueue::rebuildSpecimenCache()
{
    logInfo("BackgroundJobQueue: User requested full specimen cache rebuild.");
    if (m_stopped)
        return;
    if (working(m_workers.classification)) {
        logInfo("BackgroundJobQueue: Stopping active AI classification worker...");
        m_workers.classification->requestStop();
    }
    if (working(m_workers.warmup))
        m_workers.warmup->requestStop();
    m_startupSequenceActive = false;
    m_smartHybridActive = false;
    if (m_clearSpecimenCache)
        m_clearSpecimenCache();
    if (!m_workers.warmup)
        return;
    m_currentJob = BackgroundJobType::SpecimenWarmup;
    emit jobStarted(BackgroundJobType::SpecimenWarmup);
    emit statusChanged(QStringLiteral("Rebuilding specimen cache..."));
    m_workers.warmup->start(false);
}

void BackgroundJobQueue::setAppMinimized(bool minimized)
{
    // exchange returns the previous value, so a repeated report of the same state causes no log
    // line and no extra idle check.
    if (m_appMinimized.exchange(minimized) == minimized)
        return;
    logInfo("BackgroundJobQueue: Window minimized state changed to: " + flag(minimized));
    // Acts soon after the change instead of at the next regular tick: minimizing can start idle
    // work, restoring can pause it.
    later(m_timings.afterWindowStateMs, &BackgroundJobQueue::onIdleCheckTick);
}

void BackgroundJobQueue::onSyncedFoldersChanged()
{
    logInfo("BackgroundJobQueue: Synced folder font changes detected. Refreshing unclassified and visual fingerprint "
            "queues...");
    invalidate(Count::Unclassified);
    invalidate(Count::Unindexed);
    later(m_timings.autoStartFingerprintMs, &BackgroundJobQueue::autoStartFingerprintWorker);
}

void BackgroundJobQueue::autoStartFingerprintWorker()
{
    // Checks again at the same interval until the count is fresh, without using m_waiting, so a
    // parked step of the chain is not displaced.
    if (!m_stopped && !m_countFresh[int(Count::Unindexed)]) {
        // The count of the change is still being taken.
        later(m_timings.autoStartFingerprintMs, &BackgroundJobQueue::autoStartFingerprintWorker);
        return;
    }
    const int count = m_cachedUnindexedFingerprintCount.load();
    if (m_stopped || !m_workers.fingerprint || m_workers.fingerprint->isWorking() || count <= 0)
        return;
    logInfo("BackgroundJobQueue: Auto-starting background fingerprint worker for " + std::to_string(count)
            + " new fonts...");
    m_workers.fingerprint->start(false);
}

// A caller asks for a recount because the catalogue changed: nothing
// decides by the old count meanwhile.
void BackgroundJobQueue::refreshUnclassifiedCount()
{
    invalidate(Count::Unclassified);
}

void BackgroundJobQueue::refreshUnindexedFingerprintCount()
{
    invalidate(Count::Unindexed);
}

// Marks a count as unfit for decisions and asks for a new one. The cached number stays, so views
// can go on showing it in the meantime.
void BackgroundJobQueue::invalidate(Count which)
{
    m_countFresh[int(which)] = false;
    refresh(which);
}

void BackgroundJobQueue::refresh(Count which)
{
    if (!m_counts || m_stopped)
        return;
    // At most one count of each kind is under way: exchange returns true when one already is.
    if (m_counting[int(which)].exchange(true)) {
        // The count under way may have read the catalogue before the change
        // that asks for this one: another count follows it.
        m_recountAfter[int(which)] = true;
        return;
    }
    // The task holds its own reference, so the counter survives even if setUp replaces m_counts
    // meanwhile.
    std::shared_ptr<BackgroundWorkCounts> counts = m_counts;
    countingPool().start([this, counts, which] {
        const int value = which == Count::Unclassified ? counts->unclassifiedFontCount()
                                                       : counts->unindexedFingerprintCount();
        // The queue waits for this task before it goes away.
        QMetaObject::invokeMethod(this, [this, which, value] { countArrived(which, value); }, Qt::QueuedConnection);
    });
}

// Receives a result on the queue's thread. It has three outcomes: discarded because a change came
// during the count, retried later because it failed, or stored and announced.
void BackgroundJobQueue::countArrived(Count which, int value)
{
    const int w = int(which);
    // Must be cleared before the refresh below, which would otherwise take this finished count for
    // one still running.
    m_counting[w] = false;
    if (m_recountAfter[w].exchange(false)) {
        refresh(which);
        return;
    }
    if (value < 0) {
        // Not counted (the catalogue is not open yet, or the read failed):
        // whatever waits for the count goes on waiting, and it is taken again
        // after a pause that doubles each time, up to a minute.
        const int delay = m_retryDelayMs[w] = std::min(60000, std::max(m_timings.idleTickMs, 2 * m_retryDelayMs[w]));
        QTimer::singleShot(delay, this, [this, which] {
            // Another request may have brought a fresh count during the delay, which makes this
            // one needless.
            if (!m_stopped && !m_countFresh[int(which)])
                refresh(which);
        });
        return;
    }
    m_retryDelayMs[w] = 0;
    (which == Count::Unclassified ? m_cachedUnclassifiedCount : m_cachedUnindexedFingerprintCount) = value;
    m_countFresh[w] = true;
    if (which == Count::Unclassified)
        emit unclassifiedCountChanged();
    else
        emit unindexedFingerprintCountChanged();
    // Runs the parked step whichever count arrived; if the step needs the other one, knownCount
    // parks it again.
    resumeWaiting();
}

// Returns the count if it is fresh; otherwise asks for it and returns nothing. `then` names the
// step to run when it arrives. There is one place for a waiting step, so a later one replaces an
// earlier one, while Waiting::Nothing leaves it alone.
std::optional<int> BackgroundJobQueue::knownCount(Count which, Waiting then)
{
    if (m_countFresh[int(which)])
        return which == Count::Unclassified ? m_cachedUnclassifiedCount.load()
                                            : m_cachedUnindexedFingerprintCount.load();
    if (then != Waiting::Nothing)
        m_waiting = then;
    refresh(which);
    return std::nullopt;
}

void BackgroundJobQueue::resumeWaiting()
{
    // Emptied before the step runs, because the step may park itself again; clearing it afterwards
    // would lose that request.
    const Waiting step = std::exchange(m_waiting, Waiting::Nothing);
    switch (step) {
    case Waiting::ClassificationJob:
        startClassificationJob();
        break;
    case Waiting::IndexOrFinish:
        indexOrFinish();
        break;
    case Waiting::AfterClassification:
        continueAfterClassification();
        break;
    case Waiting::FingerprintJob:
        startFingerprintJob();
        break;
    case Waiting::Nothing:
        break;
    }
}

// For display, not for decisions. Asking while the count is stale also requests a new one, and
// unclassifiedCountChanged tells when it is there.
int BackgroundJobQueue::unclassifiedCount()
{
    // The last count while a fresh one is taken; 0 before the first.
    return knownCount(Count::Unclassified, Waiting::Nothing).value_or(std::max(0, m_cachedUnclassifiedCount.load()));
}

// Never negative, even before the first count, and does not disturb a parked step.
int BackgroundJobQueue::unindexedFingerprintCount()
{
    return knownCount(Count::Unindexed, Waiting::Nothing)
        .value_or(std::max(0, m_cachedUnindexedFingerprintCount.load()));
}

}  // namespace Kernova
