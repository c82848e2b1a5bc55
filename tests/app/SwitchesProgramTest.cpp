// The real program on a display, through the views' harness: switches that
// hold across a restart (auto-scan off, the first accent chosen on a fresh
// profile), the cloud views without a service, and an account switch that
// is archived once however often the program starts before the user
// chooses. The Sync & Backup tab without a service is photographed in both
// themes (kept in the build folder for the reader). QML warnings fail the run.
#include "platform/CompositingManager.h"
#include "tests/app/ProgramHarness.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";

// "at", "shown" and "text" find a control by its object name (the rest of
// the line); "eval" answers an expression over settingsCtrl, Theme,
// rootWindow and catalogModel.
const char* const kHarness = R"QML(
    Item {
        id: harness
@BASICS@
        function run(words) {
            var rest = words.slice(1).join(" ")
            switch (words[0]) {
            case "ready":
                return "ready"
            case "at": {
                var item = find(rest)
                if (!item || !shown(item))
                    return "missing"
                var p = item.mapToGlobal(item.width / 2, item.height / 2)
                var opacity = 1
                for (var o = item; o; o = o.parent)
                    opacity *= o.opacity
                return Math.round(p.x) + " " + Math.round(p.y) + " " + Math.round(item.width) + " "
                       + Math.round(item.height) + " " + opacity.toFixed(2)
            }
            case "shown": {
                var s = find(rest)
                return s ? (shown(s) ? "shown" : "hidden") : "missing"
            }
            case "text": {
                var t = find(rest)
                return t ? String(t.text) : "missing"
            }
            // Whether the popup named words[2] that the control words[1] holds is open.
            case "popupOpen": {
                var holder = find(words[1])
                for (var k = 0; holder && k < holder.data.length; ++k) {
                    if (holder.data[k].objectName === words[2])
                        return String(holder.data[k].opened)
                }
                return "missing"
            }
            case "prop": {
                var q = find(words[1])
                return q ? String(q[words[2]]) : "missing"
            }
            // The file dialogs run their own loop: started after the answer.
            case "restoreBackup":
                Qt.callLater(function() { App.settingsCtrl.restorePortableBackup() })
                return "asked"
            case "addMissingFolder":
                Qt.callLater(function() { App.settingsCtrl.locateAndRegisterMissingFolder() })
                return "asked"
            // The names of the grid's cards that look hovered, and the row
            // the grid takes as hovered (what Space and Enter act on).
            case "hoveredCards": {
                var grid = find("fontGrid")
                var names = []
                var walk = function(item) {
                    if (item.familyName !== undefined && item.hovered === true)
                        names.push(item.familyName)
                    for (var c = 0; c < item.children.length; ++c)
                        walk(item.children[c])
                }
                if (grid)
                    walk(grid.contentItem)
                return names.join(",") + "|" + (grid ? grid.parent.hoveredRow : "missing")
            }
            case "eval":
                return String(new Function("settingsCtrl", "Theme", "rootWindow", "catalogModel", "return " + rest)(
                                  App.settingsCtrl, Theme, rootWindow, App.catalogModel))
            }
            return "unknown " + words[0]
        }
    }
)QML";

// The window's part of the screen, saved for the reader.
void photograph(const std::string& name)
{
    const fs::path file = fs::path(KERNOVA_SCREENSHOT_DIR) / ("switches-" + name + ".png");
    const QImage screen = settledScreen(file);
    ASSERT_FALSE(isUniform(screen)) << name;
}

// Types `text` into the dialog window titled `title` once it exists and
// holds the keyboard, then presses Return.
bool typeIntoDialog(const QString& title, const QString& text)
{
    // A dialog's window exists before it is mapped, and a window not yet
    // mapped cannot take the focus: only a shown one is looked for, and the
    // focus is asked for again until it is taken.
    const bool focused = waitFor(
        [&] {
            QProcess tool;
            tool.start(QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title});
            tool.waitForFinished(Limits::kToolMs);
            const QString window =
                QString::fromUtf8(tool.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
            return !window.isEmpty() && xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        },
        Limits::kToolMs);
    return focused && xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text}) &&
           xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

int archives()
{
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "Backups", ec))
        n += e.path().filename().string().rfind("archive_previous_user_", 0) == 0 ? 1 : 0;
    return n;
}

class SwitchesProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display";
        setenv("QML_XHR_ALLOW_FILE_READ", "1", 1);
        // A fresh profile for each test: no settings, no catalogue.
        std::error_code ec;
        fs::remove(programSettingsFile().toStdString(), ec);
        fs::remove_all(fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova", ec);
        // A small catalogue stored beforehand spares the first start's scan.
        ASSERT_TRUE(storeFonts({fs::path(KERNOVA_SOURCE_DIR) / "Assets/Fonts/PlusJakartaSans-Regular.ttf"}));
        m_inst = std::make_unique<Installation>();
        ASSERT_TRUE(copyViews(m_inst->dir() / "QML", m_inst->dir() / "commands.txt", kHarness));
    }
    void TearDown() override
    {
        if (m_program)
            stop();
    }

    // Starts the program and waits for its harness; `logFrom` is where this
    // run's part of the log begins.
    void start()
    {
        m_logFrom = m_inst->log().size();
        // The commands of an earlier run are gone before this run reads any.
        m_harness = std::make_unique<Harness>(*m_inst, m_inst->dir() / "commands.txt", m_logFrom);
        m_program = m_inst->start({"--live"}, "xcb");
        ASSERT_TRUE(m_inst->waitForLog(kPresented, m_logFrom)) << m_inst->log();
        ASSERT_EQ(m_harness->ask("ready"), "ready") << m_inst->log();
    }
    void stop()
    {
        quitAndExpectCleanExit(*m_program);
        expectCleanProgramLog(m_inst->log());
        m_program.reset();
        m_harness.reset();
    }

    std::unique_ptr<Installation> m_inst;
    std::unique_ptr<QProcess> m_program;
    std::unique_ptr<Harness> m_harness;
    size_t m_logFrom = 0;
};

// On a fresh profile the first accent chip clicked is the accent (the
// program's own palette change was once taken for the desktop's and put the
// light preset back); auto-scan turned off stays off after a restart, and
// the start then leaves the watched folders alone.
TEST_F(SwitchesProgram, TheFirstAccentAndAutoScanOffHoldAcrossARestart)
{
    start();
    Harness& h = *m_harness;
    ASSERT_EQ(h.ask("eval Theme.accentHex"), "#FF6B00");
    ASSERT_EQ(h.ask("eval rootWindow.openSettings(4)"), "undefined");
    ASSERT_TRUE(h.click("accentChip_Ocean Blue")) << m_inst->log();
    EXPECT_EQ(h.askUntil("eval Theme.accentHex", "#0284C7"), "#0284C7");
    EXPECT_EQ(h.askUntil("eval rootWindow.activeToastText", "Accent color updated to Ocean Blue"),
              "Accent color updated to Ocean Blue");
    ASSERT_EQ(h.ask("eval settingsCtrl.setAutoSyncFolders(false)"), "undefined");
    stop();
    {
        QSettings stored(programSettingsFile(), QSettings::IniFormat);
        EXPECT_EQ(stored.value(QStringLiteral("Library/AutoSyncFolders")).toString(), QStringLiteral("false"));
    }

    start();
    EXPECT_EQ(m_harness->ask("eval settingsCtrl.autoSyncFolders"), "false");
    EXPECT_EQ(m_harness->ask("eval Theme.accentHex"), "#0284C7");
    EXPECT_NE(m_inst->log().find("Auto-scan is off; watched folders are not reconciled.", m_logFrom),
              std::string::npos);
    EXPECT_EQ(m_inst->log().find("reconciling watched folder", m_logFrom), std::string::npos);
}

