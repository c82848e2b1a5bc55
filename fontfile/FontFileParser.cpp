#include "fontfile/FontFileParser.h"

#include "fontfile/ByteReader.h"
#include "fontfile/FontPropertyExtractor.h"
#include "fontfile/LicenseClassifier.h"
#include "fontfile/NameDecoding.h"
#include "fontfile/OutlineTest.h"
#include "fontfile/SampleTexts.h"
#include "fontfile/ScriptDetection.h"
#include "fontfile/SfntTables.h"
#include "platform/Logger.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

namespace Kernova {
namespace {

constexpr uint32_t kTagTrueType = 0x00010000;
constexpr uint64_t kMaxLocaBytes = 524288;      // 512 KiB of loca feed the outline test
constexpr uint64_t kMaxCmapBytes = 4194304;     // 4 MiB of cmap are probed

// Number of documents in an SVG table's document list; 0 when unreadable.
uint16_t svgDocumentCount(const ByteReader& file, const TableRecordView& r)
{
    if (r.length < 10 || !file.contains(r.offset, 10))
        return 0;
    const uint32_t listOffset = *file.u32(uint64_t(r.offset) + 2);
    if (listOffset == 0 || uint64_t(listOffset) + 2 > r.length)
        return 0;
    return file.u16(uint64_t(r.offset) + listOffset).value_or(0);
}

struct NameSlots {
    std::array<std::string, 18> text;  // indexed by name ID 0-17; 15 stays empty
};

void readNameTable(const ByteReader& table, NameSlots& slots)
{
    forEachNameRecord(table, [&slots](const NameRecordView& r) {
        if (r.nameId == 15 || r.nameId > 17)
            return;
        std::string text = decodeNameString(r.bytes.data(), r.bytes.size(), r.platformId, r.encodingId);
        if (text.empty())
            return;
        // A Windows-platform record replaces a text from another platform;
        // of several Windows records for one ID the last one wins.
        if (nameTextReplaces(slots.text[r.nameId], r.platformId))
            slots.text[r.nameId] = std::move(text);
    });
}

void applyNames(const NameSlots& slots, FontInfo& info)
{
    const auto& s = slots.text;
    const std::string t16 = cleanNameString(s[16]);
    const std::string t1 = cleanNameString(s[1]);
    const std::string t4 = cleanNameString(s[4]);

    if (hasMeaningfulChar(t16))
        info.familyName = t16;
    else if (hasMeaningfulChar(t1))
        info.familyName = t1;
    else if (hasMeaningfulChar(t4))
        info.familyName = t4;
    else {
        const auto dot = info.fileName.rfind('.');
        info.familyName = cleanNameString(dot == std::string::npos ? info.fileName : info.fileName.substr(0, dot));
        if (info.familyName.empty())
            info.familyName = "Unnamed Font";
    }

    info.styleName = !s[17].empty() ? s[17] : (!s[2].empty() ? s[2] : "Regular");
    info.fullName = !t4.empty() ? t4 : info.familyName + " " + info.styleName;
    info.postscriptName = !s[6].empty() ? s[6] : info.fullName;
    info.copyright = s[0];
    info.uniqueId = s[3];
    info.version = s[5];
    info.trademark = s[7];
    info.foundry = s[8];
    info.designer = s[9];
    info.description = s[10];
    info.vendorUrl = s[11];
    info.designerUrl = s[12];
    info.license = s[13];
    info.licenseUrl = s[14];
    info.preferredSubfamily = s[17];
    info.preferredFamily = hasMeaningfulChar(t16) ? t16 : std::string();
}

bool hasGlyphTable(const std::vector<TableRecordView>& records)
{
    for (const auto& r : records)
        if (r.tag == makeTag("glyf") || r.tag == makeTag("CFF ") || r.tag == makeTag("CFF2") || r.tag == makeTag("CBDT")
            || r.tag == makeTag("sbix") || r.tag == makeTag("COLR") || isSvgTag(r.tag))
            return true;
    return false;
}

bool parseBuffer(const std::string& path, std::span<const uint8_t> bytes, FontInfo& info)
{
    const ByteReader file(bytes);
    const uint64_t fileSize = bytes.size();
    info.fileSize = static_cast<int64_t>(fileSize);
    info.filePath = path;
    const auto slash = path.rfind('/');
    info.fileName = slash == std::string::npos ? path : path.substr(slash + 1);

    // Header: the sfnt version and table count, or those of a collection's first face.
    ByteCursor cursor(bytes);
    std::array<uint8_t, 16> header{};
    if (cursor.read(header.data(), 12) != 12)
        return false;
    const ByteReader head12(std::span<const uint8_t>(header.data(), 12));
    const uint32_t version = *head12.u32(0);
    uint16_t tableCount = *head12.u16(4);
    if (version == kTagTrueType || version == makeTag("true")) {
        info.format = "TTF";
    } else if (version == makeTag("OTTO")) {
        info.format = "OTF";
    } else if (version == makeTag("ttcf")) {
        info.format = "TTC";
        std::array<uint8_t, 4> first{};
        if (cursor.read(first.data(), 4) != 4)
            return false;
        const uint32_t faceOffset = *ByteReader(first).u32(0);
        if (uint64_t(faceOffset) + 12 > fileSize)
            return false;
        cursor.seek(faceOffset, ByteCursor::FromStart);
        if (cursor.read(header.data(), 12) != 12)
            return false;
        tableCount = *ByteReader(std::span<const uint8_t>(header.data(), 12)).u16(4);
    } else {
        return false;
    }
    if (tableCount > kMaxSfntTables)
        return false;

    std::vector<TableRecordView> records;
    records.reserve(tableCount);
    forEachTableRecord(file.tail(cursor.position()), tableCount, [&records, fileSize](const TableRecordView& r) {
        if (isTakenTableRecord(r, fileSize))
            records.push_back(r);
    });

    // Colour, bitmap and variation tables.
    for (const auto& r : records) {
        if (r.tag == makeTag("fvar")) {
            info.isVariable = true;
        } else if (r.tag == makeTag("COLR")) {
            if (colrHasColorLayers(bytes.data(), bytes.size(), r.offset, r.length)) {
                info.isColor = true;
                appendColorFormat(info.colorType, "COLR");
            } else {
                info.isMonochromeColr = true;
            }
        } else if (r.tag == makeTag("CPAL")) {
            if (info.isColor)
                appendColorFormat(info.colorType, "CPAL");
        } else if (isSvgTag(r.tag)) {
            if (const uint16_t documents = svgDocumentCount(file, r)) {
                if (info.glyphCount == 0)
                    info.glyphCount = documents;
                info.isColor = true;
                info.isSVG = true;
                appendColorFormat(info.colorType, "SVG");
            }
        } else if (r.tag == makeTag("CBDT") || r.tag == makeTag("CBLC")) {
            info.isColor = true;
            info.isBitmap = true;
            if (info.colorType.empty())
                info.colorType = "CBDT";
        } else if (r.tag == makeTag("sbix")) {
            info.isColor = true;
            info.isBitmap = true;
            if (info.colorType.empty())
                info.colorType = "SBIX";
        } else if (r.tag == makeTag("EBDT") || r.tag == makeTag("EBLC") || r.tag == makeTag("bhed")) {
            info.isBitmap = true;
        }
    }

    for (const auto& r : records) {
        if (r.tag == makeTag("maxp") && r.length >= 6 && file.contains(r.offset, 6)) {
            info.glyphCount = *file.u16(uint64_t(r.offset) + 4);
            break;
        }
    }

    if (const auto table = firstFittingTable(file, records, makeTag("name")); table && table->size() >= 6) {
        NameSlots slots;
        readNameTable(*table, slots);
        applyNames(slots, info);
    }

    std::optional<std::array<uint32_t, 4>> unicodeRanges;
    for (const auto& r : records) {
        if (r.tag == makeTag("OS/2") && r.length >= 58 && file.contains(r.offset, 58)) {
            info.fsType = *file.u16(uint64_t(r.offset) + 8);
            unicodeRanges = std::array<uint32_t, 4>{};
            for (int k = 0; k < 4; ++k)
                (*unicodeRanges)[k] = *file.u32(uint64_t(r.offset) + 42 + 4 * k);
            break;
        }
    }

    OutlineTest outlines;
    for (const auto& r : records) {
        if (r.tag == makeTag("head") && r.length >= 52 && file.contains(r.offset, r.length))
            outlines.indexToLocFormat = *file.i16(uint64_t(r.offset) + 50);
        if (r.tag == makeTag("loca") && r.length != 0 && file.contains(r.offset, r.length))
            outlines.loca = bytes.subspan(r.offset, std::min<uint64_t>(r.length, kMaxLocaBytes));
    }

    // Writing systems: the declared Unicode ranges checked against the character map.
    const std::vector<std::string> rangeScripts =
        unicodeRanges ? unicodeRangeScripts(*unicodeRanges) : std::vector<std::string>{};
    ScriptCoverage coverage;
    for (const auto& r : records) {
        if (r.tag == makeTag("cmap") && r.length >= 5 && file.contains(r.offset, r.length)) {
            const ByteReader cmap(bytes.subspan(r.offset, std::min<uint64_t>(r.length, kMaxCmapBytes)));
            coverage = probeCharacterMap(cmap, outlines);
            break;
        }
    }
    info.casing = casingFor(coverage);
    info.primaryScript = choosePrimaryScript(coverage, rangeScripts, info.glyphCount, info.familyName);
    info.scripts = buildScriptList(coverage, rangeScripts, info.glyphCount, info.primaryScript);
    info.nativeSampleText = sampleTextForScript(info.primaryScript);

    if (info.glyphCount == 0 || info.familyName.empty()) {
        if (info.glyphCount == 0 && !hasGlyphTable(records)) {
            Logger::getInstance().log("WARN", "Rejecting corrupt font (0 glyphs / missing glyph tables): " + path);
            return false;
        }
        if (info.familyName.empty()) {
            Logger::getInstance().log("WARN",
                                      "Rejecting corrupt font (missing or unparseable name table): " + path);
            return false;
        }
    }

    if (info.isAdobe)
        info.source = "adobe";
    else if (info.isCreativeCloud)
        info.source = "creative_cloud";
    else if (info.isSystem)
        info.source = "system";
    else if (isGoogleFontsPath(info.filePath))
        info.source = "google";
    else
        info.source = "local";

    info.licenseCategory = classifyLicenseCategory(info.license, info.licenseUrl, info.copyright,
                                                   info.source == "google", info.source == "adobe", info.fsType);

    FontProperties properties;
    if (FontPropertyExtractor::extractFromMemory(bytes.data(), bytes.size(), properties)) {
        info.propWeight = properties.weightBucket;
        info.propWidth = properties.widthBucket;
        info.propXHeight = properties.xHeightBucket;
        info.propContrast = properties.contrastBucket;
        info.propCase = properties.caseBucket;
        info.isMonospace = properties.isMonospace;
    }
    return true;
}

}  // namespace

FileLoad readFontFileBytes(const std::string& path, std::vector<uint8_t>& buffer, uint64_t minimumSize)
{
    buffer.clear();
    LoadedFontFile file;
    const FileLoad result = file.load(path, minimumSize, kMaxFontFileBytes, UINT64_MAX);
    if (result == FileLoad::Ok)
        buffer.assign(file.bytes().begin(), file.bytes().end());
    return result;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& buffer)
{
    return readFontFileBytes(path, buffer, 12) == FileLoad::Ok;
}

bool colrHasColorLayers(const uint8_t* data, std::size_t fileSize, uint32_t tableOffset, uint32_t tableLength)
{
    if (!data || tableLength < 14 || uint64_t(tableOffset) + 14 > fileSize)
        return false;
    const ByteReader file(std::span<const uint8_t>(data, fileSize));
    const uint64_t t = tableOffset;
    if (*file.u16(t) != 0)
        return true;
    const uint16_t baseCount = *file.u16(t + 2);
    const uint32_t baseOffset = *file.u32(t + 4);
    const uint32_t layerOffset = *file.u32(t + 8);
    const uint16_t layerCount = *file.u16(t + 12);
    if (baseCount == 0 || layerCount == 0)
        return false;
    // 64-bit positions: an array offset near 2^32 ends the scan.
    for (uint32_t i = 0; i < baseCount; ++i) {
        const uint64_t rec = t + baseOffset + 6ull * i;
        if (!file.contains(rec, 6))
            break;
        if (*file.u16(rec + 4) > 1)
            return true;
    }
    for (uint32_t i = 0; i < layerCount; ++i) {
        const uint64_t rec = t + layerOffset + 4ull * i;
        if (!file.contains(rec, 4))
            break;
        const uint16_t palette = *file.u16(rec + 2);
        if (palette != 0 && palette != 0xFFFF)
            return true;
    }
    return false;
}

bool isGoogleFontsPath(std::string_view path)
{
    constexpr std::string_view kFolder = "googlefontscache";
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            break;  // the last component is the file itself
        const std::string_view part = path.substr(start, end - start);
        if (part.size() == kFolder.size()
            && std::equal(part.begin(), part.end(), kFolder.begin(), [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
               }))
            return true;
        start = end + 1;
    }
    return false;
}

bool parseFontBuffer(const std::string& path, std::span<const uint8_t> file, FontInfo& info)
{
    try {
        return parseBuffer(path, file, info);
    } catch (const std::exception& e) {
        Logger::getInstance().log("WARN", "Exception in parseFontFile for " + path + ": " + e.what());
    } catch (...) {
        Logger::getInstance().log("WARN", "Unknown exception in parseFontFile for " + path);
    }
    return false;
}

bool parseFontFile(const std::string& path, FontInfo& info)
{
    try {
        LoadedFontFile file;
        if (file.load(path, 12, kMaxFontFileBytes) != FileLoad::Ok)
            return false;
        return parseBuffer(path, file.bytes(), info);
    } catch (const std::exception& e) {
        Logger::getInstance().log("WARN", "Exception in parseFontFile for " + path + ": " + e.what());
    } catch (...) {
        Logger::getInstance().log("WARN", "Unknown exception in parseFontFile for " + path);
    }
    return false;
}

}  // namespace Kernova
