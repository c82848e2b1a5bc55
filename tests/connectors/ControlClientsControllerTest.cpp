// The connector controller with its Affinity and Drawvane clients pointed at
// loopback stand-ins: connection toasts, applies that report the
// application's answer, re-scans and the foreground request.
#include "connectors/AffinityMCPClient.h"
#include "connectors/DrawvaneMCPClient.h"
#include "connectors/HostCatalogLink.h"
#include "connectors/HostConnectorController.h"
#include "connectors/IPCServer.h"
#include "tests/connectors/ConnectorTestServices.h"
#include "tests/connectors/ControlTestServers.h"
#include "db/FontDatabase.h"
#include "tests/support/FreePort.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>

using Kernova::Test::LineTestServer;
using Kernova::Test::SseTestServer;
using Kernova::Test::waitFor;

namespace {

struct ControlledHosts {
    SseTestServer affinity{QHostAddress::LocalHost};
    LineTestServer drawvane{QHostAddress::LocalHost};
    HostConnectorController controller{Kernova::Test::processHostServices()};
    QSignalSpy applied{&controller, &HostConnectorController::fontApplied};
    QStringList toasts;

    ControlledHosts()
    {
        // A free port is stored before the services start, so the connector's own server does not
        // collide with one already running on the machine.
        QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova"))
            .setValue(QStringLiteral("ipcPort"), Kernova::Test::freeLoopbackPort());
        affinity.actAsMcpServer();
        drawvane.actAsDrawvane();
        // No Wine prefixes, no processes and a silent announcer: the outcome does not depend on
        // what is installed or running here, and font changes are not announced to the system.
        controller.setWinePrefixSource([] { return QStringList(); });
        controller.setProcessSource([] { return std::vector<std::string>(); });
        controller.setFontChangeAnnouncer([] {});
        QObject::connect(&controller, &HostConnectorController::toastChanged, &controller,
                         [this] { toasts << controller.toastMessageText(); });
        // Handed over before startHostServices(), so both clients get the loopback addresses in
        // place of their usual ones. The function holds `this`, so the object must stay where it
        // is. Font availability is answered with false for any name.
        controller.setControlClientSetup([this](AffinityMCPClient& a, DrawvaneMCPClient& d) {
            a.setEndpointCandidates({affinity.streamUrl()});
            d.setEndpoints({{QStringLiteral("127.0.0.1"), drawvane.port()}});
            d.setFontsFolder(QString());
            d.setFontAvailability([](const std::string&, const std::string&, const std::string&) { return false; });
        });
        controller.startHostServices();
    }
    ~ControlledHosts()
    {
        // Work on a font list still in progress is finished first, then the server stops, and
        // after that the members are destroyed.
        controller.waitForMissingFontsResolution();
        controller.connectorServer().stop();
    }

    bool connected()
    {
        // Both flags have to be true in the same look, so one client that drops while the other
        // connects does not pass.
        return waitFor([&] { return controller.affinityConnectedFlag() && controller.drawvaneConnectedFlag(); }, 8000);
    }
    // Counts the scripts that list a document's fonts. Apply scripts arrive through the same
    // "tools/call" method, and the text search leaves them out: each call adds 0 or 1.
    int listings() const
    {
        int n = 0;
        for (const QJsonObject& call : affinity.postsOf(QStringLiteral("tools/call")))
            n += call["params"]["arguments"]["script"].toString().contains(QLatin1String("enumerateFontNames"));
        return n;
    }
};

}  // namespace

