// The real program activating fonts from its catalogue, as other
// applications of the session see it: fc-list, run as a new process, lists
// what the program activated from the session folder and stops listing it
// once deactivated or once its time ran out.
//
// The program has no remote control. It is started with its own command
// line switch for loading the window document from disk (--live), and the
// document in its folder is a small window that drives the real catalogue
// model through the invokables the font cards call; it logs what it did and
// waits for files the test creates before each next step.
#include "tests/app/ProgramProcess.h"
#include "tests/catalog/DejaVuCatalogue.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Kernova::Test::Installation;

namespace {

constexpr int kBatchFamilies = 300;
constexpr const char* kToggledFamily = "DejaVu Serif";

const char* const kHarness = R"QML(
import QtQuick
import QtQuick.Window

Window {
    id: harness
    width: 480
    height: 320
    property int stage: 0
    property string family: argument("--harness-family")
    property string goFolder: argument("--harness-go")

    function argument(name) {
        var args = Qt.application.arguments
        for (var i = 0; i < args.length; ++i)
            if (args[i].indexOf(name + "=") === 0)
                return args[i].substring(name.length + 1)
        return ""
    }
    function given(step) {
        var xhr = new XMLHttpRequest()
        xhr.open("GET", "file://" + goFolder + "/" + step, false)
        try { xhr.send() } catch (e) { return false }
        return xhr.responseText.length > 0
    }
    function familyRow() { return App.catalogModel.findFontByFamily(family) }

    Connections {
        target: App.catalogModel
        function onFontActivationChanged(path, on, id) {
            console.log("HARNESS activation " + (on ? "on" : "off") + " " + path)
        }
        function onFolderSyncToast(message, icon, color) { console.log("HARNESS toast " + message) }
    }
    Timer {
        interval: 50
        repeat: true
        running: true
        onTriggered: harness.advance()
    }
    function advance() {
        if (stage === 0 && App.catalogModel.isStartupComplete && App.catalogModel.rowCount() > 0) {
            stage = 1
            console.log("HARNESS toggle " + family + " at row " + familyRow())
            App.catalogModel.toggleActivation(familyRow())
        } else if (stage === 1 && given("again")) {
            stage = 2
            App.catalogModel.toggleActivation(familyRow())
        } else if (stage === 2 && given("timed")) {
            stage = 3
            App.catalogModel.activateTimed(familyRow(), "custom", 60)
            console.log("HARNESS timed for 60 s")
        } else if (stage === 3 && given("batch")) {
            stage = 4
            console.log("HARNESS batch start")
            App.catalogModel.activateTroves(true)
            console.log("HARNESS batch of " + App.catalogModel.batchTotal)
        } else if (stage === 4 && !App.catalogModel.isBatchOperating) {
            stage = 5
            console.log("HARNESS batch done " + App.catalogModel.batchCurrent + "/" + App.catalogModel.batchTotal)
        }
    }
}
)QML";

// The fonts of /usr/share/fonts/truetype copied into the user's own library
// (fonts the system manages are never activated), and as many copies of one
// of them, each catalogued as a family of its own, as make up a batch of
// kBatchFamilies families. Returns the number of families stored.
int prepareCatalogue(const fs::path& library)
{
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz";
    fs::create_directories(data);
    fs::create_directories(library / "system");
    fs::create_directories(library / "batch");
    std::error_code ec;
    fs::path smallest;
    // The machine's fonts stand in for part of the library, at most 150 of
    // them (DejaVu always), so the batch copies make up the rest however
    // many fonts the machine has.
    int taken = 0;
    for (const auto& file : fs::recursive_directory_iterator("/usr/share/fonts/truetype", ec)) {
        if (file.path().extension() != ".ttf")
            continue;
        const bool dejavu = file.path().filename().string().rfind("DejaVu", 0) == 0;
        if (dejavu || taken < 150) {
            taken += dejavu ? 0 : 1;
            fs::copy_file(file.path(), library / "system" / file.path().filename(), fs::copy_options::skip_existing);
        }
        if (file.path().filename().string().rfind("DejaVuSansMono", 0) == 0
            && (smallest.empty() || fs::file_size(file.path()) < fs::file_size(smallest)))
            smallest = file.path();
    }
    Kernova::FontDatabase db(data);
    if (!db.initialize() || smallest.empty())
        return 0;
    const auto own = Kernova::Test::storeFolderFonts(db, library / "system");
    const int copies = kBatchFamilies - static_cast<int>(own.size());
    std::vector<Kernova::CachedFontEntry> entries;
    for (int i = 0; i < copies; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Batch Family %03d", i);
        const fs::path copy = library / "batch" / (std::string(name) + ".ttf");
        fs::copy_file(smallest, copy, fs::copy_options::skip_existing);
        Kernova::CachedFontEntry e;
        if (!Kernova::parseFontFile(copy.string(), e.info))
            return 0;
        e.info.familyName = name;
        e.fileSize = static_cast<int64_t>(fs::file_size(copy));
        e.lastWriteTime = 1;
        entries.push_back(std::move(e));
    }
    if (!db.putBatch(entries))
        return 0;
    const int families = static_cast<int>(db.getUniqueFontNames(0, 0, "", {}).size());
    db.close();
    return families;
}

