#pragma once

// The owner of portable backups: builds and writes the backup
// document, compares a backup with the library, writes safety snapshots,
// clears the user's organisation, restores and merges a backup, and attaches
// fonts that a restore left pending once they reach the catalogue.
//
// Operations may run on several pool threads at once: they read copies from
// the font database and the collection store, which lock themselves. Only one
// restore runs at a time (the restore lock); the last report has a lock of
// its own.

#include "backup/RestoreReport.h"
#include "db/FontDatabaseRecords.h"
#include "db/FontIdentity.h"

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_set>
#include <string>
#include <vector>

class CollectionStore;
namespace Kernova {
class FontDatabase;
}

namespace Kernova::Backup {

class GoogleCatalogIndex;

// The library's sizes as a cloud upload announces them.
struct LibraryCounts {
    int collections = 0;
    int tags = 0;  // built-in tags included
    int favorites = 0;
    int notes = 0;
    int styleOverrides = 0;
};

class LibraryBackupManager {
public:
    // Over the stores the program (or a test) hands in.
    LibraryBackupManager(FontDatabase& database, CollectionStore& store, GoogleCatalogIndex& google);

    // Where safety snapshots and pre-restore snapshots go: the shared data
    // location + "/Kernova/Backups" unless set.
    void setSnapshotDirectory(std::filesystem::path folder);
    std::filesystem::path snapshotDirectory() const;

    // The computer's name for the manifest; "Linux Workstation" when unknown.
    static std::string getDeviceName();

    // The serialised document; false (with "Export failed: " and the fault)
    // when it cannot be built, for example for invalid UTF-8.
    bool buildBackupJson(bool pretty, std::string& json, std::string& error);
    // Written whole to a temporary file and renamed over `path`; an older
    // file stays when anything fails.
    bool exportBackup(const std::string& path, std::string& error, bool compress);
    // `source` is a file path or the backup bytes themselves; without
    // `followLinks` a link at the path is refused, never read through.
    bool compareWithLibrary(const std::string& source, BackupDiffSummary& summary, std::string& error,
                            bool followLinks = true);

    // "archive_previous_user_<account>_<stamp>.knbackup" in the snapshot
    // folder; its path, or empty on failure (then `error` says why).
    std::string createSafetySnapshot(const std::string& previousEmail);
    std::string createSafetySnapshot(const std::string& previousEmail, std::string& error);
    // "before_restore_<stamp>.knbackup"; its path, or empty with `error`.
    std::string createPreRestoreSnapshot(std::string& error);
    // Empties collections, favourites, custom tags and pending relinks.
    // False when a step failed; the database part is then unchanged.
    bool clearLibrary();

    // Without `followLinks` a link at `path` is refused, never read through
    // (the program's own transfer files).
    bool importBackup(const std::string& path, const RestoreOptions& options, RestoreReport& report,
                      std::string& error, bool followLinks = true);
    // Reads the whole document first; writes the pre-restore snapshot; then
    // applies the database part in one transaction together with the
    // collection store and the licence file. Any failure puts all three back
    // as they were and keeps the last report.
    bool applyBackupJson(const std::string& jsonText, const RestoreOptions& options, RestoreReport& report,
                         std::string& error);

    // Adds `folder` to the watched folders of the organisation store.
    void watchFolder(const std::string& folder);
    int relinkPendingFonts(const std::string& sourceLabel);
    void clearPendingRelinks();
    int pendingRelinkCount();
    RestoreReport lastRestoreReport() const;

    LibraryCounts libraryCounts();
    // SHA-256 (64 lower-case hex digits) of the organisation's outline.
    std::string computeLibraryFingerprint();
    void loadGoogleCatalogIndex();

private:
    // The compact document; over `identities` when given, else over a read
    // of the catalogue made here. With `leftovers`, what it was built from
    // is handed back instead of freed, for a caller that has the text to
    // hand on first.
    bool writeBackupDocument(const std::vector<FontIdentity>* identities, std::string& json, std::string& error,
                             std::shared_ptr<void>* leftovers = nullptr);
    // `level`: the container's compression level.
    bool exportBackupOf(const std::vector<FontIdentity>* identities, const std::string& path, std::string& error,
                        bool compress, int level = 9);
    // The file's bytes, then the file written whole from them.
    bool packBackupOf(const std::vector<FontIdentity>* identities, std::string& bytes, std::string& error,
                      bool compress, int level, std::shared_ptr<void>* leftovers);
    bool writeBackupFile(const std::string& path, const std::string& bytes, std::string& error);
    // In the snapshot folder: `packed` when given, else the library now.
    std::string writeSnapshot(const std::string& fileName, std::string& error, const std::string* packed = nullptr);
    // The pre-restore snapshot in two halves, so that a restore can build it
    // while it reads the backup and write it once the backup has been read.
    bool packPreRestoreSnapshot(const std::vector<FontIdentity>* identities, std::string& bytes, std::string& error,
                                std::shared_ptr<void>* leftovers);
    std::string writePreRestoreSnapshot(const std::string& bytes, std::string& error);

    FontDatabase& m_db;
    CollectionStore& m_store;
    GoogleCatalogIndex& m_google;
    void noteRelinksInReport(const std::vector<PendingRelink>& placed, const std::unordered_set<std::string>& stillPending);

    mutable std::mutex m_mutex;  // guards m_snapshotDirectory and m_lastReport
    std::filesystem::path m_snapshotDirectory;
    RestoreReport m_lastReport;
    std::mutex m_restoreMutex;  // one restore at a time
    // What the last restore held (its lookup tables, the document's records)
    // being freed on a thread of its own; the next restore and the
    // manager's end wait for it.
    std::future<void> m_releasing;
};

}  // namespace Kernova::Backup
