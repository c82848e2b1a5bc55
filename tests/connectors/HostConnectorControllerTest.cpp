// The connector controller: summaries, the toast, Drawvane, and its life
// with the process-wide connector server.
#include "tests/support/FreePort.h"
#include "connectors/ConnectorToken.h"
#include "connectors/DrawvaneControlPort.h"
#include "connectors/HostConnectorController.h"
#include "connectors/IPCServer.h"
#include "platform/Logger.h"
#include "tests/connectors/ConnectorTestServices.h"
#include "tests/connectors/IpcTestPeer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using Kernova::Test::IpcTestPeer;
using Kernova::Test::waitFor;

// Checks what the host connector controller reports to the user (summary, host list, client count,
// toasts) as its connections change. The probe exposes state members as member pointers, so a
// table of cases can hold a flag as data and set it without real traffic. The fixture supplies a
// controller with a recording announcer and an empty Wine prefix list; tests that compare start
// states build fresh controllers instead. Tests that need traffic start the process-wide connector
// server, read the token, then connect socket peers. Because that server and the settings outlast
// a test, TearDown puts both back.
struct HostConnectorControllerProbe {
    using C = HostConnectorController;
    using Flag = bool C::*;
    using Name = QString C::*;
    static constexpr Flag illustratorConnected = &C::illustratorConnected;
    static constexpr Flag photoshopConnected = &C::photoshopConnected;
    static constexpr Flag inDesignConnected = &C::inDesignConnected;
    static constexpr Flag afterEffectsConnected = &C::afterEffectsConnected;
    static constexpr Flag affinityConnected = &C::affinityConnected;
    static constexpr Flag affinityRunning = &C::affinityRunning;
    static constexpr Flag figmaRunning = &C::figmaRunning;
    static constexpr Flag corelRunning = &C::corelRunning;
    static constexpr Flag corelConnected = &C::corelConnected;
    static constexpr Flag drawvaneConnected = &C::drawvaneConnected;
    static constexpr Flag drawvaneRunning = &C::drawvaneRunning;
    static constexpr Name corelName = &C::corelName;
    static constexpr Name illustratorName = &C::illustratorName;
    static constexpr Name connectedHostName = &C::connectedHostName;

    // Borrowed, not owned: the controller must outlive the probe.
    HostConnectorController& c;
    // Writes the member and nothing else, so no signal or toast comes from the setup itself.
    void set(Flag flag, bool value = true) { c.*flag = value; }
    void setName(Name name, const QString& value) { c.*name = value; }
};
using P = HostConnectorControllerProbe;

namespace {

// Returning the object by value works because C++17 builds it directly in the caller; QSettings
// cannot be copied. Objects opened with the same names share their data within the process, so a
// value set through one temporary is seen by the next.
QSettings kernovaSettings()
{
    return QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova"));
}

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Announcements end up in a list the tests can compare.
        controller.setEnvironmentAnnouncer([this](const QString& a) { announced << a; });
        // An empty prefix list keeps the results independent of any Wine installation on the
        // machine running the tests.
        controller.setWinePrefixSource([] { return QStringList(); });
    }
    void TearDown() override
    {
        // The server outlives this controller, so one left running would carry its port and
        // clients into the next test.
        controller.connectorServer().stop();
        // An empty function takes the place of a test's clock; otherwise a frozen time would stay
        // with the shared server.
        controller.connectorServer().setClock({});
        // Both keys go back to being absent, so the next test starts from the defaults. Removing a
        // key that was never set does no harm.
        kernovaSettings().remove(QStringLiteral("hostConnectors/drawvaneExecutables"));
        kernovaSettings().remove(QStringLiteral("ipcPort"));
    }

    HostConnectorController controller{Kernova::Test::processHostServices()};
    // Must stay below the controller, since members are built in declaration order and the probe
    // binds a reference to it.
    HostConnectorControllerProbe probe{controller};
    QStringList announced;
};

