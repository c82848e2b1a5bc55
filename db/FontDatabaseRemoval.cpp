// FontDatabase: taking fonts out of the catalogue together with their
// fingerprints.
#include "db/FontDatabase.h"

#include "db/detail/SqlSupport.h"
#include "platform/Logger.h"

#include <thread>

namespace Kernova {

void FontDatabase::removePath(const std::string& path)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return;
    const std::string key = normalizePath(path);
    try {
        SQLite::Statement q(*m_connections->catalog, "DELETE FROM fonts WHERE file_path = ?;");
        q.bind(1, key);
        q.exec();
    } catch (const std::exception& e) {
        logError(std::string("SQLite removePath error: ") + e.what());
        return;
    }
    markSuggestionsStale();
    std::lock_guard fpLock(m_fingerprintMutex);
    if (!m_connections->fingerprint)
        return;
    try {
        SQLite::Database& fp = *m_connections->fingerprint;
        SQLite::Statement prints(fp,
                                 "DELETE FROM font_fingerprints WHERE font_id IN (SELECT font_id FROM fp_paths WHERE "
                                 "file_path = ?);");
        prints.bind(1, key);
        prints.exec();
        SQLite::Statement paths(fp, "DELETE FROM fp_paths WHERE file_path = ?;");
        paths.bind(1, key);
        paths.exec();
    } catch (...) {
    }
    m_indexedCountValid = false;
}

void FontDatabase::removePaths(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    for (std::size_t start = 0; start < paths.size(); start += kRemovalChunk) {
        const std::size_t end = std::min(paths.size(), start + kRemovalChunk);
        {
            std::lock_guard lock(m_catalogMutex);
            if (!catalogueReady())
                return;
            try {
                SQLite::Database& db = *m_connections->catalog;
                detail::Transaction tx(db);
                SQLite::Statement q(db, "DELETE FROM fonts WHERE file_path = ?;");
                for (std::size_t i = start; i < end; ++i) {
                    q.bind(1, normalizePath(paths[i]));
                    q.exec();
                    q.reset();
                }
                tx.commit();
            } catch (...) {
            }
            markSuggestionsStale();
            std::lock_guard fpLock(m_fingerprintMutex);
            if (m_connections->fingerprint) {
                try {
                    SQLite::Database& fp = *m_connections->fingerprint;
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
                } catch (...) {
                }
                m_indexedCountValid = false;
            }
        }
        // Between chunks other users of the database get a turn.
        if (end < paths.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return;
    checkpointIfWalLarge();
    detail::tryExec(*m_connections->catalog, "PRAGMA wal_checkpoint(PASSIVE);");
}

void FontDatabase::removePathsStartingWith(const std::string& folder)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return;
    const std::string key = normalizePath(folder);
    if (key.empty())
        return;
    const detail::FolderRange range = detail::folderRange(key);
    try {
        SQLite::Statement q(*m_connections->catalog,
                            "DELETE FROM fonts WHERE " KERNOVA_FILE_PATH_IN_FOLDER ";");
        detail::bindFolderRange(q, range);
        q.exec();
    } catch (const std::exception& e) {
        logError(std::string("SQLite removePathsStartingWith error: ") + e.what());
        return;
    }
    markSuggestionsStale();
    {
        std::lock_guard fpLock(m_fingerprintMutex);
        if (m_connections->fingerprint) {
            try {
                SQLite::Database& fp = *m_connections->fingerprint;
                SQLite::Statement prints(fp,
                                         "DELETE FROM font_fingerprints WHERE font_id IN (SELECT font_id FROM fp_paths "
                                         "WHERE " KERNOVA_FILE_PATH_IN_FOLDER ");");
                detail::bindFolderRange(prints, range);
                prints.exec();
                SQLite::Statement rows(fp,
                                       "DELETE FROM fp_paths WHERE " KERNOVA_FILE_PATH_IN_FOLDER ";");
                detail::bindFolderRange(rows, range);
                rows.exec();
            } catch (...) {
            }
            m_indexedCountValid = false;
        }
    }
    resyncFolderFontCounts();
    checkpointIfWalLarge();
}

}  // namespace Kernova
