/*
 * Checks the font report that extractFontInspectorReport fills, and the wording helpers that turn
 * its coded numbers into text. Small builders make head, maxp, OS/2 and cmap tables with known
 * values, SfntBuilder joins them into a font, and inspectBytes writes that font to a temporary
 * directory and reads it back through the real file path. Other tests read fixture fonts, or
 * prefixes of one, and compare the report with fixed facts. The builders' constants and the
 * expectations far below them are tied together, so a change to one needs a change to the other.
 * The last test calls the wording functions directly, without a file.
 */
#include "fontfile/FontInspectorReport.h"
#include "fontfile/InspectorWording.h"
#include "tests/fontfile/SfntBuilder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Kernova;
using namespace Kernova::Test;

namespace {

using Strings = std::vector<std::string>;

// Flattens the table list into one string, a "tag|name|category" line per table in report order,
// so a single comparison covers wording, grouping and order, and a failure shows the whole list.
std::string tableList(const FontInspectorReport& r)
{
    std::string s;
    for (const auto& t : r.tables)
        s += t.tag + "|" + t.name + "|" + t.category + "\n";
    return s;
}

// Builds a complete 54-byte head table field by field, so the order of the puts is the layout.
// Callers choose the creation time, in seconds since 1904, and the macStyle bits; the rest is
// fixed and is matched by expectations such as revision 2.5, xMin -100 and direction hint -2.
Bytes headWithDates(int64_t created, uint16_t macStyle = 0)
{
    Bytes b;
    putU32(b, 0x00010000);
    putU32(b, 0x00028000);  // revision 2.5
    putU32(b, 0x12345678);
    putU32(b, 0x5F0F3CF5);
    putU16(b, 0x000B);
    putU16(b, 2048);
    // The date is a 64-bit big-endian field written as two halves, high word first. The cast to
    // unsigned comes before the shift, so a negative date would keep its bit pattern.
    putU32(b, uint32_t(uint64_t(created) >> 32));
    putU32(b, uint32_t(created));
    // The modification date stays zero in both halves, which the report shows as "-" rather than
    // as a day in 1904.
    putU32(b, 0);
    putU32(b, 0);
    for (int16_t v : {-100, -200, 1100, 1200})
        putU16(b, uint16_t(v));
    putU16(b, macStyle);
    putU16(b, 9);
    putU16(b, uint16_t(-2));
    putU16(b, 1);
    putU16(b, 0);
    return b;
}

// Builds a maxp table whose limits count up from 1, so a value tells which field it was read from.
// With length 32, 26 bytes follow the version and glyph count, giving 13 values: maxPoints reads 1
// and maxComponentDepth, the last field, reads 13.
Bytes maxpOfLength(uint32_t version, std::size_t length)
{
    Bytes b;
    putU32(b, version);
    putU16(b, 321);
    for (uint16_t v = 1; b.size() < length; ++v)
        putU16(b, v);
    // Cuts what the puts above wrote beyond the asked length. The version and glyph count take 6
    // bytes whatever the length, so a length of 4 leaves the version alone and loses the 321
    // glyphs.
    b.resize(length);
    return b;
}

// An OS/2 table of the given version and length with recognisable values.
Bytes os2OfLength(uint16_t version, std::size_t length, uint16_t weight = 700, uint16_t width = 3, uint16_t fsType = 0x0008)
{
    Bytes b;
    putU16(b, version);
    putU16(b, 512);
    putU16(b, weight);
    putU16(b, width);
    putU16(b, fsType);
    // Eleven 16-bit fields from ySubscriptXSize to sFamilyClass take the values 1 to 11, so a read
    // that is off by one field gives a wrong number. The tests check both ends of the run.
    for (int i = 0; i < 11; ++i)
        putU16(b, uint16_t(i + 1));
    for (uint8_t p : {2, 11, 8, 2, 2, 4, 2, 2, 2, 4})
        putU8(b, p);
    putU32(b, 0x80000201);  // Basic Latin, Cyrillic, General Punctuation
    putU32(b, 0x08000002);  // Currency Symbols, CJK Unified Ideographs
    putU32(b, 0);
    putU32(b, 0);
    putTag(b, "KRNV");
    putU16(b, 0x0021);  // ITALIC, BOLD
    putU16(b, 0x20);
    putU16(b, 0xFFFD);
    putU16(b, 800);
    putU16(b, uint16_t(-200));
    putU16(b, 90);
    putU16(b, 1000);
    putU16(b, 300);
    putU32(b, 0x00020005);  // 1252, 1251, 17 932 JIS
    putU32(b, 0x80000000);
    putU16(b, 500);
    putU16(b, 700);
    putU16(b, 0);
    putU16(b, 32);
    putU16(b, 3);
    // The puts above write the full 96-byte layout, and this cuts it to the asked length. At 78
    // bytes the table ends just after usWinDescent (300), so the code pages, x-height and later
    // fields are gone. The version number is not adjusted, which lets a test pair version 1 with
    // 96 bytes or version 4 with 78.
    b.resize(length, 0);
    return b;
}

// A cmap with a (3, 1) record on a format-4 subtable, a (0, 3) record on a
// format-12 one, and between them a record whose subtable lies past the file.
Bytes cmapWithUnreachableRecord()
{
    // Offsets here are counted by hand: a 4-byte header and three 8-byte records end at 28, where
    // the first subtable starts, and its 6 bytes put the second at 34. Adding a record or
    // lengthening the first subtable means changing the offsets 28 and 34 as well.
    Bytes b;
    putU16(b, 0);
    putU16(b, 3);
    putU16(b, 3);
    putU16(b, 1);
    putU32(b, 28);
    putU16(b, 2);
    putU16(b, 0);
    putU32(b, 0x00FFFFFF);  // past the file: passed over
    putU16(b, 0);
    putU16(b, 3);
    putU32(b, 34);
    putU16(b, 4);  // subtable at 28: format 4
    putU16(b, 6);
    putU16(b, 0);
    putU16(b, 12);  // subtable at 34: format 12
    putU16(b, 10);
    putU16(b, 0);
    return b;
}

// Writes the bytes as a file under dir and reports on it. The name matters, because a font without
// usable names takes its family from the file name. The report is returned even when extraction
// fails, so callers can check what a refused file leaves in it; those who need the result pass ok.
FontInspectorReport inspectBytes(const fs::path& dir, const std::string& name, const Bytes& bytes, bool* ok = nullptr)
{
    FontInspectorReport r;
    const bool result = extractFontInspectorReport(writeFile(dir / name, bytes).string(), r);
    if (ok)
        *ok = result;
    return r;
}

}  // namespace

