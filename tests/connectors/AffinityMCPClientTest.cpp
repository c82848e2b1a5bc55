// The Affinity MCP client against a loopback event-stream server: the
// message address, the event stream, the session, the reports and the
// scripts.
#include "tests/connectors/ControlTestServers.h"
#include "tests/support/FreePort.h"
#include "tests/support/WaitFor.h"
#include "connectors/AffinityMCPClient.h"
#include "tests/google/LoopbackServer.h"
#include "connectors/AffinityMcpProtocol.h"
#include "connectors/SseEventStream.h"

#include <gtest/gtest.h>

#include <optional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Kernova::Connectors;
using Kernova::Test::SseTestServer;
using Kernova::Test::freeLoopbackPort;
using Kernova::Test::waitFor;

namespace {

// Checks the client from end to end against a scripted loopback server, and its event-stream
// parser and script builders directly. A test sets what the server will answer, points the client
// at the server's stream address and asks for the document fonts or applies one. The client then
// opens the stream, learns from it where to post, shakes hands and calls tools. Tests judge the
// result by the posts the server recorded, by signal spies and by callbacks. All of this is
// asynchronous, so a test waits for a condition before it reads state.
QJsonObject parseReport(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

// A client on one server, connected and ready.
struct Session {
    // Declaration order matters here: the spies are built from the client's address, and members
    // are destroyed in reverse, so the client goes away before the server it talks to.
    SseTestServer server{QHostAddress::LocalHost};
    AffinityMCPClient client;
    QSignalSpy connections{&client, &AffinityMCPClient::connectionChanged};
    QSignalSpy reports{&client, &AffinityMCPClient::missingFontsDetected};

    Session() { server.actAsMcpServer(); client.setEndpointCandidates({server.streamUrl()}); }

    // The request itself makes the client connect; no separate connect call exists in these tests.
    // True means only that the client became ready within 5 seconds. The first listing may still
    // be under way, so tests that need its report wait for the spy separately.
    bool open()
    {
        client.requestDocumentFonts();
        return waitFor([&] { return client.isReady(); }, 5000);
    }

    // The answer to one more listing has arrived.
    bool listOnce()
    {
        // Both arguments of the callback are dropped, so true means that an answer came, whether
        // it was a success or a failure.
        bool answered = false;
        client.requestDocumentFonts([&](bool, const QString&) { answered = true; });
        return waitFor([&] { return answered; }, 5000);
    }
};

}  // namespace

// --- the event stream

TEST(AffinityEventStream, SplitsBlocksAndJoinsDataLines)
{
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::vector<std::pair<std::string, std::string>> events;  // name, data
    };
    // The first case cuts the stream inside the word `data` and again between CR and LF, so a
    // parser that looked at each read alone would miss both. A block with no `event:` line gets
    // the name `message`. In the two-line case the spaces around `two` are trimmed and the lines
    // joined by one LF. The last case shows that a block of unrecognised lines still yields an
    // event, with empty data.
    const std::vector<Case> cases = {
        {"split over reads", {"event: message\r\nda", "ta: {\"id\":1}\r", "\n\r\n"}, {{"message", "{\"id\":1}"}}},
        {"two in one read", {"data: a\r\n\r\nevent: endpoint\r\ndata: /m\r\n\r\n"}, {{"message", "a"}, {"endpoint", "/m"}}},
        {"LF LF block", {"event: endpoint\ndata: /x\n\n"}, {{"endpoint", "/x"}}},
        {"two data lines", {"data: one\r\ndata:  two \r\n\r\n"}, {{"message", "one\ntwo"}}},
        {"comments and ids ignored", {": ping\r\nid: 7\r\nretry: 10\r\ndata: x\r\n\r\n"}, {{"message", "x"}}},
        {"incomplete block waits", {"data: waiting\r\n"}, {}},
        {"prefixes are case-sensitive", {"Data: no\r\nEVENT: x\r\n\r\n"}, {{"message", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh parser for each case, since it keeps unfinished input between appends and the
        // incomplete block would otherwise run into the next case.
        SseEventStream stream;
        std::vector<SseEvent> events;
        for (const std::string& read : c.reads)
            ASSERT_TRUE(stream.append(read, events));
        // This must stop the test on a mismatch, because the loop below indexes the expected list
        // by the number of events received.
        ASSERT_EQ(events.size(), c.events.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].name, c.events[i].first);
            EXPECT_EQ(events[i].data, c.events[i].second);
        }
    }
}

TEST(AffinityEventStream, AnEventWithoutEndIsRefusedWithinItsBound)
{
    SseEventStream stream;
    std::vector<SseEvent> events;
    // One MiB without a line end, so no event can ever be completed. Up to 20 appends offer 20 MiB
    // in total, and the refusal has to come somewhere before that is used up.
    const std::string chunk(1 << 20, 'a');
    bool refused = false;
    std::size_t largest = 0;
    for (int i = 0; i < 20 && !refused; ++i) {
        refused = !stream.append(chunk, events);
        // Read after every append, the refused one included, so the bound also holds for what the
        // parser keeps once it has said no.
        largest = std::max(largest, stream.bufferedBytes());
    }
    EXPECT_TRUE(refused);
    EXPECT_LE(largest, kMaxSseBufferBytes);
    EXPECT_TRUE(events.empty());
}

// --- the message address

TEST(AffinityMCPClient, ABarePathGoesToTheStreamsHostAndPort)
{
    SseTestServer v6(QHostAddress::LocalHostIPv6);
    if (!v6.listening())
        GTEST_SKIP() << "the IPv6 loopback address ::1 cannot be bound here";
    SseTestServer v4(QHostAddress::LocalHost);
    for (const bool useV6 : {true, false}) {
        SCOPED_TRACE(useV6 ? "IPv6 candidate" : "IPv4 candidate");
        SseTestServer& server = useV6 ? v6 : v4;
        server.endpointData = QStringLiteral("/messages?session=9");
        AffinityMCPClient client;
        // The IPv4 round puts an IPv6 address with no listener first, so the client has to get
        // past a failed candidate before it reaches the server. In the IPv6 round the first
        // candidate answers and the IPv4 server stays second in the list.
        client.setEndpointCandidates(
            {useV6 ? v6.streamUrl() : QStringLiteral("http://[::1]:%1/sse").arg(freeLoopbackPort()), v4.streamUrl()});
        client.requestDocumentFonts();
        ASSERT_TRUE(waitFor([&] { return !server.postsOf("initialize").isEmpty(); }, 5000));
        // The bare path takes its host and port from the stream that delivered it, not from the
        // first candidate. The IPv6 host must keep its brackets, or the port could not be told
        // from the address.
        const QString expected = useV6 ? QStringLiteral("http://[::1]:%1/messages?session=9").arg(v6.port())
                                       : QStringLiteral("http://127.0.0.1:%1/messages?session=9").arg(v4.port());
        EXPECT_EQ(client.messagesUrl(), expected);
        EXPECT_EQ(server.posts().constFirst().path, QStringLiteral("/messages?session=9"));
    }
}

TEST(AffinityMCPClient, AnAbsoluteAddressMustBeTheStreamsOwn)
{
    SseTestServer server(QHostAddress::LocalHost);
    const quint16 otherPort = static_cast<quint16>(freeLoopbackPort());
    struct Case {
        QString endpoint;
        bool accepted;
    };
    // Each refused address differs from the stream's own in just one part: the port, the host or
    // the scheme. The path may differ, as `/rpc` in the accepted case shows.
    const std::vector<Case> cases = {
        {QStringLiteral("http://127.0.0.1:%1/rpc").arg(server.port()), true},
        {QStringLiteral("http://127.0.0.1:%1/rpc").arg(otherPort), false},
        {QStringLiteral("http://example.com:%1/rpc").arg(server.port()), false},
        {QStringLiteral("https://127.0.0.1:%1/rpc").arg(server.port()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint.toStdString());
        server.endpointData = c.endpoint;
        const int postsBefore = static_cast<int>(server.posts().size());
        // One server is used for all cases and its counters keep growing, so each case compares
        // with its own starting values. The count of GETs is needed because the number of open
        // streams is also zero before the client has connected; only both together show a stream
        // opened and then dropped.
        const int getsBefore = server.getCount();
        AffinityMCPClient client;
        client.setEndpointCandidates({server.streamUrl()});
        client.requestDocumentFonts();
        if (c.accepted) {
            ASSERT_TRUE(waitFor([&] { return server.posts().size() > postsBefore; }, 5000));
            EXPECT_EQ(client.messagesUrl(), c.endpoint);
            EXPECT_EQ(server.posts().constLast().path, QStringLiteral("/rpc"));
        } else {
            // The stream is dropped and nothing is posted anywhere.
            ASSERT_TRUE(waitFor([&] { return server.getCount() > getsBefore && server.streamCount() == 0; }, 5000));
            EXPECT_TRUE(client.messagesUrl().isEmpty());
            EXPECT_EQ(server.posts().size(), postsBefore);
        }
        // The accepted case leaves its stream open. Closing it here lets the next case wait for a
        // stream count of zero without counting an old one.
        server.closeStreams();
    }
}

// --- the session

TEST(AffinityMCPClient, TheHandshakeIsExactAndEndsReady)
{
    Session s;
    ASSERT_TRUE(s.open());
    const QList<SseTestServer::Post>& posts = s.server.posts();
    // At least three, not exactly three, because the client may have posted its first listing by
    // the time it is seen as ready.
    ASSERT_GE(posts.size(), 3);
    // The bodies are compared byte for byte, so key order and spacing count as much as the values.
    // The ids run 1, then 2 for the tool call; the notification between them has no id and uses up
    // no number.
    EXPECT_EQ(posts[0].body, QByteArray(R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"capabilities":{},)"
                                        R"("clientInfo":{"name":"Kernova","version":"1.0.443"},)"
                                        R"("protocolVersion":"2025-11-25"}})"));
    EXPECT_EQ(posts[1].body, QByteArray(R"({"jsonrpc":"2.0","method":"notifications/initialized","params":{}})"));
    EXPECT_EQ(posts[2].body, QByteArray(R"({"id":2,"jsonrpc":"2.0","method":"tools/call","params":{"arguments":)"
                                        R"({"filename":"preamble"},"name":"read_sdk_documentation_topic"}})"));
    ASSERT_EQ(s.connections.size(), 1);
    EXPECT_TRUE(s.connections[0][0].toBool());
    EXPECT_EQ(s.connections[0][1].toString(), QStringLiteral("2.1.0"));
}

TEST(AffinityMCPClient, AListingReportsOnceUntilAnApply)
{
    Session s;
    // The JSON follows a `Log: ` prefix, which the client has to skip. Of the three fonts one is
    // installed, so the report must hold two.
    s.server.listing = R"(Log: {"docs":[{"title":"Poster","path":"/work/poster.af","fonts":[)"
                       R"({"name":"Brand-Regular","isInstalled":false},{"name":"Inter","isInstalled":true},)"
                       R"({"name":"-Odd","isInstalled":false}]}]})";
    ASSERT_TRUE(s.open());
    ASSERT_TRUE(waitFor([&] { return s.reports.size() == 1; }, 5000));
    const QJsonObject report = parseReport(s.reports[0][0].toString());
    EXPECT_EQ(report.value("hostApp").toString(), QStringLiteral("Affinity by Canva"));
    EXPECT_EQ(report.value("host").toString(), QStringLiteral("Affinity"));
    EXPECT_EQ(report.value("action").toString(), QStringLiteral("missing_fonts_result"));
    EXPECT_EQ(report.value("documentTitle").toString(), QStringLiteral("Poster"));
    EXPECT_EQ(report.value("documentPath").toString(), QStringLiteral("/work/poster.af"));
    const QJsonArray fonts = report.value("fonts").toArray();
    ASSERT_EQ(fonts.size(), 2);
    // The name is split at its hyphen, `Brand-Regular` into Brand and Regular. In `-Odd` nothing
    // stands before the hyphen, so the whole name stays the family and the style falls back to
    // Regular.
    EXPECT_EQ(fonts[0].toObject(), (QJsonObject{{"familyName", "Brand"}, {"styleName", "Regular"},
                                                {"postscriptName", "Brand-Regular"}}));
    EXPECT_EQ(fonts[1].toObject(), (QJsonObject{{"familyName", "-Odd"}, {"styleName", "Regular"},
                                                {"postscriptName", "-Odd"}}));

    // The listing has not changed, so the second answer must not raise a second report.
    ASSERT_TRUE(s.listOnce());
    EXPECT_EQ(s.reports.size(), 1);

    // A successful apply makes the client forget what it last reported. The same fonts are then
    // reported again, although the server's listing is still the old one.
    bool applied = false;
    s.client.applyFont("Brand", "Regular", "Brand-Regular", [&](bool ok, const QString&) { applied = ok; });
    ASSERT_TRUE(waitFor([&] { return applied && s.reports.size() == 2; }, 5000));
}

TEST(AffinityMCPClient, ReportsNameTheLastDocumentAndAnEmptyListOnce)
{
    Session s;
    // The missing font belongs to the first document and the second has none missing. The report
    // combines the fonts of all documents but carries the title and path of the last, hence
    // `Second` with `Brand-Bold`.
    s.server.listing = R"({"docs":[{"title":"First","path":"/a","fonts":[{"name":"Brand-Bold","isInstalled":false}]},)"
                       R"({"title":"Second","path":"/b","fonts":[{"name":"Inter","isInstalled":true}]}]})";
    ASSERT_TRUE(s.open());
    ASSERT_TRUE(waitFor([&] { return s.reports.size() == 1; }, 5000));
    QJsonObject report = parseReport(s.reports[0][0].toString());
    EXPECT_EQ(report.value("documentTitle").toString(), QStringLiteral("Second"));
    EXPECT_EQ(report.value("documentPath").toString(), QStringLiteral("/b"));
    ASSERT_EQ(report.value("fonts").toArray().size(), 1);
    EXPECT_EQ(report.value("fonts").toArray()[0].toObject().value("postscriptName").toString(),
              QStringLiteral("Brand-Bold"));

    s.server.listing = R"({"docs":[{"title":"Second","path":"/b","fonts":[{"name":"Brand-Bold","isInstalled":true}]}]})";
    // The report count is read right after the callback with no further wait, so the report has to
    // be emitted no later than the callback runs.
    ASSERT_TRUE(s.listOnce());
    ASSERT_EQ(s.reports.size(), 2);
    report = parseReport(s.reports[1][0].toString());
    EXPECT_TRUE(report.value("fonts").isArray());
    EXPECT_TRUE(report.value("fonts").toArray().isEmpty());
    // Looks at the raw text as well, since a reader of the report must find an empty array there
    // and not a null or an absent field.
    EXPECT_TRUE(s.reports[1][0].toString().contains(QLatin1String("\"fonts\":[]")));
    ASSERT_TRUE(s.listOnce());
    EXPECT_EQ(s.reports.size(), 2);
}

// --- scripts

TEST(AffinityScripts, StylesChooseWeightAndItalic)
{
    using W = AffinityStyleChanges::Weight;
    // Styles are grouped into three weights: Medium counts as SemiBold, Black and ExtraBold as
    // Bold, Thin as Light. SemiBold and DemiBold also contain the word Bold, so they must be
    // recognised before the plain Bold test.
    const std::vector<std::tuple<std::string, W, bool, const char*>> cases = {
        {"SemiBold", W::SemiBold, false, "FontWeight.SemiBold"}, {"DemiBold", W::SemiBold, false, "FontWeight.SemiBold"},
        {"Medium", W::SemiBold, false, "FontWeight.SemiBold"},   {"Bold", W::Bold, false, "FontWeight.Bold"},
        {"Black", W::Bold, false, "FontWeight.Bold"},            {"ExtraBold", W::Bold, false, "FontWeight.Bold"},
        {"Light", W::Light, false, "FontWeight.Light"},          {"Thin", W::Light, false, "FontWeight.Light"},
        {"Bold Italic", W::Bold, true, "FontWeight.Bold"},       {"Regular", W::None, false, nullptr},
    };
    for (const auto& [style, weight, italic, scriptWeight] : cases) {
        SCOPED_TRACE(style);
        const AffinityStyleChanges changes = affinityStyleChanges(style);
        EXPECT_EQ(changes.weight, weight);
        EXPECT_EQ(changes.italic, italic);
        // The PostScript name `Brand-X` holds no style word, so any weight or italic in the script
        // can come only from the style argument.
        const std::string script = affinityApplyScript("Brand", style, "Brand-X");
        EXPECT_EQ(script.find("createWeight") != std::string::npos, scriptWeight != nullptr);
        if (scriptWeight) {
            EXPECT_NE(script.find(scriptWeight), std::string::npos);
        }
        EXPECT_EQ(script.find("createItalic(true)") != std::string::npos, italic);
    }
}

TEST(AffinityScripts, NamesAreJsonStringLiterals)
{
    // Each literal as scripts have always carried it.
    const struct {
        std::string_view text;
        // Compared as UTF-8 bytes. Malformed input becomes U+FFFD, the bytes EF BF BD: one for a
        // truncated sequence, as in `a` E2 82, but one per byte for the overlong C0 AF and the
        // surrogate ED A0 80. A good character after a bad byte is kept, as the `A` after C3. The
        // valid U+2028 and U+2029 are escaped, as older JavaScript treats them as line ends inside
        // a string.
        std::string_view literal;
    } literals[] = {
        {"plain", R"("plain")"},
        {"A\"B\\C/", R"("A\"B\\C/")"},
        {"a\nb\r\t\b\f", R"("a\nb\r\t\b\f")"},
        {"\x01\x1f del\x7f", R"("\u0001\u001f del\u007f")"},
        {"\xC3\xA4 \xF0\x9F\x98\x80", "\"\xC3\xA4 \xF0\x9F\x98\x80\""},
        {"\xE2\x80\xA8|\xE2\x80\xA9", R"("\u2028|\u2029")"},
        {"\xff", "\"\xEF\xBF\xBD\""},
        {"\xC3" "A", "\"\xEF\xBF\xBD" "A\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"a\xE2\x82", "\"a\xEF\xBF\xBD\""},
    };
    for (const auto& c : literals)
        EXPECT_EQ(jsonStringLiteral(c.text), c.literal) << c.text;

    // The literals above need no Node.js and have been checked by now. The skip leaves the
    // function, so it covers everything from here on.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        GTEST_SKIP() << "Node.js is not installed, so the scripts are not syntax-checked";
    QTemporaryDir dir;
    // Holds both kinds of quote, a backslash, a line feed, code after a closing bracket and
    // U+2028. Each could end a string early or break the line if it were pasted into the script
    // unescaped.
    const std::string family = "Evil\"Family\\\n');process.exit(1);//\u2028";
    const std::vector<std::string> scripts = {affinityApplyScript(family, "Bold Italic", "Evil-PS"),
                                              affinityFamilyScript({family, "", "Other"}), affinityListingScript()};
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("script%1.js").arg(i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(scripts[i]));
        // Closed before Node.js starts, so that buffered bytes are on disk when the other process
        // reads them.
        file.close();
        QProcess check;
        // With `--check` Node.js only parses the file and does not run it, so the objects the
        // scripts use need not exist here.
        check.start(node, {QStringLiteral("--check"), path});
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0) << scripts[i] << check.readAllStandardError().toStdString();
    }
    // The name reaches the script as a value, unchanged.
    EXPECT_NE(scripts[0].find("const family = " + jsonStringLiteral(family) + ";"), std::string::npos);
}

