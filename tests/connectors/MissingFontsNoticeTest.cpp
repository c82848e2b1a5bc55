// What the user is told after a resolution (toast, tray message, the view),
// the resolve log, the commands around the view, and the running design
// applications found in /proc.
#include "connectors/HostConnectorController.h"
#include "connectors/IPCServer.h"
#include "connectors/MissingFontsReportLog.h"
#include "platform/ProcessList.h"
#include "tests/connectors/ConnectorTestServices.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>
#include <set>

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

using Kernova::Test::waitFor;
using namespace Kernova::Connectors;
namespace fs = std::filesystem;

namespace {

// Resolves "Lib…" families to library files (active when listed) and
// leaves every other family unresolved.
MissingFontResolverServices library(std::set<std::string>* active)
{
    MissingFontResolverServices s;
    // rfind with position 0 tests for a prefix. LibA yields the path /lib/LibA.otf and the
    // PostScript name LibA-Regular, which the log test expects word for word.
    s.findFontsByName = [](const std::string& family, const std::string&, int) {
        std::vector<Kernova::FontNameMatch> out;
        if (family.rfind("Lib", 0) == 0)
            out.push_back({"/lib/" + family + ".otf", family, family + "-Regular", "Regular", family});
        return out;
    };
    s.isSystemFontName = [](const std::string& name) { return name == "System Sans"; };
    s.isAlreadyAvailable = [](const std::string&, const std::string&, const std::string&) { return false; };
    s.fileExists = [](const std::string&) { return true; };
    // The set is held by pointer, so activations last from one report to the next. It has to live
    // until the last resolution has finished.
    s.isFontActive = [active](const std::string& path) { return active->count(path) > 0; };
    s.activate = [active](const std::string& path, const std::string&, std::string&) {
        active->insert(path);
        return true;
    };
    s.adobeSessionCopy = [](const std::string&) { return std::string(); };
    s.isAutoActivateEnabled = [](const std::string&) { return true; };
    return s;
}

// Builds the JSON by plain substitution without escaping, so families and titles must not contain
// quotes or backslashes. The final arg call fills both places in one pass, so a %1 inside the
// title would not be replaced again.
QString reportOf(const QStringList& families, const QString& title = QStringLiteral("Poster"))
{
    QString fonts;
    for (const QString& family : families)
        fonts += (fonts.isEmpty() ? "" : ",") + QStringLiteral(R"({"familyName":"%1","styleName":"Regular"})").arg(family);
    return QStringLiteral(R"({"host":"Adobe Illustrator","documentTitle":"%1","fonts":[%2]})").arg(title, fonts);
}

// Writes the notification mode to the stored settings. A null mode removes the key, which is
// different from storing an empty value and lets the default apply.
void setMode(const char* mode)
{
    QSettings settings(QStringLiteral("Kernova"), QStringLiteral("Kernova"));
    if (mode)
        settings.setValue(QStringLiteral("Activation/MissingFontNotificationMode"), QString::fromUtf8(mode));
    else
        settings.remove(QStringLiteral("Activation/MissingFontNotificationMode"));
}

// Gives each test a controller whose resolver, clock and tray state are driven by the fixture's
// own members, so a test changes a member instead of waiting or using a real tray.
class Notices : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMode(nullptr);
        // The log file outlives a controller. Removing it lets a test compare the whole file with
        // a single block, or start with no log at all. A file that is not there is no error.
        fs::remove(Kernova::Connectors::missingFontsLogPath().toStdString());
        controller.setWinePrefixSource([] { return QStringList(); });
        controller.setFontChangeAnnouncer([] {});
        controller.setMonotonicClock([this] { return now; });
        controller.setResolverServices([this] { return library(&active); });
        controller.setTrayState([this] { return inTray; });
    }
    void TearDown() override { setMode(nullptr); }

    // Sends one report and waits for its resolution, which goes on after handleMissingFontsResult
    // has returned. Results may be read only once this returns true; false means it was still busy
    // after 5 seconds.
    bool report(const QString& json)
    {
        // Moves the fake clock on before each report, so that tests can send the same report
        // several times in a row without a real pause between them.
        now += 5000;
        controller.handleMissingFontsResult(json, QStringLiteral("illustrator"));
        return waitFor([this] { return !controller.isMissingFontsResolutionBusy(); }, 5000);
    }

    HostConnectorController controller{Kernova::Test::processHostServices()};
    std::set<std::string> active;
    qint64 now = 0;
    bool inTray = false;
};

