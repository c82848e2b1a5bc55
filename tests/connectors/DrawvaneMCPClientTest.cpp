// The Drawvane control client against a loopback JSON-lines server: the
// session, the apply commands, document fonts, staging and the line bound.
#include "connectors/DrawvaneFontStaging.h"
#include "connectors/DrawvaneMCPClient.h"
#include "tests/connectors/ConnectorTestServices.h"
#include "tests/connectors/ControlTestServers.h"
#include "platform/Logger.h"
#include "tests/support/FreePort.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include <sys/stat.h>

using Kernova::Test::LineTestServer;
using Kernova::Test::freeLoopbackPort;
using Kernova::Test::waitFor;

namespace {

// Runs the client against a scripted line server on the same thread and checks the exact requests
// it writes, the results it hands to callbacks and the reports it emits. A session object joins
// server, client, signal spies and a temporary fonts folder. A test scripts the server first, then
// opens the session or calls an apply, and waits, because both ends move on only while the event
// loop runs inside the wait. The staging checks need no server: they compare inode numbers to tell
// a linked font from a copied one.
struct DrawvaneSession {
    LineTestServer server{QHostAddress::LocalHost};
    QTemporaryDir fonts;
    // Declared after the server and before the spies: members are destroyed in reverse, so the
    // spies go before the client they watch, and the client goes before its server.
    DrawvaneMCPClient client{Kernova::Test::processHostServices()};
    // Attached before anything connects, so the first connection change is recorded too.
    QSignalSpy connections{&client, &DrawvaneMCPClient::connectionChanged};
    QSignalSpy reports{&client, &DrawvaneMCPClient::missingFontsDetected};
    int announced = 0;

    // Scripts the server and configures the client but starts nothing, so a test can still change
    // the answers before the first request.
    DrawvaneSession()
    {
        server.actAsDrawvane();
        // The server was given port 0, so its real port is known only now that it listens.
        client.setEndpoints({{QStringLiteral("127.0.0.1"), server.port()}});
        // Only the temporary root exists at this point; the two levels below it have to be made by
        // staging.
        client.setFontsFolder(fonts.filePath(QStringLiteral("Drawvane/Fonts")));
        client.setFontChangeAnnouncer([this] { ++announced; });
        // False means the font is not installed, so each font the document marks as missing ends
        // up in a report. A test that returns true gets none.
        client.setFontAvailability([](const std::string&, const std::string&, const std::string&) { return false; });
    }

    // Starts the connection and waits for the handshake to be answered. False means the client
    // never became ready, so callers assert on it.
    bool open()
    {
        client.startWatcher(60000);
        return waitFor([&] { return client.isReady(); }, 5000);
    }

