#pragma once

// The members of a font's metadata document that the catalogue's queries
// test or list, each held in a column of its own in `fonts` beside the
// document (which stays whole), so that a list, a filter or a search reads
// plain columns instead of parsing every row's document.
//
// A column holds exactly what SQLite's json_extract() gives for its member:
// the decoded string, the number, NULL for an absent or null member, the
// compact JSON text of an array, NULL for every member of a document that is
// not valid JSON. The columns have no declared type, so a value keeps the
// kind SQLite gave it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace SQLite {
class Database;
}

namespace Kernova {

struct QueriedColumn {
    const char* column;
    const char* member;  // the document's key
};

inline constexpr std::array<QueriedColumn, 12> kQueriedColumns = {{
    {"style_name", "styleName"},
    {"full_name", "fullName"},
    {"version", "version"},
    {"primary_script", "primaryScript"},
    {"scripts", "scripts"},
    {"license", "license"},
    {"license_category", "licenseCategory"},
    {"source", "source"},
    {"foundry", "foundry"},
    {"vendor", "vendor"},
    {"designer", "designer"},
    {"glyph_count", "glyphCount"},
}};

// The catalogue file's `user_version` from which `fonts` has these columns.
inline constexpr int kQueriedColumnsVersion = 1;

// The values of the columns for a document the catalogue writes, in the
// order of kQueriedColumns. The writer never writes a "vendor" member, so
// that column is NULL for its rows.
struct QueriedValues {
    std::string styleName;
    std::string fullName;
    std::string version;
    std::string primaryScript;
    std::string scripts;  // the array's JSON text
    std::string license;
    std::string licenseCategory;
    std::string source;
    std::string foundry;
    std::string designer;
    int64_t glyphCount = 0;
};

// The column names, comma separated, in kQueriedColumns order.
std::string queriedColumnList();

// Brings a catalogue of an older `user_version` to kQueriedColumnsVersion
// in one transaction: adds the columns that are missing, fills every row's
// from its document and records the version. A failure rolls everything
// back, leaving the file as it was; `error` then says why. True when the
// file is at that version (also when it already was).
bool migrateQueriedColumns(SQLite::Database& db, std::string& error);

// The one statement that fills every row's columns from its document.
std::string fillQueriedColumnsSql();

// Fills every row's columns from its document, inside the caller's
// transaction; raises on failure. For rows copied from a file that lacks the
// columns.
void fillQueriedColumns(SQLite::Database& db);

}  // namespace Kernova
