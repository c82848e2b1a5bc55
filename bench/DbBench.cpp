// Writes 100,000 generated font records in one batch, then times the
// catalogue's first page, a family-name search, typed searches keystroke by
// keystroke and a filtered query.
// Then measures the font cache shared by eight threads: lookups of recently
// seen files (hits) mixed with lookups of changed files (misses that query the
// database), once as the cache runs and once with every call serialised, as
// if the cache held its lock across database calls.
// Runs with the program's allocator setting; every line is written out at
// once, with the load average at the start and the end.
// Usage: bench_db [--json] [--count N] [--keep]
#include "bench/ProgramRun.h"
#include "bench/StopSignals.h"
#include "db/FontCache.h"
#include "bench/SyntheticCatalogue.h"
#include "db/FontDatabase.h"
#include "db/FontDocument.h"
#include "db/QueriedColumns.h"
#include "db/SqliteProcessSettings.h"
#include "db/TagRecord.h"
#include "platform/FreedMemory.h"

#include <stdexcept>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
bool g_json = false;

double timeMs(const std::function<void()>& fn)
{
    const auto start = Clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const char* name, double ms, std::size_t rows)
{
    if (g_json)
        std::printf("{\"bench\":\"db\",\"name\":\"%s\",\"ms\":%.2f,\"rows\":%zu}\n", name, ms, rows);
    else
        std::printf("%-34s %10.2f ms  (%zu rows)\n", name, ms, rows);
}

// The catalogue of `snapshot` as the version before the queried columns
// left it (same rows, indexes and documents, no such columns), at `path`.
void writeOlderCatalogue(const std::string& snapshot, const std::string& path)
{
    std::filesystem::remove(path);
    SQLite::Database older(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    SQLite::Statement attach(older, "ATTACH DATABASE ? AS current;");
    attach.bind(1, snapshot);
    attach.exec();
    std::string columns;
    std::string declared;
    {
        SQLite::Statement q(older, "SELECT name, type, dflt_value, pk FROM pragma_table_info('fonts', 'current') "
                                   "ORDER BY cid;");
        while (q.executeStep()) {
            const std::string name = q.getColumn(0).getString();
            if (std::any_of(Kernova::kQueriedColumns.begin(), Kernova::kQueriedColumns.end(),
                            [&](const Kernova::QueriedColumn& c) { return name == c.column; }))
                continue;
            columns += (columns.empty() ? "" : ", ") + name;
            declared += (declared.empty() ? "" : ", ") + name + " " + q.getColumn(1).getString() +
                        (q.getColumn(2).isNull() ? "" : " DEFAULT " + q.getColumn(2).getString()) +
                        (q.getColumn(3).getInt() ? " PRIMARY KEY" : "");
        }
    }
    older.exec("CREATE TABLE main.fonts (" + declared + ");");
    older.exec("INSERT INTO main.fonts (" + columns + ") SELECT " + columns + " FROM current.fonts;");
    std::vector<std::string> indexes;
    {
        SQLite::Statement q(older, "SELECT sql FROM current.sqlite_master WHERE type = 'index' AND tbl_name = "
                                   "'fonts' AND sql IS NOT NULL;");
        while (q.executeStep())
            indexes.push_back(q.getColumn(0).getString());
    }
    for (const std::string& sql : indexes)
        older.exec(sql);
    older.exec("DETACH DATABASE current;");
}

// Migrating a catalogue of 100,000 rows of the version before the queried
// columns, against SQLite alone adding the columns and running the same
// UPDATE on a copy of the same file, with the same journal settings.
void migrationBench(const std::string& snapshot, const std::filesystem::path& dir, int& rc)
{
    const std::string older = (dir / "older.db").string();
    const std::string anchorFile = (dir / "older-anchor.db").string();
    try {
        writeOlderCatalogue(snapshot, older);
        std::filesystem::copy_file(older, anchorFile, std::filesystem::copy_options::overwrite_existing);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "older catalogue not written: %s\n", e.what());
        rc = 1;
        return;
    }
    const auto open = [](const std::string& path) {
        auto db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE);
        db->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
        return db;
    };
    std::size_t rows = 0;
    double migrationMs = 0;
    {
        auto db = open(older);
        std::string error;
        migrationMs = timeMs([&] {
            if (!Kernova::migrateQueriedColumns(*db, error)) {
                std::fprintf(stderr, "migration failed: %s\n", error.c_str());
                rc = 1;
            }
        });
        SQLite::Statement q(*db, "SELECT COUNT(*) FROM fonts WHERE designer IS NOT NULL;");
        rows = q.executeStep() ? static_cast<std::size_t>(q.getColumn(0).getInt64()) : 0;
    }
    double anchorMs = 0;
    {
        auto db = open(anchorFile);
        anchorMs = timeMs([&] {
            db->exec("BEGIN;");
            for (const Kernova::QueriedColumn& c : Kernova::kQueriedColumns)
                db->exec(std::string("ALTER TABLE fonts ADD COLUMN ") + c.column + ";");
            db->exec(Kernova::fillQueriedColumnsSql());
            db->exec("COMMIT;");
        });
    }
    report("migration to the queried columns", migrationMs, rows);
    report("anchor: SQLite alone, same UPDATE", anchorMs, rows);
    std::printf("%-34s %10.2f x\n", "migration / anchor", migrationMs / anchorMs);
    std::fflush(stdout);
}

