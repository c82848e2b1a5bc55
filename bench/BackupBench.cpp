// Portable backups of a large library: 50,000 fonts, 300 collections, 40
// custom tags, 5,000 favourites and 2,000 notes.
//
//   bench_backup [--json]
//
// Export (build the document, write the container) is compared with its
// anchor, nlohmann's dump of the same document plus zlib at level 9 alone,
// measured in the same run (each the faster of two). The restore (read, validate, index, resolve,
// apply, with its safety snapshot first) is timed against its 5 s budget.
// Relinking 5,000 references whose fonts arrived after a restore, with the
// last report brought up to date, is compared with the same relink by a
// manager that has no report to update (its anchor; each the faster of
// two, alternating).
#include "backup/BackupContainer.h"
#include "backup/GoogleCatalogIndex.h"
#include "backup/LibraryBackupManager.h"
#include "bench/PrivateHome.h"
#include "bench/ProgramRun.h"
#include "library/organisation/CollectionStore.h"
#include "db/FontDatabase.h"

#include <stdexcept>
#include <QCoreApplication>

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

// Returns fractional milliseconds from a steady clock, so a change of the system time during a run
// cannot distort a figure.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// These sizes shape both the library and the anchors' rows, so changing one shifts both sides of a
// ratio. Together they give 300 x 100 = 30,000 collection entries and 40 x 250 = 10,000 tag
// assignments.
constexpr int kFonts = 50000;
constexpr int kCollections = 300;
constexpr int kFontsPerCollection = 100;
constexpr int kTags = 40;
constexpr int kFontsPerTag = 250;
constexpr int kFavorites = 5000;
constexpr int kNotes = 2000;
constexpr int kLateFonts = 5000;  // fonts a restore misses, catalogued afterwards

// Maps a number to one fixed path, so separate steps can name the same font without sharing a
// list. Font 1234 lies in Foundry34 (1234 % 200) as Family154-2.otf (1234 / 8 and 1234 % 8). The
// last two parts determine the number, so no two fonts share a path.
std::string fontPath(const std::string& root, int i)
{
    return root + "/Foundry" + std::to_string(i % 200) + "/Family" + std::to_string(i / 8) + "-" +
           std::to_string(i % 8) + ".otf";
}