// An account signed in with no cloud service set: the tab says so with no
// Sync Now and the pill reads NOT SET UP. The account differs from the one
// last signed in: the switch is archived once, and three more starts before
// the user chooses write no other archive.
TEST_F(SwitchesProgram, NoServiceIsSaidAndASwitchIsArchivedOnce)
{
    setSetting("CloudSync/AccountEmail", QStringLiteral("second@example.com"));
    setSetting("CloudSync/LastLoggedInUserEmail", QStringLiteral("first@example.com"));
    start();
    Harness& h = *m_harness;
    ASSERT_TRUE(m_inst->waitForLog("Account switch detected", m_logFrom)) << m_inst->log();
    EXPECT_EQ(h.ask("eval settingsCtrl.cloudPillState"), "NOT SET UP");
    EXPECT_EQ(archives(), 1);
    ASSERT_EQ(h.askUntil("shown accountSwitchModal", "shown"), "shown");
    photograph("account-switch-light");
    stop();

    for (int restart = 0; restart < 3; ++restart) {
        SCOPED_TRACE(restart);
        start();
        EXPECT_TRUE(m_inst->waitForLog("The pending account switch is asked again", m_logFrom));
        EXPECT_EQ(archives(), 1);
        if (restart < 2)
            stop();
    }

    // The user keeps the local library; the Sync & Backup tab, both themes.
    Harness& last = *m_harness;
    ASSERT_EQ(last.askUntil("shown accountSwitchModal", "shown"), "shown");
    ASSERT_TRUE(last.click("keepLocal")) << m_inst->log();
    EXPECT_EQ(last.askUntil("shown accountSwitchModal", "hidden"), "hidden");
    ASSERT_EQ(last.ask("eval rootWindow.openSettings(5)"), "undefined");
    ASSERT_EQ(last.askUntil("shown notSetUpNote", "shown"), "shown");
    EXPECT_TRUE(last.ask("text notSetUpNote").starts_with("No cloud service is configured."));
    EXPECT_EQ(last.ask("shown pushButton"), "hidden");
    EXPECT_EQ(last.ask("shown cloudSwitch"), "hidden");
    EXPECT_EQ(last.ask("eval settingsCtrl.isCloudSyncEnabled"), "true") << "the stored switch is left alone";
    photograph("sync-not-set-up-light");
    ASSERT_EQ(last.ask("eval Theme.setPreset('dark')"), "undefined");
    photograph("sync-not-set-up-dark");
    stop();
    EXPECT_EQ(archives(), 1);
}

// The splash is see-through only while a compositing manager runs (without
// one its transparent corners and fading frames show black): opaque on the
// bare display, translucent once xcompmgr owns the selection.
TEST_F(SwitchesProgram, TheSplashIsTranslucentOnlyUnderACompositor)
{
    ASSERT_FALSE(Kernova::Platform::x11CompositingSelectionOwned()) << "the test's display starts without one";
    start();
    EXPECT_NE(m_inst->log().find("Main: Splash opaque (no compositing manager).", m_logFrom), std::string::npos);
    stop();

    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(compositor.waitForStarted(Limits::kToolMs)) << "xcompmgr (scripts/install-deps.sh)";
    ASSERT_TRUE(waitFor([] { return Kernova::Platform::x11CompositingSelectionOwned(); }, Limits::kToolMs));
    start();
    EXPECT_NE(m_inst->log().find("Main: Splash translucent (a compositing manager runs).", m_logFrom),
              std::string::npos);
    stop();
    compositor.terminate();
    EXPECT_TRUE(compositor.waitForFinished(Limits::kToolMs));
}

// A backup of three fonts, each in a collection, a tag and the favourites
// (nine references), restored on a profile without them: the report tells
// of three fonts missing and three favourites awaiting their files; once
// their folder is added it says three connected, without being reopened.
TEST_F(SwitchesProgram, TheRestoreReportCountsFontsAndFollowsTheRelink)
{
    const fs::path fonts = makeTempDir("laterfonts");
    const char* names[] = {"PlusJakartaSans-Bold", "PlusJakartaSans-Medium", "PlusJakartaSans-SemiBold"};
    std::string refs;
    for (const char* name : names) {
        fs::copy_file(fs::path(KERNOVA_SOURCE_DIR) / "Assets/Fonts" / (std::string(name) + ".ttf"),
                      fonts / (std::string(name) + ".ttf"));
        refs += std::string(refs.empty() ? "" : ",") + R"({"ps":")" + name + R"("})";
    }
    const fs::path backup = makeTempDir("backupfile") / "three.knbackup";
    writeTextFile(backup, R"({"collections":[{"id":"c1","name":"Trees","fonts":[)" + refs +
                              R"(]}],"tags":[{"id":"tag-wood","name":"Wood","fonts":[)" + refs +
                              R"(]}],"favorites":{"fonts":[)" + refs + "]}}");
    start();
    Harness& h = *m_harness;
    ASSERT_EQ(h.ask("restoreBackup"), "asked");
    ASSERT_TRUE(typeIntoDialog(QStringLiteral("Select Kernova Backup to Restore"),
                               QString::fromStdString(backup.string())));
    ASSERT_TRUE(m_inst->waitForLog("restored 0 fonts, 9 missing", m_logFrom)) << m_inst->log();
    ASSERT_EQ(h.askUntil("shown missingTile", "shown"), "shown");
    EXPECT_EQ(h.ask("prop connectedTile value"), "0");
    EXPECT_EQ(h.ask("prop missingTile value"), "3");
    EXPECT_EQ(h.ask("prop favoritesTile caption"), "3 awaiting files");
    photograph("restore-report-missing-light");

    ASSERT_EQ(h.ask("addMissingFolder"), "asked");
    ASSERT_TRUE(typeIntoDialog(QStringLiteral("Select Folder Containing Fonts to Register in Folders TROVE"),
                               QString::fromStdString(fonts.string())));
    EXPECT_EQ(h.askUntil("prop connectedTile value", "3"), "3") << m_inst->log();
    EXPECT_EQ(h.ask("prop missingTile value"), "0");
    EXPECT_EQ(h.ask("prop favoritesTile value"), "3");
    ASSERT_EQ(h.ask("eval Theme.setPreset('dark')"), "undefined");
    photograph("restore-report-connected-dark");
}

