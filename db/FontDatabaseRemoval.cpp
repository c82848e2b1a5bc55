// FontDatabase: taking fonts out of the catalogue together with their
// fingerprints.
#include "db/FontDatabase.h"

#include "db/detail/FileRowRemoval.h"
#include "db/detail/SqlSupport.h"
#include "platform/Logger.h"

#include <thread>

namespace Kernova {

// Deletes fonts by single path, by list or by folder, first from the catalogue database and then
// from the fingerprint database. m_catalogMutex is taken before m_fingerprintMutex throughout;
// taking them in the opposite order elsewhere could deadlock. The two databases share no
// transaction, so false can also mean that the catalogue rows are gone and only the fingerprint
// step failed. An absent fingerprint connection is not a failure.
bool FontDatabase::removePath(const std::string& path)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    // Both databases are searched with this one normalized key.
    const std::string key = normalizePath(path);
    try {
        SQLite::Statement q(*m_connections->catalog, detail::kDeleteFileRows);
        detail::bindFileRows(q, key);
        q.exec();
    } catch (const std::exception& e) {
        detail::logFailure("removePath", e);
        return false;
    }
    // Reached only after the catalogue delete went through; a failed one returns earlier and
    // leaves the suggestions as they were.
    markSuggestionsStale();
    std::lock_guard fpLock(m_fingerprintMutex);
    if (!m_connections->fingerprint)
        return true;
    // Cleared before the deletes, so the cached count is also dropped when one of them throws.
    m_indexedCountValid = false;
    try {
        SQLite::Database& fp = *m_connections->fingerprint;
        // Must run before the fp_paths delete: the subquery finds the font ids through those rows,
        // and with them gone it would match nothing and leave the fingerprints behind.
        SQLite::Statement prints(fp,
                                 "DELETE FROM font_fingerprints WHERE font_id IN (SELECT font_id FROM fp_paths WHERE "
                                 "file_path = ?);");
        prints.bind(1, key);
        prints.exec();
        SQLite::Statement paths(fp, "DELETE FROM fp_paths WHERE file_path = ?;");
        paths.bind(1, key);
        paths.exec();
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("removePath (fingerprints)", e);
        return false;
    }
}

// Works in chunks of kRemovalChunk paths. A catalogue failure ends the call at once, while a
// fingerprint failure only sets the result to false and the later chunks still run.
bool FontDatabase::removePaths(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return true;
    bool ok = true;
    for (std::size_t start = 0; start < paths.size(); start += kRemovalChunk) {
        // The last chunk may be shorter: with a chunk size of 100, 250 paths would give 0 to 100,
        // 100 to 200 and 200 to 250, each end excluded.
        const std::size_t end = std::min(paths.size(), start + kRemovalChunk);
        {
            // Released at the end of this block, before the pause, so readiness has to be checked
            // again for every chunk.
            std::lock_guard lock(m_catalogMutex);
            if (!catalogueReady())
                return false;
            try {
                SQLite::Database& db = *m_connections->catalog;
                detail::Transaction tx(db);
                SQLite::Statement q(db, detail::kDeleteFileRows);
                for (std::size_t i = start; i < end; ++i) {
                    detail::bindFileRows(q, normalizePath(paths[i]));
                    q.exec();
                    q.reset();
                }
                tx.commit();
            } catch (const std::exception& e) {
                // Chunks already removed stay removed; this one is whole.
                detail::logFailure("removePaths", e);
                return false;
            }
            markSuggestionsStale();
            std::lock_guard fpLock(m_fingerprintMutex);
            if (m_connections->fingerprint) {
                try {
                    SQLite::Database& fp = *m_connections->fingerprint;
                    // Fingerprints and path rows of a chunk are committed together, so a throw
                    // between the two deletes does not commit one without the other.
                    detail::Transaction tx(fp);
                    SQLite::Statement prints(fp,
                                             "DELETE FROM font_fingerprints WHERE font_id IN (SELECT font_id FROM "
                                             "fp_paths WHERE file_path = ?);");
                    SQLite::Statement rows(fp, "DELETE FROM fp_paths WHERE file_path = ?;");
                    for (std::size_t i = start; i < end; ++i) {
                        const std::string key = normalizePath(paths[i]);
                        prints.bind(1, key);
                        prints.exec();
                        prints.reset();
                        rows.bind(1, key);
                        rows.exec();
                        rows.reset();
                    }
                    tx.commit();
                } catch (const std::exception& e) {
                    detail::logFailure("removePaths (fingerprints)", e);
                    ok = false;
                }
                // Runs after success and failure alike, still under m_fingerprintMutex.
                m_indexedCountValid = false;
            }
        }
        // Between chunks other users of the database get a turn.
        if (end < paths.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The chunks have released the lock, so it is taken again and readiness checked once more
    // before the checkpoint.
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    checkpointIfWalLarge();
    // A passive checkpoint copies what it can without waiting for readers or writers. Its result
    // is ignored, so it does not change what the caller gets.
    detail::tryExec(*m_connections->catalog, "PRAGMA wal_checkpoint(PASSIVE);", "removePaths checkpoint");
    return ok;
}

bool FontDatabase::removePathsStartingWith(const std::string& folder)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    const std::string key = normalizePath(folder);
    // An empty key names no folder, so it is refused before a range is built from it.
    if (key.empty())
        return false;
    // Computed once and bound to all three deletes, so both databases lose the same span of paths.
    const detail::FolderRange range = detail::folderRange(key);
    try {
        SQLite::Statement q(*m_connections->catalog,
                            "DELETE FROM fonts WHERE " KERNOVA_FILE_PATH_IN_FOLDER ";");
        detail::bindFolderRange(q, range);
        q.exec();
    } catch (const std::exception& e) {
        detail::logFailure("removePathsStartingWith", e);
        return false;
    }
    markSuggestionsStale();
    bool ok = true;
    {
        std::lock_guard fpLock(m_fingerprintMutex);
        if (m_connections->fingerprint) {
            try {
                SQLite::Database& fp = *m_connections->fingerprint;
                // As with single paths, the fingerprints go while fp_paths can still supply their
                // ids.
                SQLite::Statement prints(fp,
                                         "DELETE FROM font_fingerprints WHERE font_id IN (SELECT font_id FROM fp_paths "
                                         "WHERE " KERNOVA_FILE_PATH_IN_FOLDER ");");
                detail::bindFolderRange(prints, range);
                prints.exec();
                SQLite::Statement rows(fp,
                                       "DELETE FROM fp_paths WHERE " KERNOVA_FILE_PATH_IN_FOLDER ";");
                detail::bindFolderRange(rows, range);
                rows.exec();
            } catch (const std::exception& e) {
                detail::logFailure("removePathsStartingWith (fingerprints)", e);
                ok = false;
            }
            m_indexedCountValid = false;
        }
    }
    // The call stands left of && so that the folder counts are brought up to date even when the
    // fingerprint step has failed. The catalogue lock is still held here; the fingerprint lock is
    // not.
    ok = resyncFolderFontCounts() && ok;
    checkpointIfWalLarge();
    return ok;
}

}  // namespace Kernova