// The last row sets its flags in the reverse of the expected order, which shows that the order
// comes from the controller and not from the sequence of changes. The CorelDRAW rows show a stored
// name replacing the plain one.
TEST_F(ControllerTest, SummaryNamesTheHostsInTheirOrder)
{
    struct Case {
        const char* name;
        std::vector<P::Flag> flags;
        QString corelName;
        QString summary;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}, "None"},
        {"CorelDRAW running only", {P::corelRunning}, {}, "CorelDRAW"},
        {"CorelDRAW connected with its name", {P::corelConnected, P::corelRunning}, "CorelDRAW 2024", "CorelDRAW 2024"},
        {"Figma and After Effects never shown", {P::figmaRunning, P::afterEffectsConnected}, {}, "None"},
        {"all in order",
         {P::corelRunning, P::drawvaneRunning, P::affinityRunning, P::inDesignConnected, P::photoshopConnected,
          P::illustratorConnected},
         {},
         "Illustrator, Photoshop, InDesign, Affinity, Drawvane, CorelDRAW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller per row, because flags are set here and not cleared again.
        HostConnectorController fresh{Kernova::Test::processHostServices()};
        HostConnectorControllerProbe p{fresh};
        for (P::Flag flag : c.flags)
            p.set(flag);
        p.setName(P::corelName, c.corelName);
        EXPECT_EQ(fresh.connectedHostSummary(), c.summary);
    }
}

// A connected host is listed as CONNECTED and one that merely runs as ACTIVE. Hosts without a
// stored name get a default one, as the Affinity, Drawvane and CorelDRAW rows show.
TEST_F(ControllerTest, HostsListMarksConnectedAndActiveHosts)
{
    probe.set(P::illustratorConnected);
    probe.setName(P::illustratorName, QStringLiteral("Illustrator 2025"));
    probe.set(P::affinityRunning);
    probe.set(P::drawvaneConnected);
    probe.set(P::corelRunning);
    // Joining id, name and status into one string lets a single comparison cover the fields, the
    // order and the number of rows.
    QStringList rows;
    for (const QVariant& row : controller.connectedHostsList()) {
        const QVariantMap m = row.toMap();
        rows << m["id"].toString() + "|" + m["name"].toString() + "|" + m["status"].toString();
    }
    EXPECT_EQ(rows, (QStringList{"ai|Illustrator 2025|CONNECTED", "af|Serif Affinity Suite|ACTIVE",
                                 "dv|Drawvane|CONNECTED", "cd|CorelDRAW|ACTIVE"}));
}

// The expected four is the server's own two (one plug-in line, one Affinity poll) plus the two
// flags set by the probe.
TEST_F(ControllerTest, ClientCountAddsPlugInsRecentAffinityAndControlConnections)
{
    IPCServer& server = controller.connectorServer();
    // Shared ownership because the server keeps the clock function until TearDown, after this
    // body's locals are gone. Atomic so that the time can be read on another thread while the test
    // changes it.
    auto clock = std::make_shared<std::atomic<std::int64_t>>(0);
    const auto base = std::chrono::steady_clock::now();
    server.setClock([clock, base] { return base + std::chrono::milliseconds(clock->load()); });
    // Port 0 lets the system choose a free port, which is why the number is read back afterwards.
    ASSERT_TRUE(server.start(0));
    const int port = server.listeningPort();
    const std::string token = Kernova::Connectors::ensureConnectorToken(Kernova::Connectors::connectorTokenPath());

    IpcTestPeer plugin(port);
    ASSERT_TRUE(plugin.send(R"({"client":"Adobe Illustrator","token":")" + token + "\"}\n"));
    IpcTestPeer poll(port);
    ASSERT_TRUE(poll.send("GET /affinity/poll HTTP/1.1\r\nHost: localhost:" + std::to_string(port)
                          + "\r\nAuthorization: Bearer " + token + "\r\n\r\n"));
    // Taking the reply in full shows that the poll was handled before the count is checked.
    poll.reply();
    ASSERT_TRUE(waitFor([&] { return server.connectedClientCount() == 2; }, 5000));
    // Two seconds after the poll is still inside the server's five-second presence window, so the
    // poller keeps counting.
    clock->store(2000);
    probe.set(P::affinityConnected);
    probe.set(P::drawvaneConnected);
    EXPECT_EQ(controller.connectedClientCount(), 4);
}

