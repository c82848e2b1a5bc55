#pragma once

#include "google/GoogleCatalogDocument.h"
#include "google/GoogleFontCache.h"

#include <QSet>
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Kernova::Google {

// The built-in documents, compiled into the program.
inline constexpr const char* kBuiltInCatalog = ":/Data/google_fonts_catalog.json";
inline constexpr const char* kBuiltInVariableFonts = ":/Data/google_variable_fonts.json";
// A stored catalogue replaces the built-in one only when it is larger than this.
inline constexpr qint64 kStoredCatalogMinimumBytes = 100000;

// Data-folder files.
QString storedCatalogPath();
QString metadataTempPath();

// The catalogue document in effect: the stored one when it exists and is
// larger than 100,000 bytes, else the built-in resource.
QString chosenCatalogPath();

struct GoogleCatalogLoad {
    bool opened = false;  // false: neither the chosen nor the built-in document opened
    bool parsed = false;  // false: the document is not JSON
    std::vector<GoogleFamilyEntry> rows;
};

// Reads the catalogue document in effect and builds its rows (plain data the
// catalogue turns into its own rows). Blocking; reads files only. The cache
// folder is listed once, by `listCache` (CacheListing::read by default), and
// every family and style looks for its local copy in that listing.
using CacheLister = std::function<CacheListing(const QString& folder)>;
GoogleCatalogLoad loadGoogleCatalog();
GoogleCatalogLoad loadGoogleCatalog(const CacheLister& listCache);

// The family-name script detector of the catalogue's filters; until one is
// set, families with an empty script are Latin.
void setFamilyScriptDetector(std::function<std::string(std::string_view)> detector);

// Lower-cased family names of the catalogue document in effect, read once
// per run (a failed read is tried again on the next call). Any thread.
QSet<QString> googleCatalogFamilies();
bool isGoogleCatalogFamily(const QString& familyName);
// Forgets the names read so far (tests, and after a new document arrived).
void resetGoogleCatalogFamilies();

// The whole of a file or resource; false when it cannot be read.
bool readWholeDocument(const QString& path, QByteArray& out);

}  // namespace Kernova::Google
