#include "app/FirstSpecimenProbe.h"

#include "platform/Logger.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <atomic>
#include <memory>
#include <string>

namespace {

constexpr qint64 kWatchMs = 10000;

bool isLoadedSpecimen(const QQuickItem* item)
{
    if (!item->inherits("QQuickImage") || item->property("status").toInt() != 1 /* Image.Ready */)
        return false;
    const QUrl source = item->property("source").toUrl();
    return source.scheme() == QLatin1String("image") && source.host() == QLatin1String("fontspecimen");
}

// The loaded specimen pictures under `item` that show inside `visible` (in
// scene coordinates, narrowed by every clipping item on the way down). Runs
// while the GUI thread waits for the synchronisation, when the scene may be
// read from the render thread.
int countShownSpecimens(const QQuickItem* item, QRectF visible)
{
    if (!item->isVisible() || item->opacity() <= 0.0)
        return 0;
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (item->clip())
        visible = visible.intersected(area);
    if (visible.isEmpty())
        return 0;
    int count = isLoadedSpecimen(item) && area.intersects(visible) ? 1 : 0;
    for (const QQuickItem* child : item->childItems())
        count += countShownSpecimens(child, visible);
    return count;
}

struct ProbeState {
    QElapsedTimer watching;
    std::atomic<int> synced{0};
    int logged = 0;  // render thread only
    QMetaObject::Connection onSync;
    QMetaObject::Connection onSwap;
};

}  // namespace

void watchForFirstSpecimen(QQuickWindow* window)
{
    auto state = std::make_shared<ProbeState>();
    state->watching.start();
    state->onSync = QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [window, state] {
            if (state->watching.elapsed() > kWatchMs) {
                QObject::disconnect(state->onSync);
                QObject::disconnect(state->onSwap);
                return;
            }
            state->synced.store(
                countShownSpecimens(window->contentItem(), QRectF(0, 0, window->width(), window->height())));
        },
        Qt::DirectConnection);
    state->onSwap = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [state] {
            // Rises and drops alike: pictures that leave the screen (a
            // reset of the list) are as telling as the ones that arrive.
            const int shown = state->synced.load();
            if (shown == state->logged)
                return;
            state->logged = shown;
            logDebug("Main: " + std::to_string(shown) + " card specimens on screen.");
        },
        Qt::DirectConnection);
}
