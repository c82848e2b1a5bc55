/*
 * Checks the reading of font files at byte level: the flavour from the signature, the face offsets
 * of a collection, the names of a face and the registry name made from them. Most inputs are built
 * in memory, written to a temporary folder and read back by path; a few real fonts confirm the
 * results. For a collection the order is fixed: the header gives the offsets, and each offset is
 * then passed on to read that face's names.
 */
#include "fontfile/FontFaces.h"
#include "tests/fontfile/SfntBuilder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace Kernova;
using namespace Kernova::Test;

namespace {

std::string utf8(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

// A collection of the given faces, each face an sfnt placed after the
// header and the offset list.
Bytes buildCollection(const std::vector<SfntBuilder>& faces)
{
    Bytes b;
    putTag(b, "ttcf");
    putU32(b, 0x00010000);
    putU32(b, uint32_t(faces.size()));
    // The fixed header takes 12 bytes and each face adds a 4-byte offset, so two faces put the
    // first one at byte 20.
    const uint32_t headerSize = uint32_t(12 + 4 * faces.size());
    Bytes body;
    for (const auto& face : faces) {
        putU32(b, headerSize + uint32_t(body.size()));
        // Table offsets inside a collection count from the start of the file, so each face is
        // built for its final position. That position must equal the offset just written to the
        // list.
        const Bytes built = face.build(headerSize + uint32_t(body.size()));
        body.insert(body.end(), built.begin(), built.end());
    }
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Writes the count as given, whether or not it agrees with the offsets, so a header can claim
// faces it does not list. padTo can only lengthen the result: a value below the size already
// reached has no effect.
Bytes ttcHeaderOnly(uint32_t numFonts, const std::vector<uint32_t>& offsets, std::size_t padTo = 0)
{
    Bytes b;
    putTag(b, "ttcf");
    putU32(b, 0x00020000);
    putU32(b, numFonts);
    for (uint32_t o : offsets)
        putU32(b, o);
    if (b.size() < padTo)
        b.resize(padTo, 0);
    return b;
}

}  // namespace

TEST(FontFaces, DetectsFlavourFromFirstFourBytes)
{
    const fs::path dir = makeTempDir("flavour");
    struct Case { const char* name; Bytes bytes; int flavour; };
    // Four bytes decide the flavour and what follows them does not matter. The three-byte case
    // starts like TrueType but is one byte short, so it must not be taken for it.
    const Case cases[] = {
        {"truetype", {0, 1, 0, 0, 0, 0}, SfntTrueType},
        {"apple-true", {'t', 'r', 'u', 'e'}, SfntTrueType},
        {"cff", {'O', 'T', 'T', 'O', 0}, SfntCff},
        {"collection", {'t', 't', 'c', 'f', 0, 1, 0, 0}, SfntCollection},
        {"three-bytes", {0, 1, 0}, SfntOther},
        {"other", {'w', 'O', 'F', 'F', 0, 0}, SfntOther},
        {"empty", {}, SfntOther},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detectSfntFlavor(writeFile(dir / c.name, c.bytes).string()), c.flavour) << c.name;
    EXPECT_EQ(detectSfntFlavor((dir / "missing.ttf").string()), SfntOther);
    EXPECT_EQ(detectSfntFlavor(dir.string()), SfntOther) << "a folder is not a font";
    // A named pipe is refused before it is opened (opening it would block).
    const fs::path fifo = dir / "pipe.ttf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(detectSfntFlavor(fifo.string()), SfntOther);
    EXPECT_TRUE(readFaceNames(fifo.string()).familyName.empty());
    EXPECT_EQ(detectSfntFlavor(fixturePath("fonts/DejaVuSans.ttf").string()), SfntTrueType);
    EXPECT_EQ(detectSfntFlavor(fixturePath("fonts/Cantarell-Regular.otf").string()), SfntCff);
}

TEST(FontFaces, RegistryNamesOfRealFonts)
{
    struct Case { const char* fixture; const char16_t* registryName; };
    const Case cases[] = {
        {"fonts/DejaVuSans.ttf", u"DejaVu Sans (TrueType)"},
        {"fonts/DejaVuSansMono-Bold.ttf", u"DejaVu Sans Mono Bold (TrueType)"},
        {"fonts/Cantarell-Regular.otf", u"Cantarell Regular (OpenType)"},
    };
    for (const auto& c : cases) {
        const FontFaceNames names = readFaceNames(fixturePath(c.fixture).string());
        EXPECT_EQ(utf8(makeRegistryFontName(names)), utf8(c.registryName)) << c.fixture;
    }
    const FontFaceNames dejavu = readFaceNames(fixturePath("fonts/DejaVuSans.ttf").string());
    EXPECT_EQ(utf8(dejavu.familyName), "DejaVu Sans");
    // The style is Book, yet the registry name expected above is plain "DejaVu Sans": it is not
    // simply the family and the style joined.
    EXPECT_EQ(utf8(dejavu.styleName), "Book");
    EXPECT_FALSE(dejavu.isCff);
}

TEST(FontFaces, CollectionHeaderChecks)
{
    const fs::path dir = makeTempDir("ttc");
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t numFonts;        // expected; 0 means refused
        const char* logLine;      // expected log text, or nullptr
    };
    // Each refused header breaks one rule. 129 faces need 12 + 4 * 129 = 528 bytes and get 4096,
    // so only the count can be at fault. Three faces need 24 bytes but the file has 20. An offset
    // of 40 in a file of 40 bytes points just past the last byte. The accepted case sits at the
    // limits: 128 faces, with offsets of 600 in a file of 601 bytes.
    const Case cases[] = {
        {"129-faces", ttcHeaderOnly(129, {}, 4096), 0, "[WARN] TTC header numFonts out of range: 129"},
        {"0-faces", ttcHeaderOnly(0, {}, 64), 0, "[WARN] TTC header numFonts out of range: 0"},
        {"3-faces-in-20-bytes", ttcHeaderOnly(3, {}, 20), 0,
         "[ERROR] TTC file truncated: file size 20 cannot contain 3 offsets"},
        {"offset-equals-size", ttcHeaderOnly(2, {20, 40}, 40), 0, "[ERROR] TTC face offset 40 exceeds file size 40"},
        {"not-a-collection", SfntBuilder().build(), 0, nullptr},
        {"header-only-11-bytes", Bytes{'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0}, 0, nullptr},
        {"128-faces", ttcHeaderOnly(128, std::vector<uint32_t>(128, 600), 601), 128, nullptr},
    };
    for (const auto& c : cases) {
        const std::string path = writeFile(dir / c.name, c.bytes).string();
        // The capture must enclose just this call, so that the log text belongs to the one case.
        // Files that are not complete collection headers are refused without a message about TTC.
        testing::internal::CaptureStderr();
        const TtcHeader header = readTtcFaceOffsets(path);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(header.numFonts, c.numFonts) << c.name;
        EXPECT_EQ(header.offsets.size(), c.numFonts) << c.name;
        if (c.logLine)
            EXPECT_NE(log.find(std::string(c.logLine) + "\n"), std::string::npos) << c.name << ": " << log;
        else
            EXPECT_EQ(log.find("TTC"), std::string::npos) << c.name << ": " << log;
    }
}

TEST(FontFaces, TwoFaceCollectionListsBothFaces)
{
    const fs::path dir = makeTempDir("ttc2");
    std::vector<SfntBuilder> faces(2);
    faces[0].add("name", nameTable({winName(1, u"Kernova Test"), winName(2, u"Regular"),
                                         winName(4, u"Kernova Test Regular")}));
    // The second face has the OTTO signature and a CFF table of zeros, so the two faces of one
    // file must come out with different kinds.
    faces[1] = SfntBuilder(makeTag("OTTO"));
    faces[1].add("CFF ", Bytes(16, 0)).add("name", nameTable({winName(1, u"Kernova Test"), winName(2, u"Bold")}));
    const std::string path = writeFile(dir / "two.ttc", buildCollection(faces)).string();

    EXPECT_EQ(detectSfntFlavor(path), SfntCollection);
    const TtcHeader header = readTtcFaceOffsets(path);
    ASSERT_EQ(header.numFonts, 2u);
    ASSERT_EQ(header.offsets.size(), 2u);
    EXPECT_EQ(header.offsets[0], 20u);

    const FontFaceNames first = readFaceNames(path, header.offsets[0]);
    EXPECT_EQ(utf8(first.familyName), "Kernova Test");
    EXPECT_EQ(utf8(first.fullName), "Kernova Test Regular");
    EXPECT_EQ(utf8(makeRegistryFontName(first)), "Kernova Test Regular (TrueType)");

    const FontFaceNames second = readFaceNames(path, header.offsets[1]);
    EXPECT_EQ(utf8(second.styleName), "Bold");
    EXPECT_EQ(utf8(second.fullName), "Kernova Test Bold") << "made from family and style";
    EXPECT_TRUE(second.isCff);
    EXPECT_EQ(utf8(makeRegistryFontName(second)), "Kernova Test Bold (OpenType)");
}

TEST(FontFaces, GeneratedCollectionFixture)
{
    const std::string path = fixturePath("generated/collection.ttc").string();
    EXPECT_EQ(detectSfntFlavor(path), SfntCollection);
    const TtcHeader header = readTtcFaceOffsets(path);
    ASSERT_EQ(header.numFonts, 2u);
    std::vector<std::string> faces;
    for (uint32_t offset : header.offsets) {
        const FontFaceNames names = readFaceNames(path, offset);
        // Joining the three names into one string lets a single comparison check the texts, the
        // number of faces and their order.
        faces.push_back(utf8(names.familyName) + "|" + utf8(names.styleName) + "|" + utf8(makeRegistryFontName(names)));
    }
    EXPECT_EQ(faces, (std::vector<std::string>{
                         "Kernova Collection One|Regular|Kernova Collection One Regular (TrueType)",
                         "Kernova Collection Two|Bold|Kernova Collection Two Bold (TrueType)"}));
}

TEST(FontFaces, NameChoiceAndRegistryName)
{
    const fs::path dir = makeTempDir("names");
    // fullName is the text as read or put together, blanks included; registryName is the trimmed
    // form with the kind added.
    struct Case {
        const char* name;
        uint32_t version;
        std::vector<std::string> extraTables;
        std::vector<NameRecord> names;
        const char* family;
        const char* fullName;
        const char* registryName;
    };
    // The rows show the order of preference: English before German even when it comes later, the
    // first of two equals, Unicode before Mac, and names 16 and 17 when 1 and 2 are missing.
    // Without a full name one is made from family and style, leaving out Regular: "Uni Name" and
    // "Italic" give "Uni Name Italic", while "Typeface" and "Regular" give "Typeface". A CFF2
    // table makes a font OpenType even without the OTTO signature.
    const Case cases[] = {
        {"english-beats-earlier-german", 0x00010000, {},
         {winName(1, u"Schrift", 0x0407), winName(1, u"Typeface"), winName(2, u"Regular")},
         "Typeface", "Typeface", "Typeface (TrueType)"},
        {"equal-score-keeps-first", 0x00010000, {},
         {winName(1, u"First"), winName(1, u"Second"), winName(4, u"First Full")},
         "First", "First Full", "First Full (TrueType)"},
        {"unicode-beats-mac", 0x00010000, {},
         {macName(1, "Mac Name"), {0, 3, 0, 1, utf16be(u"Uni Name")}, winName(2, u"Italic")},
         "Uni Name", "Uni Name Italic", "Uni Name Italic (TrueType)"},
        {"mac-roman-alone", 0x00010000, {}, {macName(1, "Mac Only"), macName(2, "Regular")},
         "Mac Only", "Mac Only", "Mac Only (TrueType)"},
        {"typographic-family-fallback", 0x00010000, {}, {winName(16, u"Typo Family"), winName(17, u"Light")},
         "Typo Family", "Typo Family Light", "Typo Family Light (TrueType)"},
        {"cff2-without-otto", 0x00010000, {"CFF2"}, {winName(1, u"Variable"), winName(2, u"Regular")},
         "Variable", "Variable", "Variable (OpenType)"},
        {"blank-names-truetype", 0x00010000, {}, {winName(4, u" \t ")}, "", " \t ", "Unnamed Font (TrueType)"},
        {"no-names-cff", makeTag("OTTO"), {}, {}, "", "", "Unnamed Font (OpenType)"},
        {"full-name-trimmed", 0x00010000, {}, {winName(4, u"  Padded Name\t")}, "", "  Padded Name\t",
         "Padded Name (TrueType)"},
        {"symbol-encoding-read", 0x00010000, {}, {{3, 0, 0x0409, 1, utf16be(u"Symbolic")}},
         "Symbolic", "Symbolic", "Symbolic (TrueType)"},
        {"other-platform-skipped", 0x00010000, {}, {{2, 1, 0, 1, utf16be(u"ISO")}}, "", "",
         "Unnamed Font (TrueType)"},
    };
    for (const auto& c : cases) {
        SfntBuilder b(c.version);
        // The extra tables are eight zero bytes, as it is their presence in the directory that
        // counts.
        for (const auto& t : c.extraTables)
            b.add(t, Bytes(8, 0));
        b.add("name", nameTable(c.names));
        const std::string path = writeFile(dir / c.name, b.build()).string();
        const FontFaceNames names = readFaceNames(path);
        EXPECT_EQ(utf8(names.familyName), c.family) << c.name;
        EXPECT_EQ(utf8(names.fullName), c.fullName) << c.name;
        EXPECT_EQ(utf8(makeRegistryFontName(names)), c.registryName) << c.name;
    }
}

TEST(FontFaces, DamagedFilesGiveEmptyNames)
{
    const fs::path dir = makeTempDir("damaged");
    // With a single table the directory ends at 12 + 16 = 28, which is where the name table
    // begins. The damage below relies on this layout.
    const Bytes good = SfntBuilder().add("name", nameTable({winName(1, u"Good")})).build();

    Bytes nameOutside = good;
    setU32(nameOutside, SfntBuilder::recordPos(0) + 12, 4000);  // length beyond the file
    Bytes tooManyTables = good;
    setU16(tooManyTables, 4, 257);
    Bytes stringOutside = good;
    // 28 is the start of the name table, 6 the length of its header and 10 the place of the string
    // offset within the first record, so byte 44 is changed.
    setU16(stringOutside, 28 + 6 + 10, 0x7000);  // the record's string offset, past the table
    // Twenty bytes keep the header and only half of the single 16-byte table record.
    Bytes truncated(good.begin(), good.begin() + 20);

    struct Case { const char* name; Bytes bytes; uint32_t faceOffset; const char* family; };
    const Case cases[] = {
        {"good", good, 0, "Good"},
        {"name-outside-file", nameOutside, 0, ""},
        {"string-outside-table", stringOutside, 0, ""},
        {"257-tables", tooManyTables, 0, ""},
        {"truncated-directory", truncated, 0, ""},
        {"face-offset-past-end", good, uint32_t(good.size()), ""},
        {"face-offset-huge", good, 0xFFFFFFF0u, ""},
    };
    // The huge face offset also tests the arithmetic: in 32 bits, 0xFFFFFFF0 + 16 wraps round to 0
    // and would seem to lie inside the file.
    for (const auto& c : cases) {
        const std::string path = writeFile(dir / c.name, c.bytes).string();
        EXPECT_EQ(utf8(readFaceNames(path, c.faceOffset).familyName), c.family) << c.name;
    }
    EXPECT_TRUE(readFaceNames((dir / "missing").string()).familyName.empty());
}

TEST(FontFaces, Utf16BigEndianStopsAtZeroUnitAndOddByte)
{
    const uint8_t text[] = {0, 'A', 0, 'B', 0, 0, 0, 'C'};
    EXPECT_EQ(utf16BeToWide(text, sizeof text), u"AB");
    EXPECT_EQ(utf16BeToWide(text, 3), u"A") << "a lone trailing byte is not a unit";
    // One Greek letter and one surrogate pair: the pair must come through as its two units,
    // neither joined nor dropped.
    const uint8_t greek[] = {0x03, 0xA9, 0xD8, 0x3D, 0xDE, 0x00};
    EXPECT_EQ(utf16BeToWide(greek, sizeof greek), std::u16string({0x03A9, 0xD83D, 0xDE00}));
    // A null pointer gives an empty string even though the length claims four bytes.
    EXPECT_EQ(utf16BeToWide(nullptr, 4), u"");
}
