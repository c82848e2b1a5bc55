/*
 * Runs the metadata check and the batch download against the local test server, then compares the
 * outcome, the counts and the files left behind. Routes are registered before the call that needs
 * them, and a font path without a route is a download that fails. The calls go through
 * offGuiThread, and their results are read after it returns.
 */
#include "google/GoogleBatchDownload.h"
#include "google/GoogleCatalog.h"
#include "google/GoogleOnlineSync.h"
#include "tests/google/GoogleTestSupport.h"

#include <QMutex>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// A metadata reply of exactly `size` bytes listing `families` families.
QByteArray metadataOfSize(int size, int families)
{
    QByteArray list;
    for (int i = 0; i < families; ++i)
        list += (i ? "," : "") + QByteArray(R"({"family":"Fam )") + QByteArray::number(i) + R"(","fonts":{"400":{}}})";
    QByteArray doc = R"({"familyMetadataList":[)" + list + R"(],"pad":")";
    // Pads to the exact length; the 2 held back are the closing quote and brace. An entry with its
    // comma takes at most 41 bytes, so 4000 families stay under 164000 and fit in 200000. The size
    // must leave room for the list.
    doc += QByteArray(size - doc.size() - 2, 'p');
    doc += "\"}";
    return doc;
}

// Both fixtures add nothing to GoogleTest; they only split the tests into two suites.
class SyncTest : public GoogleTest {};
class BatchTest : public GoogleTest {};

}  // namespace

TEST_F(SyncTest, ReplyMustBeLargerThanTheLimit)
{
    struct Case {
        int size;
        Google::MetadataCheck outcome;
    };
    // The limit itself is still refused: 50000 bytes fail and 50001 pass, with the same three
    // families listed.
    for (const Case& c : {Case{50000, Google::MetadataCheck::DownloadFailed}, Case{50001, Google::MetadataCheck::Synced}}) {
        server->route("/meta/metadata/fonts", ok(metadataOfSize(c.size, 3)));
        Google::MetadataCheckResult result;
        offGuiThread([&] { result = Google::checkGoogleMetadataOnline(); });
        EXPECT_EQ(result.outcome, c.outcome) << c.size;
        EXPECT_EQ(result.familyCount, c.outcome == Google::MetadataCheck::Synced ? 3u : 0u);
        EXPECT_FALSE(QFileInfo::exists(Google::metadataTempPath()));
    }
}

TEST_F(SyncTest, SuccessfulCheckStoresTheNewList)
{
    // The five bytes before the JSON have to be skipped before the 4000 families can be counted.
    QByteArray reply = ")]}'\n" + metadataOfSize(200000, 4000);
    server->route("/meta/metadata/fonts", ok(reply));
    Google::MetadataCheckResult result;
    offGuiThread([&] { result = Google::checkGoogleMetadataOnline(); });
    ASSERT_EQ(result.outcome, Google::MetadataCheck::Synced);
    EXPECT_EQ(result.familyCount, 4000u);
    EXPECT_TRUE(result.catalogueWritten);
    // Forgets the family names held so far, so that the lookup below has to reflect the list just
    // stored.
    Google::resetGoogleCatalogFamilies();
    EXPECT_TRUE(Google::isGoogleCatalogFamily("Fam 3999"));
    const auto load = Google::loadGoogleCatalog();
    ASSERT_EQ(load.rows.size(), 4000u);
    // "Fam 0" loses its space in the address, and the folder is lower case as well:
    // fam0/Fam0-Regular.ttf.
    EXPECT_EQ(load.rows[0].filePath, (server->base() + "/raw/google/fonts/main/ofl/fam0/Fam0-Regular.ttf").toStdString());
    Google::resetGoogleCatalogFamilies();
}

TEST_F(SyncTest, ReplyThatIsNotMetadataChangesNothing)
{
    // 60002 bytes of valid JSON, above the size limit, so it is the content that gets refused and
    // not the length.
    server->route("/meta/metadata/fonts", ok("[" + QByteArray(60000, ' ') + "]"));
    Google::MetadataCheckResult result;
    offGuiThread([&] { result = Google::checkGoogleMetadataOnline(); });
    EXPECT_EQ(result.outcome, Google::MetadataCheck::NotMetadata);
    EXPECT_FALSE(QFileInfo::exists(Google::storedCatalogPath()));
    EXPECT_FALSE(QFileInfo::exists(Google::metadataTempPath()));
}

