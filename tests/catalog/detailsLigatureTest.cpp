/*
 * Tests the two font tables that decide whether an emoji sequence can be drawn: GSUB ligatures and
 * the cmap. Tables are built byte by byte in memory, parsed, and then queried. A sequence goes
 * from code points to glyph ids through a character map, then through repeated ligature passes,
 * and counts as supported when one glyph is left. Truncated tables and concurrent loading of one
 * file are covered too.
 */
#include "catalog/details/CharacterMap.h"
#include "catalog/details/LigatureMap.h"
#include "fontfile/SfntFace.h"
#include "tests/catalog/detailsFontBuilder.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QtConcurrent>

#include <gtest/gtest.h>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// The temporary table lives until the parse has returned, and the result is used long after that.
std::shared_ptr<const FastGsubData> ligaturesOf(const std::vector<Lookup>& lookups)
{
    return std::make_shared<const FastGsubData>(parseGsubLigatures(ByteReader(gsubTable({}, lookups))));
}

// Glyphs: 1 man, 2 woman, 3 girl, 4 ZWJ, 5 heart, 6 "#", 7 keycap, 8 family, 9 "#" keycap.
std::function<uint16_t(uint32_t)> emojiFontMap(bool hasSelector)
{
    // Returning 0 means that the font has no glyph for the code. The selector's glyph 10 takes
    // part in none of the ligatures that this map is tested with.
    return [hasSelector](uint32_t cp) -> uint16_t {
        switch (cp) {
        case 0x1F468: return 1;
        case 0x1F469: return 2;
        case 0x1F467: return 3;
        case 0x200D: return 4;
        case 0x2764: return 5;
        case 0x23: return 6;
        case 0x20E3: return 7;
        case 0xFE0F: return hasSelector ? 10 : 0;
        default: return 0;
        }
    };
}

TEST(LigatureMap, SequencesAreSupportedWhenTheyEndAsOneGlyph)
{
    const auto withFamily = ligaturesOf({{4, {ligatureSubtable({{1, {4, 2, 4, 3}, 8}, {6, {7}, 9}})}}});
    const auto without = ligaturesOf({{4, {ligatureSubtable({{6, {7}, 9}})}}});
    // The family maps to 1 4 2 4 3, which one ligature turns into 8; without it five glyphs remain
    // and the answer is no. For the keycap FE0F has no glyph, so the second attempt leaves it out
    // and 6 7 becomes 9. With no ligature data, only a sequence that already comes down to one
    // glyph can pass.
    const struct {
        const char* name;
        const char* sequence;
        std::shared_ptr<const FastGsubData> data;
        bool selectorMapped;
        bool supported;
    } cases[] = {
        {"heart without a glyph for FE0F: second attempt", "2764 FE0F", without, false, true},
        {"family joined by one ligature", "1F468 200D 1F469 200D 1F467", withFamily, true, true},
        {"family without the ligature", "1F468 200D 1F469 200D 1F467", without, true, false},
        {"keycap with FE0F left out", "0023 FE0F 20E3", without, false, true},
        {"prefix is not hexadecimal", "U+1F600", without, true, false},
        {"empty text", "   ", without, true, false},
        {"unmapped code point", "1F600", without, true, false},
        {"no ligature data: only single glyphs", "2764 FE0F", nullptr, false, true},
        {"no ligature data: pairs fail", "0023 20E3", nullptr, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSequenceSupported(emojiFontMap(c.selectorMapped), c.sequence, c.data), c.supported) << c.name;
}

TEST(LigatureMap, PassesCombineEarlierResultsAndStopAfterTen)
{
    // Pass 1 makes 10 from 1 2 and 11 from 3 4; pass 2 joins 10 11.
    auto nested = ligaturesOf({{4, {ligatureSubtable({{1, {2}, 10}, {3, {4}, 11}, {10, {11}, 12}})}}});
    // The vector is changed in place: 1 2 3 4 becomes 10 11 and then 12.
    std::vector<uint16_t> glyphs{1, 2, 3, 4};
    EXPECT_TRUE(applyLigatures(glyphs, nested));
    EXPECT_EQ(glyphs, std::vector<uint16_t>{12});

    // The longest ligature at a position wins over a shorter one.
    auto longest = ligaturesOf({{4, {ligatureSubtable({{1, {2}, 20}, {1, {2, 3}, 21}})}}});
    // The shorter ligature is listed first, so taking the first match would leave 20 3.
    glyphs = {1, 2, 3};
    EXPECT_TRUE(applyLigatures(glyphs, longest));
    EXPECT_EQ(glyphs, std::vector<uint16_t>{21});

    // Twelve glyphs folded pairwise from the left need eleven passes.
    std::vector<Ligature> chain;
    // Each link joins the previous result with the next glyph: 1 2 gives 100, 100 3 gives 101, and
    // so on up to 109 12, which gives 110.
    for (uint16_t i = 0; i < 11; ++i)
        chain.push_back({uint16_t(i == 0 ? 1 : 100 + i - 1), {uint16_t(2 + i)}, uint16_t(100 + i)});
    auto deep = ligaturesOf({{4, {ligatureSubtable(chain)}}});
    glyphs = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // A result can be joined again only in the next pass, so each pass removes one glyph here.
    // After ten passes 109 and 12 are left, one join short of a single glyph.
    EXPECT_FALSE(applyLigatures(glyphs, deep));
    EXPECT_EQ(glyphs.size(), 2u);
}

TEST(LigatureMap, ExtensionLookupsAreReadOnlyWhenTheyWrapLigatures)
{
    const Bytes inner = ligatureSubtable({{1, {2}, 10}});
    auto wrapped = ligaturesOf({{7, {extensionSubtable(4, inner)}}});
    EXPECT_EQ(wrapped->entryCount, 1u);
    // Both lookups carry bytes that would parse as ligatures, but their types, 2 inside the
    // extension and 6, say otherwise. The table is still recognised, with no entries.
    auto other = ligaturesOf({{7, {extensionSubtable(2, inner)}}, {6, {inner}}});
    EXPECT_TRUE(other->hasGsub);
    EXPECT_EQ(other->entryCount, 0u);
}

TEST(LigatureMap, DamagedTablesKeepWhatWasReadBeforeTheDamage)
{
    const Bytes whole = gsubTable({}, {{4, {ligatureSubtable({{1, {2}, 10}})}}, {4, {ligatureSubtable({{3, {4}, 11}})}}});
    EXPECT_EQ(parseGsubLigatures(ByteReader(whole)).entryCount, 2u);
    // Every cut of the table parses without reading outside it.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        // Each prefix is copied into a buffer of its own, so the memory ends at the cut and a read
        // past it does not land in the rest of the table.
        const Bytes part(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        EXPECT_LE(parseGsubLigatures(ByteReader(part)).entryCount, 2u);
    }
    // A GSUB header takes ten bytes, so nine are one too few.
    EXPECT_FALSE(parseGsubLigatures(ByteReader(Bytes(9, 0))).hasGsub);
}

TEST(LigatureMap, FontFilesAreParsedOncePerPathAndFace)
{
    const Bytes font = buildSfnt({{"GSUB", gsubTable({}, {{4, {ligatureSubtable({{1, {2}, 10}})}}})},
                                  {"cmap", cmapTable({{0x41, 1}})},
                                  {"maxp", maxpTable(20)}});
    const auto dir = makeTempDir("gsub");
    const QString path = QString::fromStdString((dir / "lig.ttf").string());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(font.data()), qint64(font.size()));
    // Closed first, so that the bytes are in the file before the threads read it.
    f.close();

    const auto results = QtConcurrent::blockingMapped(QList<int>{0, 1, 2, 3, 4, 5, 6, 7},
                                                      [&path](int) { return loadFastGsubData(path); });
    // Comparing pointers, not contents, shows that the eight parallel calls share one parsed
    // object.
    for (const auto& r : results)
        EXPECT_EQ(r.get(), results.first().get());
    EXPECT_EQ(results.first()->entryCount, 1u);
    // An empty path gives a null pointer, but a missing file gives an object without ligatures, so
    // callers have to tell the two apart.
    EXPECT_EQ(loadFastGsubData(QString()), nullptr);
    EXPECT_FALSE(loadFastGsubData(path + ".missing")->hasGsub);
}

