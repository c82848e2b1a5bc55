// The design application in front, on a private X display: the test makes
// windows whose _NET_WM_PID names child processes started under Windows
// paths (as Wine starts programs) and sets the root window's
// _NET_ACTIVE_WINDOW, as a window manager does.
#include "connectors/ConnectorToken.h"
#include "connectors/HostConnectorController.h"
#include "connectors/IPCServer.h"
#include "tests/connectors/ConnectorTestServices.h"
#include "tests/connectors/IpcTestPeer.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <xcb/xcb.h>

using Kernova::Test::IpcTestPeer;
using Kernova::Test::waitFor;

namespace {

// Checks that the controller follows the X active window to a design program and asks the
// connected plug-in for that program's missing fonts. Child processes carry Windows paths as their
// program name, a small window manager ties windows to their process ids and names one of them
// active, and the test counts the requests that reach the plug-in's socket. The main function has
// to set up the display and the platform variable before the application object exists, because Qt
// reads them when it is built.
class WineLikeChild {
public:
    explicit WineLikeChild(const QString& argv0)
    {
        // bash takes the argument after the script as $0, and exec replaces bash with sleep under
        // that name. The process id stays the same, so pid() names the renamed process.
        process.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("exec -a \"$0\" sleep 30"), argv0});
        process.waitForStarted(5000);
        const std::string cmdline = "/proc/" + std::to_string(process.processId()) + "/cmdline";
        // Started only means that bash runs. Until exec has happened the command line begins with
        // "bash", so this waits for the first three characters of the path, such as C:\.
        waitFor([&] { return Kernova::Test::readTextFile(cmdline).rfind(argv0.left(3).toStdString(), 0) == 0; }, 5000);
    }
    ~WineLikeChild()
    {
        // The sleep would outlive a short test; killing and waiting also reaps it before the
        // QProcess goes.
        process.kill();
        process.waitForFinished(5000);
    }
    quint32 pid() const { return static_cast<quint32>(process.processId()); }

private:
    QProcess process;
};

// A window manager of the test's own: windows with a process id, and the
// root's active-window property.
class FakeWindowManager {
public:
    FakeWindowManager()
    {
        // A null name takes the display from DISPLAY. This connection is separate from Qt's, as a
        // real window manager's would be.
        connection = xcb_connect(nullptr, nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        activeAtom = atom("_NET_ACTIVE_WINDOW");
        pidAtom = atom("_NET_WM_PID");
    }
    ~FakeWindowManager() { xcb_disconnect(connection); }

    // Makes a window that is never shown; only its process id property matters. An input-only
    // window must have depth 0 and border 0, as passed here.
    xcb_window_t windowOf(quint32 pid)
    {
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, static_cast<xcb_visualid_t>(XCB_COPY_FROM_PARENT), 0, nullptr);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        // xcb buffers requests, so without a flush the server might not see the window until much
        // later.
        xcb_flush(connection);
        return window;
    }
    void activate(xcb_window_t window)
    {
        // Sent on the connection that made the window, so the server handles its creation and
        // process id before the root names it.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, activeAtom, XCB_ATOM_WINDOW, 32, 1, &window);
        xcb_flush(connection);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        // The 0 asks the server to create the atom if it is unknown, which is needed on a bare
        // display where no window manager has made it.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        // xcb replies belong to the caller; free() accepts the null of a failed request.
        std::free(reply);
        return value;
    }

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t activeAtom = 0;
    xcb_atom_t pidAtom = 0;
};

