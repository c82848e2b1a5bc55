#include "fontfile/FontInspectorReport.h"

#include "fontfile/ByteReader.h"
#include "fontfile/FontFileStream.h"
#include "fontfile/InspectorWording.h"
#include "fontfile/NameDecoding.h"
#include "fontfile/OpenTypeCatalog.h"
#include "fontfile/SfntTables.h"
#include "fontfile/VariableFontData.h"
#include "platform/Logger.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>

namespace Kernova {
namespace {

constexpr uint64_t kMaxInspectedFileSize = 209715200;  // 200 MiB
constexpr uint16_t kMaxInspectedTables = 256;
constexpr uint32_t kMaxCmapRecords = 32;
constexpr int64_t kSecondsFrom1904To1970 = 2082844800;
constexpr int64_t kSecondsFrom1970To2100 = 4102444800;

struct Inspection {
    const FontFileStream& file;
    uint64_t fileSize;
    FontInspectorReport& report;
};

std::string lastPathComponent(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Summary flags that every directory record sets by its tag, whether or not
// the record lies within the file.
void noteTableFlags(uint32_t tag, FontInspectorReport& r)
{
    switch (tag) {
    case makeTag("fvar"):
        r.isVariable = true;
        r.hasFvar = true;
        break;
    case makeTag("STAT"): r.hasSTAT = true; break;
    case makeTag("avar"): r.hasAvar = true; break;
    case makeTag("CFF2"): r.outlineType = kCff2OutlineType; break;
    case makeTag("COLR"):
        r.isColor = true;
        appendColorFormat(r.colorFormats, "COLR");
        break;
    case makeTag("CPAL"):
        r.isColor = true;
        appendColorFormat(r.colorFormats, "CPAL");
        break;
    case makeTag("SVG "):
    case kSvgTagWithNul:
        r.isColor = true;
        appendColorFormat(r.colorFormats, "SVG");
        break;
    case makeTag("sbix"):
        r.isColor = true;
        if (r.colorFormats.empty())
            r.colorFormats = "sbix";
        break;
    case makeTag("CBDT"):
    case makeTag("CBLC"):
        r.isColor = true;
        if (r.colorFormats.empty())
            r.colorFormats = "CBDT";
        break;
    default: break;
    }
}

// The bytes of the first `tag` entry of the table list whose length is at
// least `minLength` and whose first `minLength` bytes lie within the file:
// `readLength(entry)` bytes are read, and fewer than `minLength` arriving ends
// the search.
template <typename ReadLength>
std::optional<std::vector<uint8_t>> readFirstTable(const Inspection& in, const std::string& tag, uint32_t minLength,
                                                   ReadLength readLength)
{
    for (const auto& entry : in.report.tables) {
        if (entry.tag != tag || entry.length < minLength || uint64_t(entry.offset) + minLength > in.fileSize)
            continue;
        auto bytes = in.file.read(entry.offset, readLength(entry));
        if (bytes.size() < minLength)
            return std::nullopt;
        return bytes;
    }
    return std::nullopt;
}

void readHead(const Inspection& in)
{
    const auto bytes = readFirstTable(in, "head", 54, [](const InspectorTableEntry&) { return 54u; });
    if (!bytes)
        return;
    const ByteReader t(*bytes);
    FontInspectorReport& r = in.report;
    r.hasHead = true;
    const uint32_t revision = *t.u32(4);
    r.fontRevision = double(revision >> 16) + double(revision & 0xFFFF) / 65536.0;
    r.checkSumAdjustment = *t.u32(8);
    r.magicNumber = *t.u32(12);
    r.headFlags = *t.u16(16);
    r.unitsPerEm = *t.u16(18);
    r.created = int64_t((uint64_t(*t.u32(20)) << 32) | *t.u32(24));
    r.modified = int64_t((uint64_t(*t.u32(28)) << 32) | *t.u32(32));
    r.xMin = *t.i16(36);
    r.yMin = *t.i16(38);
    r.xMax = *t.i16(40);
    r.yMax = *t.i16(42);
    r.macStyle = *t.u16(44);
    r.lowestRecPPEM = *t.u16(46);
    r.fontDirectionHint = *t.i16(48);
    r.indexToLocFormat = *t.i16(50);
    r.glyphDataFormat = *t.i16(52);
    r.macStyleFlags = macStyleFlagNames(r.macStyle);
    r.createdDate = formatHeadDate(r.created);
    r.modifiedDate = formatHeadDate(r.modified);
}

void readHhea(const Inspection& in)
{
    const auto bytes = readFirstTable(in, "hhea", 36, [](const InspectorTableEntry&) { return 36u; });
    if (!bytes)
        return;
    const ByteReader t(*bytes);
    FontInspectorReport& r = in.report;
    r.hasHhea = true;
    r.ascender = *t.i16(4);
    r.descender = *t.i16(6);
    r.lineGap = *t.i16(8);
    r.advanceWidthMax = *t.u16(10);
    r.minLeftSideBearing = *t.i16(12);
    r.minRightSideBearing = *t.i16(14);
    r.xMaxExtent = *t.i16(16);
    r.caretSlopeRise = *t.i16(18);
    r.caretSlopeRun = *t.i16(20);
    r.caretOffset = *t.i16(22);
    r.numberOfHMetrics = *t.u16(34);
}

void readMaxp(const Inspection& in)
{
    const auto bytes = readFirstTable(in, "maxp", 6,
                                      [](const InspectorTableEntry& e) { return e.length >= 32 ? 32u : 6u; });
    if (!bytes)
        return;
    const ByteReader t(*bytes);
    FontInspectorReport& r = in.report;
    r.hasMaxp = true;
    const uint32_t version = *t.u32(0);
    r.maxpVersion = version == 0x00005000u ? "0.5 (CFF)" : "1.0 (TrueType)";
    r.numGlyphs = *t.u16(4);
    r.glyphCount = r.numGlyphs;
    if (version != 0x00010000u || t.size() < 32)
        return;
    r.maxPoints = *t.u16(6);
    r.maxContours = *t.u16(8);
    r.maxCompositePoints = *t.u16(10);
    r.maxCompositeContours = *t.u16(12);
    r.maxZones = *t.u16(14);
    r.maxTwilightPoints = *t.u16(16);
    r.maxStorage = *t.u16(18);
    r.maxFunctionDefs = *t.u16(20);
    r.maxInstructionDefs = *t.u16(22);
    r.maxStackElements = *t.u16(24);
    r.maxSizeOfInstructions = *t.u16(26);
    r.maxComponentElements = *t.u16(28);
    r.maxComponentDepth = *t.u16(30);
}

void readPanose(const ByteReader& t, PanoseSummary& p)
{
    for (std::size_t i = 0; i < p.bytes.size(); ++i)
        p.bytes[i] = *t.u8(32 + i);
    char raw[64];
    std::snprintf(raw, sizeof raw, "%d %d %d %d %d %d %d %d %d %d", p.bytes[0], p.bytes[1], p.bytes[2], p.bytes[3],
                  p.bytes[4], p.bytes[5], p.bytes[6], p.bytes[7], p.bytes[8], p.bytes[9]);
    p.raw = raw;
    p.familyType = panoseDigitName(PanoseDigit::FamilyType, p.bytes[0]);
    p.serifStyle = panoseDigitName(PanoseDigit::SerifStyle, p.bytes[1]);
    p.weight = panoseDigitName(PanoseDigit::Weight, p.bytes[2]);
    p.proportion = panoseDigitName(PanoseDigit::Proportion, p.bytes[3]);
    p.contrast = panoseDigitName(PanoseDigit::Contrast, p.bytes[4]);
    p.strokeVariation = panoseDigitName(PanoseDigit::StrokeVariation, p.bytes[5]);
    p.armStyle = panoseDigitName(PanoseDigit::ArmStyle, p.bytes[6]);
    p.letterform = panoseDigitName(PanoseDigit::Letterform, p.bytes[7]);
    p.midline = panoseDigitName(PanoseDigit::Midline, p.bytes[8]);
    p.xHeight = panoseDigitName(PanoseDigit::XHeight, p.bytes[9]);
}

void readOs2(const Inspection& in)
{
    uint32_t tableLength = 0;
    auto bytes = readFirstTable(in, "OS/2", 78, [&tableLength](const InspectorTableEntry& e) {
        tableLength = e.length;
        return e.length;
    });
    if (!bytes)
        return;
    // Bytes the table declares but the file did not deliver count as zero; no
    // field lies past byte 96.
    bytes->resize(std::max<std::size_t>(bytes->size(), std::min<uint32_t>(tableLength, 96)), 0);
    const ByteReader t(*bytes);
    Os2Summary& o = in.report.os2;
    o.hasOs2 = true;
    o.version = *t.u16(0);
    o.xAvgCharWidth = *t.i16(2);
    o.usWeightClass = *t.u16(4);
    o.weightClassName = weightClassName(o.usWeightClass);
    o.usWidthClass = *t.u16(6);
    o.widthClassName = widthClassName(o.usWidthClass);
    o.fsType = *t.u16(8);
    o.fsTypeHex = hex4(o.fsType);
    const EmbeddingWording embedding = embeddingWording(o.fsType);
    o.fsTypeName = embedding.name;
    o.fsTypeDescription = embedding.description;
    o.noSubsetting = (o.fsType & 0x0100) != 0;
    o.bitmapEmbeddingOnly = (o.fsType & 0x0200) != 0;
    o.ySubscriptXSize = *t.i16(10);
    o.ySubscriptYSize = *t.i16(12);
    o.ySubscriptXOffset = *t.i16(14);
    o.ySubscriptYOffset = *t.i16(16);
    o.ySuperscriptXSize = *t.i16(18);
    o.ySuperscriptYSize = *t.i16(20);
    o.ySuperscriptXOffset = *t.i16(22);
    o.ySuperscriptYOffset = *t.i16(24);
    o.yStrikeoutSize = *t.i16(26);
    o.yStrikeoutPosition = *t.i16(28);
    o.sFamilyClass = *t.i16(30);
    readPanose(t, o.panose);
    o.ulUnicodeRange1 = *t.u32(42);
    o.ulUnicodeRange2 = *t.u32(46);
    o.ulUnicodeRange3 = *t.u32(50);
    o.ulUnicodeRange4 = *t.u32(54);
    o.supportedUnicodeBlocks = unicodeRangeNames(o.ulUnicodeRange1, o.ulUnicodeRange2, o.ulUnicodeRange3,
                                                 o.ulUnicodeRange4);
    o.achVendID = sfntTagText(*t.u32(58));
    o.fsSelection = *t.u16(62);
    o.fsSelectionFlags = selectionFlagNames(o.fsSelection);
    o.usFirstCharIndex = *t.u16(64);
    o.usLastCharIndex = *t.u16(66);
    o.sTypoAscender = *t.i16(68);
    o.sTypoDescender = *t.i16(70);
    o.sTypoLineGap = *t.i16(72);
    o.usWinAscent = *t.u16(74);
    o.usWinDescent = *t.u16(76);
    if (tableLength >= 86) {
        o.ulCodePageRange1 = *t.u32(78);
        o.ulCodePageRange2 = *t.u32(82);
        o.codePages = codePageNames(o.ulCodePageRange1);
    }
    if (o.version >= 2 && tableLength >= 96) {
        o.sxHeight = *t.i16(86);
        o.sCapHeight = *t.i16(88);
        o.usDefaultChar = *t.u16(90);
        o.usBreakChar = *t.u16(92);
        o.usMaxContext = *t.u16(94);
    }
}

std::string* nameField(FontInspectorReport& r, uint16_t nameId)
{
    switch (nameId) {
    case 0: return &r.copyright;
    case 1: return &r.family;
    case 2: return &r.subfamily;
    case 3: return &r.uniqueId;
    case 4: return &r.fullName;
    case 5: return &r.version;
    case 6: return &r.postscriptName;
    case 7: return &r.trademark;
    case 8: return &r.manufacturer;
    case 9: return &r.designer;
    case 10: return &r.description;
    case 11: return &r.vendorUrl;
    case 12: return &r.designerUrl;
    case 13: return &r.license;
    case 14: return &r.licenseUrl;
    case 16: return &r.typographicFamily;
    case 17: return &r.typographicSubfamily;
    default: return nullptr;
    }
}

void readNames(const Inspection& in)
{
    FontInspectorReport& r = in.report;
    for (const auto& entry : r.tables) {
        if (entry.tag != "name" || uint64_t(entry.offset) + entry.length > in.fileSize)
            continue;
        const auto bytes = in.file.readExact(entry.offset, entry.length);
        if (!bytes || bytes->size() < 6)
            return;
        forEachNameRecord(ByteReader(*bytes), [&r](const NameRecordView& rec) {
            std::string text = decodeNameString(rec.bytes.data(), rec.bytes.size(), rec.platformId, rec.encodingId);
            if (text.empty())
                return;
            if (std::string* field = nameField(r, rec.nameId); field && nameTextReplaces(*field, rec.platformId))
                *field = text;
            r.nameRecords.push_back(InspectorNameRecord{rec.nameId, nameIdLabel(rec.nameId), rec.platformId,
                                                        namePlatformName(rec.platformId), rec.encodingId,
                                                        rec.languageId, languageName(rec.languageId),
                                                        std::move(text)});
        });
        return;
    }
}

void completeNames(FontInspectorReport& r)
{
    const std::string candidates[] = {cleanNameString(r.typographicFamily), cleanNameString(r.family),
                                      cleanNameString(r.fullName)};
    std::string family = r.fileName;
    for (const auto& c : candidates) {
        if (hasMeaningfulChar(c)) {
            family = c;
            break;
        }
    }
    r.family = family;
    if (r.subfamily.empty())
        r.subfamily = "Regular";
    if (r.fullName.empty() || !hasMeaningfulChar(cleanNameString(r.fullName)))
        r.fullName = r.family + " " + r.subfamily;
    if (r.postscriptName.empty())
        r.postscriptName = r.fullName;
}

void readCmap(const Inspection& in)
{
    FontInspectorReport& r = in.report;
    for (const auto& entry : r.tables) {
        if (entry.tag != "cmap" || uint64_t(entry.offset) + entry.length > in.fileSize)
            continue;
        const auto header = in.file.readExact(entry.offset, 4);
        if (!header)
            return;
        const uint32_t count = std::min<uint32_t>(*ByteReader(*header).u16(2), kMaxCmapRecords);
        const auto records = in.file.read(uint64_t(entry.offset) + 4, uint64_t(count) * 8);
        const ByteReader list(records);
        for (uint32_t i = 0; i < count; ++i) {
            const auto record = list.sub(uint64_t(i) * 8, 8);
            if (!record)
                break;
            const uint64_t subtable = uint64_t(entry.offset) + *record->u32(4);
            if (subtable + 6 > in.fileSize)
                continue;
            const auto head = in.file.readExact(subtable, 6);
            if (!head)
                continue;
            const uint16_t platform = *record->u16(0);
            r.cmapSubtables.push_back(
                InspectorCmapSubtable{platform, cmapPlatformName(platform), *record->u16(2), *ByteReader(*head).u16(0)});
        }
        return;
    }
}

void readLayoutSummary(const std::string& path, FontInspectorReport& r)
{
    OpenTypeCatalog catalog;
    if (!extractOpenTypeCatalog(path, catalog))
        return;
    r.hasGSUB = catalog.hasGSUB;
    r.hasGPOS = catalog.hasGPOS;
    r.hasGDEF = catalog.hasGDEF;
    for (const auto& f : catalog.features) {
        if (f.table == "GSUB" || f.table == "BOTH")
            r.gsubFeatures.push_back(f.tag);
        if (f.table == "GPOS" || f.table == "BOTH")
            r.gposFeatures.push_back(f.tag);
    }
    for (auto* list : {&r.gsubFeatures, &r.gposFeatures}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
}

void readVariationSummary(const std::string& path, FontInspectorReport& r)
{
    VariableFontData data;
    if (!extractVariableFontData(path, data) || !data.isVariable)
        return;
    r.isVariable = true;
    r.axisCount = uint32_t(data.axes.size());
    r.instanceCount = uint32_t(data.instances.size());
}

bool inspect(const std::string& path, FontInspectorReport& report)
{
    // A reused record would otherwise keep lists from an earlier file.
    report = FontInspectorReport{};
    const auto size = FontFileStream::fileSize(path);
    if (!size || *size < 12 || *size > kMaxInspectedFileSize) {
        Logger::getInstance().log("ERROR", "extractFontInspectorReport: Invalid file or size for " + path);
        return false;
    }
    const FontFileStream file(path);
    if (!file.isOpen()) {
        Logger::getInstance().log("ERROR", "extractFontInspectorReport: Unable to open file: " + path);
        return false;
    }
    report.filePath = path;
    report.fileName = lastPathComponent(path);
    report.fileSize = *size;

    const auto header = file.readExact(0, 12);
    if (!header)
        return false;
    const ByteReader h(*header);
    const SfntKindWording kind = sfntKindWording(*h.u32(0));
    report.sfntVersion = kind.sfntVersion;
    report.format = kind.format;
    report.outlineType = kind.outlineType;
    const uint16_t numTables = *h.u16(4);
    if (numTables > kMaxInspectedTables)
        return false;

    const auto directory = file.read(12, uint64_t(numTables) * 16);
    forEachTableRecord(ByteReader(directory), numTables, [&report, fileSize = *size](const TableRecordView& r) {
        if (r.offset < fileSize && r.length <= fileSize) {
            const std::string text = sfntTagText(r.tag);
            report.tables.push_back(InspectorTableEntry{text, describeSfntTable(text), r.checkSum, r.offset, r.length,
                                                        sfntTableGroup(text)});
        }
        noteTableFlags(r.tag, report);
    });

    const Inspection in{file, *size, report};
    readHead(in);
    readHhea(in);
    readMaxp(in);
    readOs2(in);
    readNames(in);
    completeNames(report);
    readCmap(in);
    readLayoutSummary(path, report);
    readVariationSummary(path, report);
    return true;
}

}  // namespace

std::string formatHeadDate(int64_t secondsSince1904)
{
    if (secondsSince1904 <= 0)
        return "-";
    const int64_t unixSeconds = secondsSince1904 - kSecondsFrom1904To1970;
    if (unixSeconds < 0 || unixSeconds > kSecondsFrom1970To2100)
        return "-";
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    if (!gmtime_r(&t, &utc))
        return "-";
    char buf[40];
    if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &utc) == 0)
        return "-";
    return buf;
}

bool extractFontInspectorReport(const std::string& path, FontInspectorReport& report)
{
    try {
        return inspect(path, report);
    } catch (const std::exception& e) {
        Logger::getInstance().log("ERROR", std::string("Exception in extractFontInspectorReport: ") + e.what());
        return false;
    } catch (...) {
        Logger::getInstance().log("ERROR", "Unknown exception in extractFontInspectorReport");
        return false;
    }
}

}  // namespace Kernova
