#pragma once

// Fixed English wording of the coded values that the technical inspector
// report shows: sfnt kinds, table names and groups, head and OS/2 codes,
// PANOSE digits, Unicode ranges, code pages, name IDs, platforms, languages.

#include <cstdint>
#include <string>
#include <vector>

namespace Kernova {

struct SfntKindWording {
    std::string sfntVersion;
    std::string format;       // "TTF" or "OTF"
    std::string outlineType;
};

// From the first four bytes of the file.
SfntKindWording sfntKindWording(uint32_t version);
extern const char* const kCff2OutlineType;

// Plain-language description of a table (`tag` as text up to its first NUL).
std::string describeSfntTable(const std::string& tag);
// The group a table belongs to ("Header & Metrics", ..., "Other").
std::string sfntTableGroup(const std::string& tag);

std::vector<std::string> macStyleFlagNames(uint16_t macStyle);
std::string weightClassName(uint16_t weightClass);
std::string widthClassName(uint16_t widthClass);

struct EmbeddingWording {
    std::string name;
    std::string description;
};
EmbeddingWording embeddingWording(uint16_t fsType);
// "0x%04X" of the value.
std::string hex4(uint16_t value);

enum class PanoseDigit {
    FamilyType,
    SerifStyle,
    Weight,
    Proportion,
    Contrast,
    StrokeVariation,
    ArmStyle,
    Letterform,
    Midline,
    XHeight,
};
// The name of a digit's value; "Custom" past the end of its list.
std::string panoseDigitName(PanoseDigit digit, uint8_t value);

// Names of the set Unicode-range bits that have one, in table order.
std::vector<std::string> unicodeRangeNames(uint32_t range1, uint32_t range2, uint32_t range3, uint32_t range4);
// Names of the set fsSelection bits 0-9, in bit order.
std::vector<std::string> selectionFlagNames(uint16_t fsSelection);
// Names of the set bits of ulCodePageRange1 that have one, in bit order.
std::vector<std::string> codePageNames(uint32_t codePageRange1);

std::string nameIdLabel(uint16_t nameId);
std::string namePlatformName(uint16_t platformId);
std::string cmapPlatformName(uint16_t platformId);
std::string languageName(uint16_t languageId);

}  // namespace Kernova
