#pragma once

#include "db/CachedFontEntry.h"
#include "db/DbFontRecord.h"
#include "db/FontIdentity.h"
#include "db/FontDatabaseRecords.h"
#include "db/GlyphFingerprint.h"
#include "db/SqlCondition.h"
#include "db/TagRecord.h"
#include "fontfile/FontInfo.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
namespace SQLite {
class Database;
}

namespace Kernova {

class FontSearchIndex;
class WalCheckpointer;
class ReaderWarmStop;
struct ListReadTimes;

// Size and health figures of the catalogue for the settings screen.
struct DatabaseStats {
    std::string dbPath;
    int64_t sizeBytes = 0;    // font_cache.db plus its -wal file
    int64_t totalFonts = 0;
    int64_t totalReports = 0;
    std::string journalMode = "WAL";
    bool healthy = true;
};

// A designer or foundry suggestion with the number of fonts that carry it.
struct AutocompleteEntry {
    std::string name;
    int32_t fontCount = 0;
};

// The process-wide store of the font catalogue and everything attached to
// fonts: two SQLite files in the data folder, font_cache.db (catalogue, tags,
// folder counts, configuration) and visual_fingerprints.db (glyph signatures).
//
// Every operation catches database errors at its own boundary, logs each one
// once (the operation's name and SQLite's message) and reports it: false
// from operations that answer yes or no, -1 from counts, and, where empty
// and failed must be told apart, a separate success flag. Before initialize
// every operation fails the same way.
// Lock order: FontCache's mutex, then the catalogue lock, then the fingerprint
// lock. Both locks are recursive because operations call one another.
class FontDatabase {
public:
    static FontDatabase& getInstance();

    // An instance whose databases live in `dataDirectory`; with an empty path
    // the folder is found by getDataDirectory() at every initialize.
    explicit FontDatabase(std::filesystem::path dataDirectory = {});
    ~FontDatabase();
    FontDatabase(const FontDatabase&) = delete;
    FontDatabase& operator=(const FontDatabase&) = delete;

    // --- Data folder and storage location (static, no lock) ---
    static std::string getDefaultDataDirectory();
    static std::string getDataDirectory();
    static std::string getDatabasePath();
    static std::string getFingerprintDatabasePath();
    [[nodiscard]] static bool isCustomDataDirectory();
    static void writeStorageLocation(const std::string& folder);
    // Copies the database files to `targetFolder`, records it and reopens
    // this catalogue there. Nothing switches over unless every copy
    // succeeded and the databases open at the new place.
    [[nodiscard]] bool migrateStorageLocation(const std::string& targetFolder, std::string& error);

    // This instance's folder and files.
    std::string dataDirectory() const;
    std::string catalogPath() const;
    std::string fingerprintPath() const;

    // --- Connections ---
    // Opens both databases, creating or upgrading their schema. A damaged
    // catalogue or fingerprint store is kept aside under a new name and a
    // fresh one is started (startupNotice says so). False when the catalogue
    // cannot be used at all; openError() then names the path and the cause.
    [[nodiscard]] bool initialize();
    void close();
    [[nodiscard]] bool isInitialized() const;
    std::string openError() const;
    // What the user should be told about the last initialize, which
    // succeeded with a caveat (a damaged file kept aside, updates to retry);
    // empty when there is nothing to tell.
    std::string startupNotice() const;

    // The clock for the times stored with rows, in seconds since the epoch.
    using Clock = std::function<int64_t()>;
    void setClock(Clock clock);

    // --- Path keys and configuration ---
    static std::string normalizePath(const std::string& path);
    // The stored value; "" both when absent and on failure.
    std::string getAppConfig(const std::string& key);
    // The stored value, or an empty `value` when the key is absent; false
    // when the read failed.
    [[nodiscard]] bool getAppConfig(const std::string& key, std::optional<std::string>& value);
    [[nodiscard]] bool saveAppConfig(const std::string& key, const std::string& value);

