// Times background analysis against the work it paces, and prints each
// figure beside its anchor from the same run.
//
//   bench_background [--json]
//
// Cases:
// - fetching the next 50 unindexed paths at 10,000 and 100,000 catalogue
//   rows with nine in ten already indexed, median of 20 fetches, against SQLite alone running the same
//   question over the same two files; and the fetch as a share of one
//   batch's pacing (50 fonts x 2 ms, 25 ms after the write, 40 ms between
//   batches);
// - a fingerprint pass over 200 font paths (links to Debian's DejaVu Sans)
//   against the engine indexing the same paths in one call: what the worker
//   adds, beside the sleeps it is meant to add;
// - a classification pass over 200 rows against the same per-font work
//   (properties, sheet, decision) in a bare loop;
// - the longest gap of a 1 ms GUI-thread timer while the job queue pauses,
//   ticks and resumes around workers running over 2,000 fonts that open;
//   the GUI thread runs a real event loop, sleeping in its poll.
#include "analysis/BackgroundJobQueue.h"
#include "analysis/ClassificationPass.h"
#include "analysis/FontClassifier.h"
#include "analysis/FontClassificationWorker.h"
#include "analysis/FontFingerprintWorker.h"
#include "db/FontDatabase.h"
#include "db/SqliteProcessSettings.h"
#include "fontfile/FontPropertyExtractor.h"
#include "matcher/engine/FontMatcherEngine.h"
#include "matcher/engine/GlyphFingerprinter.h"
#include "render/SpecimenDatabase.h"
#include "render/SpecimenRenderCall.h"
#include "render/SpecimenWarmupWorker.h"
#include "tests/render/TestSpecimenEngines.h"

#include "PrivateHome.h"
#include "bench/ProgramRun.h"
#include "platform/FreedMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sqlite3.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using Kernova::Test::testSpecimenEngines;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace Kernova;

