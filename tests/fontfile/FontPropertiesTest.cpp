/*
 * Runs small fonts, built in memory or written to a temporary folder, through the property
 * extractor and compares the buckets it reports; license classification, the glyph outline test
 * and the byte cursor are checked too. The larger groups are tables of cases run in one loop, with
 * a trace that puts the case's name or path on a failure. A font case edits a default table spec,
 * builds the sfnt bytes and reads back a FontProperties.
 */
#include "fontfile/ByteReader.h"
#include "fontfile/FontPropertyExtractor.h"
#include "fontfile/LicenseClassifier.h"
#include "fontfile/OutlineTest.h"
#include "tests/fontfile/SfntBuilder.h"
#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace Kernova;
using namespace Kernova::Test;
namespace fs = std::filesystem;

namespace {

// A refused font only records a failure here: EXPECT_TRUE does not stop the test, so the caller
// goes on to compare whatever p holds.
FontProperties extract(const Bytes& font)
{
    FontProperties p;
    EXPECT_TRUE(FontPropertyExtractor::extractFromMemory(font.data(), font.size(), p));
    return p;
}

Bytes withOs2(const Os2Spec& os2) { return SfntBuilder().add("OS/2", os2Table(os2)).build(); }

}  // namespace

TEST(FontPropertyExtractor, Os2Classes)
{
    // Buckets run from 0 to 2 with 1 as the middle, which is also the result without usable data.
    // Category -1 goes with confidence 0: nothing was classified.
    struct Case {
        const char* name;
        Os2Spec os2;
        int weight, width, xHeight, contrast, category;
        float confidence;
    };
    // Starts each row from a fresh default Os2Spec; the expected 1s in untouched columns depend on
    // those defaults staying in the middle buckets.
    const auto spec = [](auto&& edit) {
        Os2Spec s;
        edit(s);
        return s;
    };
    // A weight of 7 counts as 700, bucket 2, while 0 is light. Serif panose bytes turn class 8
    // from sans into serif but leave class 5 a slab. Heights of 600/700 give about 0.86, large,
    // yet the version 1 row with the same heights follows panose[9]. Panose starts at byte 32 of
    // OS/2, so panose[4] is byte 36: a 36-byte table yields its weight but not its contrast, and a
    // 35-byte one neither.
    const std::vector<Case> cases = {
        {"weight_7_is_700", spec([](Os2Spec& s) { s.weight = 7; }), 2, 1, 1, 1, -1, 0.0f},
        {"weight_300_light", spec([](Os2Spec& s) { s.weight = 300; }), 0, 1, 1, 1, -1, 0.0f},
        {"weight_600_bold", spec([](Os2Spec& s) { s.weight = 600; }), 2, 1, 1, 1, -1, 0.0f},
        {"weight_0_light", spec([](Os2Spec& s) { s.weight = 0; }), 0, 1, 1, 1, -1, 0.0f},
        {"width_3_condensed", spec([](Os2Spec& s) { s.width = 3; }), 1, 0, 1, 1, -1, 0.0f},
        {"width_7_expanded", spec([](Os2Spec& s) { s.width = 7; }), 1, 2, 1, 1, -1, 0.0f},
        {"class8_panose2_serif2_is_serif",
         spec([](Os2Spec& s) { s.familyClass = 0x0800; s.panose[0] = 2; s.panose[1] = 2; }), 1, 1, 1, 1, 0, 0.92f},
        {"class5_panose2_serif2_stays_slab",
         spec([](Os2Spec& s) { s.familyClass = 0x0500; s.panose[0] = 2; s.panose[1] = 2; }), 1, 1, 1, 1, 2, 0.95f},
        {"class8_kind0_stays_sans", spec([](Os2Spec& s) { s.familyClass = 0x0800; s.panose[1] = 2; }), 1, 1, 1, 1, 1,
         0.92f},
        {"class0_kind0_serif11_sans", spec([](Os2Spec& s) { s.panose[1] = 11; }), 1, 1, 1, 1, 1, 0.92f},
        {"panose_script", spec([](Os2Spec& s) { s.panose[0] = 3; }), 1, 1, 1, 1, 3, 0.92f},
        {"class12_symbol", spec([](Os2Spec& s) { s.familyClass = 0x0C00; }), 1, 1, 1, 1, 8, 0.98f},
        {"x_height_ratio_normal", spec([](Os2Spec& s) { s.xHeight = 500; s.capHeight = 700; }), 1, 1, 1, 1, -1, 0.0f},
        {"x_height_ratio_large", spec([](Os2Spec& s) { s.xHeight = 600; s.capHeight = 700; }), 1, 1, 2, 1, -1, 0.0f},
        {"old_table_panose_x_height", spec([](Os2Spec& s) { s.version = 1; s.panose[9] = 2; s.xHeight = 600; s.capHeight = 700; }),
         1, 1, 0, 1, -1, 0.0f},
        {"contrast_low", spec([](Os2Spec& s) { s.panose[4] = 3; }), 1, 1, 1, 0, -1, 0.0f},
        {"contrast_high", spec([](Os2Spec& s) { s.panose[4] = 8; }), 1, 1, 1, 2, -1, 0.0f},
        {"table_of_35_bytes_ignored", spec([](Os2Spec& s) { s.weight = 900; s.length = 35; }), 1, 1, 1, 1, -1, 0.0f},
        {"table_of_36_bytes_read", spec([](Os2Spec& s) { s.weight = 900; s.panose[4] = 8; s.length = 36; }), 2, 1, 1, 1, -1,
         0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FontProperties p = extract(withOs2(c.os2));
        EXPECT_EQ(p.weightBucket, c.weight);
        EXPECT_EQ(p.widthBucket, c.width);
        EXPECT_EQ(p.xHeightBucket, c.xHeight);
        EXPECT_EQ(p.contrastBucket, c.contrast);
        EXPECT_EQ(p.categoryHint, c.category);
        EXPECT_FLOAT_EQ(p.categoryConfidence, c.confidence);
    }
    Os2Spec s;
    s.weight = 7;
    s.xHeight = 500;
    s.capHeight = 700;
    const FontProperties p = extract(withOs2(s));
    EXPECT_EQ(p.weightClass, 7);
    EXPECT_NEAR(p.xHeightRatio, 0.714f, 0.001f);
    // A zero cap height cannot be a divisor, so the ratio falls back to 0.65.
    s.capHeight = 0;
    EXPECT_FLOAT_EQ(extract(withOs2(s)).xHeightRatio, 0.65f);
}

TEST(FontPropertyExtractor, MonospaceAndLetterCase)
{
    // Letter case is judged by glyph IDs: distinct gives capitals 1 to 26 and lowercase 30 to 55,
    // sharedGlyphs gives both cases 1 to 26, and lowerOnly maps no capitals.
    std::map<uint16_t, uint16_t> distinct, sharedGlyphs, lowerOnly;
    for (uint16_t k = 0; k < 26; ++k) {
        distinct['A' + k] = 1 + k;
        distinct['a' + k] = 30 + k;
        sharedGlyphs['A' + k] = 1 + k;
        sharedGlyphs['a' + k] = 1 + k;
        lowerOnly['a' + k] = 30 + k;
    }
    Bytes post(32, 0);
    // The flag is a big-endian 32-bit value at bytes 12 to 15, so setting its last byte makes it
    // 1.
    post[15] = 1;  // isFixedPitch
    Os2Spec symbol;
    symbol.panose[0] = 5;
    struct Case {
        const char* name;
        Bytes font;
        int caseBucket;
        bool mono;
    };
    // Case bucket 0 is mixed, 1 capitals, 2 lowercase only; 0 is also the result without a cmap.
    // Shared glyph IDs do not turn the symbol font (panose kind 5) into a capitals font.
    const std::vector<Case> cases = {
        {"distinct_letters_mixed", SfntBuilder().add("cmap", cmapTable({{3, 1, cmapFormat4(distinct)}})).build(), 0, false},
        {"shared_glyphs_capitals", SfntBuilder().add("cmap", cmapTable({{3, 1, cmapFormat4(sharedGlyphs)}})).build(), 1,
         false},
        {"lower_only", SfntBuilder().add("cmap", cmapTable({{3, 1, cmapFormat4(lowerOnly, true)}})).build(), 2, false},
        {"symbol_font_mixed", SfntBuilder().add("OS/2", os2Table(symbol)).add("cmap", cmapTable({{0, 3, cmapFormat4(sharedGlyphs)}})).build(),
         0, false},
        {"post_fixed_pitch", SfntBuilder().add("post", post).build(), 0, true},
        {"short_os2_post_still_counts",
         SfntBuilder().add("OS/2", Bytes(35, 0)).add("post", post).build(), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FontProperties p = extract(c.font);
        EXPECT_EQ(p.caseBucket, c.caseBucket);
        EXPECT_EQ(p.isMonospace, c.mono);
    }
    FontProperties p;
    EXPECT_FALSE(FontPropertyExtractor::extractFromMemory(nullptr, 100, p));
    // Refused by the face opener: a collection of no faces, a file that is no sfnt.
    const Bytes noFaces = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16};
    EXPECT_FALSE(FontPropertyExtractor::extractFromMemory(noFaces.data(), noFaces.size(), p));
    const Bytes notSfnt = {'w', 'O', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(FontPropertyExtractor::extractFromMemory(notSfnt.data(), notSfnt.size(), p));
}

TEST(FontPropertyExtractor, PathKeywords)
{
    const fs::path dir = makeTempDir("kw");
    Os2Spec light;
    light.weight = 200;
    struct Case {
        std::string relative;
        uint16_t weight;
        int weightBucket, widthBucket, caseBucket;
        bool mono;
    };
    // Path words beat the table: SemiBold gives bucket 2 over weight 400, and Aachen-Bold does so
    // over 200. Folder names count as well, as Code and Narrow show. Bold and Light together end
    // in the middle bucket.
    const std::vector<Case> cases = {
        {"Sample/Sample-SemiBold.ttf", 400, 2, 1, 0, false},
        {"Code/Sans.ttf", 400, 1, 1, 0, true},
        {"Aachen/AACHEN-Regular.ttf", 200, 1, 1, 0, false},
        {"Aachen/Aachen-Bold.ttf", 200, 2, 1, 0, false},
        {"Both/Bold Light.ttf", 400, 1, 1, 0, false},
        {"Thin/Face-Thin.ttf", 400, 0, 1, 0, false},
        {"Narrow/Face.ttf", 400, 1, 0, 0, false},
        {"Wide/Face-Expanded.ttf", 400, 1, 2, 0, false},
        {"Bebas/Face.ttf", 400, 1, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        Os2Spec os2;
        os2.weight = c.weight;
        const fs::path p = dir / c.relative;
        fs::create_directories(p.parent_path());
        const Bytes font = withOs2(os2);
        // The stream is a temporary, closed and flushed at the end of this statement, so the file
        // is complete before it is read back.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
        FontProperties props;
        ASSERT_TRUE(FontPropertyExtractor::extractFromFile(p.string(), props));
        EXPECT_EQ(props.weightBucket, c.weightBucket);
        EXPECT_EQ(props.widthBucket, c.widthBucket);
        EXPECT_EQ(props.caseBucket, c.caseBucket);
        EXPECT_EQ(props.isMonospace, c.mono);
    }
    FontProperties props;
    EXPECT_FALSE(FontPropertyExtractor::extractFromFile((dir / "missing.ttf").string(), props));
}

TEST(FontPropertyExtractor, Format4LookupStaysInsideData)
{
    const Bytes sub = cmapFormat4({{'A', 7}, {'B', 9}}, true);
    EXPECT_EQ(FontPropertyExtractor::lookupFormat4Glyph(sub.data(), sub.size(), 'A'), 7);
    EXPECT_EQ(FontPropertyExtractor::lookupFormat4Glyph(sub.data(), sub.size(), 'B'), 9);
    // A character without a mapping gives glyph 0, and so does a cut table: callers see a miss,
    // not an error.
    EXPECT_EQ(FontPropertyExtractor::lookupFormat4Glyph(sub.data(), sub.size(), 'C'), 0);
    // Cut before the glyph array: the lookup misses instead of reading past the end.
    EXPECT_EQ(FontPropertyExtractor::lookupFormat4Glyph(sub.data(), sub.size() - 6, 'A'), 0);
    // 13 bytes is one short of the 14-byte fixed header of a format 4 subtable, so the lookup must
    // give up before it reaches the segments.
    EXPECT_EQ(FontPropertyExtractor::lookupFormat4Glyph(sub.data(), 13, 'A'), 0);
}

TEST(LicenseClassifier, Categories)
{
    struct Case {
        const char* name;
        const char* license;
        const char* url;
        const char* copyright;
        bool google, adobe;
        uint16_t fsType;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"sil_ofl", "This Font Software is licensed under the SIL Open Font License, Version 1.1.", "", "", false, false, 0, "opensource"},
        {"ofl_substring", "see OFL.txt", "", "", false, false, 0, "opensource"},
        {"gpl_substring", "GPL with font exception", "", "", false, false, 0, "opensource"},
        {"sil_url_only", "", "https://scripts.sil.org/x", "", false, false, 0, "opensource"},
        {"apache_url_only", "", "http://www.apache.org/licenses/LICENSE-2.0", "", false, false, 0, "opensource"},
        {"personal_beats_commercial", "FREE FOR PERSONAL use. All Rights Reserved.", "", "", false, false, 0, "personal"},
        {"copyright_all_rights_reserved", "", "", "(c) Foundry. ALL RIGHTS RESERVED", false, false, 0, "commercial"},
        {"plain_copyright_unknown", "", "", "(c) 2020 Someone", false, false, 0, "unknown"},
        {"restricted_embedding", "", "", "(c) 2020 Someone", false, false, 0x0002, "commercial"},
        {"editable_embedding_unknown", "", "", "(c) 2020 Someone", false, false, 0x0008, "unknown"},
        {"unmatched_licence_text", "Use it as you like", "", "", false, false, 0, "commercial"},
        {"google_wins", "personal use only", "", "", true, false, 0, "opensource"},
        {"adobe_commercial", "SIL Open Font License", "", "", false, true, 0, "commercial"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classifyLicenseCategory(c.license, c.url, c.copyright, c.google, c.adobe, c.fsType), c.expected);
    }
}

TEST(OutlineTest, LocaFormats)
{
    const Bytes shortLoca = {0, 0, 0, 10};  // values 0, 10
    Bytes longLoca;
    // Glyph g is empty when entries g and g + 1 are equal: glyph 5 has 50 and 50, glyph 4 has 40
    // and 50. Glyph 7 would need a ninth entry.
    for (const uint32_t v : {0u, 10u, 20u, 30u, 40u, 50u, 50u, 60u})
        putU32(longLoca, v);
    struct Case {
        const char* name;
        int16_t format;
        Bytes loca;
        uint16_t glyph;
        bool drawn;
    };
    // Where the data cannot settle it (no head, no loca, an unknown format, entries out of reach),
    // the glyph counts as drawn. Glyph 0 does not, though its entries 0 and 10 grow.
    const std::vector<Case> cases = {
        {"glyph_0_never", 1, longLoca, 0, false},
        {"short_cannot_test_glyph_1", 0, shortLoca, 1, true},
        {"long_equal_entries_empty", 1, longLoca, 5, false},
        {"long_growing_entries_drawn", 1, longLoca, 4, true},
        {"beyond_loaded_part_drawn", 1, longLoca, 7, true},
        {"no_head", -1, longLoca, 5, true},
        {"no_loca", 1, {}, 5, true},
        {"unknown_format", 2, longLoca, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineTest t{c.format, c.loca};
        EXPECT_EQ(t.glyphHasOutline(c.glyph), c.drawn);
    }
    const Bytes shortTwo = {0, 0, 0, 5, 0, 5};
    // The extra parentheses keep the comma inside the braces from splitting the macro argument in
    // two.
    EXPECT_TRUE((OutlineTest{0, shortTwo}.glyphHasOutline(0) == false));
    EXPECT_FALSE((OutlineTest{0, shortTwo}.glyphHasOutline(1)));  // entries 5, 5: empty
}

TEST(ByteCursor, SeekAndRead)
{
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
    ByteCursor cursor(data);
    uint8_t out[8] = {};
    EXPECT_TRUE(cursor.seek(0, ByteCursor::FromEnd));
    EXPECT_EQ(cursor.position(), 8u);
    EXPECT_EQ(cursor.read(out, 4), 0u);
    EXPECT_EQ(cursor.lastCount(), 0u);

    cursor.seek(6, ByteCursor::FromStart);
    EXPECT_EQ(cursor.read(out, 4), 2u);  // only what is left
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(cursor.lastCount(), 2u);

    // Seeks clamp to the range 0 to 8. Stepping back 3 then gives 5, which shows that the stored
    // position was 8 and not 100.
    cursor.seek(100, ByteCursor::FromStart);
    EXPECT_EQ(cursor.position(), 8u);
    cursor.seek(-3, ByteCursor::FromCurrent);
    EXPECT_EQ(cursor.position(), 5u);
    cursor.seek(-100, ByteCursor::FromCurrent);
    EXPECT_EQ(cursor.position(), 0u);
    // Adding INT64_MAX to the end position 8 would overflow a signed 64-bit sum, so the clamp has
    // to work without forming it.
    cursor.seek(INT64_MAX, ByteCursor::FromEnd);
    EXPECT_EQ(cursor.position(), 8u);
    cursor.seek(2, ByteCursor::FromStart);
    cursor.seek(5, 7);  // unknown origin: position unchanged
    EXPECT_EQ(cursor.position(), 2u);
    EXPECT_EQ(cursor.read(nullptr, 4), 0u);
    EXPECT_EQ(cursor.read(out, 0), 0u);
    EXPECT_EQ(cursor.position(), 2u);
}
