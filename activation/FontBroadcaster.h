#pragma once

#include "platform/FontChangeNotifier.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>

class QTimer;

namespace Kernova {

// Announces changes of the session's fonts, coalescing requests: any number
// of requests within 120 ms of each other give one notification, 120 ms
// after the last. A pending notification is sent at once at quit, and so is
// every request made after quit began (the event loop no longer runs the
// timer): the clean-up of a quitting program is announced while the
// application object still exists. Once an application object that was
// there has gone, nothing is sent: its font database has taken fontconfig's
// configuration down with it, so a notification still pending is dropped
// (and logged); the managed folder's changed time still tells other
// applications to rescan it. Requests may come from any thread; the timer
// runs on the broadcaster's thread (the GUI thread for the shared instance).
class FontBroadcaster : public QObject {
    Q_OBJECT
public:
    static FontBroadcaster& getInstance();

    // Sends through `notifier` (the platform's fontconfig rescan by default).
    explicit FontBroadcaster(QObject* parent = nullptr,
                             std::shared_ptr<Platform::FontChangeNotifier> notifier = {});
    ~FontBroadcaster() override;
    // Sends through `notifier` from now on; the program installs its own
    // (the one that also marks its font list stale) when it links the engine.
    void setNotifier(std::shared_ptr<Platform::FontChangeNotifier> notifier);

    void requestBroadcast();
    void forceFlush();
    // While held (holds nest), requests are kept pending and nothing is
    // sent; the last release sends one notification 120 ms later when a
    // request came meanwhile. A batch of activations is announced once so.
    void hold();
    void release();

    // True while a request waits for its notification (its debounce, or the
    // last release of a hold) or a notification is being sent. Once false,
    // no notification comes without a new request.
    bool hasPendingBroadcast() const;

    static constexpr int kDebounceMs = 120;

public slots:
    void onBroadcastTimeout();

private:
    void onQuitting();
    void sendBroadcast();

    QTimer* broadcastTimer = nullptr;
    mutable std::mutex pendingMutex;
    bool broadcastPending = false;
    int holds = 0;  // under pendingMutex
    // Notifications taken from pending and not sent yet; shared with the
    // pool task that sends one, which may outlive the broadcaster.
    std::shared_ptr<std::atomic<int>> sending = std::make_shared<std::atomic<int>>(0);
    // Quit has begun: requests are sent at once.
    std::atomic<bool> quitting = false;
    // An application object existed while this broadcaster did.
    std::atomic<bool> sawApplication = false;
    std::shared_ptr<Platform::FontChangeNotifier> notifier;
    // One notification at a time, whether sent from the pool or a flush.
    // Static: a pool task may still hold it while a broadcaster is torn down.
    static inline std::mutex sendMutex;
};

}  // namespace Kernova
