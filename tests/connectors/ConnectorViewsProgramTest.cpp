// The real program on a display with a test plug-in registered as Adobe
// Illustrator 2025: the card's menu applies a font in the plug-in's
// application, and a document with one library font and one unknown font
// opens the missing fonts view in "popup" mode, in both themes. The pictures
// are kept in the build folder for the reader; QML warnings fail the run.
#include "connectors/ConnectorToken.h"
#include "db/FontDatabase.h"
#include "fontfile/FontFileParser.h"
#include "tests/app/ProgramProcess.h"
#include "tests/catalog/ScreenGrab.h"
#include "tests/connectors/FakeWinePrefix.h"
#include "tests/connectors/IpcTestPeer.h"
#include "tests/support/WaitFor.h"

#include <QImage>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Kernova::Test::grabScreen;
using Kernova::Test::Installation;
using Kernova::Test::IpcTestPeer;

namespace {

// Matched against the program's log, so it must equal the logged text. The tests below wait for it
// before they grab the screen or send input.
constexpr const char* kPresented = "Main application window presented to user smoothly.";

// One more library font (a generated fixture), stored through the real parser.
fs::path prepareCatalogue(const char* fixture)
{
    // The font gets a fresh folder, so the path returned here belongs to one test and can be
    // compared letter by letter with what the program sends or reports.
    const fs::path library = Kernova::Test::makeTempDir("library");
    const fs::path font = library / fs::path(fixture).filename();
    fs::copy_file(Kernova::Test::fixturePath(std::string("generated/") + fixture), font);
    // XDG_DATA_HOME must be set, since an fs::path cannot be made from a null pointer. The
    // catalogue goes below it, and the folder is created before the database opens there.
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz";
    fs::create_directories(data);
    Kernova::FontDatabase db(data);
    EXPECT_TRUE(db.initialize());
    Kernova::CachedFontEntry entry;
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros need a function that returns
    // void and this one returns the path.
    EXPECT_TRUE(Kernova::parseFontFile(font.string(), entry.info));
    entry.fileSize = static_cast<int64_t>(fs::file_size(font));
    entry.lastWriteTime = 1;
    EXPECT_TRUE(db.putBatch({entry}));
    // Closed before the caller starts the program, so two processes do not hold the catalogue open
    // at once.
    db.close();
    return font;
}

// The screen once two grabs in a row agree (animations have run); bounded.
QImage settledScreen(const fs::path& file)
{
    QImage previous;
    QImage image;
    // The result of the wait is not used: after ten seconds the last grab is returned even if the
    // screen still moves. It can be null, which is why callers check it.
    Kernova::Test::waitFor(
        [&] {
            previous = image;
            // The same file name is used for each grab. On the first round `previous` is still
            // null and differs from a real picture, so at least two grabs are made before the
            // screen counts as settled.
            image = grabScreen(file);
            return !image.isNull() && image == previous;
        },
        10000);
    return image;
}

// Pictures of the screen for `ms`, each one that differs from the last kept
// as <prefix>-<n>.png; returns how many were kept.
int keepDistinctScreens(const fs::path& folder, const std::string& prefix, int ms)
{
    QImage last;
    int kept = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        // The number is that of the next picture to keep. With grabs A, A, B, the first is kept as
        // -1, the second is written as -2 and removed again, and B then takes -2, so the numbering
        // has no gaps.
        const fs::path file = folder / (prefix + "-" + std::to_string(kept + 1) + ".png");
        const QImage image = grabScreen(file);
        // The comparison is with the last kept picture alone: the sequence A, B, A keeps three,
        // because a toast that goes away brings back an earlier screen.
        if (!image.isNull() && image != last) {
            last = image;
            ++kept;
        } else {
            // Removing a file that does not exist is no error here, so a failed grab needs no case
            // of its own.
            fs::remove(file);
        }
    }
    return kept;
}

void xdotool(const QStringList& args)
{
    QProcess tool;
    // Runs to its end before the caller goes on, within the time limit. Its exit code is not
    // looked at; input that had no effect shows up in the caller's next wait or picture.
    tool.start(QStringLiteral("xdotool"), args);
    tool.waitForFinished(Kernova::Test::Limits::kToolMs);
}

