// A missing-font report from a plug-in, resolved against a real catalogue and
// activated through the real session table of a private XDG_DATA_HOME, so
// that fontconfig in a new process lists the font.
#include "connectors/ConnectorToken.h"
#include "connectors/HostConnectorController.h"
#include "connectors/IPCServer.h"
#include "db/FontDatabase.h"
#include "tests/connectors/ConnectorTestServices.h"
#include "tests/connectors/IpcTestPeer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>

namespace fs = std::filesystem;
using Kernova::Test::IpcTestPeer;
using Kernova::Test::waitFor;

// Sends a missing-font report over a loopback socket and follows it through the controller, the
// database and the activation to the rebind message that comes back on the same socket. The font
// goes into the database first; then the server starts, the client registers with its token, and
// only after that is the report sent. Both signals are watched before the server starts, so no
// emission is missed. In the end fontconfig itself has to list the family.
TEST(MissingFontsEndToEnd, APlugInsMissingFamilyIsActivatedAndRebound)
{
    Kernova::FontDatabase& database = Kernova::FontDatabase::getInstance();
    // The database is a single instance for the whole process and may already be open from another
    // test.
    ASSERT_TRUE(database.isInitialized() || database.initialize()) << database.openError();
    const fs::path folder = Kernova::Test::makeTempDir("library");
    const fs::path font = folder / "PixelBoxes.ttf";
    fs::copy_file(Kernova::Test::fixturePath("generated/pixel-boxes.ttf"), font);
    Kernova::FontInfo info;
    // The family, style and PostScript name here must agree with those in the report sent below,
    // or the font would not be found.
    info.filePath = font.string();
    info.familyName = "Kernova Pixel Boxes";
    info.styleName = "Regular";
    info.postscriptName = "KernovaPixelBoxes-Regular";
    info.fullName = "Kernova Pixel Boxes";
    ASSERT_TRUE(database.putFont(font.string(), 1, static_cast<int64_t>(fs::file_size(font)), info));

    HostConnectorController controller{Kernova::Test::processHostServices()};
    controller.setWinePrefixSource([] { return QStringList(); });
    controller.setEnvironmentAnnouncer([](const QString&) {});
    controller.initIPC();
    QSignalSpy resolved(&controller, &HostConnectorController::missingFontsResolved);
    QSignalSpy activated(&controller, &HostConnectorController::fontAutoActivated);

    IPCServer& server = controller.connectorServer();
    // Port 0 lets the system choose a free port, which listeningPort then passes to the peer.
    ASSERT_TRUE(server.start(0));
    const std::string token =
        Kernova::Connectors::ensureConnectorToken(Kernova::Connectors::connectorTokenPath());
    IpcTestPeer plugin(server.listeningPort());
    ASSERT_TRUE(plugin.send(R"({"action":"register_client","host":"Adobe Illustrator 2025","client":"test plug-in",)"
                            R"("token":")" + token + "\"}\n"));
    // Waits until the registration has taken effect, so that the report comes from a client the
    // controller knows.
    ASSERT_TRUE(waitFor([&] { return controller.illustratorConnectedFlag(); }, 5000));
    ASSERT_TRUE(plugin.send(R"({"action":"missing_fonts_result","host":"Adobe Illustrator 2025","documentTitle":"Poster",)"
                            R"("fonts":[{"familyName":"Kernova Pixel Boxes","styleName":"Regular",)"
                            R"("postscriptName":"KernovaPixelBoxes-Regular"}]})"
                            "\n"));

    // The report reaches the controller through the event loop: read while it runs.
    const auto rebound = [](const std::string& r) {
        // back() is reached only after the find succeeded, so the string is not empty. The newline
        // at the end shows that the message has arrived whole.
        return r.find("rebind_missing_fonts") != std::string::npos && r.back() == '\n';
    };
    // Each attempt blocks for at most 5 ms, which lets the event loop run in between. The peer
    // keeps what it has received, so a message may arrive over several attempts.
    ASSERT_TRUE(waitFor([&] { return plugin.readUntil(rebound, 5); }, 10000)) << plugin.received();
    EXPECT_NE(plugin.received().find("\"filePath\":\"" + font.string() + "\""), std::string::npos) << plugin.received();
    ASSERT_TRUE(waitFor([&] { return resolved.count() == 1; }, 10000));
    EXPECT_EQ(resolved[0][0].toInt(), 1);
    EXPECT_EQ(resolved[0][1].toInt(), 0);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated[0][0].toString().toStdString(), font.string());
    EXPECT_EQ(controller.lastResolvedFontsList().value(0).toMap().value("status").toString(), "Active");
    // The run's switch is off; the application's own switch activated the
    // font, and the report's switch shows that state.
    EXPECT_FALSE(controller.autoActivateMissingFlag());
    EXPECT_TRUE(controller.lastAutoActivatedFlag());
    EXPECT_NE(Kernova::Test::fontsListedByFontconfig("kernova-active").find("Kernova Pixel Boxes"), std::string::npos);

    // Lets the resolution finish before the server stops and the locals are destroyed.
    controller.waitForMissingFontsResolution();
    server.stop();
}