// SQLite alone writing the rows a restore writes (tags and their members,
// favourites, notes) into a file of its own, in one transaction with
// prepared statements, with the same indexes as the catalogue's.
double timeBareRowWrites(const std::filesystem::path& file, const std::string& root)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("anchor: the database could not be opened");
    // Any failed statement ends the anchor with an exception, since a partial write would give a
    // time too short to compare against.
    auto exec = [&](const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("anchor: ") + sqlite3_errmsg(db));
    };
    exec("PRAGMA journal_mode = WAL;");
    exec("CREATE TABLE tags (id TEXT PRIMARY KEY, name TEXT NOT NULL);");
    exec("CREATE TABLE font_tags (font_path TEXT NOT NULL, tag_id TEXT NOT NULL, PRIMARY KEY (font_path, tag_id));");
    exec("CREATE INDEX idx_font_tags_tag ON font_tags(tag_id);");
    exec("CREATE INDEX idx_font_tags_path ON font_tags(font_path);");
    exec("CREATE TABLE favorites (font_path TEXT PRIMARY KEY);");
    exec("CREATE TABLE font_notes (font_key TEXT PRIMARY KEY, license_category TEXT, notes TEXT);");
    // The clock starts after the tables and indexes exist, so the figure covers only the inserts,
    // the index upkeep they cause, and the commit.
    const auto start = Clock::now();
    exec("BEGIN;");
    // Prepares a statement once and lends it to the callback for all its rows, so the cost of
    // parsing SQL is paid once per table rather than once per row. The statement belongs to this
    // helper, and callbacks must not keep it.
    auto run = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& rows) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("anchor: ") + sqlite3_errmsg(db));
        rows(st);
        sqlite3_finalize(st);
    };
    // An insert returns no rows, so anything but SQLITE_DONE is an error. The reset makes the
    // statement ready for the next row; it leaves the bindings in place, so callers bind every
    // parameter again before each step.
    auto step = [&](sqlite3_stmt* st) {
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error(std::string("anchor: ") + sqlite3_errmsg(db));
        sqlite3_reset(st);
    };
    // Callers pass temporary strings that are gone before the step runs, so SQLITE_TRANSIENT is
    // needed to make SQLite take its own copy.
    auto text = [](sqlite3_stmt* st, int at, const std::string& value) {
        sqlite3_bind_text(st, at, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    };
    run("INSERT INTO tags (id, name) VALUES (?, ?);", [&](sqlite3_stmt* st) {
        for (int t = 0; t < kTags; ++t) {
            text(st, 1, "tag-custom-" + std::to_string(t));
            text(st, 2, "Custom " + std::to_string(t));
            step(st);
        }
    });
    // Uses the same index formula as the library set-up in runBench, and the two must stay alike.
    // Tag 2 starts at font 1822 and takes every seventh one up to 3565. The largest index is 39 x
    // 911 + 249 x 7 = 37,272, so the modulo never wraps and all 10,000 rows are distinct.
    run("INSERT OR IGNORE INTO font_tags (font_path, tag_id) VALUES (?, ?);", [&](sqlite3_stmt* st) {
        for (int t = 0; t < kTags; ++t)
            for (int k = 0; k < kFontsPerTag; ++k) {
                text(st, 1, fontPath(root, (t * 911 + k * 7) % kFonts));
                text(st, 2, "tag-custom-" + std::to_string(t));
                step(st);
            }
    });
    // The highest index is 4,999 x 9 = 44,991, below kFonts, so every favourite is a different
    // font and no row is ignored as a duplicate.
    run("INSERT OR IGNORE INTO favorites (font_path) VALUES (?);", [&](sqlite3_stmt* st) {
        for (int f = 0; f < kFavorites; ++f) {
            text(st, 1, fontPath(root, f * 9 % kFonts));
            step(st);
        }
    });
    // Steps of 23 end at 1,999 x 23 = 45,977, so each note has its own key and REPLACE never
    // overwrites an earlier row.
    run("INSERT OR REPLACE INTO font_notes (font_key, license_category, notes) VALUES (?, ?, ?);",
        [&](sqlite3_stmt* st) {
            for (int n = 0; n < kNotes; ++n) {
                text(st, 1, fontPath(root, n * 23 % kFonts));
                text(st, 2, "commercial");
                text(st, 3, "Licensed for client work, note " + std::to_string(n));
                step(st);
            }
        });
    exec("COMMIT;");
    // Read after the commit, which belongs to the cost of the write, but before the close, because
    // closing the last connection can also checkpoint the write-ahead log.
    const double ms = msSince(start);
    sqlite3_close(db);
    return ms;
}

// SQLite's VACUUM INTO of the catalogue: the least a restore's safety copy of
// the library costs.
double timeVacuumInto(const std::string& catalogue, const std::filesystem::path& copy)
{
    sqlite3* db = nullptr;
    // Reading is enough here: VACUUM INTO writes a new file and leaves the source as it is. The
    // target must not already hold data, or SQLite refuses it.
    if (sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("anchor: the catalogue could not be opened");
    sqlite3_stmt* st = nullptr;
    const auto start = Clock::now();
    if (sqlite3_prepare_v2(db, "VACUUM INTO ?;", -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("anchor: ") + sqlite3_errmsg(db));
    sqlite3_bind_text(st, 1, copy.c_str(), -1, SQLITE_TRANSIENT);
    // The result is kept rather than tested at once, so the statement and the connection are
    // released before a failure is thrown.
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    const double ms = msSince(start);
    sqlite3_close(db);
    if (rc != SQLITE_DONE)
        throw std::runtime_error("anchor: VACUUM INTO failed");
    return ms;
}

// A document of `count` collections of one library font each, as text.
std::string collectionsDocument(const std::string& root, int count, const char* prefix)
{
    // Written as text piece by piece, which avoids holding a JSON tree for 100,000 collections.
    // Only the reference goes through nlohmann, which escapes the path; the prefix is inserted as
    // it stands and must need no escaping.
    std::string text = R"({"collections":[)";
    text.reserve(std::size_t(count) * 120);
    for (int i = 0; i < count; ++i) {
        // The modulo keeps every reference within the catalogue: with 100,000 collections each of
        // the 50,000 fonts is named twice.
        nlohmann::json ref = {{"path", fontPath(root, i % kFonts)}};
        text += std::string(i ? "," : "") + R"({"id":")" + prefix + std::to_string(i) + R"(","name":")" + prefix
              + " " + std::to_string(i) + R"(","fonts":[)" + ref.dump() + "]}";
    }
    return text + "]}";
}

