// The remote matcher: the address, the request, the answer's checks, the
// rows it becomes and the cached copies they find; the search against a
// loopback service; and the result actions over a fake library.
#include "google/GoogleEndpoints.h"
#include "google/GoogleFontCache.h"
#include "matcher/GoogleCacheLookup.h"
#include "matcher/RemoteMatcherSearch.h"
#include "tests/google/GoogleTestSupport.h"
#include "tests/matcher/MatcherRunTestSupport.h"
#include "tests/matcher/MatcherTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

namespace Kernova::Test {
namespace {

using namespace Kernova::Matcher;

// Declared ahead because the row fixture calls it, while its definition stands with the helpers of
// the search tests.
void paddedCopy(const std::string& from, const QString& to);

TEST(RemoteMatcherTest, SearchAddress)
{
    struct Case {
        const char* host;
        int port;
        bool tls;
        const char* url;  // empty: refused
    };
    const std::vector<Case> cases = {
        {"svc.example", 8443, true, "https://svc.example:8443/api/v1/matcher/search"},
        {"svc.example", 443, true, "https://svc.example/api/v1/matcher/search"},
        {"svc.example", 80, true, "https://svc.example/api/v1/matcher/search"},
        {"127.0.0.1", 443, false, "http://127.0.0.1/api/v1/matcher/search"},
        {"localhost", 8080, false, "http://localhost:8080/api/v1/matcher/search"},
        {"svc.example", 80, false, ""},  // plain http only on this computer
        {"", 443, true, ""},
        {"svc.example/evil", 443, true, ""},
        {"user@svc.example", 443, true, ""},
        {"svc.example", 70000, true, ""},
    };
    for (const Case& c : cases) {
        const RemoteMatcherService service{QString::fromLatin1(c.host), c.port, c.tls};
        // An empty QUrl prints as an empty string, so the refused cases go through the same
        // comparison as the accepted ones.
        EXPECT_EQ(service.searchUrl().toString(), QString::fromLatin1(c.url)) << c.host << " " << c.port;
    }
}

// One glyph with a few chosen bits set is enough to fix the bit order and the number formats of
// the request.
TEST(RemoteMatcherTest, RequestBody)
{
    TargetGlyphInput target;
    target.character = "H";
    target.codePoint = 'H';
    target.bitmap = Rows(64, 0);
    // Only the first pixel of the first row is set. Each row becomes 16 hex digits with that pixel
    // as the highest bit, so row 0 reads 8000000000000000 and 64 rows make 1024 digits.
    target.bitmap[0] = bit(0);
    // The top and bottom bits are both set, which gives 9223372036854775809. That is beyond a
    // signed 64-bit integer and beyond what a JSON number held as a double keeps exactly, so the
    // hashes travel as decimal strings.
    target.fingerprint.hashHi = 0x8000000000000001ull;
    target.fingerprint.hashLo = 5;
    target.fingerprint.aspect = 70;
    const QByteArray body = remoteMatcherRequestBody({target}, "serif");
    // The body is compact JSON on one line.
    EXPECT_FALSE(body.contains('\n'));
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    EXPECT_EQ(object.value("category").toString(), "serif");
    EXPECT_EQ(object.value("max_results").toInt(), 40);
    const QJsonObject glyph = object.value("glyphs").toArray().at(0).toObject();
    EXPECT_EQ(glyph.value("hash_hi").toString(), "9223372036854775809");
    EXPECT_EQ(glyph.value("hash_lo").toString(), "5");
    // The code point is sent under two keys, and both must carry the same value.
    EXPECT_EQ(glyph.value("code_point").toInt(), 'H');
    EXPECT_EQ(glyph.value("char_code").toInt(), 'H');
    EXPECT_EQ(glyph.value("aspect").toInt(), 70);
    const QString hex = glyph.value("bitmask_hex").toString();
    ASSERT_EQ(hex.size(), 1024);
    EXPECT_EQ(hex.left(16), "8000000000000000");
    EXPECT_EQ(hex.mid(16, 16), "0000000000000000");
    // The high word comes first and each word starts at its highest bit. Characters 0 to 3 are
    // therefore the top of hashHi, characters 60 to 63 its low end 0001, and the last three are
    // the 101 of hashLo, which is 5.
    const QString bits = glyph.value("dct_hash").toString();
    ASSERT_EQ(bits.size(), 128);
    EXPECT_TRUE(bits.startsWith("1000"));
    EXPECT_EQ(bits.mid(60, 4), "0001");
    EXPECT_EQ(bits.right(3), "101");
}

// A reply that can't be used gives an empty list, while a bad field inside a usable match falls
// back to a default or is clamped to 0..100. In the cases without matches firstScore is not looked
// at.
TEST(RemoteMatcherTest, ReplyChecks)
{
    struct Case {
        const char* name;
        std::string body;
        std::size_t matches;
        int firstScore;
    };
    // 45 matches with equal scores, five more than the limit of 40 passed to the parser below.
    std::string many = "{\"matches\":[";
    for (int i = 0; i < 45; ++i)
        many += std::string(i ? "," : "") + "{\"family\":\"F" + std::to_string(i) + "\",\"score\":50}";
    many += "]}";
    // 40 arrays inside one another are well-formed JSON but hold no match object, so the parser
    // has to come back with nothing.
    std::string deep = "{\"matches\":[" + std::string(40, '[') + std::string(40, ']') + "]}";
    // The family name alone fills the size limit, and the JSON around it takes the body past it. A
    // match without a score is otherwise accepted with score 0, so an empty list here comes from
    // the size.
    std::string huge = "{\"matches\":[{\"family\":\"" + std::string(kRemoteReplyMaxBytes, 'a') + "\"}]}";
    const std::vector<Case> cases = {
        {"not JSON", "<html>", 0, 0},
        {"not an object", "[1,2]", 0, 0},
        {"matches not an array", "{\"matches\":{}}", 0, 0},
        {"a fraction counts as missing", "{\"matches\":[{\"family\":\"A\",\"score\":80.5}]}", 1, 0},
        {"scores are clamped", "{\"matches\":[{\"family\":\"A\",\"score\":1000}]}", 1, 100},
        {"negative scores are clamped", "{\"matches\":[{\"family\":\"A\",\"score\":-4}]}", 1, 0},
        {"a match without a family is left out", "{\"matches\":[{\"score\":90},{\"family\":\"B\",\"score\":7}]}", 1, 7},
        {"at most 40 matches", many, 40, 50},
        {"deep nesting", deep, 0, 0},
        {"too large", huge, 0, 0},
    };
    for (const Case& c : cases) {
        const auto matches = parseRemoteMatcherReply(c.body, 40);
        ASSERT_EQ(matches.size(), c.matches) << c.name;
        // front() may not be called on an empty vector, and several cases expect one.
        if (!matches.empty()) {
            EXPECT_EQ(matches.front().score, c.firstScore) << c.name;
        }
    }
    // Only the family is given properly. The format is a number where text belongs, so it counts
    // as missing and takes its default like the absent category and weight.
    const auto defaults = parseRemoteMatcherReply("{\"matches\":[{\"family\":\"A\",\"format\":7}]}", 40);
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0].format, "TTF");
    EXPECT_EQ(defaults[0].category, "Sans-serif");
    EXPECT_EQ(defaults[0].weight, 400);
}

