// The connector controller with plug-ins: registration and disconnection,
// applying fonts, apply and rebind results, and accepting missing-font
// reports, over the real loopback server.
#include "connectors/ConnectorToken.h"
#include "connectors/HostConnectorController.h"
#include "connectors/IPCServer.h"
#include "db/FontDatabase.h"
#include "tests/connectors/ConnectorTestServices.h"
#include "tests/connectors/IpcTestPeer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

using Kernova::Test::IpcTestPeer;
using Kernova::Test::waitFor;
using namespace Kernova::Connectors;

// Gives the tests direct entry to the controller's message and disconnection handlers, so they can
// feed in events without a socket. It holds only a reference, so the controller has to outlive the
// probe.
struct HostConnectorControllerProbe {
    HostConnectorController& c;
    void message(const QString& sender, const QString& json) { c.onIncomingIPCMessage(sender, json); }
    void disconnected(const QString& key, int remaining, int withKey) { c.onClientDisconnected(key, remaining, withKey); }
    // Looks up a pointer to member by short name and returns the flag by reference, so a test can
    // set it as well as read it. A name outside the table makes at() throw std::out_of_range
    // instead of quietly adding an entry.
    bool& flag(const char* name)
    {
        static const std::map<std::string, bool HostConnectorController::*> flags = {
            {"illustrator", &HostConnectorController::illustratorConnected},
            {"photoshop", &HostConnectorController::photoshopConnected},
            {"indesign", &HostConnectorController::inDesignConnected},
            {"affinity", &HostConnectorController::affinityConnected},
            {"affinityRunning", &HostConnectorController::affinityRunning},
            {"corel", &HostConnectorController::corelConnected}};
        return c.*(flags.at(name));
    }
    QString& illustratorName() { return c.illustratorName; }
    QString& photoshopName() { return c.photoshopName; }
    QString& affinityName() { return c.affinityName; }
    QSet<QString>& illustratorVersions() { return c.connectedIllustratorVersions; }
    QString& connectedHostName() { return c.connectedHostName; }
    // The tag and the display name are set together because the toast wording depends on both: the
    // name is used only when the tag matches the host applied to. Two empty strings mean no
    // foreground host.
    void setForeground(const QString& tag, const QString& name)
    {
        c.activeHostTag = tag;
        c.activeForegroundHost = name;
    }
};
using Probe = HostConnectorControllerProbe;

namespace {

class ConnectorMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller.setWinePrefixSource([] { return QStringList(); });
        controller.setEnvironmentAnnouncer([](const QString&) {});
        controller.setFontChangeAnnouncer([this] { ++fontChanges; });
        controller.initIPC();
    }
    // Background resolution is waited out first, so it cannot still be running when the server
    // stops or when the fixture members its callbacks use are destroyed.
    void TearDown() override
    {
        controller.waitForMissingFontsResolution();
        controller.connectorServer().stop();
    }

    // A plug-in connected with the install's token and its first line sent.
    std::unique_ptr<IpcTestPeer> connectPlugin(const std::string& firstLine)
    {
        IPCServer& server = controller.connectorServer();
        if (!server.isRunning()) {
            // Port 0 lets the system pick a free port, which is why the peer asks listeningPort()
            // for the number instead of using a fixed one.
            EXPECT_TRUE(server.start(0));
        }
        const std::string token = ensureConnectorToken(connectorTokenPath());
        auto peer = std::make_unique<IpcTestPeer>(server.listeningPort());
        // Read after the socket is opened but before the line is sent, because it is the first
        // line with its token, not the bare connection, that is expected to raise the count by
        // one.
        const int before = server.connectedClientCount();
        std::string line = firstLine;
        // Puts the token just before the last character, which must therefore be the closing brace
        // of an object with at least one member: {"type":"handshake"} becomes
        // {"type":"handshake","token":"..."}. The argument must not be empty or end in a newline,
        // since the newline is added when the line is sent.
        line.insert(line.size() - 1, ",\"token\":\"" + token + "\"");
        EXPECT_TRUE(peer->send(line + "\n"));
        EXPECT_TRUE(waitFor([&] { return server.connectedClientCount() == before + 1; }, 5000));
        return peer;
    }

    // Declared before the probe, which binds a reference to it; members are built in declaration
    // order.
    HostConnectorController controller{Kernova::Test::processHostServices()};
    Probe probe{controller};
    std::atomic<int> fontChanges{0};
};

