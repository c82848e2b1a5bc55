/*
 * Checks how font files and byte buffers become a FontInfo record, and which inputs are refused.
 * The tests mostly run tables of cases: a case copies or builds a font, passes it to parseFontFile
 * or parseFontBuffer, and compares the record that comes back. Refusals show in the return value
 * and, for files on disk, in the log, which is searched for the file's path. The log is shared
 * between cases, so those files need paths of their own for a match to belong to one case. Builder
 * helpers supply valid fonts in which a test can then break a single field.
 */
#include "fontfile/FontFileParser.h"
#include "platform/Logger.h"
#include "tests/fontfile/SfntBuilder.h"
#include "tests/support/TestEnvironment.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

using namespace Kernova;
using namespace Kernova::Test;
namespace fs = std::filesystem;

namespace {

// Both texts have to match the parser's warnings to the letter, including the colon and trailing
// space, because the tests append the path directly and search for the joined string.
const char* const kNoGlyphsLine = "Rejecting corrupt font (0 glyphs / missing glyph tables): ";
const char* const kNoNameLine = "Rejecting corrupt font (missing or unparseable name table): ";

// Reads the log afresh on each call, so a test has to parse first and search afterwards.
std::string logText()
{
    // Runs before filePath() is asked, and again on each later search. The tests rely on lines
    // logged earlier surviving that repeated call.
    Logger::getInstance().init();
    std::ifstream in(Logger::getInstance().filePath(), std::ios::binary);
    std::stringstream ss;
    // If the log cannot be opened, nothing is inserted and the result is an empty string, so
    // logHas then returns false for a path or warning.
    ss << in.rdbuf();
    return ss.str();
}

// Substring search, so whatever precedes the text in a log line does not matter. A path that is
// the start of another logged path would match as well, which is why test files need distinct
// paths.
bool logHas(const std::string& line) { return logText().find(line) != std::string::npos; }

// Exact, case-sensitive match at any position, so callers do not depend on the order of the
// scripts.
bool hasScript(const FontInfo& info, const std::string& s)
{
    return std::find(info.scripts.begin(), info.scripts.end(), s) != info.scripts.end();
}

// Copies a fixture into a fresh folder, so log lines can be told apart by path.
std::string copyFixture(const std::string& relative, const std::string& newName = {})
{
    const fs::path src = fixturePath(relative);
    // An empty newName keeps the fixture's own file name. The folder is new on each call, so
    // copy_file, which throws when the target exists, finds the place free.
    const fs::path dst = makeTempDir("font") / (newName.empty() ? src.filename().string() : newName);
    fs::copy_file(src, dst);
    return dst.string();
}

}  // namespace