TEST(AffinityMCPClient, AnApplyWhileTheServerIsDownRunsWhenItComesUp)
{
    const quint16 port = static_cast<quint16>(freeLoopbackPort());
    AffinityMCPClient client;
    // Neither port has a listener yet. The second is remembered in `port` so that a server can be
    // started there later, at an address the client already knows.
    client.setEndpointCandidates({QStringLiteral("http://[::1]:%1/sse").arg(freeLoopbackPort()),
                                  QStringLiteral("http://127.0.0.1:%1/sse").arg(port)});
    std::optional<std::pair<bool, QString>> result;
    client.applyFont("Brand", "Bold", "Brand-Bold", [&](bool ok, const QString& text) { result = {ok, text}; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }, 10000));
    // The caller is told of the failure at once, yet the apply stays queued. The message is a
    // fixed text; its port is not one of those tried here.
    EXPECT_FALSE(result->first);
    EXPECT_EQ(result->second, QStringLiteral("Affinity MCP server unreachable on port 6767"));

    SseTestServer server(QHostAddress::LocalHost, port);
    ASSERT_TRUE(server.listening());
    server.actAsMcpServer();
    client.startWatcher(50);
    ASSERT_TRUE(waitFor(
        [&] {
            // The callback has already had its answer, so the proof is the script that arrives.
            // Only the apply of a Bold style contains this weight call; the preamble and listing
            // calls do not.
            for (const QJsonObject& call : server.postsOf("tools/call"))
                if (call["params"]["arguments"]["script"].toString().contains(QLatin1String("createWeight(FontWeight.Bold)")))
                    return true;
            return false;
        },
        10000));
    // The server was declared after the client and is destroyed first, so the watcher is stopped
    // while both still exist.
    client.stopWatcher();
}

