#pragma once

namespace Kernova::Platform {

// Whether windows with see-through parts are composited on this display:
// on X11 when the compositing manager's selection "_NET_WM_CM_S<screen>"
// has an owner, always on Wayland, never on other platforms (offscreen).
// Without one a translucent window shows black where it is see-through.
// Needs the application object; asks the display once a call.
bool compositingManagerRuns();

// The X11 part alone: whether the display named by DISPLAY has an owner of
// "_NET_WM_CM_S<screen>" (false without a display).
bool x11CompositingSelectionOwned();

}  // namespace Kernova::Platform
