// Restoring a catalogue backup: a genuine backup of N fonts (the anchor)
// against the same backup with one family name of 300 MB, which is refused.
//
//   bench_restore [--fonts N] [--megabytes M]
//
// Prints the wall time of each restore, its outcome, and the process's peak
// resident size after each, with the ratio of the refused one to the anchor.
#include "bench/StopSignals.h"
#include "db/CachedFontEntry.h"
#include "db/FontDatabase.h"

#include <stdexcept>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

long peakResidentMb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    int fonts = 20000;
    long megabytes = 300;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--fonts") == 0)
            fonts = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--megabytes") == 0)
            megabytes = std::atol(argv[++i]);
    }
    char tmpl[] = "/tmp/kernova-bench-restore-XXXXXX";
    if (!::mkdtemp(tmpl))
        return 1;
    const StopSignals::RemoveOnStop removeOnStop(tmpl);
    const fs::path work = tmpl;

    Kernova::FontDatabase db(work / "data");
    if (!db.initialize())
        return 1;
    std::vector<Kernova::CachedFontEntry> entries;
    for (int i = 0; i < fonts; ++i) {
        Kernova::CachedFontEntry e;
        e.info.filePath = "/fonts/family-" + std::to_string(i / 4) + "/style-" + std::to_string(i) + ".ttf";
        e.info.fileName = "style-" + std::to_string(i) + ".ttf";
        e.info.familyName = "Family " + std::to_string(i / 4);
        e.info.postscriptName = "Family" + std::to_string(i / 4) + "-Style" + std::to_string(i % 4);
        e.info.styleName = "Style " + std::to_string(i % 4);
        e.info.format = "TTF";
        e.info.fileSize = 1000 + i;
        e.lastWriteTime = 100;
        e.fileSize = e.info.fileSize;
        entries.push_back(std::move(e));
    }
    if (!(db.putBatch(entries)))
        throw std::runtime_error("benchmark set-up failed: putBatch");
    std::string error;
    const std::string genuine = (work / "genuine.db").string();
    if (!db.backupDatabase(genuine, error)) {
        std::fprintf(stderr, "backup failed: %s\n", error.c_str());
        return 1;
    }
    // The same backup with one name made huge, by a child process, so the
    // peak resident size below is the restores' own.
    const std::string hostile = (work / "hostile.db").string();
    fs::copy_file(genuine, hostile);
    if (const pid_t child = ::fork(); child > 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
    } else if (child == 0) {
        sqlite3* h = nullptr;
        sqlite3_open(hostile.c_str(), &h);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "UPDATE fonts SET family_name = ? WHERE rowid = (SELECT min(rowid) FROM fonts);", -1,
                           &st, nullptr);
        const std::string huge(std::size_t(megabytes) << 20, 'N');
        sqlite3_bind_text(st, 1, huge.data(), int(huge.size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_finalize(st);
        sqlite3_close(h);
        ::_exit(0);
    }

    auto start = Clock::now();
    const bool anchorOk = db.restoreDatabaseFromFile(genuine, error);
    const double anchorMs = msSince(start);
    std::printf("%-44s %10.2f ms  %s  peak %ld MB\n", "restore of the genuine backup (anchor)", anchorMs,
                anchorOk ? "restored" : error.c_str(), peakResidentMb());
    start = Clock::now();
    const bool hostileOk = db.restoreDatabaseFromFile(hostile, error);
    const double hostileMs = msSince(start);
    std::printf("%-44s %10.2f ms  %s  peak %ld MB  ratio %.2f\n",
                ("restore with one " + std::to_string(megabytes) + " MB name").c_str(), hostileMs,
                hostileOk ? "RESTORED" : "refused", peakResidentMb(), anchorMs > 0 ? hostileMs / anchorMs : 0.0);
    if (!hostileOk)
        std::printf("  %s\n", error.substr(0, 120).c_str());
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
