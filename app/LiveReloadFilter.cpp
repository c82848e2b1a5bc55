/*
 * Rebuilds the QML user interface when F5 is pressed. The filter swallows the key and calls
 * reload, which deletes the present roots, clears the component cache, loads the document again
 * and points the start-up context at the new window. The context is optional, and the window's
 * geometry is carried across.
 */
#include "app/LiveReloadFilter.h"

#include "app/MainWindowChrome.h"
#include "app/StartupContext.h"
#include "platform/Logger.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

LiveReloadFilter::LiveReloadFilter(QQmlApplicationEngine* engine, QUrl documentUrl, StartupContext* context,
                                   QObject* parent)
    : QObject(parent), m_engine(engine), m_url(std::move(documentUrl)), m_context(context)
{
    // A default that callers can replace or empty; reload tests it before calling.
    showReloadError = [] {
        QMessageBox::critical(nullptr, QStringLiteral("Kernova Live Reload Error"),
                              QStringLiteral("Live QML hot-reload failed!\n\nPlease inspect debug.log for QML "
                                             "syntax errors."));
    };
}

bool LiveReloadFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F5)
        return QObject::eventFilter(watched, event);
    reload();
    // The reload may have deleted the watched object, so the event must stop here and not travel
    // on to it.
    return true;
}

void LiveReloadFilter::reload()
{
    logInfo("[Live QML] F5 pressed: Hot-reloading QML from disk...");
    QRect remembered;
    // The workspace created by the staged start-up is not one of the
    // engine's root objects; it is replaced like them.
    QList<QObject*> roots = m_engine->rootObjects();
    // The contains test keeps a workspace that is also an engine root from being deleted twice.
    if (m_context && m_context->workspaceRoot && !roots.contains(m_context->workspaceRoot.data()))
        roots.prepend(m_context->workspaceRoot.data());
    for (QObject* root : roots) {
        // Read before the delete. With several windows the last one's geometry wins, and with none
        // the rectangle stays null.
        if (auto* w = qobject_cast<QQuickWindow*>(root))
            remembered = w->geometry();
        delete root;
    }
    // Without this the engine could reuse the components it has already compiled and miss the
    // edits on disk.
    m_engine->clearComponentCache();
    if (m_context)
        m_context->savedGeometry = remembered;

    m_engine->load(m_url);
    const QList<QObject*> now = m_engine->rootObjects();
    if (now.isEmpty()) {
        logError("[Live QML] Hot-reload failed: QQmlApplicationEngine could not create root object from: "
                 + m_url.toString().toStdString());
        if (showReloadError)
            showReloadError();
        return;
    }
    if (auto* w = qobject_cast<QQuickWindow*>(now.first())) {
        if (m_context) {
            m_context->mainWindow = w;
            // The filter still refers to the deleted window, so it is moved to the new one.
            if (m_context->shadowFilter) {
                m_context->shadowFilter->setWindow(w);
                m_context->shadowFilter->watchClosing(w);
            }
        }
        applyMainWindowChrome(w, remembered);
        logInfo("[Live QML] Hot-reload succeeded: Window re-initialized and presented to GUI.");
    }
}
