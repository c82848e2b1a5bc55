// Remote font files: fetched only from the configured Google hosts over
// https (a loopback TLS server here), stored under a clean name inside the
// GoogleFonts folder, and reported as cloud assets when they cannot be had.
#include "doctor/FontDoctorEngine.h"
#include "google/GoogleEndpoints.h"
#include "platform/DataPaths.h"
#include "tests/doctor/FontSurgery.h"
#include "tests/google/LoopbackServer.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <memory>
#include <thread>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;

// Each test registers a Route on a TLS loopback server, hands FontDoctorEngine an address, and
// then checks the returned path, the cache folder and the number of requests the server saw. The
// fixture redirects the home folder, trusts the loopback certificate and points the Google
// endpoints at the server before the test body runs. The helpers resolve() and diagnoseOff() go
// through offGuiThread(). A resolved address that could not be fetched comes back as the address
// itself, so the tests read an unchanged return as a refusal.
Route serving(const QByteArray& body)
{
    Route r;
    r.body = body;
    return r;
}

class RemoteFont : public ::testing::Test {
protected:
    void SetUp() override
    {
        redirectHome(makeTempDir("remote"));
        trustLoopbackCertificate();
        server = std::make_unique<LoopbackServer>(LoopbackServer::Transport::Tls);
        pointGoogleEndpointsAt(*server);
    }
    void TearDown() override
    {
        // The server goes down before the endpoints are reloaded from the settings, so the next
        // test does not inherit the port of a closed server.
        server.reset();
        Google::GoogleEndpoints::reloadFromSettings();
    }
    fs::path cacheFolder() const { return Platform::defaultDataDirectory() / "GoogleFonts"; }
    static QByteArray fontBody()
    {
        const Bytes b = fixtureBytes("generated/colr-cpal.ttf");
        // The size is passed explicitly because font data contains zero bytes, and this
        // constructor copies, so the result outlives the local b.
        return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    }
    std::string resolve(const std::string& url)
    {
        std::string local;
        offGuiThread([&] { local = FontDoctorEngine::resolveRemoteFontFile(url); });
        return local;
    }
    FontDiagnosis diagnoseOff(const std::string& url)
    {
        FontDiagnosis d;
        offGuiThread([&] { d = FontDoctorEngine::diagnose(url); });
        return d;
    }
    std::unique_ptr<LoopbackServer> server;
};

TEST_F(RemoteFont, AnAddressAnswered404IsACloudAsset)
{
    Route missing;
    missing.status = 404;
    // The error page has a body, so there is something that could be stored by mistake. The
    // is_empty check below also needs the cache folder to exist, since it throws on a missing
    // path.
    missing.body = QByteArray(4000, 'e');
    server->route("/static/s/roboto/v30/Missing-Regular.ttf", missing);
    const std::string url = server->base().toStdString() + "/static/s/roboto/v30/Missing-Regular.ttf";
    const FontDiagnosis d = diagnoseOff(url);
    EXPECT_EQ(d.status, "CLOUD_REMOTE_ASSET");
    EXPECT_EQ(d.healthScore, 100);
    EXPECT_EQ(d.familyName, "Missing-Regular.ttf");
    EXPECT_EQ(d.filePath, url);
    EXPECT_FALSE(d.isFatal);
    EXPECT_EQ(server->requestCount("/static/s/roboto/v30/Missing-Regular.ttf"), 1);
    EXPECT_TRUE(fs::is_empty(cacheFolder()));
    EXPECT_EQ(FontDoctorEngine::repairFont(url).status, "NO_REPAIR_NEEDED");
}