// A plug-in with the install's token, registered as Illustrator.
std::unique_ptr<IpcTestPeer> registerIllustrator(const Installation& inst, int port)
{
    const std::string token =
        Kernova::Connectors::ensureConnectorToken(Kernova::Connectors::connectorTokenPath());
    auto plugin = std::make_unique<IpcTestPeer>(port);
    // The message is one line of JSON ended by a newline. The second raw string yields "token":"
    // with its opening quote, and the text after the token closes the quote and the object.
    EXPECT_TRUE(plugin->send(R"({"action":"register_client","host":"Adobe Illustrator 2025","client":"test plug-in",)"
                             R"("token":")" + token + "\"}\n"));
    // Waiting for the log line makes registration a fact before the caller continues. Callers hold
    // the returned peer for the rest of the test, as later messages go through it.
    EXPECT_TRUE(inst.waitForLog("action='register_client'")) << inst.log();
    return plugin;
}

// Picks a port and reads it back from the program's settings file, so the test connects to the
// number that is stored there. It has to run before the program starts. An absent key would give
// 0.
int configuredPort()
{
    Installation::chooseConnectorPort();
    return QSettings(Kernova::Test::programSettingsFile(), QSettings::IniFormat).value(QStringLiteral("ipcPort")).toInt();
}

// The program is another process and sees the file, not this object, so the value is synced to
// disk. Call it before starting the program. Key and value are read as Latin-1.
void setSetting(const char* key, const char* value)
{
    QSettings settings(Kernova::Test::programSettingsFile(), QSettings::IniFormat);
    settings.setValue(QString::fromLatin1(key), QString::fromLatin1(value));
    settings.sync();
}

// Looks through the whole text it is given. Callers pass the log after the program has quit, so
// warnings printed during shutdown count too.
void expectCleanLog(const std::string& log)
{
    EXPECT_EQ(log.find("[QML WARN]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[QML CRITICAL]"), std::string::npos) << log;
}

TEST(ConnectorViewsProgram, TheCardMenuAppliesAFontInIllustrator)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    // The catalogue, the port and the theme are all in place before the program starts.
    const fs::path font = prepareCatalogue("pixel-boxes.ttf");
    const int port = configuredPort();
    setSetting("Theme/Mode", "light");
    const Installation inst;
    // "xcb" is Qt's X11 platform, which xdotool needs to move the pointer and click in the window.
    const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
    ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("IPCServer: listening successfully on 127.0.0.1:" + std::to_string(port))) << inst.log();
    auto plugin = registerIllustrator(inst, port);

    const fs::path shots = fs::path(KERNOVA_SCREENSHOT_DIR);
    fs::create_directories(shots);
    // The point is screen pixels as "x y", and the variable overrides it where the layout differs.
    // section() splits it at the space: "1000 280" becomes "1000" and "280". Button 3 is the right
    // button, which opens the card's menu.
    const char* card = std::getenv("KERNOVA_CARD_POINT");
    const QString point = QString::fromLatin1(card ? card : "1000 280");
    xdotool({"mousemove", point.section(' ', 0, 0), point.section(' ', 1, 1), "click", "3"});
    QImage menu;
    // The assignment inside the condition keeps the successful grab for the check that follows.
    Kernova::Test::waitFor([&] { return !(menu = grabScreen(shots / "apply-menu.png")).isNull(); }, 10000);
    ASSERT_FALSE(menu.isNull());
    const char* entry = std::getenv("KERNOVA_MENU_POINT");
    const QString entryPoint = QString::fromLatin1(entry ? entry : "1085 554");
    // The pointer moves without clicking first, so that the highlighted entry can be pictured. The
    // later click needs no position, because the pointer is already there.
    xdotool({"mousemove", entryPoint.section(' ', 0, 0), entryPoint.section(' ', 1, 1)});
    grabScreen(shots / "apply-menu-hover.png");
    xdotool({"click", "1"});

    // Compared as exact text, ending newline included, so the order of the keys matters: they run
    // alphabetically from "action" to "targetApp". Family, PostScript name and style each travel
    // under two keys. The font's path is inserted unescaped, so the temporary folder's name must
    // not contain quotes or backslashes.
    const std::string expected = R"({"action":"apply_font","family":"Kernova Pixel Boxes","familyName":"Kernova Pixel Boxes",)"
                                 R"("filePath":")" + font.string() + R"(","postscript":"KernovaPixelBoxes-Regular",)"
                                 R"("postscriptName":"KernovaPixelBoxes-Regular","style":"Regular","styleName":"Regular",)"
                                 R"("targetApp":"illustrator"})" "\n";
    bool sent = false;
    // Short reads repeat inside one longer wait. The message is searched for within the received
    // text, so others that arrive before it do no harm.
    Kernova::Test::waitFor([&] { return sent = plugin->readUntil([&](const std::string& r) {
                                     return r.find(expected) != std::string::npos; }, 20); }, 15000);
    EXPECT_TRUE(sent) << plugin->received();
    // The peer now plays the application and reports success, which leads to the last of the
    // toasts pictured below.
    ASSERT_TRUE(plugin->send(R"({"action":"apply_result","success":true,"count":3,"host":"Adobe Illustrator 2025"})" "\n"));
    EXPECT_TRUE(inst.waitForLog("action='apply_result'")) << inst.log();
    // The toasts queue behind each other ("Connected to…", "Applied…", then
    // the plug-in's result): every distinct picture while they pass is kept.
    EXPECT_GE(keepDistinctScreens(shots, "apply-toast", 16000), 1);
    // The program quits before its log is checked, so the check covers its shutdown as well.
    Kernova::Test::quitAndExpectCleanExit(*program);
    expectCleanLog(inst.log());
}

