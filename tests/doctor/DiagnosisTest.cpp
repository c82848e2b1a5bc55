// The diagnosis over damaged copies of committed fonts: one table of cases,
// each naming the damage, the status and score it must get and what it must
// say about it.
#include "doctor/FontDoctorEngine.h"
#include "tests/doctor/DoctorTestSupport.h"
#include "tests/doctor/FontSurgery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <sys/stat.h>

namespace Kernova::Test {
namespace {

using FontDoctorEngine::diagnose;


// Returns eight uppercase digits with leading zeros, as the checksum finding prints them: 0x1AB
// becomes 000001AB. The buffer holds the eight digits and the terminating zero.
std::string hex8(uint32_t v)
{
    char t[9];
    std::snprintf(t, sizeof t, "%08X", v);
    return t;
}

// A font without its colour tables: plain TrueType outlines only.
Bytes plainTrueType(FontDamage damage = {})
{
    // The damage arrives by value, so adding these tags leaves the caller's copy alone and keeps
    // tags it already listed, such as "head" in head_dropped. The colour tables have to go for
    // outline faults to count: a font with an empty glyf table is judged healthy while COLR is
    // present.
    damage.drop.push_back("COLR");
    damage.drop.push_back("CPAL");
    return damagedFont(fixtureBytes(kTrueType), damage);
}

// The name table of the small TrueType font with these PostScript records.
Bytes withPostScriptNames(const std::vector<NameRecord>& psRecords)
{
    // Family and style names come first in each table built here, so the PostScript records under
    // test are the only part that varies between cases.
    std::vector<NameRecord> records = {winName(1, u"Doctor Test"), winName(2, u"Regular")};
    records.insert(records.end(), psRecords.begin(), psRecords.end());
    FontDamage damage;
    damage.replace["name"] = nameTable(records);
    return plainTrueType(damage);
}

// Offset of the first byte of the first string with this name ID.
std::size_t nameStringOffset(const Bytes& file, const TableSpot& name, uint16_t nameId)
{
    // The name table starts with a format word, then the record count at byte 2 and the start of
    // string storage at byte 4. Records of 12 bytes follow from byte 6, so record 2 begins at 6 +
    // 24 = 30. Inside a record the name ID is at 6, the length at 8 and the string offset,
    // relative to storage, at 10.
    const uint16_t count = u16At(file, name.offset + 2);
    const uint16_t storage = u16At(file, name.offset + 4);
    for (uint16_t i = 0; i < count; ++i) {
        const std::size_t r = name.offset + 6 + 12u * i;
        // Empty strings are passed over, because the byte at their offset would belong to some
        // other string or to none.
        if (u16At(file, r + 6) == nameId && u16At(file, r + 8) > 0)
            return name.offset + storage + u16At(file, r + 10);
    }
    // Zero stands for "not found"; it cannot be a real string position, since the file header lies
    // there. The caller patches the returned byte without testing for zero, so its font must have
    // a non-empty string with that ID.
    return 0;
}

// Compares the whole title. "Truncated Contour Data" therefore does not match "Truncated Contour
// Data: Corrupted 'loca' Index", and the two faults can be told apart.
bool hasIssue(const FontDiagnosis& d, const std::string& title)
{
    return std::any_of(d.issues.begin(), d.issues.end(), [&](const DiagnosticIssue& i) { return i.title == title; });
}

// Looks for an entry equal to the full text; a matching beginning is not enough.
bool contains(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

// One row of the table. The font is described by a function and built when its test runs, so
// setting up the static table reads no fixture files.
struct Case {
    // Serves as both the test name suffix and the stem of the written file. It must be unique and
    // made of letters, digits and underscores, as GoogleTest requires, and checks such as the one
    // in eleven_bytes expect it back as the family name.
    const char* name;
    std::function<Bytes()> make;
    const char* status;
    // The fatal rows fall into two groups: 0 where the header or table directory is refused, and
    // 20 where the directory can be read but the font is lost for another reason.
    int score;
    // Receives the diagnosis and the exact bytes written, for messages that quote sizes or
    // checksums. It may be null when status and score say enough.
    std::function<void(const FontDiagnosis&, const Bytes&)> check;
};

class Diagnosis : public ::testing::TestWithParam<Case> {};

// Builds the damaged font, writes it under the case name, diagnoses it from disk and then applies
// the shared expectations before the row's own check.
TEST_P(Diagnosis, JudgesTheDamage)
{
    const Case& c = GetParam();
    const Bytes bytes = c.make();
    // The extension is .ttf for every row, whatever the content. The "cff" row still expects
    // format OTF and the "woff2_garbage" row WOFF2, so the format has to come from the bytes.
    const auto file = makeTempDir("diag") / (std::string(c.name) + ".ttf");
    writeBytes(file, bytes);
    // The oracle comparison (tools/compare_doctor_with_oracles.py) asks for
    // a copy of every damaged font.
    if (const char* keep = std::getenv("KERNOVA_DOCTOR_KEEP_DAMAGED"); keep && *keep)
        writeBytes(std::filesystem::path(keep) / file.filename(), bytes);
    const FontDiagnosis d = diagnose(file.string());
    EXPECT_EQ(d.filePath, file.string());
    EXPECT_EQ(d.status, c.status);
    EXPECT_EQ(d.healthScore, c.score);
    // A fatal verdict must offer no repair at all, not even the optional one a healthy font gets,
    // and an independent sanitizer must agree that the file is bad.
    if (d.isFatal) {
        EXPECT_TRUE(d.repairActions.empty());
        EXPECT_FALSE(d.isRepairable);
        // The doctor never calls a font fatal that the sanitizer would pass.
        EXPECT_FALSE(otsAccepts(file)) << "ots-sanitize accepts " << c.name;
    }
    // Calling an empty std::function throws, so rows that pass nullptr have to be skipped here.
    if (c.check)
        c.check(d, bytes);
}

// Each row gives the name, the builder, the expected status, the expected score and the extra
// check, in the order of the fields of Case. Neighbouring rows often differ in one detail, so that
// the pair pins down where a verdict changes.
const Case kCases[] = {
    {"eleven_bytes", [] { return Bytes(11, 'x'); }, "UNRECOVERABLE_FATAL", 0,
     [](const FontDiagnosis& d, const Bytes&) {
         // The assertion leaves the lambda when the list has another size, so the lines below do
         // not index an empty vector.
         ASSERT_EQ(d.issues.size(), 1u);
         EXPECT_EQ(d.issues[0].code, "ERR_FATAL_SFNT_CORRUPTION");
         // A search with rfind limited to position 0 succeeds only at the very start, so this is a
         // "begins with" test, and text after the sentence may vary. Eleven bytes is one short of
         // the 12-byte header.
         EXPECT_EQ(d.issues[0].description.rfind("File size is too small to contain an SFNT header (min 12 bytes).", 0),
                   0u);
         // With no name table to read, the family name falls back to the file's stem, and the
         // format stays empty.
         EXPECT_EQ(d.familyName, "eleven_bytes");
         EXPECT_TRUE(d.format.empty());
     }},
    {"dejavu", [] { return fixtureBytes(kDejaVu); }, "HEALTHY", 100,
     [](const FontDiagnosis& d, const Bytes&) {
         EXPECT_EQ(d.format, "TTF");
         EXPECT_EQ(d.familyName, "DejaVu Sans");
         EXPECT_TRUE(d.issues.empty());
         EXPECT_TRUE(d.findings.empty());
         // A sound font may still list an optional action. That action must not make the font
         // count as repairable, which the last line of this check confirms.
         ASSERT_EQ(d.repairActions.size(), 1u);
         EXPECT_EQ(d.repairActions[0].rfind("Optional: Strip complex/hazardous TrueType hinting", 0), 0u);
         EXPECT_FALSE(d.isRepairable);
     }},
    {"cff", [] { return fixtureBytes(kCff); }, "HEALTHY", 100,
     [](const FontDiagnosis& d, const Bytes&) {
         EXPECT_EQ(d.format, "OTF");
         EXPECT_EQ(d.familyName, "Cantarell");
     }},
    {"woff2_garbage",
     [] {
         // Only the four signature bytes mean anything; the remaining 60 are filler. The verdict
         // of 100 shows that a web container is recognised by its signature and that its body is
         // not judged.
         Bytes b = {'w', 'O', 'F', '2'};
         b.resize(64, 0xEE);
         return b;
     },
     "WEB_FONT_CONTAINER", 100,
     [](const FontDiagnosis& d, const Bytes&) {
         EXPECT_EQ(d.format, "WOFF2");
         EXPECT_TRUE(d.isWebFont);
         EXPECT_TRUE(d.issues.empty());
         EXPECT_EQ(d.familyName, "woff2_garbage");
         EXPECT_EQ(d.recommendations, std::vector<std::string>{
                                          "Valid WOFF2 web font container. Intended for @font-face web usage."});
     }},
    {"ttc_257_faces",
     [] {
         // The header is complete, 12 + 257 * 4 = 1040 bytes, so the refusal has to come from the
         // face count and not from a short file.
         Bytes b;
         putTag(b, "ttcf");
         putU32(b, 0x00010000);
         putU32(b, 257);
         for (int i = 0; i < 257; ++i)
             putU32(b, 0);
         return b;
     },
     "UNRECOVERABLE_FATAL", 0,
     [](const FontDiagnosis& d, const Bytes&) {
         ASSERT_EQ(d.issues.size(), 1u);
         EXPECT_EQ(d.issues[0].description.rfind("Invalid TTC collection: font count out of bounds.", 0), 0u);
     }},
    {"ttc_face_past_end",
     [] {
         Bytes b;
         putTag(b, "ttcf");
         putU32(b, 0x00010000);
         putU32(b, 1);
         putU32(b, 12);  // its 12-byte header would end at 24, past the 16 bytes
         return b;
     },
     "UNRECOVERABLE_FATAL", 0,
     [](const FontDiagnosis& d, const Bytes&) {
         // Using at(0) throws when the list is empty, which GoogleTest reports as a failure, so no
         // size assertion is needed first. It leaves open how many issues follow.
         EXPECT_EQ(d.issues.at(0).description.rfind("TTC subfont offset beyond file bounds.", 0), 0u);
     }},
    {"no_tables",
     [] {
         Bytes b = fixtureBytes(kTrueType);
         // Bytes 4 and 5 of the header hold the number of tables; the rest of the font stays
         // intact.
         setU16(b, 4, 0);
         return b;
     },
     "UNRECOVERABLE_FATAL", 0,
     [](const FontDiagnosis& d, const Bytes&) {
         EXPECT_EQ(d.issues.at(0).description.rfind("Corrupt table directory: numTables out of valid bounds.", 0), 0u);
     }},
    {"ttc_two_faces", [] { return fixtureBytes("generated/collection.ttc"); }, "HEALTHY", 100,
     [](const FontDiagnosis& d, const Bytes&) { EXPECT_EQ(d.familyName, "Kernova Collection One"); }},
    {"unknown_signature",
     [] {
         Bytes b = fixtureBytes(kTrueType);
         // The first four bytes say which kind of font follows. The directory after them is still
         // good, so only the signature can cause the refusal.
         setU32(b, 0, 0x12345678);
         return b;
     },
     "UNRECOVERABLE_FATAL", 0,
     [](const FontDiagnosis& d, const Bytes&) {
         EXPECT_EQ(d.issues.at(0).description.rfind("Unrecognized SFNT scaler signature.", 0), 0u);
     }},
    {"directory_cut",
     [] {
         Bytes b = fixtureBytes(kTrueType);
         // The header takes 12 bytes and each directory record 16, so 40 bytes end inside the
         // second record: 12 + 16 = 28, with 12 bytes left over. The table count can be read but
         // its records cannot.
         b.resize(40);
         return b;
     },
     "UNRECOVERABLE_FATAL", 0,
     [](const FontDiagnosis& d, const Bytes&) {
         EXPECT_EQ(d.issues.at(0).description.rfind("Truncated table directory headers.", 0), 0u);
     }},
    {"cut_inside_glyf_and_bad_sums",
     [] {
         FontDamage damage;
         FontLayout layout;
         // The undamaged font is built first only to learn where glyf lies, because the cut
         // position must be known before the damaged one is built. The patch below changes a byte
         // in place and moves nothing, so the position still holds.
         damagedFont(fixtureBytes(kDejaVu), {}, &layout);
         damage.cutAt = layout["glyf"].offset + layout["glyf"].length / 2;
         // Flipping bits with a non-zero mask is sure to change the byte, whatever it was, so the
         // glyf checksum is wrong as well as its length. The check then proves that only the
         // truncation is reported.
         damage.patch = [](Bytes& f, const FontLayout& l) { f[l.at("glyf").offset + 10] ^= 0x55; };
         return damagedFont(fixtureBytes(kDejaVu), damage);
     },
     "UNRECOVERABLE_FATAL", 20,
     [](const FontDiagnosis& d, const Bytes&) {
         // This must come before the search below, whose result is dereferenced without comparing
         // it with end().
         ASSERT_TRUE(hasIssue(d, "Truncated Contour Data"));
         const auto contour = std::find_if(d.issues.begin(), d.issues.end(),
                                           [](const DiagnosticIssue& i) { return i.title == "Truncated Contour Data"; });
         EXPECT_EQ(contour->code, "ERR_TRUNCATED_CONTOUR_DATA");
         EXPECT_EQ(contour->description.rfind("The glyph outline vector table ('glyf') declared length (", 0), 0u);
         EXPECT_TRUE(contains(d.recommendations,
                              "Re-download required: Glyph bezier curves are truncated and permanently lost."));
         EXPECT_TRUE(d.findings.empty());  // checksums are not looked at once the font is fatal
     }},
    {"gpos_past_end",
     [] {
         FontDamage damage;
         // A directory record holds tag, checksum, offset and length, four bytes each, so +8 is
         // the offset. Setting it to the file size puts the table's first byte exactly at the end,
         // while its length stays as it was.
         damage.patch = [](Bytes& f, const FontLayout& l) { setU32(f, l.at("GPOS").record + 8, uint32_t(f.size())); };
         return damagedFont(fixtureBytes(kDejaVu), damage);
     },
     "UNRECOVERABLE_FATAL", 20,
     [](const FontDiagnosis& d, const Bytes& bytes) {
         ASSERT_EQ(d.issues.size(), 1u);
         EXPECT_EQ(d.issues[0].code, "ERR_SEVERED_TABLE");
         EXPECT_EQ(d.issues[0].title, "Severed Table Payload: GPOS");
         // The expected end is the new offset plus the length, and the length is taken from the
         // undamaged fixture because the patch left it alone. With a file of 1000 bytes and a
         // table of 200, the message would name 1200 against 1000.
         const auto tables = tablesOf(fixtureBytes(kDejaVu));
         const auto gpos = std::find_if(tables.begin(), tables.end(), [](const auto& t) { return t.first == "GPOS"; });
         EXPECT_EQ(d.issues[0].description, "Table 'GPOS' boundary (" + std::to_string(bytes.size() + gpos->second.size())
                                                + ") exceeds file size (" + std::to_string(bytes.size()) + ").");
     }},
    {"short_loca",
     [] {
         FontDamage damage;
         // Four bytes hold just two short offsets, enough for a single glyph, so the table is far
         // too small for the font's glyph count. The message must quote this length.
         damage.replace["loca"] = Bytes(4, 0);
         return plainTrueType(damage);
     },
     "UNRECOVERABLE_FATAL", 20,
     [](const FontDiagnosis& d, const Bytes&) {
         ASSERT_EQ(d.issues.size(), 1u);
         EXPECT_EQ(d.issues[0].title, "Truncated Contour Data: Corrupted 'loca' Index");
         EXPECT_EQ(d.issues[0].description.rfind("'loca' index table is truncated (4 bytes vs expected ", 0), 0u);
     }},
    {"final_loca_offset_past_glyf",
     [] {
         FontDamage damage;
         damage.patch = [](Bytes& f, const FontLayout& l) {
             // The last two bytes of a short loca table are its final entry, which marks where the
             // last glyph ends. Earlier entries stay valid, so only the end of the outlines is in
             // doubt.
             const TableSpot loca = l.at("loca");
             setU16(f, loca.offset + loca.length - 2, 0xFFF0);  // short format: 0x1FFE0 bytes
         };
         return plainTrueType(damage);
     },
     "UNRECOVERABLE_FATAL", 20,
     [](const FontDiagnosis& d, const Bytes&) {
         ASSERT_EQ(d.issues.size(), 1u);
         EXPECT_EQ(d.issues[0].title, "Truncated Contour Data");
         // Short entries store half the real offset: 0xFFF0 is 65520, and doubled it gives the
         // 131040 quoted here.
         EXPECT_EQ(d.issues[0].description.rfind("Final glyph offset in 'loca' (131040 bytes) exceeds 'glyf'", 0), 0u);
         EXPECT_TRUE(contains(d.recommendations, "Truncated contour data: Final glyphs extend past glyf table end."));
     }},
    {"empty_glyf_with_colr",
     [] {
         // The loca table keeps its size and gets zeros throughout, so it is not reported as
         // truncated; it merely says that no glyph has an outline. With the colour tables still in
         // the font, that is accepted.
         FontDamage damage;
         const auto tables = tablesOf(fixtureBytes(kTrueType));
         for (const auto& [tag, bytes] : tables)
             if (tag == "loca")
                 damage.replace["loca"] = Bytes(bytes.size(), 0);
         damage.replace["glyf"] = {};
         return damagedFont(fixtureBytes(kTrueType), damage);
     },
     "HEALTHY", 100, [](const FontDiagnosis& d, const Bytes&) { EXPECT_TRUE(d.issues.empty()); }},
    {"empty_glyf_without_colr",
     [] {
         // The same damage as in the row above, but built through plainTrueType, which removes
         // COLR and CPAL. That one difference takes the score from 100 to 20.
         FontDamage damage;
         for (const auto& [tag, bytes] : tablesOf(fixtureBytes(kTrueType)))
             if (tag == "loca")
                 damage.replace["loca"] = Bytes(bytes.size(), 0);
         damage.replace["glyf"] = {};
         return plainTrueType(damage);
     },
     "UNRECOVERABLE_FATAL", 20,
     [](const FontDiagnosis& d, const Bytes&) {
         // The two tables are judged separately: one issue for the glyf table without content,
         // another for a loca table whose offsets are all zero.
         EXPECT_TRUE(hasIssue(d, "Empty Outline Table"));
         EXPECT_TRUE(hasIssue(d, "Empty Outline Table: All Glyph Offsets Zero"));
         EXPECT_TRUE(contains(d.recommendations, "Empty font shell: No glyph outlines exist in this font."));
     }},
    {"empty_cff_and_empty_cff2",
     [] {
         FontDamage damage;
         // The tag has four characters, including the trailing space; without it a different key
         // would be replaced and the font left whole.
         damage.replace["CFF "] = {};
         damage.add["CFF2"] = {};
         return damagedFont(fixtureBytes(kCff), damage);
     },
     // No missing-outline issue; FreeType cannot open it, which alone makes it fatal.
     "UNRECOVERABLE_FATAL", 20, [](const FontDiagnosis& d, const Bytes&) { EXPECT_TRUE(d.issues.empty()); }},
    {"empty_cff_alone",
     [] {
         FontDamage damage;
         damage.replace["CFF "] = {};
         return damagedFont(fixtureBytes(kCff), damage);
     },
     "UNRECOVERABLE_FATAL", 20,
     [](const FontDiagnosis& d, const Bytes&) {
         // Unlike the row with both tables, an empty 'CFF ' on its own is reported, and in the
         // same words as a missing one.
         ASSERT_EQ(d.issues.size(), 1u);
         EXPECT_EQ(d.issues[0].description.rfind("The OpenType 'CFF ' table is missing", 0), 0u);
     }},
    {"one_name_byte",
     [] {
         FontDamage damage;
         // Changes one bit of the first non-empty string with name ID 0. The table still parses,
         // so the stored checksum is the only thing that no longer fits.
         damage.patch = [](Bytes& f, const FontLayout& l) { f[nameStringOffset(f, l.at("name"), 0)] ^= 0x01; };
         return damagedFont(fixtureBytes(kDejaVu), damage);
     },
     "REPAIRABLE", 85,
     [](const FontDiagnosis& d, const Bytes& bytes) {
         // The check receives only bytes, so the layout is found by building the undamaged font
         // again. The patch moved nothing, and the positions therefore apply to the damaged bytes
         // too.
         const TableSpot name = [&] {
             FontLayout l;
             damagedFont(fixtureBytes(kDejaVu), {}, &l);
             return l.at("name");
         }();
         ASSERT_EQ(d.findings.size(), 1u);
         // The stored sum is read from the directory record at +4. The actual one is computed by
         // the test's own helper and not by the engine, so an error in the engine's sum cannot
         // hide itself.
         EXPECT_EQ(d.findings[0], "Table 'name' checksum mismatch (stored 0x" + hex8(u32At(bytes, name.record + 4))
                                      + ", actual 0x" + hex8(sumWords(bytes, name.offset, name.length)) + ")");
         EXPECT_TRUE(d.isRepairable);
         EXPECT_TRUE(contains(d.repairActions,
                              "Recalculate and update all OpenType table checksums to specification standards."));
     }},
    {"only_adjustment_wrong",
     [] {
         FontDamage damage;
         // Byte 8 of head is the adjustment for the whole file. The standard computes head's own
         // checksum with this field taken as zero, so a wrong value disturbs no table sum, and the
         // font still has to score 100.
         damage.patch = [](Bytes& f, const FontLayout& l) { setU32(f, l.at("head").offset + 8, 0x12345678); };
         return damagedFont(fixtureBytes(kDejaVu), damage);
     },
     "HEALTHY", 100, nullptr},
    {"postscript_63", [] { return withPostScriptNames({winName(6, std::u16string(63, u'A'))}); }, "HEALTHY", 100,
     nullptr},
    {"postscript_64", [] { return withPostScriptNames({winName(6, std::u16string(64, u'A'))}); }, "REPAIRABLE", 80,
     [](const FontDiagnosis& d, const Bytes&) {
         // The name consists of 64 plain letters, one more than the 63 accepted in the row above.
         // Excess length is reported with the same sentence as prohibited symbols.
         ASSERT_EQ(d.findings.size(), 1u);
         EXPECT_EQ(d.findings[0], "PostScript name ('" + std::string(64, 'A')
                                      + "') violates specification (contains spaces or prohibited symbols [ ] ( ) { } "
                                        "< > / %).");
     }},
    {"inverted_box",
     [] {
         FontDamage damage;
         for (const auto& [tag, bytes] : tablesOf(fixtureBytes(kTrueType)))
             if (tag == "head") {
                 Bytes head = bytes;
                 // The box is stored as xMin, yMin, xMax and yMax at bytes 36 to 43, as signed
                 // 16-bit values. Here xMin 500 exceeds xMax 100 while the vertical pair is in
                 // order, so one inverted axis is enough. The value -200 is written as 65336 and
                 // reads back as -200.
                 setU16(head, 36, 500);
                 setU16(head, 38, uint16_t(-200));
                 setU16(head, 40, 100);
                 setU16(head, 42, 800);
                 // The whole table is replaced and not patched in the finished file. The check
                 // expects the box as the sole finding, so head must not have a checksum mismatch
                 // as well.
                 damage.replace["head"] = head;
             }
         return plainTrueType(damage);
     },
     "REPAIRABLE", 85,
     [](const FontDiagnosis& d, const Bytes&) {
         EXPECT_EQ(d.findings, std::vector<std::string>{"Inverted global bounding box: [500, -200] to [100, 800]."});
     }},
    {"two_repairable_faults",
     [] {
         FontDamage damage;
         // The space in name ID 6 breaks the PostScript name rule, and the patch to post breaks a
         // checksum. A checksum fault alone scores 85 and an over-long PostScript name 80, yet
         // this pair gets 75, not the 65 that adding both deductions would give.
         damage.replace["name"] = nameTable({winName(1, u"Doctor Test"), winName(6, u"Doctor Test")});
         damage.patch = [](Bytes& f, const FontLayout& l) { f[l.at("post").offset + 9] ^= 0x01; };
         damage.drop = {"COLR", "CPAL"};
         return damagedFont(fixtureBytes(kTrueType), damage);
     },
     "REPAIRABLE", 75, [](const FontDiagnosis& d, const Bytes&) { EXPECT_EQ(d.findings.size(), 2u); }},
    {"head_dropped",
     [] {
         FontDamage damage;
         damage.drop = {"head"};
         return plainTrueType(damage);
     },
     "UNRECOVERABLE_FATAL", 20,
     [](const FontDiagnosis& d, const Bytes&) {
         // A font can be fatal with an empty issue list, so code that reads the verdict must look
         // at isFatal and not at the number of issues.
         EXPECT_TRUE(d.issues.empty());
         EXPECT_TRUE(d.isFatal);
     }},
};

// The second argument turns each row's name into the test's suffix, giving names such as
// Doctor/Diagnosis.JudgesTheDamage/no_tables in place of bare numbers.
INSTANTIATE_TEST_SUITE_P(Doctor, Diagnosis, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bitmap-only fonts the system installs have no outlines to lose: they are
// sound, so the vault never takes them and they cluster like any copy.
TEST(DiagnosisFiles, InstalledBitmapOnlyFontsAreSound)
{
    namespace fs = std::filesystem;
    const fs::path folder = "/usr/share/fonts/opentype/terminus";
    // A missing folder fails the test and does not skip it, so a machine without these fonts
    // cannot appear to have passed.
    ASSERT_TRUE(fs::is_directory(folder)) << "scripts/install-deps.sh installs fonts-terminus-otb";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".otb")
            continue;
        ++seen;
        const FontDiagnosis d = FontDoctorEngine::diagnose(entry.path().string());
        // Only a fatal verdict matters here; lesser findings are allowed. The first issue's code
        // is added to the message if there is one, since a fatal font may have none.
        EXPECT_FALSE(d.isFatal) << entry.path() << (d.issues.empty() ? "" : " " + d.issues[0].code);
    }
    // Without this, a folder holding no .otb file would pass with nothing tested.
    EXPECT_GT(seen, 0);
}

TEST(DiagnosisFiles, AFifoNamedLikeAFontIsRefusedAtOnce)
{
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. The diagnosis must therefore refuse it without waiting, despite the font
    // extension.
    const auto fifo = makeTempDir("fifo") / "pipe.ttf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    const FontDiagnosis d = diagnose(fifo.string());
    // The limit catches a slow refusal. If the call blocked for good, this line would not be
    // reached and the test would hang.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(d.status, "UNRECOVERABLE_FATAL");
    ASSERT_EQ(d.issues.size(), 1u);
    EXPECT_EQ(d.issues[0].description.rfind("File could not be opened or is locked by another process.", 0), 0u);
}

TEST(DiagnosisFiles, AMissingFileIsFatalWithTheOpenMessage)
{
    // The folder exists but the file was not created. The family name can then come only from the
    // path, "gone" without its extension.
    const FontDiagnosis d = diagnose((makeTempDir("missing") / "gone.otf").string());
    EXPECT_EQ(d.healthScore, 0);
    EXPECT_EQ(d.familyName, "gone");
    EXPECT_EQ(d.issues.at(0).description.rfind("File could not be opened", 0), 0u);
}

TEST(DiagnosisFiles, TablesBeyondTheFirst64MiBCountAsPastTheEnd)
{
    // A font whose GPOS record points just past 64 MiB in a sparse file of 70 MiB.
    FontDamage damage;
    // 64 * 1024 * 1024 is 67108864, which fits the 32-bit offset field. The record stays well
    // formed and merely points far away.
    damage.patch = [](Bytes& f, const FontLayout& l) { setU32(f, l.at("GPOS").record + 8, 64u * 1024 * 1024); };
    const Bytes bytes = damagedFont(fixtureBytes(kDejaVu), damage);
    const auto file = makeTempDir("large") / "large.ttf";
    writeBytes(file, bytes);
    // Growing the file fills it with zeros up to 70 MiB, so the table's start lies inside the real
    // file. The verdict must still be a severed table, because the size that counts is limited to
    // 64 MiB.
    std::filesystem::resize_file(file, 70ull * 1024 * 1024);
    const FontDiagnosis d = diagnose(file.string());
    EXPECT_EQ(d.status, "UNRECOVERABLE_FATAL");
    EXPECT_TRUE(hasIssue(d, "Severed Table Payload: GPOS"));
}

TEST(TableChecksum, PadsTheLastWordWithZeros)
{
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x20, 0x30};
    EXPECT_EQ(FontDoctorEngine::tableChecksum(bytes, 4), 0x01020304u);
    // 0x01020304 + 0xFFFFFFFF is 0x101020303; the carry out of 32 bits is dropped. The ninth byte
    // then counts as 0x10000000, and bytes nine to eleven together as 0x10203000.
    EXPECT_EQ(FontDoctorEngine::tableChecksum(bytes, 8), 0x01020303u);  // wraps
    EXPECT_EQ(FontDoctorEngine::tableChecksum(bytes, 9), 0x11020303u);
    EXPECT_EQ(FontDoctorEngine::tableChecksum(bytes, 11), 0x11223303u);
    EXPECT_EQ(FontDoctorEngine::tableChecksum(bytes, 0), 0u);
}

TEST(TableChecksum, LongRunsAtAnyStartMatchTheWordByWordSum)
{
    // Long tables are summed many bytes at a time: every length around the
    // block sizes, at unaligned starts, and runs of 0xFF (the largest bytes)
    // must give the plain sum of big-endian words.
    std::vector<uint8_t> bytes(3 * 4096 + 128);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The byte is
    // taken from the middle bits, as the low bits of such a generator repeat after short periods.
    uint32_t seed = 12345;
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    // The run covers bytes 100 to 4299. Reads from start 100 with lengths up to 4100 lie wholly
    // inside it, which puts the greatest load on any running totals.
    std::fill(bytes.begin() + 100, bytes.begin() + 100 + 4200, 0xFF);
    // Byte i is shifted by 24, 16, 8 or 0 according to its place in the word, counted from the
    // given start and not from the memory address. A short last word needs no special handling:
    // its absent bytes add nothing, the same as zero padding.
    const auto plainSum = [](const uint8_t* data, std::size_t length) {
        uint32_t sum = 0;
        for (std::size_t i = 0; i < length; ++i)
            sum += uint32_t(data[i]) << (24 - 8 * (i % 4));
        return sum;
    };
    for (const std::size_t start : {0u, 1u, 3u, 100u}) {
        // The lengths sit just below, at and just above 16 and 4096, then 8195 = 2 * 4096 + 3
        // leaves a partial word after two blocks, and 12288 is exactly three blocks.
        for (const std::size_t length : {15u, 16u, 17u, 4095u, 4096u, 4097u, 4100u, 8195u, 12288u}) {
            ASSERT_LE(start + length, bytes.size());
            EXPECT_EQ(FontDoctorEngine::tableChecksum(bytes.data() + start, length), plainSum(bytes.data() + start, length))
                << "start " << start << ", length " << length;
        }
    }
}

TEST(ScanSfntHeader, ReadsTheDirectoryAndNamesOfTheFirstFace)
{
    SfntHeaderScan scan;
    std::string error;
    ASSERT_TRUE(FontDoctorEngine::scanSfntHeader(fixturePath("generated/collection.ttc").string(), scan, error));
    EXPECT_EQ(scan.sfntVersion, 0x00010000u);
    EXPECT_TRUE(scan.hasTrueTypeOutlines);
    EXPECT_EQ(scan.numTables, 10);
    EXPECT_EQ(scan.tables.size(), 10u);
    // Table offsets in a collection count from the start of the file, not of the face. The number
    // belongs to this fixture and changes if the collection is generated again with another
    // layout.
    EXPECT_EQ(scan.tables.at("head").offset, 1716u);
    EXPECT_EQ(scan.familyName, "Kernova Collection One");

    // A tag listed twice keeps its last record.
    Bytes twice = fixtureBytes(kTrueType);
    const uint16_t count = u16At(twice, 4);
    // The target is the record before the last: with 10 tables, 12 + 16 * 9 - 16 = 140, the start
    // of record 8. Only its tag is overwritten. The test relies on the fixture's final record
    // being "post" already, so that index count - 1 is the later of the two.
    std::copy_n("post", 4, twice.begin() + 12 + 16 * (count - 1) - 16);
    const auto file = makeTempDir("scan") / "twice.ttf";
    writeBytes(file, twice);
    ASSERT_TRUE(FontDoctorEngine::scanSfntHeader(file.string(), scan, error));
    EXPECT_EQ(scan.tables.at("post").index, count - 1);
}

}  // namespace
}  // namespace Kernova::Test
