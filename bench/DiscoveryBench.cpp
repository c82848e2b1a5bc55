// Font discovery and the folder watcher against fontconfig on the same folders.
//
//   bench_discovery [--json] [--files N] [folder]
//
// 1. First discovery of the folder (default /usr/share/fonts) into an empty
//    catalogue, against `fc-cache -f` with a private cache folder and against
//    `fc-scan`, all in this run; the share of the time spent in putBatch.
// 2. A second discovery with nothing changed (every file a cache hit), with a
//    cold in-memory cache, so every hit is a database lookup.
// 3. N (default 20,000) hard links of the folder's fonts made in one burst in
//    a watched folder: the time until every one was catalogued; then the same
//    folder scanned into an empty catalogue, its putBatch share, and again
//    unchanged; then the start-up reconciliation of that unchanged folder by
//    a fresh watcher, with its ratio to the unchanged scan.
#include "bench/StopSignals.h"
#include "db/FontCache.h"
#include "db/FontDatabase.h"
#include "library/DirectoryWatcher.h"
#include "library/FileStamp.h"
#include "library/FontDiscovery.h"
#include "platform/SystemFontDirectories.h"

#include <stdexcept>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Kernova::DiscoveryServices;

namespace {

bool g_json = false;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const char* name, double ms, std::size_t items, double ratio = 0.0)
{
    if (g_json) {
        std::printf("{\"bench\":\"discovery\",\"name\":\"%s\",\"ms\":%.2f,\"items\":%zu,\"ratio\":%.2f}\n", name, ms,
                    items, ratio);
    } else if (ratio > 0.0) {
        std::printf("%-44s %10.2f ms  (%zu)  ratio %.2f\n", name, ms, items, ratio);
    } else {
        std::printf("%-44s %10.2f ms  (%zu)\n", name, ms, items);
    }
    std::fflush(stdout);
}

double selfCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

double childCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Runs a shell command and returns its wall time in milliseconds (-1 when it
// failed) and, in `cpuMs`, the processor time it used.
double timeCommand(const std::string& command, double* cpuMs = nullptr)
{
    const double cpuBefore = childCpuMs();
    const auto start = Clock::now();
    const int rc = std::system(command.c_str());
    const double ms = msSince(start);
    if (cpuMs)
        *cpuMs = childCpuMs() - cpuBefore;
    return rc == 0 ? ms : -1.0;
}

std::string shellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Catalogue {
    explicit Catalogue(const fs::path& dir) : db(dir)
    {
        if (!(db.initialize()))
            throw std::runtime_error("benchmark set-up failed: initialize");
        cache = std::make_unique<Kernova::FontCache>(db);
    }
    Kernova::FontDatabase db;
    std::unique_ptr<Kernova::FontCache> cache;
};

using Records = std::vector<Kernova::FontInfo>;

// The time one batch write of `found` takes into an empty catalogue at `dir`.
double timeBatchWrite(const Records& found, const fs::path& dir, std::size_t& rows)
{
    std::vector<Kernova::CachedFontEntry> entries;
    for (const auto& info : found) {
        const auto stamp = Kernova::regularFileStamp(info.filePath);
        entries.push_back({info, stamp ? stamp->lastWriteTime : 0, stamp ? stamp->fileSize : 0});
    }
    Kernova::FontDatabase other(dir);
    if (!(other.initialize()))
        throw std::runtime_error("benchmark set-up failed: initialize");
    const auto start = Clock::now();
    if (!(other.putBatch(entries)))
        throw std::runtime_error("benchmark set-up failed: putBatch");
    rows = entries.size();
    return msSince(start);
}

// fc-cache with a private cache folder and fc-scan over the same folder,
// against the first discovery's wall and processor times.
void compareWithFontconfig(const std::string& folder, const fs::path& work, std::size_t items, double discoverMs,
                           double discoverCpuMs)
{
    const fs::path fcCache = work / "fc-cache";
    const fs::path fcConf = work / "fonts.conf";
    std::ofstream(fcConf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n<dir>"
                          << folder << "</dir>\n<cachedir>" << fcCache.string() << "</cachedir>\n</fontconfig>\n";
    double fcCacheCpuMs = 0.0;
    const double fcCacheMs = timeCommand(
        "FONTCONFIG_FILE=" + shellQuote(fcConf.string()) + " fc-cache -f >/dev/null 2>&1", &fcCacheCpuMs);
    double fcScanCpuMs = 0.0;
    const double fcScanMs = timeCommand("fc-scan " + shellQuote(folder) + " >/dev/null 2>&1", &fcScanCpuMs);

    report("first discovery (parse + catalogue), wall", discoverMs, items);
    report("first discovery, processor time (all threads)", discoverCpuMs, items);
    report("fc-cache -f, private cache, wall (ratio = it / us)", fcCacheMs, items,
           fcCacheMs > 0 ? fcCacheMs / discoverMs : 0.0);
    // fc-cache sleeps two seconds after writing a cache (so that later changes
    // get later time stamps): its wall time less that sleep, and its
    // processor time, show the work alone. Processor ratios compare
    // processor times.
    report("fc-cache -f, wall less its 2 s sleep (ratio = it / us)", fcCacheMs - 2000.0, items,
           fcCacheMs > 2000.0 ? (fcCacheMs - 2000.0) / discoverMs : 0.0);
    report("fc-cache -f, processor time (ratio = it / our cpu)", fcCacheCpuMs, items,
           discoverCpuMs > 0 ? fcCacheCpuMs / discoverCpuMs : 0.0);
    report("fc-scan, wall (ratio = it / us)", fcScanMs, items, fcScanMs > 0 ? fcScanMs / discoverMs : 0.0);
    report("fc-scan, processor time (ratio = it / our cpu)", fcScanCpuMs, items,
           discoverCpuMs > 0 ? fcScanCpuMs / discoverCpuMs : 0.0);
}

// The same with the smallest team the rule allows, which shows how the
// parse scales with threads on this machine.
void timeTeamSizes(const std::string& folder, const fs::path& work, const DiscoveryServices& services)
{
    Catalogue two(work / "two");
    DiscoveryServices pair = services;
    pair.cache = two.cache.get();
    pair.hardwareThreads = 2;
    auto start = Clock::now();
    const auto withTwo = Kernova::scanDirectoryForFonts(nullptr, folder, true, {}, false, pair);
    report("first discovery, two parse threads", msSince(start), withTwo.size());
    Catalogue again(work / "again");
    DiscoveryServices team = services;
    team.cache = again.cache.get();
    start = Clock::now();
    const auto withTeam = Kernova::scanDirectoryForFonts(nullptr, folder, true, {}, false, team);
    report("first discovery again, default team", msSince(start), withTeam.size());
}

// N hard links made in one burst in a watched folder: the time until every
// one was catalogued.
void timeLinkBurst(Kernova::FontDatabase& watchedDb, const fs::path& watched, const Records& records,
                   const DiscoveryServices& services, std::size_t burst)
{
    std::mutex mutex;
    std::condition_variable done;
    std::unordered_set<std::string> seen;
    Clock::time_point lastSeen;
    DirectoryWatcher watcher(watchedDb, services);
    watcher.setChangeCallback([&](const std::vector<std::string>& added, const std::vector<std::string>&) {
        std::lock_guard lock(mutex);
        seen.insert(added.begin(), added.end());
        lastSeen = Clock::now();
        done.notify_all();
    });
    watcher.addDirectory(watched.string());
    const auto start = Clock::now();
    std::size_t made = 0;
    for (std::size_t i = 0; i < burst; ++i) {
        const fs::path& source = records[i % records.size()].filePath;
        std::error_code ec;
        fs::create_hard_link(source, watched / (std::to_string(i) + "-" + source.filename().string()), ec);
        made += ec ? 0 : 1;
    }
    const double linkMs = msSince(start);
    bool all = false;
    {
        std::unique_lock lock(mutex);
        all = done.wait_for(lock, std::chrono::minutes(5), [&] { return seen.size() >= made; });
    }
    const double totalMs = std::chrono::duration<double, std::milli>(lastSeen - start).count();
    report("burst: hard links made", linkMs, made);
    report(all ? "burst: all catalogued (from first link)" : "burst: NOT all seen (from first link)", totalMs,
           seen.size());
    report("burst: rows in the catalogue", 0.0, std::size_t(watchedDb.getCatalogFontCount()));
    report("burst: kernel events read", 0.0, std::size_t(watcher.eventsRead()));
    watcher.stopAll();
}

// The burst's files found by a folder scan instead, its batch write, and the
// same scan again unchanged over `big` (the services then use its cache).
// The unchanged scan's time.
double timeBurstFolderScans(Catalogue& big, const fs::path& watched, const fs::path& work,
                            DiscoveryServices& services)
{
    services.cache = big.cache.get();
    auto start = Clock::now();
    const auto found = Kernova::scanDirectoryForFonts(nullptr, watched.string(), true, {}, false, services);
    const double scanMs = msSince(start);
    report("folder scan of the burst folder", scanMs, found.size());
    std::size_t rows = 0;
    const double putMs = timeBatchWrite(found, work / "big-putbatch", rows);
    report("putBatch of those rows (ratio = share)", putMs, rows, putMs / scanMs);
    big.cache = std::make_unique<Kernova::FontCache>(big.db);
    services.cache = big.cache.get();
    start = Clock::now();
    const auto unchanged = Kernova::scanDirectoryForFonts(nullptr, watched.string(), true, {}, false, services);
    const double unchangedMs = msSince(start);
    report("second scan of the burst folder, unchanged", unchangedMs, unchanged.size());
    return unchangedMs;
}

// The start-up reconciliation of the same folder, unchanged, by a fresh
// watcher: from the request until a font copied in right after it is
// reported (the same batch), less the settle time every change waits; the
// ratio is against the unchanged scan.
void timeReconciliation(Kernova::FontDatabase& watchedDb, const fs::path& watched, const Records& records,
                        const DiscoveryServices& services, double unchangedMs)
{
    std::mutex mutex;
    std::condition_variable done;
    DirectoryWatcher watcher(watchedDb, services);
    std::string marker;
    bool markerSeen = false;
    watcher.setChangeCallback([&](const std::vector<std::string>& added, const std::vector<std::string>&) {
        std::lock_guard lock(mutex);
        for (const std::string& path : added)
            markerSeen = markerSeen || path == marker;
        done.notify_all();
    });
    watcher.setWatchedFolders({watched.string()});
    const auto rowsBefore = watchedDb.getCatalogFontCount();
    marker = (watched / "reconcile-marker.ttf").string();
    const auto start = Clock::now();
    watcher.reconcileWatchedFolders();
    std::error_code linkError;
    fs::create_hard_link(records.front().filePath, marker, linkError);
    bool seenInTime = false;
    {
        std::unique_lock lock(mutex);
        seenInTime = done.wait_for(lock, std::chrono::minutes(5), [&] { return markerSeen; });
    }
    const double reconcileMs =
        msSince(start) - std::chrono::duration<double, std::milli>(DirectoryWatcher::kSettleTime).count();
    report(seenInTime ? "start-up reconciliation, unchanged folder" : "reconciliation NOT finished", reconcileMs,
           std::size_t(rowsBefore), unchangedMs > 0 ? reconcileMs / unchangedMs : 0.0);
    watcher.stopAll();
}

// A burst into a watched folder, then the same files by folder scans and by
// a fresh watcher's reconciliation.
void timeBurst(const Records& records, const fs::path& work, DiscoveryServices& services, std::size_t burst)
{
    Kernova::FontDatabase watchedDb(work / "watched-db");
    if (!(watchedDb.initialize()))
        throw std::runtime_error("benchmark set-up failed: initialize");
    const fs::path watched = work / "watched";
    fs::create_directories(watched);
    timeLinkBurst(watchedDb, watched, records, services, burst);
    Catalogue big(work / "big");
    const double unchangedMs = timeBurstFolderScans(big, watched, work, services);
    timeReconciliation(watchedDb, watched, records, services, unchangedMs);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string folder = "/usr/share/fonts";
    std::size_t burst = 20000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--json")
            g_json = true;
        else if (arg == "--files" && i + 1 < argc)
            burst = std::stoul(argv[++i]);
        else if (!arg.empty() && arg[0] != '-')
            folder = arg;
        else {
            std::cerr << "usage: bench_discovery [--json] [--files N] [folder]\n";
            return 2;
        }
    }

    char tmpl[] = "/tmp/kernova-bench-discovery-XXXXXX";
    if (!::mkdtemp(tmpl))
        return 1;
    const StopSignals::RemoveOnStop removeOnStop(tmpl);
    const fs::path work = tmpl;

    DiscoveryServices services;
    services.useFontconfigFileList = false;

    // --- 1. first discovery against fontconfig ---
    // Warm disk cache for every contender: fc-scan reads every file once
    // before anything is timed.
    timeCommand("fc-scan " + shellQuote(folder) + " >/dev/null 2>&1");
    Catalogue first(work / "first");
    services.cache = first.cache.get();
    const double cpuBefore = selfCpuMs();
    auto start = Clock::now();
    const auto records = Kernova::scanDirectoryForFonts(nullptr, folder, true, {}, false, services);
    const double discoverMs = msSince(start);
    const double discoverCpuMs = selfCpuMs() - cpuBefore;
    compareWithFontconfig(folder, work, records.size(), discoverMs, discoverCpuMs);

    // The share of that time the one batch write takes: the same rows into
    // another empty catalogue.
    std::size_t rows = 0;
    const double putMs = timeBatchWrite(records, work / "putbatch", rows);
    report("putBatch of those rows (ratio = share)", putMs, rows, putMs / discoverMs);

    timeTeamSizes(folder, work, services);

    Catalogue system(work / "system");
    services.cache = system.cache.get();
    services.systemFontFolders = Kernova::Platform::systemFontDirectories();
    start = Clock::now();
    const auto systemRecords = Kernova::discoverSystemFonts(nullptr, {}, false, services);
    report("first discoverSystemFonts", msSince(start), systemRecords.size());

    // --- 2. nothing changed ---
    first.cache = std::make_unique<Kernova::FontCache>(first.db);  // cold memory cache
    services.cache = first.cache.get();
    for (int round = 0; round < 3; ++round) {
        start = Clock::now();
        const auto again = Kernova::scanDirectoryForFonts(nullptr, folder, true, {}, false, services);
        report(round == 0 ? "second discovery, nothing changed (cold cache)" : "later discovery, nothing changed",
               msSince(start), again.size());
    }

    // --- 3. a burst into a watched folder ---
    if (burst > 0 && !records.empty())
        timeBurst(records, work, services, burst);

    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
