// Times the whole-catalogue reads and the backup of a generated catalogue:
// the category counters, the fast summary, the suggestion rebuild, a name
// lookup that falls through to the loose tiers, a backup and its restore.
// The backup goes to a folder of its own (a file in the live data folder is
// refused), the catalogue is emptied, and the restore must bring every row
// back; SQLite's VACUUM INTO of the same backup file is the backup's anchor,
// with its quick_check the restore's (the restore logs its own steps). A
// timed step that fails ends the run with status 1.
// Usage: bench_db_records [--json] [--count N]
#include "bench/ProgramRun.h"
#include "bench/StopSignals.h"
#include "db/FontDatabase.h"
#include "db/SqliteProcessSettings.h"
#include "platform/FreedMemory.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

bool g_json = false;

// A timed step's outcome: the rows it reports, or nothing when it failed
// (with `error` saying why).
struct Step {
    std::optional<std::size_t> rows;
    std::string error;
};

Step rowsOf(std::size_t rows)
{
    return {rows, {}};
}

Step failed(std::string error)
{
    return {std::nullopt, std::move(error)};
}

// Runs and times `fn`, then (untimed) `check`, which says how many rows the
// step left where they belong; the milliseconds, or nothing when either
// failed (said on standard error).
std::optional<double> measure(const char* name, const std::function<Step()>& fn,
                              const std::function<Step()>& check = {})
{
    const auto start = std::chrono::steady_clock::now();
    Step step = fn();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (step.rows && check)
        step = check();
    if (!step.rows) {
        std::fprintf(stderr, "bench_db_records: %s failed: %s\n", name, step.error.c_str());
        return std::nullopt;
    }
    if (g_json)
        std::printf("{\"bench\":\"db_records\",\"name\":\"%s\",\"ms\":%.2f,\"rows\":%zu}\n", name, ms, *step.rows);
    else
        std::printf("%-34s %10.2f ms  (%zu rows)\n", name, ms, *step.rows);
    std::fflush(stdout);
    return ms;
}

void printRatio(const char* name, double ms, const char* anchor, double anchorMs)
{
    const double ratio = anchorMs > 0 ? ms / anchorMs : 0;
    if (g_json)
        std::printf("{\"bench\":\"db_records\",\"name\":\"%s\",\"anchor\":\"%s\",\"ratio\":%.2f}\n", name, anchor,
                    ratio);
    else
        std::printf("%-34s %10.2fx %s\n", name, ratio, anchor);
    std::fflush(stdout);
}

// Runs one statement on the database file `path`, binding `value` when given;
// for a query, its first column of the first row.
Step runSql(const std::string& path, const char* sql, const std::string& value = {})
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const std::string error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return failed(path + ": " + error);
    }
    sqlite3_stmt* stmt = nullptr;
    std::string error;
    std::size_t result = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK
        || (!value.empty() && sqlite3_bind_text(stmt, 1, value.c_str(), -1, SQLITE_TRANSIENT) != SQLITE_OK)) {
        error = sqlite3_errmsg(db);
    } else {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            result = static_cast<std::size_t>(sqlite3_column_int64(stmt, 0));
        else if (rc != SQLITE_DONE)
            error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return error.empty() ? rowsOf(result) : failed(path + ": " + error);
}

// The rows of the font table in the database file `path`.
Step fontRows(const std::string& path)
{
    return runSql(path, "SELECT count(*) FROM fonts;");
}

// A step that left `got` rows where `want` belong.
Step expectRows(int64_t got, int want)
{
    if (got != want)
        return failed(std::to_string(got) + " of " + std::to_string(want) + " rows are there");
    return rowsOf(static_cast<std::size_t>(got));
}

