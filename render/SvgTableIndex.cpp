/*
 * Checks the offsets, lengths and glyph ranges in an `SVG ` table's document index. Both entry
 * points end in svgDocumentIndexIsSound: one slices a table already in memory, the other reads the
 * header, the record count and then the records through FreeType, leaving the documents themselves
 * unread. No state is kept between calls.
 */
#include "render/SvgTableIndex.h"

#include "fontfile/ByteReader.h"
#include "fontfile/SfntViews.h"
#include "render/SvgGlyphDocuments.h"

#include FT_TRUETYPE_TABLES_H

#include <vector>

namespace Kernova {

namespace {

constexpr uint64_t kSvgRecordSize = 12;

}  // namespace

bool svgDocumentIndexIsSound(uint64_t listOffset, std::span<const uint8_t> list, uint64_t tableLength)
{
    // The count sits in the first two bytes, and the records follow at 12 bytes each. An empty
    // index is rejected.
    const ByteReader r(list);
    const auto count = r.u16(0);
    if (listOffset < 10 || !count || listOffset + 2 + kSvgRecordSize * *count > tableLength
        || !r.contains(2, kSvgRecordSize * *count))
        return false;
    uint32_t previousLast = 0;
    for (uint32_t i = 0; i < *count; ++i) {
        const uint64_t at = 2 + kSvgRecordSize * i;
        const uint16_t first = *r.u16(at), last = *r.u16(at + 2);
        const uint64_t offset = *r.u32(at + 4), length = *r.u32(at + 8);
        // The first record is exempt from the order test, since previousLast starts at 0 and glyph
        // 0 may be covered.
        if (first > last || (i > 0 && first <= previousLast))
            return false;
        // The sum is taken in 64 bits, so offset 0xFFFFFFF0 with length 0x20 gives 0x100000010 and
        // fails, where 32 bits would wrap to 0x10.
        if (length > uint64_t(kMaxSvgDocumentLength) || listOffset + offset + length > tableLength)
            return false;
        previousLast = last;
    }
    return true;
}

bool svgTableIndexIsSound(std::span<const uint8_t> table)
{
    const ByteReader r(table);
    const auto header = SvgHeader::from(r);
    if (!header || header->documentListOffset() > table.size())
        return false;
    return svgDocumentIndexIsSound(header->documentListOffset(), table.subspan(header->documentListOffset()),
                                   table.size());
}

bool faceSvgIndexIsSound(FT_Face face)
{
    constexpr FT_ULong tag = FT_MAKE_TAG('S', 'V', 'G', ' ');
    FT_ULong tableLength = 0;
    if (!face || FT_Load_Sfnt_Table(face, tag, 0, nullptr, &tableLength) != 0)
        return true;  // no table: nothing FreeType could misread
    uint8_t header[10];
    FT_ULong length = sizeof header;
    if (tableLength < sizeof header || FT_Load_Sfnt_Table(face, tag, 0, header, &length) != 0)
        return false;
    const uint64_t listOffset = ByteReader(std::span<const uint8_t>(header)).u32(2).value_or(0);
    uint8_t countBytes[2];
    length = sizeof countBytes;
    if (listOffset < sizeof header || listOffset + 2 > tableLength
        || FT_Load_Sfnt_Table(face, tag, FT_Long(listOffset), countBytes, &length) != 0)
        return false;
    const uint64_t count = (uint64_t(countBytes[0]) << 8) | countBytes[1];
    // A 16-bit count bounds this at 2 + 12 * 65535 = 786422 bytes, and the table length is checked
    // before allocating.
    const uint64_t listLength = 2 + kSvgRecordSize * count;
    if (listOffset + listLength > tableLength)
        return false;
    std::vector<uint8_t> list(listLength);
    length = FT_ULong(listLength);
    if (FT_Load_Sfnt_Table(face, tag, FT_Long(listOffset), list.data(), &length) != 0)
        return false;
    return svgDocumentIndexIsSound(listOffset, list, tableLength);
}

}  // namespace Kernova
