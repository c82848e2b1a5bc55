/*
 * Turns the bytes of a font file into FontInfo records, one per face. Entry points that take a
 * path load it through LoadedFontFile, and parseBuffer then fills the record table by table. A
 * WOFF or WOFF2 file is first unwrapped to its sfnt, which goes back through parseBuffer. The
 * order inside parseBuffer matters: scripts, source and licence category are worked out from
 * fields that earlier steps set. Large files may be loaded in parts with the rest reading as
 * zeros, so a parser step may use only bytes the loader fetches.
 */
#include "fontfile/FontFileParser.h"

#include "fontfile/FaceKey.h"
#include "fontfile/CollectionFaceParser.h"

#include "fontfile/ByteReader.h"
#include "fontfile/FontPropertyExtractor.h"
#include "fontfile/LicenseClassifier.h"
#include "fontfile/NameDecoding.h"
#include "fontfile/OutlineTest.h"
#include "fontfile/SampleTexts.h"
#include "fontfile/ScriptDetection.h"
#include "fontfile/SfntFace.h"
#include "fontfile/SfntTables.h"
#include "fontfile/SfntViews.h"
#include "fontfile/WebFontDecoder.h"
#include "platform/AsciiText.h"
#include "platform/Logger.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

namespace Kernova {
namespace {

// This limit and the next equal what the loader's wantedBytes fetches for `loca` (512u << 10) and
// `cmap` (4u << 20). Raising one here alone would feed the zeros of a partly loaded file to the
// outline test or the character map probe.
constexpr uint64_t kMaxLocaBytes = 524288;      // 512 KiB of loca feed the outline test
constexpr uint64_t kMaxCmapBytes = 4194304;     // 4 MiB of cmap are probed

// Number of documents in an SVG table's document list; 0 when unreadable.
// Only the header and the count are looked at: the documents themselves may
// not have been loaded.
uint16_t svgDocumentCount(const ByteReader& file, const SfntTableRecord& r)
{
    const auto header = SvgHeader::from(file.tail(r.offset));
    // The view above runs to the end of the file, not of the table, so the table's own length is
    // checked here. The two count bytes must fit too: a list at offset 10 needs a length of at
    // least 12. The sum is 64-bit because a 32-bit offset near its maximum would wrap and pass.
    if (!header || r.length < 10 || header->documentListOffset() == 0
        || uint64_t(header->documentListOffset()) + 2 > r.length)
        return 0;
    return header->documentCount().value_or(0);
}

// An empty string means the name is absent or could not be decoded; the fallbacks in applyNames
// treat both alike.
struct NameSlots {
    std::array<std::string, NameId::TypographicSubfamily + 1> text;  // indexed by name ID; 15 stays empty
};

void readNameTable(const ByteReader& table, NameSlots& slots)
{
    forEachNameRecord(table, [&slots](const NameRecordView& r) {
        // Besides skipping the reserved ID, this keeps the index into `slots.text` in range, since
        // a record may carry any 16-bit name ID.
        if (r.nameId == NameId::Reserved || r.nameId > NameId::TypographicSubfamily)
            return;
        std::string text = decodeNameString(r.bytes.data(), r.bytes.size(), r.platformId, r.encodingId);
        // Skipped before the platform rule is applied, so an empty record cannot wipe out a usable
        // text stored earlier.
        if (text.empty())
            return;
        // A Windows-platform record replaces a text from another platform;
        // of several Windows records for one ID the last one wins.
        if (nameTextReplaces(slots.text[r.nameId], r.platformId))
            slots.text[r.nameId] = std::move(text);
    });
}

// Fills the name fields, falling back where a name is missing. The family comes from the
// typographic family, then the family, then the full name, then the file name, so `info.fileName`
// must be set before the call.
void applyNames(const NameSlots& slots, FontInfo& info)
{
    const auto& s = slots.text;
    using namespace NameId;
    const std::string t16 = cleanNameString(s[TypographicFamily]);
    const std::string t1 = cleanNameString(s[Family]);
    const std::string t4 = cleanNameString(s[FullName]);

    if (hasMeaningfulChar(t16))
        info.familyName = t16;
    else if (hasMeaningfulChar(t1))
        info.familyName = t1;
    else if (hasMeaningfulChar(t4))
        info.familyName = t4;
    else {
        // Only the last extension is cut: "Foo.v2.ttf" gives "Foo.v2". For a file named ".ttf"
        // nothing stands before the dot, and the fixed name below covers a result that ends up
        // empty.
        const auto dot = info.fileName.rfind('.');
        info.familyName = cleanNameString(dot == std::string::npos ? info.fileName : info.fileName.substr(0, dot));
        if (info.familyName.empty())
            info.familyName = "Unnamed Font";
    }

    // The order of these three lines counts: the full name may be built from the style, and the
    // PostScript name may fall back to the full name. Family "Foo" with no other names gives style
    // "Regular", then "Foo Regular" for both.
    info.styleName = !s[TypographicSubfamily].empty() ? s[TypographicSubfamily]
                   : (!s[Subfamily].empty() ? s[Subfamily] : "Regular");
    info.fullName = !t4.empty() ? t4 : info.familyName + " " + info.styleName;
    info.postscriptName = !s[PostScriptName].empty() ? s[PostScriptName] : info.fullName;
    info.copyright = s[Copyright];
    info.uniqueId = s[UniqueId];
    info.version = s[Version];
    info.trademark = s[Trademark];
    info.foundry = s[Manufacturer];
    info.designer = s[Designer];
    info.description = s[Description];
    info.vendorUrl = s[VendorUrl];
    info.designerUrl = s[DesignerUrl];
    info.license = s[License];
    info.licenseUrl = s[LicenseUrl];
    info.preferredSubfamily = s[TypographicSubfamily];
    // Left empty when the typographic family has no meaningful character, even though `familyName`
    // then holds a fallback.
    info.preferredFamily = hasMeaningfulChar(t16) ? t16 : std::string();
}

// Consulted when the glyph count is 0, to tell a face that still carries glyph data from one
// without it. Of the bitmap tables CBDT and sbix count, EBDT does not.
bool hasGlyphTable(const std::vector<SfntTableRecord>& records)
{
    for (const auto& r : records)
        if (r.tag == makeTag("glyf") || r.tag == makeTag("CFF ") || r.tag == makeTag("CFF2") || r.tag == makeTag("CBDT")
            || r.tag == makeTag("sbix") || r.tag == makeTag("COLR") || isSvgTag(r.tag))
            return true;
    return false;
}

// Declared ahead because the calls form a loop: parseBuffer hands a web font to parseWebFont,
// which comes back here with the unwrapped sfnt.
bool parseBuffer(const std::string& path, std::span<const uint8_t> bytes, FontInfo& info, uint32_t faceIndex = 0);

// Face `faceIndex` of the sfnt a WOFF or WOFF2 file carries; the record keeps
// the web font's own size and format.
bool parseUnwrappedFace(const std::string& path, uint64_t webFileSize, WebFontFormat format,
                        std::span<const uint8_t> sfnt, FontInfo& info, uint32_t faceIndex)
{
    if (!parseBuffer(path, sfnt, info, faceIndex))
        return false;
    // Set after the parse, because parseBuffer has just stored the size and format of the
    // unwrapped sfnt in the same fields.
    info.fileSize = static_cast<int64_t>(webFileSize);
    info.format = format == WebFontFormat::Woff ? "WOFF" : "WOFF2";
    return true;
}

// Failure shows as an empty `sfnt`; the warning is already logged here, so callers only test for
// it and return.
UnwrappedWebFont unwrapLogged(const std::string& path, std::span<const uint8_t> bytes)
{
    UnwrappedWebFont font = unwrapWebFont(bytes);
    if (font.sfnt.empty())
        Logger::getInstance().log("WARN", "Skipping web font " + path + ": " + font.error);
    return font;
}

bool parseWebFont(const std::string& path, std::span<const uint8_t> bytes, WebFontFormat format, FontInfo& info,
                  uint32_t faceIndex)
{
    // `font` owns the bytes that the span passed on below points into, so it has to live until the
    // parse returns.
    const UnwrappedWebFont font = unwrapLogged(path, bytes);
    return !font.sfnt.empty() && parseUnwrappedFace(path, bytes.size(), format, font.sfnt, info, faceIndex);
}

// Fills `info` in place on top of what the caller put there; isAdobe, isCreativeCloud and isSystem
// are read from it, not detected here. When the result is false, `info` may be partly filled and
// should be dropped.
bool parseBuffer(const std::string& path, std::span<const uint8_t> bytes, FontInfo& info, uint32_t faceIndex)
{
    if (const WebFontFormat format = webFontFormatOf(bytes); format != WebFontFormat::None)
        return parseWebFont(path, bytes, format, info, faceIndex);

    const ByteReader file(bytes);
    const uint64_t fileSize = bytes.size();
    info.fileSize = static_cast<int64_t>(fileSize);
    // A collection's faces after the first are keyed by path and face.
    info.filePath = makeFaceKey(path, faceIndex);
    const auto slash = path.rfind('/');
    info.fileName = slash == std::string::npos ? path : path.substr(slash + 1);

    const auto face = openSfntFace(bytes, faceIndex);
    if (!face)
        return false;
    // The collection test comes first, so a face in a collection is "TTC" whichever outline format
    // its own version tag names. Outside a collection, an unlisted version tag is refused.
    if (face->inCollection)
        info.format = "TTC";
    else if (face->sfntVersion == kSfntVersionTrueType || face->sfntVersion == makeTag("true"))
        info.format = "TTF";
    else if (face->sfntVersion == makeTag("OTTO"))
        info.format = "OTF";
    else
        return false;
    const std::vector<SfntTableRecord>& records = face->tables;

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
            // Depends on table order: a palette is listed only if an earlier table already made
            // the face a colour font. In a directory sorted by tag, as OpenType asks, COLR comes
            // before CPAL.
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
            // CBDT and CBLC both reach this branch, so the test also keeps the second one from
            // writing again. A format listed earlier stays as it is.
            if (info.colorType.empty())
                info.colorType = "CBDT";
        } else if (r.tag == makeTag("sbix")) {
            info.isColor = true;
            info.isBitmap = true;
            if (info.colorType.empty())
                info.colorType = "SBIX";
        } else if (r.tag == makeTag("EBDT") || r.tag == makeTag("EBLC") || r.tag == makeTag("bhed")) {
            // These tables hold bitmaps without colour, so `isColor` is left alone.
            info.isBitmap = true;
        }
    }

