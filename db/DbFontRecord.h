#pragma once

#include "fontfile/StyleClassification.h"

#include <cstdint>
#include <string>

namespace Kernova {

// The compact catalogue row the views work on: plain columns of `fonts`,
// among them the queried members of its metadata document.
struct DbFontRecord : StyleClassification {
    std::string filePath;
    std::string familyName;
    std::string styleName;
    std::string format;
    bool isVariable = false;
    bool isColor = false;
    int64_t fileSize = 0;
    int64_t lastWriteTime = 0;
    std::string casing;
    float categoryConf = 0.0f;
    int32_t categorySource = 0;
    std::string version;
    bool isSystem = false;
    bool isProtected = false;
    std::string primaryScript = "latin";
    std::string licenseCategory;  // the licence classifier's class; empty when not stored
    bool isGoogle = false;
    int32_t glyphCount = 0;
    std::string postscriptName;
    std::string designer;
    std::string foundry;
};

}  // namespace Kernova
