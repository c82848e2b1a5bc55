/*
 * Tests the HTTP layer below the font resolver: which addresses may be asked, which redirects may
 * be followed, and when a body counts as complete. A table of server behaviours drives the
 * download test, and separate tests cover the plain GET, the thread rule and the TLS downgrade.
 * Calls that should reach the network run through offGuiThread, since transfers on the GUI thread
 * are refused. Where an address must be refused, the tests also check that the server recorded no
 * request, because an empty result alone would not show that.
 */
#include "google/HttpTransfer.h"
#include "tests/google/GoogleTestSupport.h"

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// One server behaviour and the outcome it should lead to.
struct TransferCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the list.
    const char* name;
    Route route;
    int timeoutMs;
    bool expected;
};

// Combines the loopback fixture with the parameter. The same class also serves the TEST_F cases
// below, which do not use the parameter.
class HttpTransferTest : public GoogleTest, public ::testing::WithParamInterface<TransferCase> {};

// The server drops the connection partway through the body, so the transfer ends before the whole
// body has arrived.
Route closing(QByteArray body)
{
    Route r = ok(std::move(body));
    r.closeMidBody = true;
    return r;
}

// The body itself would be accepted, so the delay is the only reason for a failure.
Route slow(int delayMs)
{
    Route r = ok(QByteArray(4000, 'x'));
    r.delayMs = delayMs;
    return r;
}

// Announces more than the cap allows, and sends a little.
Route announced(qint64 length)
{
    // Just 4000 bytes are really sent, so the refusal has to come from the announced length and
    // not from counting received data.
    Route r = ok(QByteArray(4000, 'x'));
    r.declaredLength = length;
    return r;
}

// Accepts a path on the same server or a full address on another host.
Route redirect(const char* to)
{
    Route r;
    r.redirectTo = QString::fromLatin1(to);
    return r;
}

}  // namespace

TEST_P(HttpTransferTest, DownloadsOnlyWholeAcceptedBodies)
{
    const TransferCase& c = GetParam();
    server->route("/raw/file", c.route);
    // The goal of the redirect cases. At 2000 bytes it is large enough to be accepted, so those
    // cases turn on the redirect rule alone.
    server->route("/raw/target", ok(QByteArray(2000, 'y')));
    const QString dest = QString::fromStdString((makeTempDir("dl") / "out.bin").string());
    // Starts as the opposite of what is expected, so the test cannot pass if the call does not
    // run.
    bool result = !c.expected;
    offGuiThread([&] { result = Google::httpDownloadToFile(server->base() + "/raw/file", dest, c.timeoutMs); });
    EXPECT_EQ(result, c.expected) << c.name;
    // A failed transfer leaves no file behind for anyone to mistake for a font.
    EXPECT_EQ(QFileInfo::exists(dest), c.expected) << c.name;
}