TEST(AffinityMCPClient, AStaleListIdDoesNotCaptureTheApplyAnswer)
{
    Session s;
    // Listings go unanswered, so the list id of the first session stays.
    s.server.onPost = [&, base = s.server.onPost](const SseTestServer::Post& post) {
        // Swallows the listing calls, recognised by a function name in their script, and hands
        // every other post to the handler copied before it was replaced. The handshake therefore
        // still completes.
        if (!post.json["params"]["arguments"]["script"].toString().contains(QLatin1String("enumerateFontNames")))
            base(post);
    };
    ASSERT_TRUE(s.open());
    // The two calls are the preamble topic, which was answered, and the listing, which was not.
    // The last one's id is therefore still waiting when the stream closes.
    ASSERT_TRUE(waitFor([&] { return !s.server.postsOf("tools/call").isEmpty() && s.server.postsOf("tools/call").size() == 2; }, 5000));
    const int listId = s.server.postsOf("tools/call").constLast()["id"].toInt();
    s.server.closeStreams();
    ASSERT_TRUE(waitFor([&] { return !s.client.isReady(); }, 5000));

    std::optional<std::pair<bool, QString>> result;
    // The apply opens a new session, whose ids start over. It gets the number the lost listing
    // had, so an id left over from the old session would claim the answer and this callback would
    // never run.
    s.client.applyFont("Brand", "Regular", "", [&](bool ok, const QString& text) { result = {ok, text}; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }, 5000));
    EXPECT_EQ(s.server.postsOf("tools/call").constLast()["id"].toInt(), listId);  // the same number again
    EXPECT_TRUE(result->first);
    EXPECT_TRUE(result->second.contains(QLatin1String("\"success\":true")));
}

