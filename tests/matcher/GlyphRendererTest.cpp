#include "matcher/engine/GlyphPlane.h"
#include "matcher/engine/GlyphRenderer.h"
#include "tests/matcher/MatcherTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace Kernova::Test {
namespace {

class GlyphRendering : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(initGlyphRenderer(renderer)); }

    bool draw(const std::string& path, int32_t codePoint, Rows& out, float wght = 400.0f)
    {
        return renderCandidateGlyph(renderer, fontAt(path), codePoint, out, wght);
    }

    GlyphRenderer renderer;
};

std::string dejaVuSans()
{
    return fixturePath("fonts/DejaVuSans.ttf").string();
}

// Text form of a raster: '#' for ink, '.' for none, a row per line.
std::string picture(const Rows& rows)
{
    std::string text;
    for (const uint64_t row : rows) {
        for (int x = 0; x < 64; ++x)
            text += (row & bit(x)) ? '#' : '.';
        text += '\n';
    }
    return text;
}

std::map<char, std::string> readGolden(const std::filesystem::path& file)
{
    std::map<char, std::string> golden;
    std::ifstream in(file);
    std::string line;
    char current = 0;
    while (std::getline(in, line)) {
        if (line.rfind("glyph ", 0) == 0 && line.size() == 7)
            current = line[6];
        else if (current)
            golden[current] += line + '\n';
    }
    return golden;
}

// The renderer's fixed choices (64-pixel em, unhinted outlines, ink from
// coverage 86, the 48-cell scaling and the 35 % rule) pinned on a few
// glyphs of DejaVu Sans. KERNOVA_WRITE_GOLDEN=1 writes the file anew after
// a deliberate change.
TEST_F(GlyphRendering, GoldenRastersOfDejaVuSans)
{
    const auto file = fixturePath("matcher/DejaVuSans-golden.txt");
    const std::string glyphs = "HRag";
    if (const char* write = std::getenv("KERNOVA_WRITE_GOLDEN"); write && std::string(write) == "1") {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file);
        for (const char c : glyphs) {
            Rows raster;
            ASSERT_TRUE(draw(dejaVuSans(), c, raster));
            out << "glyph " << c << '\n' << picture(raster);
        }
        GTEST_SKIP() << "golden rasters written to " << file;
    }
    const auto golden = readGolden(file);
    ASSERT_EQ(golden.size(), glyphs.size());
    for (const char c : glyphs) {
        SCOPED_TRACE(std::string(1, c));
        Rows raster;
        ASSERT_TRUE(draw(dejaVuSans(), c, raster));
        EXPECT_EQ(picture(raster), golden.at(c));
    }
}

TEST_F(GlyphRendering, LongerSideSpansFortyEightCellsCentred)
{
    Rows h;
    ASSERT_TRUE(draw(dejaVuSans(), 'H', h));
    ASSERT_EQ(h.size(), 64u);
    const InkBox box = inkBox(toGlyphRows(h));
    ASSERT_TRUE(box.valid);
    EXPECT_EQ(box.top, 8);
    EXPECT_EQ(box.bottom, 55);
    const int width = box.right - box.left + 1;
    EXPECT_LT(width, 48);
    EXPECT_EQ(box.left, (64 - width) / 2);
}

TEST_F(GlyphRendering, BoxesOfKnownSize)
{
    struct Case {
        char glyph;
        InkBox expected;
    };
    // A is 10 by 40 pixels: scaled by 1.2 to 12 by 48, columns 26..37. W
    // (200 by 40) and T (30 by 150) reach beyond a 96-pixel drawing area
    // around the origin and are still scaled whole.
    const std::vector<Case> cases = {
        {'A', {true, 8, 55, 26, 37}},
        {'W', {true, 27, 36, 8, 55}},  // 48 by 10 (9.6 rounded)
        {'T', {true, 8, 55, 27, 36}},  // 10 (9.6) by 48
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.glyph));
        Rows raster;
        ASSERT_TRUE(draw(generatedFont("pixel-boxes.ttf"), c.glyph, raster));
        const InkBox box = inkBox(toGlyphRows(raster));
        EXPECT_EQ(box.top, c.expected.top);
        EXPECT_EQ(box.bottom, c.expected.bottom);
        EXPECT_EQ(box.left, c.expected.left);
        EXPECT_EQ(box.right, c.expected.right);
        EXPECT_EQ(inkCount(toGlyphRows(raster)), (box.bottom - box.top + 1) * (box.right - box.left + 1));
    }
}