std::vector<Kernova::CachedFontEntry> generate(int count)
{
    return Bench::syntheticCatalogue(count);
}

// What the stages share: the catalogue under test, the rows written into it,
// its folder, and the exit status (1 once a stage failed).
struct DbRun {
    Kernova::FontDatabase& db;
    std::filesystem::path dir;
    std::vector<Kernova::CachedFontEntry> entries;
    int rc = 0;
};

// The typed searches: each kind of match with the keys typed one keystroke
// after another.
using TypedKeys = std::vector<std::pair<const char*, std::vector<std::string>>>;

// Times one call; the call returns the number of rows it produced.
void measure(const char* name, const std::function<std::size_t()>& fn)
{
    std::size_t rows = 0;
    const double ms = timeMs([&] { rows = fn(); });
    report(name, ms, rows);
}

// The rows written in one batch and its checkpoint, against SQLite alone
// inserting the same rows.
void timeBatchWrite(DbRun& run)
{
    Kernova::FontDatabase& db = run.db;
    const std::vector<Kernova::CachedFontEntry>& entries = run.entries;
    const std::filesystem::path& dir = run.dir;
    int& rc = run.rc;
    const double putMs = timeMs([&] {
        if (!db.putBatch(entries))
            rc = 1;
    });
    report("putBatch (one transaction)", putMs, entries.size());
    // The log is folded back into the file on a thread of its own after
    // the batch returns; timed here so nothing else overlaps it.
    const double checkpointMs = timeMs([&] { db.waitForBackgroundCheckpoint(); });
    report("then its background checkpoint", checkpointMs, entries.size());
    // Anchor: SQLite alone inserting the same rows (documents built
    // beforehand) into an empty table of the same schema and indexes,
    // in one transaction, with the same journal settings.
    {
        const std::string anchorPath = (dir / "anchor-insert.db").string();
        std::vector<std::string> schema;
        {
            SQLite::Database live((dir / "font_cache.db").string(), SQLite::OPEN_READONLY);
            SQLite::Statement q(live, "SELECT sql FROM sqlite_master WHERE tbl_name = 'fonts' AND sql IS NOT NULL "
                                      "ORDER BY type DESC");
            while (q.executeStep())
                schema.push_back(q.getColumn(0).getString());
        }
        std::vector<std::string> documents;
        std::vector<Kernova::QueriedValues> queried(entries.size());
        documents.reserve(entries.size());
        const double documentsMs = timeMs([&] {
            for (std::size_t i = 0; i < entries.size(); ++i)
                documents.push_back(Kernova::serializeFontDocument(entries[i], &queried[i]));
        });
        report("row documents alone, one thread", documentsMs, documents.size());
        // Once as SQLite commits by default (its commit folds the log back
        // into the file), once with that checkpoint left out, as the
        // batch leaves it to its background checkpoint.
        const auto anchor = [&](const std::string& path, bool checkpointAtCommit) {
            SQLite::Database raw(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            raw.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
            if (!checkpointAtCommit)
                raw.exec("PRAGMA wal_autocheckpoint = 0;");
            for (const auto& sql : schema)
                raw.exec(sql);
            return timeMs([&] {
                raw.exec("BEGIN");
                SQLite::Statement q(raw, "INSERT INTO fonts (file_path, family_name, postscript_name, format, "
                                         "is_variable, is_color, file_size, last_write_time, casing, "
                                         "metadata_json, classification, style_name, full_name, version, "
                                         "primary_script, scripts, license, license_category, source, foundry, "
                                         "designer, glyph_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                         "?, ?, ?, ?, ?, ?, ?, ?, ?)");
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    const auto& f = entries[i].info;
                    q.bindNoCopy(1, f.filePath);
                    q.bindNoCopy(2, f.familyName);
                    q.bindNoCopy(3, f.postscriptName);
                    q.bindNoCopy(4, f.format);
                    q.bind(5, f.isVariable ? 1 : 0);
                    q.bind(6, f.isColor ? 1 : 0);
                    q.bind(7, entries[i].fileSize);
                    q.bind(8, entries[i].lastWriteTime);
                    q.bind(9, "mixed");
                    q.bindNoCopy(10, documents[i]);
                    q.bind(11, f.classification);
                    const Kernova::QueriedValues& v = queried[i];
                    int at = 12;
                    for (const std::string* text : {&v.styleName, &v.fullName, &v.version, &v.primaryScript,
                                                    &v.scripts, &v.license, &v.licenseCategory, &v.source,
                                                    &v.foundry, &v.designer})
                        q.bindNoCopy(at++, *text);
                    q.bind(at, v.glyphCount);
                    q.exec();
                    q.reset();
                }
                raw.exec("COMMIT");
            });
        };
        const double anchorMs = anchor(anchorPath, true);
        report("anchor: SQLite alone, same inserts", anchorMs, entries.size());
        std::printf("%-34s %10.2f x\n", "putBatch / anchor", putMs / anchorMs);
        const double bareMs = anchor((dir / "anchor-insert-bare.db").string(), false);
        report("anchor without its checkpoint", bareMs, entries.size());
        std::printf("%-34s %10.2f x\n", "putBatch / that anchor", putMs / bareMs);
    }
}

