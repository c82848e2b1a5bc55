#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWindow>

class QQuickWindow;
class QQuickCloseEvent;
Q_DECLARE_OPAQUE_POINTER(QQuickCloseEvent*)

// Receives the requests of later starts (through the single-instance guard)
// and brings the workspace window back: from the tray, from behind other
// windows or minimised. Holds the workspace window once the root-window
// set-up hands it over.
class FramelessShadowFilter : public QObject {
    Q_OBJECT
public:
    explicit FramelessShadowFilter(QObject* parent = nullptr);

    void setWindow(QWindow* window);
    QWindow* window() const { return m_window; }

    // "restore" or "toggle": both restore the window. Requests that arrive
    // before the window exists have no effect.
    void handleInstanceCommand(const QString& command);

    // Connects the window's closing to onMainWindowClosing, after the
    // document's own closing handler.
    void watchClosing(QQuickWindow* window);

private slots:
    void onWindowClosing(QQuickCloseEvent* event);

private:
    void bringBack();

    QPointer<QWindow> m_window;
    int m_restoreGeneration = 0;
};

// How long a restored window may take to appear before it is mapped afresh.
inline constexpr int kRestoreCheckMs = 400;

// Shows the window from any hidden or minimised state (keeping a maximised
// state), raises it and asks for the focus.
void bringWindowForward(QWindow* window);

// Default workspace size.
inline constexpr QSize kDefaultWorkspaceSize{1380, 880};

// The geometry the workspace opens with: `saved` when both sides are larger
// than 100 pixels, else the default size fitted to the `available` screen
// area (no smaller than `minimum`) and centred in it, never placed above or
// left of the area's origin.
QRect workspaceGeometry(const QRect& saved, const QRect& available, const QSize& minimum = QSize());

// Places, styles and shows the workspace window (nothing for a null window).
// With `present` false (a tray start) the window is placed but stays hidden.
void applyMainWindowChrome(QWindow* window, const QRect& geometry, bool present = true);

// Connected to the workspace window's visibleChanged: a window that becomes
// visible again is brought to the front.
void restyleOnVisible(QWindow* window, bool visible);

// Connected to the workspace window's closing after the document's own
// handler: a close that is still accepted quits the program; a refused one
// (close to tray) leaves it running.
void onMainWindowClosing(QObject* closeEvent);
