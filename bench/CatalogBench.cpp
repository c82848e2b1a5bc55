// The catalogue model over N generated fonts (families of 1 to 12 styles):
// time from the load request to the first 120 rows ready, time to hydrate a
// viewport window, resident memory per family row (the model's rows and the
// catalogue's in-memory search names, each and together), 50 random scroll jumps
// each hydrating its window, and resident memory after scrolling the whole
// list. The anchor is SQLite alone running the same statements the load and
// the hydration need, on the same file, in the same run. The first window, the
// second and the slowest jump are each broken down (see breakdown) into their
// list reads and the model's work after them.
// The batch pill's flags after a favourite toggle, over N shown rows with 50
// of them selected, are timed against a bare pass reading the same fields of
// every row (median of 101 each, alternating).
// Usage: bench_catalog [--json] [--count N] [--flags-only]   (default: 1000, 10000, 100000)
#include "activation/FontActivator.h"
#include "bench/StopSignals.h"
#include "bench/PrivateHome.h"
#include "bench/ProgramRun.h"
#include "catalog/FontCatalogModel.h"
#include "catalog/model/CatalogRowStore.h"
#include "catalog/views/CatalogSelection.h"
#include "db/CatalogueReaders.h"
#include "db/FontDatabase.h"
#include "db/SqliteProcessSettings.h"
#include "library/WindowsFontProtection.h"
#include "library/organisation/CollectionStore.h"
#include "platform/FreedMemory.h"
#include "render/SpecimenRenderCall.h"
#include "render/SpecimenWarmupWorker.h"
#include "tests/render/TestSpecimenEngines.h"

#include <stdexcept>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using Kernova::Test::testSpecimenEngines;

// Reads the hydration state of rows without scheduling anything.
class FontCatalogModelTestAccess {
public:
    static bool hydrated(FontCatalogModel& m, int row)
    {
        const auto lists = m.rowStore.read();
        return row >= 0 && row < lists->rows.size() && lists->rows.at(row).hydrated;
    }
};

namespace {

bool g_json = false;

void report(int n, const char* name, double value, const char* unit, double anchor = -1,
            const char* anchorName = "SQLite alone")
{
    if (g_json) {
        std::printf("{\"bench\":\"catalog\",\"fonts\":%d,\"name\":\"%s\",\"value\":%.3f,\"unit\":\"%s\"", n, name,
                    value, unit);
        if (anchor >= 0)
            std::printf(",\"anchor\":%.3f,\"ratio\":%.2f", anchor, anchor > 0 ? value / anchor : 0.0);
        std::printf("}\n");
        return;
    }
    std::printf("  %-38s %10.2f %-5s", name, value, unit);
    if (anchor >= 0)
        std::printf("  (%s %.2f %s, ratio %.2f)", anchorName, anchor, unit, anchor > 0 ? value / anchor : 0.0);
    std::printf("\n");
}

// Resident anonymous memory (RssAnon): the heap and the other private
// memory. File pages mapped in (SQLite's mapped database, libraries) come and
// go with the page cache and are not the catalogue's own.
long residentBytes()
{
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("RssAnon:", 0) == 0)
            return std::atol(line.c_str() + 8) * 1024;
    return 0;
}

// Bytes handed out by the allocator, in all its arenas and mappings.
long heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
}