// Under a window manager (openbox), a click on the free title bar and then
// one on "File": the menu opens on that first click (a move started on the
// press once left the manager holding the release, and the next click went
// to ending it).
TEST_F(SwitchesProgram, TheFileMenuOpensOnTheFirstClickAfterATitleBarClick)
{
    QProcess manager;
    manager.start(QStringLiteral("openbox"), {});
    ASSERT_TRUE(manager.waitForStarted(Limits::kToolMs)) << "openbox (scripts/install-deps.sh)";
    start();
    Harness& h = *m_harness;
    const QStringList file = QString::fromStdString(h.askUntilNot("at fileButton", "missing")).split(QLatin1Char(' '));
    ASSERT_GE(file.size(), 3);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Free title bar just right of the File button, before the search field.
        ASSERT_TRUE(clickAt("KERNOVA_UNUSED_POINT", file[0].toInt() + file[2].toInt() / 2 + 40, file[1].toInt()));
        ASSERT_TRUE(h.click("fileButton"));
        EXPECT_EQ(h.askUntil("popupOpen fileButton fileMenu", "true"), "true");
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        EXPECT_EQ(h.askUntil("popupOpen fileButton fileMenu", "false"), "false");
    }
    stop();
    manager.terminate();
    EXPECT_TRUE(manager.waitForFinished(Limits::kToolMs));
}

// Moves the pointer onto (x, y) and waits until the move has reached the
// display.
bool pointAt(int x, int y)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(x + 1), QString::number(y)})
           && xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x), QString::number(y)});
}