    // Counts the requests by inner command, so the handshake and the apply commands are left out.
    int fontRequests() const { return static_cast<int>(server.requestsOf(QStringLiteral("text.fonts")).size()); }
};

// The signal carries its report as JSON text in the first argument. The index must be below the
// spy's size, so callers wait for the signal first; text that does not parse gives an empty
// object.
QJsonObject reportOf(const QSignalSpy& spy, int index)
{
    return QJsonDocument::fromJson(spy[index][0].toString().toUtf8()).object();
}

// Two paths on one file system with the same inode number are the same file, which a copy would
// not be. Returns 0 when stat fails.
ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Makes the parent folders first, since opening a file does not. The bytes are flushed when the
// QFile closes at the end of the scope, so callers can stage the file at once. A failed assertion
// here leaves only this helper; the test itself runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(DrawvaneMCPClient, TheHandshakeIsTheFirstLine)
{
    DrawvaneSession s;
    ASSERT_TRUE(s.open());
    // Must stop the test when it fails, because constFirst() on an empty list is undefined.
    ASSERT_FALSE(s.server.lines().isEmpty());
    // Compared byte for byte: compact JSON with sorted keys, and numbering that begins at 2.
    EXPECT_EQ(s.server.lines().constFirst(), QByteArray(R"({"id":2,"method":"engine.commands","params":{}})"));
    ASSERT_EQ(s.connections.size(), 1);
    EXPECT_TRUE(s.connections[0][0].toBool());
    EXPECT_FALSE(s.connections[0][1].toString().isEmpty());
    // Ready, it asks for the document's fonts.
    ASSERT_TRUE(waitFor([&] { return s.fontRequests() == 1; }, 5000));
    // The numbering runs on from the handshake, 2 and then 3, and the command travels inside
    // engine.execute with its own params.
    EXPECT_EQ(s.server.lines().at(1),
              QByteArray(R"({"id":3,"method":"engine.execute","params":{"command":"text.fonts","params":{}}})"));
}

// Only the last of four endpoints can answer, so the client has to get past three failures within
// one start.
TEST(DrawvaneMCPClient, TheFourthEndpointConnectsWhenOnlyIt)
{
    LineTestServer server(QHostAddress::LocalHostIPv6);
    if (!server.listening())
        GTEST_SKIP() << "the IPv6 loopback address ::1 cannot be bound here";
    server.actAsDrawvane();
    // A port nobody listens on, which makes the first two endpoints fail on both address families.
    const quint16 first = static_cast<quint16>(freeLoopbackPort());
    DrawvaneMCPClient client{Kernova::Test::processHostServices()};
    client.setEndpoints({{QStringLiteral("127.0.0.1"), first},
                         {QStringLiteral("::1"), first},
                         {QStringLiteral("127.0.0.1"), server.port()},
                         {QStringLiteral("::1"), server.port()}});
    client.startWatcher(60000);
    ASSERT_TRUE(waitFor([&] { return client.isReady(); }, 5000));
}

// The session is never opened here: the apply itself has to connect, shake hands and then send its
// commands.
TEST(DrawvaneMCPClient, AnApplyWhileDisconnectedSendsTheThreeCommands)
{
    DrawvaneSession s;
    std::optional<std::pair<bool, QString>> result;
    s.client.applyFont("Brand", "", "", "", [&](bool ok, const QString& text) { result = {ok, text}; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }, 5000));
    EXPECT_TRUE(result->first);
    EXPECT_EQ(result->second, QStringLiteral("Font applied to Drawvane selection"));
    const QList<QByteArray>& lines = s.server.lines();
    // An apply that is waiting takes the place of the font listing that normally follows the
    // handshake, so the ids run 2 for the handshake and 3, 4, 5 for the apply.
    ASSERT_EQ(lines.size(), 4);  // handshake, then no listing but the apply
    EXPECT_EQ(lines[1], QByteArray(R"({"id":3,"method":"engine.execute","params":{"command":"text.rescanFonts","params":{}}})"));
    // The empty style and PostScript name are left out rather than sent as empty strings; the
    // family goes out under four keys.
    EXPECT_EQ(lines[2], QByteArray(R"({"id":4,"method":"engine.execute","params":{"command":"text.setStyle","params":)"
                                   R"({"family":"Brand","font":"Brand","fontFamily":"Brand","font_family":"Brand"}}})"));
    EXPECT_EQ(lines[3], QByteArray(R"({"id":5,"method":"engine.execute","params":{"command":"object.setProps","params":)"
                                   R"({"family":"Brand","font":"Brand","fontFamily":"Brand","font_family":"Brand"}}})"));
    // One apply makes one announcement, although it sends three commands.
    EXPECT_EQ(s.announced, 1);

    // With a style and a PostScript name, every key, sorted.
    result.reset();
    // The result was cleared just before; otherwise the wait below would pass at once on the first
    // apply's answer.
    s.client.applyFont("Brand", "Bold", "Brand-Bold", "", [&](bool ok, const QString& text) { result = {ok, text}; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }, 5000));
    const QJsonObject style = s.server.requestsOf(QStringLiteral("text.setStyle")).constLast()["params"]["params"].toObject();
    // QJsonObject sorts keys by character code, so "fontStyle" comes before "font_family": 'S' is
    // lower than '_'.
    EXPECT_EQ(style.keys(), (QStringList{"family", "font", "fontFamily", "fontStyle", "font_family", "font_style",
                                         "postscript", "postscriptName", "style"}));
    const QJsonObject props = s.server.requestsOf(QStringLiteral("object.setProps")).constLast()["params"]["params"].toObject();
    // The same keys without the two PostScript ones, which only text.setStyle carries.
    EXPECT_EQ(props.keys(), (QStringList{"family", "font", "fontFamily", "fontStyle", "font_family", "font_style", "style"}));
}

