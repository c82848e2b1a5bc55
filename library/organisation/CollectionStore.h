#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

// One collection of the user's library. A plain value: callers get copies.
struct CollectionRecord {
    std::string id;
    std::string name;
    std::string icon;
    std::string color = "#ea580c";
    std::vector<std::string> fonts;  // member font paths as the catalogue gave them
    bool isActive = false;
    bool isSmart = false;
    std::string rules;  // JSON text of a smart collection's rules
    bool isProjectSet = false;
    std::string clientName;
    int64_t lastActivatedAt = 0;
    int32_t activationCount = 0;
    std::string parentId;  // empty: top level
};

// One collection of a restore, merged as CollectionStore::mergeCollection
// does and given its project fields.
struct CollectionMerge {
    std::string id;
    std::string name;
    std::string icon;
    std::string color;
    std::string parentId;
    std::string clientName;
    bool isProjectSet = false;
};

// The library preferences block of config.json.
struct ConfigSettings {
    std::string customManagedDir;
    std::string customQuarantineDir;
    std::string customDuplicatesDir;
    std::string customReportsDir;
    std::string customAdobeDir;
    std::string formatAlternativeHandling = "keep_both";
    bool autoFlagExactDuplicates = true;
    bool alwaysTreatVersionsDistinct = true;
    bool autoBackupBeforeRepair = true;
    bool autoQuarantineFatal = true;
    bool scanSubfolders = true;
    bool autoSyncAdobe = true;
    std::string defaultPreviewText = "Hamburgefontsiv";
    int32_t defaultPreviewSize = 32;
    std::string fontPreviewRenderMode = "blank";
    bool enablePreviewGradient = true;
    bool enableCardVirtualization = true;
    std::string appTheme = "light";
    // The account e-mail the local library belongs to (empty: none recorded).
    // A fact of this computer: database backups neither carry nor restore it.
    std::string lastLoggedInUserEmail;
};

struct WindowPlacement {
    int32_t x = -1;
    int32_t y = -1;
    int32_t width = 1280;
    int32_t height = 820;
    bool isMaximized = false;
};

// One family of a favourite batch: its name and the files of its styles.
struct FamilyFavoriteUpdate {
    std::string family;
    std::vector<std::string> paths;
};

// Font-path equality of favourites and collection members: the platform path
// keys are equal (so case is kept where the file system keeps it), or both
// paths name a Google Fonts file (cache folder or download address) with the
// same file name. An empty path equals nothing, not even another empty one.
bool pathsEqual(const std::string& a, const std::string& b);

// The process-wide store of the user's organisation that lives outside the
// font database: watched folders, nested collections, favourite paths and
// families, the window placement and the library preferences, persisted as
// config.json in the per-user data folder.
//
// Every operation takes the one store mutex for its whole duration and gets
// copies out. Changes are written by a writer thread that waits until the
// changes stop for a moment, so a burst of changes (favouriting thousands of
// rows) gives one write, and no caller ever waits for the disk. The file is
// always written whole to a temporary file and renamed over the old one.
// Lock order: the write mutex, then the store mutex.
class CollectionStore {
public:
    static CollectionStore& instance();

    // A store whose files live in `dataDirectory`; with an empty path the
    // per-user data folder is found afresh at every use. Nothing is read
    // until load().
    explicit CollectionStore(std::filesystem::path dataDirectory = {});
    // Writes what is pending, then stops the writer.
    ~CollectionStore();
    CollectionStore(const CollectionStore&) = delete;
    CollectionStore& operator=(const CollectionStore&) = delete;

    // Replaces the contents from config.json. False when there is no file
    // (the three default collections are added when there are none), when it
    // does not parse, or when a value has the wrong type; in the last two
    // cases the file is first copied to "config.json.broken-<UTC time>" and
    // logged, so the next write cannot lose what it held.
    [[nodiscard]] bool load();
    // Writes the whole store now, on the caller's thread.
    [[nodiscard]] bool save();
    // Waits until every change made so far is on disk (or its write failed).
    void flush();
    // Number of config.json writes that reached the disk.
    uint64_t completedWrites() const;

    // Applies the organisation block of a database backup: a collections
    // array, a favourites array, a folders array and a settings object, each
    // text possibly empty (that block is then left alone).
    [[nodiscard]] bool restoreFromBackup(const std::string& collectionsJson, const std::string& favoritesJson,
                           const std::string& foldersJson, const std::string& settingsJson);
    // The four texts restoreFromBackup takes, from the current contents:
    // every collection field, the favourite paths with the favourite
    // families ({"favorites": [...], "favoriteFamilies": [...]}; a plain
    // array of paths is still read), the folders and every preference but
    // the account e-mail, so a capture restored gives the same store.
    void captureBackup(std::string& collectionsJson, std::string& favoritesJson, std::string& foldersJson,
                       std::string& settingsJson) const;

    std::string configPath() const;
    std::string dataDirectory() const;

    std::vector<std::string> getWatchedFolders() const;
    std::vector<CollectionRecord> getCollections() const;
    std::optional<CollectionRecord> findCollection(const std::string& id) const;
    std::vector<std::string> getFavorites() const;
    std::vector<std::string> getFavoriteFamilies() const;
    ConfigSettings getSettings() const;
    void setSettings(const ConfigSettings& settings);