// Each case gets its own controller, so the flag, the toast and the single status signal can come
// only from that one message.
TEST_F(ConnectorMessages, RegistrationsMarkAndNameTheirHost)
{
    struct Case {
        const char* name;
        const char* message;
        const char* flag;  // nullptr: none
        const char* toast;
    };
    // The host is preferred for the name, then the client, then a generic text. In the last case
    // the C++ literal holds a JSON \n escape that decodes to a real line break; the toast is
    // expected to show it as a backslash followed by an n, keeping the text on one line.
    const Case cases[] = {
        {"Illustrator with its version",
         R"({"action":"register_client","host":"Adobe Illustrator 2025","client":"connector panel","version":"29.1"})",
         "illustrator", "Connected to Adobe Illustrator 2025 (v29.1)"},
        {"client stands in for the host", R"({"type":"handshake","client":"photoshop panel"})", "photoshop",
         "Connected to photoshop panel"},
        {"the server's own Affinity registration", R"({"action":"register_client","host":"affinity","client":"Serif Affinity"})",
         "affinity", "Connected to affinity"},
        {"nothing named", R"({"action":"register_host"})", nullptr, "Connected to Host Application"},
        {"a handshake wins over the action", R"({"type":"handshake","action":"apply_result","host":"CorelDRAW 2024"})",
         "corel", "Connected to CorelDRAW 2024"},
        {"control characters never reach the toast", "{\"type\":\"handshake\",\"host\":\"Evil\\nHost\"}", nullptr,
         "Connected to Evil\\nHost"},
    };
    for (const Case& c : cases) {
        HostConnectorController fresh{Kernova::Test::processHostServices()};
        Probe p{fresh};
        QSignalSpy changed(&fresh, &HostConnectorController::connectionStatusChanged);
        // The sender key names none of the five hosts, so a flag that gets set must have been
        // worked out from the message body.
        p.message(QStringLiteral("host_client"), QString::fromUtf8(c.message));
        EXPECT_EQ(fresh.toastMessageText(), QString::fromUtf8(c.toast)) << c.name;
        EXPECT_EQ(changed.count(), 1) << c.name;
        // Checks all five flags, not just the expected one, so a message that marks a second host
        // fails too. A null c.flag makes the expected value false for each of them.
        for (const char* flag : {"illustrator", "photoshop", "indesign", "affinity", "corel"})
            EXPECT_EQ(p.flag(flag), c.flag && std::string(c.flag) == flag) << c.name << " " << flag;
    }
    HostConnectorController ai{Kernova::Test::processHostServices()};
    Probe p{ai};
    p.message("illustrator", R"({"action":"register_client","host":"Adobe Illustrator 2025","version":"29.1"})");
    EXPECT_EQ(p.illustratorName(), "Adobe Illustrator 2025");
    // One registration yields two versions: 29.1 from the version field and 2025 from the year in
    // the host name.
    EXPECT_EQ(p.illustratorVersions(), (QSet<QString>{"29.1", "2025"}));
    EXPECT_EQ(ai.connectedHostNameText(), "Adobe Illustrator 2025 (v29.1)");
}