TEST(ControlClientsController, ConnectionsAreToastedAndAppliesWaitForTheAnswer)
{
    ControlledHosts h;
    ASSERT_TRUE(h.connected());
    EXPECT_TRUE(waitFor([&] { return h.toasts.contains("Connected to Affinity") && h.toasts.contains("Connected to Drawvane"); },
                        5000))
        << h.toasts.join('|').toStdString();

    // The path need not exist for this apply. Each fontApplied signal carries success at index 0
    // and the message at index 1, and the spy keeps them in order, so h.applied[0] is this call.
    h.controller.applyFontToDrawvane("/nowhere/Brand-Bold.otf", "Brand", "Bold", "Brand-Bold");
    ASSERT_TRUE(waitFor([&] { return h.applied.size() == 1; }, 5000));
    EXPECT_TRUE(h.applied[0][0].toBool());
    EXPECT_EQ(h.applied[0][1].toString(), QStringLiteral("Applied font to selection in Drawvane"));
    EXPECT_EQ(h.drawvane.requestsOf(QStringLiteral("text.setStyle")).size(), 1);

    h.drawvane.applyOk = false;
    h.controller.applyFontToDrawvane("/nowhere/Brand-Bold.otf", "Brand", "Bold", "Brand-Bold");
    ASSERT_TRUE(waitFor([&] { return h.applied.size() == 2; }, 5000));
    EXPECT_FALSE(h.applied[1][0].toBool());
    EXPECT_EQ(h.applied[1][1].toString(), QStringLiteral("Could not apply font"));

    // A PostScript name with a space is left out of Affinity's script.
    h.controller.applyFontToAffinity("/nowhere/Brand.otf", "Brand", "Bold Italic", "Brand Bold");
    ASSERT_TRUE(waitFor([&] { return h.applied.size() == 3; }, 5000));
    EXPECT_TRUE(h.applied[2][0].toBool());
    // The apply script is the latest tool call once its result has been signalled, and listing
    // scripts may have come before it.
    const QString script =
        h.affinity.postsOf(QStringLiteral("tools/call")).constLast()["params"]["arguments"]["script"].toString();
    EXPECT_TRUE(script.contains(QLatin1String("const family = \"Brand\";")));
    EXPECT_TRUE(script.contains(QLatin1String("const postscript = \"\";")));
}

// A catalogue row as the card shows it: the family trimmed.
class TrimmedRow final : public HostCatalogLink {
public:
    explicit TrimmedRow(QString path) : m_path(std::move(path)) {}
    std::optional<RowFont> fontOfRow(int row, int) const override
    {
        // Row 0 is the one row there is. Other rows have no font.
        if (row != 0)
            return std::nullopt;
        // The family lacks the trailing separator that the database keeps. The path is what links
        // this row to the stored record.
        return RowFont{m_path, QStringLiteral("Separator Sans"), QStringLiteral("Regular"), true};
    }
    void toggleActivation(int, int) override {}
    void updateCategoryCounts() override {}
    QString resolveFontFile(const QString&) override { return {}; }

private:
    QString m_path;
};

