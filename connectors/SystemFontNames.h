#pragma once

#include "connectors/HostServices.h"

#include <QString>
#include <string>
#include <unordered_set>

// Which fonts the system itself provides, and whether a font a design
// application misses is already usable in the session. The missing-font
// resolver asks both on a pool thread.
namespace Kernova::Connectors {

// The lower-case family names of the system's fonts (the fonts in
// systemFontDirectories(), in every language fontconfig lists), widened by
// the East Asian alias groups; rebuilt at most every 300 seconds (on every
// use while it is empty). A copy, taken under the set's mutex.
std::unordered_set<std::string> getWindowsSystemFontNames(Platform::FontconfigFamilies& families);

// Adds the names one font-list entry stands for: "MS Gothic & MS PGothic
// (TrueType)" gives "ms gothic" and "ms pgothic", each also in its
// full-width-folded form when that differs.
void addRegistryFontValueNames(const QString& valueName, std::unordered_set<std::string>& names);
// Adds every member of an alias group of which one member is present.
void addSystemFontAliases(std::unordered_set<std::string>& names);
// Full-width forms (U+FF01..U+FF5E, U+3000) as their ASCII counterparts.
QString foldFullWidth(const QString& text);

bool isWindowsSystemFontName(const std::string& name, Platform::FontconfigFamilies& families);

// Whether a missing font can be used already: an active library copy, a
// family activated in this run, a system font, or a face fontconfig lists
// for the family (counted only for an empty or "Regular" style). The
// family name is looked up whole.
bool isMissingFontAlreadyAvailable(const std::string& familyName, const std::string& postscriptName,
                                   const std::string& styleName, const HostServices& services);

}  // namespace Kernova::Connectors