std::string activeFontsSeen()
{
    return Kernova::Test::fontsListedByFontconfig("/fonts/kernova-active/");
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Where the program links the fonts it activates; fontconfig reads them there.
fs::path activeFontsFolder() { return fs::path(std::getenv("XDG_DATA_HOME")) / "fonts" / "kernova-active"; }

void give(const fs::path& folder, const char* step)
{
    QFile f(QString::fromStdString((folder / step).string()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("go");
}

TEST(ActivationProgram, CardActivationIsSeenByOtherApplications)
{
    if (!fs::exists(Kernova::Test::kDejaVuFolder))
        GTEST_SKIP() << "no DejaVu fonts on this machine";
    const fs::path library = fs::path(std::getenv("HOME")) / "FontLibrary";
    ASSERT_EQ(prepareCatalogue(library), kBatchFamilies);

    const Installation inst;
    fs::create_directories(inst.dir() / "QML");
    {
        QFile doc(QString::fromStdString((inst.dir() / "QML" / "AppWindow.qml").string()));
        ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
        doc.write(kHarness);
    }
    const fs::path go = inst.dir() / "go";
    fs::create_directories(go);
    qputenv("QML_XHR_ALLOW_FILE_READ", "1");
    auto p = inst.start({"--live", QStringLiteral("--harness-family=%1").arg(kToggledFamily),
                         QStringLiteral("--harness-go=%1").arg(QString::fromStdString(go.string()))});

    // A click activates the family: a new process sees it in our session folder.
    ASSERT_TRUE(inst.waitForLog("HARNESS activation on ", 0)) << inst.log();
    std::string seen = activeFontsSeen();
    std::cout << "fc-list after the first click:\n" << seen;
    EXPECT_NE(seen.find(std::string(": ") + kToggledFamily), std::string::npos) << seen;
    EXPECT_EQ(seen.find("Batch Family"), std::string::npos);

    // A second click takes it away again.
    give(go, "again");
    ASSERT_TRUE(inst.waitForLog("HARNESS activation off ", 0)) << inst.log();
    seen = activeFontsSeen();
    std::cout << "fc-list after the second click:\n" << seen;
    EXPECT_EQ(seen, "");

    // A one-minute timed activation ends by itself.
    const std::string notified = "FontBroadcaster: Announcing the font change to the session";
    const size_t timedStart = inst.log().size();
    give(go, "timed");
    ASSERT_TRUE(inst.waitForLog("HARNESS timed for 60 s", 0)) << inst.log();
    ASSERT_TRUE(inst.waitUntil(
        [] { return activeFontsSeen().find(std::string(": ") + kToggledFamily) != std::string::npos; },
        "fontconfig listing the timed activation", {activeFontsFolder()}))
        << inst.log();
    std::cout << "fc-list during the timed activation:\n" << activeFontsSeen();
    QElapsedTimer timed;
    timed.start();
    // The program says when the minute is over, and the files go. The files
    // of one family may end a second apart (each file's minute starts when
    // it is linked), so the last of them may go at the next second's check.
    ASSERT_TRUE(inst.waitForLog("HARNESS toast Timed font activation expired and was deactivated.", timedStart))
        << inst.log();
    std::cout << "timed activation ended after " << timed.elapsed() << " ms\n";
    EXPECT_TRUE(inst.waitUntil([] { return activeFontsSeen().empty(); }, "fontconfig listing no active font",
                               {activeFontsFolder()}))
        << activeFontsSeen();
    // The expiry's notice follows the files' removal by the debounce: the
    // batch starts counting only once no notice has come for a second.
    ASSERT_TRUE(inst.waitForLog(notified, timedStart)) << inst.log().substr(timedStart);
    {
        // A second in which the log gains no notice, woken by what it gains.
        Kernova::Test::FolderWatch watch(inst.logs());
        size_t notices = countOf(inst.log(), notified);
        QElapsedTimer quiet;
        QElapsedTimer total;
        quiet.start();
        total.start();
        while (quiet.elapsed() < 1000) {
            ASSERT_LT(total.elapsed(), Kernova::Test::Limits::kAnswerMs) << "notices kept coming\n" << inst.log();
            watch.waitForChange(int(std::max<qint64>(1, 1000 - quiet.elapsed())));
            const size_t now = countOf(inst.log(), notified);
            if (now != notices) {
                notices = now;
                quiet.restart();
            }
        }
    }

    // A batch of 300 families: the window keeps answering, and other
    // applications are told once.
    const size_t before = inst.log().size();
    give(go, "batch");
    ASSERT_TRUE(inst.waitForLog("HARNESS batch of " + std::to_string(kBatchFamilies), before)) << inst.log();
    QElapsedTimer batch;
    batch.start();
    ASSERT_TRUE(inst.waitForLog("HARNESS batch done 300/300", before)) << inst.log();
    std::cout << "batch of 300 families applied in " << batch.elapsed() << " ms\n";
    ASSERT_TRUE(inst.waitForLog(notified, before)) << inst.log();
    seen = activeFontsSeen();
    const size_t listed = countOf(seen, "\n");
    std::cout << "fc-list lines from the session folder after the batch: " << listed << "\n";
    EXPECT_GE(listed, static_cast<size_t>(kBatchFamilies));

    // A notice still pending at the quit is sent then ("Force flush"): after
    // the quit, the batch's notices are all in the log, and there is one.
    const size_t quitAt = inst.log().size();
    Kernova::Test::quitAndExpectCleanExit(*p);
    const std::string sinceBatch = inst.log().substr(before);
    EXPECT_EQ(countOf(sinceBatch, notified), 1u) << sinceBatch;
    EXPECT_EQ(countOf(inst.log().substr(quitAt), "Force flush WM_FONTCHANGE"), 0u) << inst.log().substr(quitAt);
    EXPECT_EQ(inst.log().find("[ERROR]"), std::string::npos) << inst.log();
}

}  // namespace