// ---- Rows of the answer and their cached copies ----

class RemoteRows : public ::testing::Test {
protected:
    // The endpoints are shared by the whole process. The defaults are set so that the real Google
    // host names in these tests are the accepted ones, and TearDown has to put the configured
    // endpoints back for later tests.
    void SetUp() override
    {
        Google::GoogleEndpoints::setCurrent(Google::GoogleEndpoints::defaults());
        context.cacheDir = QString::fromStdString(makeTempDir("cache").string());
        // The sample is estimated as bold, so a plain Roboto row that still reports 400 shows that
        // the estimate doesn't leak into static fonts.
        context.stats.estimatedWeight = 700;
    }
    void TearDown() override { Google::GoogleEndpoints::reloadFromSettings(); }

    // Builds a match whose address passes the host check, so a test can dereference the row
    // straight away.
    RemoteMatch match(const std::string& family, int score = 90, const std::string& subfamily = "")
    {
        RemoteMatch m;
        m.family = family;
        m.subfamily = subfamily;
        m.score = score;
        std::string name = family;
        // The file name is the family without its spaces: "Open Sans" leads to OpenSans.ttf. The
        // family field itself keeps them.
        std::erase(name, ' ');
        m.downloadUrl = "https://raw.githubusercontent.com/google/fonts/main/ofl/x/" + name + ".ttf";
        return m;
    }
    // The content is filler and not a font, which will do where only the name and size of a cached
    // file decide.
    void cacheFile(const QString& name, qint64 size)
    {
        writeTextFile((context.cacheDir + "/" + name).toStdString(), std::string(std::size_t(size), 'x'));
    }
    // For cases that read the font's tables to tell whether it is variable. Filler from cacheFile
    // would count as static there.
    void cacheCopyOf(const std::string& fixture, const QString& name)
    {
        paddedCopy(fixture, context.cacheDir + "/" + name);
    }

    // Tests change this between calls to remoteResultRow, so the same match can be judged against
    // a different sample or library.
    RemoteRowContext context;
};

