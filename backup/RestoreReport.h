#pragma once

// The flags of a library restore and what it did.

#include <cstdint>
#include <string>
#include <vector>

namespace Kernova::Backup {

struct RestoreOptions {
    bool restoreCollections = true;
    bool restoreTags = true;
    bool restoreFavorites = true;
    bool restoreNotes = true;
    bool restoreStyleOverrides = true;
    bool restorePreferences = false;
    bool clearLibraryFirst = false;
};

// One font that was referenced but not found, however often it was missed.
struct SkippedFontRecord {
    std::string postscriptName;
    std::string familyName;
    std::string styleName;
    std::string collection;         // the collection it was last missed in
    std::vector<std::string> tags;  // the tags it was missed in, in order met
    bool wasFavorite = false;
};

struct SyncedCollectionSummary {
    std::string id;
    std::string name;
    int32_t fontCount = 0;
};

struct SyncedTagSummary {
    std::string id;
    std::string name;
    int32_t fontCount = 0;
    bool isCustom = false;
};

struct RestoreReport {
    bool success = false;
    int32_t collectionsRestored = 0;
    int32_t collectionFontsSynced = 0;
    int32_t tagsRestored = 0;
    int32_t tagFontsSynced = 0;
    int32_t favoritesRestored = 0;
    int32_t favoriteFamiliesRestored = 0;
    int32_t notesRestored = 0;
    int32_t licensesRestored = 0;
    int32_t styleOverridesRestored = 0;
    // References of the backup placed and not placed (a font in three
    // collections counts three times): the report file's and the restore
    // signal's figures.
    int32_t totalMapped = 0;
    int32_t skippedCount = 0;
    // Distinct fonts connected and still missing, and the missing ones that
    // were favourites: what the user is told. Relinks later move fonts from
    // missing to connected.
    int32_t fontsConnected = 0;
    int32_t fontsMissing = 0;
    int32_t favoritesAwaitingFiles = 0;
    std::string reportFilePath;
    std::vector<SkippedFontRecord> skippedItems;
    std::vector<SyncedCollectionSummary> syncedCollections;
    std::vector<SyncedTagSummary> syncedTags;
    std::string error;
    // The library as it was just before this restore, written first.
    std::string snapshotPath;
    // How long each step took ("read 230 ms, ..."), as the log has it.
    std::string stepTimes;
};

// A backup compared with the local library.
struct BackupDiffSummary {
    std::string remoteDevice;
    std::string remoteCreatedAt;
    std::vector<std::string> localOnlyCollections, remoteOnlyCollections, commonCollections;
    std::vector<std::string> localOnlyTags, remoteOnlyTags, commonTags;
    int32_t localFavoritesCount = 0;
    int32_t remoteFavoritesCount = 0;
    int32_t localCollectionsCount = 0;
    int32_t remoteCollectionsCount = 0;
    int32_t localTagsCount = 0;
    int32_t remoteTagsCount = 0;
};

}  // namespace Kernova::Backup
