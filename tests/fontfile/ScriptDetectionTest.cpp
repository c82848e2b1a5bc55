/*
 * Checks how a font's scripts, primary script and letter casing are derived from its character
 * map, the Unicode-range bits in OS/2, its glyph count and its family name. Most cases build a
 * small font in memory, run it through parseFontBuffer and compare the resulting FontInfo fields.
 * Two tests go below that level and call the range-bit lookup and the character-map probe
 * directly.
 */
#include "fontfile/FontFileParser.h"
#include "fontfile/ScriptDetection.h"
#include "tests/fontfile/SfntBuilder.h"

#include <gtest/gtest.h>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// Gives the codes consecutive glyph numbers in list order, so {'A', 'B', 'C'} maps to glyphs 1, 2
// and 3.
std::map<uint16_t, uint16_t> mapCodes(std::initializer_list<uint16_t> codes, uint16_t firstGlyph = 1)
{
    std::map<uint16_t, uint16_t> m;
    uint16_t g = firstGlyph;
    for (const uint16_t c : codes)
        m[c] = g++;
    return m;
}

// Renumbers the glyphs from 1, because the input maps each start at 1 and would otherwise share
// glyphs. Order matters: merging capitals before small letters puts A to C on glyphs 1-3 and a to
// c on 4-6, which the empty-outline cases rely on.
std::map<uint16_t, uint16_t> merge(std::initializer_list<std::map<uint16_t, uint16_t>> maps)
{
    std::map<uint16_t, uint16_t> all;
    uint16_t g = 1;
    for (const auto& m : maps)
        for (const auto& [c, unused] : m)
            all[c] = g++;
    return all;
}

const auto kLatinUpper = mapCodes({'A', 'B', 'C'});
const auto kLatinLower = mapCodes({'a', 'b', 'c'});
const auto kKana = mapCodes({0x3042, 0x30A2});
const auto kCjk = mapCodes({0x4E00, 0x65E5});
const auto kHebrew = mapCodes({0x05D0, 0x05D1});
const auto kThai = mapCodes({0x0E01, 0x0E02});
const auto kCyrillic = mapCodes({0x0410, 0x0411, 0x0412});

// The cases fill this by position, so a new or moved field changes the meaning of their
// initialisers.
struct FontSpec {
    std::u16string family = u"Test";
    uint16_t glyphs = 100;
    std::map<uint16_t, uint16_t> cmap;
    bool hasCmap = true;
    std::vector<int> rangeBits;
    bool hasOs2 = true;
};

// Leaves out head and loca, so no glyph can be found empty and each mapped code counts as drawn.
FontInfo parse(const FontSpec& s)
{
    SfntBuilder b;
    b.add("maxp", maxpTable(s.glyphs)).add("glyf", Bytes(4, 0)).add("name", nameTable({winName(1, s.family)}));
    if (s.hasCmap)
        b.add("cmap", cmapTable({{3, 1, cmapFormat4(s.cmap)}}));
    if (s.hasOs2) {
        Os2Spec os2;
        for (const int bit : s.rangeBits)
            setRangeBit(os2.ranges, bit);
        b.add("OS/2", os2Table(os2));
    }
    FontInfo info;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(parseFontBuffer("/x/font.ttf", b.build(), info));
    return info;
}

}  // namespace

