#include "render/FontColorImageProvider.h"
#include "render/SpecimenDatabase.h"
#include "render/SpecimenRenderCall.h"
#include "tests/render/ProviderTestSupport.h"
#include "tests/render/TestSpecimenEngines.h"
#include "tests/support/TestLimits.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using Kernova::Test::testSpecimenEngines;

using namespace Kernova;
using namespace Kernova::Test;

namespace {

QString enc(const QString& s)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeTempDir("provider");
        db = std::make_unique<SpecimenDatabase>(folder);
        ASSERT_TRUE(db->initialize());
        provider = std::make_unique<FontColorImageProvider>(&catalog, db.get(), renderer.function());
    }

    QImage request(const QString& id, QSize requested = QSize(), QSize* size = nullptr)
    {
        return onWorker([&] { return provider->requestImage(id, size, requested); });
    }

    // As the engine asks: a response, waited for on this thread's loop.
    QImage answer(const QString& id)
    {
        std::unique_ptr<QQuickImageResponse> response(provider->requestImageResponse(id, QSize()));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        if (!finished.wait(Limits::kAnswerMs))
            return {};
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        return texture ? texture->image() : QImage();
    }

    QString pathId(const QString& extra = QString())
    {
        return QStringLiteral("path?path=") + enc(dejaVu()) + extra;
    }

    std::filesystem::path folder;
    std::unique_ptr<SpecimenDatabase> db;
    FakeCatalog catalog;
    FakeRenderer renderer;
    std::unique_ptr<FontColorImageProvider> provider;
};

TEST_F(ProviderTest, AnEmptyTextGivesATransparentSquareOfTheTargetHeight)
{
    struct Case {
        const char* query;
        int side;
    };
    const Case cases[] = {{"&t=", 72}, {"&t=%20%20&h=30", 30}};
    for (const Case& c : cases) {
        QSize size;
        const QImage image = request(pathId(QString::fromUtf8(c.query)), QSize(), &size);
        ASSERT_EQ(image.size(), QSize(c.side, c.side)) << c.query;
        EXPECT_EQ(size, image.size());
        EXPECT_EQ(countPixels(image, inked), 0);
    }
    EXPECT_EQ(renderer.calls(), 0);
}

TEST_F(ProviderTest, RendersOnceThenAnswersFromMemoryAndStoresPlainSpecimens)
{
    QSize size;
    const QImage first = request(pathId("&t=Hello&h=48"), QSize(), &size);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(size, first.size());
    EXPECT_EQ(first.height(), 48);
    EXPECT_EQ(request(pathId("&t=Hello&h=48")), first);
    EXPECT_EQ(renderer.calls(), 1);
    EXPECT_EQ(db->count(), 1);
}

TEST_F(ProviderTest, VariantsGlyphsAxesAndWrappingStayOutOfTheDatabase)
{
    for (const char* extra : {"&t=A&color=%23ff0000", "&t=A&context=glyph", "&t=A&w=200", "&t=A&axes=wght:700",
                              "&t=A&lh=1.5", "&t=A&ital=1"})
        ASSERT_FALSE(request(pathId(QString::fromUtf8(extra))).isNull()) << extra;
    EXPECT_EQ(db->count(), 0);
    EXPECT_EQ(renderer.calls(), 6);
}

TEST_F(ProviderTest, AfterARestartTheSpecimenComesFromTheDatabase)
{
    const QImage first = request(pathId("&t=Stored&h=40"));
    ASSERT_FALSE(first.isNull());
    provider.reset();
    db->shutdown();
    auto reopened = std::make_unique<SpecimenDatabase>(folder);
    ASSERT_TRUE(reopened->initialize());
    FakeRenderer second;
    FontColorImageProvider restarted(&catalog, reopened.get(), second.function());
    const QImage again = onWorker([&] { return restarted.requestImage(pathId("&t=Stored&h=40"), nullptr, QSize()); });
    EXPECT_EQ(again, first);
    EXPECT_EQ(second.calls(), 0);
}