    // --- Maintenance ---
    // A log over kWalCheckpointThresholdBytes is folded back into the
    // catalogue on a thread of its own; this returns at once.
    void checkpointIfWalLarge();
    // Returns once that background checkpoint, if any, has finished.
    void waitForBackgroundCheckpoint();
    void checkpointWal(bool truncate);
    [[nodiscard]] bool vacuumDatabase(std::string& error);
    DatabaseStats getStorageStats(bool runQuickCheck);
    [[nodiscard]] bool resetDatabase(std::string& error);

    // --- Backup and restore of the catalogue ---
    [[nodiscard]] bool backupDatabase(const std::string& targetPath, std::string& error);
    [[nodiscard]] bool restoreDatabaseFromFile(const std::string& backupPath, std::string& error);
    void setOrganisationSnapshotHooks(OrganisationSnapshotHooks hooks);
    // Runs `body` on the calling thread inside one catalogue transaction,
    // holding the catalogue lock throughout: the operations it calls join the
    // transaction, so everything it wrote is kept together or not at all.
    // Commits when `body` returns true; rolls back when it returns false,
    // raises or the commit fails (then `error` says why) and returns false.
    [[nodiscard]] bool runInTransaction(const std::function<bool()>& body, std::string& error);
    static constexpr int64_t kWalCheckpointThresholdBytes = 33554432;  // 32 MiB

    // --- Font rows ---
    [[nodiscard]] bool putBatch(const std::vector<CachedFontEntry>& entries);
    [[nodiscard]] bool putFont(const std::string& path, int64_t lastWriteTime, int64_t fileSize, const FontInfo& info);
    [[nodiscard]] bool migrateLegacyJsonCache(const std::string& jsonPath);

    // --- Catalogue queries ---
    [[nodiscard]] bool getFont(const std::string& path, int64_t lastWriteTime, int64_t fileSize, FontInfo& out);
    std::vector<DbFontRecord> getFontsByNames(const std::vector<std::string>& names);
    // Only the records of those families that `where` admits (a view's
    // condition); all of them when it is empty.
    std::vector<DbFontRecord> getFontsByNames(const std::vector<std::string>& names, const SqlCondition& where);
    std::vector<DbFontRecord> getFontsByPaths(const std::vector<std::string>& paths);
    std::vector<DbFontRecord> getFontsFiltered(const SqlCondition& where, const std::string& searchText);
    std::vector<std::string> getUniqueFontNames(int32_t limit, int32_t offset, const std::string& searchText,
                                                const SqlCondition& extraWhere);
    static constexpr std::size_t kLookupChunk = 500;
    // Builds the in-memory search names when the catalogue changed since they
    // were read, and the rows a view's `condition` admits, so that the next
    // typed search answers at once. Reads on a connection of its own (the
    // catalogue stays free meanwhile); any thread. Calls made while one runs
    // are folded into one more run after it, with the newest condition.
    void prepareSearchIndex(const SqlCondition& condition = {});
    // On by default. Off, typed searches run the statement instead of the
    // names held in memory, so that both can be compared.
    void setSearchIndexEnabled(bool enabled);
    // The collections a typed search also looks in, each a name and its
    // font paths, asked at each search (under the catalogue lock: the
    // answer may take no lock that is held while this database is called).
    // None by default.
    using SearchCollections = std::function<std::vector<std::pair<std::string, std::vector<std::string>>>()>;
    void setSearchCollections(SearchCollections collections);
    // How many times the search names were read from the catalogue, and
    // whether a preparation runs or waits: a settled state can be awaited
    // and measured.
    uint64_t searchIndexBuilds() const { return m_searchIndexBuilds.load(); }
    bool searchIndexPreparing();
    // The list readers are readied on a thread of their own once the
    // catalogue opens and after each rebuild of the suggestions (which a
    // load asks for): opened, their windows' statements prepared and their
    // page caches filled. The hook runs on that thread before each reader
    // is readied (set it before initialize). How many readers were readied,
    // how many statements the readers prepared, whether every reader is
    // open, free and holds the windows' statements, and a wait (false after
    // `mostMs`) until no readying runs.
    void setListReaderWarmHook(std::function<void(const ReaderWarmStop&)> hook);
    [[nodiscard]] bool waitForListReaders(int mostMs);
    uint64_t listReadersWarmed() const;
    uint64_t listStatementsPrepared() const;
    bool listReadersReady();
    // How the last few reads of list readers went, oldest first (for
    // measurements).
    std::vector<ListReadTimes> listReadTimes() const;
    std::vector<DbFontRecord> getFastCatalogSummary(int32_t limit, int32_t offset);
    // The same reads with a success flag: false (with `out` empty) when the
    // read failed, so that a failure never reads as an empty catalogue.
    [[nodiscard]] bool getFontsFiltered(const SqlCondition& where, const std::string& searchText, std::vector<DbFontRecord>& out);
    [[nodiscard]] bool getUniqueFontNames(int32_t limit, int32_t offset, const std::string& searchText,
                            const SqlCondition& extraWhere, std::vector<std::string>& out);
    [[nodiscard]] bool getFastCatalogSummary(int32_t limit, int32_t offset, std::vector<DbFontRecord>& out);
    // Narrow reads of the whole catalogue, in the table's order, for callers
    // that need a few columns of every file: one statement each, no other
    // metadata member read. False (with `out` empty) when the read failed.
    // Path, family, style text (as the summary gives them) and PostScript name.
    [[nodiscard]] bool getFontIdentities(std::vector<FontIdentity>& out);
    // What the matcher compares: path, family, style text, format, glyph
    // count, variable, colour, classification and system flags.
    [[nodiscard]] bool getMatchableFonts(std::vector<FontInfo>& out);

