// Library maintenance on the database benchmark's catalogue (100,000
// generated fonts, the same generator as bench_db):
// - the data-folder move, against `cp` of the same files in the same run
//   (the anchor; best of two each way);
// - the statistics refresh the Storage tab shows, against the same queries
//   in SQLite alone;
// - the vacuum, reported.
// Usage: bench_maintenance [--count N]
#include "bench/PrivateHome.h"
#include "bench/SyntheticCatalogue.h"
#include "db/FontDatabase.h"
#include "db/StorageMove.h"
#include "settings/GoogleCacheFiles.h"

#include <sqlite3.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double timeMs(const std::function<void()>& fn)
{
    const auto start = Clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<Kernova::CachedFontEntry> generate(int count)
{
    return Bench::syntheticCatalogue(count);
}

// The database files of a data folder, as the move copies them.
std::vector<std::string> databaseFiles(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const char* db : {"font_cache.db", "specimens.db", "visual_fingerprints.db"})
        for (const char* companion : {"", "-wal", "-shm"}) {
            const fs::path p = folder / (std::string(db) + companion);
            if (fs::exists(p))
                out.push_back(p.string());
        }
    return out;
}

std::uint64_t totalBytes(const std::vector<std::string>& files)
{
    std::uint64_t total = 0;
    for (const auto& f : files)
        total += fs::file_size(f);
    return total;
}

// Runs `args` as a separate program; whether it exited with 0.
bool run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// `cp` of the files into `target`.
bool copyWithCp(const std::vector<std::string>& files, const fs::path& target)
{
    std::vector<std::string> args{"cp", "--"};
    args.insert(args.end(), files.begin(), files.end());
    args.push_back(target.string());
    return run(args);
}

// The queries of the statistics refresh, on a connection of their own.
void statisticsInSqlite(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        for (const char* sql : {"SELECT COUNT(*) FROM fonts;", "SELECT count(*) FROM operation_reports;",
                                "PRAGMA journal_mode;"}) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
                sqlite3_step(st);
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    std::error_code ec;
    (void)fs::file_size(path, ec);
    (void)fs::file_size(path + "-wal", ec);
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 100000;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--count" && i + 1 < argc)
            count = std::atoi(argv[++i]);
    const std::string home = usePrivateHome();
    if (home.empty()) {
        std::fprintf(stderr, "could not make a private home folder\n");
        return 1;
    }
    int rc = 0;
    {
        using Kernova::FontDatabase;
        FontDatabase& db = FontDatabase::getInstance();
        if (!db.initialize() || !db.putBatch(generate(count))) {
            std::fprintf(stderr, "could not build the catalogue\n");
            fs::remove_all(home);
            return 1;
        }
        db.checkpointWal(true);
        const fs::path home0 = FontDatabase::getDataDirectory();
        const fs::path away = fs::path(home) / "Moved Library";
        const auto files = databaseFiles(home0);
        const double mb = double(totalBytes(files)) / 1048576.0;
        std::printf("catalogue: %d fonts, %.1f MB in %zu files\n", count, mb, files.size());

        // Best of two in each direction, each move beside a cp of the same
        // files, so both see the same page cache.
        double bestMove = 1e18;
        double bestReplacing = 1e18;  // moves onto older copies of the databases
        double bestCopy = 1e18;  // the copying alone: first to last progress report
        double bestCp = 1e18;
        double bestCpSync = 1e18;  // cp, then the target's file system flushed (`sync -f`)
        // Rounds 0 and 1 move into a folder emptied beforehand (untimed), as
        // the anchor's cp copies into an empty folder; rounds 2 and 3 move
        // onto the older copies the earlier rounds left, which the move
        // replaces (the file system frees their blocks).
        for (int round = 0; round < 4; ++round) {
            const bool replacing = round >= 2;
            for (const fs::path& to : {away, home0}) {
                if (!replacing)
                    for (const auto& file : databaseFiles(to))
                        fs::remove(file);
                const fs::path from = FontDatabase::getDataDirectory();
                const fs::path cpTarget = fs::path(home) / ("cp-" + std::to_string(round));
                fs::remove_all(cpTarget);
                fs::create_directories(cpTarget);
                const auto source = databaseFiles(from);
                bool cpOk = true;
                bestCp = std::min(bestCp, timeMs([&] { cpOk = copyWithCp(source, cpTarget); }));
                fs::remove_all(cpTarget);
                fs::create_directories(cpTarget);
                bestCpSync = std::min(bestCpSync, timeMs([&] {
                    cpOk = copyWithCp(source, cpTarget) && run({"sync", "-f", cpTarget.string()}) && cpOk;
                }));
                std::string error;
                bool moved = false;
                Clock::time_point first{};
                Clock::time_point last{};
                const auto progress = [&](std::uint64_t copied, std::uint64_t) {
                    last = Clock::now();
                    if (copied == 0)
                        first = last;
                };
                const double ms = timeMs([&] { moved = Kernova::moveStorageLocation(db, to.string(), error, progress); });
                if (replacing) {
                    bestReplacing = std::min(bestReplacing, ms);
                } else {
                    bestMove = std::min(bestMove, ms);
                    bestCopy = std::min(bestCopy, std::chrono::duration<double, std::milli>(last - first).count());
                }
                if (!cpOk || !moved) {
                    std::fprintf(stderr, "move failed: %s\n", moved ? "cp failed" : error.c_str());
                    rc = 1;
                }
            }
        }
        std::printf("storage move              %10.1f ms\n", bestMove);
        std::printf("  anchor: cp of the files %10.1f ms\n", bestCp);
        std::printf("  ratio                   %10.2fx (budget 1.30x)\n", bestMove / bestCp);
        std::printf("  of which copying (fsync)%10.1f ms, %.2fx the anchor\n", bestCopy, bestCopy / bestCp);
        std::printf("  cp then sync -f         %10.1f ms; the move is %.2fx that\n", bestCpSync, bestMove / bestCpSync);
        std::printf("  onto older copies       %10.1f ms, %.2fx cp, %.2fx cp then sync -f\n", bestReplacing,
                    bestReplacing / bestCp, bestReplacing / bestCpSync);

        // Statistics: what the refresh runs on the worker, best of 20.
        double bestStats = 1e18;
        double bestSqlite = 1e18;
        const std::string cache = FontDatabase::getDataDirectory() + "/GoogleFontsCache";
        for (int i = 0; i < 20; ++i) {
            bestStats = std::min(bestStats, timeMs([&] {
                const auto s = db.getStorageStats(false);
                (void)FontDatabase::getDataDirectory();
                (void)FontDatabase::isCustomDataDirectory();
                (void)Kernova::Settings::measureCacheFolder(cache);
                if (s.totalFonts != count)
                    rc = 1;
            }));
            bestSqlite = std::min(bestSqlite, timeMs([&] { statisticsInSqlite(db.catalogPath()); }));
        }
        std::printf("statistics refresh        %10.2f ms (budget 50 ms)\n", bestStats);
        std::printf("  anchor: SQLite alone    %10.2f ms\n", bestSqlite);
        std::printf("  ratio                   %10.2fx\n", bestStats / bestSqlite);

        std::string error;
        bool vacuumed = false;
        const double vacuum = timeMs([&] { vacuumed = db.vacuumDatabase(error); });
        std::printf("vacuum                    %10.1f ms%s\n", vacuum, vacuumed ? "" : " (failed)");
        if (!vacuumed)
            rc = 1;
        db.close();
    }
    fs::remove_all(home);
    return rc;
}