// Pins the report of a real TrueType font across all its sections. The numbers belong to this
// exact fixture file, so replacing it with another release means updating them, along with the
// byte positions in the truncation test, which cuts the same font.
TEST(FontInspectorReport, DejaVuSans)
{
    const std::string path = fixturePath("fonts/DejaVuSans.ttf").string();
    FontInspectorReport r;
    ASSERT_TRUE(extractFontInspectorReport(path, r));
    EXPECT_EQ(r.filePath, path);
    EXPECT_EQ(r.fileName, "DejaVuSans.ttf");
    EXPECT_EQ(r.fileSize, 759720u);
    EXPECT_EQ(r.sfntVersion, "TrueType (v1.0)");
    EXPECT_EQ(r.format, "TTF");
    EXPECT_EQ(r.outlineType, "TrueType (Quadratic Bezier Curves)");
    EXPECT_FALSE(r.isVariable);
    EXPECT_FALSE(r.isColor);
    EXPECT_EQ(r.glyphCount, 6253u);

    EXPECT_EQ(r.family, "DejaVu Sans");
    EXPECT_EQ(r.subfamily, "Book");
    EXPECT_EQ(r.fullName, "DejaVu Sans");
    EXPECT_EQ(r.postscriptName, "DejaVuSans");
    EXPECT_EQ(r.version, "Version 2.37");
    EXPECT_EQ(r.manufacturer, "DejaVu fonts team");
    EXPECT_EQ(r.vendorUrl, "http://dejavu.sourceforge.net");
    EXPECT_EQ(r.typographicFamily, "DejaVu Sans");
    EXPECT_EQ(r.nameRecords.size(), 26u);
    // front() and back() on an empty vector are undefined, and the size check above is an EXPECT
    // that lets the test run on, so this ASSERT has to stop it first.
    ASSERT_FALSE(r.nameRecords.empty());
    const InspectorNameRecord& first = r.nameRecords.front();
    EXPECT_EQ(first.label, "Copyright (0)");
    EXPECT_EQ(first.platformName, "Macintosh");
    EXPECT_EQ(first.languageName, "Neutral / Standard");
    const InspectorNameRecord& last = r.nameRecords.back();
    EXPECT_EQ(last.label, "Typographic Subfamily (17)");
    EXPECT_EQ(last.platformName, "Windows");
    EXPECT_EQ(last.languageName, "English (US)");
    EXPECT_EQ(last.value, "Book");

    // An ASSERT, because the lines below index up to element 13.
    ASSERT_EQ(r.tables.size(), 20u);
    EXPECT_EQ(r.tables[0].tag, "FFTM");
    EXPECT_EQ(r.tables[0].name, "OpenType Table");
    EXPECT_EQ(r.tables[0].category, "Other");
    // The first table starts right behind the directory: 12 header bytes plus 20 records of 16
    // bytes make 332.
    EXPECT_EQ(r.tables[0].offset, 332u);
    EXPECT_EQ(r.tables[0].length, 28u);
    // The tag keeps its trailing space here, as "CFF " does in the next test; tags are four bytes,
    // padded with spaces.
    EXPECT_EQ(r.tables[7].tag, "cvt ");
    EXPECT_EQ(r.tables[7].name, "Control Value Table");
    EXPECT_EQ(r.tables[10].tag, "glyf");
    EXPECT_EQ(r.tables[10].name, "TrueType Glyph Outlines (Quadratic)");
    EXPECT_EQ(r.tables[10].category, "Glyph Outlines");
    EXPECT_EQ(r.tables[13].tag, "hmtx");
    EXPECT_EQ(r.tables[13].name, "Horizontal Glyph Metrics");
    EXPECT_EQ(r.tables[13].category, "Other");

    EXPECT_TRUE(r.hasHead);
    // The revision is a 16.16 fixed-point number, which cannot hold 2.37 exactly, so the check
    // needs a tolerance. The made font uses 2.5, which is exact, and can be compared directly.
    EXPECT_NEAR(r.fontRevision, 2.37, 0.001);
    EXPECT_EQ(r.magicNumber, 0x5F0F3CF5u);
    EXPECT_EQ(r.unitsPerEm, 2048);
    EXPECT_EQ(r.createdDate, "2023-03-10 08:35:35 UTC");
    EXPECT_TRUE(r.macStyleFlags.empty());

    EXPECT_TRUE(r.hasHhea);
    EXPECT_EQ(r.ascender, 1901);
    EXPECT_EQ(r.descender, -483);
    EXPECT_EQ(r.numberOfHMetrics, 6238);

    EXPECT_TRUE(r.hasMaxp);
    EXPECT_EQ(r.maxpVersion, "1.0 (TrueType)");
    EXPECT_EQ(r.numGlyphs, 6253);
    EXPECT_EQ(r.maxPoints, 852);

    const Os2Summary& o = r.os2;
    EXPECT_TRUE(o.hasOs2);
    EXPECT_EQ(o.version, 1);
    EXPECT_EQ(o.weightClassName, "Regular (400)");
    EXPECT_EQ(o.widthClassName, "Medium / Normal (100%)");
    EXPECT_EQ(o.fsTypeHex, "0x0000");
    EXPECT_EQ(o.fsTypeName, "Installable Embedding");
    EXPECT_EQ(o.achVendID, "PfEd");
    EXPECT_EQ(o.panose.raw, "2 11 6 3 3 8 4 2 2 4");
    EXPECT_EQ(o.panose.familyType, "Text and Display");
    EXPECT_EQ(o.panose.serifStyle, "Normal Sans");
    EXPECT_EQ(o.panose.weight, "Medium");
    EXPECT_EQ(o.fsSelectionFlags, Strings{"REGULAR"});
    EXPECT_EQ(o.sTypoAscender, 1556);
    EXPECT_EQ(o.sxHeight, 0) << "version 1 has no x-height";
    EXPECT_EQ(o.supportedUnicodeBlocks.front(), "Basic Latin");
    EXPECT_EQ(o.supportedUnicodeBlocks.back(), "Private Use Area");
    EXPECT_EQ(o.supportedUnicodeBlocks.size(), 19u);
    EXPECT_EQ(o.codePages.size(), 9u);
    EXPECT_EQ(o.codePages.back(), "1258 Vietnamese");

    ASSERT_EQ(r.cmapSubtables.size(), 5u);
    EXPECT_EQ(r.cmapSubtables[1].platformName, "Unicode");
    EXPECT_EQ(r.cmapSubtables[1].encodingId, 4);
    EXPECT_EQ(r.cmapSubtables[1].format, 12);
    EXPECT_EQ(r.cmapSubtables[2].platformName, "Macintosh");
    EXPECT_EQ(r.cmapSubtables[2].format, 6);

    EXPECT_TRUE(r.hasGSUB);
    EXPECT_TRUE(r.hasGPOS);
    EXPECT_TRUE(r.hasGDEF);
    // The comparison covers order as well as content. " RQD" starts with a space, which sorts
    // before the letters, so it comes first. The truncation test relies on the same counts, 13
    // GSUB and 3 GPOS features.
    EXPECT_EQ(r.gsubFeatures,
              (Strings{" RQD", "aalt", "case", "ccmp", "dlig", "fina", "hlig", "init", "liga", "locl", "medi", "rlig",
                       "salt"}));
    EXPECT_EQ(r.gposFeatures, (Strings{"kern", "mark", "mkmk"}));
    EXPECT_FALSE(r.hasFvar);
    EXPECT_EQ(r.axisCount, 0u);
}

