// Google Fonts families in the specimen provider, against a loopback server
// standing in for every Google host: a micro subset first, the provider's
// own download queue when that fails, and the queue stopped with the provider.
#include "google/GoogleEndpoints.h"
#include "google/GoogleFontCache.h"
#include "google/GoogleFontResolver.h"
#include "google/MicroSubset.h"
#include "render/FontColorImageProvider.h"
#include "render/SpecimenDatabase.h"
#include "tests/google/LoopbackServer.h"
#include "tests/render/ProviderTestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

const QString kFamily = QStringLiteral("Far Sans");

Route answer(int status, const QByteArray& body)
{
    Route r;
    r.status = status;
    r.body = body;
    return r;
}

// Makes a value fit for the query part of an id, where a bare & or space in it could be misread:
// "Far Sans" becomes Far%20Sans.
QString enc(const QString& s)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

// Gives a test its own home, server, database and provider, with one Google family as row 0 of a
// fake catalogue. Tests first choose what the server answers, then call request(), and judge the
// outcome by the server's requests, the catalogue's notices and the paths the renderer was given.
class ProviderGoogleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        redirectHome(makeTempDir("providergoogle"));
        server = std::make_unique<LoopbackServer>();
        pointGoogleEndpointsAt(*server);
        // These records of failures belong to the process and not to the fixture, so a refusal in
        // one test would otherwise carry over into the next.
        Google::clearAllFailedDownloads();
        Google::clearMicroSubsetFailures();
        db = std::make_unique<SpecimenDatabase>(makeTempDir("providergoogledb"));
        ASSERT_TRUE(db->initialize());
        provider = std::make_unique<FontColorImageProvider>(&catalog, db.get(), renderer.function());

        // Row 0: a catalogue family known only by its file's address.
        SpecimenFontRow row;
        row.family = kFamily;
        row.style = QStringLiteral("Regular");
        row.filePath = server->base() + fileTarget();
        row.remoteUrl = row.filePath;
        row.isGoogle = true;
        catalog.rows.insert(0, row);
    }
    void TearDown() override
    {
        // The provider goes first, because its download worker may still be talking to the server
        // and reporting to the catalogue. The endpoints are restored last, since until then they
        // point at a server that is gone.
        provider.reset();
        server.reset();
        Google::GoogleEndpoints::reloadFromSettings();
    }

    static QString fileTarget() { return QStringLiteral("/raw/google/fonts/main/ofl/farsans/FarSans-Regular.ttf"); }

    // The CSS interface answers with a font on the static host.
    void serveSubset()
    {
        Route css;
        css.body = "@font-face { font-family: 'Far Sans'; src: url(http://127.0.0.1:{PORT}/static/s/farsans/v1/"
                   "subset.ttf) format('truetype'); }";
        server->route(QStringLiteral("/css/css2"), css);
        Route font;
        font.body = validFontBytes();
        server->route(QStringLiteral("/static/s/farsans/v1/subset.ttf"), font);
    }
    void refuseSubset() { server->route(QStringLiteral("/css/css2"), answer(400, "bad request")); }
    void serveFile(int delayMs = 0)
    {
        Route font;
        font.body = validFontBytes();
        font.delayMs = delayMs;
        server->route(fileTarget(), font);
    }

    QImage request(const QString& id)
    {
        return onWorker([&] { return provider->requestImage(id, nullptr, QSize()); });
    }

    // Notices come from the download worker at a time of its own, so they are waited for and not
    // checked at once.
    bool noticed(const QString& text)
    {
        return waitFor([&] { return catalog.notices().contains(text); });
    }

    // Members are destroyed in reverse order, so the provider, declared last, never outlives the
    // database, catalogue and renderer it was given.
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<SpecimenDatabase> db;
    FakeCatalog catalog;
    FakeRenderer renderer;
    std::unique_ptr<FontColorImageProvider> provider;
};

