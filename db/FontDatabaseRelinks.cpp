// FontDatabase: memberships parked until their fonts reach the catalogue.
#include "db/FontDatabase.h"

#include "db/detail/SqlSupport.h"
#include "platform/Logger.h"

namespace Kernova {

// Keeps the rows of pending_sync_relink in the catalogue database: adds, lists, deletes and counts
// them. Each query runs under m_catalogMutex and after a catalogueReady() check, so the connection
// is not touched before it is known to be ready. The catch blocks log a failure and turn it into a
// return value: false, an empty list or -1. Nothing here matches a row to a font; the list is
// handed out as stored, and the caller names the row to delete.
bool FontDatabase::savePendingRelinksBatch(const std::vector<PendingRelink>& relinks)
{
    // An empty batch succeeds even while the catalogue is not ready, because this test comes
    // first.
    if (relinks.empty())
        return true;
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    SQLite::Database& db = *m_connections->catalog;
    // Taken once, so all records of the batch that lack a time share the same one.
    const int64_t stamp = now();
    try {
        // The commit comes after the last row, so a throw on the way skips it and the batch is not
        // half stored.
        detail::Transaction tx(db);
        // A row that collides with a unique key of the table is replaced whole, created_at
        // included.
        SQLite::Statement q(db,
                            "INSERT OR REPLACE INTO pending_sync_relink (postscript_name, family_name, style_name, "
                            "target_type, target_id, created_at) VALUES (?, ?, ?, ?, ?, ?);");
        for (const auto& r : relinks) {
            q.bind(1, r.postscriptName);
            q.bind(2, r.familyName);
            q.bind(3, r.styleName);
            q.bind(4, r.targetType);
            q.bind(5, r.targetId);
            // A time of 1 or more is kept; 0 or -5 is stored as the batch stamp.
            q.bind(6, r.createdAt >= 1 ? r.createdAt : stamp);
            q.exec();
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            q.reset();
        }
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("savePendingRelinksBatch", e);
        return false;
    }
}

// An empty result can mean no rows, a catalogue that is not ready or a failed query. The query has
// no ORDER BY, so callers must not rely on the order.
std::vector<PendingRelink> FontDatabase::getAllPendingRelinks()
{
    std::lock_guard lock(m_catalogMutex);
    std::vector<PendingRelink> relinks;
    if (!catalogueReady())
        return relinks;
    try {
        SQLite::Statement q(*m_connections->catalog,
                            "SELECT postscript_name, family_name, style_name, target_type, target_id, created_at "
                            "FROM pending_sync_relink;");
        while (q.executeStep()) {
            PendingRelink r;
            r.postscriptName = detail::text(q.getColumn(0));
            r.familyName = detail::text(q.getColumn(1));
            r.styleName = detail::text(q.getColumn(2));
            r.targetType = detail::text(q.getColumn(3));
            r.targetId = detail::text(q.getColumn(4));
            r.createdAt = q.getColumn(5).getInt64();
            relinks.push_back(std::move(r));
        }
    } catch (const std::exception& e) {
        detail::logFailure("getAllPendingRelinks", e);
        // Rows read before the failure are dropped, so that a partial list is not taken for the
        // full one.
        relinks.clear();
    }
    return relinks;
}

// Family and style are not compared, so every row with these three values goes. Deleting no row
// still returns true.
bool FontDatabase::removePendingRelink(const std::string& postscriptName, const std::string& targetType,
                                       const std::string& targetId)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    try {
        SQLite::Statement q(*m_connections->catalog,
                            "DELETE FROM pending_sync_relink WHERE postscript_name = ? AND target_type = ? AND "
                            "target_id = ?;");
        q.bind(1, postscriptName);
        q.bind(2, targetType);
        q.bind(3, targetId);
        q.exec();
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("removePendingRelink", e);
        return false;
    }
}

bool FontDatabase::clearPendingRelinks()
{
    std::lock_guard lock(m_catalogMutex);
    // The && keeps the connection from being dereferenced when the catalogue is not ready.
    return catalogueReady() &&
           detail::tryExec(*m_connections->catalog, "DELETE FROM pending_sync_relink;", "clearPendingRelinks");
}

// Gives 0 when the catalogue is not ready but -1 when the query throws, so test for a negative
// value before using it as a count.
int32_t FontDatabase::getPendingRelinkCount()
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return 0;
    try {
        SQLite::Statement q(*m_connections->catalog, "SELECT count(*) FROM pending_sync_relink;");
        if (q.executeStep())
            return q.getColumn(0).getInt();
        return 0;
    } catch (const std::exception& e) {
        detail::logFailure("getPendingRelinkCount", e);
        return -1;
    }
}

}  // namespace Kernova
