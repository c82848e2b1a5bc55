// The face opener and the table views: which files and directories are
// taken, what a face keeps, and that a file read from memory and through a
// stream opens the same way.
#include "fontfile/FontFileStream.h"
#include "fontfile/SfntFace.h"
#include "fontfile/SfntViews.h"
#include "tests/fontfile/SfntBuilder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// A collection of the given faces: the header, the offset array, then each
// face with its table offsets counted from the start of the file.
Bytes collectionOf(const std::vector<SfntBuilder>& faces)
{
    Bytes out;
    putTag(out, "ttcf");
    putU32(out, 0x00010000);
    putU32(out, uint32_t(faces.size()));
    const std::size_t offsetsAt = out.size();
    out.resize(out.size() + 4 * faces.size(), 0);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        while (out.size() % 4)
            out.push_back(0);
        setU32(out, offsetsAt + 4 * i, uint32_t(out.size()));
        const Bytes face = faces[i].build(uint32_t(out.size()));
        out.insert(out.end(), face.begin(), face.end());
    }
    return out;
}

std::string tagsOf(const SfntFace& face)
{
    std::string text;
    for (const auto& r : face.tables) {
        for (int shift = 24; shift >= 0; shift -= 8)
            text.push_back(char((r.tag >> shift) & 0xFF));
        text.push_back(';');
    }
    return text;
}

}  // namespace

TEST(SfntFace, OpensFacesUnderOneSetOfRules)
{
    const SfntBuilder two = SfntBuilder().add("head", Bytes(54, 1)).add("name", Bytes(6, 0));
    const SfntBuilder cff = SfntBuilder(makeTag("OTTO")).add("CFF ", Bytes(8, 0));

    Bytes tables200 = SfntBuilder().build();
    setU16(tables200, 4, 200);
    tables200.resize(12 + 200 * 16, 0);
    Bytes tables201 = tables200;
    setU16(tables201, 4, 201);

    Bytes noFaces = collectionOf({two});
    setU32(noFaces, 8, 0);
    Bytes offsetsPastEnd = collectionOf({two});
    setU32(offsetsPastEnd, 8, 0x40000000);  // 1 Gi faces in a file of a few hundred bytes
    Bytes facePastEnd = collectionOf({two});
    setU32(facePastEnd, 12, uint32_t(facePastEnd.size() - 11));
    Bytes nested = collectionOf({two});
    setU32(nested, 12, 0);  // the face is the collection header itself
    Bytes cutDirectory = two.build();
    setU32(cutDirectory, SfntBuilder::recordPos(0) + 8, 0);
    cutDirectory.resize(12 + 16 + 10);  // the second record is not whole
    std::string zeroTags;
    for (int i = 0; i < 200; ++i)
        zeroTags += std::string(4, '\0') + ";";

    struct Case {
        const char* name;
        Bytes file;
        uint32_t faceIndex;
        bool opens;
        std::string tags;  // kept records
        uint32_t faceCount;
    };
    const std::vector<Case> cases = {
        {"truetype", two.build(), 0, true, "head;name;", 1},
        {"apple_true", SfntBuilder(makeTag("true")).add("glyf", Bytes(4, 0)).build(), 0, true, "glyf;", 1},
        {"cff", cff.build(), 0, true, "CFF ;", 1},
        {"typ1", SfntBuilder(makeTag("typ1")).build(), 0, true, "", 1},
        {"not_an_sfnt", SfntBuilder(makeTag("wOF2")).build(), 0, false, "", 0},
        {"shorter_than_a_header", Bytes(11, 0), 0, false, "", 0},
        {"200_tables", tables200, 0, true, zeroTags, 1},
        {"201_tables", tables201, 0, false, "", 0},
        {"second_face_of_a_plain_file", two.build(), 1, false, "", 0},
        {"directory_cut_inside_a_record", cutDirectory, 0, true, "head;", 1},
        {"collection_face_0", collectionOf({two, cff}), 0, true, "head;name;", 2},
        {"collection_face_1", collectionOf({two, cff}), 1, true, "CFF ;", 2},
        {"collection_face_past_count", collectionOf({two, cff}), 2, false, "", 0},
        {"collection_of_no_faces", noFaces, 0, false, "", 0},
        {"collection_offsets_past_end", offsetsPastEnd, 0, false, "", 0},
        {"collection_face_header_past_end", facePastEnd, 0, false, "", 0},
        {"collection_inside_collection", nested, 0, false, "", 0},
    };

    const std::filesystem::path dir = makeTempDir("sfnt-face");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sources must agree: the stream readers and the in-memory
        // parser see one set of rules.
        const auto fromMemory = openSfntFace(std::span<const uint8_t>(c.file), c.faceIndex);
        const auto path = writeFile(dir / (std::string(c.name) + ".ttf"), c.file);
        const FontFileStream stream(path.string());
        const auto fromStream = openSfntFace(stream, c.file.size(), c.faceIndex);
        ASSERT_EQ(fromMemory.has_value(), c.opens);
        ASSERT_EQ(fromStream.has_value(), c.opens);
        if (!c.opens)
            continue;
        EXPECT_EQ(tagsOf(*fromMemory), c.tags);
        EXPECT_EQ(tagsOf(*fromStream), c.tags);
        EXPECT_EQ(fromMemory->faceCount, c.faceCount);
        EXPECT_EQ(fromMemory->offset, fromStream->offset);
        EXPECT_EQ(fromMemory->inCollection, c.faceCount > 1);
    }
}