// Three changes are expected: first shown, second shown about 1000 ms later, then hidden. If the
// first toast's timer still ran, it would hide the second one a second too soon.
TEST_F(ControllerTest, NewerToastGetsItsFullTime)
{
    // The slot runs on the test's own thread while waitFor lets events through, so no lock is
    // needed.
    std::vector<std::pair<qint64, bool>> changes;  // (ms since the first toast, shown)
    QElapsedTimer clock;
    QObject::connect(&controller, &HostConnectorController::toastChanged, &controller,
                     [&] { changes.emplace_back(clock.elapsed(), controller.showToastFlag()); });
    clock.start();
    controller.showNotificationToast(QStringLiteral("first"));
    QTimer::singleShot(1000, &controller, [&] { controller.showNotificationToast(QStringLiteral("second")); });
    ASSERT_TRUE(waitFor([&] { return changes.size() == 3; }, 8000));
    EXPECT_TRUE(changes[0].second);
    EXPECT_TRUE(changes[1].second);
    EXPECT_FALSE(changes[2].second);
    // Qt's coarse timers may fire 5 % early; the first toast's time would end near 4000 ms.
    EXPECT_GT(changes[2].first, 4500);
    // Allows for a timer firing 5 % early and 10 ms of rounding. For a toast time of 4000 ms the
    // bound is 4000 * 95 / 100 - 10 = 3790 ms.
    EXPECT_GE(changes[2].first - changes[1].first, HostConnectorController::kToastMs * 95 / 100 - 10);
    EXPECT_EQ(controller.toastMessageText(), QStringLiteral("second"));
}

// Covers a missing file, one that already has the right line and one with another port. The file
// with the right line must be left alone and nothing announced.
TEST_F(ControllerTest, ControlPortFileIsRewrittenOnlyWhenItDiffers)
{
    const fs::path file = Kernova::Connectors::drawvaneEnvironmentFile().toStdString();
    struct Case {
        const char* existing;  // nullptr: no file yet
        bool rewritten;
    };
    const std::vector<Case> cases = {{nullptr, true}, {"DRAWVANE_CONTROL_PORT=7979\n", false},
                                     {"DRAWVANE_CONTROL_PORT=7980\n", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing ? c.existing : "missing");
        fs::remove(file);
        if (c.existing)
            Kernova::Test::writeTextFile(file, c.existing);
        // Zeroed because stat fails when there is no file yet. The inode then stays 0 and differs
        // from that of the file created later, which fits the "rewritten" result.
        struct stat before {};
        ::stat(file.c_str(), &before);
        announced.clear();
        // Cleared for each row so that the check below proves the call sets the variable even when
        // the file needs no change.
        qunsetenv("DRAWVANE_CONTROL_PORT");

        EXPECT_TRUE(controller.enableDrawvaneConnector());
        // The second call finds the file already right, so the list of announcements must still
        // hold one entry at most.
        EXPECT_TRUE(controller.enableDrawvaneConnector());

        EXPECT_EQ(Kernova::Test::readTextFile(file), "DRAWVANE_CONTROL_PORT=7979\n");
        EXPECT_EQ(announced, c.rewritten ? QStringList{"DRAWVANE_CONTROL_PORT=7979"} : QStringList());
        struct stat after {};
        ::stat(file.c_str(), &after);
        // A changed inode means a new file took the old one's place; an unchanged one means the
        // file was not replaced.
        EXPECT_EQ(after.st_ino == before.st_ino, !c.rewritten);
        EXPECT_EQ(qEnvironmentVariable("DRAWVANE_CONTROL_PORT"), QStringLiteral("7979"));
        EXPECT_EQ(controller.toastMessageText(), QStringLiteral("Drawvane integration enabled"));
    }
}

