#include "activation/FontActivatorController.h"

#include "activation/FontActivator.h"
#include "platform/Logger.h"

#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

namespace {

// What the progressive restore hands to its pool task.
struct ProgressiveRestoreJob {
    FontActivatorController* controller;
    std::function<void(int, int)> progress;
    std::function<void()> done;
    bool force;
    bool broadcast;
};

}  // namespace

FontActivatorController::FontActivatorController(QObject* parent)
    : FontActivatorController(FontActivator::getInstance(), parent)
{
}

FontActivatorController::FontActivatorController(FontActivator& activator, QObject* parent)
    : QObject(parent), engine(activator)
{
}

int FontActivatorController::activeCount() const
{
    return static_cast<int>(engine.getActiveFonts().size());
}

bool FontActivatorController::activateFont(const QString& filePath)
{
    std::string error;
    if (!engine.activateFont(filePath.toStdString(), error))
        return false;
    emit activeCountChanged();
    emit activationStateChanged(filePath, true);
    return true;
}

bool FontActivatorController::deactivateFont(const QString& filePath)
{
    std::string error;
    if (!engine.deactivateFont(filePath.toStdString(), error))
        return false;
    emit activeCountChanged();
    emit activationStateChanged(filePath, false);
    return true;
}

bool FontActivatorController::isFontActive(const QString& filePath) const
{
    return engine.isFontActive(filePath.toStdString());
}

void FontActivatorController::deactivateAll()
{
    engine.deactivateAll();
    emit activeCountChanged();
}

void FontActivatorController::restoreStartupFonts(bool force)
{
    engine.restoreStartupFonts({}, force, true);
    emit activeCountChanged();
}

void FontActivatorController::restoreStartupFontsAsync(bool force)
{
    QThreadPool::globalInstance()->start([this, force] {
        engine.restoreStartupFonts({}, force, true);
        QTimer::singleShot(0, this, [this] { emit activeCountChanged(); });
    });
}

void FontActivatorController::restoreStartupFontsProgressive(std::function<void(int, int)> progress,
                                                             std::function<void()> done, bool force,
                                                             bool broadcast)
{
    ProgressiveRestoreJob job{this, std::move(progress), std::move(done), force, broadcast};
    QThreadPool::globalInstance()->start([job = std::move(job)] {
        logInfo("FontActivatorController: Starting progressive font restoration in worker thread...");
        FontActivatorController* controller = job.controller;
        auto relay = [controller, progress = job.progress](int current, int total) {
            if (!progress)
                return;
            QMetaObject::invokeMethod(
                controller, [progress, current, total] { progress(current, total); }, Qt::QueuedConnection);
        };
        controller->engine.restoreStartupFonts(relay, job.force, job.broadcast);
        logInfo("FontActivatorController: Worker thread finished restoring fonts. Dispatching completion to "
                "main thread...");
        QMetaObject::invokeMethod(
            controller,
            [controller, done = job.done] {
                logInfo("FontActivatorController: Executing completion handler on main GUI thread.");
                emit controller->activeCountChanged();
                if (done)
                    done();
            },
            Qt::QueuedConnection);
    });
}