TEST_F(RemoteFont, AFetchedFontIsExaminedFromItsCachedCopy)
{
    server->route("/static/s/kernova/v1/Colour.ttf", serving(fontBody()));
    const std::string url = server->base().toStdString() + "/static/s/kernova/v1/Colour.ttf";
    const FontDiagnosis d = diagnoseOff(url);
    EXPECT_EQ(d.status, "HEALTHY");
    EXPECT_EQ(d.familyName, "Kernova Colour");
    EXPECT_EQ(d.filePath, url);
    // The cached name joins the family segment and the file name and drops the version:
    // /static/s/kernova/v1/Colour.ttf becomes kernova_Colour.ttf.
    const fs::path copy = cacheFolder() / "kernova_Colour.ttf";
    EXPECT_EQ(readBytes(copy), fixtureBytes("generated/colr-cpal.ttf"));
    // The second look uses the copy.
    EXPECT_EQ(resolve(url), copy.string());
    EXPECT_EQ(server->requestCount("/static/s/kernova/v1/Colour.ttf"), 1);
}

TEST_F(RemoteFont, TwoLooksAtOneAddressAtOnceFetchItOnce)
{
    Route slow = serving(fontBody());
    // The delay keeps the first request open while the second thread starts. Without it the first
    // could finish early, and a count of 1 would show no more than reuse of the cached copy.
    slow.delayMs = 300;
    server->route("/static/s/fam/Slow.ttf", slow);
    const std::string url = server->base().toStdString() + "/static/s/fam/Slow.ttf";
    std::string first, second;
    std::thread a([&] { first = FontDoctorEngine::resolveRemoteFontFile(url); });
    std::thread b([&] { second = FontDoctorEngine::resolveRemoteFontFile(url); });
    a.join();
    b.join();
    EXPECT_EQ(first, (cacheFolder() / "fam_Slow.ttf").string());
    EXPECT_EQ(second, first);
    EXPECT_EQ(server->requestCount("/static/s/fam/Slow.ttf"), 1);
}

TEST_F(RemoteFont, AnEncodedClimbOutOfTheCacheStaysInsideUnderACleanName)
{
    // %2F is an encoded slash. In the stored name each % turns into an underscore, so ..%2F..%2Fx
    // becomes .._2F.._2Fx, a single path component whose dots cannot climb.
    const QString target = "/static/s/fam/..%2F..%2Fx";
    server->route(target, serving(fontBody()));
    const std::string local = resolve(server->base().toStdString() + target.toStdString());
    EXPECT_EQ(local, (cacheFolder() / "fam_.._2F.._2Fx").string());
    EXPECT_TRUE(fs::is_regular_file(local));
    // Nothing landed beside the cache folder or above it.
    EXPECT_FALSE(fs::exists(cacheFolder().parent_path() / "x"));
    EXPECT_FALSE(fs::exists(cacheFolder().parent_path().parent_path() / "x"));
}

TEST_F(RemoteFont, OnlyHttpsAddressesOnTheGoogleHostsAreFetched)
{
    server->route("/static/s/fam/Font.ttf", serving(fontBody()));
    const std::string onHost = "/static/s/fam/Font.ttf";
    const std::string plain = "http://127.0.0.1:" + std::to_string(server->port()) + onHost;
    // Right scheme, host and port, but a path outside /static/. It is served too, so a fetch would
    // succeed and show up in the request count.
    const std::string elsewhere = "https://127.0.0.1:" + std::to_string(server->port()) + "/elsewhere/Font.ttf";
    server->route("/elsewhere/Font.ttf", serving(fontBody()));
    for (const std::string& url : {plain, elsewhere}) {
        EXPECT_EQ(resolve(url), url);
        EXPECT_EQ(diagnoseOff(url).status, "CLOUD_REMOTE_ASSET");
    }
    EXPECT_EQ(server->requests().size(), 0);
}

TEST_F(RemoteFont, ADownloadThatIsNotAFontIsNotKept)
{
    server->route("/static/s/fam/Page.ttf", serving(QByteArray(4000, '<')));
    const std::string url = server->base().toStdString() + "/static/s/fam/Page.ttf";
    EXPECT_EQ(resolve(url), url);
    EXPECT_TRUE(fs::is_empty(cacheFolder()));
}

TEST_F(RemoteFont, LocalPathsAreReturnedUnchanged)
{
    EXPECT_EQ(resolve("/some/font.ttf"), "/some/font.ttf");
    EXPECT_EQ(resolve("HTTPS://example/font.ttf"), "HTTPS://example/font.ttf");
}

}  // namespace
}  // namespace Kernova::Test