TEST(SfntFace, KeepsRecordsAndHandsOutTablesInsideTheFile)
{
    const SfntBuilder builder =
        SfntBuilder().add("head", Bytes(54, 1)).add("OS/2", Bytes(100, 2)).add("OS/2", Bytes(78, 3)).add("maxp", Bytes(6, 4));
    const Bytes base = builder.build();

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        std::string kept;
        bool headFound;
        uint8_t os2FirstByte;  // 0: no OS/2 handed out
    };
    const std::vector<Case> cases = {
        {"whole", [](Bytes&) {}, "head;OS/2;OS/2;maxp;", true, 2},
        {"offset_at_end_of_file", [](Bytes& b) { setU32(b, SfntBuilder::recordPos(0) + 8, uint32_t(b.size())); },
         "OS/2;OS/2;maxp;", false, 2},
        {"length_of_50_MiB", [](Bytes& b) { setU32(b, SfntBuilder::recordPos(0) + 12, kMaxSfntTableLength); },
         "OS/2;OS/2;maxp;", false, 2},
        // Kept (it starts inside the file) but never handed out.
        {"table_runs_past_end", [](Bytes& b) { setU32(b, SfntBuilder::recordPos(0) + 12, uint32_t(b.size())); },
         "head;OS/2;OS/2;maxp;", false, 2},
        // The first OS/2 runs past the end: the second one, wholly inside, counts.
        {"first_duplicate_past_end", [](Bytes& b) { setU32(b, SfntBuilder::recordPos(1) + 12, 0x100000); },
         "head;OS/2;OS/2;maxp;", true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = base;
        c.damage(file);
        const auto face = openSfntFace(std::span<const uint8_t>(file));
        ASSERT_TRUE(face);
        EXPECT_EQ(tagsOf(*face), c.kept);
        const ByteReader reader(file);
        EXPECT_EQ(face->table(reader, makeTag("head")).has_value(), c.headFound);
        const auto os2 = face->table(reader, makeTag("OS/2"));
        EXPECT_EQ(os2 ? os2->u8(0).value_or(0) : 0, c.os2FirstByte);
        EXPECT_TRUE(face->has(makeTag("maxp")));
        EXPECT_FALSE(face->has(makeTag("glyf")));
    }
}