TEST_F(BatchTest, TenFamiliesWithTwoFailuresReportEightOfTen)
{
    QList<Google::GoogleBatchTask> tasks;
    for (int i = 0; i < 10; ++i) {
        const QString f = QStringLiteral("Fam%1").arg(i);
        const QString file = "ofl/" + f.toLower() + "/" + f + "-Regular.ttf";
        // Families 3 and 7 get no route, which makes them the two failures.
        if (i != 3 && i != 7)
            server->route("/raw/google/fonts/main/" + file, ok(validFontBytes()));
        tasks.append({f, cdnUrl(file), cdnUrl(file), "Regular"});
    }
    // Downloads may overlap, so the callbacks lock before they touch the shared list and counter.
    QMutex mutex;
    QStringList downloaded;
    int lastHandled = 0;
    Google::GoogleBatchCallbacks callbacks;
    callbacks.onDownloaded = [&](const Google::GoogleBatchTask& t, const QString&) {
        QMutexLocker lock(&mutex);
        downloaded.append(t.family + "/" + t.style);
    };
    callbacks.onProgress = [&](int n, int, double, const QString&) {
        QMutexLocker lock(&mutex);
        // Keeps the highest count, since progress calls may not arrive in order.
        lastHandled = std::max(lastHandled, n);
    };
    std::atomic<bool> cancel{false};
    Google::GoogleBatchResult result;
    offGuiThread([&] { result = Google::runGoogleBatchDownload(tasks, cancel, callbacks); });
    EXPECT_EQ(result.message, "Offline sync completed: 8 of 10 Google Fonts downloaded.");
    EXPECT_TRUE(result.success);
    EXPECT_EQ(downloaded.size(), 8);
    EXPECT_FALSE(downloaded.contains("Fam3/Regular"));
    // Failures count as handled too: 8 fetched and 2 failed make 10.
    EXPECT_EQ(lastHandled, 10);
    EXPECT_LE(server->maxInFlight(), 4);

    // A second run finds everything fetched and retries only the two failures.
    server->resetCounters();
    Google::clearAllFailedDownloads();
    offGuiThread([&] { result = Google::runGoogleBatchDownload(tasks, cancel, callbacks); });
    EXPECT_EQ(result.total, 2);
}

TEST_F(BatchTest, AllCachedOnlyWhenTrue)
{
    std::atomic<bool> cancel{false};
    Google::GoogleBatchResult result;
    // An empty task list must not pass for "everything is cached".
    offGuiThread([&] { result = Google::runGoogleBatchDownload({}, cancel, {}); });
    EXPECT_EQ(result.outcome, Google::GoogleBatchOutcome::CatalogueUnreadable);
    EXPECT_FALSE(result.success);

    ASSERT_TRUE(Google::ensureCacheDirectory());
    QFile cached(cacheFile("Alpha-Regular.ttf"));
    ASSERT_TRUE(cached.open(QIODevice::WriteOnly));
    cached.write(validFontBytes());
    // Closing flushes the bytes, so the batch sees the whole file.
    cached.close();
    QStringList marked;
    Google::GoogleBatchCallbacks callbacks;
    // No lock is needed here, as the single task gives a single call.
    callbacks.onCached = [&](const Google::GoogleBatchTask& t, const QString&) { marked.append(t.family); };
    offGuiThread([&] {
        result = Google::runGoogleBatchDownload({{"Alpha", cdnUrl("ofl/alpha/Alpha-Regular.ttf"), {}, "Regular"}},
                                                cancel, callbacks);
    });
    EXPECT_EQ(result.message, "All Google Fonts are already cached locally.");
    EXPECT_EQ(marked, QStringList({"Alpha"}));
    EXPECT_TRUE(server->requests().isEmpty());
}
