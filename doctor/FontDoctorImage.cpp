/*
 * Reads a font image held in memory, judges its condition and repairs it in place; no file is
 * opened or written here. readSfntImage takes over the bytes and fills a scan with the first
 * face's table directory and names, and both examineImage and healImage need a scan that it
 * accepted. examineImage looks for fatal damage first, then asks FreeType, and only for a font
 * that passes both goes on to the repairable faults. healImage edits the scan's bytes without
 * changing their number, so the offsets in the directory stay valid. Those offsets count from the
 * start of the file, in a collection too.
 */
#include "doctor/FontDoctorImage.h"

#include "fontfile/ByteReader.h"
#include "fontfile/SfntFace.h"
#include "fontfile/SfntViews.h"
#include "platform/Logger.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kernova::FontDoctorEngine {

namespace {

constexpr uint32_t kTagWoff2 = makeTag("wOF2");
constexpr uint32_t kTagWoff = makeTag("wOFF");
constexpr uint32_t kTagCollection = makeTag("ttcf");
constexpr uint32_t kTagTrueTypeVersion = 0x00010000;
constexpr uint32_t kTagTrue = makeTag("true");
constexpr uint32_t kTagOtto = makeTag("OTTO");
constexpr uint32_t kTagTyp1 = makeTag("typ1");
// What a whole font file sums to once the adjustment in head is filled in; healImage subtracts the
// file's sum from it.
constexpr uint32_t kChecksumMagic = 0xB1B0AFBA;
// This and the next two are byte positions inside the head table, to be added to the table's own
// offset when writing to the image.
constexpr uint64_t kHeadAdjustmentOffset = 8;
constexpr uint64_t kHeadBoxOffset = 36;  // xMin, yMin, xMax, yMax
// The field holds 0 when loca stores 16-bit offsets and 1 when it stores 32-bit ones.
constexpr uint64_t kHeadLocFormatOffset = 50;

// Eight digits and the terminator fill the nine characters exactly; 0x1A2B becomes "00001A2B".
std::string hex8(uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// A table's bytes when it lies wholly inside the image.
std::optional<ByteReader> tableBytes(const ByteReader& image, const SfntTableEntry& entry)
{
    return image.sub(entry.offset, entry.length);
}

// Tags are four characters long, so a short one such as "CFF " must be asked for with its trailing
// space. The pointer leads into the scan's map and is good only as long as that map is.
const SfntTableEntry* findTable(const SfntHeaderScan& scan, const char* tag)
{
    const auto it = scan.tables.find(tag);
    return it == scan.tables.end() ? nullptr : &it->second;
}

bool liesInside(const SfntHeaderScan& scan, const SfntTableEntry& entry)
{
    // Widened before adding: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits and
    // seem to lie inside.
    return uint64_t(entry.offset) + entry.length <= scan.bytes.size();
}

// The directory's tables in directory order (the map keeps one per tag).
std::vector<const SfntTableEntry*> inDirectoryOrder(const SfntHeaderScan& scan)
{
    std::vector<const SfntTableEntry*> entries;
    entries.reserve(scan.tables.size());
    for (const auto& [tag, entry] : scan.tables)
        entries.push_back(&entry);
    // The map has no order of its own; sorting by directory position gives the findings the same
    // order on each run.
    std::sort(entries.begin(), entries.end(),
              [](const SfntTableEntry* a, const SfntTableEntry* b) { return a->index < b->index; });
    return entries;
}

// A name string as text: UTF-16BE for the Unicode and Windows platforms, of
// which only plain ASCII characters are kept; raw bytes otherwise.
std::string nameText(const NameTable::Record& record)
{
    std::string text;
    if (record.platformId == PlatformId::Unicode || record.platformId == PlatformId::Windows) {
        // An odd last byte is ignored. The bytes 00 41 00 E9 yield "A", because E9 lies above the
        // ASCII range.
        for (std::size_t i = 0; i + 1 < record.bytes.size(); i += 2) {
            const uint8_t high = record.bytes[i];
            const uint8_t low = record.bytes[i + 1];
            if (high == 0 && low >= 1 && low <= 127)
                text.push_back(char(low));
        }
    } else {
        text.assign(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
    }
    return text;
}

// Needs scan.tables to be filled. A missing or unreadable name table leaves both names empty,
// which is not an error here.
void readNames(const ByteReader& image, SfntHeaderScan& scan)
{
    const SfntTableEntry* entry = findTable(scan, "name");
    if (!entry)
        return;
    const auto bytes = tableBytes(image, *entry);
    const auto names = bytes ? NameTable::from(*bytes) : std::nullopt;
    if (!names)
        return;
    names->forEach([&](const NameTable::Record& record) {
        std::string* target = record.nameId == NameId::Family           ? &scan.familyName
                            : record.nameId == NameId::PostScriptName ? &scan.postScriptName
                                                                        : nullptr;
        // The first record that yields any text wins. One whose characters are all outside ASCII
        // decodes to an empty string and leaves the place to the next record.
        if (target && target->empty())
            *target = nameText(record);
    });
}

// Refuses the ten PostScript delimiters listed and whatever lies outside 0x21 to 0x7E, which
// covers the space, control characters and bytes from 0x7F up. checkPostScriptName and healImage
// share it, so both apply the same character rule.
bool isProhibitedPostScriptByte(uint8_t c)
{
    switch (c) {
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
        return true;
    default:
        return c < 0x21 || c > 0x7E;
    }
}

void addOnce(std::vector<std::string>& list, const std::string& text)
{
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(text);
}

// Writes big-endian, the byte order of font files. A value that does not fit is not written at
// all.
void putU32(FontImageBytes& bytes, uint64_t offset, uint32_t value)
{
    // Compared by subtraction, so a huge offset cannot wrap round: with 10 bytes and offset 7 only
    // 3 are left and nothing is written.
    if (offset > bytes.size() || bytes.size() - offset < 4)
        return;
    bytes[offset] = uint8_t(value >> 24);
    bytes[offset + 1] = uint8_t(value >> 16);
    bytes[offset + 2] = uint8_t(value >> 8);
    bytes[offset + 3] = uint8_t(value);
}

void putI16(FontImageBytes& bytes, uint64_t offset, int16_t value)
{
    if (offset > bytes.size() || bytes.size() - offset < 2)
        return;
    // Converted to unsigned before the shift, so a negative value keeps its two's complement
    // bytes: -2 is written as FF FE.
    bytes[offset] = uint8_t(uint16_t(value) >> 8);
    bytes[offset + 1] = uint8_t(uint16_t(value));
}

// One FreeType library per thread, kept for the thread's life: opening a face
// is then the only cost of the check.
struct ThreadFreeType {
    // Null when FreeType could not be started; the destructor then has nothing to release.
    FT_Library library = nullptr;
    ThreadFreeType()
    {
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~ThreadFreeType()
    {
        if (library)
            FT_Done_FreeType(library);
    }
};

}  // namespace

// Worked example: 00 01 00 02 03 is the word 0x00010002 and a last word padded to 0x03000000,
// together 0x03010002. By position the sums are 3, 1, 0 and 2, which the final shifts put together
// to the same value.
uint32_t tableChecksum(const uint8_t* data, std::size_t length)
{
    if (!data)
        return 0;
    // The sum of big-endian words, modulo 2^32, is the sum over the bytes at
    // each of the four positions in a word, shifted into place: sums[k] adds
    // the bytes at position k. Only their low bits count (the low 8 of the
    // first, 16 of the second, 24 of the third), so the sums may wrap.
    uint32_t sums[4] = {0, 0, 0, 0};
    // Bytes that form complete words: a length of 10 gives 8, and the last two bytes are added as
    // the padded word.
    const std::size_t whole = length / 4 * 4;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time in 16-bit lanes: the even bytes of each word
    // (positions 0 and 2) in one register, the odd (1 and 3) in another. A
    // lane holds at most 256 bytes of 255 before it is widened into 32-bit
    // lanes, so it never overflows.
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i lowHalves = _mm_set1_epi32(0x0000FFFF);
    __m128i wide[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    // A length of 40 gives two vectors, or 32 bytes; the two words after them are left to the
    // plain loop.
    const std::size_t vectors = length / 16;
    for (std::size_t done = 0; done < vectors;) {
        // 256 times 255 is 65280, which still fits a 16-bit lane's 65535; a larger block size
        // could overflow it.
        const std::size_t block = std::min<std::size_t>(vectors - done, 256);
        // The narrow sums start again from zero for each block, since the previous block has
        // already been added to `wide`.
        __m128i even = _mm_setzero_si128(), odd = _mm_setzero_si128();
        for (std::size_t v = 0; v < block; ++v) {
            // An unaligned load, because a table may start at any address within the image.
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * (done + v)));
            even = _mm_add_epi16(even, _mm_and_si128(x, lowBytes));
            odd = _mm_add_epi16(odd, _mm_and_si128(_mm_srli_epi16(x, 8), lowBytes));
        }
        // Little-endian lanes: byte 0 of a word is the low half of "even",
        // byte 2 its high half; bytes 1 and 3 likewise in "odd".
        wide[0] = _mm_add_epi32(wide[0], _mm_and_si128(even, lowHalves));
        wide[2] = _mm_add_epi32(wide[2], _mm_srli_epi32(even, 16));
        wide[1] = _mm_add_epi32(wide[1], _mm_and_si128(odd, lowHalves));
        wide[3] = _mm_add_epi32(wide[3], _mm_srli_epi32(odd, 16));
        done += block;
    }
    for (int k = 0; k < 4; ++k) {
        // _mm_store_si128 requires a 16-byte aligned target.
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), wide[k]);
        sums[k] = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
    // The plain loop takes over where the vectors stopped. Without SSE2 `i` is still zero and that
    // loop does all the whole words.
    i = vectors * 16;
#endif
    // The whole words left lie inside [data, data + length) by construction.
    for (; i < whole; i += 4) {
        sums[0] += data[i];
        sums[1] += data[i + 1];
        sums[2] += data[i + 2];
        sums[3] += data[i + 3];
    }
    // The last word is padded with zero bytes; the file's padding is not read.
    for (std::size_t k = 0; whole + k < length; ++k)
        sums[k] += data[whole + k];
    // Added rather than or-ed, because a sum can outgrow its byte: 300 in sums[3] adds 0x12C and
    // carries into the position above, as adding the words would.
    return (sums[0] << 24) + (sums[1] << 16) + (sums[2] << 8) + sums[3];
}

// "/a/Sans-Bold.ttf" gives "Sans-Bold". An empty stem, or a path that std::filesystem cannot
// convert, gives the fallback instead of an exception.
std::string pathStem(const std::string& path, const std::string& fallback)
{
    try {
        const std::string stem = std::filesystem::path(path).stem().string();
        return stem.empty() ? fallback : stem;
    } catch (const std::exception&) {
        return fallback;
    }
}

// A collection header holds a tag, a version and a face count of four bytes each, so the first
// face's offset is at byte 12. A plain font has its one face at 0.
uint64_t firstFaceOffset(std::span<const uint8_t> bytes)
{
    const ByteReader image(bytes);
    if (image.u32(0) != kTagCollection)
        return 0;
    return image.u32(12).value_or(0);
}

// Takes the bytes by value and moves them into the scan, which is reset first, so nothing from an
// earlier use remains. The checks run from the outside in: size, signature, collection header,
// face header, directory. Each failure sets `error` and returns false.
bool readSfntImage(FontImageBytes bytes, const std::string& givenPath, SfntHeaderScan& scan,
                   std::string& error)
{
    scan = SfntHeaderScan{};
    // An sfnt header takes 12 bytes.
    if (bytes.size() < 12) {
        error = kTooSmallText;
        return false;
    }
    scan.bytes = std::move(bytes);
    // Made over scan.bytes after the move; the parameter no longer holds the data.
    const ByteReader image(scan.bytes);
    const uint64_t size = image.size();

    const auto first = FaceHeader::at(image, 0);
    if (!first) {
        error = kTooSmallText;
        return false;
    }
    // The first four bytes tell a web font and a collection from a plain font, so they are read
    // before anything else is assumed about the layout.
    const uint32_t tag = first->sfntVersion();
    // Web font tables are compressed, so no directory or names are read and the family name comes
    // from the file name. The scan counts as successful with an empty table map, and examineImage
    // must test isWebFont before looking for tables.
    if (tag == kTagWoff2 || tag == kTagWoff) {
        scan.isWebFont = true;
        scan.webFormat = tag == kTagWoff2 ? "WOFF2" : "WOFF";
        scan.sfntVersion = tag;
        scan.familyName = pathStem(givenPath, "Web Font");
        return true;
    }

    uint64_t face = 0;
    if (tag == kTagCollection) {
        // The collection header and the first face's offset.
        const auto collection = FixedBytes<16>::at(image);
        if (!collection) {
            error = "Truncated TTC collection header.";
            return false;
        }
        const uint32_t faces = collection->u32<8>();
        // Only the first face is examined; the count is checked as a sign that the collection
        // header makes sense.
        if (faces == 0 || faces > kMaxCollectionFaces) {
            error = "Invalid TTC collection: font count out of bounds.";
            return false;
        }
        face = collection->u32<12>();
    }
    // For a plain font `face` is 0 and this is the same header again. For a collection it is the
    // first face's own header, with its own signature.
    const auto header = FaceHeader::at(image, face);
    if (!header) {
        error = "TTC subfont offset beyond file bounds.";
        return false;
    }
    scan.sfntVersion = header->sfntVersion();
    scan.numTables = header->numTables();
    scan.hasTrueTypeOutlines = scan.sfntVersion == kTagTrueTypeVersion || scan.sfntVersion == kTagTrue;
    scan.hasCffOutlines = scan.sfntVersion == kTagOtto;
    // "typ1" is accepted but sets neither outline flag, so the glyf, CFF and loca checks later
    // pass over such a font.
    if (!scan.hasTrueTypeOutlines && !scan.hasCffOutlines && scan.sfntVersion != kTagTyp1) {
        error = "Unrecognized SFNT scaler signature.";
        return false;
    }
    if (scan.numTables == 0 || scan.numTables > kMaxTables) {
        error = "Corrupt table directory: numTables out of valid bounds.";
        return false;
    }
    // Twelve bytes of header and sixteen for each record: a plain font with 20 tables needs 332
    // bytes. The sum is done in 64 bits, so a large face offset cannot wrap.
    if (face + 12 + 16ull * scan.numTables > size) {
        error = "Truncated table directory headers.";
        return false;
    }
    for (uint16_t i = 0; i < scan.numTables; ++i) {
        const auto record = tableRecordAt(image, face, i);
        if (!record)
            break;  // cannot happen after the check above
        SfntTableEntry entry;
        entry.tag = tagText(record->tag);
        entry.checksum = record->checkSum;
        entry.offset = record->offset;
        entry.length = record->length;
        // healImage uses this position to write a new checksum back into the right record.
        entry.index = i;
        // When a tag occurs twice, the later record replaces the earlier one.
        scan.tables[entry.tag] = entry;
    }
    // Comes after the loop because it finds the name table through scan.tables.
    readNames(image, scan);
    if (scan.familyName.empty())
        scan.familyName = pathStem(givenPath, "Unknown Font");
    return true;
}

// Opens face 0 straight from memory. FreeType does not copy the buffer, so the face is closed
// again before returning and nothing keeps pointing at `bytes`.
bool freeTypeOpensFirstFace(std::span<const uint8_t> bytes)
{
    // One library per thread, because an FT_Library must not be used by several threads at once
    // without locking.
    thread_local ThreadFreeType freeType;
    if (!freeType.library)
        return false;
    FT_Face face = nullptr;
    const FT_Error error = FT_New_Memory_Face(freeType.library, bytes.data(), FT_Long(bytes.size()), 0, &face);
    if (face)
        FT_Done_Face(face);
    return error == 0;
}

namespace {

// Tables reaching past the end of what was read.
void checkTableBounds(const std::vector<const SfntTableEntry*>& ordered, uint64_t size, FontDiagnosis& d)
{
    const std::string sizeText = std::to_string(size);
    for (const SfntTableEntry* entry : ordered) {
        // In a file of 1000 bytes, a table at 900 with length 200 ends at 1100 and is reported. A
        // table that ends exactly at the file's size is accepted.
        const uint64_t end = uint64_t(entry->offset) + entry->length;
        if (end <= size)
            continue;
        // One such table is enough to make the font fatal, but the loop goes on so that each gets
        // an issue of its own.
        d.isFatal = true;
        if (entry->tag == "glyf" || entry->tag == "CFF " || entry->tag == "CFF2") {
            d.issues.push_back({"ERR_TRUNCATED_CONTOUR_DATA", "Truncated Contour Data",
                                "The glyph outline vector table ('" + entry->tag + "') declared length ("
                                    + std::to_string(entry->length) + " bytes) extends past physical file size ("
                                    + sizeText
                                    + " bytes). Contour vector coordinates were severed during transmission or "
                                      "export. Vector outline data is permanently lost and cannot be "
                                      "mathematically reconstructed.",
                                "Re-export or re-download the original font file. Automatic repair cannot guess "
                                "missing vector bezier paths."});
            // A font may have more than one outline table cut short; the advice is still listed
            // once.
            addOnce(d.recommendations,
                    "Re-download required: Glyph bezier curves are truncated and permanently lost.");
        } else {
            d.issues.push_back({"ERR_SEVERED_TABLE", "Severed Table Payload: " + entry->tag,
                                "Table '" + entry->tag + "' boundary (" + std::to_string(end)
                                    + ") exceeds file size (" + sizeText + ").",
                                "Re-download or restore file from backup."});
        }
    }
}

// Outlines other than glyf and CFF.
bool hasAlternativeOutlines(const SfntHeaderScan& scan)
{
    // Bitmap strikes (EBDT) are outlines enough: a bitmap-only font such as
    // an .otb terminal font is sound without glyf.
    for (const char* tag : {"CFF ", "CFF2", "sbix", "CBDT", "EBDT", "COLR", "SVG "}) {
        const SfntTableEntry* entry = findTable(scan, tag);
        // An empty table does not count as an outline source.
        if (entry && entry->length != 0)
            return true;
    }
    return false;
}

// A glyf or CFF outline table that is missing or empty, when the font has
// no other outlines.
void checkOutlineTables(const SfntHeaderScan& scan, FontDiagnosis& d)
{
    const SfntTableEntry* glyf = findTable(scan, "glyf");
    const SfntTableEntry* cff = findTable(scan, "CFF ");
    // Which table is required follows from the signature, not from the tables present: glyf for
    // the TrueType versions, CFF for "OTTO".
    if (scan.hasTrueTypeOutlines) {
        if (!glyf || glyf->length == 0) {
            d.isFatal = true;
            d.issues.push_back({"ERR_EMPTY_OUTLINE_TABLE", "Empty Outline Table",
                                "The TrueType 'glyf' outline table is missing or 0 bytes in length. The font "
                                "contains no vector glyph contours or letter drawings. It is an empty SFNT "
                                "shell.",
                                "Font lacks graphic drawings. Re-export font from font creation software with "
                                "glyph outlines included."});
            d.recommendations.push_back("Empty font shell: No glyph outlines exist in this font.");
        }
    } else if (scan.hasCffOutlines) {
        if ((!cff || cff->length == 0) && !findTable(scan, "CFF2")) {
            d.isFatal = true;
            d.issues.push_back({"ERR_EMPTY_OUTLINE_TABLE", "Empty Outline Table",
                                "The OpenType 'CFF ' table is missing or 0 bytes in length. Font contains no "
                                "cubic bezier glyph data.",
                                "Re-export font from font creation software with CFF outlines included."});
            d.recommendations.push_back("Empty font shell: No CFF glyph outlines exist in this font.");
        }
    }
}

// The glyph location index against the glyph table.
void checkGlyphLocations(const SfntHeaderScan& scan, const ByteReader& image, bool alternativeOutlines,
                         FontDiagnosis& d)
{
    const uint64_t size = image.size();
    const SfntTableEntry* loca = findTable(scan, "loca");
    const SfntTableEntry* glyf = findTable(scan, "glyf");
    const SfntTableEntry* head = findTable(scan, "head");
    const SfntTableEntry* maxp = findTable(scan, "maxp");
    // An empty glyf beside other glyph data (the bitmap strikes of an .otb)
    // indexes nothing.
    const bool emptyBesideOthers = alternativeOutlines && glyf && glyf->length == 0;
    // The code below dereferences its table reads without testing each one, so this condition
    // first makes sure that all four tables exist and lie inside the image. The glyph count ends
    // at byte 6 of maxp and the loca format at byte 52 of head, hence the two lengths. A font that
    // fails the condition is passed over here.
    if (scan.hasTrueTypeOutlines && loca && glyf && head && maxp && !emptyBesideOthers && liesInside(scan, *loca)
        && liesInside(scan, *glyf) && liesInside(scan, *head) && liesInside(scan, *maxp) && maxp->length >= 6
        && head->length >= kHeadLocFormatOffset + 2) {
        const auto maxpTable = MaxpTable::from(*tableBytes(image, *maxp));
        const uint16_t numGlyphs = maxpTable ? maxpTable->numGlyphs() : 0;
        // An unreadable format becomes -1, which the next test rejects along with unknown values.
        const int16_t format = tableBytes(image, *head)->i16(kHeadLocFormatOffset).value_or(-1);
        if (numGlyphs != 0 && (format == 0 || format == 1)) {
            const uint64_t entrySize = format == 0 ? 2 : 4;
            // loca has one entry more than there are glyphs, the last marking the end of the last
            // glyph: 100 glyphs need 202 bytes in the short format and 404 in the long one.
            const uint64_t expected = (uint64_t(numGlyphs) + 1) * entrySize;
            const ByteReader locaBytes = *tableBytes(image, *loca);
            if (loca->length < expected) {
                d.isFatal = true;
                d.issues.push_back({"ERR_TRUNCATED_CONTOUR_DATA", "Truncated Contour Data: Corrupted 'loca' Index",
                                    "'loca' index table is truncated (" + std::to_string(loca->length)
                                        + " bytes vs expected " + std::to_string(expected)
                                        + " bytes). Glyph location pointers are missing.",
                                    "Re-export font from source."});
            } else {
                // The short format stores offsets halved, so a stored 500 means byte 1000. The
                // read cannot fail, because loca has just been found long enough for this entry.
                const uint64_t finalOffset = format == 0
                                                 ? uint64_t(*locaBytes.u16(uint64_t(numGlyphs) * 2)) * 2
                                                 : uint64_t(*locaBytes.u32(uint64_t(numGlyphs) * 4));
                // Rounded up to a multiple of four, since the last offset may count the padding
                // after the last glyph: 1001 bytes are taken as 1004.
                const uint64_t paddedLength = (uint64_t(glyf->length) + 3) / 4 * 4;
                // The second test is needed because the rounded length can reach past the end of
                // the file even when glyf itself does not.
                if (finalOffset > paddedLength || glyf->offset + finalOffset > size) {
                    d.isFatal = true;
                    d.issues.push_back({"ERR_TRUNCATED_CONTOUR_DATA", "Truncated Contour Data",
                                        "Final glyph offset in 'loca' (" + std::to_string(finalOffset)
                                            + " bytes) exceeds 'glyf' outline table padded length ("
                                            + std::to_string(paddedLength)
                                            + " bytes). End glyphs are truncated and incomplete.",
                                        "Re-download complete font file. Data vector has been cut off."});
                    d.recommendations.push_back("Truncated contour data: Final glyphs extend past glyf table end.");
                } else if (!alternativeOutlines && finalOffset == 0 && numGlyphs >= 2) {
                    // Offsets in loca ascend, so a last offset of zero means that no glyph has any
                    // data. A font with a single glyph is exempt, as that glyph may be blank.
                    d.isFatal = true;
                    d.issues.push_back({"ERR_EMPTY_OUTLINE_TABLE", "Empty Outline Table: All Glyph Offsets Zero",
                                        "All glyphs in 'loca' have zero length (0 contour coordinates). No visible "
                                        "glyphs exist in this font.",
                                        "Ensure font was compiled with vector contour data."});
                }
            }
        }
    }
}

// Checksums of the tables that lie inside the image.
void checkTableChecksums(const ByteReader& image, const std::vector<const SfntTableEntry*>& ordered, FontDiagnosis& d)
{
    bool mismatch = false;
    for (const SfntTableEntry* entry : ordered) {
        const auto bytes = tableBytes(image, *entry);
        // Tables outside the image were dealt with by checkTableBounds; there are no complete
        // bytes to add up here.
        if (!bytes)
            continue;
        const uint32_t computed = tableChecksum(bytes->bytes().data(), bytes->size());
        if (computed == entry->checksum)
            continue;
        // The stored checksum of head is defined with the adjustment field counted as zero. The
        // field is a whole word of the table, so subtracting it from the sum has the same effect:
        // computed 0x50 with adjustment 0x20 matches a stored 0x30.
        if (entry->tag == "head" && entry->length >= 12
            && computed - *bytes->u32(kHeadAdjustmentOffset) == entry->checksum)
            continue;
        mismatch = true;
        d.findings.push_back("Table '" + entry->tag + "' checksum mismatch (stored 0x" + hex8(entry->checksum)
                             + ", actual 0x" + hex8(computed) + ")");
    }
    // Each bad table gets its own finding, but the score drops by 15 once, however many there are.
    if (mismatch) {
        d.isRepairable = true;
        d.repairActions.push_back("Recalculate and update all OpenType table checksums to specification standards.");
        d.recommendations.push_back("Auto-Heal Checksums: Fix table directory checksums and head checkSumAdjustment.");
        d.healthScore -= 15;
    }
}

// The PostScript name.
void checkPostScriptName(const SfntHeaderScan& scan, FontDiagnosis& d)
{
    // A font without a PostScript name is not marked down for it. The name judged is the decoded
    // text from nameText, not the raw bytes.
    const std::string& ps = scan.postScriptName;
    if (!ps.empty()
        && (ps.size() > 63 || std::any_of(ps.begin(), ps.end(), [](char c) {
                return isProhibitedPostScriptByte(uint8_t(c));
            }))) {
        d.isRepairable = true;
        d.findings.push_back("PostScript name ('" + ps
                             + "') violates specification (contains spaces or prohibited symbols [ ] ( ) { } < > / %).");
        d.repairActions.push_back(
            "Sanitize PostScript Name (replace spaces and prohibited characters with hyphens, cap at 63 chars).");
        d.recommendations.push_back(
            "Auto-Heal Metadata: Sanitize PostScript name to ensure 100% Adobe & PDF print compliance.");
        d.healthScore -= 10;
    }
}

// The global bounding box.
void checkBoundingBox(const SfntHeaderScan& scan, const ByteReader& image, FontDiagnosis& d)
{
    const SfntTableEntry* head = findTable(scan, "head");
    if (head) {
        const auto bytes = tableBytes(image, *head);
        const auto headTable = bytes ? HeadTable::from(*bytes) : std::nullopt;
        // Only a maximum below its minimum counts, such as xMin 900 with xMax -50. Equal edges
        // pass, and one inverted axis is enough.
        if (headTable && (headTable->xMax() < headTable->xMin() || headTable->yMax() < headTable->yMin())) {
            d.isRepairable = true;
            d.findings.push_back("Inverted global bounding box: [" + std::to_string(headTable->xMin()) + ", "
                                 + std::to_string(headTable->yMin()) + "] to [" + std::to_string(headTable->xMax())
                                 + ", " + std::to_string(headTable->yMax()) + "].");
            d.repairActions.push_back("Recompute and invert global font bounding box coordinates.");
            d.recommendations.push_back(
                "Auto-Heal Bounding Box: Recompute and normalize global min/max coordinates in 'head'.");
            d.healthScore -= 15;
        }
    }
}

// Bytes far past the last table (a copy padded with junk): nothing reads
// them, but such a copy must never be the one kept of its duplicates. A
// collection's later faces have tables of their own past the first's.
void checkTrailingData(const ByteReader& image, const std::vector<const SfntTableEntry*>& ordered, FontDiagnosis& d)
{
    const uint64_t size = image.size();
    if (image.u32(0) != kTagCollection) {
        uint64_t tablesEnd = 0;
        // Finds the furthest end among the tables, which need not be that of the last directory
        // record. Rounding to four keeps ordinary padding from counting as trailing data.
        for (const SfntTableEntry* entry : ordered)
            tablesEnd = std::max(tablesEnd, (uint64_t(entry->offset) + entry->length + 3) / 4 * 4);
        // The rounded end can lie beyond the file: tables ending at 1001 round to 1004 in a file
        // of 1001 bytes. That gives zero instead of a wrapped difference.
        const uint64_t trailing = size > tablesEnd ? size - tablesEnd : 0;
        // Both limits must be passed. Tables ending at 200000 in a file of 2000000 bytes leave
        // 1800000, which passes both; the same excess after 5000000 bytes of tables is not
        // reported.
        if (trailing > kTrailingDataSlack && trailing > tablesEnd) {
            d.isRepairable = true;
            d.findings.push_back(std::to_string(trailing) + " bytes of data after the last table (the tables end at "
                                 + std::to_string(tablesEnd) + ").");
            d.recommendations.push_back("Keep a clean copy of this font: this one carries data no program reads.");
            d.healthScore -= 15;
        }
    }
}

}  // namespace

// Fills a diagnosis the caller has started: the path in it is used for the log, and the deductions
// are taken from the score it arrives with, 100 by default.
void examineImage(const SfntHeaderScan& scan, FontDiagnosis& d)
{
    // Returns before the table checks, since a web font's scan has no tables and would otherwise
    // look like an empty font.
    if (scan.isWebFont) {
        d.status = "WEB_FONT_CONTAINER";
        d.isWebFont = true;
        d.healthScore = 100;
        d.familyName = scan.familyName;
        d.format = scan.webFormat;
        d.recommendations.push_back("Valid " + scan.webFormat + " web font container. Intended for @font-face web usage.");
        return;
    }
    d.familyName = scan.familyName;
    d.format = scan.hasCffOutlines ? "OTF" : "TTF";

    const ByteReader image(scan.bytes);
    // Holds pointers into scan.tables, so the scan must stay unchanged until the checks are over.
    const auto ordered = inDirectoryOrder(scan);
    checkTableBounds(ordered, image.size(), d);
    const bool alternativeOutlines = hasAlternativeOutlines(scan);
    if (!alternativeOutlines)
        checkOutlineTables(scan, d);
    checkGlyphLocations(scan, image, alternativeOutlines, d);

    // A file that passes the structural checks but that FreeType refuses
    // (no head, say) cannot be used by any program here: fatal, without an
    // issue of its own.
    if (!d.isFatal && !freeTypeOpensFirstFace(scan.bytes)) {
        Logger::getInstance().log("WARN", "FontDoctorEngine: FreeType cannot open the first face of " + d.filePath);
        d.isFatal = true;
    }

    // A fatal font is not offered for repair and scores at most 20. Returning here also keeps the
    // checks below from marking it repairable again.
    if (d.isFatal) {
        d.status = "UNRECOVERABLE_FATAL";
        d.isRepairable = false;
        d.repairActions.clear();
        d.healthScore = std::min(d.healthScore, 20);
        return;
    }

    // These checks are independent and their deductions add up: bad checksums and a bad PostScript
    // name give 100 - 15 - 10 = 75.
    checkTableChecksums(image, ordered, d);
    checkPostScriptName(scan, d);
    checkBoundingBox(scan, image, d);
    checkTrailingData(image, ordered, d);
    // A suggestion that touches neither status nor score, so a HEALTHY font can carry it as well.
    if (findTable(scan, "fpgm") || findTable(scan, "prep"))
        d.repairActions.push_back("Optional: Strip complex/hazardous TrueType hinting bytecode (fpgm/prep) to "
                                  "prevent OS rasterizer crashes.");

    if (d.isRepairable) {
        d.status = "REPAIRABLE";
        // A bad PostScript name alone leaves 90, which is lowered to 80. A single 15-point
        // deduction leaves 85 and stays there.
        if (d.healthScore > 85)
            d.healthScore = 80;
    } else {
        d.status = "HEALTHY";
    }
    // All four deductions together take 100 down to 45, so this floor matters only when the
    // diagnosis arrived with a lower score.
    d.healthScore = std::max(d.healthScore, 0);
}

// Edits scan.bytes in place and returns what was done. The box and the names are changed first and
// the checksums computed last, because the sums cover the edited bytes. Entry checksums in the
// scan are updated, but its names are not read again, so judging the result takes a new
// readSfntImage.
std::vector<RepairAction> healImage(SfntHeaderScan& scan)
{
    std::vector<RepairAction> actions;
    FontImageBytes& bytes = scan.bytes;

    // Stays null when head is missing or reaches past the image, which skips both the box and the
    // checksum steps.
    SfntTableEntry* head = nullptr;
    if (const auto it = scan.tables.find("head"); it != scan.tables.end() && liesInside(scan, it->second))
        head = &it->second;

    // Bounding box: put each pair back in order.
    if (head && head->length >= 54) {
        const auto box = HeadTable::from(*ByteReader(bytes).sub(head->offset, head->length));
        // Copied out before anything is written, because `box` reads from the same bytes that are
        // about to change.
        int16_t xMin = box->xMin(), yMin = box->yMin(), xMax = box->xMax(), yMax = box->yMax();
        bool swapped = false;
        // Each axis is put in order on its own: x from 900 to -50 becomes -50 to 900, while a
        // correct y range is left alone.
        if (xMin > xMax) {
            std::swap(xMin, xMax);
            swapped = true;
        }
        if (yMin > yMax) {
            std::swap(yMin, yMax);
            swapped = true;
        }
        if (swapped) {
            const uint64_t at = uint64_t(head->offset) + kHeadBoxOffset;
            // The fields lie in the order xMin, yMin, xMax, yMax, two bytes each.
            putI16(bytes, at, xMin);
            putI16(bytes, at + 2, yMin);
            putI16(bytes, at + 4, xMax);
            putI16(bytes, at + 6, yMax);
            actions.push_back({"bbox_recomputed", "Repaired Inverted Bounding Box",
                               "Normalized 'head' bounding box to [" + std::to_string(xMin) + ", "
                                   + std::to_string(yMin) + "] - [" + std::to_string(xMax) + ", "
                                   + std::to_string(yMax) + "].",
                               true});
        }
    }

    // PostScript names: prohibited characters become hyphens, lengths stay.
    if (const auto it = scan.tables.find("name"); it != scan.tables.end() && liesInside(scan, it->second)) {
        const SfntTableEntry& name = it->second;
        const auto table = ByteReader(bytes).sub(name.offset, name.length);
        const auto names = table ? NameTable::from(*table) : std::nullopt;
        bool replaced = false;
        if (names && names->count() != 0) {
            // The strings are found first and edited afterwards: in a hostile
            // table a string may overlap the records still to be read.
            struct PostScriptString {
                uint64_t start;  // in the image
                uint64_t length;
                bool utf16;
            };
            std::vector<PostScriptString> strings;
            for (uint32_t j = 0; j < names->count(); ++j) {
                NameTable::RecordState state;
                const auto record = names->record(j, &state);
                // Records follow one another, so once one lies outside the table the later ones do
                // too. A record that is unreadable for another reason is only skipped.
                if (state == NameTable::RecordState::RecordOutside)
                    break;
                if (record && record->nameId == NameId::PostScriptName)
                    strings.push_back({uint64_t(record->bytes.data() - bytes.data()), record->bytes.size(),
                                       record->platformId == PlatformId::Unicode
                                           || record->platformId == PlatformId::Windows});
            }
            for (const PostScriptString& text : strings) {
                // UTF-16BE: only code units with a zero high byte are looked at.
                const uint64_t step = text.utf16 ? 2 : 1;
                // UTF-16 text starts at its second byte and moves by two, so `c` is the low byte
                // and the one before it the high byte. In 00 41 00 20 00 42 only the 20 changes,
                // to 2D.
                for (uint64_t i = text.utf16 ? 1 : 0; i < text.length; i += step) {
                    uint8_t& c = bytes[text.start + i];
                    // Several records may point at the same string. Going over it again changes
                    // nothing, since a hyphen is permitted.
                    if ((!text.utf16 || bytes[text.start + i - 1] == 0) && isProhibitedPostScriptByte(c)) {
                        c = '-';
                        replaced = true;
                    }
                }
            }
        }
        if (replaced)
            actions.push_back({"psname_sanitized", "Sanitized PostScript NameID 6",
                               "Replaced prohibited characters and spaces with standard compliant hyphens.", true});
    }

    // Checksums: every table, then the whole-file adjustment in head.
    if (head && head->length >= 12) {
        const uint64_t adjustmentAt = uint64_t(head->offset) + kHeadAdjustmentOffset;
        // Must be zero before any sum is taken: both the checksum of head and that of the whole
        // file are defined with this field empty.
        putU32(bytes, adjustmentAt, 0);
        const uint64_t face = firstFaceOffset(bytes);
        for (auto& [tag, entry] : scan.tables) {
            if (!liesInside(scan, entry))
                continue;
            entry.checksum = tableChecksum(bytes.data() + entry.offset, entry.length);
            // The checksum follows the four-byte tag in a 16-byte record, after the 12-byte
            // header: for record 3 of a plain font that is 12 + 48 + 4 = 64.
            putU32(bytes, face + 12 + 16ull * entry.index + 4, entry.checksum);
        }
        // Other faces of a collection that point at the same tables get the
        // same checksums, so repairing the first face leaves them sound.
        const ByteReader image(bytes);
        if (image.u32(0) == kTagCollection) {
            // Read from the file again and capped at the limit readSfntImage applies.
            const uint32_t faces = std::min(image.u32(8).value_or(0), kMaxCollectionFaces);
            for (uint32_t f = 1; f < faces; ++f) {
                const auto faceOffset = image.u32(12 + 4ull * f);
                const auto header = faceOffset ? FaceHeader::at(image, *faceOffset) : std::nullopt;
                // A face that uses the first face's own directory already has the new values.
                if (!header || *faceOffset == face)
                    continue;
                for (uint32_t r = 0; r < std::min<uint32_t>(header->numTables(), kMaxTables); ++r) {
                    const auto record = tableRecordAt(image, *faceOffset, r);
                    if (!record)
                        break;
                    const auto shared = scan.tables.find(tagText(record->tag));
                    // The same tag is not enough: offset and length must match too. A face with
                    // its own version of a table keeps the checksum stored for it.
                    if (shared != scan.tables.end() && liesInside(scan, shared->second)
                        && shared->second.offset == record->offset && shared->second.length == record->length)
                        putU32(bytes, uint64_t(*faceOffset) + 12 + 16ull * r + 4, shared->second.checksum);
                }
            }
        }
        // Comes after all directory writes, because the directories are part of the file's sum.
        // With a sum of 0x10 the adjustment is 0xB1B0AFAA; for a sum above the constant, unsigned
        // arithmetic wraps to the right value.
        const uint32_t adjustment = kChecksumMagic - tableChecksum(bytes.data(), bytes.size());
        putU32(bytes, adjustmentAt, adjustment);
        actions.push_back({"checksum_fixed", "Recalculated SFNT Table Checksums",
                           "Updated all table checksums and recalibrated 'head' checkSumAdjustment to 0x"
                               + hex8(adjustment) + " (Formula: 0xB1B0AFBA - fontSum).",
                           true});
    }
    return actions;
}

}  // namespace Kernova::FontDoctorEngine