// Only a boolean true in "ok" counts as success. A missing value or the string "true" fails with
// the general message, and an "error" text replaces that message.
TEST(DrawvaneMCPClient, TheApplyAnswerDecidesTheResult)
{
    struct Case {
        // The tail of the reply line: with id 4, the case "}" gives {"id":4}, an answer without
        // any verdict.
        QByteArray answer;  // after {"id":N
        bool ok;
        QString message;
    };
    const std::vector<Case> cases = {
        {"}", false, QStringLiteral("Could not apply font")},
        {R"(,"ok":false,"error":"No text objects selected"})", false, QStringLiteral("No text objects selected")},
        {R"(,"ok":"true"})", false, QStringLiteral("Could not apply font")},
        {R"(,"ok":true})", true, QStringLiteral("Font applied to Drawvane selection")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        DrawvaneSession s;
        // Replaces the standard script before the session opens. The handshake gets a bare id,
        // which is enough to become ready, and text.setStyle gets the case's answer. The other
        // commands get no reply, so the result can come only from text.setStyle.
        s.server.onLine = [&](const QJsonObject& request, const QByteArray&) {
            const QByteArray id = QByteArray::number(request["id"].toInteger());
            if (request["method"].toString() == QLatin1String("engine.commands"))
                s.server.reply(R"({"id":)" + id + "}");
            else if (request["params"]["command"].toString() == QLatin1String("text.setStyle"))
                s.server.reply(R"({"id":)" + id + c.answer);
        };
        ASSERT_TRUE(s.open());
        std::optional<std::pair<bool, QString>> result;
        s.client.applyFont("Brand", "Bold", "", "", [&](bool ok, const QString& text) { result = {ok, text}; });
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }, 5000));
        EXPECT_EQ(result->first, c.ok);
        EXPECT_EQ(result->second, c.message);
    }
}

TEST(DrawvaneMCPClient, AStringIdIsIgnored)
{
    DrawvaneSession s;
    bool answered = false;
    s.server.onLine = [&](const QJsonObject& request, const QByteArray&) {
        // Sends the right number as a string, "2" instead of 2, so only the JSON type differs from
        // a valid handshake answer.
        s.server.reply(R"({"id":")" + QByteArray::number(request["id"].toInteger()) + R"("})");
        s.server.reply(R"({"id":999})");  // a marker: the string line was read before it
        answered = true;
    };
    // Started directly, since open() would wait for a readiness that must not come.
    s.client.startWatcher(60000);
    ASSERT_TRUE(waitFor([&] { return answered && s.server.hasClient(); }, 5000));
    // Nothing more is sent, and the client never becomes ready.
    QSignalSpy none(&s.client, &DrawvaneMCPClient::connectionChanged);
    // The wait is expected to run out, which gives a wrongly accepted answer time to show.
    EXPECT_FALSE(waitFor([&] { return s.client.isReady(); }, 300));
    // Just the handshake: had the string id been accepted, a font request would have followed.
    EXPECT_EQ(s.server.lines().size(), 1);
}

TEST(DrawvaneMCPClient, DocumentFontsReportOncePerChange)
{
    DrawvaneSession s;
    // Seven entries that come down to three fonts. Brand Bold appears twice under different keys
    // and is merged, the Shape is ignored, Fine is not missing, and the string among the layers is
    // skipped. Plain counts without a "kind", and Brand Light is found among a layer's children.
    s.server.fontsResult = R"({"title":"Flyer","nodes":[)"
                           R"({"kind":"Text","fontFamily":"Brand","fontStyle":"Bold","missing":true},)"
                           R"({"kind":"Type","family":"Brand","style":"Bold","status":"substitute"},)"
                           R"({"kind":"Shape","family":"Ignored","missing":true},)"
                           R"({"font":"Plain","status":"missing"},)"
                           R"({"kind":"Text","fontFamily":"Fine","missing":false}],)"
                           R"("layers":[{"children":[{"kind":"Text","fontFamily":"Brand","fontStyle":"Light",)"
                           R"("postscriptName":"Brand-Light","missing":true}]},"not a layer"]})";
    ASSERT_TRUE(s.open());
    ASSERT_TRUE(waitFor([&] { return s.reports.size() == 1; }, 5000));
    const QJsonObject report = reportOf(s.reports, 0);
    EXPECT_EQ(report["documentTitle"].toString(), QStringLiteral("Flyer"));
    EXPECT_EQ(report["host"].toString(), QStringLiteral("Drawvane"));
    EXPECT_EQ(report["hostApp"].toString(), QStringLiteral("Drawvane"));
    EXPECT_TRUE(report["success"].toBool());
    const QJsonArray fonts = report["fonts"].toArray();
    ASSERT_EQ(fonts.size(), 3);
    // Without a PostScript name the family name stands in, without the style: "Brand", not
    // "Brand-Bold".
    EXPECT_EQ(fonts[0].toObject(), (QJsonObject{{"familyName", "Brand"}, {"styleName", "Bold"}, {"postscriptName", "Brand"}}));
    // A missing style is reported as "Regular".
    EXPECT_EQ(fonts[1].toObject(), (QJsonObject{{"familyName", "Plain"}, {"styleName", "Regular"}, {"postscriptName", "Plain"}}));
    EXPECT_EQ(fonts[2].toObject(),
              (QJsonObject{{"familyName", "Brand"}, {"styleName", "Light"}, {"postscriptName", "Brand-Light"}}));

    // The document is unchanged, so these scans ask again but must not report again.
    s.client.scanDocumentFonts();
    ASSERT_TRUE(waitFor([&] { return s.fontRequests() == 2; }, 5000));
    s.client.scanDocumentFonts();  // its answer follows the one before
    ASSERT_TRUE(waitFor([&] { return s.fontRequests() == 3; }, 5000));
    EXPECT_FALSE(waitFor([&] { return s.reports.size() > 1; }, 200));

    // With the remembered signature gone, the same fonts count as new and are reported a second
    // time.
    s.client.clearReportSignature();
    s.client.scanDocumentFonts();
    ASSERT_TRUE(waitFor([&] { return s.reports.size() == 2; }, 5000));
}

