#pragma once

// How one font is named inside a backup: several independent clues
// (PostScript name, family and style, file name, the path below a watched
// folder, the path below a cloud-drive folder, the absolute path), so that a
// restore on another machine can find the same font under another path; or,
// for a Google Fonts file, its catalogue identity.

#include "db/FontIdentity.h"

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace Kernova::Backup {

class GoogleCatalogIndex;

// What the writer knows of one library path.
struct LibraryFontInfo {
    std::string referenceName;
    std::string familyName;
    std::string styleName;
    std::string fileName;
};

// Built once per backup: every catalogue path under its forward-slash form
// (so either slash form of a path finds it), and the watched folders
// (forward slashes, no trailing slash, empty ones dropped).
struct ReferenceContext {
    std::unordered_map<std::string, LibraryFontInfo> paths;
    std::vector<std::string> watchedFolders;
    const GoogleCatalogIndex* google = nullptr;
};

// One catalogue row as the context needs it.
struct ReferenceRow {
    std::string path;
    std::string familyName;
    std::string styleName;
};

ReferenceContext makeReferenceContext(const std::vector<ReferenceRow>& rows,
                                      const std::unordered_map<std::string, std::string>& pathToPostscript,
                                      const std::vector<std::string>& watchedFolders,
                                      const GoogleCatalogIndex* google);
// The same from the catalogue's identities (one read gives the rows and
// their PostScript names).
ReferenceContext makeReferenceContext(const std::vector<FontIdentity>& identities,
                                      const std::vector<std::string>& watchedFolders,
                                      const GoogleCatalogIndex* google);
// The same, taking the identities' texts over.
ReferenceContext makeReferenceContext(std::vector<FontIdentity>&& identities,
                                      const std::vector<std::string>& watchedFolders,
                                      const GoogleCatalogIndex* google);

// Watched folders in the form both the writer and the lookup index use.
std::vector<std::string> normaliseRoots(const std::vector<std::string>& folders);

// True when the path names a Google Fonts file by its form alone: a web
// address, a file of the Google Fonts cache, or a "google:" key.
bool looksLikeGoogleFontPath(const std::string& path);

// `folder` (normalised) is a whole-component prefix of `path`, strictly
// shorter; `rest` receives what follows the separators (empty when only
// separators follow). Letter case is
// folded where the file system folds it, and for Windows drive paths.
bool pathBelowFolder(const std::string& forwardPath, const std::string& folder, std::string& rest);

// The path below the first watched folder holding it, and the path below
// the first cloud-drive folder found in it (a whole path component named
// "My Drive", "Google Drive", "OneDrive", "Dropbox", "Nextcloud" or
// "iCloudDrive", in that order, any letter case); each may be empty.
struct RelativePaths {
    std::string rel;
    std::string cloudRel;
};
RelativePaths computeRelativePaths(const std::vector<std::string>& watchedFolders, const std::string& path);

nlohmann::json makeFontReference(const ReferenceContext& context, const std::string& path);


// A reference as read back.
struct ReadReference {
    std::string ps;
    std::string fam;
    std::string style;
    std::string file;
    std::string rel;
    std::string cloudRel;
    std::string path;
    std::string url;
    bool isGoogle = false;
};

// Reads an object or a legacy string; any other value gives empty fields.
// Raises nlohmann::json::type_error when a member has the wrong type. The
// family test against the Google catalogue applies to legacy strings only.
ReadReference readFontReference(const nlohmann::json& value, const GoogleCatalogIndex* google);

}  // namespace Kernova::Backup
