/*
 * Asks the X server how long the user has been idle, through its screen-saver extension. open()
 * connects to the display and checks for the extension before it builds the object, so the object
 * owns an open display and closes it when destroyed. Each idleSeconds call queries the server
 * again and reuses the one info structure allocated at construction.
 */
#include "platform/X11IdleTime.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace Kernova::Platform {
namespace {

// Any X11 server with the MIT screen-saver extension (Xvfb included).
class X11ScreenSaverIdle : public IdleSource {
public:
    static std::unique_ptr<IdleSource> open()
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return nullptr;
        int eventBase = 0, errorBase = 0;
        if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
            XCloseDisplay(display);
            return nullptr;
        }
        // The constructor is private, so std::make_unique could not call it.
        return std::unique_ptr<X11ScreenSaverIdle>(new X11ScreenSaverIdle(display));
    }
    ~X11ScreenSaverIdle() override
    {
        if (m_info)
            XFree(m_info);
        XCloseDisplay(m_display);
    }
    std::optional<int> idleSeconds() override
    {
        if (!XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), m_info))
            return std::nullopt;
        // The server counts in milliseconds and the division rounds down: 59999 gives 59.
        return int(m_info->idle / 1000);
    }
    const char* name() const override { return "X11 screen-saver extension"; }

private:
    explicit X11ScreenSaverIdle(Display* display) : m_display(display), m_info(XScreenSaverAllocInfo()) {}
    Display* m_display;
    XScreenSaverInfo* m_info;
};

}  // namespace

std::unique_ptr<IdleSource> openX11IdleTime()
{
    return X11ScreenSaverIdle::open();
}

}  // namespace Kernova::Platform
