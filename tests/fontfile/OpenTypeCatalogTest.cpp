/*
 * Checks the OpenType feature catalogue read from a font file: which layout tables it reports, and
 * which features it lists, under which names and in what order. Small fonts are built in memory,
 * written to a temporary directory and read back by path, and the resulting catalogue is flattened
 * to one string so that a single comparison covers both content and order. The last test skips
 * fonts and queries the tag descriptions and category ranks directly.
 */
#include "fontfile/OpenTypeCatalog.h"
#include "tests/fontfile/SfntBuilder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace Kernova;
using namespace Kernova::Test;

namespace {

// Joins the features in the order the catalogue holds them, so a wrong sort fails the comparison
// just like a wrong field. Description and sample text are left out; DescriptionTable checks
// those.
std::string summary(const OpenTypeCatalog& c)
{
    std::string s;
    for (const auto& f : c.features)
        s += f.tag + ":" + f.name + ":" + f.category + ":" + f.table + (f.isDefaultOn ? ":on" : "") + "\n";
    return s;
}

}  // namespace

TEST(OpenTypeCatalog, DejaVuSansFeaturesSortedByCategoryThenTag)
{
    OpenTypeCatalog c;
    const std::string path = fixturePath("fonts/DejaVuSans.ttf").string();
    // Stops the test on failure, since the checks below would then only repeat the same problem.
    ASSERT_TRUE(extractOpenTypeCatalog(path, c));
    EXPECT_EQ(c.filePath, path);
    EXPECT_TRUE(c.hasGSUB);
    EXPECT_TRUE(c.hasGPOS);
    EXPECT_TRUE(c.hasGDEF);
    // These counts exceed the list below, which has 13 GSUB and 3 GPOS lines, so they are not the
    // number of distinct tags.
    EXPECT_EQ(c.gsubFeatureCount, 29u);
    EXPECT_EQ(c.gposFeatureCount, 9u);
    // DejaVu carries a feature tagged " RQD" (leading space); it sorts first
    // among the uncategorised tags by byte order.
    EXPECT_EQ(summary(c),
              "dlig:Discretionary Ligatures:ligatures:GSUB\n"
              "hlig:Historical Ligatures:ligatures:GSUB\n"
              "liga:Standard Ligatures:ligatures:GSUB:on\n"
              "rlig:Required Ligatures:ligatures:GSUB:on\n"
              "salt:Stylistic Alternates:ligatures:GSUB\n"
              "case:Case-Sensitive Forms:capitals:GSUB\n"
              "kern:Kerning:positioning:GPOS:on\n"
              "mark:Mark Positioning:positioning:GPOS:on\n"
              "mkmk:Mark to Mark:positioning:GPOS:on\n"
              " RQD:Feature  RQD:other:GSUB\n"
              "aalt:Access All Alternates:other:GSUB\n"
              "ccmp:Glyph Composition:other:GSUB:on\n"
              "fina:Feature fina:other:GSUB\n"
              "init:Feature init:other:GSUB\n"
              "locl:Localized Forms:other:GSUB:on\n"
              "medi:Feature medi:other:GSUB\n");
}