std::vector<Kernova::CachedFontEntry> generate(int count)
{
    static const char* const names[] = {"Open", "Noto", "Roboto", "Source", "Fira", "Libre", "Work", "Inter"};
    static const char* const styles[] = {"Regular", "Bold", "Italic", "Light", "Medium", "Black", "Thin", "SemiBold"};
    static const char* const foundries[] = {"Google", "Adobe Systems Inc.", "Monotype Imaging", "The Type Co."};
    std::vector<Kernova::CachedFontEntry> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto& f = out[static_cast<std::size_t>(i)].info;
        const int family = i / 8;
        const std::string name = std::string(names[family % 8]) + " " + std::to_string(family);
        const char* style = styles[i % 8];
        f.filePath = (family % 10 == 0 ? "/usr/share/fonts/truetype/" : "/home/user/fonts/") +
                     std::to_string(family % 97) + "/" + name + "-" + style + ".ttf";
        f.familyName = name;
        f.styleName = style;
        f.fullName = name + " " + style;
        f.postscriptName = name + "-" + style;
        f.designer = "Designer " + std::to_string(family % 400);
        f.foundry = foundries[family % 4];
        f.format = (i % 3) ? "TTF" : "OTF";
        f.isSystem = family % 10 == 0;
        f.isVariable = family % 5 == 0;
        out[static_cast<std::size_t>(i)].lastWriteTime = 1700000000 + i;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    Kernova::stopCountingSqliteMemory();  // the program's own SQLite setting, before any database
    int count = 100000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--json")
            g_json = true;
        else if (a == "--count" && i + 1 < argc)
            count = std::atoi(argv[++i]);
    }
    if (count <= 0) {
        std::fprintf(stderr, "usage: bench_db_records [--json] [--count N]\n");
        return 2;
    }
    Kernova::Platform::returnLargeBlocksWhenFreed();  // the program's own allocator setting
    std::string tmpl = (std::filesystem::temp_directory_path() / "kernova-bench-dbrec-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        return 1;
    const std::filesystem::path dir = tmpl;
    const StopSignals::RemoveOnStop removeOnStop(dir.string());
    // The catalogue's own folder, the backups' and the anchor's.
    const std::filesystem::path data = dir / "data";
    const std::filesystem::path backups = dir / "backups";
    const std::filesystem::path anchor = dir / "anchor";
    std::error_code ec;
    for (const auto& d : {data, backups, anchor})
        std::filesystem::create_directories(d, ec);
    if (g_json)
        std::printf("{\"bench\":\"db_records\",\"count\":%d,\"load\":\"%s\"}\n", count,
                    KernovaBench::loadAverage().c_str());
    else
        std::printf("%d fonts, load average %s\n", count, KernovaBench::loadAverage().c_str());
    bool ok = true;
    {
        Kernova::FontDatabase db(data);
        if (!db.initialize() || !db.putBatch(generate(count))) {
            std::fprintf(stderr, "bench_db_records: the generated catalogue could not be written\n");
            ok = false;
        }
        const auto step = [&ok](const char* name, const std::function<Step()>& fn,
                                const std::function<Step()>& check = {}) -> std::optional<double> {
            if (!ok)
                return std::nullopt;
            const auto ms = measure(name, fn, check);
            ok = ms.has_value();
            return ms;
        };
        step("getCatalogCategoryCounts", [&] {
            return expectRows(db.getCatalogCategoryCounts().totalFonts, count);
        });
        step("getFastCatalogSummary (all)", [&] { return rowsOf(db.getFastCatalogSummary(-1, 0).size()); });
        step("rebuildMetadataAutocomplete", [&] {
            return rowsOf(static_cast<std::size_t>(db.rebuildMetadataAutocomplete()));
        });
        step("findFontsByName (loose tiers)", [&] { return rowsOf(db.findFontsByName("Zzz Display", "", 10).size()); });
        step("findFontsByName (family)", [&] { return rowsOf(db.findFontsByName("Inter 7 Bold", "", 10).size()); });

        std::string error;
        const std::string backup = (backups / "bench backup.db").string();
        const auto backupMs = step(
            "backupDatabase", [&] { return db.backupDatabase(backup, error) ? rowsOf(0) : failed(error); },
            [&] {
                const Step rows = fontRows(backup);
                return rows.rows ? expectRows(static_cast<int64_t>(*rows.rows), count) : rows;
            });
        // The same file copied by SQLite alone: the anchor of both.
        const auto vacuumMs = step(
            "VACUUM INTO (SQLite alone)",
            [&] { return runSql(backup, "VACUUM INTO ?;", (anchor / "copy.db").string()); },
            [&] {
                const Step rows = fontRows((anchor / "copy.db").string());
                return rows.rows ? expectRows(static_cast<int64_t>(*rows.rows), count) : rows;
            });
        // What any restore must do at least: check the file and write its
        // pages once. The anchor of the restore.
        const auto quickCheckMs = step("quick_check (SQLite alone)", [&] {
            const Step rows = runSql(backup, "PRAGMA quick_check;");
            return rows.rows ? rowsOf(0) : rows;
        });
        // The restore must bring the rows back into an emptied catalogue.
        if (ok && (!db.resetDatabase(error) || db.getCatalogFontCount() != 0)) {
            std::fprintf(stderr, "bench_db_records: the catalogue could not be emptied: %s\n", error.c_str());
            ok = false;
        }
        const auto restoreMs = step(
            "restoreDatabaseFromFile",
            [&] { return db.restoreDatabaseFromFile(backup, error) ? rowsOf(0) : failed(error); },
            [&] { return expectRows(db.getCatalogFontCount(), count); });
        if (ok) {
            printRatio("backupDatabase", *backupMs, "VACUUM INTO", *vacuumMs);
            printRatio("restoreDatabaseFromFile", *restoreMs, "quick_check + VACUUM INTO", *quickCheckMs + *vacuumMs);
        }
    }
    std::filesystem::remove_all(dir, ec);
    return ok ? 0 : 1;
}
