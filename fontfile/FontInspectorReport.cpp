/*
 * Builds a technical report on a font from its path or face key. The public entry point wraps
 * inspect, which checks the size, opens the file, selects the face and records the table
 * directory, then runs one reader per table. The readers share an Inspection, so they see the same
 * open font and write into the same report; one that finds no usable table returns early and
 * leaves the defaults. Order matters: the file name and the name strings must be in place before
 * completeNames fills the gaps, and the outline type must be set before the directory flags can
 * override it.
 */
#include "fontfile/FontInspectorReport.h"

#include "fontfile/FaceKey.h"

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
// Only the first 32 encoding records are looked at, which bounds the work a damaged count can
// cause.
constexpr uint32_t kMaxCmapRecords = 32;
// 66 years with 17 leap days are 24107 days of 86400 seconds.
constexpr int64_t kSecondsFrom1904To1970 = 2082844800;
constexpr int64_t kSecondsFrom1970To2100 = 4102444800;

// Holds references only, so it must not outlive the font and the report that inspect works on.
struct Inspection {
    const StreamedFontFile& font;
    FontInspectorReport& report;
};

std::string lastPathComponent(const std::string& path)
{
    // Both separators count, so "/fonts/A.ttf" gives "A.ttf"; a path that ends in a separator
    // gives an empty name.
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Summary flags that every directory record sets by its tag, whether or not
// the record lies within the file.
void noteTableFlags(uint32_t tag, FontInspectorReport& r)
{
    switch (tag) {
    // The tag alone marks the font as variable. If the variation data cannot be read later,
    // isVariable stays true with axisCount and instanceCount at 0.
    case makeTag("fvar"):
        r.isVariable = true;
        r.hasFvar = true;
        break;
    case makeTag("STAT"): r.hasSTAT = true; break;
    case makeTag("avar"): r.hasAvar = true; break;
    // Replaces the outline type that inspect took from the sfnt version.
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
        // Bitmap formats are named only when no other format has been noted yet, so directory
        // order decides: after COLR, an sbix table sets isColor but adds no name. The CBDT and
        // CBLC case follows the same rule, and either of its two tags gives "CBDT".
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

void readHead(const Inspection& in)
{
    const auto bytes = in.font.readTable(makeTag("head"));
    // A missing table and one that HeadTable does not accept end the same way: hasHead stays false
    // and the defaults remain. The other table readers use the same pattern.
    const auto t = bytes ? HeadTable::from(ByteReader(*bytes)) : std::nullopt;
    if (!t)
        return;
    FontInspectorReport& r = in.report;
    r.hasHead = true;
    const uint32_t revision = t->fontRevision();
    // The revision is 16.16 fixed point: the high half is the whole part, the low half counts
    // 65536ths. 0x00018000 gives 1 + 32768 / 65536 = 1.5.
    r.fontRevision = double(revision >> 16) + double(revision & 0xFFFF) / 65536.0;
    r.checkSumAdjustment = t->checkSumAdjustment();
    r.magicNumber = t->magicNumber();
    r.headFlags = t->flags();
    r.unitsPerEm = t->unitsPerEm();
    r.created = t->created();
    r.modified = t->modified();
    r.xMin = t->xMin();
    r.yMin = t->yMin();
    r.xMax = t->xMax();
    r.yMax = t->yMax();
    r.macStyle = t->macStyle();
    r.lowestRecPPEM = t->lowestRecPPEM();
    r.fontDirectionHint = t->fontDirectionHint();
    r.indexToLocFormat = t->indexToLocFormat();
    r.glyphDataFormat = t->glyphDataFormat();
    r.macStyleFlags = macStyleFlagNames(r.macStyle);
    r.createdDate = formatHeadDate(r.created);
    r.modifiedDate = formatHeadDate(r.modified);
}

void readHhea(const Inspection& in)
{
    const auto bytes = in.font.readTable(makeTag("hhea"));
    const auto t = bytes ? HheaTable::from(ByteReader(*bytes)) : std::nullopt;
    if (!t)
        return;
    FontInspectorReport& r = in.report;
    r.hasHhea = true;
    r.ascender = t->ascender();
    r.descender = t->descender();
    r.lineGap = t->lineGap();
    r.advanceWidthMax = t->advanceWidthMax();
    r.minLeftSideBearing = t->minLeftSideBearing();
    r.minRightSideBearing = t->minRightSideBearing();
    r.xMaxExtent = t->xMaxExtent();
    r.caretSlopeRise = t->caretSlopeRise();
    r.caretSlopeRun = t->caretSlopeRun();
    r.caretOffset = t->caretOffset();
    r.numberOfHMetrics = t->numberOfHMetrics();
}

void readMaxp(const Inspection& in)
{
    const auto bytes = in.font.readTable(makeTag("maxp"));
    const auto t = bytes ? MaxpTable::from(ByteReader(*bytes)) : std::nullopt;
    if (!t)
        return;
    FontInspectorReport& r = in.report;
    r.hasMaxp = true;
    // Any version other than 0.5 is reported as 1.0.
    r.maxpVersion = t->version() == MaxpTable::kVersion05 ? "0.5 (CFF)" : "1.0 (TrueType)";
    r.numGlyphs = t->numGlyphs();
    r.glyphCount = r.numGlyphs;
    // Without TrueType limits the max fields stay 0 although hasMaxp is true, so a 0 there does
    // not prove that the font states a limit of zero.
    const auto limits = t->trueTypeLimits();
    if (!limits)
        return;
    r.maxPoints = limits->maxPoints;
    r.maxContours = limits->maxContours;
    r.maxCompositePoints = limits->maxCompositePoints;
    r.maxCompositeContours = limits->maxCompositeContours;
    r.maxZones = limits->maxZones;
    r.maxTwilightPoints = limits->maxTwilightPoints;
    r.maxStorage = limits->maxStorage;
    r.maxFunctionDefs = limits->maxFunctionDefs;
    r.maxInstructionDefs = limits->maxInstructionDefs;
    r.maxStackElements = limits->maxStackElements;
    r.maxSizeOfInstructions = limits->maxSizeOfInstructions;
    r.maxComponentElements = limits->maxComponentElements;
    r.maxComponentDepth = limits->maxComponentDepth;
}

void readPanose(const Os2Table& t, PanoseSummary& p)
{
    for (std::size_t i = 0; i < p.bytes.size(); ++i)
        p.bytes[i] = t.panose(i);
    char raw[64];
    // Ten values of at most three digits, nine spaces and the closing NUL need 40 bytes, so the
    // buffer cannot cut the text short.
    std::snprintf(raw, sizeof raw, "%d %d %d %d %d %d %d %d %d %d", p.bytes[0], p.bytes[1], p.bytes[2], p.bytes[3],
                  p.bytes[4], p.bytes[5], p.bytes[6], p.bytes[7], p.bytes[8], p.bytes[9]);
    p.raw = raw;
    // Each digit's meaning comes from its position, so the index and the PanoseDigit value must
    // stay paired.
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
    const auto bytes = in.font.readTable(makeTag("OS/2"));
    // Asking only for the version 0 size lets short, old tables through. The fields that later
    // versions added are therefore read behind their own checks further down.
    const auto t = bytes ? Os2Table::from(ByteReader(*bytes), Os2Table::kVersion0Size) : std::nullopt;
    if (!t)
        return;
    Os2Summary& o = in.report.os2;
    o.hasOs2 = true;
    o.version = t->version();
    o.xAvgCharWidth = t->xAvgCharWidth();
    o.usWeightClass = t->usWeightClass();
    o.weightClassName = weightClassName(o.usWeightClass);
    o.usWidthClass = t->usWidthClass();
    o.widthClassName = widthClassName(o.usWidthClass);
    o.fsType = t->fsType();
    o.fsTypeHex = hex4(o.fsType);
    const EmbeddingWording embedding = embeddingWording(o.fsType);
    o.fsTypeName = embedding.name;
    o.fsTypeDescription = embedding.description;
    // These two bits are tested separately from the embedding wording and from each other: 0x0104
    // sets noSubsetting and leaves bitmapEmbeddingOnly false.
    o.noSubsetting = (o.fsType & 0x0100) != 0;
    o.bitmapEmbeddingOnly = (o.fsType & 0x0200) != 0;
    o.ySubscriptXSize = t->ySubscriptXSize();
    o.ySubscriptYSize = t->ySubscriptYSize();
    o.ySubscriptXOffset = t->ySubscriptXOffset();
    o.ySubscriptYOffset = t->ySubscriptYOffset();
    o.ySuperscriptXSize = t->ySuperscriptXSize();
    o.ySuperscriptYSize = t->ySuperscriptYSize();
    o.ySuperscriptXOffset = t->ySuperscriptXOffset();
    o.ySuperscriptYOffset = t->ySuperscriptYOffset();
    o.yStrikeoutSize = t->yStrikeoutSize();
    o.yStrikeoutPosition = t->yStrikeoutPosition();
    o.sFamilyClass = t->sFamilyClass();
    readPanose(*t, o.panose);
    o.ulUnicodeRange1 = t->ulUnicodeRange(0);
    o.ulUnicodeRange2 = t->ulUnicodeRange(1);
    o.ulUnicodeRange3 = t->ulUnicodeRange(2);
    o.ulUnicodeRange4 = t->ulUnicodeRange(3);
    o.supportedUnicodeBlocks = unicodeRangeNames(o.ulUnicodeRange1, o.ulUnicodeRange2, o.ulUnicodeRange3,
                                                 o.ulUnicodeRange4);
    o.achVendID = sfntTagText(t->achVendID());
    o.fsSelection = t->fsSelection();
    o.fsSelectionFlags = selectionFlagNames(o.fsSelection);
    o.usFirstCharIndex = t->usFirstCharIndex();
    o.usLastCharIndex = t->usLastCharIndex();
    o.sTypoAscender = t->sTypoAscender();
    o.sTypoDescender = t->sTypoDescender();
    o.sTypoLineGap = t->sTypoLineGap();
    o.usWinAscent = t->usWinAscent();
    o.usWinDescent = t->usWinDescent();
    if (t->hasCodePageRanges()) {
        o.ulCodePageRange1 = t->ulCodePageRange1();
        o.ulCodePageRange2 = t->ulCodePageRange2();
        // Names are derived from the first range word only; the second is kept as a raw number.
        o.codePages = codePageNames(o.ulCodePageRange1);
    }
    // When these fields are absent they keep 0, which a reader of the report cannot tell from a
    // stored 0.
    if (t->hasVersion2Fields()) {
        o.sxHeight = t->sxHeight();
        o.sCapHeight = t->sCapHeight();
        o.usDefaultChar = t->usDefaultChar();
        o.usBreakChar = t->usBreakChar();
        o.usMaxContext = t->usMaxContext();
    }
}

// Returns a pointer into the report, valid as long as the report lives, or null for a name ID that
// has no field of its own. Such names still reach the nameRecords list.
std::string* nameField(FontInspectorReport& r, uint16_t nameId)
{
    switch (nameId) {
    case NameId::Copyright: return &r.copyright;
    case NameId::Family: return &r.family;
    case NameId::Subfamily: return &r.subfamily;
    case NameId::UniqueId: return &r.uniqueId;
    case NameId::FullName: return &r.fullName;
    case NameId::Version: return &r.version;
    case NameId::PostScriptName: return &r.postscriptName;
    case NameId::Trademark: return &r.trademark;
    case NameId::Manufacturer: return &r.manufacturer;
    case NameId::Designer: return &r.designer;
    case NameId::Description: return &r.description;
    case NameId::VendorUrl: return &r.vendorUrl;
    case NameId::DesignerUrl: return &r.designerUrl;
    case NameId::License: return &r.license;
    case NameId::LicenseUrl: return &r.licenseUrl;
    case NameId::TypographicFamily: return &r.typographicFamily;
    case NameId::TypographicSubfamily: return &r.typographicSubfamily;
    default: return nullptr;
    }
}

void readNames(const Inspection& in)
{
    FontInspectorReport& r = in.report;
    const auto bytes = in.font.readTable(makeTag("name"));
    if (!bytes)
        return;
    forEachNameRecord(ByteReader(*bytes), [&r](const NameRecordView& rec) {
        std::string text = decodeNameString(rec.bytes.data(), rec.bytes.size(), rec.platformId, rec.encodingId);
        // Text that decodes to nothing is dropped altogether, so it can neither blank a field that
        // is already filled nor add an empty row to the list.
        if (text.empty())
            return;
        // Several records can carry the same name ID. nameTextReplaces decides, from the current
        // text and the new record's platform, whether the later one takes over the field; the list
        // below receives both.
        if (std::string* field = nameField(r, rec.nameId); field && nameTextReplaces(*field, rec.platformId))
            *field = text;
        // The text is moved into the list here, so the copy into the field has to come first.
        r.nameRecords.push_back(InspectorNameRecord{rec.nameId, nameIdLabel(rec.nameId), rec.platformId,
                                                    namePlatformName(rec.platformId), rec.encodingId,
                                                    rec.languageId, languageName(rec.languageId), std::move(text)});
    });
}

void completeNames(FontInspectorReport& r)
{
    // Listed in order of preference. With "Foo" as typographic family and "Foo Light" as family,
    // the report's family becomes "Foo"; the original string is still found in nameRecords.
    const std::string candidates[] = {cleanNameString(r.typographicFamily), cleanNameString(r.family),
                                      cleanNameString(r.fullName)};
    // Last resort when no candidate holds a meaningful character: the file name, extension
    // included.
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
    // Built from the family and subfamily settled just above, so these steps cannot change places.
    // Family "Foo" without a subfamily gives "Foo Regular".
    if (r.fullName.empty() || !hasMeaningfulChar(cleanNameString(r.fullName)))
        r.fullName = r.family + " " + r.subfamily;
    // Comes last so that it picks up the completed full name, spaces included.
    if (r.postscriptName.empty())
        r.postscriptName = r.fullName;
}

void readCmap(const Inspection& in)
{
    const auto bytes = in.font.readTable(makeTag("cmap"));
    const auto cmap = bytes ? CmapTable::from(ByteReader(*bytes)) : std::nullopt;
    if (!cmap)
        return;
    const uint32_t count = std::min<uint32_t>(cmap->numTables(), kMaxCmapRecords);
    for (uint32_t i = 0; i < count; ++i) {
        const auto record = cmap->encodingRecord(i);
        // An unreadable record ends the loop, whereas a bad subtable skips just its own record.
        if (!record)
            break;
        // A record whose subtable lies outside the table is passed over.
        const auto format = cmap->subtableFormat(*record);
        if (!format)
            continue;
        in.report.cmapSubtables.push_back(InspectorCmapSubtable{record->platformId, cmapPlatformName(record->platformId),
                                                                record->encodingId, *format});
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
        // A feature marked "BOTH" goes into each of the two lists.
        if (f.table == "GSUB" || f.table == "BOTH")
            r.gsubFeatures.push_back(f.tag);
        if (f.table == "GPOS" || f.table == "BOTH")
            r.gposFeatures.push_back(f.tag);
    }
    for (auto* list : {&r.gsubFeatures, &r.gposFeatures}) {
        // unique removes only neighbouring repeats, so the list must be sorted first: kern, liga,
        // kern becomes kern, kern, liga and then kern, liga.
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
}

void readVariationSummary(const std::string& path, FontInspectorReport& r)
{
    VariableFontData data;
    // Returning here does not clear isVariable, which an fvar record in the directory may already
    // have set.
    if (!extractVariableFontData(path, data) || !data.isVariable)
        return;
    r.isVariable = true;
    r.axisCount = uint32_t(data.axes.size());
    r.instanceCount = uint32_t(data.instances.size());
}

bool inspect(const std::string& key, FontInspectorReport& report)
{
    // A reused record would otherwise keep lists from an earlier file.
    report = FontInspectorReport{};
    // A collection face's key names the file and the face to report.
    const FaceKeyParts parts = splitFaceKey(key);
    const std::string& path = parts.path;
    const auto size = FontFileStream::fileSize(path);
    // Both bounds are inclusive. The lower one is the 12-byte header, without which there is no
    // directory to read.
    if (!size || *size < 12 || *size > kMaxInspectedFileSize) {
        Logger::getInstance().log("ERROR", "extractFontInspectorReport: Invalid file or size for " + path);
        return false;
    }
    StreamedFontFile opened{FontFileStream(path), *size, {}};
    if (!opened.file.isOpen()) {
        Logger::getInstance().log("ERROR", "extractFontInspectorReport: Unable to open file: " + path);
        return false;
    }
    auto face = openSfntFace(opened.file, opened.size, parts.faceIndex);
    // Nothing is logged here, and the report still holds only its defaults, because the file facts
    // are filled in below.
    if (!face)
        return false;
    opened.face = std::move(*face);
    const StreamedFontFile* font = &opened;
    report.filePath = path;
    report.fileName = lastPathComponent(path);
    report.fileSize = *size;

    const SfntKindWording kind = sfntKindWording(font->face.sfntVersion);
    report.sfntVersion = kind.sfntVersion;
    report.format = kind.format;
    report.outlineType = kind.outlineType;
    // Entries keep directory order, and each one is listed even if the reader for its table later
    // gives up.
    for (const SfntTableRecord& r : font->face.tables) {
        const std::string text = sfntTagText(r.tag);
        report.tables.push_back(
            InspectorTableEntry{text, describeSfntTable(text), r.checkSum, r.offset, r.length, sfntTableGroup(text)});
        noteTableFlags(r.tag, report);
    }

    const Inspection in{*font, report};
    readHead(in);
    readHhea(in);
    readMaxp(in);
    readOs2(in);
    readNames(in);
    completeNames(report);
    readCmap(in);
    readLayoutSummary(path, report);
    readVariationSummary(key, report);
    return true;
}

}  // namespace

std::string formatHeadDate(int64_t secondsSince1904)
{
    // Catches the unset value 0 and also keeps the subtraction below from overflowing on extreme
    // negative dates.
    if (secondsSince1904 <= 0)
        return "-";
    const int64_t unixSeconds = secondsSince1904 - kSecondsFrom1904To1970;
    // Both ends are allowed: 2082844800 gives "1970-01-01 00:00:00 UTC", and one second less gives
    // "-".
    if (unixSeconds < 0 || unixSeconds > kSecondsFrom1970To2100)
        return "-";
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    // gmtime_r writes into the local variable rather than a shared buffer, so concurrent calls do
    // not disturb each other.
    if (!gmtime_r(&t, &utc))
        return "-";
    char buf[40];
    // A result of 0 means the text did not fit and the buffer's content is unspecified, so it must
    // not be returned.
    if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &utc) == 0)
        return "-";
    return buf;
}

bool extractFontInspectorReport(const std::string& path, FontInspectorReport& report)
{
    // Exceptions from the readers, such as a failed allocation, end here as a log line and false.
    // The report may then be partly filled.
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
