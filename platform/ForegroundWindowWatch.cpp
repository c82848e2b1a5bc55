/*
 * Follows the active window of an X11 session over the connection Qt already holds. start() looks
 * up the atoms, adds property changes to the events wanted from the root window and installs this
 * object as a native event filter. From then on nativeEventFilter() picks out changes of the
 * active-window property, reads the owner's pid through activeWindowProcess() and emits it. The
 * stored connection, root and atoms are used only once m_active is set.
 */
#include "platform/ForegroundWindowWatch.h"

#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    // The 0 asks the server to create the atom if it does not exist yet, so start() does not
    // depend on a window manager having used the name before.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// The first 32-bit value of a window property, or 0.
quint32 cardinalProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // Offset 0 and length 1 are in 32-bit units, so at most four bytes are fetched.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, type, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (!reply)
        return 0;
    quint32 value = 0;
    // A missing property, or one of another type, comes back without a usable value and leaves the
    // result at 0.
    if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const quint32*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

}  // namespace

ForegroundWindowWatch::ForegroundWindowWatch(QObject* parent) : QObject(parent) {}

ForegroundWindowWatch::~ForegroundWindowWatch()
{
    // Removes the filter only if start() installed it and the application still exists.
    if (m_active && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ForegroundWindowWatch::start()
{
    if (m_active)
        return true;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    auto* connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return false;
    m_connection = connection;
    m_root = screens.data->root;
    m_activeWindowAtom = internAtom(connection, "_NET_ACTIVE_WINDOW");
    m_pidAtom = internAtom(connection, "_NET_WM_PID");
    if (m_activeWindowAtom == XCB_ATOM_NONE || m_pidAtom == XCB_ATOM_NONE)
        return false;
    // Property changes of the root window, added to what Qt already asked
    // for on it (the event mask is per client: replacing it would take
    // Qt's events away).
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, m_root), nullptr);
    if (attributes) {
        mask |= attributes->your_event_mask;
        std::free(attributes);
    }
    xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
    // xcb only buffers the request; without the flush it could wait there and no events would
    // arrive.
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_active = true;
    return true;
}

pid_t ForegroundWindowWatch::activeWindowProcess() const
{
    if (!m_active)
        return 0;
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    const quint32 window = cardinalProperty(connection, m_root, m_activeWindowAtom, XCB_ATOM_WINDOW);
    if (window == 0)
        return 0;
    // A window that does not publish its pid gives 0 here, and the event filter then emits
    // nothing.
    return static_cast<pid_t>(cardinalProperty(connection, window, m_pidAtom, XCB_ATOM_CARDINAL));
}

bool ForegroundWindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client and is masked off: 0x9c becomes 28, which is
    // XCB_PROPERTY_NOTIFY.
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
    if (notify->window != m_root || notify->atom != m_activeWindowAtom)
        return false;
    // The event says only that the property changed, not its new value, so the window and its pid
    // are read with two round trips to the server.
    const pid_t pid = activeWindowProcess();
    if (pid > 0)
        emit foregroundProcessChanged(pid);
    return false;  // Qt sees the event too
}