TEST_F(ConnectorMessages, ResultsAndHostileMessages)
{
    struct Case {
        const char* name;
        const char* message;
        const char* toast;  // empty: no toast
    };
    // A missing success field counts as failure, and a failure without an error text gets the
    // default wording. Rebind results are worded per application, found from the host or, without
    // one, from the client: "Adobe InDesign 2024" is shown as plain InDesign. A count sent as the
    // string "3" is not converted; the message is ignored without a toast.
    const Case cases[] = {
        {"apply result with a count", R"({"action":"apply_result","success":true,"count":3,"host":"Adobe InDesign"})",
         "Successfully applied font to 3 text run(s) in Adobe InDesign"},
        {"apply failure without words", R"({"action":"apply_result"})",
         "Could not apply font: No active text selection in Creative Cloud / Affinity"},
        {"apply failure from the client", R"({"action":"apply_result","client":"X","error":"locked layer"})",
         "Could not apply font: locked layer"},
        {"InDesign rebind", R"({"action":"rebind_result","host":"Adobe InDesign 2024","updated":3})",
         "InDesign successfully rebound 3 text run(s)"},
        {"CorelDRAW rebind", R"({"action":"rebind_result","client":"CorelDRAW 2024","updated":3})",
         "CorelDRAW successfully auto-resolved 3 missing font(s)"},
        {"ping", R"({"action":"ping"})", ""},
        {"heartbeat", R"({"action":"heartbeat"})", ""},
        {"not an object", "[1,2]", ""},
        {"not JSON", "{\"action\":", ""},
        {"a count of the wrong type", R"({"action":"apply_result","success":true,"count":"3"})", ""},
        {"a host of the wrong type", R"({"action":"register_client","host":{"a":1}})", ""},
        {"deep nesting", std::string(5000, '[').c_str(), ""},
    };
    for (const Case& c : cases) {
        HostConnectorController fresh{Kernova::Test::processHostServices()};
        Probe p{fresh};
        QSignalSpy applied(&fresh, &HostConnectorController::fontApplied);
        p.message(QStringLiteral("host_client"), QString::fromUtf8(c.message));
        EXPECT_EQ(fresh.toastMessageText(), QString::fromUtf8(c.toast)) << c.name;
        EXPECT_EQ(fresh.illustratorConnectedFlag() || fresh.photoshopConnectedFlag(), false) << c.name;
    }
    // Looks at the signal instead of the toast: its first argument is the success value and its
    // second the bare reason, without the "Could not apply font: " prefix that the toast adds.
    HostConnectorController fresh{Kernova::Test::processHostServices()};
    QSignalSpy applied(&fresh, &HostConnectorController::fontApplied);
    Probe{fresh}.message("host_client", R"({"action":"apply_result"})");
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(applied[0][0].toBool(), false);
    EXPECT_EQ(applied[0][1].toString(), "No active text selection in Creative Cloud / Affinity");
}

// Of the two counts passed in, remaining is the number of connections left in total and withKey
// the number left under the same key. A host stays marked while withKey is above zero, and when
// remaining reaches zero the marks of the other hosts go too.
TEST_F(ConnectorMessages, DisconnectionsUnmarkTheirHost)
{
    struct Case {
        const char* name;
        std::vector<const char*> marked;
        const char* key;
        int remaining;
        int withKey;
        std::vector<const char*> stillMarked;
        int statusSignals;
        const char* toast;
    };
    // With 2 left and 1 of them Illustrator, nothing changes and no signal is sent. With 1 left
    // and none of them Illustrator, only Illustrator is cleared. With 0 left, losing Photoshop
    // clears Illustrator as well, though the toast names just Photoshop. An empty key still clears
    // the marks but has no name to show, and an unmarked host causes neither signal nor toast.
    const Case cases[] = {
        {"another Illustrator connection keeps it", {"illustrator", "photoshop"}, "illustrator", 2, 1,
         {"illustrator", "photoshop"}, 0, ""},
        {"Illustrator follows its own connections", {"illustrator", "photoshop"}, "illustrator", 1, 0, {"photoshop"}, 1,
         "Adobe Illustrator disconnected"},
        {"the last connection clears every host", {"illustrator", "photoshop"}, "photoshop", 0, 0, {}, 1,
         "Adobe Photoshop disconnected"},
        {"an unidentified last connection", {"illustrator", "affinity"}, "", 0, 0, {}, 1, ""},
        {"a host that was not connected", {"illustrator"}, "indesign", 1, 0, {"illustrator"}, 0, ""},
    };
    for (const Case& c : cases) {
        HostConnectorController fresh{Kernova::Test::processHostServices()};
        fresh.setWinePrefixSource([] { return QStringList(); });
        Probe p{fresh};
        for (const char* host : c.marked)
            p.flag(host) = true;
        p.connectedHostName() = QStringLiteral("Something");
        QSignalSpy changed(&fresh, &HostConnectorController::connectionStatusChanged);
        p.disconnected(QString::fromUtf8(c.key), c.remaining, c.withKey);
        for (const char* host : {"illustrator", "photoshop", "indesign", "affinity", "corel"}) {
            // Compares through std::string because comparing two const char pointers would compare
            // addresses, not text.
            const bool expected = std::find_if(c.stillMarked.begin(), c.stillMarked.end(), [&](const char* h) {
                                      return std::string(h) == host;
                                  }) != c.stillMarked.end();
            EXPECT_EQ(p.flag(host), expected) << c.name << " " << host;
        }
        EXPECT_EQ(changed.count(), c.statusSignals) << c.name;
        EXPECT_EQ(fresh.toastMessageText(), QString::fromUtf8(c.toast)) << c.name;
        // Waits for the installed-host scan to finish before this controller goes out of scope at
        // the end of the iteration.
        fresh.waitForInstalledHostScan();
    }
}