// Each address tried under the client's rules: a server on this computer
// that answers is used; one that redirects off this computer, or sends
// nothing for the transfer time, is a failed attempt, and the caller hears
// so once the last address has failed.
TEST(AffinityMCPClient, EachAddressIsTriedUnderTheRules)
{
    SseTestServer mcp(QHostAddress::LocalHost);
    mcp.actAsMcpServer();
    Kernova::Test::LoopbackServer http;
    Kernova::Test::Route away;
    away.redirectTo = QStringLiteral("http://fonts.example.invalid:6767/sse");
    http.route(QStringLiteral("/away"), away);
    Kernova::Test::Route silent;
    // The delay of 60 seconds is longer than the 30 seconds waited below, so a result for this
    // address can come only from the client's own time limit.
    silent.delayMs = 60000;
    http.route(QStringLiteral("/silent"), silent);
    const struct {
        const char* what;
        QString address;
        bool answered;
    } cases[] = {
        {"answers", mcp.streamUrl(), true},
        {"redirects off this computer", http.base() + QStringLiteral("/away"), false},
        {"sends nothing", http.base() + QStringLiteral("/silent"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AffinityMCPClient client;
        // A single candidate makes this address also the last one, so its failure must reach the
        // callback without any other address being tried.
        client.setEndpointCandidates({c.address});
        std::optional<std::pair<bool, QString>> result;
        client.requestDocumentFonts([&](bool ok, const QString& text) { result = {ok, text}; });
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }, 30000));
        EXPECT_EQ(result->first, c.answered) << result->second.toStdString();
        if (!c.answered)
            EXPECT_EQ(result->second, QStringLiteral("Affinity MCP server unreachable on port 6767"));
    }
    // One request each: a failed address is not asked again for the same call.
    EXPECT_EQ(http.requestCount(QStringLiteral("/away")), 1);
    EXPECT_EQ(http.requestCount(QStringLiteral("/silent")), 1);
}

TEST(AffinityMCPClient, AnEndlessEventDropsTheStream)
{
    Session s;
    ASSERT_TRUE(s.open());
    const int gets = s.server.getCount();
    // An event of 20 MiB with no line end, the amount the parser test above shows to be past the
    // bound. The client has to give up the stream instead of collecting more.
    s.server.push(QByteArray("data: ") + QByteArray(20 << 20, 'x'));
    ASSERT_TRUE(waitFor([&] { return !s.client.isReady(); }, 20000));
    // The client may or may not have connected again by now, so an equal count is accepted too.
    EXPECT_GE(s.server.getCount(), gets);
}
