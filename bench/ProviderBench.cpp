// Times the specimen provider as QML uses it (asynchronous responses asked
// for on an image reader thread of their own, as the engine's pixmap reader
// asks) and prints each figure next to its anchor and the ratio:
//
//   memory-cache hit      vs  a bare locked QCache lookup and image copy
//   specimens.db hit      vs  SQLite alone reading the same row and inflating
//                             it (with its parts: the request on a thread of
//                             its own, and the two hand-offs alone)
//   N stored at once      vs  N × (SQLite row read + inflating) / cores:
//                             a screenful of cards after a restart
//   cold render           vs  renderSpecimenImage called directly
//   N distinct at once    vs  (N × one cold render) / cores
//
//   bench_provider [--count N] [--json] [folder]   (default /usr/share/fonts)
#include "bench/ProgramRun.h"
#include "db/SqliteProcessSettings.h"
#include "platform/FreedMemory.h"
#include "render/FontColorImageProvider.h"
#include "render/SpecimenDatabase.h"
#include "render/SpecimenRenderer.h"
#include "tests/render/TestSpecimenEngines.h"

#include <QCache>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMutex>
#include <QQuickImageResponse>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using Kernova::Test::testSpecimenEngines;

using Clock = std::chrono::steady_clock;

namespace {

bool json = false;

double microsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char* name, double value, const char* anchorName, double anchor)
{
    const double ratio = anchor > 0 ? value / anchor : 0;
    if (json)
        std::printf("{\"case\":\"%s\",\"us\":%.2f,\"anchor\":\"%s\",\"anchor_us\":%.2f,\"ratio\":%.2f}\n", name, value,
                    anchorName, anchor, ratio);
    else
        std::printf("%-28s %10.2f us   %-34s %10.2f us   ratio %6.2f\n", name, value, anchorName, anchor, ratio);
}

QString idFor(const QString& path, const QString& text)
{
    return QStringLiteral("path?path=") + QString::fromLatin1(QUrl::toPercentEncoding(path)) + QStringLiteral("&t=")
           + QString::fromLatin1(QUrl::toPercentEncoding(text)) + QStringLiteral("&h=72");
}

// One asynchronous request, waited for as the QML image reader would (on
// the calling thread's loop: call it from onReader).
QImage fetch(FontColorImageProvider& provider, const QString& id)
{
    QEventLoop loop;
    QQuickImageResponse* r = provider.requestImageResponse(id, QSize());
    QObject::connect(r, &QQuickImageResponse::finished, &loop, &QEventLoop::quit);
    loop.exec();
    QQuickTextureFactory* f = r->textureFactory();
    const QImage image = f ? f->image() : QImage();
    delete f;
    delete r;
    return image;
}

// Runs `fn` on a thread that is not the application's (the provider never
// renders on the GUI thread).
template <typename F>
void offMain(F fn)
{
    std::thread t(fn);
    t.join();
}

// Runs `fn` on a thread of its own with an event loop, as the engine's
// image reader thread, which asks the provider for its responses.
template <typename F>
void onReader(F fn)
{
    offMain(fn);
}

// Asks for every address at once and waits until all have answered; the
// time taken in microseconds.
double burstOf(FontColorImageProvider& provider, const QStringList& ids)
{
    double all = 0;
    onReader([&] {
        int finished = 0;
        QEventLoop loop;
        std::vector<QQuickImageResponse*> responses;
        const auto t = Clock::now();
        for (const QString& id : ids) {
            auto* r = provider.requestImageResponse(id, QSize());
            QObject::connect(r, &QQuickImageResponse::finished, &loop, [&] {
                if (++finished == int(ids.size()))
                    loop.quit();
            });
            responses.push_back(r);
        }
        loop.exec();
        all = microsSince(t);
        qDeleteAll(responses);
    });
    return all;
}

