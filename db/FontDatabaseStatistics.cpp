// FontDatabase: the sidebar's category counters and their cache, the plain
// catalogue reads that other subsystems use for bookkeeping, and the
// designer and foundry family lists.
#include "db/FontDatabase.h"

#include "db/detail/SqlSupport.h"
#include "platform/Logger.h"

#include <chrono>
#include <unordered_set>
#include <nlohmann/json.hpp>

namespace Kernova {

namespace {

// The order here is shared by three places: these keys, the pointers in statsField and the columns
// of kCategoryCounts. Index 3, for instance, is the key "adobeFonts", the member adobeFonts and
// the fourth selected column. A new counter has to go into all three at the same position, and the
// loops that run to 7 must grow with them.
const char* const kStatsKeys[] = {"totalFonts",  "uniqueLocal",   "systemFonts",  "adobeFonts",
                                  "colorFonts",  "openTypeFonts", "variableFonts"};

// Gives the member that belongs to position `index`, so reading the query, writing the cache and
// reading it back can all be plain loops. The index is not checked and must lie between 0 and 6.
// The pointer is into `s` and is valid only as long as `s` is.
int64_t* statsField(CatalogStats& s, int index)
{
    int64_t* fields[] = {&s.totalFonts,  &s.uniqueLocal,   &s.systemFonts,  &s.adobeFonts,
                         &s.colorFonts,  &s.openTypeFonts, &s.variableFonts};
    return fields[index];
}

// System fonts are those flagged so that lie in a font folder the operating
// system manages.
const char* const kCategoryCounts =
    "SELECT COUNT(*), COUNT(DISTINCT family_name COLLATE NOCASE), "
    "COALESCE(SUM(CASE WHEN is_system = 1 AND kernova_os_font_path(file_path) = 1 THEN 1 ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN file_path LIKE '%adobe%' THEN 1 ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN is_color = 1 OR format = 'SVG' THEN 1 ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN UPPER(format) = 'OTF' THEN 1 ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN is_variable = 1 THEN 1 ELSE 0 END), 0) FROM fonts;";

int64_t elapsedMs(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// Undoes the GROUP_CONCAT of the family queries. For "Regular|||Bold" the separator is found at 7,
// "Regular" is taken, the search goes on at 10 and the rest, "Bold", is the last name. Empty text
// gives no names, a separator at the very end adds none, and two separators in a row give an empty
// name between them.
std::vector<std::string> splitStyleNames(const std::string& text)
{
    std::vector<std::string> names;
    const std::string separator = "|||";
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            names.push_back(text.substr(start));
            break;
        }
        names.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    return names;
}

// The macro ends at WHERE so that each query below can append its own condition and grouping as
// adjacent string literals. getFontsByMetadataField reads the ten columns by position, so their
// order must not change alone. Each MIN and MAX is taken separately, so within a family the
// PostScript name, format and path may come from different rows.
#define FAMILY_SUMMARY_COLUMNS                                                                                    \
    "SELECT f.family_name, MIN(f.postscript_name) AS postscript_name, MIN(f.format) AS format, MIN(f.file_path) " \
    "AS file_path, MAX(f.classification) AS classification, MAX(CAST(f.glyph_count AS INTEGER)) "         \
    "AS glyph_count, COUNT(*) AS style_count, "                                      \
    "GROUP_CONCAT(COALESCE(f.style_name, f.postscript_name), '|||') AS "          \
    "style_names, MAX(f.is_variable) AS is_variable, MAX(f.is_color) AS is_color FROM fonts f WHERE "

// Takes three parameters, the pattern twice and then the limit, while the designer query takes
// only the pattern and the limit.
const char* const kFoundryFamilies = FAMILY_SUMMARY_COLUMNS
    "(f.foundry LIKE ? OR f.vendor LIKE ?) "
    "GROUP BY f.family_name ORDER BY f.family_name ASC LIMIT ?;";
const char* const kDesignerFamilies = FAMILY_SUMMARY_COLUMNS
    "f.designer LIKE ? GROUP BY f.family_name ORDER BY f.family_name ASC LIMIT ?;";

#undef FAMILY_SUMMARY_COLUMNS

}  // namespace

// Answers from the JSON that getCatalogCategoryCounts last stored, without scanning the fonts
// table, so the figures can lag behind the catalogue. A missing entry, unreadable text or JSON
// that is not an object gives the default counters.
CatalogStats FontDatabase::getCachedCatalogStats()
{
    CatalogStats stats;
    const std::string text = getAppConfig("cached_catalog_stats");
    if (text.empty())
        return stats;
    // The last argument turns off parse exceptions: bad text comes back as a discarded value,
    // which the is_object test below then turns away.
    const nlohmann::json cached = nlohmann::json::parse(text, nullptr, false);
    if (!cached.is_object())
        return stats;
    for (int i = 0; i < 7; ++i) {
        const auto it = cached.find(kStatsKeys[i]);
        // An absent key leaves just its own counter at the default and the later keys are still
        // read.
        if (it == cached.end())
            continue;
        if (!it->is_number_integer())
            break;  // a value of the wrong kind leaves the rest at zero
        *statsField(stats, i) = it->get<int64_t>();
    }
    return stats;
}

// Counts all categories in one pass over the table and stores the result for
// getCachedCatalogStats. The early returns, taken when the catalogue is not open, give default
// counters and leave `timings` unwritten.
CatalogStats FontDatabase::getCatalogCategoryCounts(CatalogStatsTimings* timings)
{
    const auto start = std::chrono::steady_clock::now();
    CatalogStats stats;
    if (!m_initialized)
        return stats;
    // A connection of its own reads a consistent snapshot without holding the
    // catalogue lock while the table is scanned.
    std::unique_ptr<SQLite::Database> dedicated = detail::openReadOnly(catalogPath());
    // Remembered here because `dedicated` is already released when the log line at the end needs
    // to know which way was taken.
    const bool isDedicated = dedicated != nullptr;
    SQLite::Database* db = dedicated.get();
    if (db == nullptr) {
        std::lock_guard lock(m_catalogMutex);
        if (!catalogueReady())
            return stats;
        db = m_connections->catalog.get();  // serialized mode: usable outside the lock
    }
    // The time up to here covers opening the separate connection as well as any wait for the lock.
    // What follows, including the write of the cache, is reported as query time.
    const auto afterWait = std::chrono::steady_clock::now();
    bool complete = false;
    try {
        SQLite::Statement q(*db, kCategoryCounts);
        // An aggregate without GROUP BY yields one row even for an empty table. SUM would then be
        // NULL, which is why the query wraps each sum in COALESCE.
        if (q.executeStep()) {
            for (int i = 0; i < 7; ++i)
                *statsField(stats, i) = q.getColumn(i).getInt64();
            complete = true;
        }
    } catch (const std::exception& e) {
        detail::logFailure("getCatalogCategoryCounts", e);
        // An exception may come after some counters were filled in, so they are all put back
        // rather than returned half read.
        stats = CatalogStats{};
    }
    dedicated.reset();
    // A failed count never replaces the cache, and neither does a count of zero, so after the
    // catalogue is emptied the earlier cached figures remain.
    if (complete && stats.totalFonts != 0) {
        nlohmann::json cache = nlohmann::json::object();
        for (int i = 0; i < 7; ++i)
            cache[kStatsKeys[i]] = *statsField(stats, i);
        std::lock_guard lock(m_catalogMutex);
        // Checked again because the lock was not held during the scan and the catalogue may have
        // been closed meanwhile.
        if (catalogueReady()) {
            try {
                const SearchNeutralWrite neutral(*this);
                SQLite::Statement q(*m_connections->catalog,
                                    "INSERT OR REPLACE INTO app_config (key, value_json) VALUES "
                                    "('cached_catalog_stats', ?);");
                q.bind(1, cache.dump());
                q.exec();
            } catch (const std::exception& e) {
                // Failing to store the cache is only logged, since the counts themselves are good
                // and are still returned.
                detail::logFailure("getCatalogCategoryCounts (cache)", e);
            }
        }
    }
    const auto end = std::chrono::steady_clock::now();
    const int64_t waitMs = elapsedMs(start, afterWait);
    const int64_t queryMs = elapsedMs(afterWait, end);
    if (timings != nullptr)
        *timings = CatalogStatsTimings{waitMs, queryMs};
    logInfo("[Catalog DB] getCatalogCategoryCounts: mutexWait=" + std::to_string(waitMs) +
            "ms, query=" + std::to_string(queryMs) + "ms (dedicated=" + (isDedicated ? "true" : "false") + ")");
    return stats;
}

// Tells two cases apart: 0 when the catalogue is empty or not open, -1 when the query itself
// failed. Callers should test for a negative value before using the result as a size.
int64_t FontDatabase::getCatalogFontCount()
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return 0;
    try {
        SQLite::Statement q(*m_connections->catalog, "SELECT COUNT(*) FROM fonts;");
        return q.executeStep() ? q.getColumn(0).getInt64() : 0;
    } catch (const std::exception& e) {
        detail::logFailure("getCatalogFontCount", e);
        return -1;
    }
}

