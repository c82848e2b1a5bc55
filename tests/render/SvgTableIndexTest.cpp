/*
 * Checks the validation of the index in a font's SVG table, which says where each glyph document
 * lies. One test assembles small tables in memory and damages one property at a time, another
 * draws damaged fixture fonts, and the last compares the verdict on a file's path with the verdict
 * on its bytes. Together they pin down that an unsound index costs a font its SVG glyphs but not
 * its outlines.
 */
#include "render/FreeTypeRasterizer.h"
#include "render/SpecimenProbes.h"
#include "render/SvgGlyphDocuments.h"
#include "render/SvgTableIndex.h"
#include "tests/render/RenderTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// One entry of the document list, 12 bytes when written. Both glyph numbers are inclusive, and the
// offset counts from the start of the list, not of the table.
struct Record {
    uint16_t first, last;
    uint32_t offset, length;
};

// Font files are big-endian, so the high byte goes first: 0x1234 becomes 12 34.
void put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    put16(b, uint16_t(v >> 16));
    put16(b, uint16_t(v));
}

// An `SVG ` table: header, document list with `count` (the records' own
// number unless given), then `documentBytes` bytes of documents.
std::vector<uint8_t> svgTable(const std::vector<Record>& records, uint32_t documentBytes, int count = -1,
                              uint32_t listOffset = 10)
{
    std::vector<uint8_t> t;
    put16(t, 0);
    // The header is 2 + 4 + 4 = 10 bytes, which is why a list directly behind it has the default
    // offset 10.
    put32(t, listOffset);
    put32(t, 0);
    // The count is written independently of the records, so a table can claim 0xFFFF entries while
    // holding one.
    put16(t, uint16_t(count < 0 ? int(records.size()) : count));
    for (const Record& r : records) {
        put16(t, r.first);
        put16(t, r.last);
        put32(t, r.offset);
        put32(t, r.length);
    }
    t.resize(t.size() + documentBytes, ' ');
    return t;
}

}  // namespace

TEST(SvgTableIndex, EveryRecordInsideOrderedAndWithinTheCap)
{
    // Documents start 2 + 12 * n bytes into the list.
    constexpr uint32_t one = 14, two = 26;
    struct Case {
        const char* name;
        std::vector<uint8_t> table;
        bool sound;
    };
    // A document at 14 with 100 bytes ends exactly at the end of the table and is accepted; 101
    // bytes go one too far. Ranges 2 to 4 and 4 to 6 overlap because both contain glyph 4, whereas
    // two ranges may share one document. The oversized document is really present in its table, so
    // only the cap can reject it.
    const Case cases[] = {
        {"one record", svgTable({{2, 2, one, 100}}, 100), true},
        {"two ordered records sharing a document", svgTable({{2, 3, two, 50}, {5, 9, two, 50}}, 50), true},
        {"no records", svgTable({}, 0), true},
        {"offset and length that wrap", svgTable({{2, 2, 0xFFFFFFF0u, 0xFFFFFFF0u}}, 100), false},
        {"document past the end", svgTable({{2, 2, one, 101}}, 100), false},
        {"first after last", svgTable({{3, 2, one, 10}}, 100), false},
        {"overlapping ranges", svgTable({{2, 4, two, 10}, {4, 6, two, 10}}, 100), false},
        {"unordered ranges", svgTable({{5, 6, two, 10}, {2, 3, two, 10}}, 100), false},
        {"count beyond the table", svgTable({{2, 2, one, 10}}, 100, 0xFFFF), false},
        {"list past the end", svgTable({{2, 2, one, 10}}, 100, -1, 0xFFFFFFF0u), false},
        {"list inside the header", svgTable({{2, 2, one, 10}}, 100, -1, 4), false},
        {"document over the cap", svgTable({{2, 2, one, uint32_t(kMaxSvgDocumentLength) + 1}},
                                           uint32_t(kMaxSvgDocumentLength) + 1),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(svgTableIndexIsSound(c.table), c.sound) << c.name;
    EXPECT_FALSE(svgTableIndexIsSound(std::vector<uint8_t>(6, 0))) << "a header cut short";
}

// Fonts whose colour tables are damaged (tools/make_hostile_colour_fonts.py)
// are still drawn: without their SVG glyphs, never by following the index
// outside the file.
TEST(SvgTableIndex, FontsWithADamagedIndexAreDrawnWithoutTheirSvgGlyphs)
{
    const char* const damaged[] = {"svg-huge-document.ttf", "svg-document-past-end.ttf", "svg-overlapping-ranges.ttf",
                                   "svg-huge-count.ttf", "svg-list-past-end.ttf"};
    for (const char* name : damaged) {
        const QString path = fixture(std::string("generated/") + name);
        // Checked first so that an absent fixture is reported as such and not as a failed drawing.
        ASSERT_TRUE(QFile::exists(path)) << name;
        const QImage image = renderSpecimenFreeType(path, QStringLiteral("ABC"), 72, {}, 0, 0, QColor(0, 0, 0), 1.35f,
                                                    0, false, QColor(), false);
        EXPECT_FALSE(image.isNull()) << name;
        // The text is drawn in black, so mostly opaque pixels with little red belong to the
        // letters. A blank picture is not null either, which is why the pixels are counted.
        EXPECT_GT(countPixels(image, [](QRgb p) { return qAlpha(p) > 128 && qRed(p) < 80; }), 100)
            << name << ": the outlines are drawn";
    }
}

// The file-level check that keeps such fonts away from Qt's font engine.
TEST(SvgTableIndex, FilesAndTheirBytesAreCheckedAlike)
{
    const struct {
        const char* name;
        bool sound;
    } cases[] = {{"svg.ttf", true}, {"collection.ttc", true}, {"colour-all.ttf", true},
                 {"svg-huge-document.ttf", false}, {"svg-overlapping-ranges.ttf", false}};
    for (const auto& c : cases) {
        const QString path = fixture(std::string("generated/") + c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        const QByteArray bytes = file.readAll();
        // The span only refers to the bytes, so the array read from the file has to stay alive
        // during the call.
        EXPECT_EQ(bytesHaveSoundSvgIndex(std::span<const uint8_t>(
                      reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()))),
                  c.sound)
            << c.name;
        EXPECT_EQ(hasSoundSvgIndex(path), c.sound) << c.name;
    }
}
