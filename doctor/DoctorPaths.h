#pragma once

// The doctor's protected-path test: every operation of the doctor that
// modifies, moves or archives a font asks it first.

#include <QString>

#include <string>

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

}  // namespace Kernova
