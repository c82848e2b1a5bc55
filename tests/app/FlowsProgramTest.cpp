// The real program on a display, its views read from a copy of the source
// views (--live) with a small harness added to the main window. The harness
// takes commands from a file the test writes (theme, window size, open a
// drawer or a dialog, where is a control, what does a row show) and answers
// in the log; the test clicks and types with xdotool as a user does. Flows:
// every view the main window hosts opens and closes again with no script
// error; the first collection created through the sidebar shows at once; at the
// smallest window the collection list scrolls; the Foundry index refuses to
// activate a system font aloud and its button keeps saying "Activate"; the
// filter drawer with its writing-system list, the folder dialog and the
// Foundry index are photographed in both themes at 1080x700 and 1600x1000
// (kept in the build folder for the reader). QML warnings fail the run.
#include "tests/app/ProgramHarness.h"
#include "tests/app/ProgramScreens.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";

// Added at the end of the main window: runs the commands the test appends
// to @COMMANDS@, one a line, and logs "HARNESS <n> <answer>" for each.
const char* const kHarness = R"QML(
    Item {
        id: harness
@BASICS@
        Connections {
            target: rootWindow
            function onActiveToastTextChanged() {
                if (rootWindow.activeToastText.length > 0)
                    console.log("HARNESS toast " + rootWindow.activeToastText)
            }
        }
        function run(words) {
            switch (words[0]) {
            case "ready":
                return "ready"
            case "theme":
                Theme.setPreset(words[1])
                return Theme.isDark ? "dark" : "light"
            case "size":
                rootWindow.x = 0
                rootWindow.y = 0
                rootWindow.width = Number(words[1])
                rootWindow.height = Number(words[2])
                return rootWindow.width + "x" + rootWindow.height
            case "at": {
                var item = find(words[1])
                if (!item || !shown(item))
                    return "missing"
                var p = item.mapToGlobal(item.width / 2, item.height / 2)
                var opacity = 1
                for (var o = item; o; o = o.parent)
                    opacity *= o.opacity
                return Math.round(p.x) + " " + Math.round(p.y) + " " + Math.round(item.width) + " "
                       + Math.round(item.height) + " " + opacity.toFixed(2)
            }
            case "drawer": {
                rootWindow.openFilterDrawer()
                return "open"
            }
            case "listOpen": {
                var box = find(words[1])
                return box ? (box.popup.visible ? "open" : "closed") : "missing"
            }
            case "folderDialog":
                Qt.callLater(App.catalogModel.pickAndAddFolder)
                return "asked"
            case "foundry":
                rootWindow.openDesignerFoundryIndex(0)
                return "open"
            case "closeAll":
                rootWindow.closeFilterDrawer()
                for (var i = 0; i < rootWindow.modalHosts.length; ++i)
                    rootWindow.modalHosts[i].close()
                return "closed"
            case "collection": {
                var tree = find("collectionView")
                for (var r = 0; tree && r < tree.contentItem.children.length; ++r) {
                    var row = tree.contentItem.children[r]
                    if (row.node && row.node.name === words[1])
                        return shown(row) ? "shown" : "hidden"
                }
                return "missing"
            }
            case "collectionNames": {
                var cv = find("collectionView")
                var names = []
                for (var n = 0; cv && n < cv.model.length; ++n)
                    names.push(cv.model[n].name)
                return names.join("|")
            }
            case "collectionList": {
                var list = find("collectionView")
                return list ? Math.round(list.height) + " " + Math.round(list.contentHeight) + " "
                              + (list.ScrollBar.vertical && list.ScrollBar.vertical.visible ? "bar" : "nobar") : "missing"
            }
            case "protectedFamily": {
                // A foundry whose first family is a file the system manages.
                var studio = find("designerFoundryStudio")
                if (!studio)
                    return "missing"
                var entries = studio.foundryList
                for (var e = 0; e < entries.length; ++e) {
                    studio.selectEntry(entries[e].name)
                    var f = studio.families
                    if (f.length > 0 && String(f[0].filePath).indexOf("/usr/share/fonts/") === 0)
                        return f[0].family
                }
                return "none"
            }
            case "text": {
                var t = find(words[1])
                return t ? t.text : "missing"
            }
            // "open <host> <script>": runs the script over rootWindow and the
            // host; "hosted <host>" says whether the host is open with its view.
            case "open":
                new Function("rootWindow", "host", words.slice(2).join(" "))(rootWindow, find(words[1]))
                return "asked"
            case "hosted": {
                var host = find(words[1])
                return !host ? "missing" : host.isOpen && host.view !== null ? "open" : "closed"
            }
            }
            return "unknown " + words[0]
        }
    }
)QML";

