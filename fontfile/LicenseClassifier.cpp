#include "fontfile/LicenseClassifier.h"

#include "platform/AsciiText.h"

namespace Kernova {

using Text::containsAny;
using Text::lowerAscii;

std::string classifyLicenseCategory(std::string_view license, std::string_view licenseUrl,
                                    std::string_view copyright, bool isGoogle, bool isAdobe,
                                    uint16_t fsType)
{
    // Origin outranks every text and the embedding bits; a font flagged as both comes out as
    // "opensource".
    if (isGoogle)
        return "opensource";
    if (isAdobe)
        return "commercial";

    // The joining spaces keep a one-word key such as "eula" from forming out of the end of one
    // text and the start of the next.
    std::string search = lowerAscii(license);
    search += ' ';
    search += lowerAscii(licenseUrl);
    search += ' ';
    search += lowerAscii(copyright);

    // Open-source wording beats personal-use wording, which beats commercial
    // wording. The GUST Font License (the TeX Gyre and Latin Modern fonts) is
    // the LaTeX Project Public License applied to fonts: free to use, change
    // and share; those fonts name it in their copyright line.
    if (containsAny(search, {"sil open font", "open font license", "ofl", "apache", "ubuntu font license",
                             "creative commons", "cc-by", "mit license", "gnu general public", "gpl",
                             "public domain", "unlicense", "gust font license", "gust-font-license"}))
        return "opensource";
    // Tests the link alone, so a host name merely mentioned in the licence text does not count
    // here.
    if (containsAny(lowerAscii(licenseUrl), {"scripts.sil.org", "apache.org/licenses", "creativecommons.org"}))
        return "opensource";
    // "Free for personal use. All rights reserved." stops here as "personal" and never reaches the
    // commercial keys.
    if (containsAny(search, {"personal use only", "for personal use", "free for personal", "non-commercial",
                             "noncommercial", "demo only", "demo font", "not for commercial",
                             "evaluation only", "shareware"}))
        return "personal";
    if (containsAny(search, {"commercial license", "end user license agreement", "eula", "all rights reserved",
                             "licensed to", "monotype", "linotype", "adobe systems"}))
        return "commercial";
    // Compares the whole low nibble, so 0x0102 matches but 0x0006, with a second low bit set, does
    // not.
    if ((fsType & 0x000F) == 0x0002)  // restricted-licence embedding
        return "commercial";
    if (license.empty() && licenseUrl.empty())
        return "unknown";
    return "commercial";
}

namespace {

constexpr LicenseBadgeText kOpenSource{"opensource",   "Open Source", "Free for Personal & Commercial Use",
                                       "check_circle", "success",     "Open Source (SIL OFL / Apache / MIT)"};
constexpr LicenseBadgeText kPersonal{"personal", "Personal Use", "Free for Personal Use Only",
                                     "info",     "warning",      "Free for Personal Use (Non-Commercial)"};
// No classifier result leads here; only the isSystem flag selects this badge.
constexpr LicenseBadgeText kSystem{"system",   "System", "Font installed with the system",
                                   "computer", "info",   "Standard / Proprietary License"};
constexpr LicenseBadgeText kCommercial{"commercial", "Commercial", "Commercial / Proprietary Font",
                                       "verified",   "neutral",    "Commercial License (EULA / Paid)"};
constexpr LicenseBadgeText kUnknown{"unknown", "Unknown", "The font states no licence",
                                    "help",    "neutral", "Standard / Proprietary License"};

}  // namespace

// The test order decides which badge wins: a system font stored as "personal" keeps that badge,
// while one stored as "commercial" or "unknown" shows "System". The returned reference points at a
// constant of this file, so it stays valid for the whole run.
const LicenseBadgeText& licenseBadgeText(std::string_view storedClass, bool isGoogle, bool isSystem)
{
    const std::string c = lowerAscii(storedClass);
    if (isGoogle || c == "opensource")
        return kOpenSource;
    if (c == "personal")
        return kPersonal;
    if (isSystem)
        return kSystem;
    if (c == "commercial")
        return kCommercial;
    return kUnknown;
}

// Takes no origin flags, so the tier follows the stored word alone; "commercial", "unknown" and an
// empty class all give "Desktop".
const char* licenseTierForClass(std::string_view storedClass)
{
    const std::string c = lowerAscii(storedClass);
    if (c == "opensource")
        return "Open Source";
    if (c == "personal")
        return "Personal";
    return "Desktop";
}

}  // namespace Kernova
