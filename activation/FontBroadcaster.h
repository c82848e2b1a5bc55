#pragma once

#include "platform/FontChangeNotifier.h"

#include <QObject>

#include <memory>
#include <mutex>

class QTimer;

namespace Kernova {

// Announces changes of the session's fonts, coalescing requests: any number
// of requests within 120 ms of each other give one notification, 120 ms
// after the last. A pending notification is sent at once at quit and at
// teardown. Requests may come from any thread; the timer runs on the
// broadcaster's thread (the GUI thread for the shared instance).
class FontBroadcaster : public QObject {
    Q_OBJECT
public:
    static FontBroadcaster& getInstance();

    // Sends through `notifier` (the platform's fontconfig rescan by default).
    explicit FontBroadcaster(QObject* parent = nullptr,
                             std::shared_ptr<Platform::FontChangeNotifier> notifier = {});
    ~FontBroadcaster() override;

    void requestBroadcast();
    void forceFlush();
    // While held (holds nest), requests are kept pending and nothing is
    // sent; the last release sends one notification 120 ms later when a
    // request came meanwhile. A batch of activations is announced once so.
    void hold();
    void release();

    static constexpr int kDebounceMs = 120;

public slots:
    void onBroadcastTimeout();

private:
    void sendBroadcast();

    QTimer* broadcastTimer = nullptr;
    std::mutex pendingMutex;
    bool broadcastPending = false;
    int holds = 0;  // under pendingMutex
    std::shared_ptr<Platform::FontChangeNotifier> notifier;
    // One notification at a time, whether sent from the pool or a flush.
    // Static: a pool task may still hold it while a broadcaster is torn down.
    static inline std::mutex sendMutex;
};

}  // namespace Kernova
