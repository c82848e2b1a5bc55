// The start's check for a window system, on a display that starts over
// whenever its last client leaves (as xvfb-run's do).
#include "app/WindowSystemCheck.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestLimits.h"

#include <QByteArray>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <thread>

namespace {

// A connection once the display accepts one again, while it starts over;
// null when it never does within the bound.
xcb_connection_t* connectOnceAccepted()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Kernova::Test::Limits::kAnswerMs);
    while (std::chrono::steady_clock::now() < deadline) {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c) == 0)
            return c;
        xcb_disconnect(c);
        std::this_thread::yield();
    }
    return nullptr;
}

// The environment variable as it was, put back at the end of the scope.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : m_name(name), m_set(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name)) {}
    ~SavedVariable()
    {
        if (m_set)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_set;
    QByteArray m_value;
};

}  // namespace

// The application object connects right after the check. Had the check let
// go of its connection first, that connection would often meet the display
// starting over and the start would abort.
TEST(WindowSystemCheck, TheDisplayStaysConnectedUntilTheApplicationHasItsOwnConnection)
{
    const SavedVariable platform("QT_QPA_PLATFORM");
    const SavedVariable display("DISPLAY");
    const SavedVariable wayland("WAYLAND_DISPLAY");
    const Kernova::Test::PrivateDisplay server(true);
    if (!server.started())
        GTEST_SKIP() << "Xvfb could not be started";
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");

    int refused = 0;
    for (int start = 0; start < 100; ++start) {
        // The test's own client until the check has run, so that the check
        // itself never meets the display starting over.
        xcb_connection_t* before = connectOnceAccepted();
        ASSERT_NE(before, nullptr) << "the display no longer accepts connections";
        Kernova::HeldDisplay held;
        ASSERT_TRUE(Kernova::windowSystemReachable({}, held));
        xcb_disconnect(before);
        xcb_connection_t* application = xcb_connect(nullptr, nullptr);
        refused += xcb_connection_has_error(application) != 0;
        xcb_disconnect(application);
    }
    EXPECT_EQ(refused, 0) << "connections refused right after the check, in 100 starts";
}