namespace {

bool json = false;
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const char* name, double value, const char* unit, const char* anchorName, double anchor)
{
    const double ratio = anchor > 0 ? value / anchor : 0;
    if (json)
        std::printf("{\"case\":\"%s\",\"value\":%.3f,\"unit\":\"%s\",\"anchor\":\"%s\",\"anchor_value\":%.3f,"
                    "\"ratio\":%.2f}\n",
                    name, value, unit, anchorName, anchor, ratio);
    else
        std::printf("%-44s %10.2f %-4s | %-34s %10.2f | ratio %.2f\n", name, value, unit, anchorName, anchor, ratio);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

CachedFontEntry entry(const std::string& path, const std::string& family)
{
    CachedFontEntry e;
    e.info.filePath = path;
    e.info.fileName = fs::path(path).filename().string();
    e.info.familyName = family;
    e.info.styleName = "Regular";
    e.info.format = "TTF";
    e.lastWriteTime = 100;
    e.fileSize = 1000;
    return e;
}

// A fresh database in its own folder holding `rows` font rows.
std::unique_ptr<FontDatabase> databaseWith(const fs::path& dir, int rows, const std::string& prefix)
{
    fs::create_directories(dir);
    auto db = std::make_unique<FontDatabase>(dir);
    db->setFingerprintFunction(computeGlyphFingerprint);
    if (!db->initialize())
        return nullptr;
    std::vector<CachedFontEntry> entries;
    entries.reserve(std::size_t(rows));
    for (int i = 0; i < rows; ++i)
        entries.push_back(entry(prefix + std::to_string(i) + ".ttf", "Family " + std::to_string(i / 4)));
    if (!db->putBatch(entries))
        return nullptr;
    return db;
}

double sqliteAloneFetch(const fs::path& dir)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2((dir / "font_cache.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string attach = "ATTACH DATABASE '" + (dir / "visual_fingerprints.db").string() + "' AS fp;";
    sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT file_path FROM fonts WHERE file_path NOT LIKE 'http%' AND file_path NOT IN "
                       "(SELECT file_path FROM fp.fp_paths) LIMIT 50;",
                       -1, &q, nullptr);
    std::vector<double> times;
    for (int round = 0; round < 20; ++round) {
        const auto start = Clock::now();
        int n = 0;
        while (sqlite3_step(q) == SQLITE_ROW)
            n += sqlite3_column_bytes(q, 0) > 0;
        sqlite3_reset(q);
        times.push_back(msSince(start));
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    return median(times);
}

void fetchCase(const fs::path& root, int rows)
{
    const fs::path dir = root / ("fetch" + std::to_string(rows));
    auto db = databaseWith(dir, rows, "/nowhere/font");
    if (!db) {
        std::printf("fetch at %d rows: could not build the database\n", rows);
        return;
    }
    // Late in a pass: nine in ten fonts are indexed, the rest come last.
    {
        sqlite3* fp = nullptr;
        sqlite3_open((dir / "visual_fingerprints.db").c_str(), &fp);
        sqlite3_exec(fp, "BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(fp, "INSERT OR IGNORE INTO fp_paths (file_path) VALUES (?);", -1, &insert, nullptr);
        for (int i = 0; i < rows * 9 / 10; ++i) {
            const std::string path = "/nowhere/font" + std::to_string(i) + ".ttf";
            sqlite3_bind_text(insert, 1, path.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(fp, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(fp);
    }
    std::vector<double> times;
    for (int round = 0; round < 20; ++round) {
        const auto start = Clock::now();
        const auto batch = db->getUnindexedFingerprintPaths(50);
        times.push_back(msSince(start));
        if (batch.size() != 50)
            std::printf("fetch returned %zu paths\n", batch.size());
    }
    const double fetch = median(times);
    db->close();
    const std::string name = "fetch next 50 unindexed @" + std::to_string(rows);
    report(name.c_str(), fetch, "ms", "SQLite alone, same question", sqliteAloneFetch(dir));
    const double pacing = 50 * 2 + 25 + 40;
    const std::string share = "  fetch share of one batch @" + std::to_string(rows);
    report(share.c_str(), 100.0 * fetch / (fetch + pacing), "%", "target", 10.0);
}

void runUntil(QCoreApplication& app, const std::function<bool()>& done)
{
    while (!done())
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void fingerprintCase(QCoreApplication& app, const fs::path& root)
{
    const int n = 200;
    const fs::path links = root / "links";
    fs::create_directories(links);
    for (int i = 0; i < n; ++i)
        fs::create_symlink(kFont, links / ("f" + std::to_string(i) + ".ttf"));
    const std::string prefix = (links / "f").string();

    // The engine alone over the same paths, in one call.
    auto plain = databaseWith(root / "fp-engine", n, prefix);
    FontMatcherEngine plainEngine(*plain);
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i)
        paths.push_back(prefix + std::to_string(i) + ".ttf");
    auto start = Clock::now();
    plainEngine.indexFontBatch(paths, nullptr, {});
    const double engineMs = msSince(start);

    auto db = databaseWith(root / "fp-worker", n, prefix);
    FontMatcherEngine engine(*db);
    FontFingerprintWorker worker(*db, engine);
    bool finished = false;
    QObject::connect(&worker, &FontFingerprintWorker::indexingFinished, [&](int) { finished = true; });
    start = Clock::now();
    worker.start();
    runUntil(app, [&] { return finished; });
    const double workerMs = msSince(start);
    const int batches = (n + FontFingerprintWorker::kBatchSize - 1) / FontFingerprintWorker::kBatchSize;
    report("fingerprint pass, 200 fonts (worker)", workerMs, "ms", "engine alone, one call", engineMs);
    report("  worker's added time", workerMs - engineMs, "ms", "its sleeps (40 ms/batch)",
           double(batches - 1) * FontFingerprintWorker::kPauseBetweenBatchesMs);
}

void classificationCase(QCoreApplication& app, const fs::path& root)
{
    const int n = 200;
    const std::string prefix = (root / "links" / "f").string();
    auto db = databaseWith(root / "classify", n, prefix);

    // The per-font work alone, as the worker does it: properties, sheet,
    // the network on two threads (one network, so its workspace is reused
    // as in a pass), the decision and the family step.
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    const auto classifier = FontClassifier::create();
    if (!loadClassificationNetwork(*classifier, 2)) {
        std::printf("bench_background: the classification network did not load\n");
        std::exit(1);
    }
    std::vector<uint8_t> sheet;
    std::vector<ClassificationEvidence> family;
    auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        const std::string path = prefix + std::to_string(i) + ".ttf";
        family.push_back(gatherClassificationEvidence(library, classifier.get(), {path, "DejaVu Sans", "latin"}, sheet));
    }
    (void)decideFamilyClassification(family);
    const double bareMs = msSince(start);
    FT_Done_FreeType(library);

    FontClassificationWorker worker(*db);
    bool finished = false;
    QObject::connect(&worker, &FontClassificationWorker::classificationFinished, [&](int) { finished = true; });
    start = Clock::now();
    worker.start(false);
    runUntil(app, [&] { return finished; });
    const double workerMs = msSince(start);
    const double pauses = double(n) * 2 + double(n / FontClassificationWorker::kBatchSize) * 35;
    report("classification pass, 200 fonts (worker)", workerMs, "ms", "per-font work alone", bareMs);
    report("  per font", workerMs / n, "ms", "per-font work alone", bareMs / n);
    report("  worker's added time", workerMs - bareMs, "ms", "its sleeps (2 ms/font, 35/batch)", pauses);
    report("  pass against work plus pauses", workerMs, "ms", "work alone + sleeps (target <= 1.5)",
           bareMs + pauses);
}

void stallCase(const fs::path& root)
{
    // The process-wide queue over the program's own database and workers.
    auto& database = FontDatabase::getInstance();
    database.setFingerprintFunction(computeGlyphFingerprint);
    if (!database.initialize())
        return;
    // 2,000 fonts that open: each a file of its own (a link to DejaVu Sans),
    // keyed by its path as the catalogue keys a single font, so the workers
    // do their whole per-font work between the pauses.
    const fs::path links = root / "stall";
    fs::create_directories(links);
    std::vector<CachedFontEntry> entries;
    for (int i = 0; i < 2000; ++i) {
        const fs::path link = links / ("s" + std::to_string(i) + ".ttf");
        fs::create_symlink(kFont, link);
        entries.push_back(entry(link.string(), "Stall " + std::to_string(i)));
    }
    (void)database.putBatch(entries);
    FontMatcherEngine engine(FontDatabase::getInstance());
    FontFingerprintWorker fingerprint(database, engine);
    FontClassificationWorker classification(FontDatabase::getInstance());
    SpecimenWarmupWorker warmup(&SpecimenDatabase::instance(), Kernova::specimenRenderer(testSpecimenEngines()));
    BackgroundJobQueue* queue = BackgroundJobQueue::instance();
    queue->initialize(&warmup, &classification, &fingerprint, FontDatabase::getInstance(),
                      SpecimenDatabase::instance());

    QElapsedTimer gap;
    double longest = 0;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (gap.isValid())
            longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
    });
    beat.start();
    // A real event loop, which sleeps in its poll between events as the
    // program's does.
    const auto spin = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    };
    queue->runAiClassification(true);
    spin(300);
    for (int round = 0; round < 5; ++round) {
        queue->setAppMinimized(true);
        spin(200);
        queue->pauseForExternalTask();
        spin(50);
        queue->resumeAfterExternalTask();
        queue->setAppMinimized(false);
        spin(200);
    }
    beat.stop();
    queue->stopAll();
    report("longest GUI-thread stall (pause/tick/resume)", longest, "ms", "target", 50.0);
}

}  // namespace

int main(int argc, char** argv)
{
    Kernova::stopCountingSqliteMemory();  // the program's own SQLite setting, before any database
    for (int i = 1; i < argc; ++i)
        json = json || std::strcmp(argv[i], "--json") == 0;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // every line as it is printed
    Kernova::Platform::returnLargeBlocksWhenFreed();  // the program's own allocator setting
    const std::string home = usePrivateHome();
    QCoreApplication app(argc, argv);
    std::printf("load average %s\n", KernovaBench::loadAverage().c_str());
    std::fflush(stdout);
    if (!fs::exists(kFont)) {
        std::printf("bench_background needs %s (fonts-dejavu-core)\n", kFont);
        return 1;
    }
    const fs::path root = fs::path(home) / "bench";
    fetchCase(root, 10000);
    fetchCase(root, 100000);
    fingerprintCase(app, root);
    classificationCase(app, root);
    stallCase(root);
    std::printf("load average %s\n", KernovaBench::loadAverage().c_str());
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