std::vector<std::string> generate(Kernova::FontDatabase& db, int count)
{
    static const char* const first[] = {"Open", "Noto", "Roboto", "Source", "Fira", "Plex", "Libre", "Work",
                                        "Space", "Inter", "Nunito", "Merri", "Playfair", "Crimson", "Lato", "Oswald"};
    static const char* const styles[] = {"Regular", "Bold", "Italic", "Light", "Medium", "Black",
                                         "Thin", "SemiBold", "ExtraBold", "Bold Italic", "Light Italic", "Condensed"};
    std::mt19937 rng(7);
    std::vector<Kernova::CachedFontEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    std::vector<std::string> families;
    int family = 0;
    while (static_cast<int>(entries.size()) < count) {
        const std::string name = std::string(first[family % 16]) + " Family " + std::to_string(family);
        families.push_back(name);
        const int styleCount = 1 + static_cast<int>(rng() % 12);
        for (int s = 0; s < styleCount && static_cast<int>(entries.size()) < count; ++s) {
            Kernova::CachedFontEntry e;
            auto& f = e.info;
            f.filePath = "/home/user/fonts/" + std::to_string(family % 97) + "/" + name + "-" + styles[s] + ".ttf";
            f.fileName = name + "-" + styles[s] + ".ttf";
            f.familyName = name;
            f.styleName = styles[s];
            f.postscriptName = name + "-" + styles[s];
            f.version = "Version 1." + std::to_string(s);
            f.designer = "Designer " + std::to_string(family % 300);
            f.foundry = "Foundry " + std::to_string(family % 40);
            f.format = s % 3 ? "TTF" : "OTF";
            f.glyphCount = 200 + static_cast<uint32_t>(rng() % 3000);
            f.isVariable = family % 5 == 0;
            f.classification = static_cast<int32_t>(rng() % 9);
            f.categoryConf = 0.7f;
            f.categorySource = 2;
            f.fileSize = 40000 + static_cast<int64_t>(rng() % 200000);
            e.fileSize = f.fileSize;
            e.lastWriteTime = 1700000000 + family;
            entries.push_back(std::move(e));
        }
        ++family;
    }
    if (!(db.putBatch(entries)))
        throw std::runtime_error("benchmark set-up failed: putBatch");
    return families;
}

// The load's and the hydration's statements run by SQLite alone.
struct Anchor {
    sqlite3* handle = nullptr;
    explicit Anchor(const std::string& path) { sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr); }
    ~Anchor() { sqlite3_close(handle); }

    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(handle,
                           "SELECT family_name FROM fonts WHERE family_name IS NOT NULL AND TRIM(family_name) != '' "
                           "GROUP BY family_name COLLATE NOCASE ORDER BY family_name COLLATE NOCASE;",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }

    size_t records(const std::vector<std::string>& names)
    {
        std::string sql = "SELECT file_path, family_name, postscript_name, format, is_variable, is_color, file_size, "
                          "last_write_time, casing, classification, metadata_json FROM fonts WHERE family_name "
                          "COLLATE NOCASE IN (";
        for (size_t i = 0; i < names.size(); ++i)
            sql += i ? ",?" : "?";
        sql += ") ORDER BY family_name COLLATE NOCASE, file_path;";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr);
        for (size_t i = 0; i < names.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), names[i].c_str(), -1, SQLITE_TRANSIENT);
        // Every column is read, as the program reads them: a document that
        // is only stepped over is never fetched from its pages.
        size_t rows = 0;
        size_t bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                sqlite3_column_text(st, c);
                bytes += static_cast<size_t>(sqlite3_column_bytes(st, c));
            }
            ++rows;
        }
        sqlite3_finalize(st);
        static volatile size_t read;
        read = bytes;
        return rows;
    }
};

