#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Kernova {

// Sorts a font into "opensource", "personal", "commercial" or "unknown" from
// its licence texts, its origin and its OS/2 embedding bits. The parser
// stores the class with each font; every view reads the stored class.
std::string classifyLicenseCategory(std::string_view license, std::string_view licenseUrl,
                                    std::string_view copyright, bool isGoogle, bool isAdobe,
                                    uint16_t fsType);

// What every licence badge says about a stored class. `shown` is the class
// the badge stands for: the stored one, "opensource" for a Google font, and
// "system" for a font of the system's folders whose licence is not known to
// be open or personal-use.
struct LicenseBadgeText {
    const char* shown;
    const char* title;        // the badge's own words
    const char* description;  // its tooltip
    const char* icon;         // Material Symbols name
    const char* colorRole;    // success, warning, info or neutral
    const char* detailTitle;  // the details view's licence line
};

// The one table from a stored class to its badge. An empty or unrecognised
// class counts as "unknown", which is neither commercial nor free.
const LicenseBadgeText& licenseBadgeText(std::string_view storedClass, bool isGoogle, bool isSystem);

// The licence tier a user's licence record starts from for a stored class:
// "Open Source", "Personal" or "Desktop".
const char* licenseTierForClass(std::string_view storedClass);

}  // namespace Kernova
