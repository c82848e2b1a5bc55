#include "app/MainWindowChrome.h"

#include "platform/Logger.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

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
    // after this request has been handled, and the window is then brought
    // back from whatever state that left it in.
    if (w->metaObject()->indexOfMethod("restoreFromTray()") >= 0)
        QMetaObject::invokeMethod(w, "restoreFromTray", Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, [this] { bringBack(); }, Qt::QueuedConnection);
}

void FramelessShadowFilter::bringBack()
{
    QWindow* w = m_window;
    if (!w)
        return;
    bringWindowForward(w);
    // A window the system still shows nowhere (unmapped behind Qt's back, or
    // iconified by the window manager while Qt thinks it is shown) is mapped
    // afresh once, when it has not appeared within a moment.
    const int generation = ++m_restoreGeneration;
    QTimer::singleShot(kRestoreCheckMs, this, [this, generation] {
        QWindow* win = m_window;
        if (!win || generation != m_restoreGeneration || win->isExposed())
            return;
        logWarn("Main: The restored window did not appear; showing it again.");
        win->hide();
        bringWindowForward(win);
    });
}

void bringWindowForward(QWindow* window)
{
    if (!window)
        return;
    const Qt::WindowStates states = window->windowStates();
    if (states & Qt::WindowMinimized)
        window->setWindowStates(states & ~Qt::WindowMinimized);
    if (!window->isVisible())
        window->setVisible(true);
    window->raise();
    window->requestActivate();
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

QRect workspaceGeometry(const QRect& saved, const QRect& available, const QSize& minimum)
{
    if (saved.isValid() && saved.width() > 100 && saved.height() > 100)
        return saved;
    // The default size where the screen has room for it, else the whole
    // available area (but never below the window's own minimum), centred and
    // never above or left of the area, so the caption buttons stay on screen.
    const int w = std::max(std::min(kDefaultWorkspaceSize.width(), available.width()), minimum.width());
    const int h = std::max(std::min(kDefaultWorkspaceSize.height(), available.height()), minimum.height());
    const int x = std::max(0, (available.width() - w) / 2);
    const int y = std::max(0, (available.height() - h) / 2);
    return QRect(available.x() + x, available.y() + y, w, h);
}

void applyMainWindowChrome(QWindow* window, const QRect& geometry, bool present)
{
    if (!window)
        return;
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The area without panels and docks.
    const QRect available = primary ? primary->availableGeometry() : QRect(0, 0, 1920, 1080);
    window->setGeometry(workspaceGeometry(geometry, available, window->minimumSize()));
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
