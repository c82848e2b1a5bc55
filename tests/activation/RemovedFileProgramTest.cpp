// The real program when the file of an active font is deleted from a watched
// folder: the watcher's report takes the activation away, so a new process's
// fc-list no longer lists it, the active count follows and other
// applications are told once.
//
// A window document of its own (--live) drives the real catalogue: it
// watches the folder, activates two families and logs what happens.
#include "tests/app/ProgramProcess.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Kernova::Test::Installation;

namespace {

const char* const kHarness = R"QML(
import QtQuick
import QtQuick.Window

Window {
    id: harness
    width: 480
    height: 320
    property int stage: 0
    property string folder: argument("--harness-folder")

    function argument(name) {
        var args = Qt.application.arguments
        for (var i = 0; i < args.length; ++i)
            if (args[i].indexOf(name + "=") === 0)
                return args[i].substring(name.length + 1)
        return ""
    }
    Connections {
        target: App.catalogModel
        function onFontActivationChanged(path, on, id) {
            console.log("HARNESS activation " + (on ? "on" : "off") + " " + path)
            if (on && harness.stage === 2)
                harness.stage = 3
        }
        function onActiveCountChanged() { console.log("HARNESS active " + App.catalogModel.activeCount) }
    }
    Timer {
        interval: 100
        repeat: true
        running: true
        onTriggered: harness.advance()
    }
    function advance() {
        if (stage === 0 && App.catalogModel.isStartupComplete) {
            stage = 1
            App.catalogModel.addWatchedFolder(folder)
        } else if (stage === 1 && App.catalogModel.findFontByFamily("Kernova Capitals") >= 0
                   && App.catalogModel.findFontByFamily("Kernova Pixel Boxes") >= 0) {
            stage = 2
            App.catalogModel.toggleActivation(App.catalogModel.findFontByFamily("Kernova Capitals"))
        } else if (stage === 3) {
            stage = 4
            App.catalogModel.toggleActivation(App.catalogModel.findFontByFamily("Kernova Pixel Boxes"))
        }
    }
}
)QML";

size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Where the program links the fonts it activates; fontconfig reads them there.
fs::path activeFontsFolder() { return fs::path(std::getenv("XDG_DATA_HOME")) / "fonts" / "kernova-active"; }

std::string activeFontsSeen() { return Kernova::Test::fontsListedByFontconfig("/fonts/kernova-active/"); }

}  // namespace

TEST(RemovedFileProgram, DeletedActiveFontIsDeactivated)
{
    // Two families the system does not have, so no system row (which is
    // never activated) shares their names.
    Kernova::Test::redirectHome(Kernova::Test::makeTempDir("removed-file"));
    const fs::path folder = fs::path(std::getenv("HOME")) / "Watched Fonts";
    fs::create_directories(folder);
    const fs::path gone = folder / "capitals-only.ttf";
    const fs::path kept = folder / "pixel-boxes.ttf";
    fs::copy_file(Kernova::Test::fixturePath("generated/capitals-only.ttf"), gone, fs::copy_options::overwrite_existing);
    fs::copy_file(Kernova::Test::fixturePath("generated/pixel-boxes.ttf"), kept, fs::copy_options::overwrite_existing);

    const Installation inst;
    fs::create_directories(inst.dir() / "QML");
    {
        QFile doc(QString::fromStdString((inst.dir() / "QML" / "AppWindow.qml").string()));
        ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
        doc.write(kHarness);
    }
    auto p = inst.start({"--live", QStringLiteral("--harness-folder=%1").arg(QString::fromStdString(folder.string()))});
    ASSERT_TRUE(inst.waitForLog("HARNESS activation on " + gone.string(), 0))
        << inst.log();
    ASSERT_TRUE(inst.waitForLog("HARNESS activation on " + kept.string(), 0))
        << inst.log();
    ASSERT_TRUE(inst.waitUntil([] { return countOf(activeFontsSeen(), "\n") == 2; }, "fontconfig listing both fonts",
                               {activeFontsFolder()}))
        << activeFontsSeen();

    // Other applications are told of the activations too, possibly late on a
    // loaded machine: the deletion's notice is counted from the line that
    // says the removed file was deactivated.
    const std::string notified = "FontBroadcaster: Announcing the font change to the session";
    // Start-up tells other applications once more after the window shows;
    // that notice goes out before the deletion.
    const std::string startupNotice = "Main: Announcing the start's font changes ";
    ASSERT_TRUE(inst.waitForLog(startupNotice, 0)) << inst.log();
    ASSERT_TRUE(inst.waitForLog(notified, inst.log().find(startupNotice))) << inst.log();
    const size_t before = inst.log().size();
    fs::remove(gone);

    const std::string deactivated = "Removed file deactivated: " + gone.string();
    ASSERT_TRUE(inst.waitForLog(deactivated, before)) << inst.log().substr(before);
    const size_t from = inst.log().find(deactivated, before);
    ASSERT_TRUE(inst.waitUntil([] { return countOf(activeFontsSeen(), "\n") == 1; }, "fontconfig listing one font",
                               {activeFontsFolder()}))
        << activeFontsSeen();
    EXPECT_NE(activeFontsSeen().find(": Kernova Pixel Boxes"), std::string::npos) << activeFontsSeen();
    EXPECT_TRUE(inst.waitForLog("HARNESS active 1", before)) << inst.log().substr(before);
    ASSERT_TRUE(inst.waitForLog(notified, from)) << inst.log().substr(from);

    // A notice still pending at the quit is sent then ("Force flush"): after
    // the quit, the deletion's notices are all in the log, and there is one.
    const size_t quitAt = inst.log().size();
    Kernova::Test::quitAndExpectCleanExit(*p);
    EXPECT_EQ(countOf(inst.log().substr(from), notified), 1u) << inst.log().substr(from);
    EXPECT_EQ(countOf(inst.log().substr(quitAt), "Force flush WM_FONTCHANGE"), 0u) << inst.log().substr(quitAt);
    EXPECT_EQ(inst.log().find("[ERROR]"), std::string::npos) << inst.log();
}