TEST_F(Notices, TheModeAndTheTrayDecideWhatIsShown)
{
    struct Case {
        const char* name;
        const char* mode;  // nullptr: never set ("toast")
        bool inTray;
        QStringList families;
        const char* toast;
        bool view;
        const char* trayText;  // nullptr: no tray message
        bool trayError;
    };
    // The toast appears in the rows where a font was activated, whatever the mode. In toast mode
    // the view opens when the application is visible, and a tray message replaces it when it is
    // not. In the none row neither is shown, and in the popup row the view opens even from the
    // tray. One unresolved font is enough to mark the tray message as an error.
    const Case cases[] = {
        {"two activated, visible", nullptr, false, {"LibA", "LibB"}, "Auto-activated 2 missing font(s) for Adobe Illustrator",
         true, nullptr, false},
        {"two activated, in the tray", nullptr, true, {"LibA", "LibB"},
         "Auto-activated 2 missing font(s) for Adobe Illustrator", false,
         "Auto-activated 2 missing font(s) for Adobe Illustrator. Click to review.", false},
        {"one each, in the tray", "toast", true, {"LibA", "Nowhere"}, "Auto-activated 1 missing font(s) for Adobe Illustrator",
         false, "Resolved 1 font(s), but 1 remain unresolved for Adobe Illustrator. Click to review.", true},
        {"only unresolved, in the tray", "toast", true, {"Nowhere"}, "", false,
         "Found 1 missing font(s) in Adobe Illustrator requiring attention. Click to review.", true},
        {"silent", "none", true, {"LibA", "LibB"}, "Auto-activated 2 missing font(s) for Adobe Illustrator", false, nullptr,
         false},
        {"popup, in the tray", "popup", true, {"Nowhere"}, "", true, nullptr, false},
    };
    for (const Case& c : cases) {
        // A new controller and font set for each row, so no toast, open view or active font
        // carries over from the row before.
        HostConnectorController fresh{Kernova::Test::processHostServices()};
        std::set<std::string> fonts;
        fresh.setFontChangeAnnouncer([] {});
        fresh.setResolverServices([&fonts] { return library(&fonts); });
        fresh.setTrayState([&c] { return c.inTray; });
        // The mode is written after the controller was built, so the setting has to be read when
        // the report is handled and not in the constructor.
        setMode(c.mode);
        QSignalSpy tray(&fresh, &HostConnectorController::trayNotificationRequested);
        fresh.handleMissingFontsResult(reportOf(c.families), QStringLiteral("illustrator"));
        ASSERT_TRUE(waitFor([&] { return !fresh.isMissingFontsResolutionBusy(); }, 5000)) << c.name;
        EXPECT_EQ(fresh.toastMessageText(), QString::fromUtf8(c.toast)) << c.name;
        EXPECT_EQ(fresh.missingModalVisibleFlag(), c.view) << c.name;
        // The count is asserted first because the checks below index the first emission.
        ASSERT_EQ(tray.count(), c.trayText ? 1 : 0) << c.name;
        if (c.trayText) {
            EXPECT_EQ(tray[0][0].toString(), QStringLiteral("Kernova \u2022 Font Matcher")) << c.name;
            EXPECT_EQ(tray[0][1].toString(), QString::fromUtf8(c.trayText)) << c.name;
            EXPECT_EQ(tray[0][2].toBool(), c.trayError) << c.name;
        }
        // The services refer to fonts, which is destroyed before fresh, so no resolution may still
        // be running when the row ends.
        fresh.waitForMissingFontsResolution();
    }
}

