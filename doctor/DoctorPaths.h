#pragma once

// The doctor's protected-path test: every operation of the doctor that
// modifies, moves or archives a font asks it first.

#include <QString>

#include <string>
#include <unordered_map>
#include <vector>

namespace Kernova {

// True for a path the doctor must leave alone:
// - the Windows spellings a stored state may hold: anything containing
//   "windows/fonts" or "/appdata/", or starting with "appdata/", compared
//   without regard to case or slash direction;
// - on this system, compared by whole path components: the operating
//   system's font folders, the user's data folder (installed fonts, this
//   program's folders, the activation links), configuration and cache
//   folders, and ~/.fonts.
// Both the path as given and the file it resolves to (links followed) are
// tested, so a link to a system font is protected too. Empty is not.
bool isProtectedDoctorPath(const QString& path);
bool isProtectedDoctorPath(const std::string& path);

// The same test for many paths in a row (the deep scan asks it twice for
// every catalogue row): the protected folders are resolved once, when the
// object is made, and so is each folder that holds a tested file; a file that
// is itself no link is then resolved through its folder without walking the
// whole path again. Keep one only as long as one pass over the catalogue.
class ProtectedDoctorPaths {
public:
    ProtectedDoctorPaths();
    bool contains(const std::string& path) const;

private:
    std::string resolved(const std::string& path, bool regularFile) const;

    std::vector<std::string> m_roots;
    mutable std::unordered_map<std::string, std::string> m_resolvedFolders;
};

}  // namespace Kernova