TEST(DrawvaneMCPClient, AvailabilityIsAskedOncePerFontUntilForgotten)
{
    DrawvaneSession s;
    // Atomic because the availability check runs off the GUI thread while this thread reads the
    // count.
    std::atomic<int> asked{0};
    s.client.setFontAvailability([&](const std::string&, const std::string&, const std::string&) {
        ++asked;
        return true;  // everything is here: no report
    });
    // A bare array instead of an object with nodes: both shapes are accepted as a font listing.
    s.server.fontsResult = R"([{"family":"Brand","style":"Bold","missing":true}])";
    ASSERT_TRUE(s.open());
    ASSERT_TRUE(waitFor([&] { return asked == 1; }, 5000));
    for (int i = 0; i < 3; ++i)
        s.client.scanDocumentFonts();
    // One request from becoming ready plus three scans makes four, while the font was checked only
    // once.
    ASSERT_TRUE(waitFor([&] { return s.fontRequests() == 4; }, 5000));
    s.client.forgetFontAvailability();
    s.client.scanDocumentFonts();
    // Forgetting drops the remembered answer, so the next scan checks the same font again.
    ASSERT_TRUE(waitFor([&] { return asked == 2; }, 5000));
    EXPECT_TRUE(s.reports.isEmpty());
}

// A document listing more fonts than are reported: every availability check
// runs off the GUI thread, the report holds the first 1,000 fonts, and the
// cut is logged as a warning.
TEST(DrawvaneMCPClient, DocumentFontsAreCheckedOffTheGuiThreadAndACutIsWarned)
{
    DrawvaneSession s;
    std::atomic<int> onGui{0}, asked{0};
    QThread* const gui = QThread::currentThread();
    // Returns false so that each checked font also lands in the report, and compares threads on
    // every call.
    s.client.setFontAvailability([&](const std::string&, const std::string&, const std::string&) {
        ++asked;
        if (QThread::currentThread() == gui)
            ++onGui;
        return false;
    });
    // 1,200 distinct families, "Family 0" to "Family 1199", so merging duplicates cannot bring the
    // list under the limit.
    std::string nodes;
    for (int i = 0; i < 1200; ++i)
        nodes += std::string(i ? "," : "") + R"({"kind":"Text","fontFamily":"Family )" + std::to_string(i)
               + R"(","fontStyle":"Regular","missing":true})";
    s.server.fontsResult = QByteArray::fromStdString(R"({"title":"Catalogue","nodes":[)" + nodes + "]}");
    const std::string logPath = Logger::getInstance().filePath();
    ASSERT_FALSE(logPath.empty());
    // The log may already hold lines from earlier tests, so only what is written past this length
    // is searched.
    const std::size_t logBefore = Kernova::Test::readTextFile(logPath).size();

    ASSERT_TRUE(s.open());
    ASSERT_TRUE(waitFor([&] { return s.reports.size() == 1; }, 15000));
    EXPECT_EQ(reportOf(s.reports, 0)["fonts"].toArray().size(), 1000);
    // The cut comes before the checks: the 200 fonts beyond it are never looked up.
    EXPECT_EQ(asked.load(), 1000);
    EXPECT_EQ(onGui.load(), 0);
    const std::string written = Kernova::Test::readTextFile(logPath).substr(logBefore);
    EXPECT_NE(written.find("[WARN] DrawvaneMCPClient: the Drawvane document 'Catalogue' lists more fonts than are "
                           "checked; the report is cut at 1000 font(s)"),
              std::string::npos)
        << written;
}

