// Starts the real program on the test's X display, where no window manager
// runs, and acts on its window as a desktop would: the close request of a
// window manager, Alt+F4, iconifying or unmapping it, and a tray that exists
// only when this test claims the tray selection.
#include "tests/app/ProgramProcess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <xcb/xcb.h>

using Kernova::Test::Installation;
using Kernova::Test::quitAndExpectCleanExit;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";

// The program on the X display (instead of the offscreen platform the other
// program tests use).
std::unique_ptr<QProcess> startOnDisplay(const Installation& inst, const QStringList& args = {})
{
    // No desktop services: the tray is whatever this test makes of it.
    return inst.start(args, inst.environment("xcb"));
}

// A small X client: finds the program's workspace window and plays the
// parts of the window manager and the tray.
class XDesktop {
public:
    XDesktop()
    {
        m_conn = xcb_connect(nullptr, &m_screenNumber);
        if (xcb_connection_has_error(m_conn))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
        for (int i = 0; i < m_screenNumber; ++i)
            xcb_screen_next(&it);
        m_screen = it.data;
    }
    ~XDesktop()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
    }

    bool ok() const { return m_screen != nullptr; }

    xcb_atom_t atom(const char* name)
    {
        auto* r = xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, static_cast<uint16_t>(strlen(name)), name),
                                        nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(r);
        return a;
    }

    std::string textProperty(xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
    {
        auto* r = xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, w, property, type, 0, 256), nullptr);
        std::string s;
        if (r && r->format == 8)
            s.assign(static_cast<const char*>(xcb_get_property_value(r)),
                     static_cast<size_t>(xcb_get_property_value_length(r)));
        free(r);
        return s;
    }

    uint32_t cardinalProperty(xcb_window_t w, xcb_atom_t property)
    {
        auto* r = xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, w, property, XCB_ATOM_CARDINAL, 0, 1),
                                         nullptr);
        uint32_t v = 0;
        if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
            v = *static_cast<const uint32_t*>(xcb_get_property_value(r));
        free(r);
        return v;
    }

    // The top-level window of process `pid` whose title starts with "Kernova v".
    xcb_window_t workspaceOf(qint64 pid)
    {
        const xcb_atom_t wmPid = atom("_NET_WM_PID");
        const xcb_atom_t netName = atom("_NET_WM_NAME");
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        auto* tree = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_screen->root), nullptr);
        xcb_window_t found = XCB_WINDOW_NONE;
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i) {
                if (cardinalProperty(children[i], wmPid) != static_cast<uint32_t>(pid))
                    continue;
                if (textProperty(children[i], netName, utf8).rfind("Kernova v", 0) == 0)
                    found = children[i];
            }
        }
        free(tree);
        return found;
    }

    // Waits until `done()` holds, checked again whenever a window of the
    // screen is made, shown, hidden or gone; false after `ms`.
    bool waitForWindows(const std::function<bool()>& done, int ms = Kernova::Test::Limits::kAnswerMs)
    {
        if (!m_watching) {
            const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
            xcb_change_window_attributes(m_conn, m_screen->root, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(m_conn);
            m_watching = true;
        }
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            // Events read with a reply wait in the queue: look again first.
            bool queued = false;
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
                free(event);
                queued = true;
            }
            if (queued)
                continue;
            const qint64 left = ms - clock.elapsed();
            if (left <= 0 || xcb_connection_has_error(m_conn))
                return false;
            pollfd connection{xcb_get_file_descriptor(m_conn), POLLIN, 0};
            ::poll(&connection, 1, int(left));
        }
        return true;
    }

    bool isViewable(xcb_window_t w)
    {
        auto* r = xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr);
        const bool viewable = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        free(r);
        return viewable;
    }

    // What a window manager sends for its close button or Alt+F4.
    void requestClose(xcb_window_t w)
    {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = atom("WM_PROTOCOLS");
        ev.data.data32[0] = atom("WM_DELETE_WINDOW");
        ev.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_conn, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        xcb_flush(m_conn);
    }

    // Alt+F4 typed into the window (where no window manager takes it first).
    void pressAltF4(xcb_window_t w)
    {
        const xcb_keycode_t f4 = keycodeOf(0xffc1);  // XK_F4
        ASSERT_NE(f4, 0);
        for (const uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
            xcb_key_press_event_t ev{};
            ev.response_type = type;
            ev.detail = f4;
            ev.root = m_screen->root;
            ev.event = w;
            ev.child = XCB_WINDOW_NONE;
            ev.same_screen = 1;
            ev.state = XCB_MOD_MASK_1;
            ev.event_x = ev.event_y = 10;
            xcb_send_event(m_conn, 1, w, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&ev));
        }
        xcb_flush(m_conn);
    }

    // A window manager iconifying the window: ICCCM IconicState, then unmapped.
    void iconify(xcb_window_t w)
    {
        const xcb_atom_t wmState = atom("WM_STATE");
        const uint32_t state[2] = {3 /* IconicState */, XCB_WINDOW_NONE};
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, wmState, wmState, 32, 2, state);
        xcb_unmap_window(m_conn, w);
        xcb_flush(m_conn);
    }

    // Unmapped behind the program's back, with no state to tell why.
    void unmap(xcb_window_t w)
    {
        xcb_unmap_window(m_conn, w);
        xcb_flush(m_conn);
    }

    // Owns the tray selection, so the program sees a system tray.
    void becomeTray()
    {
        m_tray = xcb_generate_id(m_conn);
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_tray, m_screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, m_screen->root_visual, 0, nullptr);
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(m_screenNumber);
        xcb_set_selection_owner(m_conn, m_tray, atom(name.c_str()), XCB_CURRENT_TIME);
        auto* r = xcb_get_selection_owner_reply(m_conn, xcb_get_selection_owner(m_conn, atom(name.c_str())), nullptr);
        ASSERT_TRUE(r && r->owner == m_tray);
        free(r);
    }