TEST_F(ConnectorMessages, ApplyFontReachesThePlugInAsOneExactLine)
{
    auto plugin = connectPlugin(R"({"type":"handshake","host":"Adobe Illustrator 2025"})");
    // connectPlugin() waits only for the server's client count; the controller's own flag is
    // waited for separately before the apply relies on it.
    ASSERT_TRUE(waitFor([&] { return controller.illustratorConnectedFlag(); }, 5000));
    controller.applyFontToIllustrator("/fonts/Fam.otf", "Fam", "Bold", "Fam Bold");
    ASSERT_TRUE(plugin->readUntil([](const std::string& r) { return r.find('\n') != std::string::npos; }, 5000));
    // Plug-ins parse this line, so it is compared byte for byte: keys in alphabetical order, no
    // spaces, one closing newline. Family, style and PostScript name are each sent under two keys,
    // and the fourth argument is passed on as the PostScript name unchanged.
    EXPECT_EQ(plugin->received(),
              R"({"action":"apply_font","family":"Fam","familyName":"Fam","filePath":"/fonts/Fam.otf",)"
              R"("postscript":"Fam Bold","postscriptName":"Fam Bold","style":"Bold","styleName":"Bold",)"
              R"("targetApp":"illustrator"})"
              "\n");
    EXPECT_EQ(controller.toastMessageText(), "Applied \"Fam Bold\" to Adobe Illustrator");

    struct Case {
        const char* name;
        const char* tag;
        const char* foreground;
        const char* host;
        const char* toast;
    };
    // The foreground name replaces the default only when its tag equals the requested host.
    // Photoshop therefore gains its 2024, while an InDesign foreground leaves a Photoshop apply
    // with the plain name. After Effects keeps its plain name even when the tags match.
    const Case cases[] = {
        {"the foreground's versioned name", "photoshop", "Adobe Photoshop 2024", "photoshop",
         "Applied \"Fam Bold\" to Adobe Photoshop 2024"},
        {"After Effects is never renamed", "aftereffects", "Adobe After Effects 2024", "aftereffects",
         "Applied \"Fam Bold\" to Adobe After Effects"},
        {"another tag keeps the default", "indesign", "Adobe InDesign 2025", "photoshop",
         "Applied \"Fam Bold\" to Adobe Photoshop"},
    };
    for (const Case& c : cases) {
        probe.setForeground(c.tag, c.foreground);
        controller.applyFontToHost(c.host, "/fonts/Fam.otf", "Fam", "Bold", "");
        EXPECT_EQ(controller.toastMessageText(), QString::fromUtf8(c.toast)) << c.name;
    }
    probe.setForeground({}, {});
    // Drops the line of the first apply, so that the three newlines waited for next belong to the
    // three applies in the loop. The second clear then leaves the buffer empty for the final
    // apply.
    plugin->clearReceived();
    ASSERT_TRUE(plugin->readUntil([](const std::string& r) { return std::count(r.begin(), r.end(), '\n') == 3; }, 5000));
    plugin->clearReceived();
    // With no foreground host and no Illustrator mark, an empty host name has nothing to resolve
    // to. The line still goes out to the connected plug-in, but without targetApp, and the toast
    // falls back to "Creative Cloud".
    probe.flag("illustrator") = false;
    // The PostScript name is "Fam-Bold" while the toast says "Fam Bold", which shows that the
    // toast is put together from family and style.
    controller.applyFontToHost({}, "/fonts/Fam.otf", "Fam", "Bold", "Fam-Bold");
    ASSERT_TRUE(plugin->readUntil([](const std::string& r) { return r.find('\n') != std::string::npos; }, 5000));
    EXPECT_EQ(plugin->received().find("targetApp"), std::string::npos) << "no host, no target";
    EXPECT_EQ(controller.toastMessageText(), "Applied \"Fam Bold\" to Creative Cloud");
}