TEST(ConnectorViewsProgram, AResolvedDocumentOpensTheMissingFontsViewInBothThemes)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    // This font is the one the document below can resolve: "Kernova Only E" is in the catalogue,
    // while "Nowhere Grotesk" is not.
    const fs::path font = prepareCatalogue("only-e.ttf");
    const int port = configuredPort();
    setSetting("Activation/MissingFontNotificationMode", "popup");
    const fs::path log = fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "missing_fonts_report.log";
    // Removed once, before both runs, so an old report cannot satisfy the checks. The report is
    // read after the loop and searched for passages, which works whether a run replaces the file
    // or adds to it.
    fs::remove(log);
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        setSetting("Theme/Mode", theme);
        const Installation inst;
        const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
        ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
        ASSERT_TRUE(inst.waitForLog("IPCServer: listening successfully on 127.0.0.1:" + std::to_string(port)))
            << inst.log();
        auto plugin = registerIllustrator(inst, port);
        ASSERT_TRUE(plugin->send(
            R"({"action":"missing_fonts_result","host":"Adobe Illustrator 2025","documentTitle":"Poster.ai","fonts":[)"
            R"({"familyName":"Kernova Only E","styleName":"Regular","postscriptName":"KernovaOnlyE-Regular"},)"
            R"({"familyName":"Nowhere Grotesk","styleName":"Bold","postscriptName":"NowhereGrotesk-Bold"}]})"
            "\n"));
        // The report is logged before the picture is taken, so the grab starts when the document's
        // fonts have been dealt with.
        ASSERT_TRUE(inst.waitForLog("Missing fonts report generated")) << inst.log();
        const QImage shot =
            settledScreen(fs::path(KERNOVA_SCREENSHOT_DIR) / (std::string("missing-fonts-view-") + theme + ".png"));
        EXPECT_FALSE(shot.isNull());
        // Deactivated again, so the next run resolves the font anew.
        Kernova::Test::quitAndExpectCleanExit(*program);
        expectCleanLog(inst.log());
        // Done after the program has quit, so it cannot write these again. The activated files and
        // the list of active fonts go together, while the catalogue beside that list stays for the
        // next theme.
        fs::remove_all(fs::path(std::getenv("XDG_DATA_HOME")) / "fonts" / "kernova-active");
        fs::remove(fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz" / "active_fonts.json");
    }
    const std::string text = Kernova::Test::readTextFile(log);
    // The plug-in gave its host as "Adobe Illustrator 2025", and the report names it without the
    // year. The total of 2 counts the resolved font and the unresolved one.
    EXPECT_NE(text.find("Host Application: Adobe Illustrator\nDocument: Poster.ai\nTotal Missing Fonts Detected: 2\n"),
              std::string::npos)
        << text;
    // A resolved font is listed by family and style with its library path, which must be the copy
    // made at the start. An unresolved one shows its PostScript name in brackets instead.
    EXPECT_NE(text.find("  [RESOLVED] Kernova Only E Regular\n    - PostScript: KernovaOnlyE-Regular\n"
                        "    - Library Path: " + font.string() + "\n    - Status: Active\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  [UNRESOLVED] Nowhere Grotesk (NowhereGrotesk-Bold)\n"), std::string::npos) << text;
}