TEST_F(Notices, ADismissedReportStaysClosedUntilARescan)
{
    ASSERT_TRUE(report(reportOf({"Nowhere"})));
    EXPECT_TRUE(controller.missingModalVisibleFlag());
    controller.dismissMissingModal();
    EXPECT_FALSE(controller.missingModalVisibleFlag());
    // Host, title and font are the same as before, so the earlier dismissal still applies and the
    // view stays closed.
    ASSERT_TRUE(report(reportOf({"Nowhere"})));
    EXPECT_FALSE(controller.missingModalVisibleFlag()) << "the same document again";
    EXPECT_EQ(controller.lastUnresolvedCount(), 1) << "the results still update";
    // Asking for a new inspection lifts the dismissal even when no design application is there to
    // answer, as the toast shows. The same report then opens the view again.
    controller.requestInspectMissingFonts();
    EXPECT_EQ(controller.toastMessageText(), "No design application is currently active.");
    ASSERT_TRUE(report(reportOf({"Nowhere"})));
    EXPECT_TRUE(controller.missingModalVisibleFlag());

    // This controller has never had a report, so opening the view has no results to show.
    HostConnectorController empty{Kernova::Test::processHostServices()};
    empty.openMissingModal();
    EXPECT_FALSE(empty.missingModalVisibleFlag()) << "nothing to show";
}

TEST_F(Notices, TheLogGetsExactEscapedBlocks)
{
    // The \n sits in a raw string, so it reaches the parser as a JSON escape and becomes a real
    // newline in the family name. The log has to write it as a backslash and an n, or one font
    // name could add lines of its own.
    ASSERT_TRUE(report(QStringLiteral(R"({"host":"Adobe Illustrator","fonts":[)"
                                      R"({"familyName":"LibA","styleName":"Regular"},)"
                                      R"({"familyName":"System Sans"},)"
                                      R"({"familyName":"Evil\nInjected","postscriptName":"Evil-PS"}]})")));
    const std::string log = Kernova::Test::readTextFile(Kernova::Connectors::missingFontsLogPath().toStdString());
    // The total says 3 while only two fonts have entries: System Sans is a system name, so it is
    // counted but listed neither as resolved nor as unresolved.
    const std::string expected = std::string(70, '=') + "\n"
                                 "[TIME] Missing Fonts Resolve Report\n"
                                 "Host Application: Adobe Illustrator\n"
                                 "Total Missing Fonts Detected: 3\n"
                                 + std::string(70, '-') + "\n"
                                 "  [RESOLVED] LibA Regular\n"
                                 "    - PostScript: LibA-Regular\n"
                                 "    - Library Path: /lib/LibA.otf\n"
                                 "    - Status: Active\n"
                                 "  [UNRESOLVED] Evil\\nInjected (Evil-PS)\n"
                                 "    - Status: Not in Local Library\n"
                                 "    - Local Candidates Evaluated: 0\n"
                                 + std::string(70, '-') + "\n"
                                 "Summary: 1 resolved and auto-activated, 1 unresolved.\n"
                                 + std::string(70, '=') + "\n\n";
    // The time differs from run to run, so it is replaced before the comparison. The multiline
    // option is needed because the stamp starts the second line, below the row of equals signs.
    const QString stamped = QString::fromStdString(log).replace(
        QRegularExpression(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\]"),
                           QRegularExpression::MultilineOption),
        QStringLiteral("[TIME]"));
    EXPECT_EQ(stamped.toStdString(), expected);
    // SetUp removed the file, so it holds this one block, and the text kept by the controller must
    // have the same number of bytes.
    EXPECT_EQ(controller.lastResolveReportText().toStdString().size(), log.size());

    MissingFontsOutcome titled;
    titled.hostName = QStringLiteral("Adobe InDesign");
    // Here the carriage return and the newline are real characters. What follows them looks like a
    // stamped entry and has to stay on the Document line.
    titled.documentTitle = QStringLiteral("Brochure\r\n[2026-01-01 00:00:00] forged");
    const QString text = missingFontsReportText(titled, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    EXPECT_TRUE(text.contains("\nDocument: Brochure\\r\\n[2026-01-01 00:00:00] forged\n")) << text.toStdString();
}