// These controllers have no connected client, so an apply has to report failure both in the toast
// and through exactly one fontApplied signal.
TEST_F(ConnectorMessages, AnApplyNobodyReceivesSaysSo)
{
    struct Case {
        const char* host;
    };
    for (const char* host : {"illustrator", "affinity", "drawvane"}) {
        HostConnectorController fresh{Kernova::Test::processHostServices()};
        QSignalSpy applied(&fresh, &HostConnectorController::fontApplied);
        fresh.applyFontToHost(host, "/fonts/Fam.otf", "Fam", "Bold", "Fam-Bold");
        EXPECT_EQ(fresh.toastMessageText(), "No host applications currently connected") << host;
        ASSERT_EQ(applied.count(), 1) << host;
        EXPECT_FALSE(applied[0][0].toBool()) << host;
    }
    // Affinity results arrive by a direct call, not as a plug-in message, yet end in the same
    // signal and toast. A line break in the error text is shown as a backslash and an n here too.
    HostConnectorController fresh{Kernova::Test::processHostServices()};
    QSignalSpy applied(&fresh, &HostConnectorController::fontApplied);
    fresh.onAffinityApplyResult(true, {}, "Fam", "Bold", "Serif Affinity");
    fresh.onAffinityApplyResult(false, "no\nselection", "Fam", "Bold", "Serif Affinity");
    ASSERT_EQ(applied.count(), 2);
    EXPECT_EQ(applied[0][1].toString(), "Applied font to selection in Serif Affinity");
    EXPECT_EQ(fresh.toastMessageText(), "Could not apply font: no\\nselection");
}

}  // namespace

namespace {

// A library the resolver reads instead of the font database, counting its
// look-ups; a set gate holds every look-up until it opens.
struct CountingLibrary {
    // Atomic because the tests poll it while a look-up may be waiting on another thread.
    std::atomic<int> lookups{0};
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool gateOpen = true;
    // Neither this list nor the active set is locked by the tests that fill them, so change them
    // only before a report is handed over or after its resolution has been waited out.
    std::vector<Kernova::FontNameMatch> fonts;
    std::set<std::string> active;

    void close()
    {
        const std::lock_guard lock(gateMutex);
        gateOpen = false;
    }
    // The flag changes under the mutex and the waiter checks it as a predicate, so a look-up that
    // arrives after the gate has opened passes straight through.
    void open()
    {
        const std::lock_guard lock(gateMutex);
        gateOpen = true;
        gateChanged.notify_all();
    }
    // The fixed answers steer a matched font towards activation: it is no system font, is not
    // available yet, its file exists and activating it succeeds. The outcome then depends on the
    // fonts and active members alone. The lambdas capture this, so the library has to outlive any
    // resolution that uses them.
    MissingFontResolverServices services()
    {
        MissingFontResolverServices s;
        s.findFontsByName = [this](const std::string& family, const std::string&, int) {
            // Counted before the gate, so a test can tell that a look-up has begun while it is
            // still being held.
            ++lookups;
            std::unique_lock lock(gateMutex);
            gateChanged.wait(lock, [this] { return gateOpen; });
            std::vector<Kernova::FontNameMatch> out;
            // Only an exact family match counts; the requested style and the limit are ignored.
            for (const auto& f : fonts)
                if (f.familyName == family)
                    out.push_back(f);
            return out;
        };
        s.isSystemFontName = [](const std::string&) { return false; };
        s.isAlreadyAvailable = [](const std::string&, const std::string&, const std::string&) { return false; };
        s.fileExists = [](const std::string&) { return true; };
        s.isFontActive = [this](const std::string& path) { return active.count(path) > 0; };
        s.activate = [](const std::string&, const std::string&, std::string&) { return true; };
        // With no session copy, the rebind line is expected to carry the library file's own path
        // as adobePath.
        s.adobeSessionCopy = [](const std::string&) { return std::string(); };
        s.isAutoActivateEnabled = [](const std::string&) { return true; };
        return s;
    }
};

// Builds a report with a single missing font. The names go into the JSON unescaped, so they must
// not contain quotes or backslashes. Passing both to one arg() call keeps a percent sign in the
// first from being taken as a place marker for the second.
QString report(const char* family, const char* host = "Adobe Illustrator")
{
    return QStringLiteral(R"({"action":"missing_fonts_result","host":"%1","documentTitle":"Doc",)"
                          R"("fonts":[{"familyName":"%2","styleName":"Regular"}]})")
        .arg(QString::fromUtf8(host), QString::fromUtf8(family));
}

class MissingReports : public ConnectorMessages {
protected:
    void SetUp() override
    {
        // The base set-up runs first; the clock and the resolver services are then replaced before
        // a test hands over its first report.
        ConnectorMessages::SetUp();
        // The controller reads its time from the now member, so the four-second window can be
        // crossed by assignment instead of by sleeping.
        controller.setMonotonicClock([this] { return now.load(); });
        controller.setResolverServices([this] { return library.services(); });
    }
    bool settle()
    {
        return waitFor([this] { return !controller.isMissingFontsResolutionBusy(); }, 5000);
    }

