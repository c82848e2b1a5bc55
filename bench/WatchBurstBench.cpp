// How long the GUI thread of the real catalogue model stalls while a burst of
// font files lands in a watched folder.
//
//   bench_watch_burst [--json] [--files N] [--source folder]
//
// The model, its database, a real folder watcher and discovery run as in the
// program (the watcher's batches reach the model by queued calls on the GUI
// thread). The GUI thread runs an event loop that sleeps in its poll between
// events, and a 5 ms timer on it records how late each of its ticks comes. N (default 20,000) hard links of the source folder's fonts (default
// /usr/share/fonts) are made from another thread into the watched folder;
// the run ends when every file is in the catalogue, the model has applied
// every batch the watcher reported and it has been quiet for a second.
// Reported: the time to catalogue them all, the longest and 99th-percentile
// tick lateness during the burst, and as the anchor the same timer's
// lateness over an idle stretch right after it, as long as the burst took,
// in the same run: the same loop and timers with no burst, so the loop
// sleeps between ticks (its wakes a second are printed to show it). The
// longest of many ticks grows with their number on a loaded machine, so
// each phase is held against as many idle ticks as it had. Then every file
// is renamed, timed until the catalogue lists exactly the new names and
// until the model has applied those batches too, and held against an idle
// stretch of its own length. A first idle stretch of 5 seconds, before the
// burst, is printed as well. Each phase ends with the one-minute load
// average.
#include "activation/FontActivator.h"
#include "bench/StopSignals.h"
#include "catalog/FontCatalogModel.h"
#include "catalog/folders/FolderServices.h"
#include "catalog/model/CatalogServices.h"
#include "db/FontCache.h"
#include "db/FontDatabase.h"
#include "db/SqliteProcessSettings.h"
#include "fontfile/FaceKey.h"
#include "library/DirectoryWatcher.h"
#include "library/FontDiscovery.h"
#include "library/WindowsFontProtection.h"
#include "library/organisation/CollectionStore.h"
#include "platform/FreedMemory.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool g_json = false;

// `anchorName` names what `anchor` is ("idle anchor": the same figure over
// the idle stretch).
void report(const char* name, double value, const char* unit, double anchor = -1.0,
            const char* anchorName = "idle anchor")
{
    if (g_json) {
        std::printf("{\"bench\":\"watch_burst\",\"name\":\"%s\",\"value\":%.2f,\"unit\":\"%s\"", name, value, unit);
        if (anchor >= 0)
            std::printf(",\"anchor\":%.2f,\"anchor_name\":\"%s\",\"ratio\":%.2f", anchor, anchorName,
                        anchor > 0 ? value / anchor : 0.0);
        std::printf("}\n");
    } else {
        std::printf("%-58s %10.2f %s", name, value, unit);
        if (anchor >= 0)
            std::printf("  (%s %.2f %s, ratio %.2f)", anchorName, anchor, unit, anchor > 0 ? value / anchor : 0.0);
        std::printf("\n");
    }
    std::fflush(stdout);
}

double loadAverage()
{
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// Records how late each tick of a 5 ms timer comes, and how often the GUI
// thread's event loop wakes.
class LatenessProbe {
public:
    LatenessProbe()
    {
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &m_timer,
                         [this] { ++m_wakes; });
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0)
                m_late.push_back(std::max<double>(0.0, (now - m_last) / 1e6 - 5.0));
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    void restart()
    {
        m_late.clear();
        m_last = -1;
        m_wakes = 0;
        m_since = m_clock.nsecsElapsed();
    }
    double wakesPerSecond() const
    {
        const qint64 ns = m_clock.nsecsElapsed() - m_since;
        return ns > 0 ? m_wakes * 1e9 / static_cast<double>(ns) : 0.0;
    }
    // Since the last restart.
    qint64 elapsedMs() const { return (m_clock.nsecsElapsed() - m_since) / 1000000; }
    double worst() const { return m_late.empty() ? 0.0 : *std::max_element(m_late.begin(), m_late.end()); }
    double percentile(double p) const
    {
        if (m_late.empty())
            return 0.0;
        std::vector<double> sorted = m_late;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(sorted.size() * p))];
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    std::vector<double> m_late;
    qint64 m_wakes = 0;
    qint64 m_since = 0;
};

