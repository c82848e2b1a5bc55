#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Kernova {

// Sorts a font into "opensource", "personal", "commercial" or "unknown" from
// its licence texts, its origin and its OS/2 embedding bits.
std::string classifyLicenseCategory(std::string_view license, std::string_view licenseUrl,
                                    std::string_view copyright, bool isGoogle, bool isAdobe,
                                    uint16_t fsType);

}  // namespace Kernova
