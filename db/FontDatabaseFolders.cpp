// FontDatabase: cached font counts of watched folders.
//
// A folder matches the keys below it by whole path components: the byte
// range [folder + "/", folder + "0") holds exactly the keys that continue the
// folder with a separator, so "/d/fonts" never counts "/d/fontsextra" and no
// character of a folder's name acts as a wildcard.
#include "db/FontDatabase.h"

#include "db/detail/SqlSupport.h"
#include "platform/PathKey.h"

#include <unordered_map>

namespace Kernova {

namespace {

// The path as passed, with separators made '/' where '\' is one, and
// trailing separators removed (a root keeps its own).
std::string forwardForm(const std::string& path)
{
    std::string out = path;
    // The probe asks pathKey itself whether '\' separates here, so this form and the keys agree.
    // Where it does not, a backslash is an ordinary character of a file name and must stay.
    if (Platform::pathKey("a\\b") == "a/b")
        for (char& c : out)
            if (c == '\\')
                c = '/';
    // The size test stops at one character, so "/" stays "/" while "/d/fonts//" becomes
    // "/d/fonts".
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

}  // namespace

// Returns -1 for an empty path, a catalogue that is not ready, a folder without a row and a failed
// query, so 0 means a stored zero. The methods below call this while already holding
// m_catalogMutex, so that mutex must let its own thread lock it again.
int32_t FontDatabase::getStoredFolderFontCount(const std::string& folderPath)
{
    if (folderPath.empty())
        return -1;
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return -1;
    try {
        SQLite::Statement q(*m_connections->catalog, "SELECT font_count FROM folder_state WHERE folder_path = ?;");
        q.bind(1, normalizePath(folderPath));
        if (q.executeStep())
            return static_cast<int32_t>(q.getColumn(0).getInt64());
    } catch (const std::exception& e) {
        detail::logFailure("getStoredFolderFontCount", e);
    }
    return -1;
}

// The row is replaced as a whole, so a caller has to pass the name and parent each time, not just
// a new count. Both paths are stored as keys, the name as given.
bool FontDatabase::saveFolderState(const std::string& folderPath, const std::string& folderName,
                                   const std::string& parentPath, int32_t count)
{
    if (folderPath.empty())
        return false;
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    try {
        SQLite::Statement q(*m_connections->catalog,
                            "INSERT OR REPLACE INTO folder_state (folder_path, folder_name, parent_path, font_count, "
                            "last_sync_time) VALUES (?, ?, ?, ?, ?);");
        q.bind(1, normalizePath(folderPath));
        q.bind(2, folderName);
        q.bind(3, parentPath.empty() ? std::string() : normalizePath(parentPath));
        // Negative counts become 0, because getStoredFolderFontCount uses -1 for "nothing stored"
        // and updateFolderFontCount would take such a row as missing.
        q.bind(4, count < 0 ? 0 : count);
        q.bind(5, now());
        q.exec();
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("saveFolderState", e);
        return false;
    }
}

// Counts the font rows inside the folder's key range, at any depth, and stores the result through
// saveFolderState. The lock is held over both steps, so no other holder of the mutex can change
// the rows in between.
bool FontDatabase::syncFolderFontCount(const std::string& folderPath)
{
    if (folderPath.empty())
        return false;
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    const detail::FolderRange range = detail::folderRange(normalizePath(folderPath));
    int32_t count = 0;
    try {
        SQLite::Statement q(*m_connections->catalog,
                            "SELECT COUNT(*) FROM fonts WHERE " KERNOVA_FILE_PATH_IN_FOLDER ";");
        detail::bindFolderRange(q, range);
        if (q.executeStep())
            count = static_cast<int32_t>(q.getColumn(0).getInt64());
    } catch (const std::exception& e) {
        // A count that could not be taken is not stored as zero.
        detail::logFailure("syncFolderFontCount", e);
        return false;
    }
    // The name and parent are cut from the path as passed, not from its key, so the name keeps the
    // caller's spelling.
    const std::string forward = forwardForm(folderPath);
    const auto slash = forward.find_last_of('/');
    std::string name = forward;
    std::string parent;
    // "/d/fonts" splits at index 2 into the name "fonts" and the parent "/d". For "/" nothing
    // follows the slash, so the name stays "/" and the parent is empty.
    if (slash != std::string::npos) {
        if (slash + 1 < forward.size())
            name = forward.substr(slash + 1);
        parent = forward.substr(0, slash);
    }
    return saveFolderState(folderPath, name, parent, count);
}

// Adjusts the stored count without reading the font rows. A delta of 0 succeeds at once, even when
// no catalogue is ready.
bool FontDatabase::updateFolderFontCount(const std::string& folderPath, int32_t delta)
{
    if (folderPath.empty())
        return false;
    if (delta == 0)
        return true;
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    const std::string key = normalizePath(folderPath);
    const int32_t stored = getStoredFolderFontCount(key);
    // With no count to adjust, the rows are counted instead and delta is dropped: the count
    // already reflects whatever the fonts table holds now.
    if (stored < 0)
        return syncFolderFontCount(key);
    // Added in 64 bits, since a large stored count plus delta could overflow int32_t.
    const int64_t sum = static_cast<int64_t>(stored) + delta;
    try {
        SQLite::Statement q(*m_connections->catalog,
                            "UPDATE folder_state SET font_count = ?, last_sync_time = ? WHERE folder_path = ?;");
        // A stored 5 with a delta of -8 gives -3 and is written as 0, so the count never turns
        // negative here.
        q.bind(1, sum < 1 ? int64_t{0} : sum);
        q.bind(2, now());
        q.bind(3, key);
        q.exec();
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("updateFolderFontCount", e);
        return false;
    }
}

// Drops the folder's own row and those of the folders below it; the font rows stay. Success means
// the statement ran, even if no row matched.
bool FontDatabase::removeFolderState(const std::string& folderPath)
{
    if (folderPath.empty())
        return false;
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    const detail::FolderRange range = detail::folderRange(normalizePath(folderPath));
    try {
        SQLite::Statement q(*m_connections->catalog,
                            "DELETE FROM folder_state WHERE folder_path = ? OR (folder_path >= ? AND folder_path < ?);");
        // The own row needs its separate test because the range starts after the separator. An
        // empty self is bound as "/", the root's key.
        q.bind(1, range.self.empty() ? std::string("/") : range.self);
        q.bind(2, range.lower);
        q.bind(3, range.upper);
        q.exec();
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("removeFolderState", e);
        return false;
    }
}

// Recounts the cached folders in one pass over the fonts: each font is credited to the folders
// above it, which spares a range query per folder.
bool FontDatabase::resyncFolderFontCounts()
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    SQLite::Database& db = *m_connections->catalog;
    try {
        std::vector<std::pair<std::string, std::string>> folders;  // stored path, key
        std::unordered_map<std::string, std::size_t> byKey;
        {
            // The block ends this statement before the write transaction starts; the fonts query
            // below is scoped for the same reason.
            SQLite::Statement q(db, "SELECT folder_path FROM folder_state;");
            while (q.executeStep()) {
                std::string stored = detail::text(q.getColumn(0));
                if (stored.empty())
                    continue;
                std::string key = normalizePath(stored);
                byKey[key] = folders.size();
                folders.emplace_back(std::move(stored), std::move(key));
            }
        }
        if (folders.empty())
            return true;
        // Starting at zero matters: a folder that no font credits is written as 0 and does not
        // keep an old count.
        std::vector<int64_t> counts(folders.size(), 0);
        const auto root = byKey.find("/");
        {
            SQLite::Statement q(db, "SELECT file_path FROM fonts;");
            while (q.executeStep()) {
                std::string key = normalizePath(detail::text(q.getColumn(0)));
                if (key.empty())
                    continue;
                // The root is credited here because the loop below stops at a slash at index 0.
                // Keys that do not start with '/' do not lie under it.
                if (root != byKey.end() && key.size() > 1 && key[0] == '/')
                    ++counts[root->second];
                // Credit every cached folder above the font, at any depth.
                for (auto slash = key.find_last_of('/'); slash != std::string::npos && slash > 0;
                     slash = key.find_last_of('/')) {
                    // Each round cuts the last component: "/d/fonts/sub/a.ttf" credits
                    // "/d/fonts/sub", then "/d/fonts", then "/d", as far as these are cached.
                    key.resize(slash);
                    if (auto it = byKey.find(key); it != byKey.end())
                        ++counts[it->second];
                }
            }
        }
        detail::Transaction tx(db);
        const int64_t stamp = now();
        SQLite::Statement update(db,
                                 "UPDATE folder_state SET font_count = ?, last_sync_time = ? WHERE folder_path = ? OR "
                                 "folder_path = ?;");
        for (std::size_t i = 0; i < folders.size(); ++i) {
            update.bind(1, counts[i]);
            update.bind(2, stamp);
            // The row is addressed by its path as read and by its key, so a row stored in another
            // spelling is still reached.
            update.bind(3, folders[i].first);
            update.bind(4, folders[i].second);
            update.exec();
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            update.reset();
        }
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("resyncFolderFontCounts", e);
        return false;
    }
}

// Answers from the stored count when it is above zero. A zero or missing count is not relied on
// and leads to a recount, so a folder that is really empty is counted again on each call.
int32_t FontDatabase::getFontCountForFolder(const std::string& folderPath, bool forceRecount)
{
    if (folderPath.empty())
        return 0;
    std::lock_guard lock(m_catalogMutex);
    // A failed recount is logged and leaves the stored count, read next.
    if (forceRecount) {
        (void)syncFolderFontCount(folderPath);
        return getStoredFolderFontCount(folderPath);
    }
    const int32_t stored = getStoredFolderFontCount(folderPath);
    if (stored > 0)
        return stored;
    (void)syncFolderFontCount(folderPath);
    // Still negative when the recount could not be taken or stored; this path then reports 0.
    const int32_t recounted = getStoredFolderFontCount(folderPath);
    return recounted < 0 ? 0 : recounted;
}

}  // namespace Kernova