    // --- Statistics and other reads ---
    CatalogStats getCachedCatalogStats();
    CatalogStats getCatalogCategoryCounts(CatalogStatsTimings* timings = nullptr);
    // -1 when the count failed.
    [[nodiscard]] int64_t getCatalogFontCount();
    std::vector<std::string> getAllFontPaths();
    // False (with `out` empty) when the read failed.
    [[nodiscard]] bool getAllFontPaths(std::vector<std::string>& out);
    // Each stored file's last-write time and size, by its stored path (the
    // path key): what tells an unchanged file from a changed one without
    // reading its record. False (with `out` empty) when the read failed.
    [[nodiscard]] bool getAllFontStamps(std::unordered_map<std::string, std::pair<int64_t, int64_t>>& out);
    [[nodiscard]] bool setFontSystemFlags(const std::string& path, bool isSystem, bool isProtected);
    [[nodiscard]] bool getFontsByMetadataField(const std::string& field, const std::string& value,
                                 std::vector<FontFamilySummary>& out, int32_t limit);
    std::unordered_map<std::string, std::string> getPathToPostscriptMap();
    std::unordered_map<std::string, std::string> getPostscriptToPathMap();
    // getPostscriptToPathMap() for the given names only, through the name's
    // index: a name found on several rows gives the last row's path, and a
    // stored name with spaces around it counts as the name.
    std::unordered_map<std::string, std::string> getPathsForPostscriptNames(const std::vector<std::string>& names);

    // --- Notes and manual style overrides ---
    std::unordered_map<std::string, FontNote> getAllFontNotes();
    [[nodiscard]] bool setFontNote(const FontNote& note);
    std::vector<ManualStyleOverride> getAllManualStyleOverrides();

