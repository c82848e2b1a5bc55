// FontDatabase: tags and their assignment to fonts.
//
// Unlike the other operations these need only an open catalogue connection,
// not a completed initialisation.
#include "db/FontDatabase.h"

#include "db/detail/SqlSupport.h"
#include "platform/Logger.h"

namespace Kernova {

namespace {

// Assigning a tag again keeps the first assigned_at and can only raise is_manual. A stored 1
// meeting a new 0 gives max(1, 0) = 1, so an automatic run cannot downgrade the user's own
// assignment, while a stored 0 becomes 1 when the user assigns the tag.
const char* const kAssign =
    "INSERT INTO font_tags (font_path, tag_id, assigned_at, is_manual) VALUES (?, ?, ?, ?) ON CONFLICT(font_path, "
    "tag_id) DO UPDATE SET is_manual = max(font_tags.is_manual, excluded.is_manual);";

// Leaves the statement reset so that a batch can prepare kAssign once and run it for each path.
// Errors are thrown on to the caller, which logs them and, in a batch, abandons the transaction.
void runAssign(SQLite::Statement& q, const std::string& path, const std::string& tagId, int64_t now, bool isManual)
{
    q.bind(1, path);
    q.bind(2, tagId);
    q.bind(3, now);
    q.bind(4, isManual ? 1 : 0);
    q.exec();
    q.reset();
}

}  // namespace

// A failed read gives an empty list, just as a catalogue without tags does; only the log tells
// them apart.
std::vector<TagRecord> FontDatabase::getAllTags()
{
    std::vector<TagRecord> out;
    std::lock_guard lock(m_catalogMutex);
    if (!m_connections->catalog)
        return out;
    try {
        SQLite::Statement q(*m_connections->catalog,
                            "SELECT id, name, parent_id, color, icon, is_smart, rules_json, created_at FROM tags ORDER "
                            "BY name ASC;");
        while (q.executeStep()) {
            TagRecord t;
            t.id = detail::text(q.getColumn(0));
            t.name = detail::text(q.getColumn(1));
            t.parentId = detail::text(q.getColumn(2));
            t.color = detail::text(q.getColumn(3));
            t.icon = detail::text(q.getColumn(4));
            t.isSmart = q.getColumn(5).getInt64() != 0;
            t.rulesJson = detail::text(q.getColumn(6));
            t.createdAt = q.getColumn(7).getInt64();
            out.push_back(std::move(t));
        }
    } catch (const std::exception& e) {
        logError(std::string("getAllTags exception: ") + e.what());
        // Drops the tags read before the failure, so that callers do not take a part of the list
        // for the whole.
        out.clear();
    }
    return out;
}

// Creates or overwrites a tag. All eight columns are written from `tag`, so a caller changing one
// property must pass the complete record, including createdAt, or the other stored values are
// lost.
bool FontDatabase::saveTag(const TagRecord& tag)
{
    std::lock_guard lock(m_catalogMutex);
    if (!m_connections->catalog)
        return false;
    try {
        SQLite::Statement q(*m_connections->catalog,
                            "INSERT OR REPLACE INTO tags (id, name, parent_id, color, icon, is_smart, rules_json, "
                            "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?);");
        q.bind(1, tag.id);
        q.bind(2, tag.name);
        q.bind(3, tag.parentId);
        q.bind(4, tag.color);
        q.bind(5, tag.icon);
        q.bind(6, tag.isSmart ? 1 : 0);
        q.bind(7, tag.rulesJson);
        q.bind(8, tag.createdAt);
        q.exec();
        return true;
    } catch (const std::exception& e) {
        logError(std::string("saveTag exception: ") + e.what());
        return false;
    }
}

// Returns true once the transaction is committed, even if no tag had this id.
bool FontDatabase::deleteTag(const std::string& tagId)
{
    std::lock_guard lock(m_catalogMutex);
    if (!m_connections->catalog)
        return false;
    SQLite::Database& db = *m_connections->catalog;
    try {
        // One transaction: the tag, its assignments and the re-parenting of
        // its children go together or not at all. Children move up to the
        // deleted tag's parent instead of pointing at a tag that is gone.
        detail::Transaction tx(db);
        // Has to run before the tag is deleted, because the subquery reads the parent from that
        // very row. If A holds B and B holds C, deleting B gives C the parent A. The last
        // condition leaves out the tag itself, should it be listed as its own parent.
        SQLite::Statement lift(db,
                               "UPDATE tags SET parent_id = (SELECT parent_id FROM tags WHERE id = ?) WHERE parent_id "
                               "= ? AND id != ?;");
        lift.bind(1, tagId);
        lift.bind(2, tagId);
        lift.bind(3, tagId);
        lift.exec();
        SQLite::Statement assignments(db, "DELETE FROM font_tags WHERE tag_id = ?;");
        assignments.bind(1, tagId);
        assignments.exec();
        SQLite::Statement tag(db, "DELETE FROM tags WHERE id = ?;");
        tag.bind(1, tagId);
        tag.exec();
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        logError(std::string("deleteTag exception: ") + e.what());
        return false;
    }
}

// The path is stored exactly as given, without normalizePath, so later removals and lookups must
// use the same spelling.
bool FontDatabase::assignFontTag(const std::string& fontPath, const std::string& tagId, bool isManual)
{
    std::lock_guard lock(m_catalogMutex);
    if (!m_connections->catalog)
        return false;
    try {
        SQLite::Statement q(*m_connections->catalog, kAssign);
        runAssign(q, fontPath, tagId, now(), isManual);
        return true;
    } catch (const std::exception& e) {
        logError(std::string("assignFontTag exception: ") + e.what());
        return false;
    }
}

// With `replaceExisting`, an empty list is a valid request that clears the tag's assignments.
// Without it there is nothing to do, and the answer is false, as it is for a failure.
bool FontDatabase::batchAssignFontTags(const std::string& tagId, const std::vector<std::string>& fontPaths,
                                       bool replaceExisting, bool isManual)
{
    if (fontPaths.empty() && !replaceExisting)
        return false;
    std::lock_guard lock(m_catalogMutex);
    if (!m_connections->catalog)
        return false;
    SQLite::Database& db = *m_connections->catalog;
    // Taken once so that all new rows of the batch share one time. Rows that already exist and are
    // not cleared keep their earlier one.
    const int64_t stamp = now();
    try {
        detail::Transaction tx(db);
        // Clearing and assigning share the transaction, so a failure at a later path also brings
        // back the assignments removed here.
        if (replaceExisting) {
            // An automatic run replaces only automatic assignments; the
            // user's own stay.
            SQLite::Statement clear(db, isManual ? "DELETE FROM font_tags WHERE tag_id = ?;"
                                                 : "DELETE FROM font_tags WHERE tag_id = ? AND is_manual = 0;");
            clear.bind(1, tagId);
            clear.exec();
        }
        // A manual assignment that survived an automatic clear may be in the list again. The
        // conflict clause of kAssign then keeps it manual, and it equally absorbs a path listed
        // twice.
        SQLite::Statement q(db, kAssign);
        for (const auto& path : fontPaths)
            runAssign(q, path, tagId, stamp, isManual);
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        logError(std::string("batchAssignFontTags exception: ") + e.what());
        return false;
    }
}

// Removes manual and automatic assignments alike. A path that does not carry the tag deletes
// nothing and does not count as an error, but an empty list returns false.
bool FontDatabase::batchRemoveFontTags(const std::string& tagId, const std::vector<std::string>& fontPaths)
{
    if (fontPaths.empty())
        return false;
    std::lock_guard lock(m_catalogMutex);
    if (!m_connections->catalog)
        return false;
    SQLite::Database& db = *m_connections->catalog;
    try {
        detail::Transaction tx(db);
        SQLite::Statement q(db, "DELETE FROM font_tags WHERE font_path = ? AND tag_id = ?;");
        for (const auto& path : fontPaths) {
            q.bind(1, path);
            q.bind(2, tagId);
            q.exec();
            // Makes the statement ready for the next path's bindings.
            q.reset();
        }
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        logError(std::string("batchRemoveFontTags exception: ") + e.what());
        return false;
    }
}

// Maps each font path to the ids of its tags. Fonts without tags have no entry, and the order of
// the ids is not fixed because the query does not sort.
std::unordered_map<std::string, std::vector<std::string>> FontDatabase::getAllFontTagsMapping()
{
    std::unordered_map<std::string, std::vector<std::string>> out;
    std::lock_guard lock(m_catalogMutex);
    if (!m_connections->catalog)
        return out;
    try {
        SQLite::Statement q(*m_connections->catalog, "SELECT font_path, tag_id FROM font_tags;");
        while (q.executeStep())
            out[detail::text(q.getColumn(0))].push_back(detail::text(q.getColumn(1)));
    } catch (const std::exception& e) {
        logError(std::string("getAllFontTagsMapping exception: ") + e.what());
        out.clear();
    }
    return out;
}

// With `manualOnly`, assignments made by automatic runs are left out. An unknown tag, a tag
// without fonts and a failed read all give an empty list.
std::vector<std::string> FontDatabase::getTagFontPaths(const std::string& tagId, bool manualOnly)
{
    std::vector<std::string> out;
    std::lock_guard lock(m_catalogMutex);
    if (!m_connections->catalog)
        return out;
    try {
        SQLite::Statement q(*m_connections->catalog,
                            manualOnly ? "SELECT font_path FROM font_tags WHERE tag_id = ? AND is_manual = 1;"
                                       : "SELECT font_path FROM font_tags WHERE tag_id = ?;");
        q.bind(1, tagId);
        while (q.executeStep())
            out.push_back(detail::text(q.getColumn(0)));
    } catch (const std::exception& e) {
        logError(std::string("getTagFontPaths exception: ") + e.what());
        out.clear();
    }
    return out;
}

}  // namespace Kernova
