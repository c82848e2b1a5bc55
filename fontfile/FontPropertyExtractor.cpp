/*
 * Turns the raw OS/2, post and cmap tables of one font face into coarse buckets, flags and a
 * category guess. The memory path resets the result first, so a missing table leaves defaults
 * behind. OS/2 is read before the letters are counted, because the count looks at the PANOSE kind
 * and category found there. The file path runs the same extraction and afterwards lets words in
 * the path override weight, width and case. The monospace flag starts false and later steps only
 * switch it on.
 */
#include "fontfile/FontPropertyExtractor.h"

#include "fontfile/FaceKey.h"

#include "platform/AsciiText.h"
#include "fontfile/ByteReader.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/FontFileLoader.h"
#include "fontfile/SfntFace.h"
#include "fontfile/SfntViews.h"
#include "fontfile/StyleClassWords.h"

#include <initializer_list>
#include <iostream>
#include <string_view>
#include <vector>

namespace Kernova {

using Text::containsAny;
using Text::lowerAscii;

namespace {

void readOs2(const Os2Table& t, FontProperties& p)
{
    const uint16_t weight = t.usWeightClass();
    p.weightClass = weight;
    // Some fonts store the weight as 1 to 9, so 7 is judged as 700 and lands in bucket 2;
    // weightClass keeps the 7 as stored.
    const int scaled = (weight >= 1 && weight <= 9) ? weight * 100 : weight;
    p.weightBucket = scaled <= 300 ? 0 : (scaled < 600 ? 1 : 2);

    const uint16_t width = t.usWidthClass();
    p.widthClass = width;
    p.widthBucket = width <= 3 ? 0 : (width <= 6 ? 1 : 2);

    // A table of 36 to 41 bytes passes the length test but lacks some PANOSE
    // bytes: those missing read as 0 and so leave their fields as for "any".
    p.familyClass = uint16_t(t.sFamilyClass());
    p.panoseFamilyType = t.panose(0);
    p.panoseSerifStyle = t.panose(1);
    if (t.panose(3) == 9)
        p.isMonospace = true;

    const uint8_t contrast = t.panose(4);
    if (contrast >= 2 && contrast <= 4)
        p.contrastBucket = 0;
    else if (contrast >= 7)
        p.contrastBucket = 2;
    else
        p.contrastBucket = 1;

    // The high byte is the family class: 0x0805 gives 8, hence category 1. An unlisted class
    // leaves no hint, which lets PANOSE kind 0 decide further down.
    switch (p.familyClass >> 8) {
    case 1: case 2: case 3: case 7: p.categoryHint = 0; p.categoryConfidence = 0.92f; break;
    case 4: case 5: p.categoryHint = 2; p.categoryConfidence = 0.95f; break;
    case 8: p.categoryHint = 1; p.categoryConfidence = 0.92f; break;
    case 9: p.categoryHint = 7; p.categoryConfidence = 0.9f; break;
    case 10: p.categoryHint = 3; p.categoryConfidence = 0.92f; break;
    case 12: p.categoryHint = 8; p.categoryConfidence = 0.98f; break;
    default: p.categoryHint = -1; p.categoryConfidence = 0.0f; break;
    }

    // The newest category wins but the confidence never drops: class 4 sets category 2 at 0.95,
    // and a later serif digit of 11 changes the category to 1 while 0.95 stays.
    const auto raise = [&](int32_t category, float confidence) {
        p.categoryHint = category;
        if (confidence > p.categoryConfidence)
            p.categoryConfidence = confidence;
    };
    const uint8_t kind = p.panoseFamilyType;
    if (kind == 3) {
        raise(3, 0.92f);
    } else if (kind == 4) {
        raise(7, 0.9f);
    } else if (kind == 5) {
        raise(8, 0.98f);
    } else if (kind == 2 || (kind == 0 && p.categoryHint == -1)) {
        // PANOSE kind 0 means any, so its serif digit counts only when the family class gave no
        // hint; kind 2 counts regardless.
        const uint8_t serif = p.panoseSerifStyle;
        if (serif == 6 || serif == 7)
            raise(2, 0.95f);
        else if (serif >= 11 && serif <= 15)
            raise(1, 0.92f);
        else if ((serif >= 2 && serif <= 5) || (serif >= 8 && serif <= 10)) {
            // These serif digits do not tell category 2 from 0, so a 2 found through the family
            // class is kept.
            if (p.categoryHint == 2)
                raise(2, 0.92f);
            else
                raise(0, 0.92f);
        }
    }

    // The two heights end at byte 90 and exist from version 2 on. If either is zero or negative,
    // the defaults stay and PANOSE is not asked; the other branch sets the bucket alone.
    if (t.version() >= 2 && t.length() >= 90) {
        const int16_t xHeight = t.sxHeight();
        const int16_t capHeight = t.sCapHeight();
        if (xHeight > 0 && capHeight > 0) {
            p.xHeightRatio = static_cast<float>(xHeight) / static_cast<float>(capHeight);
            p.xHeightBucket = p.xHeightRatio < 0.62f ? 0 : (p.xHeightRatio > 0.77f ? 2 : 1);
        }
    } else {
        const uint8_t panoseXHeight = t.panose(9);
        if (panoseXHeight == 2 || panoseXHeight == 3)
            p.xHeightBucket = 0;
        else if (panoseXHeight == 5 || panoseXHeight == 6)
            p.xHeightBucket = 2;
        else
            p.xHeightBucket = 1;
    }
}

// Counts the letters A-Z and a-z of the first Unicode subtable. The subtable
// is read from its start to the end of the file.
void letterCensus(const ByteReader& file, const SfntTableRecord& cmapRecord, FontProperties& p)
{
    const auto table = file.sub(cmapRecord.offset, cmapRecord.length);
    const auto cmap = table ? CmapTable::from(*table) : std::nullopt;
    if (!cmap)
        return;
    for (uint32_t i = 0; i < cmap->numTables(); ++i) {
        const auto record = cmap->encodingRecord(i);
        if (!record)
            break;
        const uint16_t platform = record->platformId;
        const uint16_t encoding = record->encodingId;
        if (!(platform == PlatformId::Unicode
              || (platform == PlatformId::Windows
                  && (encoding == WindowsEncoding::UnicodeBmp || encoding == WindowsEncoding::UnicodeFull))))
            continue;
        // Both offsets are 32 bits wide; adding them in 64 bits keeps a huge pair from wrapping
        // back into the file.
        const uint64_t start = uint64_t(cmapRecord.offset) + record->subtableOffset;
        if (start >= file.size())
            continue;
        const ByteReader sub = file.tail(start);
        if (sub.size() <= 14)
            return;
        int upper = 0, lower = 0, shared = 0;
        for (uint32_t k = 0; k < 26; ++k) {
            const uint16_t capital = FontPropertyExtractor::lookupFormat4Glyph(sub.bytes().data(), sub.size(), 'A' + k);
            const uint16_t small = FontPropertyExtractor::lookupFormat4Glyph(sub.bytes().data(), sub.size(), 'a' + k);
            upper += capital != 0;
            lower += small != 0;
            shared += capital != 0 && capital == small;
        }
        // Twenty of 26 letters are enough, so a few gaps do not matter. A font that draws its
        // capitals for both cases has shared at 26, hence no distinct lower case, and ends in case
        // bucket 1.
        p.hasUppercase = upper >= 20;
        p.hasDistinctLowercase = lower >= 20 && shared < 20;
        // Pictorial fonts put symbols on letter codes, so their counts say nothing about case.
        if (p.panoseFamilyType == 5 || p.categoryHint == 8)
            p.caseBucket = 0;
        else if (upper < 20)
            p.caseBucket = p.hasDistinctLowercase ? 2 : 0;
        else
            p.caseBucket = p.hasDistinctLowercase ? 0 : 1;
        return;
    }
}

}  // namespace

// Walks the segments in ascending order of end code, so the first one ending at or after the code
// is the only candidate; if it starts later, the code lies in a gap. A read beyond the given bytes
// also ends as 0.
uint16_t FontPropertyExtractor::lookupFormat4Glyph(const uint8_t* subtable, std::size_t available, uint32_t code)
{
    if (!subtable || available <= 13)
        return 0;
    const ByteReader t(std::span<const uint8_t>(subtable, available));
    if (t.u16(0).value_or(0) != 4)
        return 0;
    const uint32_t segCountX2 = t.u16(6).value_or(0);
    const uint32_t segCount = segCountX2 / 2;
    for (uint32_t i = 0; i < segCount; ++i) {
        const auto end = t.u16(14 + 2ull * i);
        if (!end)
            return 0;
        if (*end < code)
            continue;
        const auto start = t.u16(16ull + segCountX2 + 2ull * i);
        if (!start || *start > code)
            return 0;
        // The arrays follow one another, with two padding bytes after the end codes. With
        // segCountX2 at 8, end codes begin at 14, start codes at 24, deltas at 32 and range
        // offsets at 40.
        const uint64_t deltaAt = 16ull + 2ull * segCountX2 + 2ull * i;
        const uint64_t rangeAt = 16ull + 3ull * segCountX2 + 2ull * i;
        const auto delta = t.u16(deltaAt);
        const auto rangeOffset = t.u16(rangeAt);
        if (!delta || !rangeOffset)
            return 0;
        // The delta works modulo 65536: code 65 with delta 65472 makes 65537, which wraps to glyph
        // 1.
        if (*rangeOffset == 0)
            return static_cast<uint16_t>((code + *delta) & 0xFFFF);
        // The range offset counts bytes from its own position. At 40 with offset 8 and a code two
        // past the start, the glyph is read at 40 + 8 + 4 = 52.
        const auto value = t.u16(rangeAt + *rangeOffset + 2ull * (code - *start));
        // A stored 0 is the missing glyph and must return before the delta is added, or it would
        // turn into a mapped one.
        if (!value || *value == 0)
            return 0;
        return static_cast<uint16_t>((*value + *delta) & 0xFFFF);
    }
    return 0;
}

bool FontPropertyExtractor::extractFromMemory(const uint8_t* data, std::size_t length, FontProperties& properties,
                                              uint32_t faceIndex)
{
    if (!data || length < 12)
        return false;
    // The reset comes after the length test: too little data leaves the caller's values alone,
    // while an unreadable directory leaves defaults.
    properties = FontProperties{};
    const ByteReader file(std::span<const uint8_t>(data, length));

    const auto face = openSfntFace(file.bytes(), faceIndex);
    if (!face)
        return false;

    if (const auto table = face->table(file, makeTag("OS/2")))
        if (const auto os2 = Os2Table::from(*table, 36))
            readOs2(*os2, properties);

    if (const auto table = face->table(file, makeTag("post")))
        if (const auto post = FixedBytes<16>::at(*table); post && post->u32<12>() != 0)  // isFixedPitch
            properties.isMonospace = true;

    if (const SfntTableRecord* cmap = face->find(makeTag("cmap")); cmap && cmap->length >= 4)
        letterCensus(file, *cmap, properties);
    return true;
}

bool FontPropertyExtractor::extractFromFile(const std::string& path, FontProperties& properties)
{
    // The loader the parser uses: a large file is read in the parts the
    // readers look at, never whole.
    LoadedFontFile file;
    switch (file.load(path, 1, kMaxFontFileBytes)) {
    case FileLoad::CannotOpen:
        std::cerr << "[FontPropertyExtractor] Could not open font file: " << path << '\n';
        return false;
    case FileLoad::Failed:
        return false;
    case FileLoad::Ok:
        break;
    }
    if (!extractFromMemory(file.bytes().data(), file.bytes().size(), properties, splitFaceKey(path).faceIndex))
        return false;

    const std::string lower = lowerAscii(path);

    const bool heavy = StyleWords::holdsAny(lower, StyleWords::kBold)
                    || (lower.find("ultra") != std::string::npos
                        && !containsAny(lower, {"ultralight", "ultra light"}));
    const bool light = StyleWords::holdsAny(lower, StyleWords::kLight) && !StyleWords::holdsAny(lower, StyleWords::kNotLight);
    // Words for both or for neither leave the bucket from OS/2 as it was.
    if (heavy && !light)
        properties.weightBucket = 2;
    else if (light && !heavy)
        properties.weightBucket = 0;
    // With this name in the path the light bucket never survives: it becomes 2 beside bold or
    // black, otherwise 1.
    if (lower.find("aachen") != std::string::npos && properties.weightBucket == 0)
        properties.weightBucket = containsAny(lower, {"bold", "black"}) ? 2 : 1;

    const bool condensed = StyleWords::holdsAny(lower, StyleWords::kCondensed);
    const bool expanded = StyleWords::holdsAny(lower, StyleWords::kExpanded);
    if (condensed && !expanded)
        properties.widthBucket = 0;
    else if (expanded && !condensed)
        properties.widthBucket = 2;

    if (StyleWords::holdsAny(lower, StyleWords::kCapitals))
        properties.caseBucket = 1;
    else if (properties.hasUppercase && properties.hasDistinctLowercase)
        properties.caseBucket = 0;

    if (!properties.isMonospace && containsAny(lower, {"mono", "console", "code", "courier", "fixed"}))
        properties.isMonospace = true;
    return true;
}

}  // namespace Kernova