// With a wide sample, a condensed or narrow font drops from 90 to 31. The width word counts in the
// family ("Roboto Condensed") as well as in the subfamily ("Narrow Bold").
TEST_F(RemoteRows, WidthPenalty)
{
    context.stats.wideSample = true;
    RemoteMatch condensed = match("Roboto Condensed");
    EXPECT_EQ(remoteResultRow(condensed, context)->value("score").toInt(), 31);
    EXPECT_EQ(remoteResultRow(condensed, context)->value("scoreFormatted").toString(), "31%");
    // Text sent by the service is kept as it came, so the row shows 90% even while its numeric
    // score is lowered. Only a missing text is built from the lowered score.
    condensed.scoreFormatted = "90%";
    EXPECT_EQ(remoteResultRow(condensed, context)->value("scoreFormatted").toString(), "90%");
    EXPECT_EQ(remoteResultRow(match("Roboto", 90, "Narrow Bold"), context)->value("score").toInt(), 31);
    // The same condensed match keeps its 90 once the sample is not wide, so the penalty hangs on
    // the sample and not on the font alone.
    context.stats.wideSample = false;
    EXPECT_EQ(remoteResultRow(condensed, context)->value("score").toInt(), 90);
}

TEST_F(RemoteRows, AddressesOutsideTheGoogleHostsAreDropped)
{
    // Counting starts at construction, so the watch has to exist before the first row is built.
    LogWatch warnings("dropped a cloud match");
    struct Case {
        const char* name;
        std::string downloadUrl;
        std::string filePath;
        bool kept;
    };
    // The last two addresses with a Google host fail on their file name. Decoded, ..%2F..%2Fx.ttf
    // holds separators and %2E%2E is two dots, and neither can be a plain file name in the cache
    // folder.
    const std::vector<Case> cases = {
        {"a Google download", "https://raw.githubusercontent.com/google/fonts/main/ofl/a/A.ttf", "", true},
        {"filePath in place of an empty address", "", "https://fonts.gstatic.com/s/a/A.ttf", true},
        {"a local path", "/etc/passwd", "", false},
        {"a file URL", "file:///home/user/font.ttf", "", false},
        {"another host", "https://evil.example/A.ttf", "", false},
        {"plain http to a Google host", "http://raw.githubusercontent.com/google/fonts/main/A.ttf", "", false},
        {"an encoded separator in the name", "https://raw.githubusercontent.com/google/fonts/main/..%2F..%2Fx.ttf", "", false},
        {"a name of two dots", "https://raw.githubusercontent.com/google/fonts/main/a/%2E%2E", "", false},
        {"nothing at all", "", "", false},
    };
    int dropped = 0;
    for (const Case& c : cases) {
        RemoteMatch m = match("A");
        m.downloadUrl = c.downloadUrl;
        m.filePath = c.filePath;
        const auto row = remoteResultRow(m, context);
        EXPECT_EQ(row.has_value(), c.kept) << c.name;
        // Each refused match must log one line, so the expected count grows with the refused cases
        // and is compared once after the loop.
        dropped += c.kept ? 0 : 1;
        if (row) {
            // Without a cached copy the row's filePath is the remote address itself, also when
            // that address came in through the match's filePath. Code that needs a local file must
            // look at isDownloaded first.
            EXPECT_EQ(row->value("filePath"), row->value("downloadUrl")) << c.name;
            EXPECT_FALSE(row->value("isDownloaded").toBool());
            EXPECT_EQ(row->value("sourceOrigin").toString(), "GOOGLE");
            // The match has an empty subfamily, and the row names it Regular.
            EXPECT_EQ(row->value("subfamily").toString(), "Regular");
        }
    }
    EXPECT_EQ(warnings.added(), dropped);
}