// Covers naming, merging and ordering with fonts that hold a name table and at most two layout
// tables.
TEST(OpenTypeCatalog, FeatureListsOfMadeFonts)
{
    const fs::path dir = makeTempDir("otl");
    // ID 257 exists twice, Macintosh record first, so the case expecting "Windows Text" shows that
    // the later Windows record wins over a name already found. ID 300 is deliberately absent.
    const Bytes names = nameTable({winName(1, u"Made"), winName(256, u"Rounded Dots"), macName(257, "Mac Text"),
                                        winName(257, u"Windows Text")});
    struct Case {
        const char* name;
        std::vector<LayoutFeature> gsub;  // empty: no GSUB table
        std::vector<LayoutFeature> gpos;
        const char* expected;
    };
    // A feature takes its name from the font when its parameters point to an existing name ID:
    // ss03 with 256 becomes "Rounded Dots". Without an ID (ss12), or with one the name table lacks
    // (ss01 with 300), the built-in name is used. The prefixes ss and cv count as stylistic only
    // before two digits, so ssty and cvXY land in "other". A tag repeated within a table gives one
    // entry, and a tag found in both tables gives one entry marked BOTH.
    const Case cases[] = {
        {"liga-and-kern", {{"liga"}}, {{"kern"}},
         "liga:Standard Ligatures:ligatures:GSUB:on\nkern:Kerning:positioning:GPOS:on\n"},
        {"stylistic-set-named-by-font", {{"ss03", 256}, {"ss12"}}, {},
         "ss03:Rounded Dots:stylistic:GSUB\nss12:Stylistic Set 12:stylistic:GSUB\n"},
        {"windows-name-replaces-mac", {{"cv07", 257}}, {}, "cv07:Windows Text:stylistic:GSUB\n"},
        {"ui-name-id-missing-from-table", {{"ss01", 300}}, {}, "ss01:Stylistic Set 1:stylistic:GSUB\n"},
        {"case-in-both-tables", {{"case"}}, {{"case"}}, "case:Case-Sensitive Forms:capitals:BOTH\n"},
        {"ssty-is-not-a-set", {{"ssty"}, {"cvXY"}}, {},
         "cvXY:Feature cvXY:other:GSUB\nssty:Feature ssty:other:GSUB\n"},
        {"liga-under-three-scripts", {{"liga"}, {"liga"}, {"liga"}}, {},
         "liga:Standard Ligatures:ligatures:GSUB:on\n"},
        {"params-name-any-feature", {{"smcp", 256}}, {}, "smcp:Rounded Dots:capitals:GSUB\n"},
        {"order-by-rank-then-tag", {{"zzzz"}, {"ss02"}, {"tnum"}, {"c2sc"}, {"swsh"}}, {{"mark"}},
         "swsh:Swashes:ligatures:GSUB\nc2sc:Small Caps from Capitals:capitals:GSUB\n"
         "tnum:Tabular Figures:numbers:GSUB\nss02:Stylistic Set 2:stylistic:GSUB\n"
         "mark:Mark Positioning:positioning:GPOS:on\nzzzz:Feature zzzz:other:GSUB\n"},
    };
    for (const auto& c : cases) {
        SfntBuilder b;
        b.add("name", names);
        // An empty list leaves the table out of the file altogether, which is different from
        // adding a table with zero features.
        if (!c.gsub.empty())
            b.add("GSUB", layoutTable(c.gsub));
        if (!c.gpos.empty())
            b.add("GPOS", layoutTable(c.gpos));
        OpenTypeCatalog catalog;
        EXPECT_TRUE(extractOpenTypeCatalog(writeFile(dir / c.name, b.build()).string(), catalog)) << c.name;
        EXPECT_EQ(summary(catalog), c.expected) << c.name;
    }
}

// The return value says whether a GSUB or GPOS table is listed, not whether it could be read. A
// GDEF table alone sets its flag but still gives false.
TEST(OpenTypeCatalog, PresenceAndDamagedTables)
{
    const fs::path dir = makeTempDir("otl-damaged");
    const Bytes gpos = layoutTable({{"kern"}});

    Bytes gsubPastEnd = SfntBuilder().add("GPOS", gpos).add("GSUB", layoutTable({{"liga"}})).build();
    // GSUB was added second, so its record starts at 12 + 16 = 28 and its length field is at byte
    // 40.
    setU32(gsubPastEnd, SfntBuilder::recordPos(1) + 12, 4000);  // GSUB length beyond the file

    Bytes listOutside = SfntBuilder().add("GSUB", layoutTable({{"liga"}})).build();
    // With one table the directory ends at 12 + 16 = 28, where GSUB begins. Its feature-list
    // offset follows the 4-byte version and the 2-byte script-list offset, hence + 6.
    setU16(listOutside, 12 + 16 + 6, 0x0FFF);  // feature-list offset past the table

    Bytes tables200 = SfntBuilder().add("GSUB", layoutTable({{"liga"}})).build();
    // Byte 4 of the sfnt header holds the table count. The one real record stays first and still
    // points at the GSUB data at byte 28, which the enlarged directory now overlaps.
    setU16(tables200, 4, 200);
    // Makes room for the full directory, so that size is no reason to refuse the file. The 64
    // spare bytes also hold the 16-byte record that the 201-table copy adds, which leaves the
    // count as the only difference between the two cases.
    tables200.resize(12 + 16 * 200 + 64, 0);
    Bytes tables201 = tables200;
    setU16(tables201, 4, 201);

    struct Case {
        const char* name;
        Bytes bytes;
        bool result;
        bool hasGSUB, hasGPOS, hasGDEF;
        const char* features;
    };
    // The short inputs sit one byte below a limit: a layout header takes 10 bytes and an sfnt
    // header 12. A damaged GSUB still counts as present, and it does not keep a good GPOS in the
    // same file from being read.
    const Case cases[] = {
        {"gdef-only", SfntBuilder().add("GDEF", Bytes(12, 0)).build(), false, false, false, true, ""},
        {"gsub-of-9-bytes", SfntBuilder().add("GSUB", Bytes(9, 0)).build(), true, true, false, false, ""},
        {"gsub-past-end-gpos-read", gsubPastEnd, true, true, true, false, "kern:Kerning:positioning:GPOS:on\n"},
        {"feature-list-outside-table", listOutside, true, true, false, false, ""},
        {"200-tables-read", tables200, true, true, false, false, "liga:Standard Ligatures:ligatures:GSUB:on\n"},
        {"201-tables-refused", tables201, false, false, false, false, ""},
        {"11-bytes", Bytes(11, 0), false, false, false, false, ""},
        {"no-layout", SfntBuilder().add("name", nameTable({})).build(), false, false, false, false, ""},
    };
    for (const auto& c : cases) {
        OpenTypeCatalog catalog;
        // If this entry survived, summary would return an extra line and the cases expecting an
        // empty string would fail.
        catalog.features.push_back(OpenTypeFeature{});  // reset by the call
        EXPECT_EQ(extractOpenTypeCatalog(writeFile(dir / c.name, c.bytes).string(), catalog), c.result) << c.name;
        EXPECT_EQ(catalog.hasGSUB, c.hasGSUB) << c.name;
        EXPECT_EQ(catalog.hasGPOS, c.hasGPOS) << c.name;
        EXPECT_EQ(catalog.hasGDEF, c.hasGDEF) << c.name;
        EXPECT_EQ(summary(catalog), c.features) << c.name;
    }
    OpenTypeCatalog missing;
    // A path that cannot be opened is reported through the return value, not by an exception.
    EXPECT_FALSE(extractOpenTypeCatalog((dir / "missing.otf").string(), missing));
}