// The first pages of names and three searches.
void timePagesAndSearches(DbRun& run)
{
    Kernova::FontDatabase& db = run.db;
    measure("first catalogue page (100 names)", [&] { return db.getUniqueFontNames(100, 0, "", {}).size(); });
    measure("later page (100 names at 5000)", [&] { return db.getUniqueFontNames(100, 5000, "", {}).size(); });
    measure("family search \"roboto\"", [&] { return db.getUniqueFontNames(100, 0, "roboto", {}).size(); });
    measure("two-word search \"plex mono\"", [&] { return db.getUniqueFontNames(100, 0, "plex mono", {}).size(); });
    measure("designer search \"designer 17\"",
            [&] { return db.getUniqueFontNames(100, 0, "designer 17", {}).size(); });
}

// One font in fifty tagged "Headline Picks", and the keys typed for each kind
// of match.
TypedKeys tagAndTypedKeys(DbRun& run)
{
    Kernova::FontDatabase& db = run.db;
    const std::vector<Kernova::CachedFontEntry>& entries = run.entries;
    Kernova::TagRecord tag;
    tag.id = "bench-tag";
    tag.name = "Headline Picks";
    if (!(db.saveTag(tag)))
        throw std::runtime_error("benchmark set-up failed: saveTag");
    std::vector<std::string> tagged;
    for (std::size_t i = 0; i < entries.size(); i += 50)
        tagged.push_back(entries[i].info.filePath);
    if (!(db.batchAssignFontTags(tag.id, tagged, true, true)))
        throw std::runtime_error("benchmark set-up failed: batchAssignFontTags");
    return {
        {"family", {"r", "ro", "rob", "robo", "robot", "roboto", "roboto s", "roboto sans"}},
        {"two words", {"plex", "plex ", "plex m", "plex mo", "plex mon", "plex mono"}},
        {"postscript", {"serif-bold", "mono-thin", "sans-semibold", "display-black"}},
        {"designer", {"designer", "designer 1", "designer 17", "designer 170"}},
        {"foundry", {"mono", "monotype", "monotype imag", "acme typo"}},
        {"tag", {"headline", "headline pick", "picks"}},
    };
}