// The window's part of the screen, saved for the reader.
void photograph(const std::string& name, int width, int height)
{
    const fs::path file = fs::path(KERNOVA_SCREENSHOT_DIR) / ("flows-" + name + ".png");
    const QImage screen = settledScreen(file);
    ASSERT_FALSE(isUniform(screen)) << name;
    ASSERT_TRUE(screen.copy(0, 0, width, height).save(QString::fromStdString(file.string()))) << name;
}

class FlowsProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display";
        // The harness reads its commands from a file.
        setenv("QML_XHR_ALLOW_FILE_READ", "1", 1);
        m_inst = std::make_unique<Installation>();
        ASSERT_TRUE(copyViews(m_inst->dir() / "QML", m_inst->dir() / "commands.txt", kHarness));
        m_program = m_inst->start({"--live"}, "xcb");
        ASSERT_TRUE(m_inst->waitForLog(kPresented, 0)) << m_inst->log();
        m_harness = std::make_unique<Harness>(*m_inst, m_inst->dir() / "commands.txt");
        ASSERT_EQ(m_harness->ask("ready"), "ready") << m_inst->log();
    }
    void TearDown() override
    {
        if (!m_program)
            return;
        quitAndExpectCleanExit(*m_program);
        expectCleanProgramLog(m_inst->log());
    }

    std::unique_ptr<Installation> m_inst;
    std::unique_ptr<QProcess> m_program;
    std::unique_ptr<Harness> m_harness;
};