// Covers the OTTO side of the same report: cubic outlines, the short 0.5 maxp, which carries a
// glyph count and no limits, and an OS/2 version 4 table, whose x-height and cap height are filled
// where the version 1 table of DejaVu leaves the x-height at 0.
TEST(FontInspectorReport, CffFont)
{
    FontInspectorReport r;
    ASSERT_TRUE(extractFontInspectorReport(fixturePath("fonts/Cantarell-Regular.otf").string(), r));
    EXPECT_EQ(r.sfntVersion, "OpenType / CFF (OTTO)");
    EXPECT_EQ(r.format, "OTF");
    EXPECT_EQ(r.outlineType, "CFF (PostScript Type 2 Cubic Bezier Curves)");
    EXPECT_EQ(r.family, "Cantarell");
    EXPECT_EQ(r.subfamily, "Regular");
    EXPECT_EQ(r.fullName, "Cantarell Regular");
    EXPECT_EQ(r.postscriptName, "Cantarell-Regular");
    EXPECT_EQ(r.tables.front().tag, "CFF ");
    EXPECT_EQ(r.tables.front().name, "Compact Font Format Outlines (Cubic)");
    EXPECT_EQ(r.tables.front().category, "Glyph Outlines");
    EXPECT_EQ(r.maxpVersion, "0.5 (CFF)");
    EXPECT_EQ(r.glyphCount, 1322u);
    EXPECT_EQ(r.maxPoints, 0) << "CFF maxp has no TrueType limits";
    EXPECT_EQ(r.createdDate, "2009-03-13 21:44:13 UTC");
    EXPECT_EQ(r.os2.version, 4);
    EXPECT_EQ(r.os2.sxHeight, 482);
    EXPECT_EQ(r.os2.sCapHeight, 694);
    EXPECT_EQ(r.os2.achVendID, "ABAT");
    EXPECT_EQ(r.os2.panose.familyType, "Any");
    EXPECT_EQ(r.gposFeatures, (Strings{"mark", "mkmk"}));
    EXPECT_EQ(r.gsubFeatures.size(), 19u);
}

// Runs one set of checks over fixtures that each stress a feature or a fault. Both damaged fonts
// must still be accepted, since extraction is asserted for each case: a bad name or cmap table
// empties its own list and leaves head readable.
TEST(FontInspectorReport, GeneratedFixtures)
{
    struct Case {
        const char* fixture;
        bool isVariable, hasStat;
        uint32_t axes, instances;
        const char* colorFormats;
        const char* family;
        bool hasNames, hasCmap;
    };
    const Case cases[] = {
        {"generated/variable.ttf", true, true, 2, 4, "", "Kernova Variable", true, true},
        {"generated/colour-all.ttf", false, false, 0, 0, "CBDT/COLR/CPAL/SVG", "Kernova All Colour", true, true},
        {"generated/colr-cpal.ttf", false, false, 0, 0, "COLR/CPAL", "Kernova Colour", true, true},
        {"generated/sbix.ttf", false, false, 0, 0, "sbix", "Kernova Sbix", true, true},
        // The name table runs past the end of the file: no names, so the
        // file name stands in.
        {"generated/truncated-name.ttf", false, false, 0, 0, "", "truncated-name.ttf", false, true},
        // cmap claims bytes past the end of the file: no encoding records.
        {"generated/truncated-tables.ttf", false, false, 0, 0, "", "Kernova Faulty", true, false},
    };
    for (const auto& c : cases) {
        FontInspectorReport r;
        ASSERT_TRUE(extractFontInspectorReport(fixturePath(c.fixture).string(), r)) << c.fixture;
        EXPECT_EQ(r.isVariable, c.isVariable) << c.fixture;
        EXPECT_EQ(r.hasFvar, c.isVariable) << c.fixture;
        EXPECT_EQ(r.hasSTAT, c.hasStat) << c.fixture;
        EXPECT_EQ(r.axisCount, c.axes) << c.fixture;
        EXPECT_EQ(r.instanceCount, c.instances) << c.fixture;
        // An empty format string stands for a font without colour, so isColor is derived from the
        // first character instead of having a column of its own. hasFvar is likewise checked
        // against the isVariable column.
        EXPECT_EQ(r.isColor, *c.colorFormats != 0) << c.fixture;
        EXPECT_EQ(r.colorFormats, c.colorFormats) << c.fixture;
        EXPECT_EQ(r.family, c.family) << c.fixture;
        EXPECT_EQ(!r.nameRecords.empty(), c.hasNames) << c.fixture;
        EXPECT_EQ(!r.cmapSubtables.empty(), c.hasCmap) << c.fixture;
        EXPECT_TRUE(r.hasHead) << c.fixture;
    }
}

