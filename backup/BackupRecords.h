#pragma once

// A backup document read whole into plain records before anything is
// applied, so that a type fault anywhere in it stops the restore while the
// library is still untouched. Members are read with the defaults the restore
// uses; a present member of another JSON type (null included) is a fault.

#include "backup/FontReference.h"
#include "fontfile/StyleClassification.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kernova::Backup {

class GoogleCatalogIndex;

struct BackupCollection {
    std::string id;
    std::string name = "Untitled";
    std::string color = "#ea580c";
    std::string icon = "folder";
    std::string parentId;
    bool isProjectSet = false;
    std::string clientName;
    std::vector<ReadReference> fonts;
};

struct BackupTag {
    std::string id;
    std::string name = "Tag";
    std::string parentId;
    std::string color = "#ea580c";
    std::string icon = "tag";
    bool isSmart = false;
    std::string rulesJson;
    int64_t createdAt = 0;
    bool isCustom = true;
    std::vector<ReadReference> fonts;
};

struct BackupNote {
    std::string fontKey;
    std::string notes;
    std::string tier;
    std::string customLicense;
    std::string customBadge;
    std::string vendor;
    std::string invoiceNo;
    std::string licenseUrl;
    std::string clientName;
    std::string licenseCategory = "unknown";
    int64_t updatedAt = 0;
    std::string familyName;
    std::string postscriptName;
    std::string fileName;
};

struct BackupStyleOverride : StyleClassification {
    std::string postscriptName;
    std::string familyName;
    std::string styleName;
};

// Each member present in the document, else unset (the current value stays).
struct BackupPreferenceValues {
    std::optional<std::string> appTheme, defaultPreviewText, fontPreviewRenderMode, formatAlternativeHandling;
    std::optional<int32_t> defaultPreviewSize;
    std::optional<bool> enablePreviewGradient, enableCardVirtualization, autoFlagExactDuplicates,
        alwaysTreatVersionsDistinct, autoBackupBeforeRepair, autoQuarantineFatal, scanSubfolders, autoSyncAdobe;
};

struct BackupRecords {
    bool hasCollections = false;
    std::vector<BackupCollection> collections;
    bool hasTags = false;
    std::vector<BackupTag> tags;
    bool hasFavorites = false;
    std::vector<ReadReference> favoriteFonts;
    std::vector<std::string> favoriteFamilies;
    bool hasNotes = false;
    std::vector<BackupNote> notes;
    bool hasStyleOverrides = false;
    std::vector<BackupStyleOverride> styleOverrides;
    bool hasPreferences = false;
    BackupPreferenceValues preferences;
};

// Reads the whole document. False with the reader's description on a type
// fault. A document that is not an object gives empty records; a section of
// another type than expected is passed over.
bool readBackupRecords(const nlohmann::json& document, const GoogleCatalogIndex* google, BackupRecords& out,
                       std::string& error);

}  // namespace Kernova::Backup