// The steps share one cache folder and files stay in it, so a file written early is still there
// for the later lookups.
TEST_F(RemoteRows, CachedCopies)
{
    // 7999 bytes is not a copy, 8000 bytes is.
    cacheFile("Roboto-Regular.ttf", 7999);
    EXPECT_FALSE(remoteResultRow(match("Roboto"), context)->value("isDownloaded").toBool());
    // Overwrites the 7999-byte file, so one byte is the whole difference between the two results.
    cacheFile("Roboto-Regular.ttf", 8000);
    auto row = *remoteResultRow(match("Roboto"), context);
    EXPECT_TRUE(row.value("isDownloaded").toBool());
    EXPECT_EQ(row.value("filePath").toString(), context.cacheDir + "/Roboto-Regular.ttf");
    EXPECT_EQ(row.value("weight").toInt(), 400);

    // N2 without spaces; an italic subfamily does not take an upright copy.
    cacheFile("OpenSans-SemiBold.ttf", 9000);
    // The subfamily "Semi Bold" finds the file part SemiBold, just as "Open Sans" finds OpenSans.
    EXPECT_EQ(remoteResultRow(match("Open Sans", 80, "Semi Bold"), context)->value("filePath").toString(),
              context.cacheDir + "/OpenSans-SemiBold.ttf");
    EXPECT_FALSE(remoteResultRow(match("Open Sans", 80, "Italic"), context)->value("isDownloaded").toBool());

    // A variable family file stands for every style.
    cacheCopyOf(generatedFont("variable.ttf"), "Lora.ttf");
    // The file name carries no style, so Lora.ttf can stand for Bold only because its tables say
    // it is variable. The row then keeps the asked style as subfamily and adds the axis setting
    // wght=700 that produces it.
    row = *remoteResultRow(match("Lora", 80, "Bold"), context);
    EXPECT_EQ(row.value("filePath").toString(), context.cacheDir + "/Lora.ttf");
    EXPECT_TRUE(row.value("isVariable").toBool());
    EXPECT_EQ(row.value("weight").toInt(), 700);
    EXPECT_EQ(row.value("varAxesQuery").toString(), "wght=700");
    EXPECT_EQ(row.value("subfamily").toString(), "Bold");

    // The folder listing: a family name with wildcard characters matches
    // only itself; a bold file is not a regular copy.
    cacheFile("Star-Bold.ttf", 9000);
    EXPECT_FALSE(remoteResultRow(match("S*"), context)->value("isDownloaded").toBool());
    EXPECT_FALSE(remoteResultRow(match("Star"), context)->value("isDownloaded").toBool());
    EXPECT_TRUE(remoteResultRow(match("Star", 80, "Bold"), context)->value("isDownloaded").toBool());
}

// Nothing is cached here, so the lookup goes on to the library: the family name gives row 0, and
// that row's style list gives the local file.
TEST_F(RemoteRows, CatalogueFilesAreTheLastResort)
{
    FakeMatcherLibrary library;
    library.rowFamily = "Lato";
    const QString file = QString::fromStdString(fixtureFont("DejaVuSans.ttf"));
    library.files.styles = {{"Regular", "https://example/Lato.ttf", file, false}};
    library.favourites.insert(file);
    // The context only borrows the library, which ends with this test body. No row may be built
    // from the context after that.
    context.library = &library;
    // The lower-case "regular" must find the style listed as "Regular".
    const auto row = *remoteResultRow(match("Lato", 80, "regular"), context);
    EXPECT_EQ(row.value("filePath").toString(), file);
    // The favourite was stored under the local path, so the flag shows that it is looked up with
    // the file found and not with the download address.
    EXPECT_TRUE(row.value("isFavorite").toBool());
}