// Delivers events until `done` holds or `limitMs` passed; false on time-out.
// The loop sleeps in its poll between events, as the program's own loop
// does: `done` is checked by a 5 ms coarse timer, which runs in every phase,
// the idle one included.
template <typename Done>
bool runUntil(Done done, qint64 limitMs)
{
    if (done())
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    bool met = false;
    QTimer check;
    check.setTimerType(Qt::CoarseTimer);
    check.setInterval(5);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            met = true;
            loop.quit();
        } else if (clock.elapsed() > limitMs) {
            loop.quit();
        }
    });
    check.start();
    loop.exec();
    return met;
}

// The watcher's batches handed to the model with the new or changed files
// they name, and the batches the model has finished applying (each ends
// with the model's folder-sync notice).
struct Batches {
    std::atomic<int> delivered{0};
    std::atomic<std::size_t> filesAdded{0};
    int applied = 0;
    // Every file of `files` reported, and every batch reported applied.
    bool applies(std::size_t files) const { return filesAdded.load() >= files && applied >= delivered.load(); }
};

bool isSameOrInsideFolder(const std::string& file, const fs::path& folder)
{
    const std::string f = folder.string() + "/";
    return file.rfind(f, 0) == 0;
}

// Every font file under `source`.
std::vector<fs::path> fontFilesUnder(const std::string& source)
{
    std::vector<fs::path> fonts;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec) && Kernova::isDiscoverableFontFile(it->path().string()))
            fonts.push_back(it->path());
    }
    return fonts;
}

// The probe's lateness over a stretch: during a phase, or idle (the anchor).
struct Lateness {
    double worst = 0;
    double p99 = 0;
    double wakesPerSecond = 0;
};

Lateness latenessOf(const LatenessProbe& probe)
{
    return {probe.worst(), probe.percentile(0.99), probe.wakesPerSecond()};
}

// The same loop and timers with nothing to do for `ms`.
Lateness idleStretch(LatenessProbe& probe, qint64 ms)
{
    probe.restart();
    runUntil([] { return false; }, ms);
    return latenessOf(probe);
}

// A phase's lateness against an idle stretch as long as the phase, run
// right after it; `what` names the phase in the lines printed.
void reportAgainstIdle(LatenessProbe& probe, const char* what)
{
    const Lateness phase = latenessOf(probe);
    const qint64 phaseMs = probe.elapsedMs();
    const Lateness idle = idleStretch(probe, phaseMs);
    const std::string idleName = std::string("idle ") + std::to_string(phaseMs) + " ms";
    const auto line = [what](const char* figure) { return std::string("GUI thread ") + what + ": " + figure; };
    report(line("longest tick lateness").c_str(), phase.worst, "ms", idle.worst, idleName.c_str());
    report(line("99th percentile lateness").c_str(), phase.p99, "ms", idle.p99, idleName.c_str());
    report(line("loop wakes a second").c_str(), phase.wakesPerSecond, "/s", idle.wakesPerSecond, idleName.c_str());
}

struct BurstResult {
    bool all = false;
    std::size_t made = 0;
    double totalMs = 0;
};