    // --- Classification ---
    [[nodiscard]] bool updateFontClassificationAndProperties(const std::string& path, int32_t classification, int32_t propWeight,
                                               int32_t propWidth, int32_t propXHeight, int32_t propContrast,
                                               int32_t propCase, bool isMonospace, float categoryConf,
                                               int32_t categorySource);
    [[nodiscard]] bool updateFontClassificationBatch(const std::vector<ClassificationUpdate>& updates);
    // The local fonts that lack a result of classifier `currentVersion`
    // (or, with `all`, every local font) whose class the user did not
    // choose, in catalogue order; false (logged) when they cannot be read.
    [[nodiscard]] bool getFontsNeedingClassification(int32_t currentVersion, bool all,
                                                     std::vector<ClassificationCandidate>& out);
    // How many fonts getFontsNeedingClassification(currentVersion, false)
    // gives; -1 (logged) when they cannot be counted.
    int32_t getUnclassifiedFontCount(int32_t currentVersion);

    // --- Lookups by name (user library fonts: not under the OS font folders) ---
    std::vector<FontNameMatch> findFontsByName(const std::string& familyName, const std::string& postscriptName,
                                               int32_t limit);
    [[nodiscard]] bool checkUserLibraryFont(const std::string& postscriptName, const std::string& familyName,
                              std::string& pathOut);
    [[nodiscard]] bool applyManualStyleOverride(const ManualStyleOverride& override);

    // --- Usage ---
    [[nodiscard]] bool recordUsage(const std::string& fontKeyOrPath, const std::string& action);
    std::vector<FontUsageRecord> getMostUsedRecords(int32_t limit);
    std::vector<FontUsageRecord> getRecentlyUsedRecords(int64_t sinceTime, int32_t limit);
    int32_t getMostUsedCount();
    int32_t getRecentlyUsedCount(int64_t sinceTime);
    [[nodiscard]] bool clearUsage();
    [[nodiscard]] bool clearRecentUsage();
    static constexpr int32_t kDefaultUsageLimit = 300;

    // --- Pending relinks ---
    [[nodiscard]] bool savePendingRelinksBatch(const std::vector<PendingRelink>& relinks);
    std::vector<PendingRelink> getAllPendingRelinks();
    [[nodiscard]] bool removePendingRelink(const std::string& postscriptName, const std::string& targetType,
                             const std::string& targetId);
    [[nodiscard]] bool clearPendingRelinks();
    int32_t getPendingRelinkCount();

    // --- Designer and foundry suggestions ---
    // Rebuilt on request whenever font rows were written or removed since
    // the last build.
    [[nodiscard]] bool rebuildMetadataAutocomplete();
    [[nodiscard]] bool getMetadataAutocomplete(std::vector<AutocompleteEntry>& designers,
                                 std::vector<AutocompleteEntry>& foundries);

    // --- Tags ---
    std::vector<TagRecord> getAllTags();
    [[nodiscard]] bool saveTag(const TagRecord& tag);
    [[nodiscard]] bool deleteTag(const std::string& tagId);
    [[nodiscard]] bool assignFontTag(const std::string& fontPath, const std::string& tagId, bool isManual);
    [[nodiscard]] bool batchAssignFontTags(const std::string& tagId, const std::vector<std::string>& fontPaths,
                             bool replaceExisting, bool isManual);
    [[nodiscard]] bool batchRemoveFontTags(const std::string& tagId, const std::vector<std::string>& fontPaths);
    std::unordered_map<std::string, std::vector<std::string>> getAllFontTagsMapping();
    std::vector<std::string> getTagFontPaths(const std::string& tagId, bool manualOnly);

    // --- Folder counts ---
    int32_t getFontCountForFolder(const std::string& folderPath, bool forceRecount);
    // -1 when the folder has no stored count or the read failed.
    int32_t getStoredFolderFontCount(const std::string& folderPath);
    [[nodiscard]] bool syncFolderFontCount(const std::string& folderPath);
    [[nodiscard]] bool saveFolderState(const std::string& folderPath, const std::string& folderName,
                         const std::string& parentPath, int32_t count);
    [[nodiscard]] bool updateFolderFontCount(const std::string& folderPath, int32_t delta);
    [[nodiscard]] bool removeFolderState(const std::string& folderPath);
    [[nodiscard]] bool resyncFolderFontCounts();

