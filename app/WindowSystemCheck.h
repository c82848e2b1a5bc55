#pragma once

// Whether the program will find a window system, asked before the
// application object is made (which would abort and leave a crash report
// without one).

#include <QStringList>

struct xcb_connection_t;

namespace Kernova {

// The X connection the check made, kept until the application object has
// made its own. A display whose last client leaves starts over (Xvfb does),
// and a connection made while it does fails: let go at once, the check's
// connection would make the application's fail now and then on a display
// that has no other client.
class HeldDisplay {
public:
    HeldDisplay() = default;
    ~HeldDisplay() { release(); }
    HeldDisplay(const HeldDisplay&) = delete;
    HeldDisplay& operator=(const HeldDisplay&) = delete;

    void hold(xcb_connection_t* connection);
    void release();

private:
    xcb_connection_t* m_connection = nullptr;
};

// A platform without a window system (offscreen and the like) asked for, a
// Wayland socket named, or an X server that accepts a connection on DISPLAY;
// that connection is kept in `held`.
bool windowSystemReachable(const QStringList& args, HeldDisplay& held);

}  // namespace Kernova