TEST(DrawvaneMCPClient, AnEndlessLineDropsTheConnection)
{
    DrawvaneSession s;
    ASSERT_TRUE(s.open());
    // Attached once the session is ready, so it sees the drop and not the connect.
    QSignalSpy down(&s.client, &DrawvaneMCPClient::connectionChanged);
    // One mebibyte without a line feed. Up to 20 of them are sent as a single unfinished line,
    // which the client must refuse to buffer without end.
    const QByteArray chunk(1 << 20, 'x');
    for (int i = 0; i < 20 && s.server.hasClient(); ++i)
        s.server.sendRaw(chunk);
    ASSERT_TRUE(waitFor([&] { return !s.client.isReady() && !s.server.hasClient(); }, 20000));
    ASSERT_EQ(down.size(), 1);
    EXPECT_FALSE(down[0][0].toBool());
}

// --- staging

TEST(DrawvaneFontStaging, LinksOnceAndGivesAClashAUniqueName)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Drawvane/Fonts"));

    QDirIterator system(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                        QDir::Files, QDirIterator::Subdirectories);
    if (system.hasNext()) {
        // A font already under the system folder is not staged, which the empty path tells.
        // Machines without such fonts skip this check.
        EXPECT_TRUE(Kernova::Connectors::stageDrawvaneFont(system.next(), folder).isEmpty());
    }

    const QString font = dir.filePath(QStringLiteral("library/Brand.ttf"));
    writeFile(font, "font bytes one");
    const QString staged = Kernova::Connectors::stageDrawvaneFont(font, folder);
    EXPECT_EQ(staged, QDir(folder).filePath(QStringLiteral("Brand.ttf")));
    // The staged name is a link to the library file, not a copy.
    EXPECT_EQ(inodeOf(staged), inodeOf(font));
    // Again: untouched.
    EXPECT_EQ(Kernova::Connectors::stageDrawvaneFont(font, folder), staged);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);

    // Another file of the same name.
    const QString other = dir.filePath(QStringLiteral("elsewhere/Brand.ttf"));
    writeFile(other, "other bytes, longer");
    const QString unique = Kernova::Connectors::stageDrawvaneFont(other, folder);
    EXPECT_NE(unique, staged);
    // The clash keeps its base name and extension and gains eight hex digits, as in
    // Brand-0a1b2c3d.ttf.
    EXPECT_TRUE(QFileInfo(unique).fileName().contains(QRegularExpression(QStringLiteral("^Brand-[0-9a-f]{8}\\.ttf$"))))
        << unique.toStdString();
    EXPECT_EQ(inodeOf(unique), inodeOf(other));
    EXPECT_EQ(inodeOf(staged), inodeOf(font));
    // Staging the clashing file again finds its earlier link, so repeated applies do not pile up
    // new names.
    EXPECT_EQ(Kernova::Connectors::stageDrawvaneFont(other, folder), unique);

    EXPECT_TRUE(Kernova::Connectors::stageDrawvaneFont(dir.filePath(QStringLiteral("missing.ttf")), folder).isEmpty());
}

TEST(DrawvaneMCPClient, AnApplyStagesTheFile)
{
    DrawvaneSession s;
    QTemporaryDir dir;
    const QString font = dir.filePath(QStringLiteral("Brand-Bold.otf"));
    writeFile(font, "otf");
    std::optional<bool> result;
    s.client.applyFont("Brand", "Bold", "Brand-Bold", font, [&](bool ok, const QString&) { result = ok; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }, 5000));
    // The file is linked by the time the callback has run, in a folder that did not exist before
    // the apply.
    EXPECT_EQ(inodeOf(s.fonts.filePath(QStringLiteral("Drawvane/Fonts/Brand-Bold.otf"))), inodeOf(font));
}
