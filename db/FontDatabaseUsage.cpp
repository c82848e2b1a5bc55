// FontDatabase: use counters per family for the Recent and Most Used views.
#include "db/FontDatabase.h"

#include "db/detail/SqlSupport.h"
#include "platform/AsciiText.h"
#include "platform/Logger.h"

namespace Kernova {

namespace {

// Keeps one font_usage row per lowercased key and answers the queries on that table. recordUsage
// turns a font file's path into its family name where the fonts table knows it, then updates the
// row's counters and times in one upsert. The list methods share readUsageRows, which joins a
// fixed column list to a caller's condition; the count methods repeat those conditions, so a list
// and its count must change together. The public methods lock the catalogue mutex and check that
// the catalogue is ready before they touch it.
bool endsWith(const std::string& s, std::string_view suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A value names a file when it holds a separator or ends in one of the font
// endings callers pass.
bool looksLikePath(const std::string& value)
{
    if (value.find('/') != std::string::npos || value.find('\\') != std::string::npos)
        return true;
    if (value.size() < 4)
        return false;
    // A bare "Arial.ttf" counts as a path here, while "Arial" is taken as a family name.
    for (std::string_view ending : {".ttf", ".otf", ".ttc", ".TTF", ".OTF"})
        if (endsWith(value, ending))
            return true;
    return false;
}

FontUsageRecord readUsage(const SQLite::Statement& q)
{
    FontUsageRecord r;
    // The indexes follow the column order in kUsageColumns, so the two must change together.
    r.fontKey = detail::text(q.getColumn(0));
    r.useCount = q.getColumn(1).getInt();
    r.applyCount = q.getColumn(2).getInt();
    r.activateCount = q.getColumn(3).getInt();
    r.lastUsedTime = q.getColumn(4).getInt64();
    r.lastActivatedTime = q.getColumn(5).getInt64();
    return r;
}

// The trailing space separates the table name from the tail that readUsageRows appends.
const char* const kUsageColumns =
    "SELECT font_key, use_count, apply_count, activate_count, last_used_time, last_activated_time FROM font_usage ";

// The usage rows `tail` selects (condition, order and limit after the
// columns); `bind` binds its values. Nothing when the read fails, which is
// logged under `what`.
template <typename Bind>
std::vector<FontUsageRecord> readUsageRows(SQLite::Database& db, const char* tail, const char* what, Bind&& bind)
{
    std::vector<FontUsageRecord> records;
    try {
        SQLite::Statement q(db, std::string(kUsageColumns) + tail);
        bind(q);
        while (q.executeStep())
            records.push_back(readUsage(q));
    } catch (const std::exception& e) {
        detail::logFailure(what, e);
        // A failure midway drops the rows already read, so a caller gets the full result or
        // nothing.
        records.clear();
    }
    return records;
}

}  // namespace

bool FontDatabase::recordUsage(const std::string& value, const std::string& action)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady() || value.empty())
        return false;
    SQLite::Database& db = *m_connections->catalog;
    std::string key = value;
    if (looksLikePath(value)) {
        // Uses of a file count for its family.
        try {
            SQLite::Statement q(db, "SELECT family_name FROM fonts WHERE file_path = ? LIMIT 1;");
            // The lookup goes by the normalised path. A file without a row, or with an empty
            // family name, keeps the value as given for its key.
            q.bind(1, normalizePath(value));
            if (q.executeStep()) {
                std::string family = detail::text(q.getColumn(0));
                if (!family.empty())
                    key = std::move(family);
            }
        } catch (const std::exception& e) {
            // Counting under the path would split the family's counters.
            detail::logFailure("recordUsage (family lookup)", e);
            return false;
        }
    }
    // Folding ASCII case lets "Arial" and "ARIAL" share one row.
    Text::lowerAsciiInPlace(key);
    const bool apply = action == "apply";
    const bool activate = action == "activate";
    const int64_t stamp = now();
    try {
        // The first use inserts the row, and later uses add the new counts to the stored ones.
        // last_activated_time changes only when the new value is above zero, so other actions keep
        // the earlier activation time.
        SQLite::Statement q(db,
                            "INSERT INTO font_usage (font_key, use_count, apply_count, activate_count, "
                            "last_used_time, last_activated_time) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(font_key) DO "
                            "UPDATE SET use_count = use_count + excluded.use_count, apply_count = apply_count + "
                            "excluded.apply_count, activate_count = activate_count + excluded.activate_count, "
                            "last_used_time = excluded.last_used_time, last_activated_time = CASE WHEN "
                            "excluded.last_activated_time > 0 THEN excluded.last_activated_time ELSE "
                            "last_activated_time END;");
        q.bind(1, key);
        // An apply weighs two in use_count: one apply and one activate on a new key give use_count
        // 3, apply_count 1 and activate_count 1. An unknown action adds 1 to use_count alone.
        q.bind(2, apply ? 2 : 1);
        q.bind(3, apply ? 1 : 0);
        q.bind(4, activate ? 1 : 0);
        q.bind(5, stamp);
        // Zero tells the upsert that this use was no activation.
        q.bind(6, activate ? stamp : int64_t{0});
        q.exec();
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("recordUsage", e);
        return false;
    }
}

