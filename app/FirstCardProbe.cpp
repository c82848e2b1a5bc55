#include "app/FirstCardProbe.h"

#include "catalog/FontCatalogModel.h"
#include "platform/Logger.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace {

QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

// The shown delegate of row 0 among the grid's cells (pooled cells are
// hidden).
QQuickItem* firstCell(QQuickItem* grid)
{
    auto* content = grid->property("contentItem").value<QQuickItem*>();
    if (!content)
        return nullptr;
    for (QQuickItem* cell : content->childItems()) {
        bool ok = false;
        if (cell->isVisible() && cell->property("index").toInt(&ok) == 0 && ok)
            return cell;
    }
    return nullptr;
}

// What the first card shows now, as the log line says it. Runs while the
// GUI thread waits for the synchronisation, when the scene may be read from
// the render thread.
std::string firstCardState(QQuickWindow* window, QPointer<QQuickItem>& grid)
{
    if (!grid)
        grid = findItem(window->contentItem(), QStringLiteral("fontGrid"));
    QQuickItem* cell = grid && grid->isVisible() ? firstCell(grid) : nullptr;
    QQuickItem* specimen = cell ? findItem(cell, QStringLiteral("specimen")) : nullptr;
    if (!specimen)
        return "Main: first card: none.";
    const std::string family = specimen->property("familyName").toString().toStdString();
    auto* front = specimen->property("activeImg").value<QQuickItem*>();
    const QString wanted = specimen->property("targetSource").toString();
    const bool shown = front && front->property("status").toInt() == 1 /* Image.Ready */
                       && front->opacity() > 0.0 && !wanted.isEmpty()
                       && front->property("requested").toString() == wanted
                       && front->property("source").toUrl().host() == QLatin1String("fontspecimen");
    return "Main: first card shows " + family + (shown ? " with its specimen." : " without its specimen.");
}

struct ProbeState {
    QPointer<QQuickItem> grid;  // read on the render thread during the synchronisation only
    std::mutex mutex;
    std::string synced;
    int loads = 0;        // loads applied so far (GUI thread)
    int syncedLoads = 0;  // as the last synchronisation saw them
    std::string logged;   // render thread only
    int loggedLoads = 0;  // render thread only
};

}  // namespace

void watchFirstCard(QQuickWindow* window, FontCatalogModel* model)
{
    auto state = std::make_shared<ProbeState>();
    QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [window, state] {
            std::string now = firstCardState(window, state->grid);
            std::lock_guard lock(state->mutex);
            state->synced = std::move(now);
            state->syncedLoads = state->loads;
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [state] {
            std::string shown;
            int loads = 0;
            {
                std::lock_guard lock(state->mutex);
                shown = state->synced;
                loads = state->syncedLoads;
            }
            const bool again = loads != std::exchange(state->loggedLoads, loads);
            if (shown.empty() || (shown == state->logged && !again))
                return;
            state->logged = shown;
            logDebug(shown);
        },
        Qt::DirectConnection);
    if (model) {
        QObject::connect(model, &FontCatalogModel::searchQueryChanged, window,
                         [] { logDebug("Main: search query set."); });
        // Applied on the GUI thread, which the synchronisation waits for:
        // the first frame synchronised after it shows the load's rows.
        QObject::connect(model, &FontCatalogModel::initialLoadCompleted, window, [state] {
            std::lock_guard lock(state->mutex);
            ++state->loads;
        });
    }
}
