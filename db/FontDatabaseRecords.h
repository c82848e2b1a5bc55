#pragma once

// The plain records that FontDatabase operations take and return for notes,
// classification, name lookups, usage, statistics, relinks and backups.

#include "fontfile/StyleClassification.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kernova {

// A user's licence facts and notes about one font, keyed as the caller chose.
struct FontNote {
    std::string fontKey;
    std::string licenseCategory;
    std::string customLicense;
    std::string licenseUrl;
    std::string notes;
    int64_t updatedAt = 0;  // Unix seconds; 0 or less = unset
};

// A classification the user set by hand, keyed by names so that it can be
// carried to another catalogue where the file has another path.
struct ManualStyleOverride : StyleClassification {
    std::string postscriptName;
    std::string familyName;
    std::string styleName;
};

// One font's style category and property buckets as decided by the
// classifier (source codes of its own) or the user (source 1).
struct ClassificationUpdate : StyleClassification {
    std::string filePath;
    float categoryConf = 0.0f;
    int32_t categorySource = 0;
    // The classifier generation that decided it; 0 when none did (a class
    // copied from elsewhere), so the next pass decides it again.
    int32_t classifierVersion = 0;
};

// A font a classification pass is to decide.
struct ClassificationCandidate {
    std::string filePath;
    std::string familyName;
    std::string primaryScript;  // empty when the record names none
};

// A library font found by its family or PostScript name.
struct FontNameMatch {
    std::string filePath;
    std::string familyName;
    std::string postscriptName;
    std::string styleName;
    std::string fullName;
};

// Use counters of one family (or of a value recorded as given).
struct FontUsageRecord {
    std::string fontKey;
    int32_t useCount = 0;
    int32_t applyCount = 0;
    int32_t activateCount = 0;
    int64_t lastUsedTime = 0;
    int64_t lastActivatedTime = 0;
};

// The category counters of the library sidebar.
struct CatalogStats {
    int64_t totalFonts = 0;
    int64_t uniqueLocal = 0;
    int64_t systemFonts = 0;
    int64_t adobeFonts = 0;
    int64_t colorFonts = 0;
    int64_t openTypeFonts = 0;
    int64_t variableFonts = 0;
};

// Timings of one statistics refresh, in whole milliseconds.
struct CatalogStatsTimings {
    int64_t waitMs = 0;
    int64_t queryMs = 0;
};

// One family of a designer's or foundry's fonts.
struct FontFamilySummary {
    std::string familyName;
    std::string postscriptName;
    std::string format;
    std::string filePath;
    int32_t classification = -1;
    int32_t glyphCount = 0;
    int32_t styleCount = 1;
    std::vector<std::string> styleNames;
    bool isVariable = false;
    bool isColor = false;
};

// A membership of a font not yet in the catalogue, waiting for the font.
struct PendingRelink {
    std::string postscriptName;
    std::string familyName;
    std::string styleName;
    std::string targetType;  // "collection", "tag" or "favorite"
    std::string targetId;    // empty for "favorite"
    int64_t createdAt = 0;   // Unix seconds; 0 or less = unset
};

// The user's organisation (collections, favourites, watched folders and
// library settings) as four compact JSON texts, carried inside a database
// backup. The organisation store lives outside the database.
struct OrganisationSnapshot {
    std::string collections;
    std::string favorites;
    std::string syncedFolders;
    std::string settings;
};

// How a backup reaches the organisation store: `capture` takes the snapshot
// written into a backup, `restore` hands a restored one back. The store
// installs both; without them a backup carries no organisation snapshot and a
// restore leaves the organisation as it is.
struct OrganisationSnapshotHooks {
    std::function<OrganisationSnapshot()> capture;
    std::function<void(const OrganisationSnapshot&)> restore;
};

}  // namespace Kernova