// The fake application is a shell script that writes down its arguments, so the test sees what the
// started process really received.
TEST_F(ControllerTest, LaunchDrawvaneStartsTheFirstInstalledCopyWithTheControlPort)
{
    const fs::path dir = Kernova::Test::makeTempDir("drawvane");
    const fs::path record = dir / "arguments";
    const fs::path fake = dir / "drawvane";
    // The script writes to a temporary name and then renames it, so the wait below cannot find a
    // half-written record. The printf format repeats for every argument, which explains the
    // trailing space in the expected text.
    Kernova::Test::writeTextFile(fake, "#!/bin/sh\nprintf '%s ' \"$@\" > '" + record.string() + ".tmp'\nmv '"
                                           + record.string() + ".tmp' '" + record.string() + "'\n");
    fs::permissions(fake, fs::perms::owner_all);
    // The first path does not exist, so the launch has to pass over it and take the second.
    kernovaSettings().setValue(QStringLiteral("hostConnectors/drawvaneExecutables"),
                               QStringList{QString::fromStdString((dir / "absent").string()),
                                           QString::fromStdString(fake.string())});

    EXPECT_TRUE(controller.launchDrawvane());
    EXPECT_EQ(controller.toastMessageText(), QStringLiteral("Opening Drawvane..."));
    ASSERT_TRUE(waitFor([&] { return fs::exists(record); }, 10000));
    EXPECT_EQ(Kernova::Test::readTextFile(record), "--control 7979 ");
}

// Two toasts are expected because launching turns the integration on before it looks for an
// executable, so the first message appears even when the search fails.
TEST_F(ControllerTest, LaunchDrawvaneWithoutAnInstallationSaysSo)
{
    kernovaSettings().setValue(QStringLiteral("hostConnectors/drawvaneExecutables"),
                               QStringList{QStringLiteral("/nonexistent/drawvane")});
    QStringList toasts;
    QObject::connect(&controller, &HostConnectorController::toastChanged, &controller, [&] {
        // The signal also fires when a toast is hidden; those changes carry no new message and are
        // left out.
        if (controller.showToastFlag())
            toasts << controller.toastMessageText();
    });
    EXPECT_FALSE(controller.launchDrawvane());
    EXPECT_EQ(toasts, (QStringList{"Drawvane integration enabled", "Drawvane application not found"}));
}