TEST_F(Notices, OnlyTheResolveLogIsOpened)
{
    std::vector<QUrl> opened;
    // Records the address and reports success, so no viewer is started during the test.
    controller.setUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    const fs::path log = Kernova::Connectors::missingFontsLogPath().toStdString();
    // No log exists yet after SetUp, so the call only sets the toast.
    controller.openMissingFontsLog();
    EXPECT_EQ(controller.toastMessageText(), "No Missing Fonts Report Log available yet");
    fs::create_directories(log.parent_path());
    const fs::path elsewhere = Kernova::Test::makeTempDir("elsewhere") / "secret.txt";
    Kernova::Test::writeTextFile(elsewhere, "x");
    // The link leads to a file that exists, so a check for existence alone would accept it.
    fs::create_symlink(elsewhere, log);
    controller.openMissingFontsLog();
    EXPECT_TRUE(opened.empty()) << "a link in the log's place is not followed";
    // This removes the link and not the file it points to. The path must be free before the
    // append, so that a regular file is created there.
    fs::remove(log);
    ASSERT_TRUE(appendToMissingFontsLog(QString::fromStdString(log.string()), "entry\n", nullptr));
    controller.openMissingFontsLog();
    // A count of one also shows that the two earlier calls opened nothing.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(log.string())));
    EXPECT_EQ(controller.toastMessageText(), "Opened Missing Fonts Report Log");
}

TEST_F(Notices, TheWebSearchTakesTheNameAsData)
{
    struct Case {
        const char* name;
        const char* encoded;
    };
    // Characters with a meaning in a query are escaped, so the name stays one value: A&B+C #1=x
    // turns into A%26B%2BC%20%231%3Dx. The accented letter becomes its two UTF-8 bytes, and the
    // word font is added to each search.
    const Case cases[] = {
        {"Quicksand", "q=Quicksand%20font"},
        {"A&B+C #1=x", "q=A%26B%2BC%20%231%3Dx%20font"},
        {"Caf\xc3\xa9", "q=Caf%C3%A9%20font"},
    };
    for (const Case& c : cases) {
        const QUrl url = HostConnectorController::fontSearchUrl(QString::fromUtf8(c.name));
        EXPECT_EQ(url.scheme(), "https") << c.name;
        EXPECT_EQ(url.query(QUrl::FullyEncoded).toStdString(), c.encoded) << c.name;
    }
    // A stored address with the javascript scheme is not used, and the search goes to the built-in
    // host.
    QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova"))
        .setValue(QStringLiteral("hostConnectors/fontSearchUrl"), QStringLiteral("javascript:alert(1)"));
    EXPECT_EQ(HostConnectorController::fontSearchUrl("x").host(), "duckduckgo.com");
    // TearDown resets only the notification mode, so this key has to be removed here or it would
    // stay in the settings for later tests.
    QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova")).remove(QStringLiteral("hostConnectors/fontSearchUrl"));
}

// A child whose argv[0] is a Windows path, as Wine starts programs.
class WineLikeChild {
public:
    explicit WineLikeChild(const QString& windowsPath)
    {
        // bash takes the argument after the script as $0, so the path reaches exec as data and its
        // backslashes and spaces survive. exec keeps the process id, so pid() goes on to name the
        // renamed sleep. The sleep ends after 30 seconds even if nobody kills it.
        process.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("exec -a \"$0\" sleep 30"), windowsPath});
        process.waitForStarted(5000);
    }
    ~WineLikeChild()
    {
        process.kill();
        // Waits for the end of the process, so that the QProcess is not destroyed while its child
        // is still running.
        process.waitForFinished(5000);
    }
    qint64 pid() const { return process.processId(); }