// Parses the fixtures in place rather than through copyFixture, as nothing here searches the log
// and filePath is compared with the fixture's own path.
TEST(FontFileParser, RealFonts)
{
    struct Case {
        const char* fixture;
        std::function<void(const FontInfo&)> check;
    };
    const std::vector<Case> cases = {
        {"fonts/DejaVuSans.ttf",
         [](const FontInfo& f) {
             EXPECT_EQ(f.familyName, "DejaVu Sans");
             EXPECT_EQ(f.styleName, "Book");
             EXPECT_EQ(f.fullName, "DejaVu Sans");
             EXPECT_EQ(f.postscriptName, "DejaVuSans");
             EXPECT_EQ(f.format, "TTF");
             EXPECT_EQ(f.glyphCount, 6253u);
             EXPECT_EQ(f.casing, "mixed");
             EXPECT_EQ(f.primaryScript, "latin");
             EXPECT_TRUE(hasScript(f, "latin"));
             EXPECT_TRUE(hasScript(f, "greek"));
             EXPECT_TRUE(hasScript(f, "cyrillic"));
             EXPECT_EQ(f.licenseCategory, "opensource");
             EXPECT_EQ(f.source, "local");
             EXPECT_EQ(f.nativeSampleText, "Sphinx of black quartz, judge my vow.");
             EXPECT_FALSE(f.isMonospace);
             EXPECT_EQ(f.propWeight, 1);
             EXPECT_FALSE(f.isColor);
             EXPECT_FALSE(f.isVariable);
             EXPECT_EQ(f.fileName, "DejaVuSans.ttf");
             EXPECT_EQ(f.fileSize, int64_t(fs::file_size(fixturePath("fonts/DejaVuSans.ttf"))));
         }},
        {"fonts/DejaVuSansMono-Bold.ttf",
         [](const FontInfo& f) {
             EXPECT_EQ(f.familyName, "DejaVu Sans Mono");
             EXPECT_EQ(f.styleName, "Bold");
             EXPECT_TRUE(f.isMonospace);
             // The weight is stored as a small class, not as the raw font weight: the Book face
             // above gives 1 and this Bold face gives 2.
             EXPECT_EQ(f.propWeight, 2);
             EXPECT_EQ(f.format, "TTF");
         }},
        {"fonts/Cantarell-Regular.otf",
         [](const FontInfo& f) {
             EXPECT_EQ(f.familyName, "Cantarell");
             EXPECT_EQ(f.format, "OTF");
             EXPECT_GT(f.glyphCount, 0u);
             EXPECT_EQ(f.casing, "mixed");  // CFF: no loca, every mapped glyph counts
             EXPECT_EQ(f.licenseCategory, "opensource");
         }},
        {"generated/collection.ttc",
         [](const FontInfo& f) {
             // The format describes the container, while family and style below come from a face
             // inside it.
             EXPECT_EQ(f.format, "TTC");
             EXPECT_EQ(f.familyName, "Kernova Collection One");
             EXPECT_EQ(f.styleName, "Regular");
             EXPECT_EQ(f.casing, "mixed");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        FontInfo info;
        // A failed parse ends the whole test here, because check would otherwise compare a record
        // that was never completely filled.
        ASSERT_TRUE(parseFontFile(fixturePath(c.fixture).string(), info));
        EXPECT_EQ(info.filePath, fixturePath(c.fixture).string());
        c.check(info);
    }
}

// Pairs each fixture with its verdict and its log behaviour. The two need not go together:
// tables-200 is accepted, tables-201 is one table over the limit and is refused without a warning,
// while the name and glyph failures are refused with one.
TEST(FontFileParser, GeneratedFixtures)
{
    struct Case {
        const char* fixture;
        bool accepted;
        const char* logLine;  // expected WARN line (followed by the path), or null for none
        // Null for refused fixtures, where the content of the record is not compared.
        std::function<void(const FontInfo&)> check;
    };
    const std::vector<Case> cases = {
        {"generated/colr-cpal.ttf", true, nullptr,
         [](const FontInfo& f) {
             EXPECT_TRUE(f.isColor);
             EXPECT_FALSE(f.isMonochromeColr);
             EXPECT_EQ(f.colorType, "COLR/CPAL");
         }},
        {"generated/colr-mono.ttf", true, nullptr,
         [](const FontInfo& f) {
             EXPECT_FALSE(f.isColor);
             // A COLR font without real colour layers sets this flag instead of isColor, and its
             // colorType stays empty, so callers can tell it from a font with no COLR table.
             EXPECT_TRUE(f.isMonochromeColr);
             EXPECT_EQ(f.colorType, "");
         }},
        {"generated/svg.ttf", true, nullptr,
         [](const FontInfo& f) {
             EXPECT_TRUE(f.isColor);
             EXPECT_TRUE(f.isSVG);
             EXPECT_EQ(f.colorType, "SVG");
             EXPECT_EQ(f.glyphCount, 54u);  // maxp wins over the document count
         }},
        {"generated/svg-no-maxp.ttf", true, nullptr,
         [](const FontInfo& f) {
             EXPECT_TRUE(f.isSVG);
             EXPECT_EQ(f.glyphCount, 3u);
         }},
        {"generated/cbdt.ttf", true, nullptr,
         [](const FontInfo& f) {
             EXPECT_TRUE(f.isColor);
             EXPECT_TRUE(f.isBitmap);
             EXPECT_EQ(f.colorType, "CBDT");
         }},
        {"generated/sbix.ttf", true, nullptr,
         [](const FontInfo& f) {
             EXPECT_TRUE(f.isColor);
             EXPECT_TRUE(f.isBitmap);
             EXPECT_EQ(f.colorType, "SBIX");
         }},
        {"generated/colour-all.ttf", true, nullptr,
         [](const FontInfo& f) { EXPECT_EQ(f.colorType, "CBDT/COLR/CPAL/SVG"); }},
        {"generated/variable.ttf", true, nullptr,
         [](const FontInfo& f) {
             EXPECT_TRUE(f.isVariable);
             EXPECT_EQ(f.familyName, "Kernova Variable");
         }},
        {"generated/tables-200.ttf", true, nullptr,
         [](const FontInfo& f) { EXPECT_EQ(f.familyName, "Kernova Faulty"); }},
        {"generated/tables-201.ttf", false, nullptr, nullptr},
        {"generated/truncated-name.ttf", false, kNoNameLine, nullptr},
        {"generated/truncated-tables.ttf", true, nullptr,
         [](const FontInfo& f) {
             EXPECT_EQ(f.familyName, "Kernova Faulty");
             EXPECT_EQ(f.casing, "none");  // the cmap record runs past the end
             // An unreadable cmap does not refuse the font or empty the script list: casing
             // becomes "none", yet latin is still reported.
             EXPECT_TRUE(f.scripts == std::vector<std::string>{"latin"});
         }},
        {"generated/table-past-end.ttf", false, kNoGlyphsLine, nullptr},
        {"generated/zero-glyphs.ttf", false, kNoGlyphsLine, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // The fresh copy gives this case a path that no earlier log line can contain, which the
        // negative search below depends on.
        const std::string path = copyFixture(c.fixture);
        FontInfo info;
        EXPECT_EQ(parseFontFile(path, info), c.accepted);
        // With no expected warning, the path must not appear in the log at all, whatever the level
        // or wording. That covers accepted fonts as well as the silent refusal of tables-201.
        if (c.logLine)
            EXPECT_TRUE(logHas(std::string("[WARN] ") + c.logLine + path));
        else
            EXPECT_FALSE(logHas(path));
        if (c.check)
            c.check(info);
    }
}

// Refusals at the load or version check return false and write nothing, unlike the later glyph and
// name checks. Each case breaks one condition, such as 11 bytes where the loader needs 12, or one
// byte more than kMaxFontFileBytes.
TEST(FontFileParser, LoadLimitsFailWithoutLogLine)
{
    const fs::path dir = makeTempDir("limits");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        {"missing.ttf", [](const fs::path&) {}},
        {"eleven.ttf", [](const fs::path& p) { writeFile(p, Bytes(11, 0)); }},
        {"oversized.ttf",
         [](const fs::path& p) {
             // The file starts with a complete valid font, so its size is the one reason left to
             // refuse it.
             writeFile(p, basicFont().build());
             fs::resize_file(p, kMaxFontFileBytes + 1);  // sparse: costs no disk space
         }},
        {"folder.ttf", [](const fs::path& p) { fs::create_directory(p); }},
        {"fifo.ttf", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},  // must not block
        {"unknown-version.ttf",
         [](const fs::path& p) {
             Bytes b = basicFont().build();
             // Overwrites the four-byte version tag at the start of the file. The directory and
             // tables behind it stay valid, so the tag alone has to cause the refusal.
             b[0] = 'w', b[1] = 'O', b[2] = 'F', b[3] = 'X';
             writeFile(p, b);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir / c.name;
        // Has to run before the parse. An ASSERT failing inside one of these lambdas leaves just
        // the lambda, so the loop still goes on to the checks below.
        c.make(p);
        FontInfo info;
        EXPECT_FALSE(parseFontFile(p.string(), info));
        EXPECT_FALSE(logHas(p.string()));
    }

    // A 12-byte file passes the load and is refused later.
    const fs::path twelve = dir / "twelve.ttf";
    // Version 0x00010000 followed by a table count of zero. With neither glyph nor name tables
    // present, the warning expected below shows that the glyph check comes before the name check.
    writeFile(twelve, Bytes{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    FontInfo info;
    EXPECT_FALSE(parseFontFile(twelve.string(), info));
    EXPECT_TRUE(logHas(std::string("[WARN] ") + kNoGlyphsLine + twelve.string()));

    // Exactly 200 MiB is still loaded; the font at its start parses.
    const fs::path big = dir / "limit.ttf";
    writeFile(big, basicFont().build());
    // Growing the file pads it with zeros after the font. The directory's offsets still point into
    // the original part, and fileSize has to report the padded length.
    fs::resize_file(big, kMaxFontFileBytes);
    FontInfo limit;
    EXPECT_TRUE(parseFontFile(big.string(), limit));
    EXPECT_EQ(limit.fileSize, int64_t(kMaxFontFileBytes));
}

// Directory offsets and lengths are untrusted 32-bit numbers. These cases place them at the end of
// the data, past it, or near the top of the 32-bit range, where a careless sum would wrap round to
// a small value.
TEST(FontFileParser, DirectoryAndCollectionLimits)
{
    const Bytes good = basicFont().build();

    // A collection pointing at a face inside the file uses it; one beyond the end fails.
    const auto collection = [&](uint32_t faceOffset) {
        // The tag, version and face count take 12 bytes and the face offset 4 more, so the
        // embedded font begins at byte 16.
        Bytes b = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1};
        putU32(b, faceOffset);
        b.insert(b.end(), good.begin(), good.end());
        // Shift the face's table offsets by the 16-byte collection header.
        for (std::size_t i = 0; i < 3; ++i) {
            // 16 bytes of collection header, 12 of font header, then 16 per record with the offset
            // field 8 bytes in: the three fields lie at 36, 52 and 68. Table offsets count from
            // the start of the whole file, so without the shift each would point 16 bytes too
            // early.
            const std::size_t at = 16 + 12 + 16 * i + 8;
            uint32_t v = (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
            v += 16;
            b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
        }
        return b;
    };
    FontInfo info;
    Bytes ttc = collection(16);
    EXPECT_TRUE(parseFontBuffer("/x/a.ttc", ttc, info));
    EXPECT_EQ(info.format, "TTC");
    EXPECT_EQ(info.familyName, "Test Family");
    // Leaves 11 bytes after the face offset, one short of the 12-byte font header. The total size
    // does not depend on the offset passed in, so the old size can be used.
    ttc = collection(uint32_t(ttc.size() - 11));
    FontInfo beyond;
    EXPECT_FALSE(parseFontBuffer("/x/b.ttc", ttc, beyond));
    FontInfo huge;
    // Adding the 12-byte header to this in 32 bits gives 4, which would look like a position
    // inside the file.
    ttc = collection(0xFFFFFFF8u);
    EXPECT_FALSE(parseFontBuffer("/x/c.ttc", ttc, huge));

    // A record whose offset equals the file size, or whose length is 50 MiB, is ignored.
    struct Case {
        const char* name;
        uint32_t offset;  // 0: keep
        uint32_t length;  // 0: keep
    };
    const std::vector<Case> cases = {
        {"offset-at-end", uint32_t(good.size()), 0},
        {"length-50MiB", 0, 52428800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        // Gives 44, so the offset field is at 52 and the length field at 56. Only the name record
        // is damaged, so the glyph check still passes and the refusal is logged as a name problem.
        const std::size_t nameRecord = 12 + 16 * 2;  // the third record is name
        if (c.offset)
            setU32(b, nameRecord + 8, c.offset);
        if (c.length)
            setU32(b, nameRecord + 12, c.length);
        const fs::path p = makeTempDir("dir") / "font.ttf";
        writeFile(p, b);
        FontInfo f;
        EXPECT_FALSE(parseFontFile(p.string(), f));
        EXPECT_TRUE(logHas(std::string("[WARN] ") + kNoNameLine + p.string()));
    }

    // A directory that ends early keeps the records that arrived whole.
    Bytes cut = SfntBuilder().add("maxp", maxpTable(3)).add("glyf", Bytes(4, 0)).build();
    // Overwrites the table count, while the builder wrote two records. Fifty records would need 12
    // + 50 * 16 = 812 bytes, far more than the buffer holds.
    setU16(cut, 4, 50);  // claims 50 tables
    FontInfo partial;
    EXPECT_FALSE(parseFontBuffer("/x/Cut.ttf", cut, partial));  // records read, but no name table
    // The record is filled as tables are read, so a refused font can leave values behind. Callers
    // must go by the return value, not by whether fields are set.
    EXPECT_EQ(partial.glyphCount, 3u);
}

// Covers the fallbacks between name IDs. Family takes ID 16, then 1, then 4, then the file name
// without extension, then "Unnamed Font", passing over names that are only punctuation. Style
// takes 17, then 2, then "Regular". A missing or blank full name becomes family plus style, and a
// missing PostScript name copies the full name: "Fam" and "Bold" with a blank ID 4 give "Fam Bold"
// for both.
TEST(FontFileParser, NameSelection)
{
    struct Case {
        const char* name;
        std::string fileName;
        std::vector<NameRecord> records;
        std::string family, style, full, postscript, preferredFamily;
    };
    // A Macintosh family name. Alone it is used, but placed ahead of two Windows records it is
    // replaced by the first, which the second then replaces in turn.
    const NameRecord macFamily{1, 0, 0, 1, {'M', 'a', 'c'}};
    const std::vector<Case> cases = {
        {"typographic_family_first", "a.ttf",
         {winName(1, u"Fam Light"), winName(2, u"Regular"), winName(16, u"Fam"), winName(17, u"Light"),
          winName(4, u"Fam Light"), winName(6, u"Fam-Light")},
         "Fam", "Light", "Fam Light", "Fam-Light", "Fam"},
        {"family_then_defaults", "a.ttf", {winName(1, u"Plain")}, "Plain", "Regular", "Plain Regular",
         "Plain Regular", ""},
        {"full_name_when_family_is_punctuation", "a.ttf", {winName(1, u"---"), winName(4, u"Full One")},
         "Full One", "Regular", "Full One", "Full One", ""},
        {"file_name_when_names_are_punctuation", "MyFont-Bold.ttf",
         {winName(16, u"..."), winName(1, u"_-_"), winName(4, u"!!")}, "MyFont-Bold", "Regular", "!!", "!!", ""},
        {"file_name_without_extension", "NoDot", {winName(1, u"--")}, "NoDot", "Regular", "NoDot Regular",
         "NoDot Regular", ""},
        {"unnamed_font", ".ttf", {winName(1, u"--")}, "Unnamed Font", "Regular", "Unnamed Font Regular",
         "Unnamed Font Regular", ""},
        {"dot_prefixed_family_cleaned", "a.ttf", {winName(1, u".SF Display")}, "SF Display", "Regular",
         "SF Display Regular", "SF Display Regular", ""},
        {"windows_replaces_mac_last_windows_wins", "a.ttf",
         {macFamily, winName(1, u"English"), winName(1, u"日本語", 0x411)}, "日本語", "Regular",
         "日本語 Regular", "日本語 Regular", ""},
        {"mac_kept_when_first", "a.ttf", {macFamily}, "Mac", "Regular", "Mac Regular", "Mac Regular", ""},
        {"blank_full_name_built", "a.ttf", {winName(1, u"Fam"), winName(2, u"Bold"), winName(4, u"   ")},
         "Fam", "Bold", "Fam Bold", "Fam Bold", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Five glyphs and a small glyf table get the font past the glyph check, so the outcome
        // depends on the name records alone.
        const Bytes font =
            SfntBuilder().add("maxp", maxpTable(5)).add("glyf", Bytes(4, 0)).add("name", nameTable(c.records)).build();
        FontInfo info;
        // The path is never opened here. Its last part matters, as it supplies the family when no
        // name record is usable.
        ASSERT_TRUE(parseFontBuffer("/fonts/" + c.fileName, font, info));
        EXPECT_EQ(info.familyName, c.family);
        EXPECT_EQ(info.styleName, c.style);
        EXPECT_EQ(info.fullName, c.full);
        EXPECT_EQ(info.postscriptName, c.postscript);
        EXPECT_EQ(info.preferredFamily, c.preferredFamily);
    }

    // The straight copies of the other name IDs.
    std::vector<NameRecord> all;
    // The position in this array is the name ID, so the order must not change: texts[8] is
    // "Foundry" and is expected in the foundry field.
    const char16_t* texts[] = {u"Copyright", u"Fam", u"Style", u"Unique", u"Full", u"Version 2", u"PS",
                               u"Trademark", u"Foundry", u"Designer", u"Description", u"vendor.example",
                               u"designer.example", u"Licence", u"licence.example"};
    for (uint16_t id = 0; id < 15; ++id)
        all.push_back(winName(id, texts[id]));
    all.push_back(winName(15, u"ignored"));
    // Overrides the "Style" text of ID 2, so styleName below is "Sub". With no ID 16 present, the
    // family still comes from ID 1.
    all.push_back(winName(17, u"Sub"));
    all.push_back(winName(18, u"ignored"));
    const Bytes font = SfntBuilder().add("maxp", maxpTable(5)).add("glyf", Bytes(4, 0)).add("name", nameTable(all)).build();
    FontInfo f;
    ASSERT_TRUE(parseFontBuffer("/fonts/a.ttf", font, f));
    EXPECT_EQ(f.copyright, "Copyright");
    EXPECT_EQ(f.uniqueId, "Unique");
    EXPECT_EQ(f.version, "Version 2");
    EXPECT_EQ(f.trademark, "Trademark");
    EXPECT_EQ(f.foundry, "Foundry");
    EXPECT_EQ(f.designer, "Designer");
    EXPECT_EQ(f.description, "Description");
    EXPECT_EQ(f.vendorUrl, "vendor.example");
    EXPECT_EQ(f.designerUrl, "designer.example");
    EXPECT_EQ(f.license, "Licence");
    EXPECT_EQ(f.licenseUrl, "licence.example");
    EXPECT_EQ(f.preferredSubfamily, "Sub");
    EXPECT_EQ(f.styleName, "Sub");
    EXPECT_EQ(f.licenseCategory, "commercial");  // a licence text that matches no keyword
}

// A glyph count of zero is no ground for refusal when a CFF or CFF2 table is present, and a glyf
// or SVG table is enough without maxp. The SVG case spells its tag with a NUL, so the string needs
// an explicit length of 4; otherwise it would stop at three characters.
TEST(FontFileParser, GlyphValidation)
{
    struct Case {
        const char* name;
        uint32_t version;
        std::vector<std::pair<std::string, Bytes>> tables;
        bool accepted;
    };
    // Shared by all cases so that none can fail the name check, leaving the glyph tables to
    // decide.
    const Bytes name = nameTable({winName(1, u"Fam")});
    const std::vector<Case> cases = {
        {"cff_with_zero_maxp_accepted", 0x4F54544F, {{"CFF ", Bytes(8, 1)}, {"maxp", maxpTable(0)}, {"name", name}}, true},
        {"cff2_accepted", 0x4F54544F, {{"CFF2", Bytes(8, 1)}, {"maxp", maxpTable(0)}, {"name", name}}, true},
        {"no_glyph_table_rejected", 0x00010000, {{"maxp", maxpTable(0)}, {"name", name}}, false},
        {"no_maxp_with_glyf_accepted", 0x00010000, {{"glyf", Bytes(4, 0)}, {"name", name}}, true},
        {"svg_nul_tag", 0x00010000, {{std::string("SVG\0", 4), Bytes{0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 2}}, {"name", name}}, true},
        {"apple_true", 0x74727565, {{"maxp", maxpTable(3)}, {"glyf", Bytes(4, 0)}, {"name", name}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SfntBuilder b(c.version);
        for (const auto& [tag, data] : c.tables)
            b.add(tag, data);
        FontInfo info;
        EXPECT_EQ(parseFontBuffer("/x/a.ttf", b.build(), info), c.accepted);
        // 0x4F54544F is the tag "OTTO". The path ends in .ttf, so "OTF" here shows that the format
        // follows the version tag and not the extension.
        if (c.accepted && c.version == 0x4F54544F) {
            EXPECT_EQ(info.format, "OTF");
        }
    }
}

// Colour means version 1, a base glyph with more than one layer, or a layer using a palette entry
// other than 0 and 0xFFFF, the text colour. Damaged or empty tables count as not coloured.
TEST(FontFileParser, ColrLayerTest)
{
    // COLR v0: header, then base records at 14, layer records after them.
    const auto colr = [](std::vector<std::array<uint16_t, 3>> bases, std::vector<std::array<uint16_t, 2>> layers,
                         uint16_t version = 0) {
        Bytes b;
        putU16(b, version);
        putU16(b, uint16_t(bases.size()));
        putU32(b, 14);
        // Layers follow the 6-byte base records directly: one base puts them at byte 20, two put
        // them at 26.
        putU32(b, uint32_t(14 + 6 * bases.size()));
        putU16(b, uint16_t(layers.size()));
        // A base record holds glyph, first layer and layer count; a layer record holds glyph and
        // palette entry. So {1, 0, 2} asks for two layers starting at layer 0, which the no_layers
        // case refuses to count because its layer array is empty.
        for (const auto& r : bases)
            putU16(b, r[0]), putU16(b, r[1]), putU16(b, r[2]);
        for (const auto& r : layers)
            putU16(b, r[0]), putU16(b, r[1]);
        return b;
    };
    struct Case {
        const char* name;
        Bytes table;
        bool colour;
    };
    Bytes farArrays = colr({{1, 0, 1}}, {{2, 0}});
    // Bytes 4 to 7 are the offset of the base records, now 0xFFFFFFF0, just 16 below the 32-bit
    // limit. The bounds check must turn it down rather than wrap and read elsewhere.
    farArrays[4] = 0xFF, farArrays[5] = 0xFF, farArrays[6] = 0xFF, farArrays[7] = 0xF0;
    const std::vector<Case> cases = {
        {"single_layers_entry0_and_text_colour", colr({{1, 0, 1}, {2, 1, 1}}, {{3, 0}, {4, 0xFFFF}}), false},
        {"two_layers", colr({{1, 0, 2}}, {{3, 0}, {4, 0}}), true},
        {"palette_entry_1", colr({{1, 0, 1}}, {{3, 1}}), true},
        {"version_1", colr({{1, 0, 1}}, {{3, 0}}, 1), true},
        {"no_layers", colr({{1, 0, 2}}, {}), false},
        {"short_table", Bytes(13, 0), false},
        {"array_offset_near_4GiB", farArrays, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(colrHasColorLayers(c.table.data(), c.table.size(), 0, uint32_t(c.table.size())), c.colour);
    }
    EXPECT_FALSE(colrHasColorLayers(nullptr, 100, 0, 20));
    // This table has 14 + 6 + 8 = 28 bytes and would count as coloured from offset 0. Starting at
    // 15, a 14-byte header would end at 29, one byte too far.
    const Bytes t = colr({{1, 0, 2}}, {{3, 0}, {4, 0}});
    EXPECT_FALSE(colrHasColorLayers(t.data(), t.size(), uint32_t(t.size() - 13), 14));  // offset + 14 past the end
}

// Source comes from flags set by the caller and from the path. The system flag wins over a cache
// folder, and Adobe wins over Creative Cloud. The cache folder has to match a whole folder name in
// either case, so a file called GoogleFontsCache.ttf stays local.
TEST(FontFileParser, SourceAndGoogleFolders)
{
    struct Case {
        const char* path;
        bool isSystem, isAdobe, isCreativeCloud;
        const char* source;
        const char* licence;
    };
    const std::vector<Case> cases = {
        {"/home/u/.local/share/Kernova/ViroRizoduz/GoogleFontsCache/Roboto.ttf", false, false, false, "google", "opensource"},
        {"/data/googlefontscache/x/Roboto.ttf", false, false, false, "google", "opensource"},
        {"/home/u/Google Drive/Fonts/Roboto.ttf", false, false, false, "local", "unknown"},
        {"/home/u/google/Roboto.ttf", false, false, false, "local", "unknown"},
        {"/home/u/fonts/GoogleFontsCache.ttf", false, false, false, "local", "unknown"},
        {"/GoogleFontsCache/a.ttf", true, false, false, "system", "unknown"},
        {"/fonts/a.ttf", true, false, true, "creative_cloud", "unknown"},
        {"/fonts/a.ttf", true, true, true, "adobe", "commercial"},
    };
    const Bytes font = basicFont().build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FontInfo info;
        // The flags are input: they have to be set before the parse, which reads them from the
        // record it is about to fill.
        info.isSystem = c.isSystem;
        info.isAdobe = c.isAdobe;
        info.isCreativeCloud = c.isCreativeCloud;
        ASSERT_TRUE(parseFontBuffer(c.path, font, info));
        EXPECT_EQ(info.source, c.source);
        EXPECT_EQ(info.licenseCategory, c.licence);
    }
}

// Weight, width, spacing and embedding rights are taken from the OS/2 table here. The raw values
// shrink to classes: weight 700 becomes 2 and width 3 becomes 0.
TEST(FontFileParser, FsTypeAndPropertiesFromTables)
{
    Os2Spec os2;
    os2.fsType = 0x0002;
    os2.weight = 700;
    os2.width = 3;
    os2.panose[3] = 9;  // monospaced proportion
    const Bytes font = basicFont().add("OS/2", os2Table(os2)).build();
    FontInfo info;
    ASSERT_TRUE(parseFontBuffer("/x/Thin-Light.ttf", font, info));  // path keywords do not apply here
    EXPECT_EQ(info.fsType, 0x0002);
    EXPECT_EQ(info.licenseCategory, "commercial");  // restricted-licence embedding
    EXPECT_EQ(info.propWeight, 2);
    EXPECT_EQ(info.propWidth, 0);
    EXPECT_TRUE(info.isMonospace);
}

TEST(FontFileParser, LargeFilesReadInPartsGiveTheSameRecord)
{
    // Above the sparse-load size only the tables the parser reads are loaded;
    // the record must be the one a whole read gives.
    Os2Spec os2;
    // Unicode range bits 0 and 9 stand for Basic Latin and Cyrillic, matching the two scripts
    // expected at the end of the test.
    setRangeBit(os2.ranges, 0);
    setRangeBit(os2.ranges, 9);
    os2.weight = 700;
    std::map<uint16_t, uint16_t> letters;
    // The size is read before the new entry is inserted, as C++17 evaluates the right side of an
    // assignment first, so the seven letters get glyphs 1 to 7.
    for (const uint16_t c : std::initializer_list<uint16_t>{'A', 'B', 'a', 'b', 0x410, 0x411, 0x412})
        letters[c] = uint16_t(letters.size() + 1);
    const Bytes svg = {0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 2};
    // Over 5 MiB, nearly all of it glyph outlines that need not be loaded. Equal loca entries make
    // the mapped glyphs empty, so casing is compared between the two reads rather than with a
    // fixed value.
    const Bytes big = SfntBuilder()
                          .add("glyf", Bytes(5u << 20, 0x55))
                          .add("OS/2", os2Table(os2))
                          .add("SVG ", svg)
                          .add("cmap", cmapTable({{3, 1, cmapFormat4(letters, true)}}))
                          .add("head", headTable(1))
                          .add("loca", locaLong(std::vector<uint32_t>(20, 4)))
                          .add("maxp", maxpTable(20))
                          .add("name", nameTable({winName(1, u"Big"), winName(2, u"Bold"), winName(13, u"OFL")}))
                          .build();
    // A name table claiming most of the file is read only as far as a name
    // table can reach; a cmap taking most of it is wanted whole, so the file
    // is read whole.
    std::vector<NameRecord> many;
    // Forty texts of 60,000 UTF-16 units come to 4.8 million bytes. The name format has a 16-bit
    // storage offset, string offset and length, so no string can end beyond 3 * 65,535 = 196,605
    // bytes into the table, and loading can stop there.
    for (int i = 0; i < 40; ++i)
        many.push_back(winName(10, std::u16string(60000, u'x')));
    many.push_back(winName(1, u"Named"));
    const Bytes nameHeavy = SfntBuilder().add("glyf", Bytes(4, 0)).add("maxp", maxpTable(3)).add("name", nameTable(many)).build();
    Bytes bigCmap = cmapTable({{3, 1, cmapFormat4(letters, true)}});
    // Pads the map to 3 MiB beside about 1.2 MiB of glyf data, so the wanted tables make up
    // roughly 72% of the file and loading in parts is not chosen.
    bigCmap.resize(3u << 20, 0);
    const Bytes cmapHeavy = SfntBuilder()
                                .add("glyf", Bytes(1200u << 10, 0x55))
                                .add("cmap", bigCmap)
                                .add("maxp", maxpTable(3))
                                .add("name", nameTable({winName(1, u"Named")}))
                                .build();

    struct Case {
        const char* name;
        Bytes bytes;
        bool sparse;
    };
    const std::vector<Case> cases = {
        {"large_font", big, true}, {"name_table_capped", nameHeavy, true}, {"wanted_parts_over_half", cmapHeavy, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the isSparse check: below this size a file would be read whole anyway, and a
        // false result would say nothing about the share of wanted tables.
        ASSERT_GT(c.bytes.size(), LoadedFontFile::kSparseLoadAboveBytes);
        const fs::path p = makeTempDir("big") / "big.ttf";
        writeFile(p, c.bytes);
        // Loads the file separately to see which way of reading is chosen, since parseFontFile
        // does not reveal it.
        LoadedFontFile file;
        ASSERT_EQ(file.load(p.string(), 12, kMaxFontFileBytes), FileLoad::Ok);
        EXPECT_EQ(file.isSparse(), c.sparse);

        FontInfo fromFile, fromBytes;
        ASSERT_TRUE(parseFontFile(p.string(), fromFile));
        // Uses the same path as the file parse, so fields drawn from the path cannot differ and a
        // mismatch points to the loaded bytes.
        ASSERT_TRUE(parseFontBuffer(p.string(), c.bytes, fromBytes));
        EXPECT_EQ(fromFile.familyName, fromBytes.familyName);
        EXPECT_EQ(fromFile.scripts, fromBytes.scripts);
        EXPECT_EQ(fromFile.casing, fromBytes.casing);
        EXPECT_EQ(fromFile.colorType, fromBytes.colorType);
        EXPECT_EQ(fromFile.propWeight, fromBytes.propWeight);
        EXPECT_EQ(fromFile.licenseCategory, fromBytes.licenseCategory);
        // Must be the full size on disk, even when only parts were loaded.
        EXPECT_EQ(fromFile.fileSize, int64_t(c.bytes.size()));
    }
    // The loop proves that both reads agree, not that they are right, so a few values of the large
    // font are compared with fixed results as well.
    FontInfo big1;
    ASSERT_TRUE(parseFontBuffer("/x/big.ttf", big, big1));
    EXPECT_EQ(big1.scripts, (std::vector<std::string>{"latin", "cyrillic"}));
    EXPECT_TRUE(big1.isSVG);
    EXPECT_EQ(big1.propWeight, 2);
}