// The ranked first page after each keystroke, for family, PostScript,
// designer, foundry and tag matches; every time taken, sorted.
std::vector<double> timeTypedSearches(DbRun& run, const TypedKeys& typed)
{
    Kernova::FontDatabase& db = run.db;
    // The first search also builds what later ones reuse.
    measure("first typed search (cold)", [&] { return db.getUniqueFontNames(100, 0, "o", {}).size(); });
    std::vector<double> all;
    for (const auto& [kind, keys] : typed) {
        std::vector<double> times;
        std::size_t rows = 0;
        for (int round = 0; round < 5; ++round) {
            for (const auto& key : keys) {
                times.push_back(timeMs([&] { rows = db.getUniqueFontNames(100, 0, key, {}).size(); }));
            }
        }
        std::sort(times.begin(), times.end());
        all.insert(all.end(), times.begin(), times.end());
        char name[96];
        std::snprintf(name, sizeof name, "typed %s search median", kind);
        report(name, times[times.size() / 2], rows);
    }
    std::sort(all.begin(), all.end());
    report("typed search median (all kinds)", all[all.size() / 2], all.size());
    report("typed search p99 (all kinds)", all[std::min(all.size() - 1, all.size() * 99 / 100)], all.size());
    return all;
}

// The same keystrokes under a view's condition (a facet, a view mode, a
// designer): the first keystroke after the view was prepared, then every
// keystroke; and both through the statement that reads each row's
// document, for the before figure.
void timeViewConditions(DbRun& run, const TypedKeys& typed)
{
    using Kernova::SqlCondition;
    Kernova::FontDatabase& db = run.db;
    int& rc = run.rc;
    const std::vector<std::pair<const char*, SqlCondition>> views = {
        {"variable view", SqlCondition::equals("is_variable", int64_t{1})},
        {"OTF view", {"UPPER(format) = 'OTF'", {}}},
        {"designer facet",
         SqlCondition::contains("designer", "Designer 1")},
        {"weight facet", {"prop_weight = ? OR is_variable = 1", {int64_t{2}}}},
    };
    std::vector<double> all;
    std::vector<double> statement;
    std::size_t mismatches = 0;
    for (const auto& [view, where] : views) {
        double prepareMs = timeMs([&] { db.prepareSearchIndex(where); });
        std::vector<double> times;
        std::size_t rows = 0;
        for (int round = 0; round < 3; ++round) {
            for (const auto& [kind, keys] : typed) {
                for (const auto& key : keys)
                    times.push_back(timeMs([&] { rows = db.getUniqueFontNames(100, 0, key, where).size(); }));
            }
        }
        db.setSearchIndexEnabled(false);
        for (const auto& [kind, keys] : typed) {
            for (const auto& key : keys) {
                std::vector<std::string> viaStatement;
                statement.push_back(
                    timeMs([&] { viaStatement = db.getUniqueFontNames(100, 0, key, where); }));
                db.setSearchIndexEnabled(true);
                if (db.getUniqueFontNames(100, 0, key, where) != viaStatement)
                    ++mismatches;
                db.setSearchIndexEnabled(false);
            }
        }
        db.setSearchIndexEnabled(true);
        std::sort(times.begin(), times.end());
        all.insert(all.end(), times.begin(), times.end());
        char name[96];
        std::snprintf(name, sizeof name, "%s: prepare (off GUI)", view);
        report(name, prepareMs, rows);
        std::snprintf(name, sizeof name, "%s: typed median", view);
        report(name, times[times.size() / 2], rows);
    }
    std::sort(all.begin(), all.end());
    std::sort(statement.begin(), statement.end());
    report("typed with condition, median", all[all.size() / 2], all.size());
    report("typed with condition, p99", all[std::min(all.size() - 1, all.size() * 99 / 100)], all.size());
    report("same via statement, median", statement[statement.size() / 2], statement.size());
    report("same via statement, p99",
           statement[std::min(statement.size() - 1, statement.size() * 99 / 100)], statement.size());
    report("pages differing between routes", 0.0, mismatches);
    if (mismatches)
        rc = 1;
    // A view's condition met for the first time by a keystroke
    // (nothing prepared it): the rows it admits are read then.
    const SqlCondition fresh = SqlCondition::equals("format", std::string("OTF"));
    measure("first keystroke, unprepared view",
            [&] { return db.getUniqueFontNames(100, 0, "roboto", fresh).size(); });
}