// An empty answer may mean an empty catalogue or a failed read. Callers that act on missing paths
// need the overload that returns a bool.
std::vector<std::string> FontDatabase::getAllFontPaths()
{
    std::vector<std::string> paths;
    // A failed read is logged by the reader; this form answers empty.
    (void)getAllFontPaths(paths);
    return paths;
}

// Maps each path to its last write time and file size, in that order. On false the map is empty
// and says nothing about the catalogue; on true an empty map means that no row has a path.
bool FontDatabase::getAllFontStamps(std::unordered_map<std::string, std::pair<int64_t, int64_t>>& stamps)
{
    stamps.clear();
    if (!m_initialized)
        return false;
    std::unique_ptr<SQLite::Database> dedicated = detail::openReadOnly(catalogPath());
    SQLite::Database* db = dedicated.get();
    // Declared outside the branch so that, when the shared connection has to be used, the lock
    // lasts until the whole read is done. With a separate connection it stays empty and locks
    // nothing.
    std::unique_lock<std::recursive_mutex> shared;
    if (db == nullptr) {
        shared = std::unique_lock(m_catalogMutex);
        if (!catalogueReady())
            return false;
        db = m_connections->catalog.get();
    }
    try {
        SQLite::Statement q(*db, "SELECT file_path, last_write_time, file_size FROM fonts;");
        while (q.executeStep()) {
            std::string path = detail::text(q.getColumn(0));
            // Rows without a path are skipped. Should a path occur twice, emplace keeps the stamps
            // of the row read first.
            if (!path.empty())
                stamps.emplace(std::move(path), std::pair<int64_t, int64_t>(q.getColumn(1).getInt64(),
                                                                             q.getColumn(2).getInt64()));
        }
    } catch (const std::exception& e) {
        detail::logFailure("getAllFontStamps", e);
        // Fonts missing from a half-filled map would look as if the catalogue did not know them.
        stamps.clear();
        return false;
    }
    return true;
}

