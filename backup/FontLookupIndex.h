#pragma once

// Finds the fonts a backup names on this machine: in-memory tables over the
// local catalogue, and the resolution of one reference from its most
// specific clue to its most general. A table is built from the catalogue's
// rows the first time a reference needs it, so a restore whose references
// all name files below a watched folder builds one table, not seven.

#include "db/FontIdentity.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kernova::Backup {

struct FontLookupRow {
    std::string path;        // as the catalogue stores it
    std::string familyName;
    std::string styleName;   // the style text
};

class FontLookupIndex {
public:
    // The tables a clue is looked up in.
    enum class Table {
        Rel,            // the path below the first watched folder holding it
        Cloud,          // the path below a cloud-drive folder
        DrivelessPath,  // the whole path without a drive letter
        Postscript,     // PostScript names (and style texts, which they win over)
        Name,           // file names, with and without extension
        FamilyStyle,    // family and style together
        Family,         // a family's first font
    };

    FontLookupIndex();
    // `postscripts`: PostScript names and their paths, applied in this order
    // after the rows' own (`rowPostscripts`, one per row or none).
    FontLookupIndex(std::vector<FontLookupRow> rows, std::vector<std::string> rowPostscripts,
                    std::vector<std::pair<std::string, std::string>> postscripts,
                    const std::vector<std::string>& watchedFolders);
    FontLookupIndex(FontLookupIndex&&) noexcept;
    FontLookupIndex& operator=(FontLookupIndex&&) noexcept;
    ~FontLookupIndex();

    // The watched folders (forward slashes, no trailing slash).
    const std::vector<std::string>& roots() const { return m_roots; }
    // The path stored under `key` (lower-cased or a name key, as the table
    // holds it), or null. Builds the table on its first use; any thread.
    const std::string* find(Table table, const std::string& key) const;

    // Whether a file found on disk below a root is a font this program can
    // open; the default asks FreeType. Tests may replace it.
    std::function<bool(const std::string&)> opensAsFont;

private:
    struct Tables;
    std::vector<std::string> m_roots;
    std::unique_ptr<Tables> m_tables;
};

FontLookupIndex buildFontLookupIndex(const std::vector<FontLookupRow>& rows,
                                     const std::vector<std::string>& watchedFolders,
                                     const std::unordered_map<std::string, std::string>& postscriptToPath);
// The same from the catalogue's identities: one read gives the rows and
// their PostScript names (of two files with one name, the later row wins).
FontLookupIndex buildFontLookupIndex(const std::vector<FontIdentity>& identities,
                                     const std::vector<std::string>& watchedFolders);

struct ReferenceClues {
    std::string ps;
    std::string fam;
    std::string style;
    std::string file;
    std::string rel;
    std::string cloudRel;
    std::string path;
};

// The library path of the font, or empty. A relative clue that is absolute
// or climbs out with ".." is ignored; a file found on disk counts only when
// its resolved path lies inside the resolved root and it is a regular file
// that opens as a font.
std::string resolveFontReference(const FontLookupIndex& index, const ReferenceClues& clues);

// FreeType opens the file's first face.
bool fileOpensAsFont(const std::string& path);

}  // namespace Kernova::Backup