// Without clients the answer depends on what runs. Figma alone counts as something running, yet
// the summary leaves it out, hence "Active Application: None" and not the message for no hosts.
TEST_F(ControllerTest, PingWithoutClientsReportsRunningApplications)
{
    struct Case {
        const char* name;
        P::Flag flag;
        QString toast;
    };
    const std::vector<Case> cases = {
        {"nothing", nullptr, "No host applications currently connected"},
        {"only Figma", P::figmaRunning, "Active Application: None"},
        {"Drawvane running", P::drawvaneRunning, "Active Application: Drawvane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostConnectorController fresh{Kernova::Test::processHostServices()};
        // A null member pointer tests as false, so the first row leaves the controller as it was
        // built.
        if (c.flag)
            HostConnectorControllerProbe{fresh}.set(c.flag);
        fresh.pingHost();
        EXPECT_EQ(fresh.toastMessageText(), c.toast);
    }
}

// An empty or generic host name gives way to the new one, while a plug-in's name stays. The host
// list shows the Drawvane name either way, and an empty version falls back to the plain name.
TEST_F(ControllerTest, DrawvaneConnectionTakesOverOnlyAGenericHostName)
{
    struct Case {
        const char* name;
        QString hostBefore;
        QString version;
        QString hostAfter;
        QString drawvaneName;
    };
    const std::vector<Case> cases = {
        {"empty name", {}, {}, "Drawvane", "Drawvane"},
        {"generic name", "Host Application", "Drawvane 2.1", "Drawvane 2.1", "Drawvane 2.1"},
        {"a plug-in's name stays", "Adobe Illustrator", "Drawvane 2.1", "Adobe Illustrator", "Drawvane 2.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostConnectorController fresh{Kernova::Test::processHostServices()};
        HostConnectorControllerProbe p{fresh};
        p.setName(P::connectedHostName, c.hostBefore);
        QSignalSpy status(&fresh, &HostConnectorController::connectionStatusChanged);
        fresh.onDrawvaneConnectionChanged(true, c.version);
        fresh.onDrawvaneConnectionChanged(true, c.version);  // no change: nothing happens
        // One signal for two identical calls: the repeat is recognised as no change.
        EXPECT_EQ(status.count(), 1);
        EXPECT_EQ(fresh.connectedHostNameText(), c.hostAfter);
        EXPECT_TRUE(fresh.drawvaneRunningFlag());
        EXPECT_EQ(fresh.toastMessageText(), QStringLiteral("Connected to Drawvane"));
        EXPECT_EQ(fresh.connectedHostsList().value(0).toMap().value("name").toString(), c.drawvaneName);

        fresh.onDrawvaneConnectionChanged(false, {});
        EXPECT_EQ(status.count(), 2);
        // On disconnection the shown name is cleared if it was Drawvane's own. In the third row
        // "Adobe Illustrator" stays, as it belongs to another connection.
        EXPECT_EQ(fresh.connectedHostNameText(), c.hostAfter.contains("Drawvane") ? QString() : c.hostAfter);
        EXPECT_TRUE(fresh.drawvaneRunningFlag());  // left to the next process refresh
        EXPECT_EQ(fresh.toastMessageText(), QStringLiteral("Drawvane disconnected"));
    }
}

// Success sends a fixed sentence with the signal in place of the message passed in ("done"). A
// failure passes its message on unchanged, while the toast is worded for the user.
TEST_F(ControllerTest, DrawvaneApplyResultIsToldToTheUser)
{
    struct Case {
        bool success;
        QString message;
        QString toast;
        QString applied;
    };
    const std::vector<Case> cases = {
        {true, "done", "Applied \"Inter Bold\" to Drawvane", "Applied font to selection in Drawvane"},
        {false, "Error: No Text Objects Selected", "Please select a text layer in Drawvane first",
         "Error: No Text Objects Selected"},
        {false, "timeout", "Could not apply font to Drawvane", "timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Made anew for each row, so it counts that row's signal although the controller is
        // shared.
        QSignalSpy applied(&controller, &HostConnectorController::fontApplied);
        controller.onDrawvaneApplyFinished(c.success, c.message, "Inter", "Bold", "Drawvane");
        EXPECT_EQ(controller.toastMessageText(), c.toast);
        ASSERT_EQ(applied.count(), 1);
        EXPECT_EQ(applied[0][0].toBool(), c.success);
        EXPECT_EQ(applied[0][1].toString(), c.applied);
    }
}

// Setting the tray state to true wins over a visible window. Setting it to false hands the
// decision back to the windows, so minimising the only one still reads as being in the tray.
TEST_F(ControllerTest, TrayStateFollowsTheWindowsUnlessTheWindowSaysSo)
{
    EXPECT_TRUE(controller.isAppInTray());  // no window shown
    QWindow window;
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isVisible(); }, 5000));
    EXPECT_FALSE(controller.isAppInTray());
    controller.setAppInTray(true);
    EXPECT_TRUE(controller.isAppInTray());
    controller.setAppInTray(false);
    window.showMinimized();
    ASSERT_TRUE(waitFor([&] { return window.visibility() == QWindow::Minimized; }, 5000));
    EXPECT_TRUE(controller.isAppInTray());
}