    // --- Fingerprint store ---
    // The matcher's signature computation; without it batches store nothing
    // and legacy bitmap rows are skipped.
    void setFingerprintFunction(GlyphFingerprintFunction function);
    [[nodiscard]] bool putFingerprintBatch(const std::vector<FingerprintBatchEntry>& entries);
    [[nodiscard]] bool markFingerprintIndexed(const std::string& path);
    [[nodiscard]] bool getFeaturesForCodePoint(int32_t codePoint, std::unordered_map<std::string, GlyphFingerprint>& out);
    // The index for the matcher's fast stage, in two reads without copies:
    // every indexed path (font id, path key) in increasing id order, and a
    // code point's signatures (font id, signature) in increasing id order.
    // A path indexed between the two reads has no signatures in the first.
    [[nodiscard]] bool visitFingerprintPaths(const std::function<void(int64_t fontId, const std::string& key)>& visit);
    [[nodiscard]] bool visitFingerprintsOf(int32_t codePoint,
                             const std::function<void(int64_t fontId, const GlyphFingerprint&)>& visit);
    [[nodiscard]] bool getFingerprintsForPaths(const std::vector<std::string>& paths, const std::vector<int32_t>& codePoints,
                                 std::unordered_map<std::string, std::map<int32_t, GlyphBitmapRows>>& out);
    [[nodiscard]] int64_t getFingerprintIndexedCount();
    int32_t getUnindexedFingerprintCount();
    std::vector<std::string> getUnindexedFingerprintPaths(int32_t limit);

    // --- Removal ---
    [[nodiscard]] bool removePath(const std::string& path);
    [[nodiscard]] bool removePaths(const std::vector<std::string>& paths);
    [[nodiscard]] bool removePathsStartingWith(const std::string& folder);
    static constexpr std::size_t kRemovalChunk = 300;

    // Raw connection handles, for tests that trace statements.
    sqlite3* catalogueHandle();
    sqlite3* fingerprintHandle();

private:
    struct Connections;

    // Hands `read` a source of prepared statements: a list reader's, with
    // `lock` (holding the catalogue) released while it reads, or, when no
    // reader can be opened, the catalogue connection's under the lock. How
    // the read went is kept (see listReadTimes); `asked` is when its caller
    // asked for the lock.
    template <typename Read>
    auto withListStatements(std::unique_lock<std::recursive_mutex>& lock, Read&& read,
                            std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now());
    // Asks the list readers to be readied (see setListReaderWarmHook).
    void warmListReaders();

    // Under the catalogue lock: the search names, rebuilt when stale; null
    // when they cannot be read.
    FontSearchIndex* currentSearchIndex();
    // Under the catalogue lock, with a well-formed condition: the families
    // whose rows answer the search (see SearchRule.h), ranked, as
    // getUniqueFontNames gives them.
    [[nodiscard]] bool searchFamilyNamesLocked(int32_t limit, int32_t offset, const std::string& searchText,
                                               const SqlCondition& extraWhere, std::vector<std::string>& out);
    // Under the catalogue lock: the rows the catalogue connection changed in
    // tables that the search names or a view's condition may read, so that
    // settings, cached figures and suggestions written meanwhile leave the
    // names current.
    int64_t searchRelevantChanges();
    // Held around a write to a table that neither the search names nor any
    // view's condition reads (under the catalogue lock, with the catalogue
    // open): the rows it changes do not make the names stale.
    class SearchNeutralWrite {
    public:
        explicit SearchNeutralWrite(FontDatabase& db);
        ~SearchNeutralWrite();
        SearchNeutralWrite(const SearchNeutralWrite&) = delete;
        SearchNeutralWrite& operator=(const SearchNeutralWrite&) = delete;

    private:
        FontDatabase& m_db;
        void* m_connection;
        int64_t m_changesBefore;
    };