double elapsedMs(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Waits for `signal` of `model` (bounded), returning false on time-out.
template <typename Signal>
bool waitFor(FontCatalogModel& model, Signal signal, int timeoutMs = 60000)
{
    QEventLoop loop;
    bool fired = false;
    auto c = QObject::connect(&model, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return fired;
}

std::chrono::steady_clock::time_point g_windowAsked;
// When the model said that rows of the window had changed.
std::vector<std::chrono::steady_clock::time_point> g_windowShown;

// Shows the window at `first` and waits until its rows are hydrated.
double hydrateWindow(FontCatalogModel& model, int first, int visible)
{
    QElapsedTimer t;
    g_windowShown.clear();
    const QMetaObject::Connection shown = QObject::connect(&model, &QAbstractItemModel::dataChanged, [] {
        g_windowShown.push_back(std::chrono::steady_clock::now());
    });
    const std::unique_ptr<const QMetaObject::Connection, void (*)(const QMetaObject::Connection*)> disconnect(
        &shown, [](const QMetaObject::Connection* c) { QObject::disconnect(*c); });
    g_windowAsked = std::chrono::steady_clock::now();
    t.start();
    model.updateVisibleViewport(first, first + visible - 1);
    const int last = std::min(first + visible + 19, model.rowCount() - 1);
    for (int tries = 0; tries < 200; ++tries) {
        bool complete = true;
        for (int r = std::max(0, first - 20); r <= last && complete; ++r)
            complete = FontCatalogModelTestAccess::hydrated(model, r);
        if (complete)
            return elapsedMs(t);
        waitFor(model, &QAbstractItemModel::dataChanged, 1000);
    }
    return elapsedMs(t);
}

// Where the time of the window just hydrated (`windowMs`) went, from the
// list reads it made: for each read (one per part of the window), when it
// asked for the catalogue after the window was asked for, how long it waited
// for the catalogue's lock and for a reader (and whether it opened one), how
// long it prepared statements and read rows, how many pages it read of how
// many it used (the others were in its page cache); then what came after the
// last read (grouping the rows, handing them to the model, the event loop),
// with the times the model said rows had changed.
std::string breakdown(Kernova::FontDatabase& db, double windowMs)
{
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::string parts;
    std::chrono::steady_clock::time_point lastDone = g_windowAsked;
    for (const Kernova::ListReadTimes& r : db.listReadTimes()) {
        if (r.asked < g_windowAsked)
            continue;
        lastDone = std::max(lastDone, r.done);
        char part[200];
        std::snprintf(part, sizeof part, " [+%.2f lock %.2f reader %.2f%s prepare %.2f rows %.2f, pages %d/%d]",
                      ms(r.asked - g_windowAsked), ms(r.locked - r.asked), ms(r.waited), r.opened ? " opened" : "",
                      ms(r.preparing), ms(r.done - r.locked - r.waited - r.preparing), r.cacheMisses,
                      r.cacheHits + r.cacheMisses);
        parts += part;
    }
    std::string shown;
    for (const auto& at : g_windowShown) {
        char one[32];
        std::snprintf(one, sizeof one, " +%.2f", ms(at - g_windowAsked));
        shown += one;
    }
    char after[64];
    std::snprintf(after, sizeof after, " after the reads %.2f (rows shown at", windowMs - ms(lastDone - g_windowAsked));
    return parts + after + shown + ")";
}

void reportBreakdown(const char* name, const std::string& text)
{
    if (!g_json)
        std::printf("    %s breakdown (ms):%s\n", name, text.c_str());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

CatalogServices catalogServices(Kernova::FontDatabase& db)
{
    CatalogServices services;
    services.database = &db;
    services.activeFontPaths = [] { return std::vector<std::string>(); };
    services.favoritePaths = [] { return std::vector<std::string>(); };
    services.collections = &CollectionStore::instance();
    services.engine = &FontActivator::getInstance();
    services.protection = &WindowsFontProtection::instance();
    services.runTask = [](std::function<void()> task) { QThreadPool::globalInstance()->start(std::move(task)); };
    return services;
}

// Waits until the pool runs no task, leaving its threads in place. Qt's
// waitForDone() ends them as well, which the program never does while it
// runs: the first window after a load would then pay for starting new
// threads, where a user's finds the load's threads waiting.
void waitForIdlePool()
{
    while (QThreadPool::globalInstance()->activeThreadCount() > 0)
        QThread::msleep(1);
}

// Lets the loads' follow-ups (the count refreshes at once and 500 ms later)
// finish before anything else is measured.
void settle()
{
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 800)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    waitForIdlePool();
    QCoreApplication::processEvents();
}

std::string g_program;

// Waits (bounded) until the pool's tasks are done and no preparation of the
// search names runs or waits; false on time-out.
bool settleSearchNames(Kernova::FontDatabase& db)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        QThreadPool::globalInstance()->waitForDone(100);
        QCoreApplication::processEvents();
        if (QThreadPool::globalInstance()->activeThreadCount() == 0 && !db.searchIndexPreparing())
            return true;
    }
    return false;
}

