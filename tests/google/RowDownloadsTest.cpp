/*
 * Checks how a catalogue row finds a font file already on disk, and how a retry clears its failed
 * downloads. The lookup tests first fill the cache folder through putInCache, then ask for a copy
 * by address, family and style. The retry test lets a download fail for real and follows its
 * failure count from 1 back to 0.
 */
#include "google/GoogleRowDownloads.h"
#include "tests/google/GoogleTestSupport.h"

using namespace Kernova;
using namespace Kernova::Test;

namespace {

class RowDownloadsTest : public GoogleTest {
protected:
    // Returns the path the lookups are expected to give back. The file closes when f goes out of
    // scope, so the bytes are written before the caller goes on.
    QString putInCache(const QString& name, const QByteArray& bytes)
    {
        Google::ensureCacheDirectory();
        QFile f(cacheFile(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return cacheFile(name);
    }
};

}  // namespace

TEST_F(RowDownloadsTest, EachStyleFindsOnlyItsOwnFile)
{
    const QString url = cdnUrl("ofl/alpha/Alpha[wght].ttf");
    const QString bold = putInCache("Alpha-Bold.ttf", validFontBytes());
    putInCache("Alpha-Light.ttf", QByteArray(7999, 'x'));  // too small to count
    EXPECT_EQ(Google::usableLocalCopy(url, url, "Alpha", "Bold"), bold);
    EXPECT_TRUE(Google::usableLocalCopy(url, url, "Alpha", "Regular").isEmpty());  // activating Bold is not Regular
    EXPECT_TRUE(Google::usableLocalCopy(url, url, "Alpha", "Light").isEmpty());
    // Without an address there is no answer, even though Alpha-Bold.ttf is in the cache.
    EXPECT_TRUE(Google::usableLocalCopy({}, {}, "Alpha", "Bold").isEmpty());
}

TEST_F(RowDownloadsTest, ExistingFileOfARow)
{
    const QString url = cdnUrl("ofl/alpha/Alpha-Regular.ttf");
    const QString regular = putInCache("Alpha-Regular.ttf", validFontBytes());
    // Has the same file name as the cached font, so only its folder tells the two apart.
    const auto outside = makeTempDir("outside") / "Alpha-Regular.ttf";
    writeTextFile(outside, "not a cached file");
    const QString outsidePath = QString::fromStdString(outside.string());
    struct Case {
        const char* name;
        QString localPath;
        QString filePath;
        QString expected;
    };
    const Case cases[] = {
        {"recordedCopy", regular, url, regular},
        {"cachedByName", {}, url, regular},
        {"goneCopyFallsBackToCache", cacheFile("gone.ttf"), url, regular},
        {"localPathOutsideCacheRefused", outsidePath, outsidePath, {}},
    };
    for (const Case& c : cases) {
        // Alpha would be answered from the cache by name. Beta has no file there, so an empty
        // result shows that the outside path was not used.
        const QString family = QString(c.name) == "localPathOutsideCacheRefused" ? "Beta" : "Alpha";
        EXPECT_EQ(Google::existingRowFile(c.localPath, c.filePath, {}, family, "Regular"), c.expected) << c.name;
    }
}

TEST_F(RowDownloadsTest, RetryForgetsTheFailuresOfTheRow)
{
    const QString url = cdnUrl("ofl/gamma/Gamma-Regular.ttf");
    QString first;
    offGuiThread([&] { first = Google::resolveFontPath(url, url, "Gamma", "Regular"); });
    EXPECT_TRUE(first.isEmpty());
    // Failures are counted under the normalised address, so the test has to look them up by that
    // and not by the address it passed in.
    const QString normalised = Google::normalisedDownloadUrl(url, "Gamma", "Regular");
    EXPECT_EQ(Google::failedDownloadCount(normalised), 1);
    // Takes the address as the row has it and still has to clear the count kept under the
    // normalised one.
    Google::forgetFailuresForRetry(url, url, "Gamma");
    EXPECT_EQ(Google::failedDownloadCount(normalised), 0);
    EXPECT_EQ(Google::downloadFinishedToast("Gamma", false), "Failed to download Gamma");
    EXPECT_EQ(Google::downloadStatusText("Gamma"), "Downloading Google Font: Gamma...");
}