// After a change: the names are read again off the GUI thread (as the model
// does after each load), then the keystroke.
void timeAfterAChange(DbRun& run)
{
    Kernova::FontDatabase& db = run.db;
    const std::vector<Kernova::CachedFontEntry>& entries = run.entries;
    std::vector<Kernova::CachedFontEntry> one(entries.begin(), entries.begin() + 1);
    if (!(db.putBatch(one)))
        throw std::runtime_error("benchmark set-up failed: putBatch");
    measure("prepare after a change (off GUI)", [&] {
        db.prepareSearchIndex();
        return std::size_t{0};
    });
    measure("first keystroke after it", [&] { return db.getUniqueFontNames(100, 0, "rob", {}).size(); });
    if (!(db.putBatch(one)))
        throw std::runtime_error("benchmark set-up failed: putBatch");
    measure("first keystroke, nothing prepared", [&] {
        return db.getUniqueFontNames(100, 0, "rob", {}).size();
    });
}

// Anchor of the typed searches: SQLite alone scanning the family names once.
void timeTypedAnchor(const DbRun& run, const std::vector<double>& all)
{
    const std::filesystem::path& dir = run.dir;
    SQLite::Database raw((dir / "font_cache.db").string(), SQLite::OPEN_READONLY);
    std::vector<double> anchor;
    std::size_t anchorRows = 0;
    for (int round = 0; round < 10; ++round) {
        anchor.push_back(timeMs([&] {
            SQLite::Statement q(raw, "SELECT COUNT(*) FROM fonts WHERE family_name LIKE '%roboto%'");
            if (q.executeStep())
                anchorRows = static_cast<std::size_t>(q.getColumn(0).getInt64());
        }));
    }
    std::sort(anchor.begin(), anchor.end());
    report("anchor: SQLite LIKE scan, median", anchor[anchor.size() / 2], anchorRows);
    std::printf("%-34s %10.2f x\n", "typed median / anchor", all[all.size() / 2] / anchor[anchor.size() / 2]);
}