TEST_F(ProviderTest, LoaderThreadsOpenTheDatabaseOnceItIsThere)
{
    EXPECT_TRUE(waitFor([&] { return provider->loadersPrepared(); }));

    // A provider made before the file is open (as at start-up) prepares
    // when the file opens, and again when it is opened anew.
    SpecimenDatabase later(makeTempDir("providerlater"));
    FontColorImageProvider early(&catalog, &later, renderer.function());
    ASSERT_TRUE(later.initialize());
    EXPECT_TRUE(waitFor([&] { return early.loadersPrepared(); }));
    later.shutdown();
    ASSERT_TRUE(later.initialize());
    EXPECT_TRUE(waitFor([&] { return early.loadersPrepared(); }));
}

TEST_F(ProviderTest, TwoIdenticalRequestsAtOnceRenderOnce)
{
    renderer.hold();
    QImage a, b;
    std::thread first([&] { a = provider->requestImage(pathId("&t=Twice"), nullptr, QSize()); });
    ASSERT_TRUE(waitFor([&] { return renderer.calls() == 1; }));
    std::thread second([&] { b = provider->requestImage(pathId("&t=Twice"), nullptr, QSize()); });
    // Released either way, so both threads can be joined.
    EXPECT_TRUE(waitFor([&] { return provider->waitingRequests() == 1; }));
    renderer.release();
    first.join();
    second.join();
    EXPECT_EQ(renderer.calls(), 1);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a, b);
}

TEST_F(ProviderTest, ABlankRenderingIsAnEmptyAnswerForEveryWaiterAndIsNotKept)
{
    renderer.blank = true;
    renderer.hold();
    QImage a, b;
    std::thread first([&] { a = provider->requestImage(pathId("&t=Blank"), nullptr, QSize()); });
    ASSERT_TRUE(waitFor([&] { return renderer.calls() == 1; }));
    std::thread second([&] { b = provider->requestImage(pathId("&t=Blank"), nullptr, QSize()); });
    // Released either way, so both threads can be joined.
    EXPECT_TRUE(waitFor([&] { return provider->waitingRequests() == 1; }));
    renderer.release();
    first.join();
    second.join();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(db->count(), 0);
    renderer.blank = false;
    EXPECT_FALSE(request(pathId("&t=Blank")).isNull());
    EXPECT_EQ(renderer.calls(), 2);
}

TEST_F(ProviderTest, TheMainThreadOnlyReadsMemory)
{
    EXPECT_TRUE(provider->requestImage(pathId("&t=Main"), nullptr, QSize()).isNull());
    EXPECT_EQ(renderer.calls(), 0);
    const QImage rendered = request(pathId("&t=Main"));
    ASSERT_FALSE(rendered.isNull());
    EXPECT_EQ(provider->requestImage(pathId("&t=Main"), nullptr, QSize()), rendered);
    EXPECT_EQ(renderer.calls(), 1);
}

TEST_F(ProviderTest, RowsDriveTextCasingWeightAndGoogleState)
{
    SpecimenFontRow local;
    local.family = QStringLiteral("DejaVu Sans");
    local.style = QStringLiteral("Bold");
    local.filePath = local.localPath = dejaVu();
    local.casing = QStringLiteral("uppercase");
    catalog.rows.insert(4, local);
    ASSERT_FALSE(request(QStringLiteral("4?t=abc")).isNull());
    EXPECT_EQ(renderer.texts().constLast(), QStringLiteral("ABC"));

    SpecimenFontRow google;
    google.family = QStringLiteral("Absent Family");
    google.filePath = QStringLiteral("https://fonts.example.org/AbsentFamily-Regular.ttf");
    google.isGoogle = true;
    catalog.rows.insert(7, google);
    // Not downloaded: nothing to render and nothing queued.
    EXPECT_TRUE(request(QStringLiteral("7?t=x")).isNull());
    EXPECT_EQ(renderer.calls(), 1);

    // A downloaded Google family shows only while Google Fonts are on.
    SpecimenFontRow downloaded = google;
    downloaded.localPath = dejaVu();
    downloaded.isDownloaded = true;
    catalog.rows.insert(8, downloaded);
    catalog.googleEnabled = false;
    EXPECT_TRUE(request(QStringLiteral("8?t=y")).isNull());
    EXPECT_FALSE(request(QStringLiteral("4?t=y")).isNull());
    catalog.googleEnabled = true;
    EXPECT_FALSE(request(QStringLiteral("8?t=y")).isNull());
    EXPECT_EQ(renderer.calls(), 3);
}