// Moves on by one character after each match, so overlapping matches count as well: "aa" occurs
// twice in "aaa".
std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(ForegroundHost, TheActiveWindowsProgramIsTheHostAndIsAskedForItsFonts)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X display for this test";
    WineLikeChild illustrator(QStringLiteral(
        "C:\\Program Files\\Adobe\\Adobe Illustrator 2025\\Support Files\\Contents\\Windows\\Illustrator.exe"));
    WineLikeChild other(QStringLiteral("C:\\windows\\notepad.exe"));
    WineLikeChild corel(QStringLiteral("C:\\Program Files\\Corel\\CorelDRAW Graphics Suite\\Programs64\\CorelDRW.exe"));
    FakeWindowManager wm;
    const xcb_window_t aiWindow = wm.windowOf(illustrator.pid());
    const xcb_window_t otherWindow = wm.windowOf(other.pid());
    // The test's own process stands for the application's own window coming to the front.
    const xcb_window_t ownWindow = wm.windowOf(static_cast<quint32>(::getpid()));
    const xcb_window_t corelWindow = wm.windowOf(corel.pid());

    HostConnectorController controller{Kernova::Test::processHostServices()};
    // No prefixes, so nothing from the machine's real Wine setup plays a part.
    controller.setWinePrefixSource([] { return QStringList(); });
    controller.initIPC();
    ASSERT_TRUE(controller.startForegroundWatch());
    QSignalSpy switched(&controller, &HostConnectorController::activeForegroundHostChanged);

    IPCServer& server = controller.connectorServer();
    ASSERT_TRUE(server.start(0));
    const std::string token = Kernova::Connectors::ensureConnectorToken(Kernova::Connectors::connectorTokenPath());
    IpcTestPeer plugin(server.listeningPort());
    ASSERT_TRUE(plugin.send(R"({"action":"register_client","host":"Adobe Illustrator 2025","token":")" + token + "\"}\n"));
    // The plug-in must be registered before a window is activated, or nobody would be there to
    // receive the request.
    ASSERT_TRUE(waitFor([&] { return controller.illustratorConnectedFlag(); }, 5000));

    // The closing brace follows the action directly, so this text does not match the CorelDRAW
    // request, which carries a targetApp, and the two can be counted apart.
    const std::string check = "{\"action\":\"check_missing_fonts\"}\n";
    // Counts over everything received so far, so n is a running total. Each read is short, which
    // lets the outer wait keep the event loop going between reads.
    auto checksReach = [&](std::size_t n) {
        return waitFor([&] { return plugin.readUntil([&](const std::string& r) { return countOf(r, check) >= n; }, 5); },
                       5000);
    };
    wm.activate(aiWindow);
    ASSERT_TRUE(waitFor([&] { return controller.activeHostTagText() == "illustrator"; }, 5000));
    EXPECT_EQ(controller.activeForegroundHostText(), "Adobe Illustrator 2025");
    ASSERT_TRUE(checksReach(1));

    wm.activate(otherWindow);
    wm.activate(ownWindow);
    wm.activate(aiWindow);
    ASSERT_TRUE(checksReach(2)) << "asked again each time it comes to the front";
    // Still the one switch from the first activation: Illustrator was kept as host throughout, so
    // its return changed nothing.
    EXPECT_EQ(switched.count(), 1) << "another program and our own window leave the host";
    EXPECT_EQ(controller.activeForegroundHostText(), "Adobe Illustrator 2025");

    // CorelDRAW is asked only once it is registered or seen running.
    wm.activate(corelWindow);
    ASSERT_TRUE(waitFor([&] { return controller.activeHostTagText() == "corel"; }, 5000));
    // Until this refresh has seen the process, CorelDRAW is the host in front but is sent no
    // request.
    controller.refreshProcessStatusAsync();
    ASSERT_TRUE(waitFor([&] { return controller.corelRunningOrConnected(); }, 5000));
    // The request goes out when a host comes to the front, so CorelDRAW has to lose the front and
    // take it again.
    wm.activate(aiWindow);
    ASSERT_TRUE(waitFor([&] { return controller.activeHostTagText() == "illustrator"; }, 5000));
    wm.activate(corelWindow);
    const std::string corelCheck = "{\"action\":\"check_missing_fonts\",\"targetApp\":\"corel\"}\n";
    ASSERT_TRUE(waitFor(
        [&] { return plugin.readUntil([&](const std::string& r) { return countOf(r, corelCheck) >= 1; }, 5); }, 5000));
    // Exactly one in total shows that the first activation, before the refresh, sent nothing.
    EXPECT_EQ(countOf(plugin.received(), corelCheck), 1u) << "not while it was neither registered nor running";

    // Lets the background refresh finish before the controller goes out of scope.
    controller.waitForProcessRefresh();
    server.stop();
}

}  // namespace

int main(int argc, char** argv)
{
    const auto& root = Kernova::Test::testRoot();
    // Comes before anything that reads the home folder, so the connector token and other files
    // land in the test folder.
    Kernova::Test::redirectHome(root);
    // A display of the test's own, so the active window is not the desktop's.
    auto display = std::make_unique<Kernova::Test::PrivateDisplay>();
    ::setenv("QT_QPA_PLATFORM", display->started() ? "xcb" : "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    // Built after the platform variable is set, and declared after the display, so it is destroyed
    // first, while the display is still there.
    QGuiApplication app(argc, argv);
    const int rc = RUN_ALL_TESTS();
    std::error_code ec;
    // The error code overload does not throw, so a failed cleanup cannot change the test result.
    std::filesystem::remove_all(root, ec);
    return rc;
}
