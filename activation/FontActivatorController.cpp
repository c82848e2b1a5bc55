/*
 * Connects the GUI to the activation engine without blocking it: changes run as jobs on a worker
 * thread and their results come back to the GUI thread as queued calls. Each job does the engine
 * work, takes the new count of active fonts and returns a closure, which later updates the cached
 * count and emits the signals. Jobs reach the controller only through a shared channel and a
 * guarded pointer, so one that finishes after the controller is gone has no effect on it. Only the
 * query for a single font and the first count call the engine directly on the caller's thread.
 */
#include "activation/FontActivatorController.h"

#include "activation/ActivationWorker.h"
#include "activation/FontActivator.h"
#include "platform/Logger.h"

#include <QMetaObject>
#include <QPointer>

#include <mutex>

// The way back from the worker to the GUI thread. The controller clears
// `receiver` (under the lock) before it goes, so a job finishing later posts
// nothing; a result already posted is discarded with the receiver.
struct FontActivatorController::ResultChannel {
    // Guards `receiver`. It is held across the whole post, so the destructor cannot clear the
    // pointer between the test and its use.
    std::mutex mutex;
    QObject* receiver = nullptr;

    void post(std::function<void()> call)
    {
        std::lock_guard lock(mutex);
        if (receiver)
            QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
    }
};

// The first count is read from the engine right here, so activeCount is correct before any job has
// run. The receiver is a child object of the controller, which ties queued results to the
// controller's thread and lifetime.
FontActivatorController::FontActivatorController(FontActivator& activator, QObject* parent)
    : QObject(parent),
      engine(activator),
      m_activeCount(static_cast<int>(activator.getActiveFonts().size())),
      m_results(new QObject(this)),
      m_channel(std::make_shared<ResultChannel>()),
      m_worker(std::make_unique<Kernova::ActivationWorker>())
{
    m_channel->receiver = m_results;
}

// The channel is closed before the worker is shut down, so a job still finishing meanwhile posts
// nothing to an object about to be destroyed.
FontActivatorController::~FontActivatorController()
{
    {
        std::lock_guard lock(m_channel->mutex);
        m_channel->receiver = nullptr;
    }
    m_worker->shutdown();
}

int FontActivatorController::activeCount() const
{
    return m_activeCount;
}

bool FontActivatorController::hasPendingWork() const
{
    return m_worker->pending() > 0;
}

// Runs on the GUI thread, from the closures of finished jobs. The signal is emitted even if the
// count is unchanged.
void FontActivatorController::setActiveCount(int count)
{
    m_activeCount = count;
    emit activeCountChanged();
}

// `work` runs on the worker thread and must not touch the controller; the closure it returns runs
// on the GUI thread and may. An empty closure means there is nothing to report.
void FontActivatorController::runOnWorker(
    std::function<std::function<void(FontActivatorController&)>(const std::atomic<bool>&)> work)
{
    // The job holds the channel, never the controller itself; `work` holds
    // the engine, which outlives every controller.
    std::shared_ptr<ResultChannel> channel = m_channel;
    // Copied into the job but tested only inside the posted call, on the GUI thread where the
    // controller lives.
    QPointer<FontActivatorController> self(this);
    m_worker->post([channel, self, work = std::move(work)](const std::atomic<bool>& cancelled) {
        // A job cancelled before it starts is dropped without any result, so neither a signal nor
        // a completion handler follows.
        if (cancelled)
            return;
        auto apply = work(cancelled);
        if (!apply)
            return;
        channel->post([self, apply = std::move(apply)] {
            if (self)
                apply(*self);
        });
    });
}

// Returns at once; the outcome arrives later as a signal. The count is taken on the worker right
// after the change, so the GUI thread does not have to ask the engine for it.
void FontActivatorController::activateFont(const QString& filePath)
{
    FontActivator* activator = &engine;
    runOnWorker([activator, filePath](const std::atomic<bool>&) -> std::function<void(FontActivatorController&)> {
        std::string error;
        const bool ok = activator->activateFont(filePath.toStdString(), error);
        const int count = static_cast<int>(activator->getActiveFonts().size());
        const QString message = QString::fromStdString(error);
        return [ok, count, filePath, message](FontActivatorController& controller) {
            // On failure the cached count stays as it was. The flag in the signal is the state
            // that was asked for: true here, false in deactivateFont.
            if (!ok) {
                emit controller.activationFailed(filePath, true, message);
                return;
            }
            controller.setActiveCount(count);
            emit controller.activationStateChanged(filePath, true);
        };
    });
}

void FontActivatorController::deactivateFont(const QString& filePath)
{
    FontActivator* activator = &engine;
    runOnWorker([activator, filePath](const std::atomic<bool>&) -> std::function<void(FontActivatorController&)> {
        std::string error;
        const bool ok = activator->deactivateFont(filePath.toStdString(), error);
        const int count = static_cast<int>(activator->getActiveFonts().size());
        const QString message = QString::fromStdString(error);
        return [ok, count, filePath, message](FontActivatorController& controller) {
            if (!ok) {
                emit controller.activationFailed(filePath, false, message);
                return;
            }
            // The count is updated first, so slots of activationStateChanged already read the new
            // value.
            controller.setActiveCount(count);
            emit controller.activationStateChanged(filePath, false);
        };
    });
}

// Asks the engine directly on the caller's thread, so a change still waiting in the worker's queue
// does not show yet.
bool FontActivatorController::isFontActive(const QString& filePath) const
{
    return engine.isFontActive(filePath.toStdString());
}

void FontActivatorController::deactivateAll()
{
    FontActivator* activator = &engine;
    runOnWorker([activator](const std::atomic<bool>&) -> std::function<void(FontActivatorController&)> {
        activator->deactivateAll();
        const int count = static_cast<int>(activator->getActiveFonts().size());
        return [count](FontActivatorController& controller) { controller.setActiveCount(count); };
    });
}

void FontActivatorController::restoreStartupFonts(bool force)
{
    restoreStartupFontsProgressive({}, {}, force, true);
}

void FontActivatorController::restoreStartupFontsAsync(bool force)
{
    restoreStartupFontsProgressive({}, {}, force, true);
}

// `progress` and `done` may both be empty; when set they are called on the GUI thread. They share
// one queue to the same receiver, so progress calls arrive before `done`.
void FontActivatorController::restoreStartupFontsProgressive(std::function<void(int, int)> progress,
                                                             std::function<void()> done, bool force,
                                                             bool broadcast)
{
    FontActivator* activator = &engine;
    std::shared_ptr<ResultChannel> channel = m_channel;
    QPointer<FontActivatorController> self(this);
    runOnWorker([activator, channel, self, progress, done, force,
                 broadcast](const std::atomic<bool>& cancelled) -> std::function<void(FontActivatorController&)> {
        logInfo("FontActivatorController: Starting progressive font restoration in worker thread...");
        auto relay = [channel, self, progress](int current, int total) {
            if (!progress)
                return;
            channel->post([self, progress, current, total] {
                if (self)
                    progress(current, total);
            });
        };
        // The flag is handed on so that a long restore can stop between two fonts. The job still
        // returns its closure then, with the count reached so far.
        activator->restoreStartupFonts(relay, force, broadcast, &cancelled);
        const int count = static_cast<int>(activator->getActiveFonts().size());
        logInfo("FontActivatorController: Worker thread finished restoring fonts. Dispatching completion to "
                "main thread...");
        return [count, done](FontActivatorController& controller) {
            logInfo("FontActivatorController: Executing completion handler on main GUI thread.");
            controller.setActiveCount(count);
            if (done)
                done();
        };
    });
}