// Files that are missing, cut short or malformed count as not variable, as does an empty path.
TEST(RemoteMatcherTest, VariableFontFile)
{
    const auto dir = makeTempDir("variable");
    // 11 bytes, one short of the 12-byte header that opens a TrueType or OpenType file.
    writeTextFile(dir / "short.ttf", std::string(11, '\0'));
    std::string manyTables(12, '\0');
    // Bytes 4 and 5 hold the table count with the high byte first, so this header announces 121
    // tables. The file ends right after it, without a single table record.
    manyTables[4] = 0;
    manyTables[5] = char(121);
    writeTextFile(dir / "many.ttf", manyTables);
    struct Case {
        std::string path;
        bool variable;
    };
    const std::vector<Case> cases = {
        {generatedFont("variable.ttf"), true}, {fixtureFont("DejaVuSans.ttf"), false}, {"", false},
        {(dir / "short.ttf").string(), false}, {(dir / "many.ttf").string(), false}, {(dir / "none").string(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isVariableFontFile(QString::fromStdString(c.path)), c.variable) << c.path;
}

// ---- The search against a loopback service ----

// A copy of a font padded past the smallest usable cached size (the
// generated fonts are smaller; the table directory stays as it was).
void paddedCopy(const std::string& from, const QString& to)
{
    std::string bytes = readTextFile(from);
    // The size only ever grows: a 2000-byte font becomes 9000 bytes and one of 12000 stays whole.
    // The zeros go at the end, so the offsets in the table directory still point at the same
    // tables. 9000 clears the 8000-byte minimum for a cached copy.
    bytes.resize(std::max<std::size_t>(bytes.size(), 9000), '\0');
    writeTextFile(to.toStdString(), bytes);
}

// A reply with one match, Roboto Bold at 77, without a formatted score. The tests pass an address
// on the loopback server that stands in for the Google hosts, so the row survives the host check.
QByteArray answerOf(const QString& downloadUrl)
{
    QJsonObject match{{"family", "Roboto"}, {"subfamily", "Bold"}, {"score", 77}, {"downloadUrl", downloadUrl},
                      {"category", "Sans-serif"}, {"matchedChars", "H, a"}};
    return QJsonDocument(QJsonObject{{"matches", QJsonArray{match}}}).toJson();
}

class RemoteSearch : public GoogleTest {
protected:
    // Runs the blocking search away from the GUI thread. The lambda fills a local by reference, so
    // offGuiThread has to be finished with it before the return.
    QVariantList search(const QUrl& url, int timeoutMs = 5000)
    {
        QVariantList rows;
        offGuiThread([&] { rows = searchRemoteMatcher(url, "{}", context, timeoutMs, nullptr); });
        return rows;
    }
    // Works for plain and TLS servers alike, because the scheme and port come from the server's
    // own base address.
    QUrl serviceUrl(const LoopbackServer& service) const
    {
        return QUrl(service.base() + "/api/v1/matcher/search");
    }
    RemoteRowContext context;
};

TEST_F(RemoteSearch, PostsJsonAndReadsTheMatches)
{
    LoopbackServer service;
    service.route("/api/v1/matcher/search", ok(answerOf(server->base() + "/raw/google/fonts/main/ofl/roboto/Roboto-Bold.ttf")));
    // The row builder looks for copies in this folder, so it is set before the search.
    context.cacheDir = Google::cacheDirectory();
    const QVariantList rows = search(serviceUrl(service));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap().value("family").toString(), "Roboto");
    EXPECT_EQ(rows[0].toMap().value("scoreFormatted").toString(), "77%");
    const auto requests = service.recordedRequests();
    // One search makes one request. The size is asserted because the lines below index into the
    // list.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].headers.value("content-type"), "application/json");
    EXPECT_EQ(requests[0].headers.value("user-agent"), "Kernova-Desktop/1.0");
    // The request carries nothing that identifies a user or a session.
    EXPECT_FALSE(requests[0].headers.contains("cookie"));
    EXPECT_FALSE(requests[0].headers.contains("authorization"));
    EXPECT_EQ(requests[0].body, "{}");
}

// Each route fails in its own way, and several would give a valid match if the failure were
// overlooked, so an empty list is a real result.
TEST_F(RemoteSearch, FailuresGiveNoRowsAndOneWarning)
{
    LoopbackServer service;
    Route late = ok(answerOf(server->base() + "/raw/x/Roboto-Bold.ttf"));
    // Far longer than the 300 ms allowed in the loop below, so the request times out before the
    // valid answer arrives.
    late.delayMs = 1500;
    service.route("/late", late);
    service.route("/broken", status(500));
    service.route("/html", ok("<html>"));
    // Another origin on this computer is not the service.
    LoopbackServer elsewhere;
    // This server would answer with a usable match. If the redirect were followed, the row would
    // show up and its request list would not be empty.
    elsewhere.route("/api/v1/matcher/search", ok(answerOf(server->base() + "/raw/x/Roboto-Bold.ttf")));
    Route away;
    away.redirectTo = elsewhere.base() + "/api/v1/matcher/search";
    service.route("/away", away);
    Route large = ok(answerOf(server->base() + "/raw/x/Roboto-Bold.ttf"));
    // The body itself is small; it is the declared length that lies one byte past the limit.
    large.declaredLength = qint64(kRemoteReplyMaxBytes) + 1;
    service.route("/large", large);
    struct Case {
        const char* target;
        int warnings;
    };
    // The HTML page arrives with a success status, so the transfer is no error. It simply parses
    // to no matches, hence no warning.
    for (const Case& c : std::vector<Case>{{"/late", 1}, {"/broken", 1}, {"/html", 0}, {"/away", 1}, {"/large", 1}}) {
        // A new watch for each route starts from the lines already in the log, so earlier warnings
        // are not counted again.
        LogWatch watch("Google Fonts cloud matcher returned error: ");
        QVariantList rows;
        offGuiThread([&] { rows = searchRemoteMatcher(QUrl(service.base() + c.target), "{}", context, 300, nullptr); });
        EXPECT_TRUE(rows.isEmpty()) << c.target;
        EXPECT_EQ(watch.added(), c.warnings) << c.target;
    }
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(RemoteSearch, TlsRedirectToPlainHttpIsNotFollowed)
{
    // Comes before the search, since the client would otherwise refuse the server's certificate
    // and never get to the redirect.
    trustLoopbackCertificate();
    LoopbackServer tls(LoopbackServer::Transport::Tls);
    LoopbackServer plain;
    plain.route("/api/v1/matcher/search", ok(answerOf(server->base() + "/raw/x/Roboto-Bold.ttf")));
    Route redirect;
    redirect.redirectTo = plain.base() + "/api/v1/matcher/search";
    tls.route("/api/v1/matcher/search", redirect);
    LogWatch watch("Google Fonts cloud matcher returned error: ");
    EXPECT_TRUE(search(serviceUrl(tls)).isEmpty());
    // One request shows that the TLS connection worked and the redirect was delivered. The empty
    // result therefore comes from refusing the target and not from a failed handshake.
    EXPECT_EQ(tls.requestCount("/api/v1/matcher/search"), 1);
    EXPECT_TRUE(plain.requests().isEmpty());
    EXPECT_EQ(watch.added(), 1);
}

// ---- Actions on the results ----

class MatcherActions : public GoogleTest {
protected:
    // Brings the controller to the point where startMatching can run: image, then segments, then
    // the letters of "Hamburg" given to them. A failed assertion here skips the test body, but
    // TearDown still runs.
    void SetUp() override
    {
        GoogleTest::SetUp();
        ASSERT_TRUE(library.ok);
        controller.setLibrary(fake);
        controller.loadImageFile(QString::fromStdString(fixturePath("matcher/hamburg.png").string()));
        controller.performSegmentation();
        controller.distributeWord(QStringLiteral("Hamburg"));
        QSettings settings(QStringLiteral("Kernova"), QStringLiteral("Kernova"));
        settings.setValue("Service/Host", "127.0.0.1");
        settings.setValue("Service/Port", service.port());
        settings.setValue("Service/UseTls", false);
        // Writes the values out before the controller reads them on the next line.
        settings.sync();
        controller.refreshSearchSources();
        // Comes after the refresh, which turns the Google source off when no service is
        // configured.
        controller.setSearchGoogleFonts(true);
    }
    void TearDown() override
    {
        // The settings outlive the test, so the service entries are removed or later tests would
        // find a host whose server is gone.
        QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova")).remove("Service");
        // The controller stops before the base class takes down the server that its downloads use.
        controller.shutdown();
        GoogleTest::TearDown();
    }
    // Runs with both sources and waits for the list.
    void run()
    {
        // The spy exists before the start, so even a quick finish is counted. A timeout ends only
        // this helper, and the calling test goes on after the recorded failure.
        QSignalSpy finished(&controller, &FontMatcherController::matchFinished);
        controller.startMatching();
        ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 30000));
    }
    // Gives the first entry of that origin, or -1 if there is none. Positions hold only until the
    // next run replaces the list, so they have to be looked up again after it.
    int indexOf(const QString& origin) const
    {
        const QVariantList list = controller.matchResults();
        for (int i = 0; i < list.size(); ++i)
            if (list[i].toMap().value("sourceOrigin").toString() == origin)
                return i;
        return -1;
    }
    QString fontUrl() const { return server->base() + "/raw/google/fonts/main/ofl/roboto/Roboto-Bold.ttf"; }

    // The order of these members matters: the controller is built from the engine and database in
    // library, and feedback from the controller. Destruction runs the other way, so the controller
    // goes before what it refers to.
    MatcherLibraryDb library{{fixtureFont("DejaVuSans.ttf")}};
    // The controller shares this object, and the test keeps its own handle to read the recorded
    // calls.
    std::shared_ptr<FakeMatcherLibrary> fake = std::make_shared<FakeMatcherLibrary>();
    LoopbackServer service;
    FontMatcherController controller{*library.engine, *library.db};
    FeedbackLog feedback{controller};
};

