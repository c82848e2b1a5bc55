#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Kernova {

// One accepted record of the table directory.
struct InspectorTableEntry {
    std::string tag;       // four tag bytes up to the first NUL byte
    std::string name;      // plain-language description
    uint32_t checkSum = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
    std::string category;  // the table's group
};

struct InspectorCmapSubtable {
    uint16_t platformId = 0;
    std::string platformName;
    uint16_t encodingId = 0;
    uint16_t format = 0;
};

struct InspectorNameRecord {
    uint16_t nameId = 0;
    std::string label;
    uint16_t platformId = 0;
    std::string platformName;
    uint16_t encodingId = 0;
    uint16_t languageId = 0;
    std::string languageName;
    std::string value;  // decoded text
};

struct PanoseSummary {
    std::array<uint8_t, 10> bytes{};
    std::string familyType;
    std::string serifStyle;
    std::string weight;
    std::string proportion;
    std::string contrast;
    std::string strokeVariation;
    std::string armStyle;
    std::string letterform;
    std::string midline;
    std::string xHeight;
    std::string raw;  // the ten digits in decimal, separated by single spaces
};

struct Os2Summary {
    bool hasOs2 = false;
    uint16_t version = 0;
    int16_t xAvgCharWidth = 0;
    uint16_t usWeightClass = 400;
    std::string weightClassName = "Regular";
    uint16_t usWidthClass = 5;
    std::string widthClassName = "Medium (normal)";
    uint16_t fsType = 0;
    std::string fsTypeHex;
    std::string fsTypeName;
    std::string fsTypeDescription;
    bool noSubsetting = false;         // fsType bit 8
    bool bitmapEmbeddingOnly = false;  // fsType bit 9
    int16_t ySubscriptXSize = 0;
    int16_t ySubscriptYSize = 0;
    int16_t ySubscriptXOffset = 0;
    int16_t ySubscriptYOffset = 0;
    int16_t ySuperscriptXSize = 0;
    int16_t ySuperscriptYSize = 0;
    int16_t ySuperscriptXOffset = 0;
    int16_t ySuperscriptYOffset = 0;
    int16_t yStrikeoutSize = 0;
    int16_t yStrikeoutPosition = 0;
    int16_t sFamilyClass = 0;
    PanoseSummary panose;
    uint32_t ulUnicodeRange1 = 0;
    uint32_t ulUnicodeRange2 = 0;
    uint32_t ulUnicodeRange3 = 0;
    uint32_t ulUnicodeRange4 = 0;
    std::string achVendID;
    uint16_t fsSelection = 0;
    std::vector<std::string> fsSelectionFlags;
    uint16_t usFirstCharIndex = 0;
    uint16_t usLastCharIndex = 0;
    int16_t sTypoAscender = 0;
    int16_t sTypoDescender = 0;
    int16_t sTypoLineGap = 0;
    uint16_t usWinAscent = 0;
    uint16_t usWinDescent = 0;
    uint32_t ulCodePageRange1 = 0;
    uint32_t ulCodePageRange2 = 0;
    int16_t sxHeight = 0;
    int16_t sCapHeight = 0;
    uint16_t usDefaultChar = 0;
    uint16_t usBreakChar = 0;
    uint16_t usMaxContext = 0;
    std::vector<std::string> supportedUnicodeBlocks;
    std::vector<std::string> codePages;
};

// A technical description of one font file's own content, independent of the
// catalogue. A default-constructed record carries the defaults that stand for
// facts the file does not provide.
struct FontInspectorReport {
    // File facts.
    std::string filePath;
    std::string fileName;
    uint64_t fileSize = 0;
    std::string sfntVersion;
    std::string format;       // "TTF" or "OTF"
    std::string outlineType;
    bool isVariable = false;
    bool isColor = false;
    std::string colorFormats;  // e.g. "COLR/CPAL"
    uint32_t glyphCount = 0;

