/*
 * Judges by arguments and environment whether a window can open, trying an X connection only when
 * they don't settle it.
 */
#include "app/WindowSystemCheck.h"

#include <QtGlobal>

#include <xcb/xcb.h>

namespace Kernova {

void HeldDisplay::hold(xcb_connection_t* connection)
{
    release();
    m_connection = connection;
}

void HeldDisplay::release()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    // Makes a repeat call harmless: the destructor releases again after the early release in
    // main.cpp.
    m_connection = nullptr;
}

bool windowSystemReachable(const QStringList& args, HeldDisplay& held)
{
    if (args.contains(QStringLiteral("-platform")))
        return true;  // Qt's own switch: Qt reads and reports it
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0).trimmed();
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) && !platform.startsWith(QLatin1String("wayland")))
        return true;
    // With xcb asked for by name, a Wayland socket doesn't count and DISPLAY decides.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !platform.startsWith(QLatin1String("xcb")))
        return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!connection)
        return false;
    // xcb_connect returns an object even when connecting fails, and that object must still be
    // disconnected.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    held.hold(connection);
    return true;
}

}  // namespace Kernova
