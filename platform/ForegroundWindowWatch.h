#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <sys/types.h>

// Which process owns the window the user is working in. On an X11 session
// it follows the root window's _NET_ACTIVE_WINDOW through Qt's own X
// connection and reads the active window's _NET_WM_PID. Elsewhere (a Wayland
// session, no window manager to set the property) there is no foreground
// window to follow, and start() says so by returning false.
class ForegroundWindowWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit ForegroundWindowWatch(QObject* parent = nullptr);
    ~ForegroundWindowWatch() override;

    // Starts following the active window; false (and nothing installed)
    // without an X11 connection.
    bool start();
    bool isActive() const { return m_active; }

    // The process of the active window now; 0 when none is known.
    pid_t activeWindowProcess() const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // A window of process `pid` became the active one (every change of the
    // active window, also back to the same process).
    void foregroundProcessChanged(pid_t pid);

private:
    void* m_connection = nullptr;  // xcb_connection_t, owned by Qt
    quint32 m_root = 0;
    quint32 m_activeWindowAtom = 0;
    quint32 m_pidAtom = 0;
    bool m_active = false;
};
