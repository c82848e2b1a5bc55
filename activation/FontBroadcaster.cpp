#include "activation/FontBroadcaster.h"

#include "platform/FontconfigChangeNotifier.h"
#include "platform/LinkedFontSessionTable.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace Kernova {

FontBroadcaster& FontBroadcaster::getInstance()
{
    static FontBroadcaster* instance = [] {
        auto* broadcaster = new FontBroadcaster(nullptr);
        // The timer needs a thread with an event loop: whichever thread asks
        // first, the broadcaster lives on the GUI thread.
        if (QCoreApplication* app = QCoreApplication::instance())
            if (broadcaster->thread() != app->thread())
                broadcaster->moveToThread(app->thread());
        return broadcaster;
    }();
    // Torn down at exit like a function-local static, after the engine.
    static const std::unique_ptr<FontBroadcaster> owner(instance);
    return *instance;
}

FontBroadcaster::FontBroadcaster(QObject* parent,
                                 std::shared_ptr<Platform::FontChangeNotifier> changeNotifier)
    : QObject(parent), notifier(std::move(changeNotifier))
{
    if (!notifier)
        notifier = std::make_shared<Platform::FontconfigChangeNotifier>(
            Platform::LinkedFontSessionTable::defaultFolder());
    broadcastTimer = new QTimer(this);
    broadcastTimer->setSingleShot(true);
    broadcastTimer->setInterval(kDebounceMs);
    connect(broadcastTimer, &QTimer::timeout, this, &FontBroadcaster::onBroadcastTimeout);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        sawApplication = true;
        connect(app, &QCoreApplication::aboutToQuit, this, &FontBroadcaster::onQuitting, Qt::DirectConnection);
    }
}

void FontBroadcaster::setNotifier(std::shared_ptr<Platform::FontChangeNotifier> changeNotifier)
{
    std::lock_guard lock(sendMutex);
    notifier = std::move(changeNotifier);
}

void FontBroadcaster::onQuitting()
{
    quitting = true;
    forceFlush();
}

FontBroadcaster::~FontBroadcaster()
{
    forceFlush();
}

void FontBroadcaster::hold()
{
    std::lock_guard lock(pendingMutex);
    ++holds;
}

void FontBroadcaster::release()
{
    {
        std::lock_guard lock(pendingMutex);
        if (holds > 0)
            --holds;
        if (holds > 0 || !broadcastPending)
            return;
    }
    requestBroadcast();
}

void FontBroadcaster::requestBroadcast()
{
    {
        std::lock_guard lock(pendingMutex);
        broadcastPending = true;
        if (holds > 0)
            return;
    }
    // Without an application there is no event loop to run the timer: the
    // teardown flush decides about what is pending. Once quit has begun the
    // loop runs no more timers, so the request is sent now, while the
    // application (and its font database) still exists.
    if (!QCoreApplication::instance())
        return;
    sawApplication = true;
    if (quitting) {
        forceFlush();
        return;
    }
    // Restarting a running single-shot timer pushes the notification to
    // 120 ms after this request. From another thread the start is queued.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (broadcastTimer)
                broadcastTimer->start();
        },
        Qt::AutoConnection);
}

void FontBroadcaster::onBroadcastTimeout()
{
    bool pending = false;
    {
        std::lock_guard lock(pendingMutex);
        if (holds > 0)
            return;  // the last release sends it
        pending = std::exchange(broadcastPending, false);
        if (pending)
            ++*sending;
    }
    if (pending) {
        logInfo("FontBroadcaster: Announcing the font change to the session: fontconfig rescans the fonts (120ms debounce elapsed)");
        // The rescan reads every font of the managed folder: keep it off
        // the GUI thread.
        std::shared_ptr<Platform::FontChangeNotifier> current;
        {
            std::lock_guard lock(sendMutex);
            current = notifier;
        }
        QThreadPool::globalInstance()->start([keep = std::move(current), inFlight = sending] {
            {
                std::lock_guard lock(sendMutex);
                if (keep)
                    keep->notifyFontsChanged();
            }
            --*inFlight;
        });
    }
}

bool FontBroadcaster::hasPendingBroadcast() const
{
    std::lock_guard lock(pendingMutex);
    return broadcastPending || *sending > 0;
}

void FontBroadcaster::forceFlush()
{
    bool pending = false;
    {
        std::lock_guard lock(pendingMutex);
        pending = std::exchange(broadcastPending, false);
        if (pending)
            ++*sending;
    }
    // Stopping a timer is only allowed on its own thread; elsewhere the
    // timeout will find nothing pending.
    if (broadcastTimer && broadcastTimer->isActive() && QThread::currentThread() == thread())
        broadcastTimer->stop();
    if (!pending)
        return;
    struct Sent {
        std::atomic<int>& inFlight;
        ~Sent() { --inFlight; }
    } sent{*sending};
    if (sawApplication && !QCoreApplication::instance()) {
        logWarn("FontBroadcaster: The application has already ended; the last font change is not announced "
                "(fontconfig is no longer set up). Other applications see the changed font folder and rescan it.");
        return;
    }
    logInfo("FontBroadcaster: Announcing the font change to the session now: fontconfig rescans the fonts");
    sendBroadcast();
}

void FontBroadcaster::sendBroadcast()
{
    std::lock_guard lock(sendMutex);
    if (notifier)
        notifier->notifyFontsChanged();
}

}  // namespace Kernova