TEST_F(ProviderGoogleTest, AnUndownloadedRowIsDrawnFromAMicroSubsetOfItsText)
{
    // The whole file is on offer as well, so the count of 0 for it below shows a choice and not a
    // lack.
    serveSubset();
    serveFile();
    const QImage image = request(QStringLiteral("0?t=Hello&h=48"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.height(), 48);

    // The name is worked out from family, style and text, so the test can find the provider's file
    // without being told its path.
    const QString subset = Google::cacheDirectory() + "/" + Google::microSubsetFileName(kFamily, "Regular", "Hello");
    EXPECT_TRUE(QFileInfo(subset).isFile());
    EXPECT_EQ(renderer.paths(), QStringList{subset});
    // The subset asked for the request's text; the whole file was not fetched.
    ASSERT_FALSE(server->requests().isEmpty());
    EXPECT_TRUE(server->requests().first().contains("text=Hello")) << server->requests().first().toStdString();
    EXPECT_EQ(server->requestCount(fileTarget()), 0);
    EXPECT_TRUE(catalog.notices().isEmpty()) << catalog.notices().join("; ").toStdString();

    // The same text again: from memory, nothing more asked of the server.
    const int asked = int(server->requests().size());
    EXPECT_FALSE(request(QStringLiteral("0?t=Hello&h=48")).isNull());
    EXPECT_EQ(server->requests().size(), asked);
}

TEST_F(ProviderGoogleTest, WithoutASubsetTheQueueFetchesTheFamilyOnceAndItIsDrawnFromItsFile)
{
    refuseSubset();
    // The delay of 300 ms keeps the transfer running while the ten requests arrive; they get no
    // picture and must not start transfers of their own.
    serveFile(300);
    // Asked again and again while the download runs: one transfer.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(request(QStringLiteral("0?t=Hello&h=48")).isNull());
    ASSERT_TRUE(noticed("finished " + kFamily + " 1")) << catalog.notices().join("; ").toStdString();
    EXPECT_EQ(server->requestCount(fileTarget()), 1);
    EXPECT_EQ(renderer.calls(), 0);

    const QStringList notices = catalog.notices();
    EXPECT_EQ(notices.first(), "started " + kFamily);
    QString downloaded;
    // The notice reads "file Far Sans 0 <path>". The family name holds a space, so the path begins
    // at field 4, counted from 0, and taking the rest of the string keeps any spaces in the path.
    for (const QString& n : notices) {
        if (n.startsWith("file " + kFamily + " 0 "))
            downloaded = n.section(' ', 4);
    }
    ASSERT_TRUE(QFileInfo(downloaded).isFile()) << notices.join("; ").toStdString();

    // The catalogue records the file on the row; the view asks again.
    catalog.rows[0].localPath = downloaded;
    catalog.rows[0].isDownloaded = true;
    const QImage image = request(QStringLiteral("0?t=Hello&h=48"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(renderer.paths(), QStringList{downloaded});
}

TEST_F(ProviderGoogleTest, AFailedDownloadIsReportedWithItsRowAndFamily)
{
    refuseSubset();
    server->route(fileTarget(), answer(404, "not here"));
    // This id names the family and no row, which is why the failure is reported for row -1. The
    // closing 0 of the "finished" notice stands for failure, where a success has 1.
    EXPECT_TRUE(request(QStringLiteral("path?fam=") + enc(kFamily) + "&t=Hello").isNull());
    ASSERT_TRUE(noticed("finished " + kFamily + " 0")) << catalog.notices().join("; ").toStdString();
    EXPECT_TRUE(catalog.notices().contains("failed -1 " + kFamily)) << catalog.notices().join("; ").toStdString();
}

TEST_F(ProviderGoogleTest, ColourFamiliesSkipTheSubset)
{
    // The subset would be served if asked for, so the absence of a /css/ request comes from the
    // colour flag set on the row.
    serveSubset();
    serveFile();
    catalog.rows[0].isColor = true;
    EXPECT_TRUE(request(QStringLiteral("0?t=Hello&h=48")).isNull());
    ASSERT_TRUE(noticed("finished " + kFamily + " 1"));
    for (const QString& r : server->requests())
        EXPECT_FALSE(r.startsWith("/css/")) << r.toStdString();
}

TEST_F(ProviderGoogleTest, TheQueueIsStoppedBeforeTheProviderGoes)
{
    refuseSubset();
    serveFile(60000);  // ten times the bound below
    EXPECT_TRUE(request(QStringLiteral("0?t=Hello")).isNull());
    ASSERT_TRUE(noticed("started " + kFamily));
    // Waits until the server has the request, so that the provider is destroyed during a live
    // transfer and not while the download is still queued.
    ASSERT_TRUE(waitFor([&] { return server->requestCount(fileTarget()) == 1; }));

    QElapsedTimer clock;
    clock.start();
    provider.reset();
    // The transfer was cancelled, not waited out, and the worker had
    // finished reporting before the provider was gone.
    EXPECT_LT(clock.elapsed(), 6000);
    const QStringList notices = catalog.notices();
    // Looked up directly and not through noticed(): the notice has to be there already when the
    // destructor returns.
    EXPECT_TRUE(notices.contains("finished " + kFamily + " 0")) << notices.join("; ").toStdString();
}

TEST_F(ProviderGoogleTest, PlainHttpAddressesAreTakenOnlyOnTheConfiguredHosts)
{
    serveSubset();
    // This is a loopback address too, but not the configured host, so it must be refused before
    // any request is made. The same kind of address on the test server's own host gives a picture,
    // drawn from the subset, as the file itself is not served here.
    const QString elsewhere = QStringLiteral("http://127.0.0.2:1/fonts/FarSans-Regular.ttf");
    EXPECT_TRUE(request(QStringLiteral("path?path=") + enc(elsewhere) + "&t=Hello").isNull());
    EXPECT_TRUE(server->requests().isEmpty());
    EXPECT_FALSE(request(QStringLiteral("path?path=") + enc(server->base() + fileTarget()) + "&t=Hello&h=30")
                     .isNull())
        << server->requests().join("; ").toStdString();
}

TEST_F(ProviderGoogleTest, TheSwitchOffGivesGoogleFamiliesNoPictureAndNoTransfer)
{
    // Both routes would succeed, so an empty list of requests shows that the switch stopped the
    // provider before it reached the network.
    serveSubset();
    serveFile();
    catalog.googleEnabled = false;
    EXPECT_TRUE(request(QStringLiteral("0?t=Hello")).isNull());
    EXPECT_TRUE(server->requests().isEmpty());
}

}  // namespace