TEST_F(ProviderTest, MemoryLimitIsClampedTo32To256MiB)
{
    struct Case {
        int mb;
        qint64 bytes;
    };
    for (const Case& c : {Case{1000, 256LL << 20}, Case{0, 32LL << 20}, Case{100, 100LL << 20}}) {
        provider->setMemoryCacheLimitMb(c.mb);
        EXPECT_EQ(provider->specimenCacheLimit(), c.bytes) << c.mb;
    }
}

QVariantList glyphEntries(int n)
{
    QVariantList list;
    for (int i = 0; i < n; ++i)
        list.append(QVariantMap{{QStringLiteral("char"), QString(QChar(u'A' + i % 26))}});
    return list;
}

TEST_F(ProviderTest, GlyphSheetsLayOutCellsInRowsAndReuseTheirCache)
{
    catalog.glyphs.insert(QStringLiteral("Latin"), glyphEntries(9));
    QVariantList gap = glyphEntries(3);
    gap[1] = QVariantMap{};
    catalog.glyphs.insert(QStringLiteral("Gap"), gap);

    const QString id = pathId("&context=glyphsheet&cat=Latin&cols=2&cellpx=10");
    const QImage sheet = request(id);
    ASSERT_EQ(sheet.size(), QSize(4 * 32, 3 * 32));
    // The last row holds one glyph, at the left.
    EXPECT_GT(countPixels(sheet.copy(0, 64, 32, 32), inked), 0);
    EXPECT_EQ(countPixels(sheet.copy(32, 64, 96, 32), inked), 0);
    const int asked = catalog.glyphRequests;
    EXPECT_EQ(request(id), sheet);
    EXPECT_EQ(catalog.glyphRequests, asked);
    // Cells rendered at twice the cell size, shared with other layouts.
    const int renders = renderer.calls();
    ASSERT_FALSE(request(pathId("&context=glyphsheet&cat=Latin&cols=100&cellpx=10")).isNull());
    EXPECT_EQ(renderer.calls(), renders);

    const QImage gapped = request(pathId("&context=glyphsheet&cat=Gap"));
    ASSERT_EQ(gapped.size(), QSize(4 * 32, 32));
    EXPECT_GT(countPixels(gapped.copy(64, 0, 32, 32), inked), 0);
    EXPECT_EQ(countPixels(gapped.copy(32, 0, 32, 32), inked), 0);
}

TEST_F(ProviderTest, GlyphSheetsOfHugeCategoriesAreCapped)
{
    catalog.glyphs.insert(QStringLiteral("Han"), glyphEntries(30000));
    const QImage sheet = request(pathId("&context=glyphsheet&cat=Han&cols=40&cellpx=256"));
    ASSERT_FALSE(sheet.isNull());
    EXPECT_LE(sheet.sizeInBytes(), FontColorImageProvider::kMaxSheetBytes);
    EXPECT_LE(renderer.calls(), FontColorImageProvider::kMaxSheetGlyphs);
}

TEST_F(ProviderTest, TeardownWaitsForRequestsInFlight)
{
    renderer.hold();
    std::vector<QQuickImageResponse*> responses;
    std::atomic<int> finished{0};
    for (int i = 0; i < 12; ++i) {
        auto* r = provider->requestImageResponse(pathId(QStringLiteral("&t=Same")), QSize());
        QObject::connect(r, &QQuickImageResponse::finished, [&finished] { ++finished; });
        responses.push_back(r);
    }
    ASSERT_TRUE(waitFor([&] { return renderer.calls() == 1; }));
    std::thread releaser([&] {
        renderer.release();
    });
    provider.reset();
    releaser.join();
    EXPECT_TRUE(waitFor([&] { return finished == 12; }));
    qDeleteAll(responses);
}