// One memory run, in a process of its own that run() starts, measuring two
// things that grow with the catalogue:
// - the catalogue's search names: `together` more databases opened on the
//   catalogue, then each reads its names; the growth per database from the
//   opened catalogues to the names held;
// - the model's rows: one model loaded from the catalogue in `dir`, then
//   `together` more, the growth from the first model to all of them per row
//   of the added models. What the first load sets up once (SQLite's caches,
//   the pool's threads) is in the baseline, and nothing is freed in between,
//   so no reuse of freed memory can hide the rows' memory or make it
//   negative.
// Both are measured in a settled state (no load task, no preparation of the
// names running), and the loads must find the names current: the number of
// times they were read meanwhile is printed too. Prints "memory-run <rows
// resident B per row> <rows heap B per row> <names resident B per family row>
// <names heap B per family row> <names read during the loads>".
int memoryChild(const std::string& dir, int together)
{
    Kernova::Platform::returnLargeBlocksWhenFreed();  // the program's own allocator setting
    Kernova::FontDatabase db(dir);
    if (!db.initialize())
        return 1;
    db.prepareSearchIndex();  // the models' loads find the names current
    const uint64_t namesRead = db.searchIndexBuilds();
    std::vector<std::unique_ptr<Kernova::FontDatabase>> readers;
    for (int r = 0; r < together; ++r) {
        readers.push_back(std::make_unique<Kernova::FontDatabase>(dir));
        if (!readers.back()->initialize())
            return 1;
    }
    // Each database readies its list readers once opened (their page caches
    // fill): that belongs to the opened databases, not to the names.
    for (const auto& reader : readers)
        if (!reader->waitForListReaders(60000))
            return 1;
    const long openResident = residentBytes();
    const long openHeap = heapBytes();
    for (const auto& reader : readers)
        reader->prepareSearchIndex();
    const long namesResident = residentBytes() - openResident;
    const long namesHeap = heapBytes() - openHeap;

    const CatalogServices services = catalogServices(db);
    std::vector<std::unique_ptr<Kernova::SpecimenWarmupWorker>> workers;  // outlive the models they serve
    std::vector<std::unique_ptr<FontCatalogModel>> models;
    const auto addModel = [&] {
        workers.push_back(std::make_unique<Kernova::SpecimenWarmupWorker>(&SpecimenDatabase::instance(), Kernova::specimenRenderer(testSpecimenEngines())));
        models.push_back(std::make_unique<FontCatalogModel>(services));
        models.back()->setWarmupWorker(workers.back().get());
        models.back()->loadFromDatabase();
        waitFor(*models.back(), &FontCatalogModel::initialLoadCompleted);
    };
    addModel();
    settle();
    if (!settleSearchNames(db))
        return 1;
    const long before = residentBytes();
    const long heapBefore = heapBytes();
    for (int m = 0; m < together; ++m)
        addModel();
    settle();
    if (!settleSearchNames(db))
        return 1;
    int rows = 0;
    for (size_t m = 1; m < models.size(); ++m)
        rows += models[m]->rowCount();
    const long heapAfter = heapBytes();
    const long loaded = residentBytes();
    const int familyRows = std::max(models.front()->rowCount(), 1);
    std::printf("memory-run %.2f %.2f %.2f %.2f %llu\n", static_cast<double>(loaded - before) / std::max(rows, 1),
                static_cast<double>(heapAfter - heapBefore) / std::max(rows, 1),
                static_cast<double>(namesResident) / (static_cast<double>(familyRows) * together),
                static_cast<double>(namesHeap) / (static_cast<double>(familyRows) * together),
                static_cast<unsigned long long>(db.searchIndexBuilds() - namesRead));
    return 0;
}