// Under a window manager, the update pills take the pointer and their
// clicks. The main window's "Update available" pill over the grid, and the
// settings window's "UPDATE AVAILABLE" badge: the card beneath neither looks
// hovered (the accent name and tint read as a selection, through the dimmed
// window too) nor becomes the row Space and Enter act on, before or after
// the click that opens the update's details, and it is not selected. With
// the pill dismissed or no view open, the same point does hover a card, so
// a card lies beneath.
TEST_F(SwitchesProgram, TheUpdatePillsTakeThePointerAndTheirClicks)
{
    std::vector<fs::path> fonts;
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf", "DejaVuSans-Bold.ttf",
                             "DejaVuSerif-Bold.ttf", "DejaVuSansCondensed.ttf", "DejaVuSerifCondensed.ttf",
                             "DejaVuMathTeXGyre.ttf"})
        fonts.push_back(fs::path("/usr/share/fonts/truetype/dejavu") / name);
    for (const char* name : {"LiberationSans-Regular.ttf", "LiberationSerif-Regular.ttf", "LiberationMono-Regular.ttf"})
        fonts.push_back(fs::path("/usr/share/fonts/truetype/liberation2") / name);
    for (const fs::path& font : fonts)
        ASSERT_TRUE(fs::exists(font)) << font << " (fonts-dejavu-extra, scripts/install-deps.sh)";
    ASSERT_TRUE(storeFonts(fonts));
    // A newer version known from an earlier check: the badge shows at start.
    setSetting("Update/LatestVersion", QStringLiteral("9.9.9"));
    QProcess manager;
    manager.start(QStringLiteral("openbox"), {});
    ASSERT_TRUE(manager.waitForStarted(Limits::kToolMs)) << "openbox (scripts/install-deps.sh)";
    start();
    Harness& h = *m_harness;
    ASSERT_NE(h.askUntilNot("eval catalogModel.rowCount()", "0"), "0");
    ASSERT_EQ(h.ask("eval settingsCtrl.updateAvailable"), "true");

    // The main window's pill, over the grid.
    std::string lastPill;
    const QStringList pill = QString::fromStdString(h.askUntilAccepted("at updateIndicatorArea", [&](const std::string& a) {
                                                       const bool still = a != "missing" && a == lastPill;
                                                       lastPill = a;
                                                       return still;
                                                   })).split(QLatin1Char(' '));
    ASSERT_GE(pill.size(), 3);
    // Its label, left of the Update button.
    const int pillX = pill[0].toInt() - pill[2].toInt() / 2 + 30;
    const int pillY = pill[1].toInt();
    ASSERT_TRUE(pointAt(pillX, pillY));
    EXPECT_EQ(h.ask("hoveredCards"), "|-1") << "a card beneath the update pill is hovered";
    ASSERT_EQ(h.ask("eval rootWindow.updateIndicatorDismissed = true"), "true");
    ASSERT_TRUE(pointAt(pillX + 3, pillY));
    EXPECT_FALSE(h.askUntilNot("hoveredCards", "|-1").starts_with("|")) << "no card lies beneath the update pill";
    ASSERT_EQ(h.ask("eval rootWindow.updateIndicatorDismissed = false"), "false");
    ASSERT_TRUE(pointAt(pillX, pillY));
    ASSERT_TRUE(clickAt("KERNOVA_UNUSED_POINT", pillX, pillY));
    EXPECT_EQ(h.askUntil("shown updateDetailsRoot", "shown"), "shown") << m_inst->log();
    EXPECT_EQ(h.ask("eval catalogModel.selectedCount"), "0") << "the card beneath the pill was selected";
    ASSERT_TRUE(h.click("updateDetailsClose"));
    EXPECT_EQ(h.askUntil("eval rootWindow.anyModalOpen", "false"), "false");

    // The settings window's badge.
    ASSERT_EQ(h.ask("eval rootWindow.openSettings(0)"), "undefined");
    std::string last;
    const std::string place = h.askUntilAccepted("at updatePill", [&](const std::string& a) {
        const bool still = a != "missing" && a == last;
        last = a;
        return still;
    });
    const QStringList badge = QString::fromStdString(place).split(QLatin1Char(' '));
    ASSERT_GE(badge.size(), 2) << place;
    const int x = badge[0].toInt();
    const int y = badge[1].toInt();
    ASSERT_TRUE(pointAt(x, y));
    // The harness answers after the pointer's events have been handled.
    EXPECT_EQ(h.ask("hoveredCards"), "|-1") << "a card beneath the settings window is hovered";

    ASSERT_TRUE(clickAt("KERNOVA_UNUSED_POINT", x, y));
    EXPECT_EQ(h.askUntil("shown updateDetailsRoot", "shown"), "shown") << m_inst->log();
    EXPECT_EQ(h.askUntil("shown settingsModalRoot", "hidden"), "hidden");
    EXPECT_EQ(h.ask("hoveredCards"), "|-1") << "a card beneath the update details is hovered";
    EXPECT_EQ(h.ask("eval catalogModel.selectedCount"), "0") << "the card beneath the badge was selected";
    ASSERT_TRUE(h.click("updateDetailsClose"));
    EXPECT_EQ(h.askUntil("eval rootWindow.anyModalOpen", "false"), "false");

    // With no view open the point is over a card.
    ASSERT_TRUE(pointAt(x + 3, y));
    EXPECT_NE(h.askUntilNot("hoveredCards", "|-1").find("DejaVu"), std::string::npos) << "no card lies beneath";
    stop();
    manager.terminate();
    EXPECT_TRUE(manager.waitForFinished(Limits::kToolMs));
}

}  // namespace