    if (const auto table = face->table(file, makeTag("maxp")))
        if (const auto maxp = MaxpTable::from(*table))
            info.glyphCount = maxp->numGlyphs();

    // The header of a `name` table takes 6 bytes. For a missing or shorter table applyNames does
    // not run, and `familyName` keeps the caller's value, which the check further down rejects if
    // empty.
    if (const auto table = face->table(file, makeTag("name")); table && table->size() >= 6) {
        NameSlots slots;
        readNameTable(*table, slots);
        applyNames(slots, info);
    }

    std::optional<std::array<uint32_t, 4>> unicodeRanges;
    if (const auto table = face->table(file, makeTag("OS/2"))) {
        // Asks only for the bytes up to the end of the Unicode ranges, so short early versions of
        // the table still serve. If even those are missing, `fsType` keeps its earlier value and
        // no scripts are declared.
        if (const auto os2 = Os2Table::from(*table, Os2Table::kUnicodeRangesEnd)) {
            info.fsType = os2->fsType();
            unicodeRanges = std::array<uint32_t, 4>{os2->ulUnicodeRange(0), os2->ulUnicodeRange(1),
                                                    os2->ulUnicodeRange(2), os2->ulUnicodeRange(3)};
        }
    }

    // Gathered before the character map is probed, because the probe takes it as input.
    // `indexToLocFormat` from `head` tells whether `loca` holds 16-bit or 32-bit offsets, so the
    // two belong together.
    OutlineTest outlines;
    if (const auto table = face->table(file, makeTag("head")))
        if (const auto head = HeadTable::from(*table))
            outlines.indexToLocFormat = head->indexToLocFormat();
    if (const auto table = face->table(file, makeTag("loca")); table && table->size() != 0)
        outlines.loca = table->bytes().first(std::min<uint64_t>(table->size(), kMaxLocaBytes));