void run(int count)
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "kernova-bench-catalog-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        return;
    const StopSignals::RemoveOnStop removeOnStop(tmpl);
    const std::filesystem::path dir(tmpl);
    {
        Kernova::FontDatabase db(dir);
        if (!(db.initialize()))
            throw std::runtime_error("benchmark set-up failed: initialize");
        const std::vector<std::string> families = generate(db, count);
        if (!g_json)
            std::printf("%d fonts, %zu families\n", count, families.size());

        const CatalogServices services = catalogServices(db);

        // Anchor: the names, then the records of the first 120 families.
        Anchor anchor(db.catalogPath());
        anchor.names();  // warm the page cache like the model's warm-up load
        QElapsedTimer t;
        t.start();
        const std::vector<std::string> names = anchor.names();
        anchor.records(std::vector<std::string>(names.begin(), names.begin() + std::min<size_t>(120, names.size())));
        const double anchorLoad = elapsedMs(t);

        // A warm-up load fills SQLite's caches, so that the measured load
        // and the memory figure are the model's own.
        {
            FontCatalogModel warm(services);
            warm.loadFromDatabase();
            waitFor(warm, &FontCatalogModel::initialLoadCompleted);
        }
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();

        // Memory per family row, in processes of their own (see
        // memoryChild): five runs, minimum and median. Resident memory moves
        // by a megabyte or so between any two readings, more than the rows of
        // a thousand fonts take, so a run holds enough models at once for
        // some 10,000 rows (at most 20 models); the heap bytes the allocator
        // hands out are given too.
        constexpr int kMemoryRuns = 5;
        const int together = std::clamp(10000 / std::max<int>(static_cast<int>(families.size()), 1), 1, 20);
        std::vector<double> rowsResident, rowsHeap, namesResident, namesHeap, perRow, heapPerRow;
        unsigned long long namesReadAgain = 0;
        for (int memoryRun = 0; memoryRun < kMemoryRuns; ++memoryRun) {
            const std::string command = KernovaBench::shellQuote(g_program) + " --memory-child " + KernovaBench::shellQuote(dir.string()) + " " +
                                        std::to_string(together);
            FILE* child = ::popen(command.c_str(), "r");
            if (!child)
                continue;
            char line[256] = {};
            while (std::fgets(line, sizeof line, child)) {
                double resident = 0, heap = 0, indexResident = 0, indexHeap = 0;
                unsigned long long readAgain = 0;
                if (std::sscanf(line, "memory-run %lf %lf %lf %lf %llu", &resident, &heap, &indexResident,
                                &indexHeap, &readAgain) == 5) {
                    rowsResident.push_back(resident);
                    rowsHeap.push_back(heap);
                    namesResident.push_back(indexResident);
                    namesHeap.push_back(indexHeap);
                    perRow.push_back(resident + indexResident);
                    heapPerRow.push_back(heap + indexHeap);
                    namesReadAgain = std::max(namesReadAgain, readAgain);
                }
            }
            ::pclose(child);
        }
        if (perRow.empty())
            throw std::runtime_error("benchmark memory runs failed");

        // The timings below run on a model of the last of five rounds of
        // `together` loads, so that the pool's threads, SQLite's statements
        // and caches are as warm as in a session.
        std::vector<std::unique_ptr<Kernova::SpecimenWarmupWorker>> workers;  // outlive the models they serve
        std::vector<std::unique_ptr<FontCatalogModel>> models;
        double firstRows = 0;
        for (int round = 0; round < kMemoryRuns; ++round) {
            models.clear();
            workers.clear();
            waitForIdlePool();
            for (int m = 0; m < together; ++m) {
                workers.push_back(std::make_unique<Kernova::SpecimenWarmupWorker>(&SpecimenDatabase::instance(), Kernova::specimenRenderer(testSpecimenEngines())));
                models.push_back(std::make_unique<FontCatalogModel>(services));
                models.back()->setWarmupWorker(workers.back().get());
                t.restart();
                models.back()->loadFromDatabase();
                waitFor(*models.back(), &FontCatalogModel::initialLoadCompleted);
                if (m == 0)
                    firstRows = elapsedMs(t);
            }
            settle();
        }
        models.resize(1);
        workers.resize(1);
        waitForIdlePool();
        QCoreApplication::processEvents();
        FontCatalogModel& model = *models.front();
        const int rows = model.rowCount();
        // The list readers are readied after each load on a thread of their
        // own, within a few milliseconds; a user's first jump comes later.
        if (!db.waitForListReaders(60000))
            throw std::runtime_error("the list readers were not readied within a minute");
        report(count, "first 120 rows ready", firstRows, "ms", anchorLoad);
        report(count, "list readers readied during the loads", static_cast<double>(db.listReadersWarmed()), "");
        // Each memory run is a process of its own (see memoryChild). The
        // totals are the model's rows and the catalogue's search names.
        const auto minimum = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
        report(count, "model rows per family row, minimum", minimum(rowsResident), "B");
        report(count, "model rows per family row, median", median(rowsResident), "B");
        report(count, "search names per family row, minimum", minimum(namesResident), "B");
        report(count, "search names per family row, median", median(namesResident), "B");
        report(count, "resident per family row, minimum", minimum(perRow), "B");
        report(count, "resident per family row, median", median(perRow), "B");
        report(count, "resident per family row, maximum", *std::max_element(perRow.begin(), perRow.end()), "B");
        report(count, "heap of model rows per family row, med.", median(rowsHeap), "B");
        report(count, "heap of names per family row, median", median(namesHeap), "B");
        report(count, "heap in use per family row, minimum", minimum(heapPerRow), "B");
        report(count, "heap in use per family row, median", median(heapPerRow), "B");
        // The loads find the names current: a read during them would be
        // counted in the rows' figure as well.
        report(count, "search names read during the loads", static_cast<double>(namesReadAgain), "");

        // One viewport window in the middle (20 rows shown). SQLite alone
        // reads each window right after the model did, so that both meet the
        // machine in the same state.
        const int visible = 20;
        const auto anchorWindowMs = [&](int first) {
            std::vector<std::string> windowNames;
            for (int r = std::max(0, first - 20); r <= std::min(rows - 1, first + visible + 19); ++r)
                windowNames.push_back(names[static_cast<size_t>(r)]);
            QElapsedTimer anchorClock;
            anchorClock.start();
            anchor.records(windowNames);
            return elapsedMs(anchorClock);
        };
        const int mid = rows / 2;
        const double middleWindow = hydrateWindow(model, mid, visible);
        const std::string middleBreakdown = breakdown(db, middleWindow);
        report(count, "viewport window hydrated", middleWindow, "ms", anchorWindowMs(mid));
        reportBreakdown("viewport window", middleBreakdown);
        // A second window elsewhere: its rows are as cold as the first's, but
        // the reader connections have read a window before (statements made).
        const int quarter = rows / 4;
        const double secondWindow = hydrateWindow(model, quarter, visible);
        const std::string secondBreakdown = breakdown(db, secondWindow);
        report(count, "second window, elsewhere", secondWindow, "ms", anchorWindowMs(quarter));
        reportBreakdown("second window", secondBreakdown);

        // 50 random jumps, each hydrating its window.
        std::mt19937 rng(11);
        std::vector<double> jumps;
        std::vector<double> anchorJumps;
        double total = 0;
        std::string slowestBreakdown;
        for (int i = 0; i < 50; ++i) {
            const int first = static_cast<int>(rng() % static_cast<unsigned>(rows));
            jumps.push_back(hydrateWindow(model, first, visible));
            if (jumps.back() >= *std::max_element(jumps.begin(), jumps.end()))
                slowestBreakdown = breakdown(db, jumps.back());
            total += jumps.back();
            anchorJumps.push_back(anchorWindowMs(first));
        }
        report(count, "50 random jumps, total", total, "ms");
        report(count, "random jump, median", median(jumps), "ms", median(anchorJumps));
        report(count, "random jump, slowest", *std::max_element(jumps.begin(), jumps.end()), "ms",
               *std::max_element(anchorJumps.begin(), anchorJumps.end()));
        reportBreakdown("slowest jump", slowestBreakdown);

        // The whole list from top to bottom, one window at a time.
        const long beforeScroll = residentBytes();
        const long heapBeforeScroll = heapBytes();
        for (int first = 0; first < rows; first += visible)
            hydrateWindow(model, first, visible);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        const long afterScroll = residentBytes();
        const long heapAfterScroll = heapBytes();
        report(count, "resident growth scrolling end to end", static_cast<double>(afterScroll - beforeScroll) / 1024.0,
               "KiB");
        // Per row after the scroll from the stable heap figure: the resident
        // growth of one model is within the readings' noise at small counts.
        report(count, "heap in use per family row after scroll",
               median(heapPerRow) + static_cast<double>(heapAfterScroll - heapBeforeScroll) / std::max(rows, 1), "B");
        report(count, "heap growth scrolling end to end", static_cast<double>(heapAfterScroll - heapBeforeScroll) / 1024.0,
               "KiB");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// The flags the batch pill shows, published after a favourite toggle of a
// selected row, against a bare pass over the rows.
void batchFlags(int count)
{
    QList<FontItem> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        FontItem row;
        row.familyId = i + 1;
        row.family = QStringLiteral("Family %1").arg(i);
        row.isFavorite = i % 3 == 0;
        row.isActivated = i % 7 == 0;
        list.append(std::move(row));
    }
    CatalogSelection selection;
    std::vector<int> selected;
    for (int k = 0; k < 50 && k < count; ++k) {
        const int row = static_cast<int>((static_cast<long long>(k) * 7919) % count);
        selection.add(list.at(row));
        selected.push_back(row);
    }
    HeldRows held;
    held.rows = ShownRows(list);
    held.allRows = list;
    selection.recompute(held, false);
    std::vector<double> flagsMs;
    std::vector<double> bareMs;
    long long sink = 0;
    for (int run = 0; run < 101; ++run) {
        // The toggle changes a selected row's favourite, as the model does.
        FontItem& toggled = held.rows[selected[static_cast<size_t>(run) % selected.size()]];
        toggled.isFavorite = !toggled.isFavorite;
        QElapsedTimer t;
        t.start();
        selection.publishFlags(held.rows);
        flagsMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        sink += selection.publishedFlags().shown;
        t.restart();
        int favourites = 0;
        int active = 0;
        for (const FontItem& row : held.rows) {
            favourites += row.isFavorite && row.familyId > 0;
            active += row.isActivated;
        }
        bareMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        sink += favourites + active;
    }
    report(count, "batch flags after a favourite toggle, median", median(flagsMs), "ms", median(bareMs),
           "bare pass over the rows");
    if (sink == 42)
        std::printf(" \n");
    if (!g_json)
        std::printf("  %-38s %s\n", "load average", KernovaBench::loadAverage().c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    Kernova::stopCountingSqliteMemory();  // the program's own SQLite setting, before any database
    const std::string home = usePrivateHome();
    if (home.empty()) {
        std::fprintf(stderr, "no private home folder could be made\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    g_program = QCoreApplication::applicationFilePath().toStdString();
    if (argc == 4 && std::string(argv[1]) == "--memory-child") {
        const int code = memoryChild(argv[2], std::atoi(argv[3]));
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
        return code;
    }
    std::vector<int> counts = {1000, 10000, 100000};
    bool flagsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--json")
            g_json = true;
        else if (a == "--count" && i + 1 < argc)
            counts = {std::atoi(argv[++i])};
        else if (a == "--flags-only")
            flagsOnly = true;
    }
    // The program's own allocator setting; each line written at once.
    Kernova::Platform::returnLargeBlocksWhenFreed();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("load average %s\n", KernovaBench::loadAverage().c_str());
    for (int n : counts) {
        batchFlags(n);
        if (!flagsOnly)
            run(n);
    }
    std::printf("load average at the end %s\n", KernovaBench::loadAverage().c_str());
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