    // Name strings, by name ID.
    std::string family;                // 1
    std::string subfamily;             // 2
    std::string fullName;              // 4
    std::string postscriptName;        // 6
    std::string designer;              // 9
    std::string designerUrl;           // 12
    std::string manufacturer;          // 8
    std::string vendorUrl;             // 11
    std::string copyright;             // 0
    std::string trademark;             // 7
    std::string description;           // 10
    std::string version;               // 5
    std::string license;               // 13
    std::string licenseUrl;            // 14
    std::string uniqueId;              // 3
    std::string typographicFamily;     // 16
    std::string typographicSubfamily;  // 17

    std::vector<InspectorTableEntry> tables;

    // head
    bool hasHead = false;
    double fontRevision = 1.0;
    uint32_t checkSumAdjustment = 0;
    uint32_t magicNumber = 0;
    uint16_t headFlags = 0;
    uint16_t unitsPerEm = 1000;
    int64_t created = 0;   // seconds since 1904-01-01 00:00 UTC
    int64_t modified = 0;
    std::string createdDate;
    std::string modifiedDate;
    int16_t xMin = 0;
    int16_t yMin = 0;
    int16_t xMax = 0;
    int16_t yMax = 0;
    uint16_t macStyle = 0;
    std::vector<std::string> macStyleFlags;
    uint16_t lowestRecPPEM = 3;
    int16_t fontDirectionHint = 2;
    int16_t indexToLocFormat = 0;
    int16_t glyphDataFormat = 0;

    // hhea
    bool hasHhea = false;
    int16_t ascender = 0;
    int16_t descender = 0;
    int16_t lineGap = 0;
    uint16_t advanceWidthMax = 0;
    int16_t minLeftSideBearing = 0;
    int16_t minRightSideBearing = 0;
    int16_t xMaxExtent = 0;
    int16_t caretSlopeRise = 1;
    int16_t caretSlopeRun = 0;
    int16_t caretOffset = 0;
    uint16_t numberOfHMetrics = 0;

    // maxp
    bool hasMaxp = false;
    std::string maxpVersion = "1.0";
    uint16_t numGlyphs = 0;
    uint16_t maxPoints = 0;
    uint16_t maxContours = 0;
    uint16_t maxCompositePoints = 0;
    uint16_t maxCompositeContours = 0;
    uint16_t maxZones = 0;
    uint16_t maxTwilightPoints = 0;
    uint16_t maxStorage = 0;
    uint16_t maxFunctionDefs = 0;
    uint16_t maxInstructionDefs = 0;
    uint16_t maxStackElements = 0;
    uint16_t maxSizeOfInstructions = 0;
    uint16_t maxComponentElements = 0;
    uint16_t maxComponentDepth = 0;

    Os2Summary os2;

    std::vector<InspectorCmapSubtable> cmapSubtables;
    std::vector<InspectorNameRecord> nameRecords;

    // OpenType layout summary.
    bool hasGSUB = false;
    bool hasGPOS = false;
    bool hasGDEF = false;
    std::vector<std::string> gsubFeatures;  // tags, byte order, no duplicates
    std::vector<std::string> gposFeatures;

    // Variation summary.
    bool hasSTAT = false;
    bool hasFvar = false;
    bool hasAvar = false;
    uint32_t axisCount = 0;
    uint32_t instanceCount = 0;
};

// Fills `report` (reset first) from the file at `path` (UTF-8). True when the file opened,
// its 12-byte header was read and it lists at most 256 tables; everything after
// the directory is best effort, so a damaged table leaves its facts at their
// defaults. After false the record may hold the file facts read so far.
bool extractFontInspectorReport(const std::string& path, FontInspectorReport& report);

// "%Y-%m-%d %H:%M:%S UTC" of a head date (seconds since 1904), or "-" when it
// lies outside 1970-01-01 .. 2100-01-01.
std::string formatHeadDate(int64_t secondsSince1904);

}  // namespace Kernova