    // Writing systems: the declared Unicode ranges checked against the character map.
    const std::vector<std::string> rangeScripts =
        unicodeRanges ? unicodeRangeScripts(*unicodeRanges) : std::vector<std::string>{};
    ScriptCoverage coverage;
    if (const auto table = face->table(file, makeTag("cmap")); table && table->size() >= 5) {
        const ByteReader cmap(table->bytes().first(std::min<uint64_t>(table->size(), kMaxCmapBytes)));
        coverage = probeCharacterMap(cmap, outlines);
    }
    // These steps need the final glyph count and family name, and the script list and sample text
    // need the primary script, so they follow `maxp` and `name` and keep this order.
    info.casing = casingFor(coverage);
    info.primaryScript = choosePrimaryScript(coverage, rangeScripts, info.glyphCount, info.familyName);
    info.scripts = buildScriptList(coverage, rangeScripts, info.glyphCount, info.primaryScript);
    info.nativeSampleText = sampleTextForScript(info.primaryScript);

    if (info.glyphCount == 0 || info.familyName.empty()) {
        // A count of 0 alone is not fatal: a face with a `glyf` table but no readable `maxp` is
        // kept, while one with no glyph table either is rejected.
        if (info.glyphCount == 0 && !hasGlyphTable(records)) {
            Logger::getInstance().log("WARN", "Rejecting corrupt font (0 glyphs / missing glyph tables): " + path);
            return false;
        }
        // applyNames ends in a fixed name, so this catches faces for which it did not run and
        // whose caller gave no family name.
        if (info.familyName.empty()) {
            Logger::getInstance().log("WARN",
                                      "Rejecting corrupt font (missing or unparseable name table): " + path);
            return false;
        }
    }

