/*
 * Decides by the Qt platform name whether windows are composited, and asks the X server when that
 * name is xcb.
 */
#include "platform/CompositingManager.h"

#include <QGuiApplication>

#include <cstdlib>
#include <string>
#include <xcb/xcb.h>

namespace Kernova::Platform {

// The selection's owner on the display's default screen, over a
// connection of its own (closed again at once).
bool x11CompositingSelectionOwned()
{
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    // On failure xcb_connect still returns an object, which has to be released with
    // xcb_disconnect.
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    // xcb_connect filled in the default screen; for screen 0 the name is "_NET_WM_CM_S0".
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    bool owned = false;
    // The 1 asks for an existing atom without creating it. No atom means nobody has used the name,
    // hence no owner.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        owned = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
    }
    std::free(atom);
    xcb_disconnect(connection);
    return owned;
}

bool compositingManagerRuns()
{
    const QString platform = QGuiApplication::platformName();
    // The prefix also matches variants such as "wayland-egl".
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
    if (platform != QLatin1String("xcb"))
        return false;
    return x11CompositingSelectionOwned();
}

}  // namespace Kernova::Platform