// The header and record views the doctor walks a directory with: read as
// written (a record pointing outside the file is still a record), refused
// only when the bytes themselves are not whole.
TEST(SfntFace, HeaderAndRecordsAreReadWholeOrNotAtAll)
{
    const Bytes file = SfntBuilder().add("head", Bytes(54, 1)).add("name", Bytes(6, 0)).build();
    Bytes outside = file;
    setU32(outside, SfntBuilder::recordPos(1) + 8, 0x7FFFFFF0);
    const ByteReader whole(file);

    struct Case {
        const char* name;
        Bytes bytes;
        uint64_t faceOffset;
        uint32_t index;
        bool header;
        std::optional<std::string> tag;  // of record `index`
    };
    const std::vector<Case> cases = {
        {"first record", file, 0, 0, true, "head"},
        {"second record", file, 0, 1, true, "name"},
        {"a record pointing past the end", outside, 0, 1, true, "name"},
        {"past the directory's records", file, 0, 9, true, std::nullopt},
        {"a cut record", Bytes(file.begin(), file.begin() + 12 + 16 + 15), 0, 1, true, std::nullopt},
        {"a header of 11 bytes", Bytes(file.begin(), file.begin() + 11), 0, 0, false, std::nullopt},
        {"a face past the end", file, file.size() - 11, 0, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteReader reader(c.bytes);
        const auto header = FaceHeader::at(reader, c.faceOffset);
        EXPECT_EQ(header.has_value(), c.header);
        if (header && c.faceOffset == 0) {
            EXPECT_EQ(header->sfntVersion(), kSfntVersionTrueType);
            EXPECT_EQ(header->numTables(), 2);
        }
        const auto record = tableRecordAt(reader, c.faceOffset, c.index);
        EXPECT_EQ(record ? std::optional<std::string>(tagText(record->tag)) : std::nullopt, c.tag);
    }
    EXPECT_EQ(tableRecordAt(ByteReader(outside), 0, 1)->offset, 0x7FFFFFF0u);
    EXPECT_EQ(tableRecordAt(whole, 0, 0)->length, 54u);
}

TEST(SfntViews, FixedPartsAreCheckedOnceWhenMade)
{
    struct Case {
        const char* name;
        std::function<bool(const ByteReader&)> make;
        std::size_t smallest;  // the shortest table the view accepts
    };
    const std::vector<Case> cases = {
        {"head", [](const ByteReader& t) { return HeadTable::from(t).has_value(); }, 54},
        {"hhea", [](const ByteReader& t) { return HheaTable::from(t).has_value(); }, 36},
        {"maxp", [](const ByteReader& t) { return MaxpTable::from(t).has_value(); }, 6},
        {"name", [](const ByteReader& t) { return NameTable::from(t).has_value(); }, 6},
        {"cmap", [](const ByteReader& t) { return CmapTable::from(t).has_value(); }, 4},
        {"fvar", [](const ByteReader& t) { return FvarTable::from(t).has_value(); }, 16},
        {"COLR", [](const ByteReader& t) { return ColrHeader::from(t).has_value(); }, 14},
        {"CPAL", [](const ByteReader& t) { return CpalHeader::from(t).has_value(); }, 12},
        {"SVG", [](const ByteReader& t) { return SvgHeader::from(t).has_value(); }, 10},
        {"GSUB", [](const ByteReader& t) { return LayoutHeader::from(t).has_value(); }, 10},
        {"OS/2 version 0", [](const ByteReader& t) { return Os2Table::from(t, Os2Table::kVersion0Size).has_value(); }, 78},
    };
    const Bytes bytes(200, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.make(ByteReader(std::span<const uint8_t>(bytes).first(c.smallest - 1))));
        EXPECT_TRUE(c.make(ByteReader(std::span<const uint8_t>(bytes).first(c.smallest))));
    }
}