// A view that scrolls past many pictures cancels those it no longer shows:
// a cancelled request still waiting for a loader is answered with no
// picture and never drawn, so the pictures shown next wait for none of them.
TEST_F(ProviderTest, ARequestCancelledWhileQueuedIsNotDrawn)
{
    constexpr int kRequests = 64;  // more than the provider has loaders
    renderer.hold();
    std::vector<QQuickImageResponse*> responses;
    int finished = 0;
    for (int i = 0; i < kRequests; ++i) {
        auto* r = provider->requestImageResponse(pathId(QStringLiteral("&t=Gone") + QString::number(i)), QSize());
        QObject::connect(r, &QQuickImageResponse::finished, [&finished] { ++finished; });
        responses.push_back(r);
    }
    ASSERT_TRUE(waitFor([&] { return renderer.calls() >= 1; }));
    for (QQuickImageResponse* r : responses)
        r->cancel();
    const int begun = renderer.calls();
    renderer.release();
    ASSERT_TRUE(waitFor([&] { return finished == kRequests; }, Limits::kSettleMs)) << finished << " answered";
    // Only renders begun before the cancel ran; a loader that had not yet
    // taken its first request when the cancel came takes no other.
    EXPECT_LT(renderer.calls(), kRequests / 2) << begun << " begun before the cancel";
    int withPicture = 0;
    for (QQuickImageResponse* r : responses) {
        if (std::unique_ptr<QQuickTextureFactory> texture(r->textureFactory()); texture)
            ++withPicture;
    }
    EXPECT_EQ(withPicture, renderer.calls());
    qDeleteAll(responses);
}

TEST(ProviderInQml, AnImageOfAFontFileIsReadyAtItsHeight)
{
    auto folder = makeTempDir("qmlprov");
    SpecimenDatabase db(folder);
    ASSERT_TRUE(db.initialize());
    QQmlEngine engine;
    engine.addImageProvider(QStringLiteral("fontspecimen"), new FontColorImageProvider(nullptr, &db, Kernova::specimenRenderer(testSpecimenEngines())));
    QQmlComponent component(&engine);
    component.setData(("import QtQuick\nImage { source: \"image://fontspecimen/path?path=" + enc(dejaVu()).toUtf8()
                       + "&t=Hello&h=48\" }")
                          .constData(),
                      QUrl());
    std::unique_ptr<QObject> image(component.create());
    ASSERT_TRUE(image) << component.errorString().toStdString();
    ASSERT_TRUE(waitFor([&] { return image->property("status").toInt() == 1; }));  // Image.Ready
    EXPECT_EQ(image->property("height").toReal(), 48);
    EXPECT_GT(image->property("width").toReal(), 48);
}

// The engine keeps a provider for as long as a response of it lives, and
// deletes a response only once its answer has reached the engine's image
// reader. An engine that goes while requests wait in the queue behind held
// renders takes its provider along: every request has ended by then, so the
// catalogue may go right after the engine.
TEST(ProviderInQml, AnEngineGoneWithRequestsQueuedTakesItsProviderAlong)
{
    class ObservedProvider : public FontColorImageProvider {
    public:
        ObservedProvider(SpecimenCatalog* catalog, SpecimenRenderFunction render, bool& gone)
            : FontColorImageProvider(catalog, nullptr, std::move(render))
            , m_gone(gone)
        {
        }
        ~ObservedProvider() override { m_gone = true; }

    private:
        bool& m_gone;
    };
    constexpr int kImages = 256;  // more than the provider has loaders
    auto catalog = std::make_unique<FakeCatalog>();
    SpecimenFontRow row;
    row.family = QStringLiteral("DejaVu Sans");
    row.filePath = row.localPath = dejaVu();
    catalog->rows.insert(0, row);
    FakeRenderer renderer;
    renderer.hold();
    bool providerGone = false;
    auto* engine = new QQmlEngine;
    // Connected before the provider's own hook: the held renders may end
    // once the engine goes.
    QObject::connect(engine, &QObject::destroyed, [&renderer] { renderer.release(); });
    auto* provider = new ObservedProvider(catalog.get(), renderer.function(), providerGone);
    engine->addImageProvider(QStringLiteral("fontspecimen"), provider);
    provider->stopWith(*engine);
    QQmlComponent component(engine);
    component.setData(QByteArray("import QtQuick\nItem { Repeater { model: ") + QByteArray::number(kImages)
                          + " ; Image { source: \"image://fontspecimen/0?t=Queued\" + index } } }",
                      QUrl());
    std::unique_ptr<QObject> items(component.create());
    ASSERT_TRUE(items) << component.errorString().toStdString();
    ASSERT_TRUE(waitFor([&] { return renderer.calls() >= 2; }));  // the loaders are held

    items.reset();
    delete engine;
    EXPECT_TRUE(providerGone) << "a response of the engine still holds the provider";
    const int renders = renderer.calls();
    catalog.reset();  // as the program lets its catalogue go after the engine
    EXPECT_LT(renders, kImages) << "the queued requests are answered without being drawn";
}

}  // namespace

