/*
 * Tests how a font request is turned into a file in the cache. A request tries the cache first,
 * then the raw host, then the CDN, and what arrives must pass the font check before it gets a name
 * in the cache. The tests set routes on the loopback server and afterwards look at three things:
 * the returned path, the recorded requests and the files left in the cache. Failure counts are
 * kept per address across calls, and the fixture clears them so that tests do not affect each
 * other.
 */
#include "google/FontFileCheck.h"
#include "google/GoogleFontResolver.h"
#include "tests/google/GoogleTestSupport.h"

#include <thread>
#include <vector>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// Gives the resolver tests a synchronous call that returns an empty string when no file could be
// obtained.
class ResolverTest : public GoogleTest {
protected:
    // Runs off the GUI thread because transfers are refused there, which would make any request
    // that needs the network come back empty. The result is written through a reference, so the
    // helper has to finish before out is returned.
    QString resolve(const QString& url, const QString& alt, const QString& family, const QString& style)
    {
        QString out;
        offGuiThread([&] { out = Google::resolveFontPath(url, alt, family, style); });
        return out;
    }
};

}  // namespace

TEST_F(ResolverTest, CachedNamedFileIsUsedWithoutARequest)
{
    ASSERT_TRUE(Google::ensureCacheDirectory());
    QFile named(cacheFile("Roboto-Bold.ttf"));
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    named.write(validFontBytes());
    // Closing writes the buffered bytes to disk before the resolver looks at the file.
    named.close();
    // The address names the Regular file while the request is for Bold. The cached file is found
    // by family and style, so the address plays no part.
    const QString path = resolve(cdnUrl("ofl/roboto/Roboto-Regular.ttf"), {}, "Roboto", "Bold");
    EXPECT_EQ(path, cacheFile("Roboto-Bold.ttf"));
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(ResolverTest, RawFailureFallsBackToTheCdnAndNamesTheFile)
{
    // Only the CDN has a route, so the request to the raw host fails and the fallback is used. The
    // file name is Bold although the given address says Regular, because the address is first
    // rewritten for the style.
    server->route(cdnTarget("ofl/roboto/Roboto-Bold.ttf"), ok(validFontBytes()));
    const QString path = resolve(cdnUrl("ofl/roboto/Roboto-Regular.ttf"), {}, "Roboto", "Bold");
    EXPECT_EQ(path, cacheFile("Roboto-Bold.ttf"));
    // The raw-file host first, for the style's own file, then the mirror.
    EXPECT_EQ(server->requests(),
              QStringList({rawTarget("ofl/roboto/Roboto-Bold.ttf"), cdnTarget("ofl/roboto/Roboto-Bold.ttf")}));
    EXPECT_EQ(cacheEntries(), QStringList({"Roboto-Bold.ttf"}));  // no temporary file left
}

TEST_F(ResolverTest, HtmlErrorPageIsRejectedAndCounted)
{
    // More than 5000 bytes, so the page is well above the size limits and is refused for its
    // content alone.
    QByteArray page = "<!DOCTYPE html><html><body>";
    page.append(QByteArray(5000, 'p'));
    server->route(rawTarget("ofl/molly/Molly-Regular.ttf"), ok(page));
    server->route(cdnTarget("ofl/molly/Molly-Regular.ttf"), ok(page));
    const QString url = cdnUrl("ofl/molly/Molly-Regular.ttf");
    EXPECT_TRUE(resolve(url, {}, "Molly", "Regular").isEmpty());
    // Failures are counted under the raw-host address, not the CDN address passed in. Both hosts
    // were tried, yet the count is 1: it rises once per resolution and not once per request.
    const QString normalised = server->base() + "/raw/google/fonts/main/ofl/molly/Molly-Regular.ttf";
    EXPECT_EQ(Google::failedDownloadCount(normalised), 1);
    EXPECT_TRUE(cacheEntries().isEmpty());
}

TEST_F(ResolverTest, EightFailuresStopFurtherRequestsUntilForgotten)
{
    const QString url = server->base() + "/raw/google/fonts/main/ofl/x/X-Regular.ttf";
    // No route is set, so each round fails on the network. After the eighth the address is given
    // up, and the ninth call returns empty without adding to the request count.
    for (int i = 0; i < Google::kFailureThreshold; ++i)
        EXPECT_TRUE(resolve(url, {}, "X", "Regular").isEmpty());
    EXPECT_EQ(Google::failedDownloadCount(url), 8);
    const int before = int(server->requests().size());
    EXPECT_TRUE(resolve(url, {}, "X", "Regular").isEmpty());
    EXPECT_EQ(server->requests().size(), before);  // skipped without network

    // Forgetting goes by family name, while the counts go by address. The same address can then be
    // fetched at once.
    Google::clearFailedDownloads("X");
    server->route(rawTarget("ofl/x/X-Regular.ttf"), ok(validFontBytes()));
    EXPECT_EQ(resolve(url, {}, "X", "Regular"), cacheFile("X-Regular.ttf"));
}

TEST_F(ResolverTest, RemoteDataNeverNamesALocalFile)
{
    // The local file holds a real font, so a refusal can only come from where it lies and not from
    // what it contains.
    const auto outside = makeTempDir("outside") / "font.ttf";
    writeTextFile(outside, std::string(validFontBytes().constData(), std::size_t(validFontBytes().size())));
    const QString local = QString::fromStdString(outside.string());
    EXPECT_TRUE(resolve(local, {}, "Roboto", "Regular").isEmpty());
    EXPECT_TRUE(resolve("https://evil.example/font.ttf", {}, "Roboto", "Regular").isEmpty());
    // The purely local lookup applies the same rule: a path outside the cache is not returned even
    // though the file exists.
    EXPECT_TRUE(Google::resolveLocalFontFile(local, {}, {}, {}).isEmpty());
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(ResolverTest, EmptyFamilyTakesTheFontsOwnNames)
{
    // With neither family nor style given, the cache name is built from the names stored inside
    // the downloaded font, here "DejaVu Sans Mono" and "Bold".
    server->route(rawTarget("ofl/anon/file.ttf"), ok(validFontBytes()));
    const QString path = resolve(server->base() + "/raw/google/fonts/main/ofl/anon/file.ttf", {}, {}, {});
    EXPECT_EQ(path, cacheFile("DejaVu Sans Mono-Bold.ttf"));
}

TEST_F(ResolverTest, FileServedByAddressNeverReplacesAnotherFamilysCopy)
{
    // The cache already holds a copy under the name the served font gives itself.
    ASSERT_TRUE(Google::ensureCacheDirectory());
    // The extra bytes make the existing copy differ from the served font, so an overwrite would
    // show when the file is read back.
    const QByteArray theirs = validFontBytes() + QByteArray("their own copy");
    {
        QFile existing(cacheFile("DejaVu Sans Mono-Bold.ttf"));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write(theirs);
    }
    const QString url = server->base() + "/raw/google/fonts/main/ofl/anon/file.ttf";
    server->route(rawTarget("ofl/anon/file.ttf"), ok(validFontBytes()));
    const QString path = resolve(url, {}, {}, {});
    // The name taken from the font is already in use, so the file is stored under the hash of its
    // address and both copies remain.
    EXPECT_EQ(path, cacheFile(Google::hashFileName(url)));
    QFile kept(cacheFile("DejaVu Sans Mono-Bold.ttf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), theirs);
}

TEST_F(ResolverTest, SimultaneousResolutionsShareOneDownload)
{
    Route r = ok(validFontBytes());
    // Keeps the first download running long enough for the other threads to arrive while it is in
    // progress. Without the delay they might simply find the finished file.
    r.delayMs = 300;
    server->route(rawTarget("ofl/roboto/Roboto-Bold.ttf"), r);
    const QString url = cdnUrl("ofl/roboto/Roboto-Bold.ttf");
    // Sized in advance, so each thread writes to its own element and nothing is moved while they
    // run. The results are read only after all threads are joined.
    std::vector<QString> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&] { result = Google::resolveFontPath(url, {}, "Roboto", "Bold"); });
    for (auto& t : threads)
        t.join();
    for (const QString& result : results)
        EXPECT_EQ(result, cacheFile("Roboto-Bold.ttf"));
    EXPECT_EQ(server->requestCount(rawTarget("ofl/roboto/Roboto-Bold.ttf")), 1);
    EXPECT_EQ(cacheEntries(), QStringList({"Roboto-Bold.ttf"}));
}

TEST_F(ResolverTest, AddressUsedForAStyle)
{
    // Paths are relative to the repository root. The test adds the CDN prefix to the input and the
    // raw prefix to the expected value.
    struct Case {
        const char* file;
        const char* family;
        const char* style;
        const char* expected;
    };
    // For an upright style the italic variable file is replaced by the roman one, and for "Light
    // Italic" it is kept. Roboto-Regular becomes Roboto-Bold for Bold, while the Open Sans address
    // keeps its file name for the same style.
    const Case cases[] = {
        {"ofl/adventpro/AdventPro-Italic[wdth,wght].ttf", "Advent Pro", "Light", "ofl/adventpro/AdventPro[wdth,wght].ttf"},
        {"ofl/adventpro/AdventPro-Italic[wdth,wght].ttf", "Advent Pro", "Light Italic",
         "ofl/adventpro/AdventPro-Italic[wdth,wght].ttf"},
        {"apache/roboto/Roboto-Regular.ttf", "Roboto", "Bold", "apache/roboto/Roboto-Bold.ttf"},
        {"ofl/opensans/OpenSans-Regular.ttf", "Open Sans", "Bold", "ofl/opensans/OpenSans-Regular.ttf"},
    };
    const QString raw = server->base() + "/raw/google/fonts/main/";
    for (const Case& c : cases)
        EXPECT_EQ(Google::normalisedDownloadUrl(cdnUrl(c.file), c.family, c.style), raw + c.expected) << c.file;
}

TEST(FontFileCheck, AcceptsFontsAndRefusesTheRest)
{
    const auto dir = makeTempDir("check");
    // The file object is destroyed on return, which flushes and closes it, so the check that
    // follows reads the complete content.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = QString::fromStdString((dir / name).string());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    };
    const auto fixture = [](const char* rel) {
        QFile f(QString::fromStdString(fixturePath(rel).string()));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    QByteArray woff2 = "wOF2";
    // Four signature bytes and 2044 zeros make 2048 bytes. This is accepted, so for this format
    // the signature and size suffice and the content is not unpacked.
    woff2.append(QByteArray(2044, '\0'));
    QByteArray html = "<!DOCTYPE html>";
    html.append(QByteArray(4000, ' '));
    // The start of a real font cut to 1023 bytes: the signature is right, but the file is too
    // short.
    QByteArray tiny = validFontBytes().left(1023);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool valid;
    };
    // Size and signature are not enough for the last two cases. One has a table reaching past the
    // end of the file, and the other is a real font cut at 4096 bytes, so its tables point at data
    // that is gone.
    const Case cases[] = {
        {"real.ttf", validFontBytes(), true},
        {"cff.otf", fixture("fonts/Cantarell-Regular.otf"), true},
        {"collection.ttc", fixture("generated/collection.ttc"), true},
        {"woff2.woff2", woff2, true},
        {"html.ttf", html, false},
        {"tiny.ttf", tiny, false},
        {"past-end.ttf", fixture("generated/table-past-end.ttf"), false},
        {"truncated.ttf", validFontBytes().left(4096), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Google::isValidFontFile(write(c.name, c.bytes)), c.valid) << c.name;
}