// The whole benchmark in `home`; its catalogue, store and manager are gone
// when it returns (the store writes its file as it goes).
int runBench(bool asJson, const std::string& home)
{
    const std::filesystem::path data = std::filesystem::path(home) / "data";
    std::filesystem::create_directories(data);
    // These paths exist only as catalogue rows; the benchmark creates no font files beneath this
    // folder.
    const std::string root = home + "/Fonts";

    Kernova::FontDatabase db(data);
    if (!db.initialize()) {
        std::fprintf(stderr, "the database could not be opened\n");
        return 1;
    }
    CollectionStore store(data);
    Kernova::Backup::GoogleCatalogIndex google;
    // An empty JSON array gives the index a fixed starting point, so the run does not depend on
    // any catalogue stored on the machine.
    google.loadFromDocument("[]");
    Kernova::Backup::LibraryBackupManager manager(db, store, google);
    manager.setSnapshotDirectory(data / "Backups");

    // Names follow the grouping of fontPath, eight styles to a family: font 1234 becomes "Family
    // 154", "Style2", with the PostScript name "Family154-Style2".
    std::vector<Kernova::CachedFontEntry> entries(kFonts);
    for (int i = 0; i < kFonts; ++i) {
        auto& e = entries[static_cast<std::size_t>(i)];
        e.info.filePath = fontPath(root, i);
        e.info.fileName = std::filesystem::path(e.info.filePath).filename().string();
        e.info.familyName = "Family " + std::to_string(i / 8);
        e.info.styleName = "Style" + std::to_string(i % 8);
        e.info.postscriptName = "Family" + std::to_string(i / 8) + "-Style" + std::to_string(i % 8);
        e.info.format = "OTF";
        e.lastWriteTime = 1;
        e.fileSize = 1000;
    }
    if (!(db.putBatch(entries)))
        throw std::runtime_error("benchmark set-up failed: putBatch");
    store.addWatchedFolder(root);
    for (int c = 0; c < kCollections; ++c) {
        // The fonts are added under the id that mergeCollection returns, not under the one
        // requested. The indices reach at most 299 x 157 + 99 x 13 = 48,230, so they stay within
        // the library without wrapping.
        const std::string id = store.mergeCollection("col_" + std::to_string(c), "Collection " + std::to_string(c),
                                                     "folder", "#ea580c", "");
        std::vector<std::string> paths;
        for (int k = 0; k < kFontsPerCollection; ++k)
            paths.push_back(fontPath(root, (c * 157 + k * 13) % kFonts));
        (void)store.addFontsToCollection(id, paths);
    }
    for (int t = 0; t < kTags; ++t) {
        Kernova::TagRecord tag;
        tag.id = "tag-custom-" + std::to_string(t);
        tag.name = "Custom " + std::to_string(t);
        if (!(db.saveTag(tag)))
            throw std::runtime_error("benchmark set-up failed: saveTag");
        std::vector<std::string> paths;
        // The same fonts per tag as in timeBareRowWrites, so the anchor and the restore deal with
        // equal tag rows.
        for (int k = 0; k < kFontsPerTag; ++k)
            paths.push_back(fontPath(root, (t * 911 + k * 7) % kFonts));
        if (!(db.batchAssignFontTags(tag.id, paths, false, true)))
            throw std::runtime_error("benchmark set-up failed: batchAssignFontTags");
    }
    std::vector<std::string> favourites;
    for (int f = 0; f < kFavorites; ++f)
        favourites.push_back(fontPath(root, f * 9 % kFonts));
    store.setFavorites(favourites, true);
    for (int n = 0; n < kNotes; ++n) {
        Kernova::FontNote note;
        note.fontKey = fontPath(root, n * 23 % kFonts);
        note.notes = "Licensed for client work, note " + std::to_string(n);
        note.licenseCategory = "commercial";
        if (!(db.setFontNote(note)))
            throw std::runtime_error("benchmark set-up failed: setFontNote");
    }
    // Done before the first measurement, so that set-up work still held by the store does not fall
    // into a timed section.
    store.flush();

    // The anchor first: the same document dumped by nlohmann and compressed
    // by zlib. Both figures are the faster of two runs, so that neither
    // depends on which one found the heap or the page cache warm.
    std::string error;
    // Kept beyond this step: the restore's parse anchor reads the same text, and its size is
    // printed with the results.
    std::string jsonText;
    manager.buildBackupJson(false, jsonText, error);
    const nlohmann::json doc = nlohmann::json::parse(jsonText);
    // Starts above any real time, so the first run always replaces it in the std::min below.
    double anchorMs = 1e300;
    for (int run = 0; run < 2; ++run) {
        const auto start = Clock::now();
        const std::string dumped = doc.dump();
        // Plays two parts: compress2 reads it as the capacity of the buffer and overwrites it with
        // the compressed size. It therefore has to be set afresh in each run, and compressBound
        // makes the buffer large enough for the worst case.
        uLongf packedSize = compressBound(dumped.size());
        std::string packed(packedSize, '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(dumped.data()),
                  dumped.size(), 9);
        anchorMs = std::min(anchorMs, msSince(start));
    }

    // Export.
    const std::string file = (data / "bench.knbackup").string();
    double exportMs = 1e300;
    double firstExportMs = 0;
    for (int run = 0; run < 2; ++run) {
        const auto start = Clock::now();
        // Both runs write to the same path, and the restore below reads what the second one left
        // there. A failed export ends the benchmark, as nothing would remain to restore.
        if (!manager.exportBackup(file, error, true)) {
            std::fprintf(stderr, "export failed: %s\n", error.c_str());
            return 1;
        }
        exportMs = std::min(exportMs, msSince(start));
        if (run == 0)
            firstExportMs = exportMs;
    }

    // The restore's anchor: nlohmann's parse of the document, SQLite alone
    // writing the rows the restore writes, and VACUUM INTO of the catalogue.
    double parseMs = 1e300;
    for (int run = 0; run < 2; ++run) {
        const auto start = Clock::now();
        const nlohmann::json parsed = nlohmann::json::parse(jsonText);
        parseMs = std::min(parseMs, msSince(start));
    }
    // Timed once, unlike the parse: the function creates its tables without IF NOT EXISTS, so a
    // second run on the same file would fail.
    const double rowsMs = timeBareRowWrites(data / "anchor-rows.db", root);
    const double vacuumMs = timeVacuumInto(db.catalogPath(), data / "anchor-copy.db");
    // The three parts are measured one after another and added, so the anchor stands for the same
    // work done in sequence.
    const double restoreAnchorMs = parseMs + rowsMs + vacuumMs;
    // Restore into the same library (every font is found; the safety
    // snapshot comes first).
    Kernova::Backup::RestoreReport report;
    // Measured once, and against the library the backup came from, so the rows it writes are
    // largely there already.
    const auto start = Clock::now();
    if (!manager.importBackup(file, {}, report, error)) {
        std::fprintf(stderr, "restore failed: %s\n", error.c_str());
        return 1;
    }
    const double restoreMs = msSince(start);

    // Relinks: 5,000 fonts named by a restore arrive afterwards.
    const auto latePs = [](int round, int i) {
        return "Late" + std::to_string(round) + "Font" + std::to_string(i) + "-Regular";
    };
    const auto lateFamily = [](int round, int i) {
        return "Late " + std::to_string(round) + " Font " + std::to_string(i);
    };
    // Shares the catalogue and the store with the other manager but never performs a restore, so
    // it has no report of its own to refresh.
    Kernova::Backup::LibraryBackupManager bare(db, store, google);
    double relinkAloneMs = 1e300;
    double relinkReportMs = 1e300;
    int reportConnected = 0;
    for (int round = 0; round < 4; ++round) {
        // Odd rounds use the manager with a report and even rounds the bare one, which gives each
        // two timings and spreads the catalogue's growth over both.
        const bool withReport = round % 2 == 1;
        nlohmann::json refs = nlohmann::json::array();
        std::vector<Kernova::PendingRelink> pending;
        for (int i = 0; i < kLateFonts; ++i) {
            // The references carry names but no path, so they can be matched by name alone. refs
            // feeds the rounds that restore a document, and pending holds the same names for the
            // rounds that store them directly.
            refs.push_back({{"ps", latePs(round, i)}, {"fam", lateFamily(round, i)}, {"style", "Regular"}});
            pending.push_back({latePs(round, i), lateFamily(round, i), "Regular", "collection",
                               "late_" + std::to_string(round), 0});
        }
        if (withReport) {
            // The explicit array call keeps the single collection inside a list, where plain
            // braces would leave nlohmann to infer the type.
            const nlohmann::json lateDoc{{"collections", nlohmann::json::array({nlohmann::json{
                                                             {"id", "late_" + std::to_string(round)},
                                                             {"name", "Late " + std::to_string(round)},
                                                             {"fonts", refs}}})}};
            Kernova::Backup::RestoreReport lateReport;
            // Every font must count as missing here. If some were found already, the relink would
            // have fewer references to place and its time could not be compared.
            if (!manager.applyBackupJson(lateDoc.dump(), {}, lateReport, error) || lateReport.fontsMissing != kLateFonts) {
                std::fprintf(stderr, "the late restore failed: %s\n", error.c_str());
                return 1;
            }
        } else {
            (void)store.mergeCollection("late_" + std::to_string(round), "Late " + std::to_string(round), "folder",
                                        "#ea580c", "");
            // Puts the same number of waiting references in place without a restore, so that the
            // relink starts with equal work but no report.
            if (!db.savePendingRelinksBatch(pending)) {
                std::fprintf(stderr, "the pending relinks could not be stored\n");
                return 1;
            }
        }
        // Stored only after the references: had these fonts been catalogued earlier, the restore
        // would have found them at once. Family, style and PostScript name repeat the references
        // exactly, while the path is new.
        std::vector<Kernova::CachedFontEntry> late(kLateFonts);
        for (int i = 0; i < kLateFonts; ++i) {
            auto& e = late[static_cast<std::size_t>(i)];
            e.info.filePath = root + "/Late" + std::to_string(round) + "/Font" + std::to_string(i) + ".otf";
            e.info.fileName = std::filesystem::path(e.info.filePath).filename().string();
            e.info.familyName = lateFamily(round, i);
            e.info.styleName = "Regular";
            e.info.postscriptName = latePs(round, i);
            e.info.format = "OTF";
            e.lastWriteTime = 1;
            e.fileSize = 1000;
        }
        if (!db.putBatch(late)) {
            std::fprintf(stderr, "the late fonts could not be stored\n");
            return 1;
        }
        Kernova::Backup::LibraryBackupManager& relinker = withReport ? manager : bare;
        // Only the relink is timed; the preparation of references and fonts differs between the
        // two kinds of round and stays outside.
        const auto relinkStart = Clock::now();
        const int relinked = relinker.relinkPendingFonts("bench");
        const double ms = msSince(relinkStart);
        // Both kinds of round must place all 5,000 references, or the ratio would compare
        // different amounts of work.
        if (relinked != kLateFonts) {
            std::fprintf(stderr, "relinked %d of %d references\n", relinked, kLateFonts);
            return 1;
        }
        if (withReport) {
            relinkReportMs = std::min(relinkReportMs, ms);
            reportConnected = manager.lastRestoreReport().fontsConnected;
            // Checks that the refresh took place: the report began this round with 5,000 missing
            // fonts and must now show none. Otherwise the timing would leave out the very work it
            // is there to measure.
            if (manager.lastRestoreReport().fontsMissing != 0) {
                std::fprintf(stderr, "the report still lists missing fonts after the relink\n");
                return 1;
            }
        } else {
            relinkAloneMs = std::min(relinkAloneMs, ms);
        }
    }
    // A value of 1.10 means that updating the report adds a tenth to the time of the relink
    // itself.
    const double relinkRatio = relinkReportMs / relinkAloneMs;

    const double ratio = exportMs / anchorMs;
    if (asJson) {
        // In JSON mode each result is an object on its own line, so a reader can parse the output
        // line by line. The step times and the first export appear only in the text form.
        std::printf("{\"bench\":\"backup\",\"exportMs\":%.1f,\"anchorMs\":%.1f,\"ratio\":%.2f,\"restoreMs\":%.1f,"
                    "\"restoreAnchorMs\":%.1f,\"restoreRatio\":%.2f,"
                    "\"jsonBytes\":%zu,\"mapped\":%d,\"skipped\":%d}\n",
                    exportMs, anchorMs, ratio, restoreMs, restoreAnchorMs, restoreMs / restoreAnchorMs,
                    jsonText.size(), report.totalMapped, report.skippedCount);
        std::printf("{\"bench\":\"backup_relink\",\"relinkMs\":%.1f,\"anchorMs\":%.1f,\"ratio\":%.2f,"
                    "\"references\":%d,\"load\":\"%s\"}\n",
                    relinkReportMs, relinkAloneMs, relinkRatio, kLateFonts, KernovaBench::loadAverage().c_str());
    } else {
        std::printf("library: %d fonts, %d collections, %d custom tags, %d favourites, %d notes; document %.1f MB\n",
                    kFonts, kCollections, kTags, kFavorites, kNotes, jsonText.size() / 1048576.0);
        std::printf("%-48s %10.1f ms\n", "nlohmann dump + zlib level 9 (anchor)", anchorMs);
        std::printf("%-48s %10.1f ms  ratio %.2f  (target < 2, < 3000 ms)\n", "export (build + container + write)",
                    exportMs, ratio);
        // Set against the faster anchor run, so this ratio is never below the one printed above
        // it.
        std::printf("%-48s %10.1f ms  ratio %.2f\n", "  first export alone", firstExportMs, firstExportMs / anchorMs);
        std::printf("%-48s %10.1f ms\n", "nlohmann parse of the document", parseMs);
        std::printf("%-48s %10.1f ms\n", "SQLite alone writing tag, favourite, note rows", rowsMs);
        std::printf("%-48s %10.1f ms\n", "VACUUM INTO of the catalogue", vacuumMs);
        std::printf("%-48s %10.1f ms\n", "restore anchor (the three above)", restoreAnchorMs);
        std::printf("%-48s %10.1f ms  ratio %.2f  (target <= 2, < 5000 ms; %d placed, %d missing)\n",
                    "restore (snapshot, validate, index, resolve, apply)", restoreMs, restoreMs / restoreAnchorMs,
                    report.totalMapped, report.skippedCount);
        std::printf("  its steps: %s\n", report.stepTimes.c_str());
        std::printf("%-48s %10.1f ms\n", "relink 5,000 references alone (anchor)", relinkAloneMs);
        std::printf("%-48s %10.1f ms  ratio %.2f  (target < 1.2, < 100 ms; %d connected)\n",
                    "relink 5,000 references + report refresh", relinkReportMs, relinkRatio, reportConnected);
        std::printf("load average: %s\n", KernovaBench::loadAverage().c_str());
    }
    // Many small collections: a restore grows with their number, and one
    // listing far more than a library holds is refused before it is built.
    double collectionsMs[2] = {0, 0};
    // A tenfold step: time in proportion to the number of collections gives a ratio near 10, which
    // the printed target of 12 allows with a little room.
    const int collectionCounts[2] = {10000, 100000};
    for (int n = 0; n < 2; ++n) {
        // Each size has its own prefix, so "hundred0" does not meet the "ten0" that the previous
        // restore left in the store. The text is built before the clock starts.
        const std::string doc = collectionsDocument(root, collectionCounts[n], n == 0 ? "ten" : "hundred");
        Kernova::Backup::RestoreReport many;
        const auto at = Clock::now();
        if (!manager.applyBackupJson(doc, {}, many, error)) {
            std::fprintf(stderr, "restore of %d collections failed: %s\n", collectionCounts[n], error.c_str());
            return 1;
        }
        collectionsMs[n] = msSince(at);
    }
    // As a crafted container holds them: one short reference each.
    std::string million = R"({"collections":[)";
    // With six-digit numbers, one entry and its comma take 48 characters, so the whole document
    // comes to roughly 48 million bytes.
    for (int i = 0; i < 1000000; ++i)
        million += std::string(i ? "," : "") + R"({"id":"m)" + std::to_string(i) + R"(","name":"m)" + std::to_string(i)
                 + R"(","fonts":["a"]})";
    million += "]}";
    Kernova::Backup::RestoreReport refused;
    const auto refusedAt = Clock::now();
    // The refusal is the expected result here, and the error text it leaves is printed with the
    // timing below.
    const bool accepted = manager.applyBackupJson(million, {}, refused, error);
    const double refusedMs = msSince(refusedAt);
    // Acceptance fails the whole benchmark, however quick it was, since the limit on the number of
    // collections is what this case tests.
    if (accepted) {
        std::fprintf(stderr, "a document of 1,000,000 collections was restored\n");
        return 1;
    }
    // Asks for one sample, the one-minute average. The zero stays in place if the system cannot
    // supply it.
    double load[1] = {0};
    ::getloadavg(load, 1);
    if (asJson) {
        std::printf("{\"bench\":\"backup_collections\",\"tenThousandMs\":%.1f,\"hundredThousandMs\":%.1f,"
                    "\"ratio\":%.2f,\"millionRefusedMs\":%.1f,\"load\":%.2f}\n",
                    collectionsMs[0], collectionsMs[1], collectionsMs[1] / collectionsMs[0], refusedMs, load[0]);
    } else {
        std::printf("%-48s %10.1f ms\n", "restore of 10,000 collections (anchor)", collectionsMs[0]);
        std::printf("%-48s %10.1f ms  ratio %.2f  (target < 5000 ms, <= 12)\n", "restore of 100,000 collections",
                    collectionsMs[1], collectionsMs[1] / collectionsMs[0]);
        std::printf("%-48s %10.1f ms  (target < 1000 ms; %.1f MB): %s\n", "1,000,000 collections refused",
                    refusedMs, million.size() / 1048576.0, error.c_str());
        std::printf("load average %.2f\n", load[0]);
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace

// The JSON switch counts only as the first argument. The private home is prepared before the
// application object and before any data is opened, and runBench's status becomes the exit code.
int main(int argc, char** argv)
{
    const bool asJson = argc > 1 && std::strcmp(argv[1], "--json") == 0;
    const std::string home = usePrivateHome();
    QCoreApplication app(argc, argv);
    const int status = runBench(asJson, home);
    // Passing an error code keeps a failed removal from throwing, so leftover files do not change
    // the benchmark's result.
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return status;
}
