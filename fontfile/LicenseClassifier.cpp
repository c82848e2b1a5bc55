#include "fontfile/LicenseClassifier.h"

#include "fontfile/AsciiText.h"

namespace Kernova {

using Text::containsAny;
using Text::lowerAscii;

std::string classifyLicenseCategory(std::string_view license, std::string_view licenseUrl,
                                    std::string_view copyright, bool isGoogle, bool isAdobe,
                                    uint16_t fsType)
{
    if (isGoogle)
        return "opensource";
    if (isAdobe)
        return "commercial";

    std::string search = lowerAscii(license);
    search += ' ';
    search += lowerAscii(licenseUrl);
    search += ' ';
    search += lowerAscii(copyright);

    // Open-source wording beats personal-use wording, which beats commercial wording.
    if (containsAny(search, {"sil open font", "open font license", "ofl", "apache", "ubuntu font license",
                             "creative commons", "cc-by", "mit license", "gnu general public", "gpl",
                             "public domain", "unlicense"}))
        return "opensource";
    if (containsAny(lowerAscii(licenseUrl), {"scripts.sil.org", "apache.org/licenses", "creativecommons.org"}))
        return "opensource";
    if (containsAny(search, {"personal use only", "for personal use", "free for personal", "non-commercial",
                             "noncommercial", "demo only", "demo font", "not for commercial",
                             "evaluation only", "shareware"}))
        return "personal";
    if (containsAny(search, {"commercial license", "end user license agreement", "eula", "all rights reserved",
                             "licensed to", "monotype", "linotype", "adobe systems"}))
        return "commercial";
    if ((fsType & 0x000F) == 0x0002)  // restricted-licence embedding
        return "commercial";
    if (license.empty() && licenseUrl.empty())
        return "unknown";
    return "commercial";
}

}  // namespace Kernova