    std::atomic<qint64> now{100000};
    // As a member of the derived fixture it is destroyed before the controller in the base class,
    // so the wait in the inherited TearDown() is what keeps a running resolution from touching a
    // dead library.
    CountingLibrary library;
};

TEST_F(MissingReports, RepeatsAreDebouncedUntilARescan)
{
    struct Step {
        qint64 at;
        bool rescanFirst;
        // A running total, since the steps share one controller and one library: an accepted
        // report adds exactly one look-up and a dropped one adds none.
        int lookupsAfter;
    };
    const Step steps[] = {
        {0, false, 1},     // accepted
        {1000, false, 1},  // the same request within 4 s
        {5000, false, 2},  // 4 s later
        {5100, false, 2},  // again within 4 s of that
        {5200, true, 3},   // a re-scan was asked for
    };
    for (const Step& step : steps) {
        now = 100000 + step.at;
        if (step.rescanFirst)
            controller.requestInspectMissingFonts();
        controller.handleMissingFontsResult(report("Nowhere"), "illustrator");
        // Settling after each step means a dropped report was refused because of the clock, not
        // because the one before it was still being resolved.
        ASSERT_TRUE(settle());
        EXPECT_EQ(library.lookups.load(), step.lookupsAfter) << "at " << step.at;
    }
}

TEST_F(MissingReports, AnOverlappingReportIsDropped)
{
    library.close();
    controller.handleMissingFontsResult(report("First"), "illustrator");
    // Makes sure the first report is being held inside its look-up before the second arrives. The
    // second names another family, so it is no repeat of the first and can only be dropped for
    // overlapping.
    ASSERT_TRUE(waitFor([&] { return library.lookups.load() == 1; }, 5000));
    controller.handleMissingFontsResult(report("Second"), "illustrator");
    EXPECT_TRUE(controller.isMissingFontsResolutionBusy());
    library.open();
    ASSERT_TRUE(settle());
    controller.waitForMissingFontsResolution();
    // Checked after the gate has opened and the work is over: a second report that had been queued
    // instead of dropped would have brought the total to 2.
    EXPECT_EQ(library.lookups.load(), 1);
}

TEST_F(MissingReports, OutcomesReachTheCompletion)
{
    struct Case {
        const char* name;
        const char* message;
        bool alreadyActive;
        // Counts missingFontsResolved signals. Only a newly activated font produces one; failed
        // inspections, empty lists and fonts that were already active do not.
        int completions;
        const char* toast;
    };
    // These messages carry no host, so the "Adobe Illustrator" in the toast comes from the sender
    // key passed along with them.
    const Case cases[] = {
        {"unparsable", "{", false, 0, "Failed to inspect document for missing fonts"},
        {"inspection failed", R"({"success":false})", false, 0, "Failed to inspect document for missing fonts"},
        {"nothing missing", R"({"fonts":[]})", false, 0, ""},
        {"a font activated", R"({"fonts":[{"familyName":"Lib"}]})", false, 1,
         "Auto-activated 1 missing font(s) for Adobe Illustrator"},
        {"every font already active", R"({"fonts":[{"familyName":"Lib"}]})", true, 0, ""},
    };
    library.fonts = {{"/lib/Lib-Regular.otf", "Lib", "Lib-Regular", "Regular", "Lib"}};
    for (const Case& c : cases) {
        // A new controller has no earlier request to debounce against, but it also misses the
        // fixture's set-up, so its announcer and services are set here.
        HostConnectorController fresh{Kernova::Test::processHostServices()};
        fresh.setFontChangeAnnouncer([] {});
        fresh.setResolverServices([this] { return library.services(); });
        library.active.clear();
        if (c.alreadyActive)
            library.active.insert("/lib/Lib-Regular.otf");
        QSignalSpy resolved(&fresh, &HostConnectorController::missingFontsResolved);
        fresh.handleMissingFontsResult(QString::fromUtf8(c.message), "illustrator");
        ASSERT_TRUE(waitFor([&] { return !fresh.isMissingFontsResolutionBusy(); }, 5000)) << c.name;
        // The worker must be done before the next case changes library.active and before this
        // controller is destroyed.
        fresh.waitForMissingFontsResolution();
        EXPECT_EQ(resolved.count(), c.completions) << c.name;
        EXPECT_EQ(fresh.toastMessageText(), QString::fromUtf8(c.toast)) << c.name;
    }
}

// An already active font gives no completion signal and no dialog, but the document still needs to
// be pointed at its file, so the rebind line must be sent all the same.
TEST_F(MissingReports, AlreadyActiveFontsAreStillRebound)
{
    auto plugin = connectPlugin(R"({"type":"handshake","host":"Adobe Illustrator 2025"})");
    library.fonts = {{"/lib/Lib-Regular.otf", "Lib", "Lib-Regular", "Regular", "Lib"}};
    library.active.insert("/lib/Lib-Regular.otf");
    QSignalSpy resolved(&controller, &HostConnectorController::missingFontsResolved);
    controller.handleMissingFontsResult(report("Lib"), "illustrator");
    ASSERT_TRUE(plugin->readUntil([](const std::string& r) { return r.find("rebind_missing_fonts") != std::string::npos; },
                                  5000));
    EXPECT_EQ(plugin->received(),
              R"({"action":"rebind_missing_fonts","fonts":[{"adobePath":"/lib/Lib-Regular.otf","familyName":"Lib",)"
              R"("filePath":"/lib/Lib-Regular.otf","postscriptName":"Lib-Regular","styleName":"Regular"}]})"
              "\n");
    ASSERT_TRUE(settle());
    EXPECT_EQ(resolved.count(), 0);
    EXPECT_FALSE(controller.missingModalVisibleFlag());
}

// The per-application switch is stored under a short lower-case suffix: the tag "PS" reads
// auto_activate_ps, and the foreground tag "illustrator" writes auto_activate_ai. The last check
// confirms that the long tag itself is not used as a key.
TEST_F(MissingReports, TheSwitchWritesTheApplicationsKey)
{
    Kernova::FontDatabase& database = Kernova::FontDatabase::getInstance();
    ASSERT_TRUE(database.isInitialized() || database.initialize()) << database.openError();
    QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova")).setValue("hostConnectors/autoActivate_ps", false);
    EXPECT_FALSE(controller.isAutoActivateEnabled("PS")) << "the old setting is read";
    EXPECT_EQ(database.getAppConfig("auto_activate_ps"), "false") << "and kept in the database";

    struct Case {
        const char* tag;
        const char* key;
    };
    for (const Case& c : {Case{"illustrator", "auto_activate_ai"}, Case{"photoshop", "auto_activate_ps"},
                          Case{"indesign", "auto_activate_id"}, Case{"aftereffects", "auto_activate_ae"}}) {
        HostConnectorController fresh{Kernova::Test::processHostServices()};
        Probe{fresh}.setForeground(c.tag, "Some Host");
        // Switching on first makes the following false a real change whatever was stored before;
        // switching on again then proves that both values are written.
        fresh.setAutoActivateMissing(true);
        fresh.setAutoActivateMissing(false);
        EXPECT_EQ(database.getAppConfig(c.key), "false") << c.tag;
        fresh.setAutoActivateMissing(true);
        EXPECT_EQ(database.getAppConfig(c.key), "true") << c.tag;
    }
    EXPECT_EQ(database.getAppConfig("auto_activate_illustrator"), "");
}

}  // namespace