TEST_F(MatcherActions, OutOfRangeIndexesDoNothing)
{
    run();
    QSignalSpy changed(&controller, &FontMatcherController::matchResultsChanged);
    // The indexes just before the first and just after the last entry. Both actions return false
    // and leave the list unannounced.
    for (int index : {-1, controller.totalResults()}) {
        EXPECT_FALSE(controller.activateFont(index));
        EXPECT_FALSE(controller.toggleFavorite(index));
    }
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(MatcherActions, NoServiceHostKeepsTheLocalRows)
{
    // The Google source stays switched on, because refreshSearchSources is not called. The run
    // itself has to notice that there is no host and still deliver the local rows.
    QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova")).remove("Service");
    LogWatch info("Google Fonts cloud matcher not asked");
    run();
    EXPECT_GE(controller.totalResults(), 1);
    EXPECT_EQ(indexOf("GOOGLE"), -1);
    EXPECT_TRUE(service.requests().isEmpty());
}

// The status text and the bar give one figure, which never goes back,
// whether the Google source is on, off, or off for want of a service.
TEST_F(MatcherActions, ProgressTextAndBarShowOneFigure)
{
    service.route("/api/v1/matcher/search", ok(answerOf(fontUrl())));
    // Within this test the name Google means this enum and hides the namespace.
    enum class Google { On, Off, NoService };
    // The rounds share one controller and build on each other: the source is on from SetUp, and
    // once switched off it stays off for the last round.
    for (const Google google : {Google::On, Google::Off, Google::NoService}) {
        SCOPED_TRACE(int(google));
        if (google == Google::Off)
            controller.setSearchGoogleFonts(false);
        if (google == Google::NoService) {
            QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova")).remove("Service");
            controller.refreshSearchSources();
            EXPECT_FALSE(controller.searchGoogleFonts());
        }
        std::vector<int> figures;
        int comparing = 0;
        // Captures the number in a text such as "Comparing local fonts (42%)...". Texts of another
        // form still add to the figures but have no number to compare.
        const QRegularExpression percent(QStringLiteral("^Comparing local .* \\((\\d+)%\\)\\.\\.\\.$"));
        const QMetaObject::Connection watch =
            QObject::connect(&controller, &FontMatcherController::matchStatusTextChanged, [&] {
                figures.push_back(controller.matchProgress());
                const QRegularExpressionMatch m = percent.match(controller.matchStatusText());
                if (m.hasMatch()) {
                    ++comparing;
                    EXPECT_EQ(m.captured(1).toInt(), controller.matchProgress()) << controller.matchStatusText().toStdString();
                }
            });
        run();
        // The handler refers to locals of this round, while the controller lives on into the next
        // one.
        QObject::disconnect(watch);
        // Without this the comparison in the handler could pass by never having run.
        EXPECT_GT(comparing, 0);
        // Equal neighbours are allowed, so a new text may repeat the figure, but no step may go
        // down.
        EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end()));
        EXPECT_EQ(controller.matchProgress(), 100);
        EXPECT_EQ(indexOf("GOOGLE") >= 0, google == Google::On);
    }
}