private:
    xcb_keycode_t keycodeOf(uint32_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(m_conn);
        const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        auto* r = xcb_get_keyboard_mapping_reply(
            m_conn, xcb_get_keyboard_mapping(m_conn, setup->min_keycode, count), nullptr);
        xcb_keycode_t found = 0;
        if (r) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
            const int per = r->keysyms_per_keycode;
            for (int k = 0; k < count && !found; ++k) {
                for (int j = 0; j < per; ++j) {
                    if (syms[k * per + j] == keysym) {
                        found = static_cast<xcb_keycode_t>(setup->min_keycode + k);
                        break;
                    }
                }
            }
        }
        free(r);
        return found;
    }

    xcb_connection_t* m_conn = nullptr;
    xcb_screen_t* m_screen = nullptr;
    int m_screenNumber = 0;
    xcb_window_t m_tray = XCB_WINDOW_NONE;
    bool m_watching = false;
};

// The program, shown on the display, with its workspace window found.
struct RunningProgram {
    std::unique_ptr<QProcess> process;
    xcb_window_t window = XCB_WINDOW_NONE;
};

RunningProgram startAndFindWindow(const Installation& inst, XDesktop& x)
{
    RunningProgram run;
    run.process = startOnDisplay(inst);
    EXPECT_TRUE(inst.waitForLog(kPresented)) << inst.log();
    EXPECT_TRUE(x.waitForWindows([&] {
        run.window = x.workspaceOf(run.process->processId());
        return run.window != XCB_WINDOW_NONE && x.isViewable(run.window);
    })) << "the workspace window is shown";
    return run;
}

}  // namespace

// Without a tray, closing the window (close-to-tray on, as by default) ends
// the program instead of leaving it running with nothing on screen; Alt+F4,
// which the File menu names, does the same where no window manager takes it.
TEST(ProgramOnDisplay, ClosingWithoutATrayQuits)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    XDesktop x;
    ASSERT_TRUE(x.ok()) << "cannot reach the display " << std::getenv("DISPLAY");
    struct Case { const char* name; void (XDesktop::*close)(xcb_window_t); };
    const Case cases[] = {
        {"window manager close request", &XDesktop::requestClose},
        {"Alt+F4", &XDesktop::pressAltF4},
    };
    for (const auto& c : cases) {
        const Installation inst;
        RunningProgram run = startAndFindWindow(inst, x);
        ASSERT_NE(run.window, XCB_WINDOW_NONE) << c.name;
        (x.*c.close)(run.window);
        ASSERT_TRUE(run.process->waitForFinished(Kernova::Test::Limits::kQuitMs)) << c.name << ": the program keeps running\n" << inst.log();
        EXPECT_EQ(run.process->exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(run.process->exitCode(), 0) << c.name;
        EXPECT_NE(inst.log().find("Main window closing: exiting application..."), std::string::npos) << c.name;
    }
}

// With a tray, closing hides the window and the program stays; a second
// start brings the window back from the tray, from an iconified state and
// from a window unmapped behind the program's back, and ends with 0.
TEST(ProgramOnDisplay, SecondStartRestoresFromEveryHiddenState)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    XDesktop x;
    ASSERT_TRUE(x.ok()) << "cannot reach the display " << std::getenv("DISPLAY");
    x.becomeTray();
    const Installation inst;
    RunningProgram run = startAndFindWindow(inst, x);
    ASSERT_NE(run.window, XCB_WINDOW_NONE);

    struct Case { const char* name; std::function<void()> hide; };
    const Case cases[] = {
        {"closed to the tray", [&] { x.requestClose(run.window); }},
        {"iconified", [&] { x.iconify(run.window); }},
        {"unmapped", [&] { x.unmap(run.window); }},
        {"closed to the tray again", [&] { x.requestClose(run.window); }},
    };
    for (const auto& c : cases) {
        c.hide();
        ASSERT_TRUE(x.waitForWindows([&] { return !x.isViewable(run.window); })) << c.name;
        EXPECT_EQ(run.process->state(), QProcess::Running) << c.name;

        const size_t before = inst.log().size();
        auto second = startOnDisplay(inst);
        ASSERT_TRUE(second->waitForFinished(Kernova::Test::Limits::kQuitMs)) << c.name;
        EXPECT_EQ(second->exitCode(), 0) << c.name;
        EXPECT_TRUE(inst.waitForLog("Main: Another instance asked this one to restore its window.", before)) << c.name;
        EXPECT_TRUE(x.waitForWindows([&] { return x.isViewable(run.window); })) << c.name << ": the window is back\n"
                                                                        << inst.log().substr(before);
        EXPECT_EQ(inst.log().find("Kernova Session Started", before), std::string::npos)
            << c.name << ": the forwarding start opened no session in the running instance's log";
    }
    quitAndExpectCleanExit(*run.process);
}