TEST_F(GlyphRendering, FailuresLeaveNothingDrawn)
{
    const auto notAFont = makeTempDir("render") / "notes.ttf";
    writeTextFile(notAFont, "these are not the bytes of a font");
    struct Case {
        const char* name;
        std::string path;
        int32_t codePoint;
    };
    const std::vector<Case> cases = {
        {"missing character", dejaVuSans(), 0x10FFFD},
        {"code point 0", dejaVuSans(), 0},
        {"not a font", notAFont.string(), 'A'},
        {"no such file", "/nonexistent/font.ttf", 'A'},
        {"no path", "", 'A'},
        {"no glyphs at all", generatedFont("zero-glyphs.ttf"), 'A'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rows raster;
        EXPECT_FALSE(draw(c.path, c.codePoint, raster));
        EXPECT_EQ(inkCount(toGlyphRows(raster)), 0);
    }
}

TEST_F(GlyphRendering, CollectionDrawsItsFirstFace)
{
    Rows raster;
    ASSERT_TRUE(draw(generatedFont("collection.ttc"), 'A', raster));
    const InkBox box = inkBox(toGlyphRows(raster));
    EXPECT_EQ(box.bottom - box.top + 1, 48);  // the 400 by 700 box of face 0
    EXPECT_EQ(box.right - box.left + 1, 28);  // 26 by 45 pixels at a 64-pixel em
}

TEST_F(GlyphRendering, WeightAxisFollowsTheRequestedValue)
{
    Rows regular, heavy, clamped;
    ASSERT_TRUE(draw(generatedFont("weight-ring.ttf"), 'A', regular, 400.0f));
    ASSERT_TRUE(draw(generatedFont("weight-ring.ttf"), 'A', heavy, 900.0f));
    ASSERT_TRUE(draw(generatedFont("weight-ring.ttf"), 'A', clamped, 5000.0f));  // clamped to the axis
    EXPECT_GT(inkCount(toGlyphRows(heavy)), inkCount(toGlyphRows(regular)) + 200);
    EXPECT_EQ(heavy, clamped);
    // The same file at another weight is opened anew, not taken from the
    // face kept for the last glyph.
    Rows again;
    ASSERT_TRUE(draw(generatedFont("weight-ring.ttf"), 'A', again, 400.0f));
    EXPECT_EQ(again, regular);
}

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(GlyphRendering, HugeGlyphIsDrawnInBoundedMemory)
{
    // An A of 30,000 units at 16 per em would be 120,000 pixels square.
    const long before = peakResidentKiB();
    Rows raster;
    ASSERT_TRUE(draw(generatedFont("huge-glyph.ttf"), 'A', raster));
    EXPECT_LT(peakResidentKiB() - before, 64 * 1024);
    const InkBox box = inkBox(toGlyphRows(raster));
    EXPECT_EQ(box.top, 8);
    EXPECT_EQ(box.bottom, 55);
    EXPECT_EQ(box.left, 8);
    EXPECT_EQ(box.right, 55);
}

TEST_F(GlyphRendering, ColourFontsDrawAsCoverage)
{
    // A COLR glyph of two layers side by side draws as one shape.
    Rows halves;
    ASSERT_TRUE(draw(generatedFont("colr-v0-halves.ttf"), 'A', halves));
    const InkBox box = inkBox(toGlyphRows(halves));
    EXPECT_EQ(box.bottom - box.top + 1, 48);
    EXPECT_EQ(box.right - box.left + 1, 28);  // 400 by 700 units together
    EXPECT_EQ(inkCount(toGlyphRows(halves)), 48 * 28);
}

}  // namespace
}  // namespace Kernova::Test