TEST_F(ProviderTest, AFontWithoutTheCardsTextShowsItsOwnScriptAndTheRawTextStays)
{
    // Noto Sans Adlam has no Latin letter: the card's pangram becomes its
    // Adlam sample, in the first render and in the main thread's memory
    // look-up after it; a raw text is drawn as asked.
    const QString adlam = kNotoFolder + QStringLiteral("NotoSansAdlam-Regular.ttf");
    const QString id = QStringLiteral("path?path=") + enc(adlam) + QStringLiteral("&t=") + enc(kDefaultSpecimenText);
    const QImage rendered = request(id);
    ASSERT_FALSE(rendered.isNull());
    ASSERT_EQ(renderer.texts().size(), 1);
    const QString shown = renderer.texts().constFirst();
    EXPECT_NE(shown, kDefaultSpecimenText);
    EXPECT_TRUE(shown.toUcs4().constFirst() >= 0x1E900 && shown.toUcs4().constFirst() <= 0x1E95F) << "Adlam letters";
    EXPECT_EQ(provider->requestImage(id, nullptr, QSize()), rendered);
    ASSERT_FALSE(request(id + QStringLiteral("&raw=1")).isNull());
    EXPECT_EQ(renderer.texts().constLast(), kDefaultSpecimenText);
}

TEST_F(ProviderTest, ACollectionsLaterFaceIsDrawn)
{
    // A card of Noto Sans CJK HK names the fifth face of its file.
    const QString file = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    if (!QFileInfo(file).isFile())
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    const QString id = QStringLiteral("path?path=") + enc(file + QStringLiteral("#4")) + QStringLiteral("&t=")
                       + enc(kDefaultSpecimenText) + QStringLiteral("&fam=") + enc(QStringLiteral("Noto Sans CJK HK"));
    EXPECT_FALSE(request(id).isNull());
    ASSERT_EQ(renderer.texts().size(), 1);
    EXPECT_EQ(renderer.texts().constFirst(), kDefaultSpecimenText) << "the face has Latin letters";
}

// A request asked again is answered from what it resolved to before, until its
// catalogue row or its file changes.
TEST_F(ProviderTest, ARepeatedRequestFollowsItsRowAndItsFile)
{
    const std::filesystem::path copy = folder / "copy.ttf";
    std::filesystem::copy_file(dejaVu().toStdString(), copy);
    const QString copyPath = QString::fromStdString(copy.string());
    SpecimenFontRow row;
    row.family = QStringLiteral("DejaVu Sans");
    row.filePath = row.localPath = copyPath;
    catalog.rows.insert(4, row);
    const QString rowId = QStringLiteral("4?t=abc");
    const QString fileId = QStringLiteral("path?path=") + enc(copyPath) + QStringLiteral("&t=xyz");

    ASSERT_FALSE(request(rowId).isNull());
    ASSERT_FALSE(request(fileId).isNull());
    ASSERT_FALSE(request(rowId).isNull());
    ASSERT_FALSE(request(fileId).isNull());
    EXPECT_EQ(provider->requestImage(rowId, nullptr, QSize()).isNull(), false) << "the main thread reads memory";
    EXPECT_EQ(renderer.calls(), 2);

    struct Step {
        const char* change;
        std::function<void()> apply;
        QString id;
        bool drawn;
        QString renderedText;  // empty: answered without drawing
    };
    const Step steps[] = {
        {"the row's casing", [&] { catalog.rows[4].casing = QStringLiteral("uppercase"); }, rowId, true, "ABC"},
        {"nothing", [] {}, rowId, true, ""},
        {"the file's bytes",
         [&] {
             std::ofstream out(copy, std::ios::binary | std::ios::app);
             out << "appended";
         },
         fileId, true, "xyz"},
        {"the row's file", [&] { catalog.rows[4].filePath = catalog.rows[4].localPath = dejaVu(); }, rowId, true, "ABC"},
        {"the row removed", [&] { catalog.rows.remove(4); }, rowId, false, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.change);
        s.apply();
        const int before = renderer.calls();
        EXPECT_EQ(!request(s.id).isNull(), s.drawn);
        if (s.renderedText.isEmpty()) {
            EXPECT_EQ(renderer.calls(), before);
        } else {
            EXPECT_EQ(renderer.calls(), before + 1);
            EXPECT_EQ(renderer.texts().constLast(), s.renderedText);
        }
    }
}

