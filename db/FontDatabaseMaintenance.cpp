// FontDatabase: write-ahead-log checkpoints, compaction, storage figures and
// the reset to empty databases.
#include "db/FontDatabase.h"

#include "db/WalCheckpointer.h"
#include "db/detail/SqlSupport.h"
#include "platform/Logger.h"

#include <filesystem>

namespace Kernova {

namespace fs = std::filesystem;

namespace {

// A null connection is skipped, so checkpointWal can hand over both pointers without asking which
// databases are open. After the checkpoint SQLite is asked to give back the cache memory this
// connection can spare.
void checkpoint(SQLite::Database* db, const char* sql)
{
    if (db == nullptr)
        return;
    detail::tryExec(*db, sql, "checkpoint");
    sqlite3_db_release_memory(db->getHandle());
}

}  // namespace

// Only asks for a checkpoint and returns; waitForBackgroundCheckpoint is the call that waits for
// it. A log of exactly the threshold size is still left alone.
void FontDatabase::checkpointIfWalLarge()
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return;
    std::error_code ec;
    const auto size = fs::file_size(catalogPath() + "-wal", ec);
    // A log file that does not exist also ends here, and there is nothing to checkpoint then.
    if (ec)
        return;
    if (static_cast<int64_t>(size) > kWalCheckpointThresholdBytes)
        m_walCheckpointer->request();
}

void FontDatabase::waitForBackgroundCheckpoint()
{
    // Not under the lock: the checkpoint never takes it. The checkpointer
    // lives as long as this object.
    m_walCheckpointer->waitUntilIdle();
}

// TRUNCATE waits for readers and cuts the log file to zero bytes; PASSIVE copies what it can
// without waiting for anyone.
void FontDatabase::checkpointWal(bool truncate)
{
    // A background checkpoint finishes first, rather than making this one
    // wait for it under the lock.
    m_walCheckpointer->waitUntilIdle();
    std::lock_guard lock(m_catalogMutex);
    const char* sql = truncate ? "PRAGMA wal_checkpoint(TRUNCATE);" : "PRAGMA wal_checkpoint(PASSIVE);";
    checkpoint(m_connections->catalog.get(), sql);
    // The fingerprint lock is taken while the catalogue lock is held, as in vacuumDatabase. Code
    // that needs both must keep this order, or two threads could block each other.
    std::lock_guard fpLock(m_fingerprintMutex);
    checkpoint(m_connections->fingerprint.get(), sql);
}

// Compacts the catalogue first and the fingerprints second. A false result with an error from the
// second step therefore leaves the catalogue already compacted. SQLite refuses VACUUM inside a
// transaction, so neither connection may have one open here.
bool FontDatabase::vacuumDatabase(std::string& error)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady()) {
        error = "Database is not initialized.";
        return false;
    }
    try {
        SQLite::Database& db = *m_connections->catalog;
        db.exec("PRAGMA wal_checkpoint(TRUNCATE);");
        db.exec("VACUUM;");
        db.exec("PRAGMA optimize;");
    } catch (const std::exception& e) {
        error = e.what();
        detail::logFailure("vacuumDatabase", e);
        return false;
    }
    std::lock_guard fpLock(m_fingerprintMutex);
    // Having no fingerprint connection is not a failure: the catalogue alone then decides the
    // result.
    if (m_connections->fingerprint) {
        SQLite::Database& fp = *m_connections->fingerprint;
        try {
            fp.exec("PRAGMA wal_checkpoint(TRUNCATE);");
            fp.exec("VACUUM;");
            fp.exec("PRAGMA optimize;");
        } catch (const std::exception& e) {
            error = e.what();
            detail::logFailure("vacuumDatabase (fingerprints)", e);
            return false;
        }
    }
    logInfo("SQLite databases vacuumed and optimized successfully.");
    return true;
}

// The size is the catalogue file plus its log: 10 MB and 2 MB give 12 MB, and a file that cannot
// be measured adds nothing. Fingerprint files are not counted. When the catalogue is not ready,
// the path, size and font count are still returned.
DatabaseStats FontDatabase::getStorageStats(bool runQuickCheck)
{
    std::lock_guard lock(m_catalogMutex);
    DatabaseStats stats;
    stats.dbPath = catalogPath();
    std::error_code ec;
    if (const auto size = fs::file_size(stats.dbPath, ec); !ec)
        stats.sizeBytes += static_cast<int64_t>(size);
    if (const auto size = fs::file_size(stats.dbPath + "-wal", ec); !ec)
        stats.sizeBytes += static_cast<int64_t>(size);
    stats.totalFonts = getCatalogFontCount();
    if (!catalogueReady())
        return stats;
    try {
        SQLite::Database& db = *m_connections->catalog;
        {
            SQLite::Statement q(db, "SELECT count(*) FROM operation_reports;");
            if (q.executeStep())
                stats.totalReports = q.getColumn(0).getInt64();
        }
        {
            SQLite::Statement q(db, "PRAGMA journal_mode;");
            if (q.executeStep())
                stats.journalMode = detail::text(q.getColumn(0));
        }
        // The check reads through the database, which takes time on a large one, so the caller
        // chooses it. Without it, healthy keeps its default unless a query fails.
        if (runQuickCheck) {
            // Several problems come back as several rows: only one "ok" row
            // is healthy.
            SQLite::Statement q(db, "PRAGMA quick_check;");
            int rows = 0;
            bool ok = false;
            while (q.executeStep()) {
                ++rows;
                ok = detail::text(q.getColumn(0)) == "ok";
            }
            stats.healthy = rows == 1 && ok;
        }
    } catch (const std::exception& e) {
        detail::logFailure("getStorageStats", e);
        stats.healthy = false;
    }
    return stats;
}

// The lock is held from closing to reopening, so no other holder of it sees the catalogue half
// removed. The connections are closed before their files are deleted, and each log goes with its
// database because it belongs to the old contents.
bool FontDatabase::resetDatabase(std::string& error)
{
    std::lock_guard lock(m_catalogMutex);
    try {
        const std::string catalog = catalogPath();
        const std::string fingerprints = fingerprintPath();
        close();
        std::error_code ec;
        // Removal reports through ec instead of raising, so an absent file does not stop the loop.
        // Success is decided by initialize().
        for (const std::string& file : {catalog, catalog + "-wal", catalog + "-shm", catalog + ".bak", fingerprints,
                                        fingerprints + "-wal", fingerprints + "-shm"})
            fs::remove(file, ec);
        const fs::path folder = fs::path(catalog).parent_path();
        fs::remove(folder / "font_cache.json", ec);
        fs::remove(folder / "font_cache.json.migrated", ec);
        if (initialize()) {
            logInfo("Successfully wiped and re-initialized clean SQLite database.");
            return true;
        }
        error = "Failed to re-initialize clean SQLite database.";
        logError(error);
        return false;
    } catch (const std::exception& e) {
        error = std::string("Exception during resetDatabase: ") + e.what();
        logError(error);
        return false;
    }
}

}  // namespace Kernova
