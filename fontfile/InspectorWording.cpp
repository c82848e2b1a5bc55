/*
 * Translates raw numbers and tags from font tables into readable English wording. Fixed tables and
 * switches hold the words; small lookups search them, and a value without an entry gets a generic
 * text, often with the number in it. Bit fields work differently: they yield a list of names for
 * the set bits, and bits without a name are dropped silently. The functions keep no state between
 * calls, so their order does not matter.
 */
#include "fontfile/InspectorWording.h"

#include "fontfile/SfntTables.h"

#include <cstdio>
#include <iterator>
#include <utility>

namespace Kernova {
namespace {

struct TagText {
    const char* tag;
    const char* text;
};

// Tags are four characters, padded with spaces, and must match exactly: the row for CFF has its
// trailing space. SVG is listed both with and without it, so a trimmed SVG tag finds its text as
// well.
constexpr TagText kTableDescriptions[] = {
    {"head", "Font Header & Global Flags"},
    {"hhea", "Horizontal Header"},
    {"hmtx", "Horizontal Glyph Metrics"},
    {"maxp", "Maximum Profile & Limits"},
    {"OS/2", "OS/2 & Windows Metrics"},
    {"name", "Naming & Copyright Records"},
    {"cmap", "Character to Glyph Index Mapping"},
    {"post", "PostScript Information"},
    {"glyf", "TrueType Glyph Outlines (Quadratic)"},
    {"loca", "Glyph Locations Offset Index"},
    {"CFF ", "Compact Font Format Outlines (Cubic)"},
    {"CFF2", "Compact Font Format v2 (Variable Outlines)"},
    {"GSUB", "Glyph Substitution (OpenType Layout)"},
    {"GPOS", "Glyph Positioning (Kerning & Marks)"},
    {"GDEF", "Glyph Definition Data"},
    {"BASE", "Baseline Alignment Table"},
    {"JSTF", "Justification Table"},
    {"STAT", "Style Attributes Table (Variable)"},
    {"fvar", "Font Variations (Axes & Instances)"},
    {"avar", "Axis Variations Table"},
    {"HVAR", "Horizontal Metrics Variations"},
    {"VVAR", "Vertical Metrics Variations"},
    {"MVAR", "Metrics Variations Table"},
    {"COLR", "Color Glyph Layers Table"},
    {"CPAL", "Color Palette Table"},
    {"SVG ", "Scalable Vector Graphics (SVG-in-OT)"},
    {"SVG", "Scalable Vector Graphics (SVG-in-OT)"},
    {"sbix", "Standard Bitmap Graphics (Apple PNG)"},
    {"CBDT", "Color Bitmap Data (Google Android)"},
    {"CBLC", "Color Bitmap Locators (Google Android)"},
    {"EBDT", "Embedded Bitmap Data"},
    {"EBLC", "Embedded Bitmap Locators"},
    {"bhed", "Bitmap Font Header"},
    {"kern", "Legacy Kerning Pairs Table"},
    {"MATH", "Mathematical Typesetting Table"},
    {"VORG", "Vertical Origin Table"},
    {"vhea", "Vertical Metrics Header"},
    {"vmtx", "Vertical Glyph Metrics"},
    {"DSIG", "Digital Signature Table"},
    {"gasp", "Grid-fitting & Scan-conversion Table"},
    {"fpgm", "Font Program (TrueType Bytecode)"},
    {"prep", "Control Value Program"},
    {"cvt ", "Control Value Table"},
};

// Covers fewer tags than the descriptions. One that is missing here, such as kern or gasp, still
// gets its own description but falls into the group Other.
constexpr TagText kTableGroups[] = {
    {"head", "Header & Metrics"}, {"hhea", "Header & Metrics"}, {"maxp", "Header & Metrics"},
    {"OS/2", "Header & Metrics"}, {"name", "Naming & Character Map"}, {"cmap", "Naming & Character Map"},
    {"post", "Naming & Character Map"}, {"glyf", "Glyph Outlines"}, {"loca", "Glyph Outlines"},
    {"CFF ", "Glyph Outlines"}, {"CFF2", "Glyph Outlines"}, {"GSUB", "OpenType Layout"},
    {"GPOS", "OpenType Layout"}, {"GDEF", "OpenType Layout"}, {"BASE", "OpenType Layout"},
    {"JSTF", "OpenType Layout"}, {"fvar", "Variable Font"}, {"avar", "Variable Font"},
    {"STAT", "Variable Font"}, {"HVAR", "Variable Font"}, {"VVAR", "Variable Font"},
    {"MVAR", "Variable Font"}, {"COLR", "Color & Bitmap"}, {"CPAL", "Color & Bitmap"},
    {"SVG ", "Color & Bitmap"}, {"sbix", "Color & Bitmap"}, {"CBDT", "Color & Bitmap"},
    {"CBLC", "Color & Bitmap"}, {"EBDT", "Color & Bitmap"}, {"EBLC", "Color & Bitmap"},
};

// Linear search over a half-open range, in which case and padding count. Null means no row, and
// each caller must replace it before building a std::string, which may not be made from a null
// pointer.
const char* lookup(const TagText* begin, const TagText* end, const std::string& tag)
{
    for (const TagText* row = begin; row != end; ++row) {
        if (tag == row->tag)
            return row->text;
    }
    return nullptr;
}

// Bit 0 pairs with names[0] and so on upward, so the order of an array passed in is part of its
// meaning. count may exceed neither the array's length nor 32, the width of the shifted value.
std::vector<std::string> setBitNames(uint32_t value, const char* const* names, int count)
{
    std::vector<std::string> out;
    for (int bit = 0; bit < count; ++bit) {
        if ((value >> bit) & 1u)
            out.emplace_back(names[bit]);
    }
    return out;
}

// PANOSE digit lists, one per digit in digit order.
const std::vector<std::vector<const char*>> kPanoseNames = {
    {"Any", "No Fit", "Text and Display", "Script", "Decorative", "Pictorial"},
    {"Any", "No Fit", "Cove", "Obtuse Cove", "Square Cove", "Obtuse Square Cove", "Square", "Thin", "Bone",
     "Exaggerated", "Triangle", "Normal Sans", "Obtuse Sans", "Perpendicular Sans", "Flared", "Rounded"},
    {"Any", "No Fit", "Very Light", "Light", "Thin", "Book", "Medium", "Demi", "Bold", "Heavy", "Black",
     "Extra Black"},
    {"Any", "No Fit", "Old Style", "Modern", "Even Width", "Expanded", "Condensed", "Very Condensed", "Monospaced"},
    {"Any", "No Fit", "None", "Very Low", "Low", "Medium Low", "Medium", "Medium High", "High", "Very High"},
    {"Any", "No Fit", "Gradual/Diagonal", "Gradual/Transitional", "Gradual/Vertical", "Gradual/Symmetrical",
     "Rapid/Vertical", "Rapid/Horizontal", "Instant/Vertical"},
    {"Any", "No Fit", "Straight Arms/Horiz", "Straight Arms/Wedge", "Straight Arms/Vertical",
     "Straight Arms/Single Serif", "Straight Arms/Double Serif", "Non-Straight/Horiz", "Non-Straight/Wedge",
     "Non-Straight/Vertical", "Non-Straight/Single Serif", "Non-Straight/Double Serif"},
    {"Any", "No Fit", "Normal/Contact", "Normal/Weighted", "Normal/Boxed", "Normal/Flattened", "Normal/Rounding",
     "Normal/Off Center", "Normal/Square", "Oblique/Contact", "Oblique/Weighted", "Oblique/Boxed",
     "Oblique/Flattened", "Oblique/Rounding", "Oblique/Off Center", "Oblique/Square"},
    {"Any", "No Fit", "Standard/Trimmed", "Standard/Pointed", "Standard/Serifed", "High/Trimmed", "High/Pointed",
     "High/Serifed", "Constant/Trimmed", "Constant/Pointed", "Constant/Serifed", "Low/Trimmed", "Low/Pointed",
     "Low/Serifed"},
    {"Any", "No Fit", "Constant/Small", "Constant/Standard", "Constant/Large", "Ducking/Small", "Ducking/Standard",
     "Ducking/Large"},
};

// Numbered across all four OS/2 range words, so a bit must stay within 0 to 127 to index them. The
// list is a selection: a set bit without a row, such as 8, yields nothing.
constexpr std::pair<int, const char*> kUnicodeRanges[] = {
    {0, "Basic Latin"},
    {1, "Latin-1 Supplement"},
    {2, "Latin Extended-A"},
    {3, "Latin Extended-B"},
    {4, "IPA Extensions"},
    {5, "Spacing Modifier Letters"},
    {6, "Combining Diacritical Marks"},
    {7, "Greek and Coptic"},
    {9, "Cyrillic"},
    {10, "Armenian"},
    {11, "Hebrew"},
    {13, "Arabic"},
    {15, "Devanagari"},
    {24, "Thai"},
    {30, "Greek Extended"},
    {31, "General Punctuation"},
    {32, "Superscripts and Subscripts"},
    {33, "Currency Symbols"},
    {38, "Mathematical Operators"},
    {59, "CJK Unified Ideographs"},
    {60, "Private Use Area"},
};

// Bit numbers within the first code page word alone, so they must stay below 32.
constexpr std::pair<int, const char*> kCodePages[] = {
    {0, "1252 Latin 1 (Western)"},
    {1, "1250 Latin 2 (Eastern Europe)"},
    {2, "1251 Cyrillic"},
    {3, "1253 Greek"},
    {4, "1254 Turkish"},
    {5, "1255 Hebrew"},
    {6, "1256 Arabic"},
    {7, "1257 Baltic"},
    {8, "1258 Vietnamese"},
    {16, "874 Thai"},
    {17, "932 JIS (Japan)"},
    {18, "936 Simplified Chinese"},
    {19, "949 Korean Wansung"},
    {20, "950 Traditional Chinese"},
};

// The number is repeated in the label itself, so a new row needs it in both places. Gaps such as
// 15 fall through to the generic text of nameIdLabel.
constexpr std::pair<uint16_t, const char*> kNameIdLabels[] = {
    {0, "Copyright (0)"},
    {1, "Font Family (1)"},
    {2, "Font Subfamily (2)"},
    {3, "Unique ID (3)"},
    {4, "Full Font Name (4)"},
    {5, "Version (5)"},
    {6, "PostScript Name (6)"},
    {7, "Trademark (7)"},
    {8, "Manufacturer (8)"},
    {9, "Designer (9)"},
    {10, "Description (10)"},
    {11, "Vendor URL (11)"},
    {12, "Designer URL (12)"},
    {13, "License (13)"},
    {14, "License URL (14)"},
    {16, "Typographic Family (16)"},
    {17, "Typographic Subfamily (17)"},
    {18, "Compatible Full (18)"},
    {19, "Sample Text (19)"},
    {20, "PostScript CID (20)"},
    {21, "WWS Family (21)"},
    {22, "WWS Subfamily (22)"},
    {25, "Variations PS Prefix (25)"},
};

// Windows language identifiers in decimal: 1033 is 0x0409. Ids missing here are shown in
// hexadecimal by languageName, so 1034 appears as 0x040A.
constexpr std::pair<uint16_t, const char*> kLanguages[] = {
    {1033, "English (US)"}, {2057, "English (UK)"}, {1031, "German"},
    {1036, "French"},       {1041, "Japanese"},     {2052, "Chinese (PRC)"},
    {0, "Neutral / Standard"},
};

}  // namespace

// A constant of its own, since OTTO fonts may hold either CFF or CFF2 outlines, and
// sfntKindWording, which sees the version alone, answers CFF for both.
const char* const kCff2OutlineType = "CFF2 (Variable PostScript Cubic Bezier Curves)";

SfntKindWording sfntKindWording(uint32_t version)
{
    if (version == makeTag("OTTO"))
        return {"OpenType / CFF (OTTO)", "OTF", "CFF (PostScript Type 2 Cubic Bezier Curves)"};
    // This TrueType version is the 16.16 number 1.0 rather than four letters, so it is compared as
    // a number.
    if (version == 0x00010000u)
        return {"TrueType (v1.0)", "TTF", "TrueType (Quadratic Bezier Curves)"};
    if (version == makeTag("true"))
        return {"Apple TrueType ('true')", "TTF", "TrueType (Quadratic Bezier Curves)"};
    if (version == makeTag("typ1"))
        return {"PostScript Type 1 ('typ1')", "OTF", "PostScript Type 1"};
    return {"Unknown sfnt", "TTF", "TrueType"};
}

std::string describeSfntTable(const std::string& tag)
{
    const char* text = lookup(std::begin(kTableDescriptions), std::end(kTableDescriptions), tag);
    return text ? text : "OpenType Table";
}

std::string sfntTableGroup(const std::string& tag)
{
    const char* text = lookup(std::begin(kTableGroups), std::end(kTableGroups), tag);
    return text ? text : "Other";
}

// Only bits 0 to 6 have names and the rest are ignored: 0x0021 gives Bold and Condensed.
std::vector<std::string> macStyleFlagNames(uint16_t macStyle)
{
    static const char* const names[] = {"Bold", "Italic", "Underline", "Outline", "Shadow", "Condensed", "Extended"};
    return setBitNames(macStyle, names, 7);
}

// Only exact values are named. 350 becomes Weight 350, and a weight stored as 7 stays Weight 7,
// without the scaling by 100 that the weight bucket applies.
std::string weightClassName(uint16_t weightClass)
{
    switch (weightClass) {
    case 100: return "Thin (100)";
    case 200: return "Extra Light (200)";
    case 300: return "Light (300)";
    case 400: return "Regular (400)";
    case 500: return "Medium (500)";
    case 600: return "Semi Bold (600)";
    case 700: return "Bold (700)";
    case 800: return "Extra Bold (800)";
    case 900: return "Black (900)";
    case 950: return "Extra Black (950)";
    default: return "Weight " + std::to_string(weightClass);
    }
}

std::string widthClassName(uint16_t widthClass)
{
    switch (widthClass) {
    case 1: return "Ultra-condensed (50%)";
    case 2: return "Extra-condensed (62.5%)";
    case 3: return "Condensed (75%)";
    case 4: return "Semi-condensed (87.5%)";
    case 5: return "Medium / Normal (100%)";
    case 6: return "Semi-expanded (112.5%)";
    case 7: return "Expanded (125%)";
    case 8: return "Extra-expanded (150%)";
    case 9: return "Ultra-expanded (200%)";
    default: return "Width " + std::to_string(widthClass);
    }
}

std::string hex4(uint16_t value)
{
    // Prefix, four digits and the terminating zero need 7 bytes, and a 16-bit value cannot print
    // more digits. 10 becomes 0x000A.
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", unsigned(value));
    return buf;
}

EmbeddingWording embeddingWording(uint16_t fsType)
{
    // Only the low four bits choose the wording, so 0x0100 still counts as installable. The tests
    // below run in order and the first hit decides.
    if ((fsType & 0x000F) == 0)
        return {"Installable Embedding",
                "Installable: Fonts may be embedded and permanently installed on any target system."};
    if (fsType & 0x0002)
        return {"Restricted License Embedding",
                "Restricted: Must not be modified, embedded, or exchanged without express owner permission."};
    if (fsType & 0x0004)
        return {"Preview & Print Embedding",
                "Preview & Print: May be embedded in electronic documents only for viewing and printing. Not "
                "editable."};
    if (fsType & 0x0008)
        return {"Editable Embedding",
                "Editable: May be embedded in documents and edited by the recipient for document workflow."};
    // Reached just when bit 0 alone is set among the low four, for example 0x0001 or 0x0101. The
    // whole value is shown, higher bits included.
    return {"Custom Embedding (" + hex4(fsType) + ")", "Custom embedding permissions."};
}

std::string panoseDigitName(PanoseDigit digit, uint8_t value)
{
    // at() throws std::out_of_range for a digit without a list, so the enumerators must follow the
    // order of kPanoseNames.
    const auto& names = kPanoseNames.at(static_cast<std::size_t>(digit));
    // Lists differ in length, so each has its own limit: the first has 6 names, where 5 is
    // Pictorial and 6 becomes Custom.
    return value < names.size() ? names[value] : "Custom";
}

std::vector<std::string> unicodeRangeNames(uint32_t range1, uint32_t range2, uint32_t range3, uint32_t range4)
{
    const uint32_t words[4] = {range1, range2, range3, range4};
    std::vector<std::string> out;
    for (const auto& [bit, name] : kUnicodeRanges) {
        // Bit 59 shows the split: 59 / 32 picks words[1] and 59 % 32 its bit 27.
        if ((words[bit / 32] >> (bit % 32)) & 1u)
            out.emplace_back(name);
    }
    return out;
}

// Bits 0 to 9 are named and the upper six ignored. 0x00C0 sets bits 6 and 7 and gives REGULAR and
// USE_TYPO_METRICS.
std::vector<std::string> selectionFlagNames(uint16_t fsSelection)
{
    static const char* const names[] = {"ITALIC",  "UNDERSCORE", "NEGATIVE", "OUTLINED",         "STRIKEOUT",
                                        "BOLD",    "REGULAR",    "USE_TYPO_METRICS", "WWS", "OBLIQUE"};
    return setBitNames(fsSelection, names, 10);
}

std::vector<std::string> codePageNames(uint32_t codePageRange1)
{
    std::vector<std::string> out;
    for (const auto& [bit, name] : kCodePages) {
        // The value 0x00020001 has bits 0 and 17 set and gives the Western and the Japanese entry.
        if ((codePageRange1 >> bit) & 1u)
            out.emplace_back(name);
    }
    return out;
}

std::string nameIdLabel(uint16_t nameId)
{
    for (const auto& [id, label] : kNameIdLabels) {
        if (id == nameId)
            return label;
    }
    // Also the answer for a font's own names, numbered from 256 up.
    return "Name ID " + std::to_string(nameId);
}

std::string namePlatformName(uint16_t platformId)
{
    switch (platformId) {
    case 0: return "Unicode";
    case 1: return "Macintosh";
    case 2: return "ISO";
    case 3: return "Windows";
    default: return "Custom (" + std::to_string(platformId) + ")";
    }
}

// Unlike namePlatformName this has no entry for 2, which gives Platform 2, and the fallback is
// worded differently.
std::string cmapPlatformName(uint16_t platformId)
{
    switch (platformId) {
    case 0: return "Unicode";
    case 1: return "Macintosh";
    case 3: return "Windows";
    default: return "Platform " + std::to_string(platformId);
    }
}

std::string languageName(uint16_t languageId)
{
    for (const auto& [id, name] : kLanguages) {
        if (id == languageId)
            return name;
    }
    return hex4(languageId);
}

}  // namespace Kernova