TEST(OpenTypeCatalog, DescriptionTable)
{
    struct Case { const char* tag; const char* name; const char* category; bool on; const char* description; const char* sample; };
    // Tags must match exactly: "ss1" lacks the second digit and "LIGA" has the wrong case, so both
    // get the generic name and description. Numbered tags drop the leading zero in their text, so
    // ss03 reads "Stylistic Set 3".
    const Case cases[] = {
        {"tnum", "Tabular Figures", "numbers", false,
         "Numbers with equal advance width for aligned tables and columns.", "$1,250.00\n$8,940.50\n$3,100.25"},
        {"rvrn", "Required Variations", "other", true, "Variation substitutions required by variable font axes.",
         "Variable axis substitutions"},
        {"case", "Case-Sensitive Forms", "capitals", false,
         "Shifts punctuation and brackets to align with all-caps text.",
         "(DESIGN) [123] {TEST} «READY» • HYPHEN-LINE"},
        {"ss03", "Stylistic Set 3", "stylistic", false,
         "Alternate character styles and letterform variants for set 3.",
         "Sphinx of black quartz, judge my vow agile typography"},
        {"cv11", "Character Variant 11", "stylistic", false, "Specific glyph variant substitution 11.",
         "The quick brown fox jumps over the lazy dog"},
        {"ss1", "Feature ss1", "other", false, "OpenType feature tag 'ss1'.", "Sphinx of black quartz, judge my vow"},
        {"LIGA", "Feature LIGA", "other", false, "OpenType feature tag 'LIGA'.",
         "Sphinx of black quartz, judge my vow"},
    };
    for (const auto& c : cases) {
        const OpenTypeFeature f = describeOpenTypeFeature(c.tag);
        EXPECT_EQ(f.tag, c.tag);
        EXPECT_EQ(f.name, c.name) << c.tag;
        EXPECT_EQ(f.category, c.category) << c.tag;
        EXPECT_EQ(f.isDefaultOn, c.on) << c.tag;
        EXPECT_EQ(f.description, c.description) << c.tag;
        EXPECT_EQ(f.sampleText, c.sample) << c.tag;
        // A tag alone does not tell which table it came from, so the field stays empty here.
        EXPECT_TRUE(f.table.empty());
    }
    // These ranks are the primary sort key behind the order expected in the tests above. An empty
    // category shares the last rank with "other".
    const std::pair<const char*, int> ranks[] = {{"ligatures", 1}, {"capitals", 2}, {"numbers", 3},
                                                 {"stylistic", 4}, {"positioning", 5}, {"other", 6}, {"", 6}};
    for (const auto& [category, rank] : ranks)
        EXPECT_EQ(featureCategoryRank(category), rank) << category;
}