std::vector<FontUsageRecord> FontDatabase::getMostUsedRecords(int32_t limit)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return {};
    // Equal counts are ordered by the later use.
    return readUsageRows(*m_connections->catalog,
                         "WHERE use_count > 0 ORDER BY use_count DESC, last_used_time DESC LIMIT ?;",
                         "getMostUsedRecords",
                         [&](SQLite::Statement& q) { q.bind(1, limit < 1 ? kDefaultUsageLimit : limit); });
}

std::vector<FontUsageRecord> FontDatabase::getRecentlyUsedRecords(int64_t sinceTime, int32_t limit)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return {};
    return readUsageRows(*m_connections->catalog, "WHERE last_used_time >= ? ORDER BY last_used_time DESC LIMIT ?;",
                         "getRecentlyUsedRecords", [&](SQLite::Statement& q) {
                             q.bind(1, sinceTime);
                             // SQLite reads a negative LIMIT as no limit and 0 as no rows, so
                             // values below 1 are replaced by the default first.
                             q.bind(2, limit < 1 ? kDefaultUsageLimit : limit);
                         });
}

// Applies the condition of getMostUsedRecords without its limit, so the count can exceed the
// length of the list.
int32_t FontDatabase::getMostUsedCount()
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return 0;
    try {
        SQLite::Statement q(*m_connections->catalog, "SELECT COUNT(*) FROM font_usage WHERE use_count > 0;");
        return q.executeStep() ? q.getColumn(0).getInt() : 0;
    } catch (const std::exception& e) {
        detail::logFailure("getMostUsedCount", e);
        // A failed read gives -1, which sets it apart from the 0 of an empty result or a catalogue
        // that is not ready.
        return -1;
    }
}

// sinceTime is inclusive, as in getRecentlyUsedRecords, and a failed read gives -1 here too.
int32_t FontDatabase::getRecentlyUsedCount(int64_t sinceTime)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return 0;
    try {
        SQLite::Statement q(*m_connections->catalog, "SELECT COUNT(*) FROM font_usage WHERE last_used_time >= ?;");
        q.bind(1, sinceTime);
        return q.executeStep() ? q.getColumn(0).getInt() : 0;
    } catch (const std::exception& e) {
        detail::logFailure("getRecentlyUsedCount", e);
        return -1;
    }
}

bool FontDatabase::clearUsage()
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    try {
        // Removes counters and times together, which empties both views.
        m_connections->catalog->exec("DELETE FROM font_usage;");
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("clearUsage", e);
        return false;
    }
}

bool FontDatabase::clearRecentUsage()
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    try {
        // The counters stay, so the most used list keeps its rows, while a positive sinceTime no
        // longer matches them. Rows with equal counts lose their order by time until they are used
        // again.
        m_connections->catalog->exec("UPDATE font_usage SET last_used_time = 0, last_activated_time = 0;");
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("clearRecentUsage", e);
        return false;
    }
}

}  // namespace Kernova