    // Raise on failure; openCatalogue returns the migrations that failed
    // (they are tried again at the next start).
    std::vector<std::string> openCatalogue(const std::string& path);
    void openFingerprintConnection(const std::string& path);
    std::vector<std::string> runMigrations();
    [[nodiscard]] int64_t now() const;
    void separateLegacyFingerprints();
    [[nodiscard]] bool migrationFlagSet(const char* key);
    [[nodiscard]] bool catalogueReady() const;
    void markSuggestionsStale();
    [[nodiscard]] bool restoreStagedCatalogue(const std::string& staged, const std::string& backupPath, std::string& error);
    [[nodiscard]] bool fingerprintReady() const;
    template <typename Fn>
    [[nodiscard]] int64_t scanUnindexed(int32_t limit, Fn&& onPath);
    // Catalogue rows whose stored full name is `name` (ASCII case folded),
    // from an index held in memory and rebuilt after the rows change. Under
    // the catalogue lock.
    std::vector<int64_t> rowsWithFullName(const std::string& name);

    std::filesystem::path m_dataDirectory;  // empty: ask getDataDirectory()
    mutable std::recursive_mutex m_catalogMutex;
    mutable std::recursive_mutex m_fingerprintMutex;
    std::unique_ptr<Connections> m_connections;
    // The catalogue's background checkpoints: pointed at the catalogue when
    // it opens, stopped before its files are closed.
    const std::unique_ptr<WalCheckpointer> m_walCheckpointer;
    std::atomic<bool> m_initialized{false};  // written under the catalogue lock, read under either lock
    int64_t m_indexedCount = 0;
    bool m_indexedCountValid = false;
    // Where the last fetch of unindexed paths stopped (a catalogue rowid), so
    // the next one goes on from there instead of reading the whole library.
    std::atomic<int64_t> m_unindexedCursor{0};
    GlyphFingerprintFunction m_fingerprintFunction;
    std::atomic<bool> m_suggestionsStale{true};  // font rows changed since the last suggestion build
    // Full names of the rows (lower-cased) -> rowids; see rowsWithFullName.
    struct FullNameIndex {
        std::unordered_multimap<std::string, int64_t> rowsByName;
        int64_t rowCount = -1;
        int64_t lastRowid = -1;
    };
    std::unique_ptr<FullNameIndex> m_fullNames;  // under the catalogue lock
    std::atomic<bool> m_fullNamesStale{true};
    OrganisationSnapshotHooks m_organisationHooks;  // under the catalogue lock
    Clock m_clock;                                  // under both locks to change
    std::string m_openError;                        // under the catalogue lock
    std::string m_startupNotice;                    // under the catalogue lock
    std::unique_ptr<FontSearchIndex> m_searchIndex;  // under the catalogue lock
    bool m_searchIndexEnabled = true;                // under the catalogue lock
    SearchCollections m_searchCollections;           // under the catalogue lock
    // Per search word, the rows of the collections whose name holds it.
    std::vector<std::vector<int64_t>> collectionRowsOfWords(const std::vector<std::string>& terms);
    std::atomic<uint64_t> m_searchIndexBuilds{0};
    // Rows the open catalogue connection changed under SearchNeutralWrite.
    int64_t m_searchNeutralChanges = 0;  // under the catalogue lock
    // Classification batches written (neutral to the names, not to the
    // classes and conditions a preparation reads meanwhile).
    uint64_t m_classificationBatches = 0;  // under the catalogue lock
    uint64_t m_catalogueOpenings = 0;  // under the catalogue lock; counts the connections opened
    // One preparation of the search names at a time; a request meanwhile
    // leaves its condition here for the running one to take up.
    void prepareSearchIndexOnce(const SqlCondition& condition);
    std::mutex m_prepareMutex;
    bool m_prepareRunning = false;                         // under m_prepareMutex
    std::optional<SqlCondition> m_preparePending;         // under m_prepareMutex
};

}  // namespace Kernova