// A family whose name ends in U+2028 reaches Affinity under its whole name:
// the script's literal, read back as JSON, is the stored family exactly.
TEST(ControlClientsController, AffinityGetsTheStoredFamilyWithItsTrailingSeparator)
{
    // The database is one instance shared by the whole test process, so it is initialized here if
    // no earlier test has done so.
    Kernova::FontDatabase& database = Kernova::FontDatabase::getInstance();
    ASSERT_TRUE(database.isInitialized() || database.initialize()) << database.openError();
    const std::filesystem::path folder = Kernova::Test::makeTempDir("separator");
    const std::filesystem::path font = folder / "SeparatorSans.ttf";
    std::filesystem::copy_file(Kernova::Test::fixturePath("generated/pixel-boxes.ttf"), font);
    // The three escaped bytes are U+2028 in UTF-8.
    const std::string family = "Separator Sans\xE2\x80\xA8";
    Kernova::FontInfo info;
    info.filePath = font.string();
    info.familyName = family;
    info.styleName = "Regular";
    info.postscriptName = "SeparatorSans-Regular";
    // Stored under the same path that the row below hands out, so the full family can be looked up
    // from it.
    ASSERT_TRUE(database.putFont(font.string(), 1, int64_t(std::filesystem::file_size(font)), info));

    ControlledHosts h;
    ASSERT_TRUE(h.connected());
    TrimmedRow row(QString::fromStdString(font.string()));
    h.controller.setCatalogLink(&row);
    h.controller.applyToAffinity(0);
    ASSERT_TRUE(waitFor([&] { return h.applied.size() == 1; }, 5000));
    const QString script =
        h.affinity.postsOf(QStringLiteral("tools/call")).constLast()["params"]["arguments"]["script"].toString();
    const QString start = QStringLiteral("const family = ");
    const qsizetype at = script.indexOf(start);
    ASSERT_GE(at, 0) << script.toStdString();
    // Cuts out the text between the start and ";\n". For a family X the line is const family =
    // "X"; and the start is 15 characters long. With `at` 0 and `end` 18, three characters remain:
    // "X" with its quotes.
    const qsizetype end = script.indexOf(QLatin1String(";\n"), at);
    const QString literal = script.mid(at + start.size(), end - at - start.size());
    // A QJsonDocument holds an array or an object, so the literal is wrapped in brackets and read
    // back as the first element.
    const QJsonDocument parsed = QJsonDocument::fromJson(("[" + literal + "]").toUtf8());
    ASSERT_TRUE(parsed.isArray()) << literal.toStdString();
    EXPECT_EQ(parsed.array().at(0).toString(), QString::fromStdString(family)) << literal.toStdString();
    // `row` was declared after `h` and is destroyed before it, so the link is cleared while both
    // still exist.
    h.controller.setCatalogLink(nullptr);
}

TEST(ControlClientsController, ReScanAndForegroundAskBothClients)
{
    ControlledHosts h;
    // Set before the connection is up, so the first font request already gets this list.
    h.drawvane.fontsResult = R"([{"family":"Brand","style":"Bold","missing":true}])";
    ASSERT_TRUE(h.connected());
    // Connecting may itself have asked for fonts. The counts are therefore taken now, and the
    // checks look for growth, not for a fixed number.
    const int listings = h.listings();
    const int fontRequests = static_cast<int>(h.drawvane.requestsOf(QStringLiteral("text.fonts")).size());
    h.controller.requestInspectMissingFonts();
    EXPECT_TRUE(waitFor([&] { return h.listings() > listings; }, 5000));
    EXPECT_TRUE(waitFor([&] { return h.drawvane.requestsOf(QStringLiteral("text.fonts")).size() > fontRequests; }, 5000));
    EXPECT_TRUE(h.toasts.contains("Scanning Affinity document for missing fonts..."));
    EXPECT_TRUE(h.toasts.contains("Scanning Drawvane document for missing fonts..."));

    // Counted again, because the re-scan has just raised the number. Bringing Drawvane to the
    // front must then cause a further request of its own.
    const int requests = static_cast<int>(h.drawvane.requestsOf(QStringLiteral("text.fonts")).size());
    h.controller.setActiveForegroundHost(QStringLiteral("drawvane"), QStringLiteral("Drawvane"));
    EXPECT_TRUE(waitFor([&] { return h.drawvane.requestsOf(QStringLiteral("text.fonts")).size() > requests; }, 5000));
}

TEST(ControlClientsController, WithoutTheServicesNothingReceivesTheFont)
{
    // startHostServices() is not called here. Both failures are signalled before the calls return,
    // so the spy is checked without waiting.
    HostConnectorController controller{Kernova::Test::processHostServices()};
    controller.setFontChangeAnnouncer([] {});
    QSignalSpy applied(&controller, &HostConnectorController::fontApplied);
    controller.applyFontToAffinity("/nowhere/Brand.otf", "Brand", "Bold", "Brand-Bold");
    controller.applyFontToDrawvane("/nowhere/Brand.otf", "Brand", "Bold", "Brand-Bold");
    ASSERT_EQ(applied.size(), 2);
    for (const QList<QVariant>& call : applied) {
        EXPECT_FALSE(call[0].toBool());
        EXPECT_EQ(call[1].toString(), QStringLiteral("No host applications currently connected"));
    }
}