// The size limit lies between 500 bytes (refused) and 501 (accepted). The slow server answers
// after 2500 ms against a timeout of 300 ms. The last case announces one byte more than the cap.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpTransferTest,
    ::testing::Values(TransferCase{"status404", status(404, QByteArray(2000, 'e')), 3000, false},
                      TransferCase{"body500", ok(QByteArray(500, 'a')), 3000, false},
                      TransferCase{"body501", ok(QByteArray(501, 'a')), 3000, true},
                      TransferCase{"closedMidBody", closing(QByteArray(40000, 'c')), 3000, false},
                      TransferCase{"slowServerTimesOut", slow(2500), 300, false},
                      TransferCase{"redirectInsideBase", redirect("/raw/target"), 3000, true},
                      TransferCase{"redirectOffHost", redirect("http://127.0.0.2:{PORT}/raw/target"), 3000, false},
                      TransferCase{"announcedOverTheCap", announced(Google::kMaxDownloadBytes + 1), 3000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpTransferTest, AddressOutsideTheBasesIsNeverRequested)
{
    // The route exists on the same server but lies outside the configured bases. A request would
    // therefore succeed if it were sent, which makes the empty request list meaningful.
    server->route("/elsewhere/file", ok(QByteArray(2000, 'z')));
    const QString dest = QString::fromStdString((makeTempDir("dl") / "out.bin").string());
    // Both values start as if the calls had succeeded, so the checks show that the calls really
    // returned a refusal.
    bool result = true;
    QByteArray body = "x";
    offGuiThread([&] {
        result = Google::httpDownloadToFile(server->base() + "/elsewhere/file", dest, 3000);
        body = Google::httpGet(server->base() + "/elsewhere/file", 1000);
    });
    EXPECT_FALSE(result);
    EXPECT_TRUE(body.isEmpty());
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(HttpTransferTest, GetReturnsBodyOnlyForStatus200)
{
    server->route("/css/ok", ok("hello"));
    server->route("/css/fail", status(500, "oops"));
    // Starts non-empty, so the final check proves that the error body "oops" was not handed back
    // and that the old value was replaced.
    QByteArray good, bad = "x";
    offGuiThread([&] {
        good = Google::httpGet(server->base() + "/css/ok", 1000);
        bad = Google::httpGet(server->base() + "/css/fail", 1000);
    });
    EXPECT_EQ(good, "hello");
    EXPECT_TRUE(bad.isEmpty());
}

TEST_F(HttpTransferTest, RefusedOnTheGuiThread)
{
    server->route("/css/ok", ok("hello"));
    // Called directly, without offGuiThread, so it runs on the test's own thread. The route is
    // valid, which leaves the thread as the only reason for the empty answer.
    EXPECT_TRUE(Google::httpGet(server->base() + "/css/ok", 1000).isEmpty());
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(HttpTransferTest, RedirectRules)
{
    // The rules are checked against the built-in hosts, so the loopback endpoints are replaced for
    // this test. TearDown reloads the settings afterwards.
    Google::GoogleEndpoints e = Google::GoogleEndpoints::defaults();
    Google::GoogleEndpoints::setCurrent(e);
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    // A redirect may move from one configured host to another as long as it stays on https. Going
    // to http is refused even on the same host, and so are an unknown host and a file address.
    const Case cases[] = {
        {"https://raw.githubusercontent.com/a", "https://cdn.jsdelivr.net/gh/x", true},
        {"https://raw.githubusercontent.com/a", "http://raw.githubusercontent.com/a", false},
        {"https://raw.githubusercontent.com/a", "https://evil.example/a", false},
        {"https://raw.githubusercontent.com/a", "file:///etc/passwd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Google::isRedirectAllowed(QUrl(c.from), QUrl(c.to)), c.allowed) << c.from << " -> " << c.to;
}

TEST_F(HttpTransferTest, HttpsNeverRedirectsToHttp)
{
    // Comes before any request to the TLS server, whose certificate the client would otherwise not
    // accept.
    trustLoopbackCertificate();
    LoopbackServer secure(LoopbackServer::Transport::Tls);
    // The raw base is on the TLS server and the CDN base on the plain one. Both are configured, so
    // the host check alone would let the redirect through and the change of scheme has to be what
    // stops it.
    Google::GoogleEndpoints e;
    e.rawBase = secure.base() + "/raw";
    e.cdnBase = server->base() + "/cdn";  // plain http, but a configured host
    e.metadataBase = e.cssBase = e.staticBase = secure.base() + "/other";
    Google::GoogleEndpoints::setCurrent(e);
    server->route("/cdn/file", ok(QByteArray(2000, 'h')));
    secure.route("/raw/file", ok(QByteArray(2000, 's')));
    Route down;
    down.redirectTo = server->base() + "/cdn/file";
    secure.route("/raw/down", down);
    Route up;
    // A relative target is resolved against the address that was asked, so it stays on https.
    up.redirectTo = "/raw/file";
    secure.route("/raw/same", up);

    const QString dest = QString::fromStdString((makeTempDir("dl") / "out.bin").string());
    // Opposite starting values again: each flag has to be changed by its call for the checks to
    // pass.
    bool downgraded = true, secureRedirect = false;
    offGuiThread([&] {
        // Both calls write to the same path. The refused one runs first, so the second also shows
        // that a failed attempt does not block a later download.
        downgraded = Google::httpDownloadToFile(secure.base() + "/raw/down", dest, 3000);
        secureRedirect = Google::httpDownloadToFile(secure.base() + "/raw/same", dest, 3000);
    });
    EXPECT_FALSE(downgraded);
    EXPECT_TRUE(secureRedirect);
    // The order shows what was followed: "/raw/down" has no successor, while "/raw/same" is
    // followed by "/raw/file".
    EXPECT_EQ(secure.requests(), QStringList({"/raw/down", "/raw/same", "/raw/file"}));
    EXPECT_TRUE(server->requests().isEmpty());  // the http address was never asked
}

TEST(GoogleEndpoints, OnlyAddressesBelowAConfiguredBaseAreAllowed)
{
    // Bases that are not set keep their defaults, which is why the table can expect the default
    // static host to be allowed.
    Google::GoogleEndpoints e;
    e.rawBase = "https://raw.example/raw";
    // A copy with unusual bases: one with a user name, one with a trailing slash and one that
    // covers a whole host. The first object stays as it was for the rebase checks at the end.
    Google::GoogleEndpoints odd = e;
    odd.cdnBase = "https://user@cdn.example/cdn";
    odd.metadataBase = "https://meta.example/m/";
    odd.cssBase = "https://css.example/";
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://raw.example/raw/google/fonts/main/a.ttf", true},
        {"https://RAW.example/raw/a.ttf", true},
        {"https://raw.example:443/raw/a.ttf", true},
        {"https://raw.example/rawx/a.ttf", false},           // whole path segments only
        {"https://raw.example/a.ttf", false},
        {"http://raw.example/raw/a.ttf", false},              // the base is https
        {"https://raw.example:444/raw/a.ttf", false},
        {"https://user@raw.example/raw/a.ttf", false},
        {"https://raw.example.evil.test/raw/a.ttf", false},
        {"https://fonts.gstatic.com/s/a.ttf", true},          // the default static host
        {"file:///raw/a.ttf", false},
        {"/home/user/a.ttf", false},
        {"https://raw.example/raw", true},
        {"https://raw.example/raw@evil.test/a.ttf", false},
        {"https://raw.example/raw/../a.ttf", true},           // the path as written starts below the base
        {"https://raw.example/raw/a.ttf?x=https://evil.test/", true},
        {"https://user@cdn.example/cdn/a.ttf", false},        // a base's user is never an address's
        {"https://cdn.example/cdn/a.ttf", true},
        {"https://meta.example/m/a.ttf", false},              // below "/m/" means below "/m//"
        {"https://meta.example/m//a.ttf", true},
        {"https://css.example/css2?family=A", true},
        {"https://css.example", true},
    };
    // Prepared once from the endpoints and then asked repeatedly. The loop sends each address
    // through three forms (endpoints, parsed URL and plain text), which must agree, since callers
    // use whichever suits them.
    const Google::AllowedAddresses allowed(odd);
    for (const Case& c : cases) {
        EXPECT_EQ(odd.isAllowed(QString::fromLatin1(c.url)), c.allowed) << c.url;
        EXPECT_EQ(allowed.allows(QUrl(QString::fromLatin1(c.url), QUrl::TolerantMode)), c.allowed) << c.url;
        EXPECT_EQ(allowed.allows(std::string_view(c.url)), c.allowed) << c.url << " (as text)";
    }
    // Text only a tolerant reading accepts is tested the same way either way.
    for (const char* url : {"https://raw.example/raw/a b.ttf", "https://raw.example/raw/%zz.ttf",
                            "HTTPS://RAW.EXAMPLE/raw/a.ttf", "https://raw.example\\raw/a.ttf", "https://raw.example/raw/\xC3\xA9.ttf",
                            "https://cdn.example:443/cdn/a.ttf", "https://raw.example:/raw/a.ttf", ""})
        EXPECT_EQ(allowed.allows(std::string_view(url)),
                  allowed.allows(QUrl(QString::fromUtf8(url), QUrl::TolerantMode)))
            << url;

    // Built-in addresses move onto the configured hosts.
    EXPECT_EQ(e.rebase("https://raw.githubusercontent.com/google/fonts/main/ofl/a/A.ttf"),
              "https://raw.example/raw/google/fonts/main/ofl/a/A.ttf");
    // Only the raw base was changed in this object, so an address on the CDN comes back as it was.
    EXPECT_EQ(e.rebase("https://cdn.jsdelivr.net/gh/x"), "https://cdn.jsdelivr.net/gh/x");  // CDN not moved
    EXPECT_EQ(e.rawPrefix(), "raw.example/raw/google/fonts/main/");
}
