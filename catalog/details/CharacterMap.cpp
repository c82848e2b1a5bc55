/*
 * Reads a font's character-to-glyph table into a sorted list of pairs. fromTable ranks the
 * subtables, then tries them in that order until a format reader accepts one. Each reader checks
 * that its arrays lie within the subtable before it dereferences values from them, and passes
 * every pair through add, which filters it. The list is then sorted and stripped of repeated
 * codes, and glyphFor depends on that order for its binary search.
 */
#include "catalog/details/CharacterMap.h"

#include "fontfile/SfntViews.h"

#include <algorithm>

namespace Kernova {

namespace {

using Entries = std::vector<std::pair<uint32_t, uint16_t>>;

void add(Entries& out, uint32_t code, uint32_t glyph, uint32_t glyphCount)
{
    // A glyphCount of 0 means the number is unknown and switches off that upper test. With 100
    // glyphs, ids 1 to 99 pass.
    if (glyph == 0 || glyph > 0xFFFF || (glyphCount && glyph >= glyphCount) || code > 0x10FFFF)
        return;
    if (out.size() < CharacterMap::kMaxEntries)
        out.emplace_back(code, uint16_t(glyph));
}

bool readFormat0(const ByteReader& s, uint32_t glyphCount, Entries& out)
{
    // One byte per code, 256 in all; the view has exactly that length, so every read in the loop
    // succeeds.
    const auto glyphs = s.sub(6, 256);
    if (!glyphs)
        return false;
    for (uint32_t c = 0; c < 256; ++c)
        add(out, c, *glyphs->u8(c), glyphCount);
    return true;
}

bool readFormat4(const ByteReader& s, uint32_t glyphCount, Entries& out)
{
    const auto segX2 = s.u16(6);
    if (!segX2)
        return false;
    // The field holds twice the number of segments, as each array entry takes two bytes.
    const uint32_t segments = *segX2 / 2;
    // endCode[seg], pad, startCode[seg], idDelta[seg], idRangeOffset[seg], glyphIdArray...
    const uint64_t ends = 14, starts = ends + 2 * uint64_t(segments) + 2, deltas = starts + 2 * uint64_t(segments),
                   rangeOffsets = deltas + 2 * uint64_t(segments);
    // This array lies last of the four, so if it fits, the others do too. The unchecked reads in
    // the loop rest on this test.
    if (!s.contains(rangeOffsets, 2 * uint64_t(segments)))
        return false;
    // Segments may overlap in a hostile table; never visit more codes than
    // two full planes' worth.
    uint32_t budget = 0x20000;
    for (uint32_t i = 0; i < segments && budget; ++i) {
        const uint32_t end = *s.u16(ends + 2 * i);
        const uint32_t start = *s.u16(starts + 2 * i);
        const uint16_t delta = *s.u16(deltas + 2 * i);
        const uint16_t rangeOffset = *s.u16(rangeOffsets + 2 * i);
        if (start > end)
            continue;
        for (uint32_t c = start; c <= end && budget; ++c, --budget) {
            // 0xFFFF closes the segment list and is not a character.
            if (c == 0xFFFF)
                break;
            uint32_t glyph = 0;
            if (rangeOffset == 0) {
                // The sum wraps at 16 bits, which lets delta act as a negative number: code 65
                // with delta 65500 gives 65565, which becomes glyph 29.
                glyph = (c + delta) & 0xFFFF;
            } else {
                // The offset counts from the idRangeOffset entry itself.
                const uint64_t at = rangeOffsets + 2 * uint64_t(i) + rangeOffset + 2 * uint64_t(c - start);
                const auto g = s.u16(at);
                if (!g)
                    break;  // the rest of the segment lies outside the subtable too
                // A stored 0 means no glyph and must stay 0; adding delta would turn it into a
                // real one.
                glyph = *g ? (*g + delta) & 0xFFFF : 0;
            }
            add(out, c, glyph, glyphCount);
        }
    }
    return true;
}

bool readFormat6(const ByteReader& s, uint32_t glyphCount, Entries& out)
{
    const auto first = s.u16(6);
    const auto count = s.u16(8);
    if (!first || !count || !s.contains(10, 2 * uint64_t(*count)))
        return false;
    for (uint32_t i = 0; i < *count; ++i)
        add(out, *first + i, *s.u16(10 + 2 * i), glyphCount);
    return true;
}

bool readFormat10(const ByteReader& s, uint32_t glyphCount, Entries& out)
{
    const auto first = s.u32(12);
    const auto count = s.u32(16);
    if (!first || !count || !s.contains(20, 2 * uint64_t(*count)))
        return false;
    // The 64-bit index keeps the sum from wrapping when first is close to the 32-bit limit, so the
    // loop does stop at the last Unicode code.
    for (uint64_t i = 0; i < *count && *first + i <= 0x10FFFF; ++i)
        add(out, uint32_t(*first + i), *s.u16(20 + 2 * i), glyphCount);
    return true;
}

// Formats 12 (a run of consecutive glyphs) and 13 (one glyph for the run).
bool readGroups(const ByteReader& s, uint32_t glyphCount, bool sameGlyph, Entries& out)
{
    const auto groups = s.u32(12);
    if (!groups || !s.contains(16, 12 * uint64_t(*groups)))
        return false;
    // Groups may overlap or map codes to nothing; visit at most twice the
    // code space in all.
    uint64_t budget = 2 * uint64_t(CharacterMap::kMaxEntries);
    // The budget counts visited codes and the size counts kept ones. Both are needed, since codes
    // without a glyph use up time but never fill the list.
    for (uint64_t i = 0; i < *groups && budget && out.size() < CharacterMap::kMaxEntries; ++i) {
        const uint64_t at = 16 + 12 * i;
        // A group that starts beyond 0x10FFFF ends up with start above end and is skipped by the
        // inner loop.
        const uint32_t start = *s.u32(at), end = std::min<uint32_t>(*s.u32(at + 4), 0x10FFFF);
        const uint32_t glyph = *s.u32(at + 8);
        // For a group starting at code 1000 with glyph 500, code 1005 gets glyph 505 in format 12
        // and glyph 500 in format 13.
        for (uint64_t c = start; c <= end && budget && out.size() < CharacterMap::kMaxEntries; ++c, --budget)
            add(out, uint32_t(c), uint32_t(sameGlyph ? glyph : glyph + (c - start)), glyphCount);
    }
    return true;
}

bool readSubtable(const ByteReader& s, uint16_t format, uint32_t glyphCount, Entries& out)
{
    switch (format) {
    case 0: return readFormat0(s, glyphCount, out);
    case 4: return readFormat4(s, glyphCount, out);
    case 6: return readFormat6(s, glyphCount, out);
    case 10: return readFormat10(s, glyphCount, out);
    case 12: return readGroups(s, glyphCount, false, out);
    case 13: return readGroups(s, glyphCount, true, out);
    default: return false;
    }
}

bool isUnicodeRecord(const CmapTable::EncodingRecord& r)
{
    return r.platformId == PlatformId::Unicode
        || (r.platformId == PlatformId::Windows
            && (r.encodingId == WindowsEncoding::UnicodeBmp || r.encodingId == WindowsEncoding::UnicodeFull));
}

}  // namespace

std::optional<CharacterMap> CharacterMap::read(const ByteReader& file, const SfntFace& face)
{
    const auto cmap = face.table(file, makeTag("cmap"));
    if (!cmap)
        return std::nullopt;
    // Stays 0 when maxp is absent or unreadable, and then the glyph ids are not checked against a
    // count.
    uint32_t glyphCount = 0;
    if (const auto maxpBytes = face.table(file, makeTag("maxp")))
        if (const auto maxp = MaxpTable::from(*maxpBytes))
            glyphCount = maxp->numGlyphs();
    return fromTable(*cmap, glyphCount);
}

std::optional<CharacterMap> CharacterMap::fromTable(const ByteReader& table, uint32_t glyphCount)
{
    const auto cmap = CmapTable::from(table);
    if (!cmap)
        return std::nullopt;

    // Preference: a full-repertoire Unicode subtable, then any Unicode one,
    // then Microsoft Symbol, then the first record.
    struct Candidate {
        CmapTable::EncodingRecord record;
        uint16_t format;
        int rank;
    };
    std::vector<Candidate> candidates;
    for (uint32_t i = 0; i < cmap->numTables(); ++i) {
        const auto r = cmap->encodingRecord(i);
        if (!r)
            break;
        const auto format = cmap->subtableFormat(*r);
        // Format 14 describes variation sequences and not single codes, so it cannot serve as the
        // map.
        if (!format || *format == 14)
            continue;
        // Ranks 0 to 2 are set below, so the remaining records come after them: the one at index 2
        // gets 6.
        int rank = 4 + int(i);  // keeps the directory's order among the rest
        if (isUnicodeRecord(*r))
            rank = (*format == 12 || *format == 13 || *format == 10) ? 0 : 1;
        else if (r->platformId == PlatformId::Windows && r->encodingId == WindowsEncoding::Symbol)
            rank = 2;
        candidates.push_back({*r, *format, rank});
    }
    // Stability matters for equal ranks, where the record listed first in the table has to win.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });

    // Each attempt starts with an empty map, so entries from a rejected subtable cannot leak into
    // the next. The first accepted subtable ends the search, even if it yielded no entries.
    for (const Candidate& c : candidates) {
        const ByteReader subtable = table.tail(c.record.subtableOffset);
        CharacterMap map;
        if (!readSubtable(subtable, c.format, glyphCount, map.m_entries))
            continue;
        // Pairs sort by code and then by glyph, so unique keeps the lowest glyph of a repeated
        // code: of (65, 30) and (65, 12), the second stays.
        std::sort(map.m_entries.begin(), map.m_entries.end());
        map.m_entries.erase(std::unique(map.m_entries.begin(), map.m_entries.end(),
                                        [](const auto& a, const auto& b) { return a.first == b.first; }),
                            map.m_entries.end());
        map.m_unicode = c.rank <= 1;
        map.m_symbol = c.rank == 2;
        return map;
    }
    return std::nullopt;
}

uint16_t CharacterMap::glyphFor(uint32_t code) const
{
    // Stored glyphs are never 0, so the pair (code, 0) sorts just before any entry for that code.
    // A missing code lands on a different entry or the end, and gives 0.
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), std::make_pair(code, uint16_t(0)));
    return it != m_entries.end() && it->first == code ? it->second : 0;
}

}  // namespace Kernova