// Builds one font that holds nearly every table the report knows, with values chosen so that each
// expectation below traces back to a builder argument. Many of the tables are zero-filled, as
// their presence is all that is checked here.
TEST(FontInspectorReport, VariableColourAndMadeTables)
{
    const fs::path dir = makeTempDir("report-made");
    // The records are chosen for precedence. Family exists for both platforms, subfamily for
    // Macintosh alone, and there is no full name (ID 4), so it must be composed. The last two are
    // raw records of platform, encoding, language, name ID and bytes; they test a label and a
    // language that have no wording.
    const Bytes names = nameTable({macName(1, "Mac Family"), macName(2, "Bold"), winName(1, u"Made Flex"),
                                        winName(6, u"MadeFlex-Regular"), winName(258, u"Thin"),
                                        {3, 1, 0x0407, 15, utf16be(u"F\u00FCnfzehn")},
                                        {1, 0, 2, 19, {'S', 'a', 'm'}}});
    // Two axes and two named instances. The second instance refers to name ID 259, which the name
    // table above does not contain, and the expected instance count is still 2.
    const Bytes fvar = fvarTable({{"wght", 100, 400, 900, 0}, {"wdth", 75, 100, 100, 0}},
                                 {{258, {100, 100}, 0}, {259, {900, 75}, 0}});
    const Bytes font = SfntBuilder()
                           .add("CFF2", Bytes(8, 0))
                           .add("COLR", Bytes(14, 0))
                           .add("CPAL", Bytes(12, 0))
                           .add("GSUB", layoutTable({{"case"}, {"rvrn"}}))
                           .add("GPOS", layoutTable({{"case"}, {"kern"}}))
                           .add("OS/2", os2OfLength(4, 96))
                           .add("STAT", Bytes(20, 0))
                           .add("avar", Bytes(8, 0))
                           .add("cmap", cmapWithUnreachableRecord())
                           .add("fvar", fvar)
                           .add("head", headWithDates(3786912000 /* 2024-01-01 */, 0x0043))
                           .add("hhea", Bytes(36, 0))
                           .add("maxp", maxpOfLength(0x00010000, 32))
                           .add("name", names)
                           .add("sbix", Bytes(8, 0))
                           .build();
    bool ok = false;
    const FontInspectorReport r = inspectBytes(dir, "made.otf", font, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(r.outlineType, "CFF2 (Variable PostScript Cubic Bezier Curves)");
    EXPECT_TRUE(r.isVariable);
    EXPECT_TRUE(r.hasFvar);
    EXPECT_TRUE(r.hasSTAT);
    EXPECT_TRUE(r.hasAvar);
    EXPECT_EQ(r.axisCount, 2u);
    EXPECT_EQ(r.instanceCount, 2u);
    EXPECT_TRUE(r.isColor);
    EXPECT_EQ(r.colorFormats, "COLR/CPAL") << "sbix does not join a non-empty list";
    // Tables are listed in the order they were added to the font, not sorted by tag: GSUB stands
    // before GPOS, which sorting would swap.
    EXPECT_EQ(tableList(r),
              "CFF2|Compact Font Format v2 (Variable Outlines)|Glyph Outlines\n"
              "COLR|Color Glyph Layers Table|Color & Bitmap\n"
              "CPAL|Color Palette Table|Color & Bitmap\n"
              "GSUB|Glyph Substitution (OpenType Layout)|OpenType Layout\n"
              "GPOS|Glyph Positioning (Kerning & Marks)|OpenType Layout\n"
              "OS/2|OS/2 & Windows Metrics|Header & Metrics\n"
              "STAT|Style Attributes Table (Variable)|Variable Font\n"
              "avar|Axis Variations Table|Variable Font\n"
              "cmap|Character to Glyph Index Mapping|Naming & Character Map\n"
              "fvar|Font Variations (Axes & Instances)|Variable Font\n"
              "head|Font Header & Global Flags|Header & Metrics\n"
              "hhea|Horizontal Header|Header & Metrics\n"
              "maxp|Maximum Profile & Limits|Header & Metrics\n"
              "name|Naming & Copyright Records|Naming & Character Map\n"
              "sbix|Standard Bitmap Graphics (Apple PNG)|Color & Bitmap\n");

    // Names: the Windows family replaces the Macintosh one; the Macintosh
    // subfamily fills the empty field.
    EXPECT_EQ(r.family, "Made Flex");
    EXPECT_EQ(r.subfamily, "Bold");
    // With no ID 4 record the full name is put together as family, a space and subfamily, even
    // though the two parts come from different platforms.
    EXPECT_EQ(r.fullName, "Made Flex Bold");
    EXPECT_EQ(r.postscriptName, "MadeFlex-Regular");
    ASSERT_EQ(r.nameRecords.size(), 7u);
    EXPECT_EQ(r.nameRecords[5].label, "Name ID 15");
    EXPECT_EQ(r.nameRecords[5].languageName, "German");
    EXPECT_EQ(r.nameRecords[5].value, "Fünfzehn");
    EXPECT_EQ(r.nameRecords[6].label, "Sample Text (19)");
    // This is the Macintosh record with language 2, a number without a name in the report's
    // wording, so it is printed as four hex digits.
    EXPECT_EQ(r.nameRecords[6].languageName, "0x0002");

    EXPECT_EQ(r.gsubFeatures, (Strings{"case", "rvrn"}));
    EXPECT_EQ(r.gposFeatures, (Strings{"case", "kern"})) << "a feature of both tables is in both lists";

    EXPECT_DOUBLE_EQ(r.fontRevision, 2.5);
    // Head dates count from 1904 and Unix time from 1970, 2082844800 seconds later: 3786912000 -
    // 2082844800 = 1704067200, which is midnight UTC on the first day of 2024.
    EXPECT_EQ(r.createdDate, "2024-01-01 00:00:00 UTC");
    EXPECT_EQ(r.modifiedDate, "-");
    // 0x0043 sets bits 0, 1 and 6, which are bold, italic and extended.
    EXPECT_EQ(r.macStyleFlags, (Strings{"Bold", "Italic", "Extended"}));
    EXPECT_EQ(r.xMin, -100);
    EXPECT_EQ(r.fontDirectionHint, -2);
    EXPECT_EQ(r.maxpVersion, "1.0 (TrueType)");
    EXPECT_EQ(r.numGlyphs, 321);
    EXPECT_EQ(r.maxPoints, 1);
    EXPECT_EQ(r.maxComponentDepth, 13);

    const Os2Summary& o = r.os2;
    EXPECT_EQ(o.weightClassName, "Bold (700)");
    EXPECT_EQ(o.widthClassName, "Condensed (75%)");
    EXPECT_EQ(o.fsTypeName, "Editable Embedding");
    EXPECT_EQ(o.fsTypeDescription,
              "Editable: May be embedded in documents and edited by the recipient for document workflow.");
    EXPECT_EQ(o.ySubscriptXSize, 1);
    EXPECT_EQ(o.sFamilyClass, 11);
    EXPECT_EQ(o.panose.raw, "2 11 8 2 2 4 2 2 2 4");
    EXPECT_EQ(o.panose.weight, "Bold");
    EXPECT_EQ(o.panose.proportion, "Old Style");
    EXPECT_EQ(o.panose.strokeVariation, "Gradual/Vertical");
    EXPECT_EQ(o.panose.xHeight, "Constant/Large");
    EXPECT_EQ(o.supportedUnicodeBlocks,
              (Strings{"Basic Latin", "Cyrillic", "General Punctuation", "Currency Symbols", "CJK Unified Ideographs"}));
    EXPECT_EQ(o.achVendID, "KRNV");
    EXPECT_EQ(o.fsSelectionFlags, (Strings{"ITALIC", "BOLD"}));
    EXPECT_EQ(o.sTypoDescender, -200);
    EXPECT_EQ(o.usWinDescent, 300);
    // Names follow bit order: 0x00020005 has bits 0, 2 and 17 set, which gives 1252, 1251 and 932.
    EXPECT_EQ(o.codePages, (Strings{"1252 Latin 1 (Western)", "1251 Cyrillic", "932 JIS (Japan)"}));
    EXPECT_EQ(o.ulCodePageRange2, 0x80000000u);
    EXPECT_EQ(o.sxHeight, 500);
    EXPECT_EQ(o.sCapHeight, 700);
    EXPECT_EQ(o.usMaxContext, 3);

    ASSERT_EQ(r.cmapSubtables.size(), 2u) << "the record past the file is passed over";
    EXPECT_EQ(r.cmapSubtables[0].platformName, "Windows");
    EXPECT_EQ(r.cmapSubtables[0].format, 4);
    EXPECT_EQ(r.cmapSubtables[1].platformId, 0);
    EXPECT_EQ(r.cmapSubtables[1].encodingId, 3);
    EXPECT_EQ(r.cmapSubtables[1].format, 12);
}

// Cuts one real font at chosen byte counts to show how far a report gets. A missing table costs
// its own facts and not the whole report; a file is refused here when even the 12-byte header is
// incomplete.
TEST(FontInspectorReport, TruncatedFontsSayWhatCouldNotBeRead)
{
    const fs::path dir = makeTempDir("report-truncated");
    const Bytes dejavu = readFile(fixturePath("fonts/DejaVuSans.ttf"));
    struct Case {
        const char* name;
        std::size_t keep;
        bool ok;
        std::size_t tables;
        bool hasHead, hasHhea, hasMaxp, hasOs2;
        std::size_t gsubFeatures, gposFeatures;
        const char* family;
    };
    // A record counts as a table if its data starts inside the file, even if it ends outside. At
    // 340 bytes the first table, at 332 with length 28, starts before the cut and ends at 360, so
    // one table is listed. At 100 bytes five whole records fit (12 + 5 * 16 = 92), yet none is
    // listed, as the tables begin at 332 or later.
    const Case cases[] = {
        // Directory whole, every table past the cut: the facts stay at their
        // defaults and the names fall back to the file name.
        {"cut-after-directory.ttf", 340, true, 1, false, false, false, false, 0, 0, "cut-after-directory.ttf"},
        // GSUB runs past the cut: only GPOS gives features.
        {"cut-in-gsub.ttf", 45000, true, 4, false, false, false, false, 0, 3, "cut-in-gsub.ttf"},
        // Layout tables and OS/2 whole; cmap, name and the fixed tables cut off.
        {"cut-in-cmap.ttf", 48900, true, 7, false, false, false, true, 13, 3, "cut-in-cmap.ttf"},
        // Cut inside the directory: a short read ends it.
        {"cut-in-directory.ttf", 100, true, 0, false, false, false, false, 0, 0, "cut-in-directory.ttf"},
        {"cut-in-header.ttf", 11, false, 0, false, false, false, false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const FontInspectorReport r =
            inspectBytes(dir, c.name, Bytes(dejavu.begin(), dejavu.begin() + std::ptrdiff_t(c.keep)), &ok);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(r.tables.size(), c.tables) << c.name;
        EXPECT_EQ(r.hasHead, c.hasHead) << c.name;
        EXPECT_EQ(r.hasHhea, c.hasHhea) << c.name;
        EXPECT_EQ(r.hasMaxp, c.hasMaxp) << c.name;
        EXPECT_EQ(r.os2.hasOs2, c.hasOs2) << c.name;
        EXPECT_EQ(r.gsubFeatures.size(), c.gsubFeatures) << c.name;
        EXPECT_EQ(r.gposFeatures.size(), c.gposFeatures) << c.name;
        EXPECT_TRUE(r.cmapSubtables.empty()) << c.name;
        EXPECT_TRUE(r.nameRecords.empty()) << c.name;
        EXPECT_EQ(r.family, c.family) << c.name;
        // A refused file leaves the family empty and gets no name fallbacks, so the checks below,
        // which expect "Regular" and a composed full name, do not apply to it.
        if (!c.ok)
            continue;
        // Without a head table the report keeps its defaults. The empty date differs from the "-"
        // of a head table whose date is zero, so the two states can be told apart.
        EXPECT_EQ(r.unitsPerEm, 1000) << c.name;
        EXPECT_EQ(r.createdDate, "") << c.name;
        EXPECT_EQ(r.subfamily, "Regular") << c.name;
        EXPECT_EQ(r.fullName, std::string(c.family) + " Regular") << c.name;
        EXPECT_EQ(r.glyphCount, 0u) << c.name;
    }
}

// Covers the limits that decide whether a file is accepted at all, the defaults of an accepted but
// empty font, and the reset of a report that is used twice.
TEST(FontInspectorReport, HeaderLimitsAndFileSize)
{
    const fs::path dir = makeTempDir("report-limits");

    // A 12-byte file with no tables: every fact at its default.
    bool ok = false;
    FontInspectorReport empty = inspectBytes(dir, "empty.ttf", SfntBuilder().build(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(empty.family, "empty.ttf");
    EXPECT_EQ(empty.subfamily, "Regular");
    EXPECT_EQ(empty.fullName, "empty.ttf Regular");
    // The fallbacks chain: the file name becomes the family, family and subfamily make the full
    // name, and the full name stands in for the PostScript name.
    EXPECT_EQ(empty.postscriptName, "empty.ttf Regular");
    EXPECT_FALSE(empty.hasHead);
    EXPECT_EQ(empty.maxpVersion, "1.0");
    EXPECT_EQ(empty.os2.weightClassName, "Regular");
    EXPECT_EQ(empty.os2.widthClassName, "Medium (normal)");
    EXPECT_EQ(empty.lowestRecPPEM, 3);
    EXPECT_EQ(empty.caretSlopeRise, 1);

    Bytes tables200 = SfntBuilder().build();
    // Overwrites the table count at byte 4 of the header. The file then grows to 12 + 200 * 16 =
    // 3212 bytes, so all 200 records are there, filled with zeros.
    setU16(tables200, 4, 200);
    tables200.resize(12 + 200 * 16, 0);
    Bytes tables201 = tables200;
    // The size stays at 3212 bytes, one record short of 201. A short directory alone is accepted,
    // as the truncation test shows, so the refusal comes from the count.
    setU16(tables201, 4, 201);
    inspectBytes(dir, "200.ttf", tables200, &ok);
    EXPECT_TRUE(ok) << "200 tables are read";
    inspectBytes(dir, "201.ttf", tables201, &ok);
    EXPECT_FALSE(ok) << "201 tables are refused";

    // A collection is opened at its first face; one of no faces, or a file
    // that is no sfnt at all, is refused.
    struct Case { const char* name; uint32_t version; bool ok; const char* sfnt; const char* format; const char* outline; };
    const Case kinds[] = {
        {"true", makeTag("true"), true, "Apple TrueType ('true')", "TTF", "TrueType (Quadratic Bezier Curves)"},
        {"typ1", makeTag("typ1"), true, "PostScript Type 1 ('typ1')", "OTF", "PostScript Type 1"},
        {"ttcf-no-faces", makeTag("ttcf"), false, "", "", ""},
        {"unknown", makeTag("wOFF"), false, "", "", ""},
    };
    // Each file is the builder's bare header under a different version tag. The names have no
    // extension, so the expected "TTF" and "OTF" can come from the tag alone.
    for (const auto& c : kinds) {
        const FontInspectorReport r = inspectBytes(dir, c.name, SfntBuilder(c.version).build(), &ok);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(r.sfntVersion, c.sfnt) << c.name;
        EXPECT_EQ(r.format, c.format) << c.name;
        EXPECT_EQ(r.outlineType, c.outline) << c.name;
    }
    const FontInspectorReport collection = inspectBytes(dir, "collection.ttc", readFile(fixturePath("generated/collection.ttc")), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(collection.sfntVersion, "TrueType (v1.0)");
    EXPECT_FALSE(collection.tables.empty());
    EXPECT_NE(collection.family, "collection.ttc") << "the first face's names are read";

    // Sizes are checked before anything is read; sparse files keep this cheap.
    struct SizeCase { const char* name; off_t size; bool ok; };
    // The upper limit is inclusive: 200 * 1024 * 1024 = 209715200 bytes pass and one more is
    // refused. At the lower end 11 bytes are one short of the header.
    const SizeCase sizes[] = {{"200MiB.ttf", 209715200, true}, {"200MiB+1.ttf", 209715201, false}, {"11.ttf", 11, false}};
    for (const auto& c : sizes) {
        const fs::path p = writeFile(dir / c.name, SfntBuilder().build());
        // truncate works in both directions: it extends the 12-byte file with a hole that reads as
        // zeros, or cuts it to 11 bytes.
        ASSERT_EQ(::truncate(p.c_str(), c.size), 0);
        FontInspectorReport r;
        // Capturing lasts until GetCapturedStderr is called, and gtest allows one capture at a
        // time. Keep the check in between an EXPECT: a failing ASSERT would return with the
        // capture still open.
        testing::internal::CaptureStderr();
        EXPECT_EQ(extractFontInspectorReport(p.string(), r), c.ok) << c.name;
        const std::string log = testing::internal::GetCapturedStderr();
        const std::string line = "[ERROR] extractFontInspectorReport: Invalid file or size for " + p.string() + "\n";
        // The message must appear exactly when the file is refused, so an accepted file that logs
        // it fails too. Searching for the line leaves room for other output.
        EXPECT_EQ(log.find(line) != std::string::npos, !c.ok) << c.name << ": " << log;
    }
    FontInspectorReport missing;
    EXPECT_FALSE(extractFontInspectorReport((dir / "missing.ttf").string(), missing));

    // A record used for one file and then another holds only the second.
    FontInspectorReport reused;
    // The first font fills tables, names and head, so anything not cleared before the second read
    // would show up in the checks below.
    ASSERT_TRUE(extractFontInspectorReport(fixturePath("fonts/DejaVuSans.ttf").string(), reused));
    ASSERT_TRUE(extractFontInspectorReport(writeFile(dir / "again.ttf", SfntBuilder().build()).string(), reused));
    EXPECT_TRUE(reused.tables.empty());
    EXPECT_TRUE(reused.nameRecords.empty());
    EXPECT_FALSE(reused.hasHead);
    EXPECT_EQ(reused.family, "again.ttf");
}

// Feeds fonts of one to three tables through the extractor to fix which records are kept, how
// short a maxp or OS/2 table may be, and how the colour formats are joined.
TEST(FontInspectorReport, DirectoryRecordsAndFixedTables)
{
    const fs::path dir = makeTempDir("report-records");
    struct Case {
        const char* name;
        Bytes font;
        std::string check;  // what the report shows, as "field=value;" pairs
    };
    // Puts the fields under test into one string, so a case needs a single expected text. The maxp
    // part is present:version:glyphs:maxPoints, and the OS/2 part is present:usWinDescent:code
    // page bits:number of code page names:x-height.
    auto show = [](const FontInspectorReport& r) {
        return "tables=" + std::to_string(r.tables.size()) + ";var=" + std::to_string(r.isVariable) +
               ";fvar=" + std::to_string(r.hasFvar) + ";color=" + r.colorFormats + ";maxp=" +
               std::to_string(r.hasMaxp) + ":" + r.maxpVersion + ":" + std::to_string(r.glyphCount) + ":" +
               std::to_string(r.maxPoints) + ";os2=" + std::to_string(r.os2.hasOs2) + ":" +
               std::to_string(r.os2.usWinDescent) + ":" + std::to_string(r.os2.ulCodePageRange1) + ":" +
               std::to_string(r.os2.codePages.size()) + ":" + std::to_string(r.os2.sxHeight) + ";";
    };

    Bytes fvarAtEnd = SfntBuilder().add("fvar", Bytes(16, 0)).build();
    // A directory record is tag, checksum, offset and length, four bytes each, so the offset sits
    // 8 bytes in. The length stays 16; the start alone rules the record out.
    setU32(fvarAtEnd, SfntBuilder::recordPos(0) + 8, uint32_t(fvarAtEnd.size()));  // offset equals the file size

    Bytes svgWithNul = SfntBuilder().add("SVG ", Bytes(8, 0)).build();
    // Replaces the space that pads the tag with a zero byte. The table must still count as a
    // colour format, and its tag is reported as the three letters "SVG".
    svgWithNul[SfntBuilder::recordPos(0) + 3] = 0;

    Bytes shortMaxpFirst = SfntBuilder().add("maxp", maxpOfLength(0x00005000, 4)).add("maxp", maxpOfLength(0x00005000, 6)).build();

    // Expected values follow from the builders. For OS/2, 78 bytes are the least that is read,
    // with usWinDescent 300; 77 bytes give nothing. Version 1 with 96 bytes yields the code pages,
    // 0x00020005 = 131077 with three names, but an x-height of 0, although 500 is in the bytes,
    // because the version decides. A 6-byte TrueType maxp is accepted with its 321 glyphs and a
    // maxPoints of 0.
    const Case cases[] = {
        // A record that starts at the end of the file is not kept at all.
        {"fvar-record-at-end-of-file", fvarAtEnd,
         "tables=0;var=0;fvar=0;color=;maxp=0:1.0:0:0;os2=0:0:0:0:0;"},
        {"maxp-cff-6-bytes", SfntBuilder().add("maxp", maxpOfLength(0x00005000, 6)).build(),
         "tables=1;var=0;fvar=0;color=;maxp=1:0.5 (CFF):321:0;os2=0:0:0:0:0;"},
        {"maxp-truetype-6-bytes", SfntBuilder().add("maxp", maxpOfLength(0x00010000, 6)).build(),
         "tables=1;var=0;fvar=0;color=;maxp=1:1.0 (TrueType):321:0;os2=0:0:0:0:0;"},
        // The first record of a tag counts; a later one does not stand in for it.
        {"maxp-short-first-entry-counts", shortMaxpFirst,
         "tables=2;var=0;fvar=0;color=;maxp=0:1.0:0:0;os2=0:0:0:0:0;"},
        {"os2-78-bytes", SfntBuilder().add("OS/2", os2OfLength(4, 78)).build(),
         "tables=1;var=0;fvar=0;color=;maxp=0:1.0:0:0;os2=1:300:0:0:0;"},
        {"os2-version-1-96-bytes", SfntBuilder().add("OS/2", os2OfLength(1, 96)).build(),
         "tables=1;var=0;fvar=0;color=;maxp=0:1.0:0:0;os2=1:300:131077:3:0;"},
        {"os2-77-bytes", SfntBuilder().add("OS/2", os2OfLength(4, 77)).build(),
         "tables=1;var=0;fvar=0;color=;maxp=0:1.0:0:0;os2=0:0:0:0:0;"},
        {"cbdt-and-cblc", SfntBuilder().add("CBDT", Bytes(4, 0)).add("CBLC", Bytes(4, 0)).build(),
         "tables=2;var=0;fvar=0;color=CBDT;maxp=0:1.0:0:0;os2=0:0:0:0:0;"},
        {"colr-cpal-svg", SfntBuilder().add("COLR", Bytes(4, 0)).add("CPAL", Bytes(4, 0)).add("SVG ", Bytes(4, 0)).build(),
         "tables=3;var=0;fvar=0;color=COLR/CPAL/SVG;maxp=0:1.0:0:0;os2=0:0:0:0:0;"},
        {"sbix-then-cbdt", SfntBuilder().add("CBDT", Bytes(4, 0)).add("sbix", Bytes(4, 0)).build(),
         "tables=2;var=0;fvar=0;color=CBDT;maxp=0:1.0:0:0;os2=0:0:0:0:0;"},
        {"svg-with-nul", svgWithNul, "tables=1;var=0;fvar=0;color=SVG;maxp=0:1.0:0:0;os2=0:0:0:0:0;"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const FontInspectorReport r = inspectBytes(dir, c.name, c.font, &ok);
        EXPECT_TRUE(ok) << c.name;
        EXPECT_EQ(show(r), c.check) << c.name;
    }

    const FontInspectorReport svg = inspectBytes(dir, "svg-nul", svgWithNul);
    ASSERT_EQ(svg.tables.size(), 1u);
    EXPECT_EQ(svg.tables[0].tag, "SVG");
    EXPECT_EQ(svg.tables[0].name, "Scalable Vector Graphics (SVG-in-OT)");
    // The group lookup knows the tag with its trailing space, so the shortened tag falls to
    // "Other", while the description and the colour check still recognise it.
    EXPECT_EQ(svg.tables[0].category, "Other");
    EXPECT_TRUE(svg.isColor);
}

// Checks how the four display names are chosen from incomplete or odd name tables. Each font holds
// a name table and nothing else, so the results depend on the records and their order alone.
TEST(FontInspectorReport, NameFallbacks)
{
    const fs::path dir = makeTempDir("report-names");
    struct Case {
        const char* name;
        std::vector<NameRecord> names;
        const char* family;
        const char* subfamily;
        const char* fullName;
        const char* postscriptName;
    };
    // The typographic family (ID 16) wins over ID 1 unless it is all punctuation and spaces. A
    // later Windows record replaces an earlier one, so "Newer" beats both "New" and "Old". The
    // leading dot is removed from the family but kept in a full name: ".SF Display" becomes "SF
    // Display" beside ".SF Display Bold". No case has an ID 6 record, so the PostScript name
    // equals the full name throughout.
    const Case cases[] = {
        {"mac-only", {macName(1, "Mac Fam"), macName(2, "Italic"), macName(4, "Mac Fam Italic")}, "Mac Fam", "Italic",
         "Mac Fam Italic", "Mac Fam Italic"},
        {"windows-replaces-earlier-mac", {macName(1, "Old"), winName(1, u"New"), winName(1, u"Newer")}, "Newer",
         "Regular", "Newer Regular", "Newer Regular"},
        {"typographic-family-first", {winName(1, u"Fam Bold"), winName(16, u"Fam")}, "Fam", "Regular", "Fam Regular",
         "Fam Regular"},
        {"punctuation-typographic-family-passed-over", {winName(16, u" -_. "), winName(1, u"Real")}, "Real", "Regular",
         "Real Regular", "Real Regular"},
        {"dotted-family-cleaned", {winName(1, u".SF Display"), winName(4, u".SF Display Bold")}, "SF Display", "Regular",
         ".SF Display Bold", ".SF Display Bold"},
        {"full-name-of-punctuation-replaced", {winName(1, u"Fam"), winName(2, u"Light"), winName(4, u"--")}, "Fam",
         "Light", "Fam Light", "Fam Light"},
        {"only-full-name", {winName(4, u"Just Full")}, "Just Full", "Regular", "Just Full", "Just Full"},
    };
    for (const auto& c : cases) {
        const FontInspectorReport r =
            inspectBytes(dir, c.name, SfntBuilder().add("name", nameTable(c.names)).build());
        EXPECT_EQ(r.family, c.family) << c.name;
        EXPECT_EQ(r.subfamily, c.subfamily) << c.name;
        EXPECT_EQ(r.fullName, c.fullName) << c.name;
        EXPECT_EQ(r.postscriptName, c.postscriptName) << c.name;
    }
}

// Checks the wording functions at their edges: values with a name, values just outside the named
// ones, and the text that is used when there is none.
TEST(InspectorWording, CodedValues)
{
    struct Case { std::string actual; const char* expected; };
    // Some cases fix a precedence. fsType 0x0006 sets the restricted and the preview bit, and
    // restricted wins; 0x0300 sets high bits alone and still reads as installable. The name and
    // cmap tables have separate platform wordings, so 2 is "ISO" in one and "Platform 2" in the
    // other. Dates are shown from 1970-01-01 to 2100-01-01 00:00:00, both inclusive; one second
    // outside either end gives "-".
    const Case cases[] = {
        {weightClassName(550), "Weight 550"},
        {weightClassName(950), "Extra Black (950)"},
        {widthClassName(0), "Width 0"},
        {widthClassName(9), "Ultra-expanded (200%)"},
        {embeddingWording(0x0001).name, "Custom Embedding (0x0001)"},
        {embeddingWording(0x0001).description, "Custom embedding permissions."},
        {embeddingWording(0x0006).name, "Restricted License Embedding"},
        {embeddingWording(0x0006).description,
         "Restricted: Must not be modified, embedded, or exchanged without express owner permission."},
        {embeddingWording(0x0004).name, "Preview & Print Embedding"},
        {embeddingWording(0x0004).description,
         "Preview & Print: May be embedded in electronic documents only for viewing and printing. Not editable."},
        {embeddingWording(0x0300).name, "Installable Embedding"},
        {hex4(0x0abc), "0x0ABC"},
        {panoseDigitName(PanoseDigit::FamilyType, 5), "Pictorial"},
        {panoseDigitName(PanoseDigit::FamilyType, 6), "Custom"},
        {panoseDigitName(PanoseDigit::Letterform, 15), "Oblique/Square"},
        {panoseDigitName(PanoseDigit::Midline, 14), "Custom"},
        {panoseDigitName(PanoseDigit::ArmStyle, 11), "Non-Straight/Double Serif"},
        {describeSfntTable("hmtx"), "Horizontal Glyph Metrics"},
        {sfntTableGroup("hmtx"), "Other"},
        {describeSfntTable("SVG"), "Scalable Vector Graphics (SVG-in-OT)"},
        {sfntTableGroup("SVG"), "Other"},
        {sfntTableGroup("SVG "), "Color & Bitmap"},
        {describeSfntTable("xyzw"), "OpenType Table"},
        {describeSfntTable("gasp"), "Grid-fitting & Scan-conversion Table"},
        {sfntTableGroup("EBLC"), "Color & Bitmap"},
        {nameIdLabel(25), "Variations PS Prefix (25)"},
        {nameIdLabel(23), "Name ID 23"},
        {nameIdLabel(300), "Name ID 300"},
        {namePlatformName(2), "ISO"},
        {namePlatformName(4), "Custom (4)"},
        {cmapPlatformName(2), "Platform 2"},
        {cmapPlatformName(0), "Unicode"},
        {languageName(0), "Neutral / Standard"},
        {languageName(2057), "English (UK)"},
        {languageName(0x0413), "0x0413"},
        {formatHeadDate(0), "-"},
        {formatHeadDate(-5), "-"},
        {formatHeadDate(2082844800), "1970-01-01 00:00:00 UTC"},
        {formatHeadDate(2082844800 + 4102444800LL), "2100-01-01 00:00:00 UTC"},
        {formatHeadDate(2082844800 + 4102444801LL), "-"},
        {formatHeadDate(2082844799), "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);

    // 0x03FF sets bits 0 to 9, and all ten have a name.
    EXPECT_EQ(selectionFlagNames(0x03FF).size(), 10u);
    EXPECT_EQ(selectionFlagNames(0x0380), (Strings{"USE_TYPO_METRICS", "WWS", "OBLIQUE"}));
    EXPECT_EQ(macStyleFlagNames(0x0060), (Strings{"Condensed", "Extended"}));
    // The second word continues the numbering at 32, so its bits 0 and 6 stand for ranges 32 and
    // 38.
    EXPECT_EQ(unicodeRangeNames(0, 0x00000041, 0, 0),
              (Strings{"Superscripts and Subscripts", "Mathematical Operators"}));
    EXPECT_EQ(unicodeRangeNames(0x00000100, 0, 0xFFFFFFFF, 0xFFFFFFFF), Strings{}) << "bit 8 and high words unnamed";
    // Bit 8 is 1258 and bits 16 to 20 are the five that follow, again listed from the lowest bit
    // up.
    EXPECT_EQ(codePageNames(0x001F0100), (Strings{"1258 Vietnamese", "874 Thai", "932 JIS (Japan)",
                                                   "936 Simplified Chinese", "949 Korean Wansung",
                                                   "950 Traditional Chinese"}));
    // Bits 9 to 15 have no wording and are left out, with no placeholder in the list.
    EXPECT_EQ(codePageNames(0x0000FE00), Strings{});
}