// The .ttf and .otf files under `folder`, sorted, without colour emoji.
QStringList listFonts(const QString& folder)
{
    QStringList fonts;
    QDirIterator it(folder, {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        fonts << it.next();
    fonts.sort();
    fonts.erase(std::remove_if(fonts.begin(), fonts.end(),
                               [](const QString& f) { return f.contains(QLatin1String("Emoji"), Qt::CaseInsensitive); }),
                fonts.end());
    return fonts;
}

// The memory-cache hit against a bare locked QCache lookup and copy.
void timeMemoryHits(const QString& font, SpecimenDatabase& db)
{
    const int rounds = 200;
    FontColorImageProvider provider(nullptr, &db, Kernova::specimenRenderer(testSpecimenEngines()));
    const QString id = idFor(font, QStringLiteral("Memory hit"));
    QImage first;
    std::vector<double> hits, bare;
    onReader([&] {
        first = fetch(provider, id);
        for (int i = 0; i < rounds; ++i) {
            const auto t = Clock::now();
            fetch(provider, id);
            hits.push_back(microsSince(t));
        }
    });
    QMutex mutex;
    QCache<QString, QImage> cache(64 << 20);
    cache.insert(id, new QImage(first), first.sizeInBytes());
    offMain([&] {
        for (int i = 0; i < rounds; ++i) {
            const auto t = Clock::now();
            QMutexLocker lock(&mutex);
            QImage copy = *cache.object(id);
            bare.push_back(microsSince(t));
        }
    });
    report("memory-cache hit (median)", median(hits), "locked QCache lookup + copy", median(bare));
    std::vector<double> core;
    offMain([&] {
        for (int i = 0; i < rounds; ++i) {
            const auto t = Clock::now();
            provider.requestImage(id, nullptr, QSize());
            core.push_back(microsSince(t));
        }
    });
    report("  of which the lookup itself", median(core), "locked QCache lookup + copy", median(bare));
}

// A request's two hand-offs alone: an empty task on a pool like the
// provider's, whose answer is posted back to the reader thread's loop.
double bareHandOff()
{
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    pool.setExpiryTimeout(-1);
    {
        // As many threads as the provider's loaders, all started.
        QSemaphore started;
        QSemaphore go;
        const int threads = pool.maxThreadCount();
        for (int i = 0; i < threads; ++i)
            pool.start([&] { started.release(); go.acquire(); });
        started.acquire(threads);
        go.release(threads);
        pool.waitForDone(-1);
    }
    std::vector<double> times;
    onReader([&] {
        QObject target;
        for (int i = 0; i < 50; ++i) {
            QEventLoop loop;
            const auto t = Clock::now();
            pool.start([&] { QMetaObject::invokeMethod(&target, [&] { loop.quit(); }, Qt::QueuedConnection); });
            loop.exec();
            times.push_back(microsSince(t));
        }
    });
    return median(times);
}

// A screenful of cards whose specimens are all in specimens.db, asked for
// at once (a restart, or a jump to a part of the grid seen before), against
// reading and inflating as many rows spread over the cores.
void timeStoredScreenful(const QString& font, SpecimenDatabase& db, double oneRow)
{
    constexpr int kCards = 60;
    QStringList ids;
    for (int i = 0; i < kCards; ++i)
        ids << idFor(font, QStringLiteral("Screenful %1").arg(i));
    FontColorImageProvider provider(nullptr, &db, Kernova::specimenRenderer(testSpecimenEngines()));
    provider.setMemoryCacheLimitMb(32);
    burstOf(provider, ids);  // drawn and stored
    std::vector<double> rounds;
    for (int i = 0; i < 9; ++i) {
        provider.clearAllCaches();
        rounds.push_back(burstOf(provider, ids));
    }
    const int cores = std::max(1, QThread::idealThreadCount());
    char name[64], anchorName[64];
    std::snprintf(name, sizeof name, "%d stored at once (median)", kCards);
    std::snprintf(anchorName, sizeof anchorName, "%d x (row read + inflating) / %d", kCards, cores);
    report(name, median(rounds), anchorName, kCards * oneRow / cores);
    if (!json)
        std::printf("  %d stored at once: min %.2f us, max %.2f us over %zu rounds\n", kCards,
                    *std::min_element(rounds.begin(), rounds.end()),
                    *std::max_element(rounds.begin(), rounds.end()), rounds.size());
}

// specimens.db hit: a fresh provider per round, as after a restart.
void timeStoredHits(const QString& font, SpecimenDatabase& db)
{
    const QString id = idFor(font, QStringLiteral("Stored hit"));
    {
        FontColorImageProvider warm(nullptr, &db, Kernova::specimenRenderer(testSpecimenEngines()));
        onReader([&] { fetch(warm, id); });
    }
    std::vector<double> hits, sqlite, firsts, openReader, firstRead, secondRead, decode;
    // A restart: the file is closed and opened again, a new provider
    // opens it on its loader threads while the program starts, and the
    // first card asks for a stored specimen.
    for (int i = 0; i < 10; ++i) {
        db.shutdown();
        db.initialize();
        FontColorImageProvider provider(nullptr, &db, Kernova::specimenRenderer(testSpecimenEngines()));
        for (int spin = 0; spin < 2000 && !provider.loadersPrepared(); ++spin)
            QThread::usleep(500);
        onReader([&] {
            const auto t = Clock::now();
            fetch(provider, id);
            firsts.push_back(microsSince(t));
        });
    }
    // Where a first read on a new thread spends its time.
    {
        const std::string key = [&] {
            // The key the provider stored under: the only row of this text.
            sqlite3* raw = nullptr;
            std::string k;
            sqlite3_open_v2(db.databasePath().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(raw, "SELECT cache_key FROM specimen_cache WHERE preview_text = 'Stored hit';", -1,
                               &s, nullptr);
            if (sqlite3_step(s) == SQLITE_ROW)
                k = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            sqlite3_finalize(s);
            sqlite3_close(raw);
            return k;
        }();
        for (int i = 0; i < 10; ++i) {
            db.shutdown();
            db.initialize();
            offMain([&] {
                QImage out;
                auto t = Clock::now();
                db.prepareReader();
                openReader.push_back(microsSince(t));
                t = Clock::now();
                db.getSpecimen(key, out);
                firstRead.push_back(microsSince(t));
                t = Clock::now();
                db.getSpecimen(key, out);
                secondRead.push_back(microsSince(t));
                t = Clock::now();
                int format = 1;
                const QImage stored = SpecimenDatabase::storedForm(out, format);
                const QByteArray blob = qCompress(stored.constBits(), qsizetype(stored.sizeInBytes()), -1);
                const auto d = Clock::now();
                SpecimenDatabase::decodeStored(stored.width(), stored.height(), format, blob);
                decode.push_back(microsSince(d));
            });
        }
    }
    FontColorImageProvider provider(nullptr, &db, Kernova::specimenRenderer(testSpecimenEngines()));
    provider.setMemoryCacheLimitMb(32);
    onReader([&] {
        for (int i = 0; i < 50; ++i) {
            provider.clearAllCaches();
            const auto t = Clock::now();
            fetch(provider, id);
            hits.push_back(microsSince(t));
        }
    });
    // The same hit without the loader pool: the request on a thread of its
    // own, which then keeps its read connection.
    std::vector<double> direct;
    offMain([&] {
        for (int i = 0; i < 50; ++i) {
            provider.clearAllCaches();
            const auto t = Clock::now();
            provider.requestImage(id, nullptr, QSize());
            direct.push_back(microsSince(t));
        }
    });
    // Anchor: SQLite alone reading the stored row, then the same
    // inflating of its image the hit does.
    std::vector<double> anchor;
    sqlite3* raw = nullptr;
    sqlite3_open_v2(db.databasePath().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    for (int i = 0; i < 50; ++i) {
        const auto t = Clock::now();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw, "SELECT width, height, format, data_blob FROM specimen_cache "
                                "WHERE preview_text = 'Stored hit' LIMIT 1;", -1, &s, nullptr);
        QByteArray blob;
        int width = 0, height = 0, format = 0;
        if (sqlite3_step(s) == SQLITE_ROW) {
            width = sqlite3_column_int(s, 0);
            height = sqlite3_column_int(s, 1);
            format = sqlite3_column_int(s, 2);
            blob = QByteArray(static_cast<const char*>(sqlite3_column_blob(s, 3)), sqlite3_column_bytes(s, 3));
        }
        sqlite3_finalize(s);
        sqlite.push_back(microsSince(t));
        const QImage image = SpecimenDatabase::decodeStored(width, height, format, blob);
        anchor.push_back(microsSince(t));
        if (image.isNull())
            std::fprintf(stderr, "the stored specimen could not be inflated\n");
    }
    sqlite3_close(raw);
    report("specimens.db hit (median)", median(hits), "SQLite row read + inflating", median(anchor));
    report("  of which the request itself", median(direct), "SQLite row read + inflating", median(anchor));
    report("  hand-offs alone", bareHandOff(), "SQLite row read + inflating", median(anchor));
    report("  first after restart", median(firsts), "SQLite row read alone", median(sqlite));
    report("  opening a thread's reader", median(openReader), "SQLite row read alone", median(sqlite));
    report("  its first read", median(firstRead), "SQLite row read alone", median(sqlite));
    report("  its second read", median(secondRead), "SQLite row read alone", median(sqlite));
    report("  of which inflating", median(decode), "SQLite row read alone", median(sqlite));
    if (!json)
        std::printf("  first after restart: min %.2f us, max %.2f us over %zu restarts\n",
                    *std::min_element(firsts.begin(), firsts.end()),
                    *std::max_element(firsts.begin(), firsts.end()), firsts.size());
    timeStoredScreenful(font, db, median(anchor));
}

// Cold render through the provider against the renderer alone.
void timeColdRenders(const QString& font)
{
    FontColorImageProvider provider(nullptr, nullptr, Kernova::specimenRenderer(testSpecimenEngines()));
    std::vector<double> through, direct;
    onReader([&] {
        for (int i = 0; i < 50; ++i) {
            const QString text = QStringLiteral("Cold %1 quartz").arg(i);
            const auto t = Clock::now();
            fetch(provider, idFor(font, text));
            through.push_back(microsSince(t));
        }
    });
    offMain([&] {
        for (int i = 0; i < 50; ++i) {
            const QString text = QStringLiteral("Cold %1 quartz").arg(i + 1000);
            const auto t = Clock::now();
            Kernova::renderSpecimenImage(testSpecimenEngines(), font, text, 72, false, {}, 0, 0, QColor(0x0f, 0x17, 0x2a), 1.35f, 0,
                                         false, QColor(), false);
            direct.push_back(microsSince(t));
        }
    });
    const double oneRender = median(direct);
    report("cold render (median)", median(through), "renderSpecimenImage alone", oneRender);
    std::vector<double> core;
    offMain([&] {
        for (int i = 0; i < 50; ++i) {
            const QString text = QStringLiteral("Cold %1 quartz").arg(i + 2000);
            const auto t = Clock::now();
            provider.requestImage(idFor(font, text), nullptr, QSize());
            core.push_back(microsSince(t));
        }
    });
    report("  of which the request itself", median(core), "renderSpecimenImage alone", oneRender);
}

// Many distinct cards at once: first on fresh loader threads, then again
// with new texts once every thread has its faces open.
void timeDistinctBurst(const QStringList& fonts, int count)
{
    FontColorImageProvider provider(nullptr, nullptr, Kernova::specimenRenderer(testSpecimenEngines()));
    auto burst = [&](const QString& prefix) {
        QStringList ids;
        for (int i = 0; i < count; ++i)
            ids << idFor(fonts[i % fonts.size()], prefix + QString::number(i));
        return burstOf(provider, ids);
    };
    const double cold = burst(QStringLiteral("Card "));
    const double warm = burst(QStringLiteral("Again "));
    // The anchor renders the same mix of fonts one after another.
    double serial = 0;
    offMain([&] {
        const auto s = Clock::now();
        for (int i = 0; i < count; ++i)
            Kernova::renderSpecimenImage(testSpecimenEngines(), fonts[i % fonts.size()], QStringLiteral("Serial %1").arg(i), 72, false, {},
                                         0, 0, QColor(0x0f, 0x17, 0x2a), 1.35f, 0, false, QColor(), false);
        serial = microsSince(s);
    });
    const int cores = std::max(1, QThread::idealThreadCount());
    char name[64], warmName[64], anchorName[64];
    std::snprintf(name, sizeof name, "%d distinct at once", count);
    std::snprintf(warmName, sizeof warmName, "  again, threads warm");
    std::snprintf(anchorName, sizeof anchorName, "serial renders / %d cores", cores);
    report(name, cold, anchorName, serial / cores);
    report(warmName, warm, anchorName, serial / cores);
    report("  serial renders", serial, "serial renders", serial);
    // What this machine gives right now: the same renders on as many
    // bare threads as the provider has loaders (twice, the second with
    // each thread's faces open). On a busy machine this, not the ideal,
    // is what the provider can reach.
    auto bareBurst = [&](const QString& prefix) {
        std::vector<std::thread> threads;
        std::atomic<int> next{0};
        const auto s = Clock::now();
        for (int t = 0; t < cores; ++t)
            threads.emplace_back([&] {
                for (int i = next++; i < count; i = next++)
                    Kernova::renderSpecimenImage(testSpecimenEngines(), fonts[i % fonts.size()], prefix + QString::number(i), 72, false,
                                                 {}, 0, 0, QColor(0x0f, 0x17, 0x2a), 1.35f, 0, false, QColor(),
                                                 false);
            });
        for (auto& t : threads)
            t.join();
        return microsSince(s);
    };
    bareBurst(QStringLiteral("Bare "));
    const double bare = bareBurst(QStringLiteral("Bare again "));
    char bareName[64];
    std::snprintf(bareName, sizeof bareName, "bare renders on %d threads", cores);
    report(warmName, warm, bareName, bare);
}

}  // namespace

int main(int argc, char** argv)
{
    Kernova::stopCountingSqliteMemory();  // the program's own SQLite setting, before any database
    int count = 200;
    QString folder = QStringLiteral("/usr/share/fonts");
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--json"))
            json = true;
        else if (!std::strcmp(argv[i], "--count") && i + 1 < argc)
            count = std::max(1, std::atoi(argv[++i]));
        else
            folder = QString::fromLocal8Bit(argv[i]);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own allocator setting; each line written at once.
    Kernova::Platform::returnLargeBlocksWhenFreed();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!json)
        std::printf("load average %s\n", KernovaBench::loadAverage().c_str());
    QGuiApplication app(argc, argv);

    const QStringList fonts = listFonts(folder);
    if (fonts.isEmpty()) {
        std::fprintf(stderr, "no fonts under %s\n", qPrintable(folder));
        return 1;
    }
    const QString font = fonts.contains(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
                             ? QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
                             : fonts.first();
    QTemporaryDir tmp;
    SpecimenDatabase db(tmp.path().toStdString());
    if (!db.initialize())
        return 1;

    timeMemoryHits(font, db);
    timeStoredHits(font, db);
    timeColdRenders(font);
    timeDistinctBurst(fonts, count);
    if (!json)
        std::printf("load average at the end %s\n", KernovaBench::loadAverage().c_str());
    return 0;
}
