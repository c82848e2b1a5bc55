// The real program on a display with stand-ins for Drawvane's control port
// (127.0.0.1:7979) and Affinity's MCP server (127.0.0.1:6767): it connects to
// both and toasts it, and the card's menu applies a font in each, reaching
// Drawvane as "text.setStyle" and Affinity as an apply script. The pictures
// of the toasts are kept in the build folder; QML warnings fail the run.
#include "db/FontDatabase.h"
#include "fontfile/FontFileParser.h"
#include "tests/app/ProgramProcess.h"
#include "tests/catalog/ScreenGrab.h"
#include "tests/connectors/ControlTestServers.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Kernova::Test::grabScreen;
using Kernova::Test::Installation;
using Kernova::Test::LineTestServer;
using Kernova::Test::SseTestServer;

namespace {

// Must equal the program's log line; the test waits for it before it looks for the connections.
constexpr const char* kPresented = "Main application window presented to user smoothly.";

// Puts one parsed font into the catalogue that the program will read. It returns void, as the
// ASSERT macros need, and must run before the program starts.
void storeLibraryFont(const char* fixture)
{
    const fs::path library = Kernova::Test::makeTempDir("library");
    const fs::path font = library / fs::path(fixture).filename();
    fs::copy_file(Kernova::Test::fixturePath(std::string("generated/") + fixture), font);
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz";
    fs::create_directories(data);
    Kernova::FontDatabase db(data);
    ASSERT_TRUE(db.initialize());
    Kernova::CachedFontEntry entry;
    ASSERT_TRUE(Kernova::parseFontFile(font.string(), entry.info));
    entry.fileSize = static_cast<int64_t>(fs::file_size(font));
    entry.lastWriteTime = 1;
    ASSERT_TRUE(db.putBatch({entry}));
    // Closed so that the program, a separate process, does not find the catalogue still open here.
    db.close();
}

void xdotool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    tool.waitForFinished(Kernova::Test::Limits::kToolMs);
}

// Opens the card's menu with the right button and clicks one entry. The variables replace the
// pixel positions on a different layout. The card's default is shared, while each entry brings its
// own.
void clickMenuEntry(const char* cardVariable, const char* entryVariable, const char* entryDefault,
                    const fs::path& menuShot)
{
    const char* card = std::getenv(cardVariable);
    const QString point = QString::fromLatin1(card ? card : "1000 280");
    xdotool({"mousemove", point.section(' ', 0, 0), point.section(' ', 1, 1), "click", "3"});
    QImage menu;
    // The menu is pictured before the click, which would close it.
    Kernova::Test::waitFor([&] { return !(menu = grabScreen(menuShot)).isNull(); }, 10000);
    const char* entry = std::getenv(entryVariable);
    const QString entryPoint = QString::fromLatin1(entry ? entry : entryDefault);
    xdotool({"mousemove", entryPoint.section(' ', 0, 0), entryPoint.section(' ', 1, 1), "click", "1"});
}

int keepDistinctScreens(const fs::path& folder, const std::string& prefix, int ms)
{
    QImage last;
    int kept = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        // The stand-in servers answer on this thread.
        QCoreApplication::processEvents();
        // The file carries the next number to keep. A picture equal to the last kept one is
        // removed again and its number reused: grabs A, A, B leave -1 and -2.
        const fs::path file = folder / (prefix + "-" + std::to_string(kept + 1) + ".png");
        const QImage image = grabScreen(file);
        if (!image.isNull() && image != last) {
            last = image;
            ++kept;
        } else {
            fs::remove(file);
        }
    }
    return kept;
}

TEST(ControlClientsProgram, ConnectsToDrawvaneAndAffinityAndAppliesInBoth)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    // These ports are fixed, as the program looks for both applications at its usual addresses. If
    // either cannot be bound, the test is skipped and does not count as failed.
    LineTestServer drawvane(QHostAddress::LocalHost, 7979);
    SseTestServer affinity(QHostAddress::LocalHost, 6767);
    if (!drawvane.listening() || !affinity.listening())
        GTEST_SKIP() << "ports 7979 and 6767 are taken on this machine";
    // Both servers get their behaviour before the program starts, so its first requests find an
    // answer.
    drawvane.actAsDrawvane();
    affinity.actAsMcpServer();
    storeLibraryFont("pixel-boxes.ttf");
    {
        // The block ends the life of the settings object, which writes the value to disk before
        // the program reads the file.
        QSettings settings(Kernova::Test::programSettingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Theme/Mode"), QStringLiteral("light"));
    }
    const Installation inst(Installation::HostControl::Reach);
    const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
    // The servers answer on this thread: the event loop runs while waiting.
    ASSERT_TRUE(inst.waitForLog(kPresented)) << inst.log();
    ASSERT_TRUE(inst.waitForLogWhere(
        [&](const std::string& log) {
            return log.find("Drawvane loopback controller connected & ready") != std::string::npos
                   && log.find("Affinity MCP Server connected & ready (v2.1.0)") != std::string::npos;
        },
        "both connections"))
        << inst.log();
    const fs::path shots = fs::path(KERNOVA_SCREENSHOT_DIR);
    fs::create_directories(shots);
    // One picture is enough to pass. The six seconds also give the connection toasts time to go
    // before the next click.
    EXPECT_GE(keepDistinctScreens(shots, "control-connected-toast", 6000), 1);

    clickMenuEntry("KERNOVA_CARD_POINT", "KERNOVA_AFFINITY_MENU_POINT", "1085 554", shots / "control-menu.png");
    // All tool calls so far are looked through, because font listings use the same method. The
    // family line marks the apply script.
    ASSERT_TRUE(Kernova::Test::waitFor(
        [&] {
            for (const QJsonObject& call : affinity.postsOf(QStringLiteral("tools/call")))
                if (call["params"]["arguments"]["script"].toString().contains(
                        QLatin1String("const family = \"Kernova Pixel Boxes\";")))
                    return true;
            return false;
        },
        Kernova::Test::Limits::kAnswerMs))
        << inst.log();
    EXPECT_GE(keepDistinctScreens(shots, "control-affinity-toast", 5000), 1);

    // The same card is opened again. By default Drawvane's entry is at height 580, 26 pixels below
    // Affinity's at 554.
    clickMenuEntry("KERNOVA_CARD_POINT", "KERNOVA_DRAWVANE_MENU_POINT", "1085 580", shots / "control-menu-2.png");
    ASSERT_TRUE(Kernova::Test::waitFor([&] { return !drawvane.requestsOf(QStringLiteral("text.setStyle")).isEmpty(); },
                                       Kernova::Test::Limits::kAnswerMs))
        << inst.log();
    // The parameters are nested: the request's "params" holds the command name and, in a second
    // "params", the values for that command.
    const QJsonObject style = drawvane.requestsOf(QStringLiteral("text.setStyle")).constFirst()["params"]["params"].toObject();
    EXPECT_EQ(style["family"].toString(), QStringLiteral("Kernova Pixel Boxes"));
    EXPECT_EQ(style["postscript"].toString(), QStringLiteral("KernovaPixelBoxes-Regular"));
    EXPECT_GE(keepDistinctScreens(shots, "control-drawvane-toast", 5000), 1);

    Kernova::Test::quitAndExpectCleanExit(*program);
    // Read after the program has quit, so warnings from its shutdown are included.
    const std::string log = inst.log();
    EXPECT_EQ(log.find("[QML WARN]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[QML CRITICAL]"), std::string::npos) << log;
}

}  // namespace