    // Watched folders.
    void addWatchedFolder(const std::string& path);
    void removeWatchedFolder(const std::string& path);

    // Collections. New ids are "col_<tick>" and sub-collection ids
    // "col_<tick>_<n>"; a suffix keeps every new id unique in the store.
    void createCollection(const std::string& name, const std::string& icon, const std::string& color);
    void createSubCollection(const std::string& name, const std::string& parentId, const std::string& color);
    void updateCollection(const std::string& id, const std::string& name, const std::string& color);
    void reparentCollection(const std::string& id, const std::string& newParentId);
    void setCollectionProject(const std::string& id, const std::string& clientName, bool isProjectSet);
    void deleteCollection(const std::string& id, bool cascade);
    [[nodiscard]] std::string mergeCollection(const std::string& id, const std::string& name, const std::string& icon,
                                const std::string& color, const std::string& parentId);
    void addFontToCollection(const std::string& id, const std::string& path);
    [[nodiscard]] int64_t addFontsToCollection(const std::string& id, const std::vector<std::string>& paths);
    // Many collections at once (a restore): under one lock, with the
    // collections indexed by id and folded name and each one's members by
    // key, so the work grows with the input instead of its square.
    // mergeCollections gives each merge's id in order (empty for a nameless
    // one, whose project fields go to its given id); addFontsToCollections
    // adds each list as addFontsToCollection would and returns how many.
    [[nodiscard]] std::vector<std::string> mergeCollections(const std::vector<CollectionMerge>& merges);
    int64_t addFontsToCollections(const std::vector<std::pair<std::string, std::vector<std::string>>>& additions);
    void removeFontFromCollection(const std::string& id, const std::string& path);
    [[nodiscard]] int64_t removeFontsFromCollection(const std::string& id, const std::vector<std::string>& paths);

    // Favourites.
    bool isFavorite(const std::string& path) const;
    void setFavorite(const std::string& path, bool on);
    void setFavorites(const std::vector<std::string>& paths, bool on);
    void toggleFavorite(const std::string& path);
    bool isFamilyFavorite(const std::string& family) const;
    void addFavoriteFamily(const std::string& family);
    void setFamilyFavorite(const std::string& family, const std::vector<std::string>& paths, bool on);
    void setFamilyFavorites(const std::vector<FamilyFavoriteUpdate>& updates, bool on);
    void clearFavorites();
    void clearLibrary();

    // The program's own folders ("vault"), created when missing; a custom
    // folder from the settings when it is usable (absolute, on real storage),
    // else the default below the data folder. Only these calls create them.
    std::string getManagedFontsDirectory();
    std::string getQuarantineDirectory();
    std::string getReportsDirectory();
    std::string getDuplicatesDirectory();
    // Where the same folders are, without creating them: a listing of a
    // folder that is not there yet lists nothing.
    std::string quarantineLocation() const;
    std::string reportsLocation() const;
    std::string duplicatesLocation() const;
    void setCustomDuplicatesDir(const std::string& path);
    // True for files of the program's own storage, which discovery skips.
    bool isInternalStoragePath(const std::string& path);

private:
    // All *Locked members expect the store mutex held.
    std::string serializeLocked() const;
    void requestWriteLocked();
    void keepAsideLocked(const std::filesystem::path& file, const std::string& bytes, const std::string& why);
    std::vector<CollectionRecord> dedupedCollectionsLocked() const;
    CollectionRecord* findLocked(const std::string& id);
    std::string newCollectionIdLocked(bool sub);
    bool hasFavoriteLocked(const std::string& path) const;
    void clearFavoritesLocked();
    bool favoriteIndexOfLocked(const std::string& path, std::size_t from, std::size_t& index) const;
    void appendFavoriteLocked(const std::string& path);
    void eraseFavoriteLocked(std::size_t index);
    bool removeFavoritesEqualLocked(const std::string& path);
    // The folder a vault setting names (not created), and the same folder
    // created for use.
    std::string vaultPath(std::string ConfigSettings::*field, const char* defaultName) const;
    std::string vaultDirectory(std::string ConfigSettings::*field, const char* defaultName);
    bool writeDocument(const std::string& bytes);
    void writerLoop();

    std::filesystem::path m_fixedDataDirectory;

    mutable std::mutex m_mutex;
    std::vector<std::string> m_folders;
    std::vector<CollectionRecord> m_collections;
    std::vector<std::string> m_favorites;
    std::vector<std::string> m_favoriteKeys;  // path key of each favourite, same order
    // Lookup indexes of the favourites: their keys, and the file names of
    // those that are Google Fonts files (equal by file name alone).
    std::unordered_multiset<std::string> m_favoriteKeySet;
    std::unordered_multiset<std::string> m_favoriteGoogleNames;
    std::unordered_set<std::string> m_favoriteFamilies;
    WindowPlacement m_placement;
    ConfigSettings m_settings;
    std::string m_lastKeptAside;  // bytes of the last file kept aside

    // Writer state, under m_mutex.
    std::condition_variable m_writerWake;
    std::condition_variable m_writesDone;
    uint64_t m_requested = 0;  // change counter; bumped by every change
    uint64_t m_written = 0;    // change counter the last finished write covered
    uint64_t m_completedWrites = 0;
    bool m_stopping = false;
    std::thread m_writer;

    std::mutex m_writeMutex;  // one writer of the file at a time
};