void timeNameLookups(DbRun& run)
{
    Kernova::FontDatabase& db = run.db;
    const std::filesystem::path& dir = run.dir;
    // A document's font the library lacks: every lookup tier runs. The
    // first lookup after a change builds the full-name index.
    measure("font by name, first lookup", [&] {
        return db.findFontsByName("Nonexistent Grotesk Pro", "NonexistentGroteskPro-Bold", 30).size();
    });
    measure("font by name, not in the library", [&] {
        return db.findFontsByName("Nonexistent Grotesk Pro", "NonexistentGroteskPro-Bold", 30).size();
    });
    measure("font by name, begins a stored name", [&] {
        return db.findFontsByName("Roboto Condensed Display", "", 30).size();
    });
    {
        SQLite::Database raw((dir / "font_cache.db").string(), SQLite::OPEN_READONLY);
        measure("anchor: SQLite alone, one name lookup", [&] {
            SQLite::Statement q(raw, "SELECT file_path FROM fonts WHERE family_name = ? COLLATE NOCASE LIMIT 30");
            q.bind(1, "Nonexistent Grotesk Pro");
            std::size_t n = 0;
            while (q.executeStep())
                ++n;
            return n;
        });
    }
}

// The rows of a page, of filters and of the whole catalogue.
void timeRowReads(DbRun& run)
{
    using Kernova::SqlCondition;
    Kernova::FontDatabase& db = run.db;
    const std::filesystem::path& dir = run.dir;
    measure("rows of the first page's families", [&] {
        return db.getFontsByNames(db.getUniqueFontNames(100, 0, "", {})).size();
    });
    measure("filtered rows (variable, \"sans\")", [&] {
        return db.getFontsFiltered(SqlCondition::equals("is_variable", int64_t{1}), "sans").size();
    });
    measure("filtered rows (OTF format)",
            [&] { return db.getFontsFiltered(SqlCondition::equals("format", std::string("OTF")), "").size(); });
    // The whole catalogue's rows, against SQLite alone stepping the same
    // rows and reading the same columns.
    {
        std::vector<double> load;
        std::vector<double> summary;
        std::size_t loadRows = 0;
        std::size_t summaryRows = 0;
        for (int round = 0; round < 3; ++round) {
            load.push_back(timeMs([&] { loadRows = db.getFontsFiltered({}, "").size(); }));
            summary.push_back(timeMs([&] { summaryRows = db.getFastCatalogSummary(-1, 0).size(); }));
        }
        report("full catalogue load (first)", load.front(), loadRows);
        report("catalogue summary (first)", summary.front(), summaryRows);
        SQLite::Database raw((dir / "font_cache.db").string(), SQLite::OPEN_READONLY);
        std::vector<double> anchor;
        std::size_t anchorRows = 0;
        for (int round = 0; round < 3; ++round) {
            anchor.push_back(timeMs([&] {
                SQLite::Statement q(raw, "SELECT file_path, family_name, postscript_name, format, is_variable, "
                                         "is_color, file_size, last_write_time, casing, classification, "
                                         "prop_weight, prop_width, prop_xheight, prop_contrast, prop_case, "
                                         "is_monospace, category_conf, category_source, is_system, is_protected, "
                                         "style_name, version, primary_script, license_category, source, "
                                         "foundry, designer, glyph_count FROM fonts ORDER BY family_name "
                                         "COLLATE NOCASE, file_path");
                std::size_t n = 0;
                std::size_t bytes = 0;
                while (q.executeStep()) {
                    for (int c = 0; c < q.getColumnCount(); ++c)
                        bytes += static_cast<std::size_t>(q.getColumn(c).getBytes());
                    ++n;
                }
                anchorRows = n + (bytes == 0 ? 1 : 0);
            }));
        }
        std::sort(anchor.begin(), anchor.end());
        std::sort(load.begin(), load.end());
        std::sort(summary.begin(), summary.end());
        report("anchor: SQLite alone, same rows", anchor[1], anchorRows);
        std::printf("%-34s %10.2f x (first %.2f x)\n", "full load / anchor", load[1] / anchor[1],
                    load.back() / anchor[1]);
        std::printf("%-34s %10.2f x (slowest %.2f x)\n", "summary / anchor", summary[1] / anchor[1],
                    summary.back() / anchor[1]);
    }
}