bool FontDatabase::getAllFontPaths(std::vector<std::string>& paths)
{
    paths.clear();
    if (!m_initialized)
        return false;
    std::unique_ptr<SQLite::Database> dedicated = detail::openReadOnly(catalogPath());
    SQLite::Database* db = dedicated.get();
    if (db == nullptr) {
        std::lock_guard lock(m_catalogMutex);
        if (!catalogueReady())
            return false;
        db = m_connections->catalog.get();
    }
    try {
        SQLite::Statement q(*db, "SELECT file_path FROM fonts;");
        while (q.executeStep()) {
            std::string path = detail::text(q.getColumn(0));
            if (!path.empty())
                paths.push_back(std::move(path));
        }
    } catch (const std::exception& e) {
        // A partial list would read as fonts gone from the catalogue.
        detail::logFailure("getAllFontPaths", e);
        paths.clear();
        return false;
    }
    return true;
}

// True means the update ran, not that a font was changed: a path that matches no row also gives
// true.
bool FontDatabase::setFontSystemFlags(const std::string& path, bool isSystem, bool isProtected)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    try {
        SQLite::Statement q(*m_connections->catalog,
                            "UPDATE fonts SET is_system = ?, is_protected = ? WHERE file_path = ?;");
        q.bind(1, isSystem ? 1 : 0);
        q.bind(2, isProtected ? 1 : 0);
        // The comparison is with the normalized path, so a row is found only if its file_path was
        // stored in that form.
        q.bind(3, normalizePath(path));
        q.exec();
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("setFontSystemFlags", e);
        return false;
    }
}

// Lists the families whose foundry or designer contains `value`, one summary per family. Any
// `field` other than "foundry" is treated as the designer. If the catalogue is not open, `out`
// keeps its old content; a failed query leaves it empty.
bool FontDatabase::getFontsByMetadataField(const std::string& field, const std::string& value,
                                           std::vector<FontFamilySummary>& out, int32_t limit)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    out.clear();
    // An empty value becomes "%%", which matches every row where the column is not NULL.
    const std::string pattern = "%" + value + "%";
    try {
        const bool foundry = field == "foundry";
        SQLite::Statement q(*m_connections->catalog, foundry ? kFoundryFamilies : kDesignerFamilies);
        // The running index absorbs the different parameter counts: the limit lands on 3 for a
        // foundry and on 2 for a designer. SQLite takes a negative limit as no limit.
        int index = 1;
        q.bind(index++, pattern);
        if (foundry)
            q.bind(index++, pattern);
        q.bind(index, limit);
        while (q.executeStep()) {
            FontFamilySummary s;
            s.familyName = detail::text(q.getColumn(0));
            s.postscriptName = detail::text(q.getColumn(1));
            s.format = detail::text(q.getColumn(2));
            s.filePath = detail::text(q.getColumn(3));
            s.classification = q.getColumn(4).getInt();
            s.glyphCount = q.getColumn(5).getInt();
            s.styleCount = q.getColumn(6).getInt();
            s.styleNames = splitStyleNames(detail::text(q.getColumn(7)));
            s.isVariable = q.getColumn(8).getInt64() != 0;
            s.isColor = q.getColumn(9).getInt64() != 0;
            out.push_back(std::move(s));
        }
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("getFontsByMetadataField", e);
        out.clear();
        return false;
    }
}