private:
    QProcess process;
};

TEST(RunningHosts, ProcessesSetTheirFlagsInOneRefresh)
{
    WineLikeChild photo(QStringLiteral("C:\\Program Files\\Affinity\\Photo.exe"));
    WineLikeChild corel(QStringLiteral("C:\\Program Files\\Corel\\CorelDRW.exe"));
    WineLikeChild figma(QStringLiteral("C:\\users\\u\\AppData\\Local\\FigmaAgent\\figma_agent.exe"));
    // exec has replaced bash once the child's argv[0] is the Windows path.
    for (const WineLikeChild* child : {&photo, &corel, &figma})
        ASSERT_TRUE(waitFor(
            [&] {
                return Kernova::Test::readTextFile("/proc/" + std::to_string(child->pid()) + "/cmdline").rfind("C:\\", 0)
                       == 0;
            },
            5000));
    HostConnectorController controller{Kernova::Test::processHostServices()};
    // The machine's process list as the controller reads it, narrowed to
    // these children: other tests running meanwhile start stand-ins of the
    // hosts (a "drawvane" script, for one).
    const std::set<pid_t> children = {pid_t(photo.pid()), pid_t(corel.pid()), pid_t(figma.pid())};
    // The set is captured by value, so the source keeps its own copy for whenever a refresh calls
    // it.
    controller.setProcessSource([children] {
        std::vector<std::string> names;
        for (const Kernova::Platform::ProcessInfo& process : Kernova::Platform::listProcesses())
            if (children.count(process.pid))
                names.push_back(process.name);
        return names;
    });
    QSignalSpy changed(&controller, &HostConnectorController::connectionStatusChanged);
    controller.refreshProcessStatusAsync();
    // Three flags change in this refresh, yet one signal is expected for all of them.
    ASSERT_TRUE(waitFor([&] { return changed.count() == 1; }, 5000));
    EXPECT_TRUE(controller.affinityRunningFlag());
    EXPECT_TRUE(controller.corelRunningOrConnected());
    EXPECT_TRUE(controller.figmaRunningFlag());
    EXPECT_FALSE(controller.drawvaneRunningFlag());
    controller.refreshProcessStatusAsync();
    // The refresh must be over and its queued events delivered before the count is read. Without
    // these two steps a second emission could still be on its way and the check would pass too
    // early.
    controller.waitForProcessRefresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1) << "the same state emits nothing";
}

TEST(RunningHosts, TwoQuickRefreshesTakeOneSnapshot)
{
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> snapshots{0};
    // Declared after the mutex, the condition and the counter, the controller is destroyed before
    // them. The source below captures them by reference and relies on this.
    HostConnectorController controller{Kernova::Test::processHostServices()};
    controller.setProcessSource([&] {
        ++snapshots;
        std::unique_lock lock(gate);
        // Holds the first snapshot until the gate opens, so the second request is certain to come
        // while the first is unfinished.
        opened.wait(lock, [&] { return open; });
        return std::vector<std::string>{"drawvane"};
    });
    controller.refreshProcessStatusAsync();
    // This call has to return without waiting for the snapshot, because the gate is opened only
    // afterwards on this same thread.
    controller.refreshProcessStatus();
    {
        const std::lock_guard lock(gate);
        // Set under the mutex, so a source that has just found the gate closed cannot miss the
        // notification.
        open = true;
    }
    opened.notify_all();
    ASSERT_TRUE(waitFor([&] { return controller.drawvaneRunningFlag(); }, 5000)) << "a native name without .exe";
    // The flag was set from a finished snapshot, so a count of one shows that the second request
    // joined the first instead of starting its own.
    EXPECT_EQ(snapshots.load(), 1);
}

}  // namespace