#include "connectors/HostCatalogLink.h"

namespace {

// Two catalogue rows; the second has a bold style of its own file.
class FakeCatalogue final : public HostCatalogLink {
public:
    // Rows 0 and 1 exist and others give no font. The last RowFont field marks row 0 as already
    // active and row 1 as not.
    std::optional<RowFont> fontOfRow(int row, int styleIndex) const override
    {
        if (row < 0 || row > 1)
            return std::nullopt;
        RowFont font{QStringLiteral("/fonts/Row%1.otf").arg(row), QStringLiteral("Row Family %1").arg(row),
                     QStringLiteral("Regular"), row == 0};
        // Only row 1 with style index 0 gives the bold file; another index keeps the Regular one.
        if (row == 1 && styleIndex == 0) {
            font.filePath = QStringLiteral("/fonts/Row1-Bold.otf");
            font.style = QStringLiteral("Bold");
        }
        return font;
    }
    // Records the request as "row/style" without activating anything, so the test can compare
    // exact calls.
    void toggleActivation(int row, int styleIndex) override { toggled << QStringLiteral("%1/%2").arg(row).arg(styleIndex); }
    void updateCategoryCounts() override { ++countUpdates; }
    QString resolveFontFile(const QString&) override { return {}; }

    QStringList toggled;
    int countUpdates = 0;
};

// Usage keys are lower-case family names, so "Row Family 1" is looked up as "row family 1". A
// family that is not among the 300 most used records counts as 0.
int applyUses(const std::string& family)
{
    for (const Kernova::FontUsageRecord& r : Kernova::FontDatabase::getInstance().getMostUsedRecords(300))
        if (r.fontKey == family)
            return r.applyCount;
    return 0;
}

TEST_F(ConnectorMessages, ACatalogueApplyRecordsOneUse)
{
    Kernova::FontDatabase& database = Kernova::FontDatabase::getInstance();
    ASSERT_TRUE(database.isInitialized() || database.initialize()) << database.openError();
    auto plugin = connectPlugin(R"({"type":"handshake","host":"Adobe Illustrator 2025"})");
    FakeCatalogue catalogue;
    controller.setCatalogLink(&catalogue);

    // Row 1 with style 0 resolves to the bold file, so the line sent must carry that path and
    // style. Since the row is inactive, the same call also toggles it once and refreshes the
    // category counts once.
    controller.applyToIllustrator(1, 0);
    ASSERT_TRUE(plugin->readUntil([](const std::string& r) { return r.find('\n') != std::string::npos; }, 5000));
    EXPECT_NE(plugin->received().find(R"("familyName":"Row Family 1","filePath":"/fonts/Row1-Bold.otf")"),
              std::string::npos)
        << plugin->received();
    EXPECT_NE(plugin->received().find(R"("styleName":"Bold")"), std::string::npos);
    EXPECT_EQ(applyUses("row family 1"), 1);
    EXPECT_EQ(catalogue.toggled, QStringList{"1/0"}) << "a row not yet active is activated the catalogue's way";
    EXPECT_EQ(catalogue.countUpdates, 1);

    // Row 0 is already active, so its use is recorded and the counts are refreshed a second time,
    // but no toggle is added.
    controller.applyToIllustrator(0);
    EXPECT_EQ(applyUses("row family 0"), 1);
    EXPECT_EQ(catalogue.toggled, QStringList{"1/0"}) << "an active row is left as it is";
    // Row 7 has no font, so the apply stops early and the refresh count stays at the 2 left by the
    // earlier applies.
    controller.applyToIllustrator(7);
    EXPECT_EQ(catalogue.countUpdates, 2) << "a row out of range does nothing";
}

}  // namespace