TEST(ScriptDetection, PrimaryScriptScriptsAndCasing)
{
    struct Case {
        const char* name;
        FontSpec spec;
        const char* primary;
        std::vector<std::string> scripts;
        const char* casing;
    };
    const auto latin = merge({kLatinUpper, kLatinLower});
    // A declared range is dropped when the character map is probed for it and has no such letter:
    // bits 0, 9 and 10 with a Latin map give latin and armenian, but not cyrillic. The two
    // Hebrew-and-Latin fonts differ just in family name, and that alone moves the primary script
    // to hebrew. Casing looks at Latin letters, so a font with only Cyrillic capitals reports
    // "none". With no map and no OS/2 table, the primary script is "symbol" while the list still
    // holds "latin".
    const std::vector<Case> cases = {
        {"declared_cyrillic_without_glyphs_dropped", {u"T", 100, latin, true, {0, 9, 10}}, "latin",
         {"latin", "armenian"}, "mixed"},
        {"japanese_with_1200_glyphs", {u"T", 1200, merge({latin, kKana, kCjk}), true, {0, 49}}, "japanese",
         {"latin", "japanese"}, "mixed"},
        {"japanese_with_900_glyphs_stays_latin", {u"T", 900, merge({latin, kKana, kCjk}), true, {0}}, "latin",
         {"latin", "japanese", "chinese"}, "mixed"},
        {"hebrew_and_latin_mixed_case", {u"T", 300, merge({latin, kHebrew}), true, {0, 11}}, "latin",
         {"latin", "hebrew"}, "mixed"},
        {"hebrew_and_latin_named_hebrew", {u"Frank Hebrew", 300, merge({latin, kHebrew}), true, {0, 11}}, "hebrew",
         {"latin", "hebrew"}, "mixed"},
        {"hebrew_only", {u"T", 5000, kHebrew, true, {11}}, "hebrew", {"hebrew"}, "none"},
        {"thai_declared_not_probed", {u"T", 100, {}, false, {0, 2, 24}}, "thai", {"latin", "latin_ext"}, "none"},
        {"no_cmap_no_os2", {u"T", 100, {}, false, {}, false}, "symbol", {"latin"}, "none"},
        {"uppercase_only", {u"T", 100, kLatinUpper, true, {}}, "latin", {"latin"}, "uppercase"},
        {"lowercase_only", {u"T", 100, kLatinLower, true, {}}, "latin", {"latin"}, "lowercase"},
        {"cyrillic_only", {u"T", 100, kCyrillic, true, {9}}, "cyrillic", {"cyrillic"}, "none"},
        {"thai_with_latin_uppercase", {u"T", 100, merge({kLatinUpper, kThai}), true, {0, 24}}, "thai",
         {"latin", "thai"}, "uppercase"},
        {"chinese_no_latin", {u"T", 2000, kCjk, true, {59}}, "chinese", {"chinese"}, "none"},
        {"kana_only_small_font", {u"T", 100, kKana, true, {}}, "symbol", {"latin"}, "none"},
        {"symbol_takes_first_confirmed_range_word", {u"T", 100, {}, true, {0, 70, 9}}, "tibetan",
         {"latin", "tibetan"}, "none"},
        // An Indic font declares the Devanagari block for its dandas but maps no Devanagari letter.
        {"declared_devanagari_without_letters_not_primary", {u"T", 100, mapCodes({0x0B85, 0x0B95}), true, {15, 20}},
         "tamil", {"tamil"}, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FontInfo info = parse(c.spec);
        EXPECT_EQ(info.primaryScript, c.primary);
        EXPECT_EQ(info.scripts, c.scripts);
        EXPECT_EQ(info.casing, c.casing);
    }
}

TEST(ScriptDetection, UnicodeRangeWords)
{
    std::array<uint32_t, 4> ranges{};
    for (const int bit : {1, 3, 30, 84, 8, 121, 49, 28, 56})
        setRangeBit(ranges, bit);
    // Nine bits give twelve words because bit 84 stands for four scripts. The order is neither
    // numeric nor the order of setting: coptic from bit 8 comes after the four words of bit 84.
    // Repeated words are kept, as korean from bits 28 and 56 shows.
    const std::vector<std::string> expected = {"latin", "latin_ext", "greek", "korean", "korean", "japanese",
                                               "tagalog", "hanunoo", "buhid", "tagbanwa", "coptic", "lycian"};
    EXPECT_EQ(unicodeRangeScripts(ranges), expected);
    EXPECT_TRUE(unicodeRangeScripts({}).empty());
}

TEST(ScriptDetection, CmapFormatsAndOutlines)
{
    struct Case {
        const char* name;
        Bytes cmap;
        std::vector<uint32_t> glyphSizes;  // empty: no head/loca
        const char* casing;
        bool cyrillic;
    };
    // Symbol fonts place their letters at 0xF000 plus the ASCII code, so these are A to Z on
    // glyphs 1 to 26.
    std::map<uint16_t, uint16_t> symbolLetters;
    for (uint16_t c = 0xF041; c <= 0xF05A; ++c)
        symbolLetters[c] = uint16_t(c - 0xF040);
    std::vector<uint32_t> drawn(40, 20);
    std::vector<uint32_t> emptyUpper(40, 20);
    for (int g = 1; g <= 3; ++g)
        emptyUpper[g] = 0;  // glyphs 1-3 (the capitals) have no outline

    // The same letters in the private range count under encoding 0 and are ignored under encoding
    // 1. Findings add up over subtables: format 0 supplies the small letter and format 4 the
    // Cyrillic. In the format 12 case glyphs 1-3 are empty, yet the group runs to glyph 26 and
    // capitals are still reported. A subtable with an unsupported format or platform is passed
    // over without failing the font.
    const std::vector<Case> cases = {
        {"symbol_f000_letters", cmapTable({{3, 0, cmapFormat4(symbolLetters)}}), drawn, "uppercase", false},
        {"symbol_letters_need_encoding_0", cmapTable({{3, 1, cmapFormat4(symbolLetters)}}), drawn, "none", false},
        {"empty_capitals_do_not_count", cmapTable({{3, 1, cmapFormat4(merge({kLatinUpper, kLatinLower}))}}),
         emptyUpper, "lowercase", false},
        {"without_loca_every_glyph_counts", cmapTable({{3, 1, cmapFormat4(merge({kLatinUpper, kLatinLower}))}}),
         {}, "mixed", false},
        {"glyph_index_array", cmapTable({{3, 1, cmapFormat4(merge({kLatinUpper, kCyrillic}), true)}}), drawn,
         "uppercase", true},
        {"format12_coverage", cmapTable({{3, 10, cmapFormat12({{0x41, 0x5A, 1}, {0x410, 0x412, 30}})}}),
         emptyUpper, "uppercase", true},
        {"format0_then_format4",
         cmapTable({{1, 0, cmapFormat0({{'a', 5}})}, {3, 1, cmapFormat4(kCyrillic)}}), drawn, "lowercase", true},
        {"format0_only", cmapTable({{1, 0, cmapFormat0({{'A', 5}})}}), drawn, "uppercase", false},
        {"unaccepted_platform_skipped", cmapTable({{1, 1, cmapFormat4(kLatinUpper)}}), drawn, "none", false},
        {"unknown_format_skipped", cmapTable({{3, 1, Bytes{0, 6, 0, 0, 0, 0, 0, 0}}, {3, 1, cmapFormat4(kLatinLower)}}),
         drawn, "lowercase", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SfntBuilder b;
        // The glyf table has 800 bytes to match 40 glyphs of 20 bytes, so the loca offsets stay
        // inside it.
        b.add("maxp", maxpTable(40)).add("glyf", Bytes(800, 0)).add("name", nameTable({winName(1, u"T")}));
        b.add("cmap", c.cmap);
        // The 1 in head selects 32-bit loca offsets, the form locaLong writes.
        if (!c.glyphSizes.empty())
            b.add("head", headTable(1)).add("loca", locaLong(c.glyphSizes));
        FontInfo info;
        ASSERT_TRUE(parseFontBuffer("/x/a.ttf", b.build(), info));
        EXPECT_EQ(info.casing, c.casing);
        EXPECT_EQ(std::find(info.scripts.begin(), info.scripts.end(), "cyrillic") != info.scripts.end(), c.cyrillic);
    }
}

TEST(ScriptDetection, DamagedFormat4GivesNoScriptsButKeepsFormat0Letters)
{
    Bytes broken = cmapFormat4(kCyrillic);
    // The intact subtable has four segments, three letters and the closing 0xFFFF, so this field
    // held 8. The new value claims 1000 segments.
    setU16(broken, 6, 2000);  // segCountX2 far beyond the subtable
    const Bytes cmap = cmapTable({{1, 0, cmapFormat0({{'A', 5}})}, {3, 1, broken}});
    const ScriptCoverage c = probeCharacterMap(ByteReader(cmap), OutlineTest{});
    // The capital comes from the format 0 subtable, so damage in one subtable does not discard
    // what another one supplied.
    EXPECT_TRUE(c.upper);
    EXPECT_FALSE(c.cyrillic);
}