// The engine's repeated request is answered from memory without the address
// being read again; a file changed on disk is still noticed there (within a
// short time), and at once by a loader.
TEST_F(ProviderTest, AnAnsweredAddressComesFromMemoryUntilItsFileChanges)
{
    const std::filesystem::path copy = folder / "answered.ttf";
    std::filesystem::copy_file(dejaVu().toStdString(), copy);
    const QString id = QStringLiteral("path?path=") + enc(QString::fromStdString(copy.string())) + QStringLiteral("&t=Again");
    const QImage first = answer(id);
    ASSERT_FALSE(first.isNull());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(answer(id), first);
    EXPECT_EQ(renderer.calls(), 1);

    auto change = [&] {
        std::ofstream out(copy, std::ios::binary | std::ios::app);
        out << "appended";
    };
    change();
    EXPECT_FALSE(request(id).isNull());
    EXPECT_EQ(renderer.calls(), 2) << "a loader reads the file's stamp on every request";
    EXPECT_EQ(answer(id), first);
    EXPECT_EQ(renderer.calls(), 2) << "the loader's new answer is the one remembered";

    change();
    EXPECT_TRUE(waitFor([&] { return !answer(id).isNull() && renderer.calls() == 3; }, Limits::kSettleMs))
        << "the engine's requests alone notice the change";
}

// As the engine's image reader asks: on a thread of its own, waiting on its
// loop. A lone request whose specimen is already stored is answered before
// the call returns; one that must be drawn goes to the loaders. The answer
// still arrives when the provider is gone before the reader's loop runs.
TEST_F(ProviderTest, OnTheReaderThreadALoneStoredSpecimenIsAnsweredAtOnce)
{
    struct Case {
        const char* name;
        bool stored;
        bool providerGoneFirst;
        bool readyAtOnce;
        int renders;
    };
    const Case cases[] = {
        {"stored", true, false, true, 0},
        {"to be drawn", false, false, false, 1},
        {"stored, provider gone before the answer is delivered", true, true, true, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!provider)
            provider = std::make_unique<FontColorImageProvider>(&catalog, db.get(), renderer.function());
        const QString id = pathId(QStringLiteral("&t=Reader%1&h=40").arg(n++));
        QImage drawn;
        if (c.stored) {
            drawn = request(id);
            ASSERT_FALSE(drawn.isNull());
            provider->clearAllCaches();
        }
        const int rendersBefore = renderer.calls();
        renderer.hold();  // a render cannot finish before the check below
        bool readyAtOnce = false;
        const QImage image = onWorker([&] {
            std::unique_ptr<QQuickImageResponse> response(provider->requestImageResponse(id, QSize()));
            readyAtOnce = std::unique_ptr<QQuickTextureFactory>(response->textureFactory()) != nullptr;
            QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
            renderer.release();
            if (c.providerGoneFirst)
                provider.reset();
            if (!finished.wait(Limits::kAnswerMs))
                return QImage();
            std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
            return texture ? texture->image() : QImage();
        });
        renderer.release();
        EXPECT_EQ(readyAtOnce, c.readyAtOnce);
        ASSERT_FALSE(image.isNull());
        if (c.stored) {
            EXPECT_EQ(image, drawn);
        }
        EXPECT_EQ(image.height(), 40);
        EXPECT_EQ(renderer.calls() - rendersBefore, c.renders);
    }
}