TEST_F(MatcherActions, GoogleResultIsFetchedAndFoundAfterTheListWasReplaced)
{
    service.route("/api/v1/matcher/search", ok(answerOf(fontUrl())));
    server->route(rawTarget("ofl/roboto/Roboto-Bold.ttf"), ok(validFontBytes()));
    run();
    const int google = indexOf("GOOGLE");
    ASSERT_GE(google, 0);
    EXPECT_FALSE(controller.matchResults()[google].toMap().value("isDownloaded").toBool());
    // Hold the download back until a new run has replaced the list.
    Route slow = ok(validFontBytes());
    slow.delayMs = 400;
    // Replaces the quick route before the download starts. The 400 ms keep it under way while the
    // second run begins.
    server->route(rawTarget("ofl/roboto/Roboto-Bold.ttf"), slow);
    // True means that the download was started; the activation follows once the file has arrived.
    EXPECT_TRUE(controller.activateFont(google));
    EXPECT_EQ(feedback.last().message, "Downloading Google Font...");
    run();
    ASSERT_TRUE(waitFor([&] { return feedback.last().message == "Font activated successfully"; }, 10000));
    // The old index belongs to the replaced list, so the entry is searched for again. That it is
    // marked shows the finished download found its entry in the new list.
    const QVariantMap entry = controller.matchResults()[indexOf("GOOGLE")].toMap();
    EXPECT_TRUE(entry.value("isDownloaded").toBool());
    EXPECT_TRUE(entry.value("isActivated").toBool());
    EXPECT_EQ(entry.value("filePath").toString(), Google::cacheDirectory() + "/Roboto-Bold.ttf");
    ASSERT_EQ(fake->activations.size(), 1);
    // The fake records path, flag and family joined by bars, so the 1 stands for activate. The
    // path is the cached file and not the download address.
    EXPECT_TRUE(fake->activations[0].startsWith(entry.value("filePath").toString() + "|1|Roboto"));
    // The local entry was left alone.
    const int local = indexOf("LOCAL");
    ASSERT_GE(local, 0);
    EXPECT_EQ(controller.matchResults()[local].toMap().value("family").toString(), "DejaVu Sans");
}

// The server has no route for the font file, so the search succeeds and only the download fails.
// The row must stay as it was and the library must not be asked to activate anything.
TEST_F(MatcherActions, FailedDownloadSaysSo)
{
    service.route("/api/v1/matcher/search", ok(answerOf(fontUrl())));
    run();
    const int google = indexOf("GOOGLE");
    ASSERT_GE(google, 0);
    controller.activateFont(google);
    ASSERT_TRUE(waitFor([&] { return feedback.last().message == "Failed to download Google Font from cloud."; }, 10000));
    EXPECT_FALSE(feedback.last().success);
    EXPECT_FALSE(controller.matchResults()[google].toMap().value("isDownloaded").toBool());
    EXPECT_TRUE(fake->activations.isEmpty());
}