    // The first match wins: a font flagged both Adobe and system is "adobe". The path is looked at
    // only when no flag is set, and a face key's suffix does no harm there because the last path
    // component is ignored.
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

    // Runs after `source` is settled, since two of its arguments are derived from it.
    info.licenseCategory = classifyLicenseCategory(info.license, info.licenseUrl, info.copyright,
                                                   info.source == "google", info.source == "adobe", info.fsType);

    FontProperties properties;
    // A failure here does not fail the parse; the record keeps the property values it came with.
    if (FontPropertyExtractor::extractFromMemory(bytes.data(), bytes.size(), properties, faceIndex)) {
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

// Reads the whole file whatever its size: a `sparseAbove` of UINT64_MAX turns partial loading off,
// so no byte is a zero filler. The bytes are copied because the loader's memory returns to the
// shared pool when `file` goes. `buffer` stays empty unless the result is Ok.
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
    // 12 bytes is the size of an sfnt header, so a shorter file cannot be a font.
    return readFontFileBytes(path, buffer, 12) == FileLoad::Ok;
}

// Decides whether a COLR table gives real colour or only redraws glyphs in one. A version 0 table
// counts as colour when some base glyph has more than one layer, or some layer uses a palette
// entry other than 0 and 0xFFFF.
bool colrHasColorLayers(const uint8_t* data, std::size_t fileSize, uint32_t tableOffset, uint32_t tableLength)
{
    // 14 bytes is the version 0 header. The sum is 64-bit, so an offset near 2^32 fails the test
    // instead of wrapping round.
    if (!data || tableLength < 14 || uint64_t(tableOffset) + 14 > fileSize)
        return false;
    const ByteReader file(std::span<const uint8_t>(data, fileSize));
    const uint64_t t = tableOffset;
    const auto header = ColrHeader::from(file.tail(t));
    if (!header)
        return false;
    // Later versions count as colour without a scan; the arrays walked below are those of version
    // 0.
    if (header->version() != 0)
        return true;
    const uint16_t baseCount = header->numBaseGlyphRecords();
    const uint32_t baseOffset = header->baseGlyphRecordsOffset();
    const uint32_t layerOffset = header->layerRecordsOffset();
    const uint16_t layerCount = header->numLayerRecords();
    if (baseCount == 0 || layerCount == 0)
        return false;
    // 64-bit positions: an array offset near 2^32 ends the scan.
    for (uint32_t i = 0; i < baseCount; ++i) {
        // A base glyph record is 6 bytes with its layer count at byte 4: with the array at 14,
        // record 2 is read at 14 + 12 + 4 = 30 from the table start. An unreadable record ends
        // only this loop; the layers are still scanned.
        const auto layers = file.u16(t + baseOffset + 6ull * i + 4);
        if (!layers)
            break;
        if (*layers > 1)
            return true;
    }
    for (uint32_t i = 0; i < layerCount; ++i) {
        // A layer record is 4 bytes, glyph first and palette index at byte 2.
        const auto palette = file.u16(t + layerOffset + 4ull * i + 2);
        if (!palette)
            break;
        // 0xFFFF stands for the text colour, not a palette entry, so it does not make a layer
        // coloured.
        if (*palette != 0 && *palette != 0xFFFF)
            return true;
    }
    return false;
}

// True when a folder on the path has exactly this name, in any ASCII case.
// "/a/GoogleFontsCache/x.ttf" is checked as "", "a", then "GoogleFontsCache", which matches;
// "/a/googlefontscache" does not, as its last component counts as a file.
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
                   // Only the path's character is lowered, so `kFolder` has to stay in lower case.
                   return Text::lowerAscii(a) == b;
               }))
            return true;
        start = end + 1;
    }
    return false;
}

