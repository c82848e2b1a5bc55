#pragma once

#include "fontfile/StyleClassification.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kernova {

// Metadata of one font file (for a collection, of its first face). A plain
// value record: producers write the fields, consumers read them.
struct FontInfo : StyleClassification {
    std::string filePath;
    std::string fileName;
    std::string familyName;
    std::string styleName;
    std::string fullName;
    std::string postscriptName;
    std::string version;
    std::string copyright;
    std::string trademark;
    std::string description;
    std::string designer;
    std::string designerUrl;
    std::string foundry;
    std::string vendorUrl;
    std::string license;
    std::string licenseUrl;
    std::string licenseCategory = "unknown";  // opensource, personal, commercial, unknown
    uint16_t fsType = 0;                      // OS/2 embedding permission bits
    std::string preferredFamily;
    std::string preferredSubfamily;
    std::string uniqueId;
    std::string format;                       // TTF, OTF, TTC, WOFF or WOFF2
    uint32_t glyphCount = 0;
    bool isVariable = false;
    bool isColor = false;
    bool isMonochromeColr = false;
    bool isSVG = false;
    bool isBitmap = false;
    std::string colorType;                    // e.g. "COLR/CPAL"
    bool isActive = false;                    // not stored in metadata_json
    bool isSystem = false;
    bool isProtected = false;                 // not stored in metadata_json
    bool isAdobe = false;
    bool isCreativeCloud = false;
    std::string source;                       // adobe, creative_cloud, system, google, local
    std::vector<std::string> scripts;
    std::string primaryScript = "latin";
    std::string nativeSampleText;
    std::string casing = "mixed";             // mixed, uppercase, lowercase, none
    int64_t fileSize = 0;
    float categoryConf = 0.0f;
    int32_t categorySource = 0;               // 0 none, 1 user, else classifier
};

}  // namespace Kernova
