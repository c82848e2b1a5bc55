#include "app/MainWindowChrome.h"

#include "platform/Logger.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQuickWindow>
#include <QScreen>

FramelessShadowFilter::FramelessShadowFilter(QObject* parent) : QObject(parent) {}

void FramelessShadowFilter::setWindow(QWindow* window)
{
    m_window = window;
}

void FramelessShadowFilter::handleInstanceCommand(const QString& command)
{
    logInfo(("Main: Another instance asked this one to " + command + " its window.").toStdString());
    QWindow* w = m_window;
    if (!w)
        return;
    // The document's own restore knows the tray and maximised state; it runs
    // after this request has been handled.
    if (w->metaObject()->indexOfMethod("restoreFromTray()") >= 0) {
        QMetaObject::invokeMethod(w, "restoreFromTray", Qt::QueuedConnection);
        return;
    }
    if (w->windowStates() & Qt::WindowMinimized)
        w->setWindowStates(w->windowStates() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->requestActivate();
}

void FramelessShadowFilter::watchClosing(QQuickWindow* window)
{
    // The event type is private to Qt Quick: connect by signature and read
    // its "accepted" property.
    QObject::connect(window, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(onWindowClosing(QQuickCloseEvent*)));
}

void FramelessShadowFilter::onWindowClosing(QQuickCloseEvent* event)
{
    onMainWindowClosing(reinterpret_cast<QObject*>(event));
}

QRect workspaceGeometry(const QRect& saved, const QRect& screen)
{
    if (saved.isValid() && saved.width() > 100 && saved.height() > 100)
        return saved;
    const int w = kDefaultWorkspaceSize.width();
    const int h = kDefaultWorkspaceSize.height();
    const int x = std::max(0, (screen.width() - w) / 2);
    const int y = std::max(0, (screen.height() - h) / 2);
    return QRect(screen.x() + x, screen.y() + y, w, h);
}

void applyMainWindowChrome(QWindow* window, const QRect& geometry, bool present)
{
    if (!window)
        return;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect screen = primary ? primary->geometry() : QRect(0, 0, 1920, 1080);
    window->setGeometry(workspaceGeometry(geometry, screen));
    // No system caption or border: the document draws its own header and
    // moves and resizes the window through the system (startSystemMove,
    // startSystemResize).
    window->setFlags(window->flags() | Qt::Window | Qt::FramelessWindowHint);
    window->setIcon(QGuiApplication::windowIcon());
    QObject::connect(window, &QWindow::visibleChanged, window,
                     [window](bool visible) { restyleOnVisible(window, visible); });
    if (!present)
        return;
    window->show();
    window->raise();
    window->requestActivate();
    window->setCursor(Qt::ArrowCursor);
}

void restyleOnVisible(QWindow* window, bool visible)
{
    if (!window || !visible)
        return;
    if (!(window->flags() & Qt::FramelessWindowHint))
        window->setFlags(window->flags() | Qt::FramelessWindowHint);
    window->raise();
    window->requestActivate();
}

void onMainWindowClosing(QObject* closeEvent)
{
    if (closeEvent && !closeEvent->property("accepted").toBool())
        return;
    logInfo("Main window closing: exiting application...");
    QCoreApplication::quit();
}
