// The real program on a display, with a Wine prefix in the user's home that
// holds Illustrator 2025: the Host Connectors tab lists it, "Install Plugin"
// puts the local package shipped beside the program into its plug-in
// folder and the row turns to "Reinstall", and "Restart" brings the bridge
// back. Pictures in both themes are kept in the build folder.
#include "tests/app/ProgramProcess.h"
#include "tests/catalog/ScreenGrab.h"
#include "tests/connectors/FakeWinePrefix.h"
#include "tests/support/WaitFor.h"

#include <QImage>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
using Kernova::Test::grabScreen;
using Kernova::Test::Installation;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";
constexpr const char* kScanned =
    "HostConnectorController: Scanned installed creative hosts in the Wine prefixes and their registry files, found: 1 applications.";

// The screen once two grabs in a row agree (animations have run); bounded.
QImage settledScreen(const fs::path& file)
{
    QImage previous;
    QImage image;
    Kernova::Test::waitFor(
        [&] {
            previous = image;
            image = grabScreen(file);
            return !image.isNull() && image == previous;
        },
        10000);
    return image;
}

void click(const char* variable, const char* fallback)
{
    const char* given = std::getenv(variable);
    const QString point = QString::fromLatin1(given ? given : fallback);
    QProcess tool;
    tool.start(QStringLiteral("xdotool"),
               {"mousemove", point.section(' ', 0, 0), point.section(' ', 1, 1), "click", "1"});
    tool.waitForFinished(Kernova::Test::Limits::kToolMs);
}

void setSetting(const char* key, const QVariant& value)
{
    QSettings settings(Kernova::Test::programSettingsFile(), QSettings::IniFormat);
    settings.setValue(QString::fromLatin1(key), value);
    settings.sync();
}

TEST(ConnectorSettingsProgram, InstallsTheLocalPackageAndRestartsTheBridge)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("WINEPREFIX");
    const fs::path home = std::getenv("HOME");
    const Kernova::Test::FakeWinePrefix wine(home / ".wine");
    const std::string app = "Program Files/Adobe/Adobe Illustrator 2025";
    wine.folder(app + "/Plug-ins");
    wine.file(app + "/Support Files/Contents/Windows/Illustrator.exe");
    const fs::path plugins = home / ".wine/drive_c" / app / "Plug-ins";
    const fs::path shots = fs::path(KERNOVA_SCREENSHOT_DIR);
    fs::create_directories(shots);

    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        setSetting("Theme/Mode", theme);
        const Installation inst;
        // The packages ship in "Connectors" beside the program.
        fs::copy(KERNOVA_CONNECTOR_PACKAGES, inst.dir() / "Connectors", fs::copy_options::recursive);
        Installation::chooseConnectorPort();
        const int port = QSettings(Kernova::Test::programSettingsFile(), QSettings::IniFormat).value("ipcPort").toInt();
        const std::string listening = "IPCServer: listening successfully on 127.0.0.1:" + std::to_string(port);
        const std::unique_ptr<QProcess> program = inst.start({"--settings-tab", "3"}, "xcb");
        ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
        ASSERT_TRUE(inst.waitForLog(kScanned)) << inst.log();
        ASSERT_TRUE(inst.waitForLog(listening)) << inst.log();
        EXPECT_FALSE(settledScreen(shots / (std::string("connectors-tab-") + theme + ".png")).isNull());

        if (std::string(theme) == "light") {
            const size_t beforeInstall = inst.log().size();
            click("KERNOVA_INSTALL_POINT", "1319 481");
            ASSERT_TRUE(inst.waitForLog(
                "HostConnectorController: Successfully installed connector (from local package) to "
                + (plugins / "Kernova Connector.aip").string(), beforeInstall))
                << inst.log();
            EXPECT_NE(Kernova::Test::readTextFile(plugins / "Kernova Connector.aip").find("\"Kernova Connector\""),
                      std::string::npos);
            // The rescan that follows turns the row to "Reinstall".
            ASSERT_TRUE(inst.waitForLog(kScanned, beforeInstall)) << inst.log();
            EXPECT_FALSE(settledScreen(shots / "connectors-tab-installed.png").isNull());

            const size_t before = inst.log().size();
            click("KERNOVA_RESTART_POINT", "1375 371");
            const bool restarted = inst.waitForLog(listening, before);
            EXPECT_FALSE(settledScreen(shots / "connectors-tab-restarted.png").isNull());
            ASSERT_TRUE(restarted) << inst.log().substr(before);
        }
        Kernova::Test::quitAndExpectCleanExit(*program);
        const std::string log = inst.log();
        EXPECT_EQ(log.find("[QML WARN]"), std::string::npos) << log;
        EXPECT_EQ(log.find("[QML CRITICAL]"), std::string::npos) << log;
    }
}

}  // namespace