// The second start comes after the server was stopped by hand, and it must not bring the server
// back: starting is done once per controller.
TEST_F(ControllerTest, HostServicesStartOnceOnTheConfiguredPort)
{
    const int port = Kernova::Test::freeLoopbackPort();
    kernovaSettings().setValue(QStringLiteral("ipcPort"), port);
    controller.startHostServices();
    IPCServer& server = controller.connectorServer();
    ASSERT_TRUE(waitFor([&] { return server.isRunning(); }, 5000));
    EXPECT_EQ(server.listeningPort(), port);
    server.stop();
    controller.startHostServices();
    EXPECT_FALSE(server.isRunning());
}

// Another server holds the port throughout, so each attempt to bind it fails. The start must
// return at once and leave the retries running in the background.
TEST_F(ControllerTest, HostServicesDoNotWaitOnABusyPort)
{
    IPCServer holder(Kernova::Connectors::connectorTokenPath());
    ASSERT_TRUE(holder.start(0));
    kernovaSettings().setValue(QStringLiteral("ipcPort"), holder.listeningPort());
    // The attempts on the busy port end with this line, after five pauses.
    const std::string gaveUp =
        "IPCServer: could not start after multiple attempts on port " + std::to_string(holder.listeningPort());
    const std::string logFile = Logger::getInstance().filePath();
    // The log is shared by the process, so only text after this offset can come from this test.
    const size_t before = Kernova::Test::readTextFile(logFile).size();
    const auto attemptsEnded = [&] {
        const std::string log = Kernova::Test::readTextFile(logFile);
        return log.size() > before && log.find(gaveUp, before) != std::string::npos;
    };
    {
        HostConnectorController services{Kernova::Test::processHostServices()};
        // The fixture's announcer belongs to the fixture's controller; this one needs its own so
        // that nothing leaves the test.
        services.setEnvironmentAnnouncer([](const QString&) {});
        services.startHostServices();
        // Checked straight after the call: had the start waited for the retries, the closing log
        // line would already be there.
        EXPECT_FALSE(attemptsEnded()) << "the start waited for the attempts";
        EXPECT_TRUE(waitFor(attemptsEnded, 30000)) << "they run meanwhile and end";
        EXPECT_FALSE(services.connectorServer().isRunning());
    }
}

// Each call becomes one JSON line for the plug-in. An empty path gives an empty list, and empty
// entries in a longer list are dropped.
TEST_F(ControllerTest, DeactivationReleasesFontsInConnectedApplications)
{
    IPCServer& server = controller.connectorServer();
    ASSERT_TRUE(server.start(0));
    const std::string token = Kernova::Connectors::ensureConnectorToken(Kernova::Connectors::connectorTokenPath());
    // Sent before the plug-in connects, and missing from the bytes it receives in the end.
    controller.broadcastReleaseFont(QStringLiteral("/fonts/ignored-without-clients.ttf"));

    IpcTestPeer plugin(server.listeningPort());
    ASSERT_TRUE(plugin.send(R"({"client":"Adobe InDesign","token":")" + token + "\"}\n"));
    ASSERT_TRUE(waitFor([&] { return server.connectedClientCount() == 1; }, 5000));
    controller.broadcastReleaseFont(QStringLiteral("/fonts/A.ttf"));
    controller.broadcastReleaseFont(QString());
    controller.broadcastReleaseFonts({QString(), QStringLiteral("/fonts/B.otf")});
    // Three line feeds mark the end of three messages, however the bytes were split on the way.
    ASSERT_TRUE(plugin.readUntil([](const std::string& r) { return std::count(r.begin(), r.end(), '\n') >= 3; }, 5000));
    EXPECT_EQ(plugin.received(), "{\"action\":\"release_fonts\",\"paths\":[\"/fonts/A.ttf\"]}\n"
                                 "{\"action\":\"release_fonts\",\"paths\":[]}\n"
                                 "{\"action\":\"release_fonts\",\"paths\":[\"/fonts/B.otf\"]}\n");
}

}  // namespace