// The font cache under threads.
void timeFontCache(DbRun& run)
{
    Kernova::FontDatabase& db = run.db;
    const std::vector<Kernova::CachedFontEntry>& entries = run.entries;
    Kernova::FontCache cache(db);
    constexpr int kHot = 256;
    for (int i = 0; i < kHot; ++i) {
        const auto& e = entries[static_cast<std::size_t>(i) * 7];
        Kernova::FontInfo out;
        cache.get(e.info.filePath, e.lastWriteTime, e.fileSize, out);
    }
    // Returns the wall time and the 50th and 99th percentile of the
    // time a hit took, waiting included.
    struct Result {
        double ms = 0, p50us = 0, p99us = 0, p999us = 0;
    };
    auto runCache = [&](int threads, int missEvery, std::mutex* serialise) {
        constexpr int kOps = 20000;
        std::vector<std::vector<double>> hitTimes(static_cast<std::size_t>(threads));
        Result r;
        r.ms = timeMs([&] {
            std::vector<std::thread> pool;
            for (int t = 0; t < threads; ++t)
                pool.emplace_back([&, t] {
                    Kernova::FontInfo out;
                    auto& times = hitTimes[static_cast<std::size_t>(t)];
                    times.reserve(kOps);
                    for (int i = 0; i < kOps; ++i) {
                        const bool miss = missEvery > 0 && i % missEvery == 0;
                        const std::size_t index =
                            miss ? static_cast<std::size_t>((t * kOps + i) % static_cast<int>(entries.size()))
                                 : static_cast<std::size_t>((i * 13 + t) % kHot) * 7;
                        const auto& e = entries[index];
                        // A changed file: its size differs, so the lookup goes to the database.
                        const int64_t size = miss ? e.fileSize + 1 : e.fileSize;
                        const auto begin = Clock::now();
                        {
                            std::unique_lock<std::mutex> lock;
                            if (serialise)
                                lock = std::unique_lock<std::mutex>(*serialise);
                            cache.get(e.info.filePath, e.lastWriteTime, size, out);
                        }
                        if (!miss)
                            times.push_back(
                                std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
                    }
                });
            for (auto& th : pool)
                th.join();
        });
        std::vector<double> all;
        for (const auto& v : hitTimes)
            all.insert(all.end(), v.begin(), v.end());
        std::sort(all.begin(), all.end());
        if (!all.empty()) {
            r.p50us = all[all.size() / 2];
            r.p99us = all[all.size() * 99 / 100];
            r.p999us = all[all.size() * 999 / 1000];
        }
        return r;
    };
    std::mutex serial;
    for (const int missEvery : {0, 10}) {
        for (const int threads : {1, 8}) {
            for (std::mutex* m : {static_cast<std::mutex*>(nullptr), &serial}) {
                if (threads == 1 && m)
                    continue;
                const Result r = runCache(threads, missEvery, m);
                char name[96];
                std::snprintf(name, sizeof name, "cache %d thr, %s%s", threads,
                              missEvery ? "10% misses" : "all hits", m ? ", serialised" : "");
                if (g_json)
                    std::printf("{\"bench\":\"db\",\"name\":\"%s\",\"ms\":%.2f,\"hit_p50_us\":%.2f,"
                                "\"hit_p99_us\":%.2f,\"hit_p999_us\":%.2f}\n",
                                name, r.ms, r.p50us, r.p99us, r.p999us);
                else
                    std::printf("%-34s %10.2f ms  hit p50 %.2f us, p99 %.2f us, p99.9 %.2f us\n", name,
                                r.ms, r.p50us, r.p99us, r.p999us);
            }
        }
    }
}

void timeCatalogueRestore(DbRun& run)
{
    Kernova::FontDatabase& db = run.db;
    const std::filesystem::path& dir = run.dir;
    int& rc = run.rc;
    // Restoring a backup of the whole catalogue: its rows are imported
    // into a catalogue of our own schema. Anchor: SQLite alone copying
    // the same file (VACUUM INTO), the least a restore can cost.
    const std::filesystem::path backups = dir / "backups";
    std::filesystem::create_directories(backups);
    const std::string backup = (backups / "catalogue.db").string();
    std::string error;
    if (!db.backupDatabase(backup, error)) {
        std::fprintf(stderr, "backup failed: %s\n", error.c_str());
        rc = 1;
    } else {
        const double restoreMs = timeMs([&] {
            if (!db.restoreDatabaseFromFile(backup, error)) {
                std::fprintf(stderr, "restore failed: %s\n", error.c_str());
                rc = 1;
            }
        });
        const double anchorMs = timeMs([&] {
            sqlite3* h = nullptr;
            if (sqlite3_open_v2(backup.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
                sqlite3_exec(h, ("VACUUM INTO '" + (backups / "anchor.db").string() + "';").c_str(), nullptr,
                             nullptr, nullptr) != SQLITE_OK)
                rc = 1;
            sqlite3_close(h);
        });
        const auto rows = static_cast<std::size_t>(db.getCatalogFontCount());
        report("restore", restoreMs, rows);
        report("anchor: SQLite VACUUM INTO", anchorMs, rows);
        if (g_json)
            std::printf("{\"bench\":\"db\",\"name\":\"restore ratio\",\"ratio\":%.2f}\n",
                        restoreMs / anchorMs);
        else
            std::printf("%-34s %10.2f x\n", "restore / anchor", restoreMs / anchorMs);
        std::fflush(stdout);
        migrationBench(backup, dir, rc);
    }
}

void printDatabaseSize(DbRun& run)
{
    Kernova::FontDatabase& db = run.db;
    db.checkpointWal(true);
    const auto stats = db.getStorageStats(false);
    if (g_json)
        std::printf("{\"bench\":\"db\",\"name\":\"database size\",\"bytes\":%lld}\n",
                    static_cast<long long>(stats.sizeBytes));
    else
        std::printf("%-34s %10.1f MiB (%lld fonts)\n", "database size", stats.sizeBytes / 1048576.0,
                    static_cast<long long>(stats.totalFonts));
}

}  // namespace

int main(int argc, char** argv)
{
    Kernova::stopCountingSqliteMemory();  // the program's own SQLite setting, before any database
    int count = 100000;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--json")
            g_json = true;
        else if (a == "--keep")
            keep = true;
        else if (a == "--count" && i + 1 < argc)
            count = std::atoi(argv[++i]);
    }
    // Each line reaches a pipe or file as it is printed, so a run stopped
    // early still shows what it measured.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Kernova::Platform::returnLargeBlocksWhenFreed();  // the program's own allocator setting
    if (g_json)
        std::printf("{\"bench\":\"db\",\"count\":%d,\"load\":\"%s\"}\n", count, KernovaBench::loadAverage().c_str());
    else
        std::printf("%d fonts, load average %s\n", count, KernovaBench::loadAverage().c_str());
    std::string tmpl = (std::filesystem::temp_directory_path() / "kernova-bench-db-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        return 1;
    const StopSignals::RemoveOnStop removeOnStop(tmpl);
    const std::filesystem::path dir = tmpl;
    int rc = 0;
    {
        Kernova::FontDatabase db(dir);
        if (!db.initialize())
            return 1;
        DbRun run{db, dir, generate(count)};
        timeBatchWrite(run);
        timePagesAndSearches(run);
        {
            const TypedKeys typed = tagAndTypedKeys(run);
            const std::vector<double> all = timeTypedSearches(run, typed);
            timeViewConditions(run, typed);
            timeAfterAChange(run);
            timeTypedAnchor(run, all);
        }
        timeNameLookups(run);
        timeRowReads(run);
        timeFontCache(run);
        timeCatalogueRestore(run);
        printDatabaseSize(run);
        rc = run.rc;
    }
    std::printf("load average at the end %s\n", KernovaBench::loadAverage().c_str());
    if (!keep)
        std::filesystem::remove_all(dir);
    else
        std::printf("kept %s\n", dir.c_str());
    return rc;
}