namespace {

// Hands every catalogue file with its PostScript name (empty when it has
// none) to `onRow`; false (logged under `operation`) when the read failed.
template <typename OnRow>
bool forEachPathAndPostscript(SQLite::Database& db, const char* operation, OnRow&& onRow)
{
    try {
        // TRIM turns a name of blanks into '', NULLIF turns that into NULL, and COALESCE brings
        // both this and a stored NULL back to ''.
        SQLite::Statement q(db, "SELECT file_path, COALESCE(NULLIF(TRIM(postscript_name), ''), '') FROM fonts;");
        // Rows are handed over as they are read, so `onRow` may have run before a failure. Both
        // callers clear their map when the result is false.
        while (q.executeStep())
            onRow(detail::text(q.getColumn(0)), detail::text(q.getColumn(1)));
        return true;
    } catch (const std::exception& e) {
        detail::logFailure(operation, e);
        return false;
    }
}

}  // namespace

// Fonts without a PostScript name are included, with an empty string as their value. An empty map
// may also mean that the read failed.
std::unordered_map<std::string, std::string> FontDatabase::getPathToPostscriptMap()
{
    std::lock_guard lock(m_catalogMutex);
    std::unordered_map<std::string, std::string> map;
    if (!catalogueReady())
        return map;
    if (!forEachPathAndPostscript(*m_connections->catalog, "getPathToPostscriptMap",
                                  [&](std::string path, std::string name) { map[std::move(path)] = std::move(name); }))
        map.clear();
    return map;
}

// When several files share a name, the row read last wins, and the query sets no order.
std::unordered_map<std::string, std::string> FontDatabase::getPostscriptToPathMap()
{
    std::lock_guard lock(m_catalogMutex);
    std::unordered_map<std::string, std::string> map;
    if (!catalogueReady())
        return map;
    if (!forEachPathAndPostscript(*m_connections->catalog, "getPostscriptToPathMap",
                                  [&](std::string path, std::string name) {
                                      // Without this test all unnamed fonts would compete for a
                                      // single empty key.
                                      if (!name.empty())
                                          map[std::move(name)] = std::move(path);
                                  }))
        map.clear();
    return map;
}

// Looks names up in two passes: an exact match for each name first, then one scan of the padded
// names for those that were missed. Names found in neither pass are absent from the result.
std::unordered_map<std::string, std::string> FontDatabase::getPathsForPostscriptNames(
    const std::vector<std::string>& names)
{
    static constexpr const char* kPathForName =
        "SELECT file_path FROM fonts WHERE postscript_name = ? ORDER BY rowid DESC LIMIT 1;";
    // Few rows or none: stored names with spaces around them, taken trimmed.
    static constexpr const char* kPaddedNames =
        "SELECT file_path, TRIM(postscript_name) FROM fonts WHERE postscript_name <> TRIM(postscript_name) "
        "ORDER BY rowid;";
    std::lock_guard lock(m_catalogMutex);
    std::unordered_map<std::string, std::string> map;
    if (!catalogueReady())
        return map;
    try {
        // Besides feeding the second pass, this spares a repeated query when a name that was not
        // found occurs again in `names`.
        std::unordered_set<std::string> missed;
        SQLite::Statement q(*m_connections->catalog, kPathForName);
        for (const std::string& name : names) {
            if (name.empty() || map.contains(name) || missed.contains(name))
                continue;
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // this must come before the bind.
            q.reset();
            q.bind(1, name);
            if (q.executeStep())
                map.emplace(name, detail::text(q.getColumn(0)));
            else
                missed.insert(name);
        }
        if (!missed.empty()) {
            SQLite::Statement padded(*m_connections->catalog, kPaddedNames);
            while (padded.executeStep()) {
                std::string name = detail::text(padded.getColumn(1));
                // Later rows overwrite earlier ones. If rows 4 and 9 both trim to the same missed
                // name, row 9 stays, the same choice the exact query makes with its descending
                // order.
                if (missed.contains(name))
                    map[std::move(name)] = detail::text(padded.getColumn(0));
            }
        }
    } catch (const std::exception& e) {
        detail::logFailure("getPathsForPostscriptNames", e);
        map.clear();
    }
    return map;
}

}  // namespace Kernova