// The Host Connectors tab in both themes: with no application found it says
// what is looked for; then, with Illustrator's plug-in in place beside a
// user's own "Kernova…" file, the remove button asks first and the removal
// takes only the connector.
TEST(ConnectorViewsProgram, RemovalAsksFirstAndAnEmptyListSaysWhatIsLookedFor)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    ::unsetenv("WINEPREFIX");
    // With WINEPREFIX unset, Wine's default prefix is .wine in the home folder. The first loop
    // deletes that folder, and the second half of the test builds it.
    const fs::path home = std::getenv("HOME");
    const fs::path shots = fs::path(KERNOVA_SCREENSHOT_DIR);
    fs::create_directories(shots);
    const std::string scanned = "HostConnectorController: Scanned installed creative hosts";
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        fs::remove_all(home / ".wine");
        setSetting("Theme/Mode", theme);
        // The returned number is not needed, as no plug-in connects in this test. The call is made
        // for the port it puts into the settings.
        configuredPort();
        const Installation inst;
        const std::unique_ptr<QProcess> program = inst.start({"--settings-tab", "3"}, "xcb");
        ASSERT_TRUE(inst.waitForLog(kPresented)) << inst.log();
        // The picture has to show the outcome of the scan, so the scan must have been logged
        // first.
        ASSERT_TRUE(inst.waitForLog(scanned)) << inst.log();
        EXPECT_FALSE(settledScreen(shots / (std::string("connectors-none-found-") + theme + ".png")).isNull());
        Kernova::Test::quitAndExpectCleanExit(*program);
        expectCleanLog(inst.log());
    }

    // Made after the first loop, which would delete it. The folder and the executable below stand
    // for an installed Illustrator.
    const Kernova::Test::FakeWinePrefix wine(home / ".wine");
    const std::string app = "Program Files/Adobe/Adobe Illustrator 2025";
    wine.folder(app + "/Plug-ins");
    wine.file(app + "/Support Files/Contents/Windows/Illustrator.exe");
    const fs::path plugins = home / ".wine/drive_c" / app / "Plug-ins";
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        // Both files are written anew for each theme, because the previous pass removed them.
        Kernova::Test::writeTextFile(plugins / "Kernova Connector.aip", "connector");
        Kernova::Test::writeTextFile(plugins / "KernovaMyNotes.aip", "the user's own");
        setSetting("Theme/Mode", theme);
        configuredPort();
        const Installation inst;
        const std::unique_ptr<QProcess> program = inst.start({"--settings-tab", "3"}, "xcb");
        ASSERT_TRUE(inst.waitForLog(kPresented)) << inst.log();
        ASSERT_TRUE(inst.waitForLog(scanned)) << inst.log();
        const QImage listed = settledScreen(shots / (std::string("connectors-installed-") + theme + ".png"));
        // Marks the end of the log before the click, so the searches below see what the click
        // caused and nothing earlier.
        const size_t before = inst.log().size();
        const char* remove = std::getenv("KERNOVA_REMOVE_POINT");
        const QString removePoint = QString::fromLatin1(remove ? remove : "1394 481");
        xdotool({"mousemove", removePoint.section(' ', 0, 0), removePoint.section(' ', 1, 1), "click", "1"});
        // The row turns into the question before anything is removed.
        const fs::path confirmShot = shots / (std::string("connectors-remove-confirm-") + theme + ".png");
        // A screen that differs from the settled list shows that the click had an effect. The
        // second grab then waits for the question to stop moving.
        EXPECT_TRUE(Kernova::Test::waitFor([&] { return grabScreen(confirmShot) != listed; }, 10000));
        EXPECT_FALSE(settledScreen(confirmShot).isNull());
        // Two signs that the first click removes nothing: no uninstall has been logged, and the
        // connector's file is still in place.
        EXPECT_EQ(inst.log().find("Uninstalling connector", before), std::string::npos) << "removal asks first";
        EXPECT_TRUE(fs::exists(plugins / "Kernova Connector.aip"));
        const char* confirm = std::getenv("KERNOVA_CONFIRM_REMOVE_POINT");
        // The confirm button sits in the same row, at height 481, and 18 pixels left of the remove
        // button.
        const QString confirmPoint = QString::fromLatin1(confirm ? confirm : "1376 481");
        xdotool({"mousemove", confirmPoint.section(' ', 0, 0), confirmPoint.section(' ', 1, 1), "click", "1"});
        ASSERT_TRUE(inst.waitForLog("HostConnectorController: Uninstalling connector for ai", before)) << inst.log();
        // The file is polled for, since the log line tells that the removal began and not that it
        // is done.
        ASSERT_TRUE(Kernova::Test::waitFor([&] { return !fs::exists(plugins / "Kernova Connector.aip"); }, 10000));
        EXPECT_TRUE(fs::exists(plugins / "KernovaMyNotes.aip")) << "the user's own file stays";
        EXPECT_GE(keepDistinctScreens(shots, std::string("connectors-removed-toast-") + theme, 4000), 1);
        Kernova::Test::quitAndExpectCleanExit(*program);
        expectCleanLog(inst.log());
        fs::remove(plugins / "KernovaMyNotes.aip");
    }
}

}  // namespace