TEST_F(MatcherActions, LocalActivationFavouriteAndRefusal)
{
    // With local rows only, entry 0 is certain to be a local font.
    controller.setSearchGoogleFonts(false);
    run();
    const QString path = controller.matchResults()[0].toMap().value("filePath").toString();
    EXPECT_TRUE(controller.activateFont(0));
    EXPECT_EQ(feedback.last().message, "Font activated successfully");
    // The fake only records the request and confirms nothing, so the entry is marked active before
    // the library has answered.
    EXPECT_TRUE(controller.selectedResult().value("isActivated").toBool());
    // The library refuses: the entry follows and the refusal is the last word.
    controller.onFontActivationChanged(path, false, -1);
    EXPECT_FALSE(controller.selectedResult().value("isActivated").toBool());
    EXPECT_EQ(feedback.last().message, "The font could not be activated.");
    EXPECT_FALSE(feedback.last().success);

    EXPECT_TRUE(controller.toggleFavorite(0));
    EXPECT_EQ(feedback.last().message, "Added to Favorites");
    EXPECT_TRUE(fake->favourites.contains(path));
    // The second toggle undoes the first, since the fake adds a path that is absent and removes
    // one that is present.
    EXPECT_TRUE(controller.toggleFavorite(0));
    EXPECT_EQ(feedback.last().message, "Removed from Favorites");
}

TEST_F(MatcherActions, ActivationNoticesFromElsewhere)
{
    controller.setSearchGoogleFonts(false);
    run();
    const QString path = controller.matchResults()[0].toMap().value("filePath").toString();
    QSignalSpy changed(&controller, &FontMatcherController::matchResultsChanged);
    controller.onFontActivationChanged(QString(), true, -1);  // names no file
    EXPECT_EQ(changed.count(), 0);
    // On this system a path differing in case is another file.
    QString otherCase = path;
    otherCase.replace("DejaVuSans", "dejavusans");
    controller.onFontActivationChanged(otherCase, true, -1);
    EXPECT_EQ(changed.count(), 0);
    // The extra "/./" names the same file, so paths must be compared in cleaned form. Compared as
    // plain text, this notice would be missed.
    controller.onFontActivationChanged(QFileInfo(path).absolutePath() + "/./" + QFileInfo(path).fileName(), true, -1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(controller.selectedResult().value("isActivated").toBool());
}

TEST_F(MatcherActions, RefreshGoogleFontStatus)
{
    service.route("/api/v1/matcher/search", ok(answerOf(fontUrl())));
    run();
    const int google = indexOf("GOOGLE");
    ASSERT_GE(google, 0);
    QSignalSpy selected(&controller, &FontMatcherController::selectedResultChanged);
    controller.refreshGoogleFontStatus("roboto");  // nothing cached yet
    EXPECT_EQ(selected.count(), 0);
    // The folder has to exist before the test writes files into it.
    ASSERT_TRUE(Google::ensureCacheDirectory());
    // "Bold" takes the family file only when it is variable.
    writeTextFile((Google::cacheDirectory() + "/Roboto.ttf").toStdString(), std::string(9000, 'x'));
    controller.refreshGoogleFontStatus("R O B O T O");
    EXPECT_FALSE(controller.matchResults()[google].toMap().value("isDownloaded").toBool());
    // The filler is 9000 bytes and so large enough to count, but it has no font tables. It makes
    // way for a variable font under the same name.
    QFile::remove(Google::cacheDirectory() + "/Roboto.ttf");
    paddedCopy(generatedFont("variable.ttf"), Google::cacheDirectory() + "/Roboto.ttf");
    // The list says Roboto, so the family is compared without regard to case.
    controller.refreshGoogleFontStatus("ROBOTO");
    EXPECT_TRUE(controller.matchResults()[google].toMap().value("isDownloaded").toBool());
    // One signal over the three calls: the two that found no usable copy stayed silent.
    EXPECT_EQ(selected.count(), 1);
}

TEST_F(MatcherActions, RevealAsksTheFileManager)
{
    QList<QUrl> shown;
    Platform::FileManagerReveal reveal;
    // Records the items and reports success at once, so no file manager is opened and the test
    // needs no waiting.
    reveal.showItems = [&](const QList<QUrl>& items, std::function<void(bool)> done) {
        shown = items;
        done(true);
    };
    reveal.openFolder = [](const QUrl&) { return true; };
    controller.setFileManagerReveal(reveal);
    // An empty path must end before the file manager is asked.
    controller.revealInExplorer(QString());
    EXPECT_TRUE(shown.isEmpty());
    const QString file = QString::fromStdString(fixtureFont("DejaVuSans.ttf"));
    controller.revealInExplorer(file);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QUrl::fromLocalFile(file));
}

}  // namespace
}  // namespace Kernova::Test