// Every view the window hosts, opened as the program opens it and closed
// again: none logs a ReferenceError, a TypeError or an invalid QML type, and
// the log holds no QML warning at all.
TEST_F(FlowsProgram, EveryHostedViewOpensWithoutAScriptError)
{
    struct View {
        const char* host;
        const char* script;
    };
    const View views[] = {
        {"familyDetailModal", "rootWindow.openFamilyDetails(0, 0)"},
        {"fontDoctorModal", "rootWindow.toggleDoctor()"},
        {"fontMatcherModal", "rootWindow.toggleMatcher()"},
        {"compareStudioModal", "rootWindow.openCompareStudio()"},
        {"printStudioModal", "rootWindow.openPrintStudio(\"selected\")"},
        {"designerFoundryStudioModal", "rootWindow.openDesignerFoundryIndex(1)"},
        {"missingFontsModal", "host.open()"},
        {"tagManagerModal", "host.show(function(v) { v.open() })"},
        {"tagSettingsModal", "host.show(function(v) { v.openForCollection(\"c1\", \"Work\", \"#3b82f6\") })"},
        {"timedActivationModal", "host.show(function(v) { v.openForFont(0, \"Sans\", \"/nowhere/Sans.ttf\") })"},
        {"updateDetailsModal", "host.show(function(v) { v.open() })"},
        {"syncReportModal", "host.show(function(v) { v.open(3, 1, \"/nowhere/report.json\") })"},
        {"accountSwitchModal", "host.show(function(v) { v.open(\"a@example.org\", \"b@example.org\", \"/nowhere\") })"},
        {"firstLoginCloudSyncModal", "host.show(function(v) { v.open({}) })"},
        {"cloudSyncDiffModal", "host.show(function(v) { v.open({}) })"},
        {"systemFontUninstallDialog", "host.show(function(v) { v.openForFont(0, \"Mono\", false, \"\") })"},
        {"batchOperationWarningDialog", "host.show(function(v) { v.openForBatch(412, true) })"},
        {"fontLicenseNotesModal", "rootWindow.openFontLicense(0, \"Sans\", \"/nowhere/Sans.ttf\", \"\")"},
        {"fontNotesModal", "rootWindow.openFontNotes(0, \"Sans\", \"/nowhere/Sans.ttf\")"},
        {"settingsModal", "rootWindow.openSettings(7)"},
        {"keyboardShortcutsModal", "rootWindow.openShortcutSheet()"},
        {"fontImportModal", "rootWindow.openFontImport(\"zip\", [\"/nowhere/Pack.zip\"])"},
    };
    Harness& h = *m_harness;
    for (const View& view : views) {
        ASSERT_EQ(h.ask(std::string("open ") + view.host + " " + view.script), "asked") << view.host;
        EXPECT_EQ(h.askUntil(std::string("hosted ") + view.host, "open"), "open") << view.host << m_inst->log();
        // As its own close control does (the missing-fonts view is not
        // among the hosts the window closes together).
        ASSERT_EQ(h.ask(std::string("open ") + view.host + " host.close()"), "asked");
        EXPECT_EQ(h.askUntil(std::string("hosted ") + view.host, "closed"), "closed") << view.host;
    }
    const std::string log = m_inst->log();
    for (const char* fault : {"ReferenceError", "TypeError", "Invalid QML"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
}

// The views whose messages show in the main window's toast reach it: the
// window hands itself to each once it has loaded.
TEST_F(FlowsProgram, HostedViewsToastThroughTheMainWindow)
{
    struct View {
        const char* host;
        const char* script;
        const char* toast;
    };
    const View views[] = {
        {"fontNotesModal",
         "host.show(function(v) { v.openForFont(0, \"Sans\", \"/nowhere/Sans.ttf\"); v.toast(\"notes said\", \"description\") })",
         "notes said"},
        {"fontLicenseNotesModal",
         "host.show(function(v) { v.openForFont(0, \"Sans\", \"/nowhere/Sans.ttf\", \"\"); v.toast(\"licence said\", \"block\") })",
         "licence said"},
        {"settingsModal", "host.show(function(v) { v.open(1); v.loadedTab.toast(\"library tab said\", \"check\") })",
         "library tab said"},
        {"settingsModal", "host.show(function(v) { v.open(4); v.loadedTab.toast(\"appearance tab said\") })",
         "appearance tab said"},
    };
    Harness& h = *m_harness;
    for (const View& view : views) {
        ASSERT_EQ(h.ask(std::string("open ") + view.host + " " + view.script), "asked") << view.host;
        EXPECT_TRUE(m_inst->waitForLog(std::string("HARNESS toast ") + view.toast, 0)) << view.host << m_inst->log();
        ASSERT_EQ(h.ask(std::string("open ") + view.host + " host.close()"), "asked");
        EXPECT_EQ(h.askUntil(std::string("hosted ") + view.host, "closed"), "closed") << view.host;
    }
}

// Typed into the sidebar's new-collection field and confirmed with Enter,
// the first collection is in the sidebar at once; five of them at the
// smallest window overflow the list, which then scrolls.
TEST_F(FlowsProgram, TheFirstCollectionShowsAtOnceAndTheListScrolls)
{
    Harness& h = *m_harness;
    ASSERT_EQ(h.ask("size 1080 700"), "1080x700");
    ASSERT_EQ(h.ask("theme dark"), "dark");
    const std::vector<std::string> names = {"Brand", "Display", "Editorial", "Signage", "Web"};
    for (const std::string& name : names) {
        ASSERT_TRUE(h.click("collectionsHeader_add")) << m_inst->log();
        ASSERT_NE(h.askUntilNot("at newCollectionPopup_field", "missing"), "missing") << name;
        ASSERT_TRUE(xdotool({"type", "--delay", "20", QString::fromStdString(name)}));
        ASSERT_EQ(h.askUntil("text newCollectionPopup_field", name), name);
        ASSERT_TRUE(xdotool({"key", "Return"}));
        // The row comes without anything else happening first (the fault
        // showed it only after a second creation).
        const std::string state = h.askUntilNot("collection " + name, "missing");
        if (name == names.front()) {
            EXPECT_EQ(state, "shown") << "the first collection: " << h.ask("collectionNames");
            photograph("first-collection-dark-1080x700", 1080, 700);
        } else {
            EXPECT_NE(state, "missing") << name;
        }
    }
    const QStringList list = QString::fromStdString(h.ask("collectionList")).split(QLatin1Char(' '));
    ASSERT_EQ(list.size(), 3) << m_inst->log();
    EXPECT_GT(list[1].toInt(), list[0].toInt()) << "five rows do not fit at 1080x700";
    EXPECT_EQ(list[2], "bar") << "the list shows that it scrolls";
    photograph("collections-dark-1080x700", 1080, 700);
}

// "Activate" on a system font in the Foundry index: the refusal is shown and
// the button still says "Activate".
TEST_F(FlowsProgram, TheFoundryIndexRefusesASystemFontAloud)
{
    Harness& h = *m_harness;
    ASSERT_EQ(h.ask("size 1600 1000"), "1600x1000");
    ASSERT_EQ(h.ask("foundry"), "open");
    const std::string family = h.ask("protectedFamily");
    if (family == "none" || family.empty())
        GTEST_SKIP() << "no foundry lists a system font first on this machine";
    ASSERT_EQ(h.ask("text familyActivate_0"), "Activate");
    ASSERT_TRUE(h.click("familyActivate_0"));
    const std::string refusal = "HARNESS toast '" + family + "' is a system font";
    EXPECT_TRUE(m_inst->waitForLog(refusal, 0)) << m_inst->log();
    EXPECT_EQ(h.ask("text familyActivate_0"), "Activate") << "nothing was activated";
    photograph("foundry-refusal-light-1600x1000", 1600, 1000);
}

// The dialogs and popups in both themes at the smallest window and a large
// one: the filter drawer with the writing-system list open, the folder
// dialog, the Foundry index.
TEST_F(FlowsProgram, DialogsInBothThemesAtTwoSizes)
{
    Harness& h = *m_harness;
    for (const char* theme : {"light", "dark"}) {
        ASSERT_EQ(h.ask(std::string("theme ") + theme), theme);
        for (const auto& [w, hgt] : {std::pair{1080, 700}, std::pair{1600, 1000}}) {
            const std::string size = std::to_string(w) + "x" + std::to_string(hgt);
            const std::string tag = std::string(theme) + "-" + size;
            ASSERT_EQ(h.ask("size " + std::to_string(w) + " " + std::to_string(hgt)), size);
            // The writing-system list, opened as a user does.
            ASSERT_EQ(h.ask("drawer"), "open");
            ASSERT_TRUE(h.click("drawerTab1"));
            ASSERT_TRUE(h.click("scriptBox"));
            ASSERT_EQ(h.askUntilNot("listOpen scriptBox", "closed"), "open");
            photograph("filters-" + tag, w, hgt);
            // Closing the drawer takes the list with it.
            ASSERT_EQ(h.ask("closeAll"), "closed");
            EXPECT_NE(h.askUntilNot("listOpen scriptBox", "open"), "open");

            ASSERT_EQ(h.ask("foundry"), "open");
            photograph("foundry-" + tag, w, hgt);
            ASSERT_EQ(h.ask("closeAll"), "closed");

            ASSERT_EQ(h.ask("folderDialog"), "asked");
            photograph("folder-dialog-" + tag, w, hgt);
            ASSERT_TRUE(xdotool({"key", "Escape"}));
            ASSERT_EQ(h.ask("ready"), "ready") << "the window answers again after the dialog";
        }
    }
}

}  // namespace