// N links made from another thread into the watched folder: timed until
// every file is in the catalogue and the model has been quiet for a second.
BurstResult timeLinkBurst(Kernova::FontDatabase& db, FontCatalogModel& model, LatenessProbe& probe,
                          const Batches& batches, const fs::path& watched, const std::vector<fs::path>& fonts,
                          std::size_t files)
{
    probe.restart();
    QElapsedTimer clock;
    clock.start();
    std::atomic<std::size_t> made{0};
    std::thread linker([&] {
        for (std::size_t i = 0; i < files; ++i) {
            const fs::path& from = fonts[i % fonts.size()];
            std::error_code e;
            const fs::path to = watched / (std::to_string(i) + "-" + from.filename().string());
            fs::create_hard_link(from, to, e);
            if (e)
                fs::copy_file(from, to, e);
            if (!e)
                ++made;
        }
    });
    const double linkStart = static_cast<double>(clock.elapsed());
    // The catalogue is counted on a thread of its own: a count on the GUI
    // thread would wait for the watcher's writes and be measured as the
    // model's stall.
    std::atomic<int64_t> stored{0};
    std::atomic<bool> counting{true};
    std::thread counter([&] {
        while (counting.load()) {
            stored = db.getCatalogFontCount();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // Every file in the catalogue, then a quiet second of the model.
    int lastRows = -1;
    QElapsedTimer quiet;
    quiet.start();
    bool linkerDone = false;
    const bool all = runUntil(
        [&] {
            if (!linkerDone && made.load() >= files) {
                linker.join();
                linkerDone = true;
            }
            if (!linkerDone)
                return false;
            const int rows = model.rowCount();
            if (rows != lastRows || !batches.applies(made.load())) {
                lastRows = rows;
                quiet.restart();
            }
            return stored.load() >= static_cast<int64_t>(made.load()) && quiet.elapsed() > 1000;
        },
        600000);
    counting = false;
    counter.join();
    if (!linkerDone)
        linker.join();
    const double totalMs = static_cast<double>(clock.elapsed()) - linkStart - 1000.0;
    report("files linked into the watched folder", static_cast<double>(made.load()), "files");
    report(all ? "all catalogued (from the first link)" : "NOT all catalogued before the limit", totalMs, "ms");
    report("rows in the catalogue", static_cast<double>(db.getCatalogFontCount()), "rows");
    reportAgainstIdle(probe, "during the burst");
    report("load average (1 min) after the burst", loadAverage(), "");
    return {all, made.load(), totalMs};
}

// The catalogue's files renamed with the "r-" prefix; in `oldNames`, how
// many of the watched folder's files still have their old names.
std::size_t countRenamed(Kernova::FontDatabase& db, const fs::path& watched, std::size_t* oldNames)
{
    std::set<std::string> renamedFiles;
    std::size_t old = 0;
    for (const std::string& p : db.getAllFontPaths()) {
        const std::string file = Kernova::faceKeyPath(p);
        if (fs::path(file).filename().string().rfind("r-", 0) == 0)
            renamedFiles.insert(file);
        else if (isSameOrInsideFolder(file, watched))
            ++old;
    }
    if (oldNames)
        *oldNames = old;
    return renamedFiles.size();
}

// Then every file is renamed, as a sync client renaming a library does:
// timed until the catalogue lists exactly the new names, against the burst
// of new files before, and until the model has applied every batch. False
// when they did not settle in time.
bool timeRenames(Kernova::FontDatabase& db, LatenessProbe& probe, const Batches& batches, const fs::path& watched,
                 const std::vector<fs::path>& fonts, std::size_t files, const BurstResult& burst)
{
    const std::size_t addedBefore = batches.filesAdded.load();
    std::set<std::string> before;
    for (const std::string& p : db.getAllFontPaths())
        before.insert(Kernova::faceKeyPath(p));
    const std::size_t files0 = before.size();
    probe.restart();
    QElapsedTimer renameClock;
    renameClock.start();
    std::atomic<std::size_t> renamed{0};
    std::thread renamer([&] {
        for (std::size_t i = 0; i < files; ++i) {
            const fs::path& from = fonts[i % fonts.size()];
            const std::string name = std::to_string(i) + "-" + from.filename().string();
            std::error_code e;
            fs::rename(watched / name, watched / ("r-" + name), e);
            if (!e)
                ++renamed;
        }
    });
    std::atomic<bool> matched{false}, checking{true};
    std::thread checker([&] {
        while (checking.load() && !matched.load()) {
            std::size_t old = 0;
            if (renamed.load() == burst.made && countRenamed(db, watched, &old) == files0 && old == 0)
                matched = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const bool settled = runUntil([&] { return matched.load(); }, 600000);
    const double renameMs = static_cast<double>(renameClock.elapsed());
    // Each new name is reported once, after it is stored.
    const bool applied = settled && runUntil([&] { return batches.applies(addedBefore + renamed.load()); }, 600000);
    const double appliedMs = static_cast<double>(renameClock.elapsed());
    checking = false;
    checker.join();
    renamer.join();
    std::size_t oldLeft = 0;
    const std::size_t renamedListed = countRenamed(db, watched, &oldLeft);
    std::printf("%zu files renamed: %zu listed under their new names, %zu old names left\n", renamed.load(),
                renamedListed, oldLeft);
    report(settled ? "renames settled (from the first rename)" : "renames NOT settled before the limit", renameMs,
           "ms", burst.totalMs, "the burst");
    report(applied ? "renames applied by the model" : "renames NOT applied by the model before the limit", appliedMs,
           "ms");
    reportAgainstIdle(probe, "during the renames");
    report("load average (1 min) after the renames", loadAverage(), "");
    return settled && applied;
}

// The model, its database, a real watcher and discovery as in the program,
// in `work`; the burst and the renames over them. The exit status.
int runBench(const fs::path& work, const std::vector<fs::path>& fonts, std::size_t files)
{
    Kernova::FontDatabase db(work / "data");
    if (!db.initialize())
        return 1;
    Kernova::FontCache cache(db);
    Kernova::DiscoveryServices discovery;
    discovery.cache = &cache;
    discovery.useFontconfigFileList = false;
    DirectoryWatcher watcher(db, discovery);
    CollectionStore store(work / "store");
    (void)store.load();
    FontCatalogModel model(catalogServicesFor(&db, FontActivator::getInstance(), CollectionStore::instance(),
                                              WindowsFontProtection::instance()));
    model.setCollectionStore(&store);
    CatalogFolderServices folderServices;
    folderServices.watcher = &watcher;
    folderServices.discovery = discovery;
    model.setFolderServices(folderServices);
    Batches batches;
    watcher.setChangeCallback([m = &model, &batches](const std::vector<std::string>& added,
                                                     const std::vector<std::string>& removed) {
        batches.filesAdded += added.size();
        ++batches.delivered;
        m->queueIncrementalChanges(added, removed);
    });
    QObject::connect(&model, &FontCatalogModel::folderSyncToast, [&batches] { ++batches.applied; });

    const fs::path watched = work / "watched";
    fs::create_directories(watched);
    model.loadFromDatabase();
    model.addWatchedFolder(QString::fromStdString(watched.string()));
    runUntil([&] { return !model.isFolderScanRunning() && !model.isLoading(); }, 30000);
    runUntil([] { return false; }, 500);  // the folder's watches settle

    LatenessProbe probe;
    // The loop and timers with nothing to do, long enough (a thousand
    // ticks) that its 99th percentile is not one wake-up's delay on a
    // loaded machine.
    const Lateness idle = idleStretch(probe, 5000);
    report("GUI thread idle: longest tick lateness", idle.worst, "ms");
    report("GUI thread idle: 99th percentile lateness", idle.p99, "ms");
    report("GUI thread idle: loop wakes a second", idle.wakesPerSecond, "/s");
    report("load average (1 min) at the idle stretch", loadAverage(), "");

    int rc = 0;
    batches.applied = 0;  // the notices of the folder's own scan
    const BurstResult burst = timeLinkBurst(db, model, probe, batches, watched, fonts, files);
    if (!burst.all)
        rc = 1;
    const bool settled = timeRenames(db, probe, batches, watched, fonts, files, burst);
    if (!settled)
        rc = 1;
    watcher.stopAll();
    QThreadPool::globalInstance()->waitForDone();
    return rc;
}

}  // namespace

int main(int argc, char** argv)
{
    Kernova::stopCountingSqliteMemory();  // the program's own SQLite setting, before any database
    std::size_t files = 20000;
    std::string source = "/usr/share/fonts";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--json")
            g_json = true;
        else if (a == "--files" && i + 1 < argc)
            files = std::stoul(argv[++i]);
        else if (a == "--source" && i + 1 < argc)
            source = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_watch_burst [--json] [--files N] [--source folder]\n");
            return 2;
        }
    }
    // The program's own allocator setting; each line written at once.
    Kernova::Platform::returnLargeBlocksWhenFreed();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    char tmpl[] = "/tmp/kernova-bench-burst-XXXXXX";
    if (!::mkdtemp(tmpl))
        return 1;
    const StopSignals::RemoveOnStop removeOnStop(tmpl);
    const fs::path work = tmpl;
    // Settings, data and caches of this run stay in its own folder.
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const fs::path p = work / name;
        fs::create_directories(p);
        ::setenv(name, p.c_str(), 1);
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    // The fonts to link: every font file of the source folder.
    const std::vector<fs::path> fonts = fontFilesUnder(source);
    if (fonts.empty()) {
        std::fprintf(stderr, "no fonts under %s\n", source.c_str());
        return 1;
    }
    const int rc = runBench(work, fonts, files);
    std::error_code ec;
    fs::remove_all(work, ec);
    return rc;
}