// Parses the first face from bytes the caller holds. `path` is not opened; it supplies the file
// name, the record's key and the source test. Exceptions end here as a warning and false.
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
        // `path` may be a face key: the file part is loaded and the index picks the face.
        // parseBuffer then builds the key again for `info.filePath`.
        const FaceKeyParts key = splitFaceKey(path);
        LoadedFontFile file;
        if (file.load(key.path, 12, kMaxFontFileBytes) != FileLoad::Ok)
            return false;
        return parseBuffer(key.path, file.bytes(), info, key.faceIndex);
    } catch (const std::exception& e) {
        Logger::getInstance().log("WARN", "Exception in parseFontFile for " + path + ": " + e.what());
    } catch (...) {
        Logger::getInstance().log("WARN", "Unknown exception in parseFontFile for " + path);
    }
    return false;
}

}  // namespace Kernova

namespace Kernova {

// Appends a record for each face that parses. The result tests the whole vector, so it speaks for
// this file only if `faces` comes in empty. After an exception the result is false, though faces
// added before it remain.
bool parseFontFaces(const std::string& path, const FontInfo& defaults, std::vector<FontInfo>& faces)
{
    try {
        LoadedFontFile file;
        if (file.load(path, 12, kMaxFontFileBytes) != FileLoad::Ok)
            return false;
        // A web font is unwrapped once for all the faces it carries.
        const WebFontFormat webFormat = webFontFormatOf(file.bytes());
        // Declared outside the branch because `sfnt` below points into it for the whole loop.
        UnwrappedWebFont unwrapped;
        if (webFormat != WebFontFormat::None) {
            unwrapped = unwrapLogged(path, file.bytes());
            if (unwrapped.sfnt.empty())
                return false;
        }
        const std::span<const uint8_t> sfnt =
            webFormat == WebFontFormat::None ? file.bytes() : std::span<const uint8_t>(unwrapped.sfnt);
        // If the first face cannot be opened, the count falls to 1 and parseBuffer refuses that
        // face itself.
        const auto first = openSfntFace(sfnt, 0);
        // Faces after the first are keyed "<path>#N", which names a face
        // only for a collection's own extension.
        const uint32_t count = first && first->inCollection && hasCollectionExtension(path)
                                   ? std::min(first->faceCount, kMaxCollectionFaces)
                                   : 1;
        for (uint32_t index = 0; index < count; ++index) {
            // Each face starts from a fresh copy of the defaults, because parseBuffer sets flags
            // such as `isColor` without clearing them; a shared record would carry them to the
            // next face.
            FontInfo info = defaults;
            const bool parsed = webFormat == WebFontFormat::None
                                    ? parseBuffer(path, sfnt, info, index)
                                    : parseUnwrappedFace(path, file.bytes().size(), webFormat, sfnt, info, index);
            // A face that fails is left out without stopping the others, so a collection with one
            // bad face still yields the rest.
            if (parsed)
                faces.push_back(std::move(info));
        }
        return !faces.empty();
    } catch (const std::exception& e) {
        Logger::getInstance().log("WARN", "Exception in parseFontFaces for " + path + ": " + e.what());
    } catch (...) {
        Logger::getInstance().log("WARN", "Unknown exception in parseFontFaces for " + path);
    }
    return false;
}

}  // namespace Kernova
