#pragma once

// A private library for backup tests: a font database and an organisation
// store in a fresh folder, a small Google catalogue, and the manager over
// them with its snapshots in the same folder.

#include "backup/GoogleCatalogIndex.h"
#include "backup/LibraryBackupManager.h"
#include "library/organisation/CollectionStore.h"
#include "db/FontDatabase.h"

#include <filesystem>
#include <memory>
#include <string>

namespace Kernova::Test {

struct BackupLibrary {
    explicit BackupLibrary(const std::string& prefix = "backup");
    ~BackupLibrary();

    // A catalogue row (no file needed).
    void addFont(const std::string& path, const std::string& family, const std::string& style,
                 const std::string& postscript);
    std::string licencePath() const;

    std::filesystem::path root;
    std::filesystem::path dataDir;
    std::unique_ptr<FontDatabase> db;
    std::unique_ptr<CollectionStore> store;
    Backup::GoogleCatalogIndex google;
    std::unique_ptr<Backup::LibraryBackupManager> manager;
};

// The small catalogue the tests' Google index holds: Roboto (Regular and
// Bold on fonts.gstatic.com) and Open Sans.
const char* testGoogleCatalogue();

// Every file below `folder` with its bytes, for byte-identity checks.
std::string folderFingerprint(const std::filesystem::path& folder);
// The organisation tables of the catalogue as text.
std::string organisationTables(FontDatabase& db);

}  // namespace Kernova::Test