TEST(SfntViews, VersionedFieldsOnlyWhenTheTableHoldsThem)
{
    // OS/2: code pages from 86 bytes, the version 2 fields from version 2 and 96 bytes.
    struct Os2Case {
        uint16_t version;
        std::size_t length;
        bool codePages, version2;
    };
    const Os2Case os2Cases[] = {{0, 78, false, false}, {1, 86, true, false}, {2, 86, true, false},
                                {1, 96, true, false},  {2, 96, true, true},  {5, 100, true, true}};
    for (const auto& c : os2Cases) {
        SCOPED_TRACE(std::to_string(c.version) + "/" + std::to_string(c.length));
        Bytes t(c.length, 0x11);
        setU16(t, 0, c.version);
        const auto os2 = Os2Table::from(ByteReader(t));
        ASSERT_TRUE(os2);
        EXPECT_EQ(os2->hasCodePageRanges(), c.codePages);
        EXPECT_EQ(os2->hasVersion2Fields(), c.version2);
        EXPECT_EQ(os2->usWinDescent(), 0x1111);
        // Bytes the table does not have read as zero.
        EXPECT_EQ(os2->usMaxContext(), c.length >= 96 ? 0x1111 : 0);
    }

    // maxp: the TrueType limits need version 1.0 and 32 bytes.
    struct MaxpCase {
        uint32_t version;
        std::size_t length;
        bool limits;
    };
    const MaxpCase maxpCases[] = {{MaxpTable::kVersion05, 6, false}, {MaxpTable::kVersion05, 32, false},
                                  {MaxpTable::kVersion10, 31, false}, {MaxpTable::kVersion10, 32, true}};
    for (const auto& c : maxpCases) {
        Bytes t(c.length, 0);
        setU32(t, 0, c.version);
        setU16(t, 4, 321);
        if (c.length >= 32)
            setU16(t, 30, 7);
        const auto maxp = MaxpTable::from(ByteReader(t));
        ASSERT_TRUE(maxp);
        EXPECT_EQ(maxp->numGlyphs(), 321);
        const auto limits = maxp->trueTypeLimits();
        EXPECT_EQ(limits.has_value(), c.limits) << c.version << "/" << c.length;
        if (limits) {
            EXPECT_EQ(limits->maxComponentDepth, 7);
        }
    }
}

TEST(SfntViews, RecordsOutsideTheirTableAreRefused)
{
    // name: a record whose string runs past the table is passed over; the
    // walk ends at the first record that is not whole.
    Bytes name = nameTable({winName(NameId::Family, u"Kept"), winName(NameId::Subfamily, u"Cut")});
    setU16(name, 6 + 12 + 8, 0x7FFF);  // second record's length
    std::vector<uint16_t> seen;
    NameTable::from(ByteReader(name))->forEach([&](const NameTable::Record& r) { seen.push_back(r.nameId); });
    EXPECT_EQ(seen, std::vector<uint16_t>{NameId::Family});
    setU16(name, 2, 50);  // 50 records stated, two present
    seen.clear();
    NameTable::from(ByteReader(name))->forEach([&](const NameTable::Record& r) { seen.push_back(r.nameId); });
    EXPECT_EQ(seen, std::vector<uint16_t>{NameId::Family});

    // fvar: an axis record that does not fit, an instance that does not fit.
    const Bytes fvar = fvarTable({{"wght", 100, 400, 900, 256}}, {{257, {400}, 0}});
    const auto view = FvarTable::from(ByteReader(fvar));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->axis(0));
    EXPECT_EQ(view->axis(0)->tag, makeTag("wght"));
    EXPECT_EQ(view->axis(0)->defaultValue, 400 << 16);
    EXPECT_FALSE(view->axis(1));
    ASSERT_TRUE(view->instance(0));
    EXPECT_EQ(view->instance(0)->subfamilyNameId(), 257);
    EXPECT_EQ(view->instance(0)->coordinate(0), 400 << 16);
    EXPECT_FALSE(view->instance(0)->coordinate(1)) << "one axis only";
    EXPECT_EQ(view->instance(0)->postScriptNameId(), 0);
    EXPECT_FALSE(view->instance(1));
    // Records of 4 bytes carry no coordinate and no PostScript name ID.
    const Bytes shortInstances = fvarTable({{"wght", 100, 400, 900, 256}}, {{257, {400}, 0}}, 20, 4);
    const auto shortView = FvarTable::from(ByteReader(shortInstances));
    ASSERT_TRUE(shortView && shortView->instance(0));
    EXPECT_FALSE(shortView->instance(0)->coordinate(0));
    EXPECT_FALSE(shortView->instance(0)->postScriptNameId());

    // cmap: a record past the header's table, a subtable past the table.
    Bytes cmap = cmapTable({{PlatformId::Windows, WindowsEncoding::UnicodeBmp, cmapFormat4({{'A', 1}})}});
    const auto c = CmapTable::from(ByteReader(cmap));
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->encodingRecord(0));
    EXPECT_EQ(c->subtableFormat(*c->encodingRecord(0)), 4);
    EXPECT_FALSE(c->encodingRecord(1));
    setU32(cmap, 8, uint32_t(cmap.size()));
    EXPECT_FALSE(CmapTable::from(ByteReader(cmap))->subtableFormat(*c->encodingRecord(0)));
}