TEST(CharacterMap, FormatFourSegmentsGiveTheirGlyphsAndDropUnknownGlyphs)
{
    // (3,1) format 4: 0x41-0x43 by delta, 0x61-0x62 through the glyph array, end segment.
    Bytes sub;
    put16(sub, 4);
    // Placeholder for the subtable's length, filled in at offset 2 once its size is known.
    put16(sub, 0);
    put16(sub, 0);
    put16(sub, 6);  // three segments
    put16(sub, 0);
    put16(sub, 0);
    put16(sub, 0);
    for (uint32_t end : {0x43u, 0x62u, 0xFFFFu})
        put16(sub, end);
    put16(sub, 0);
    for (uint32_t start : {0x41u, 0x61u, 0xFFFFu})
        put16(sub, start);
    // Deltas are added modulo 65536: 1 - 41 hex is stored as FFC0, and 41 + FFC0 wraps to glyph 1.
    // In the end segment FFFF + 1 wraps to 0, the missing glyph, so it adds no entry.
    for (uint32_t delta : {uint32_t(uint16_t(1 - 0x41)), 0u, 1u})
        put16(sub, delta);
    put16(sub, 0);
    put16(sub, 4);  // from its own slot: skip one slot to reach the array
    put16(sub, 0);
    put16(sub, 7);
    put16(sub, 50);  // beyond the font's glyphs: left out
    set16(sub, 2, uint32_t(sub.size()));
    Bytes cmap;
    put16(cmap, 0);
    put16(cmap, 1);
    put16(cmap, 3);
    put16(cmap, 1);
    // The subtable starts after the four-byte header and one eight-byte record.
    put32(cmap, 12);
    cmap.insert(cmap.end(), sub.begin(), sub.end());

    // With ten glyphs the valid ids are 0 to 9, so 62, which leads to glyph 50, is dropped while
    // 61 keeps glyph 7.
    const auto map = CharacterMap::fromTable(ByteReader(cmap), 10);
    ASSERT_TRUE(map);
    const std::vector<std::pair<uint32_t, uint16_t>> expected{{0x41, 1}, {0x42, 2}, {0x43, 3}, {0x61, 7}};
    EXPECT_EQ(map->entries(), expected);
    EXPECT_TRUE(map->isUnicode());
    // A cut table never yields codes the whole one does not have.
    for (std::size_t cut = 0; cut < cmap.size(); ++cut) {
        const auto part = CharacterMap::fromTable(ByteReader(std::span(cmap.data(), cut)), 10);
        // A cut that is too short to give a map counts as having no entries.
        for (const auto& entry : part ? part->entries() : decltype(map->entries()){})
            EXPECT_NE(std::find(expected.begin(), expected.end(), entry), expected.end()) << cut;
    }
}

}  // namespace
