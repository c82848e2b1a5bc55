#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kernova {

// Typographic properties read from a font's raw OS/2, post and cmap tables.
struct FontProperties {
    int32_t weightBucket = 1;    // 0 light, 1 regular, 2 bold
    int32_t weightClass = 400;   // OS/2 usWeightClass as stored
    int32_t widthBucket = 1;     // 0 condensed, 1 normal, 2 expanded
    int32_t widthClass = 5;      // OS/2 usWidthClass as stored
    bool isMonospace = false;
    int32_t xHeightBucket = 1;   // 0 small, 1 normal, 2 large
    float xHeightRatio = 0.65f;  // x-height / cap height
    int32_t contrastBucket = 1;  // 0 low, 1 medium, 2 high
    int32_t caseBucket = 0;      // 0 mixed (or not counted), 1 capitals only, 2 lower case only
    bool hasUppercase = true;
    bool hasDistinctLowercase = true;
    int32_t categoryHint = -1;   // FontClassificationCode guessed from OS/2, -1 none
    float categoryConfidence = 0.0f;
    uint16_t familyClass = 0;    // OS/2 sFamilyClass
    uint8_t panoseFamilyType = 0;
    uint8_t panoseSerifStyle = 0;
};

class FontPropertyExtractor {
public:
    // Reads the properties from the bytes of a whole font file (face
    // `faceIndex` of a collection). False for missing data or an unreadable directory.
    static bool extractFromMemory(const uint8_t* data, std::size_t length, FontProperties& properties,
                                  uint32_t faceIndex = 0);

    // Reads the file, then refines the result with keywords of its path.
    static bool extractFromFile(const std::string& path, FontProperties& properties);

    // Glyph of `code` in a format-4 cmap subtable of `available` bytes; 0 when unmapped.
    static uint16_t lookupFormat4Glyph(const uint8_t* subtable, std::size_t available, uint32_t code);
};

}  // namespace Kernova
