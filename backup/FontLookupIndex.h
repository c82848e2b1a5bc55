#pragma once

// Finds the fonts a backup names on this machine: in-memory tables over the
// local catalogue, built once per restore, and the resolution of one
// reference from its most specific clue to its most general.

#include "db/FontIdentity.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kernova::Backup {

struct FontLookupRow {
    std::string path;        // as the catalogue stores it
    std::string familyName;
    std::string styleName;   // the style text
};

struct FontLookupIndex {
    std::vector<std::string> roots;
    std::unordered_map<std::string, std::string> relIndex;
    std::unordered_map<std::string, std::string> cloudIndex;
    std::unordered_map<std::string, std::string> drivelessPathIndex;
    std::unordered_map<std::string, std::string> postscriptIndex;
    std::unordered_map<std::string, std::string> nameIndex;
    std::unordered_map<std::string, std::string> familyStyleIndex;
    std::unordered_map<std::string, std::string> familyIndex;
    // Whether a file found on disk below a root is a font this program can
    // open; the default asks FreeType. Tests may replace it.
    std::function<bool(const std::string&)> opensAsFont;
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
