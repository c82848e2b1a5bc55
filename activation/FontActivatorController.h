#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class FontActivator;

namespace Kernova {
class ActivationWorker;
}

// The activation engine for QML ("activatorCtrl") and the staged start-up.
//
// Activation work (reading and checking font files, linking them for the
// session, writing the state files) runs on a worker thread of the
// controller's own, one job after another in the order they were asked for.
// The Q_INVOKABLE activate, deactivate and deactivate-all return at once;
// their results arrive later as signals on the GUI thread:
//  - success: activeCountChanged, then activationStateChanged(path, isActive)
//    (deactivateAll: activeCountChanged only);
//  - failure: activationFailed(path, activating, message), where `message`
//    is the engine's own text for the user ("Failed to activate font: the
//    font could not be loaded.", "System fonts are already managed by the
//    system and cannot be activated.", ...).
//
// Results pass through an object the controller owns. Destroying the
// controller cancels the worker, drops the jobs not started and joins the one
// running (bounded: a job that does not end in time is left behind, and its
// result, like that of any job outliving the controller, is dropped).
class FontActivatorController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int activeCount READ activeCount NOTIFY activeCountChanged)
public:
    // Over the activation engine the program (or a test) built.
    explicit FontActivatorController(FontActivator& engine, QObject* parent = nullptr);
    ~FontActivatorController() override;

    // The number of active fonts as of the last finished job.
    int activeCount() const;
    // True while a job is queued or running on the worker. Once false, what
    // the jobs asked for is done and their results are posted to this
    // object's thread (delivered when its event loop next runs).
    bool hasPendingWork() const;

    Q_INVOKABLE void activateFont(const QString& filePath);
    Q_INVOKABLE void deactivateFont(const QString& filePath);
    Q_INVOKABLE bool isFontActive(const QString& filePath) const;
    Q_INVOKABLE void deactivateAll();
    // Both restore the last session's fonts on the worker; activeCountChanged
    // follows when done.
    Q_INVOKABLE void restoreStartupFonts(bool force = false);
    Q_INVOKABLE void restoreStartupFontsAsync(bool force = false);

    // Runs the restore of the last session's fonts on the worker and returns
    // at once; progress (current, total) and done arrive, in order, on this
    // object's thread through queued calls.
    void restoreStartupFontsProgressive(std::function<void(int, int)> progress, std::function<void()> done,
                                        bool force, bool broadcast);

signals:
    void activeCountChanged();
    void activationStateChanged(const QString& filePath, bool isActive);
    // An activation (activating = true) or deactivation that did not happen,
    // with the engine's message for the user.
    void activationFailed(const QString& filePath, bool activating, const QString& message);

private:
    struct ResultChannel;

    // Runs `work` on the worker; what it returns runs on the GUI thread
    // afterwards, unless the controller is gone by then.
    void runOnWorker(std::function<std::function<void(FontActivatorController&)>(const std::atomic<bool>&)> work);
    void setActiveCount(int count);

    FontActivator& engine;
    int m_activeCount = 0;
    QObject* m_results = nullptr;  // child: receives the queued results
    std::shared_ptr<ResultChannel> m_channel;
    std::unique_ptr<Kernova::ActivationWorker> m_worker;
};
