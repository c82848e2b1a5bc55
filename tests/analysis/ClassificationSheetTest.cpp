// The classification sample sheet over real, generated and hostile fonts,
// checked cell by cell against FreeType's own rendering of the expected glyph.
#include "analysis/ClassificationSheet.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include FT_MODULE_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// Owns the FreeType handle for the length of a test. Pass `handle` on rather than the struct: a
// copy would release the same library a second time.
struct Library {
    FT_Library handle = nullptr;
    Library() { FT_Init_FreeType(&handle); }
    ~Library() { FT_Done_FreeType(handle); }
};

// `pixels` holds 224 by 224 bytes row by row, with 255 for white. The helpers below read it as
// four rows of four cells, 56 pixels square.
struct Sheet {
    bool ok = false;
    bool latin = false;
    bool mono = false;
    std::vector<uint8_t> pixels;
};

Sheet render(FT_Library library, const std::string& path)
{
    Sheet s;
    s.latin = s.mono = true;  // must be cleared by the call
    s.ok = renderClassificationSheet(library, path, s.pixels, s.latin, s.mono);
    return s;
}

std::string font(const std::string& relative) { return fixturePath(relative).string(); }

// A glyph as FreeType renders it on its own at `pixels`.
struct Glyph {
    std::vector<uint8_t> coverage;
    int width = 0, rows = 0, top = 0;
};

// Any failure leaves the width at 0, which cellShows reports as a missing reference instead of
// comparing against nothing.
Glyph renderAlone(FT_Library library, const std::string& path, FT_UInt glyph, int pixels, bool bySymbolMap = false)
{
    Glyph g;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
        return g;
    if (bySymbolMap)
        FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL);
    // The order matters: the size must be set before the glyph is loaded, and FT_LOAD_RENDER fills
    // the bitmap that bitmapCoverage then reads. The && chain stops at the first step that fails.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) == 0 && FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) == 0 &&
        bitmapCoverage(face->glyph->bitmap, g.coverage)) {
        g.width = int(face->glyph->bitmap.width);
        g.rows = int(face->glyph->bitmap.rows);
        g.top = face->glyph->bitmap_top;
    }
    // Closing the face frees its glyph slot, so coverage and measures have to be copied out before
    // this call.
    FT_Done_Face(face);
    return g;
}

// Returns 0 both when the font does not open and when it has no such character. Glyph 0 is the
// font's "missing" glyph, so a wrong expectation shows up as a mismatch in the cell.
FT_UInt glyphOf(FT_Library library, const std::string& path, FT_ULong ch)
{
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
        return 0;
    const FT_UInt g = FT_Get_Char_Index(face, ch);
    FT_Done_Face(face);
    return g;
}

// Cell j holds exactly `g`, centred by its box (x0, y0 returned); the rest of the cell is white.
::testing::AssertionResult cellShows(const Sheet& s, int j, const Glyph& g, int* x0Out = nullptr)
{
    // Without this check an empty reference would expect white everywhere, and a cell left blank
    // by mistake would pass.
    if (g.width == 0)
        return ::testing::AssertionFailure() << "no reference glyph for cell " << j;
    // Cells run left to right, then down: cell 9 is column 1 of row 2, so it starts at (56, 112).
    const int cellX = 56 * (j % 4), cellY = 56 * (j / 4);
    // Integer division rounds towards zero. A glyph 15 wide gets (56 - 15) / 2 = 20 on the left
    // and 21 on the right; one 70 wide gets -14 / 2 = -7 and sticks out on both sides.
    const int x0 = cellX + (56 - g.width) / 2, y0 = cellY + (56 - g.rows) / 2;
    if (x0Out)
        *x0Out = x0;
    // The scan covers the cell and the glyph's box together, clipped to the sheet. For a glyph 70
    // wide in cell 8 it runs from column 0 to 62, so the part that reaches into cell 9 is compared
    // as well.
    const int left = std::max(0, std::min(cellX, x0)), right = std::min(224, std::max(cellX + 56, x0 + g.width));
    const int top = std::max(0, std::min(cellY, y0)), bottom = std::min(224, std::max(cellY + 56, y0 + g.rows));
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const bool inGlyph = x >= x0 && x < x0 + g.width && y >= y0 && y < y0 + g.rows;
            const bool inCell = x >= cellX && x < cellX + 56 && y >= cellY && y < cellY + 56;
            // The rectangle around cell and glyph can have corners that lie in neither. Those
            // pixels belong to a neighbouring cell and may hold its ink.
            if (!inGlyph && !inCell)
                continue;
            // The sheet is dark on white, so coverage is inverted: 255 becomes 0 and 0 becomes
            // 255. Coverage rows are packed `width` bytes apart, without padding.
            const int expected = inGlyph ? 255 - g.coverage[std::size_t(y - y0) * g.width + (x - x0)] : 255;
            const int actual = s.pixels[std::size_t(y) * 224 + x];
            if (actual != expected)
                return ::testing::AssertionFailure() << "cell " << j << " differs at (" << x << ", " << y << "): " << actual
                                                     << " instead of " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

// Asks for exactly 255, so even a faint antialiased edge counts as content.
bool cellIsWhite(const Sheet& s, int j)
{
    for (int y = 0; y < 56; ++y)
        for (int x = 0; x < 56; ++x)
            if (s.pixels[std::size_t(56 * (j / 4) + y) * 224 + std::size_t(56 * (j % 4) + x)] != 255)
                return false;
    return true;
}

// Counts pixels darker than 128, that is, with coverage above 127. Pale traces do not count as
// ink.
int inkIn(const Sheet& s, int j)
{
    int n = 0;
    for (int y = 0; y < 56; ++y)
        for (int x = 0; x < 56; ++x)
            n += s.pixels[std::size_t(56 * (j / 4) + y) * 224 + std::size_t(56 * (j % 4) + x)] < 128;
    return n;
}

// FreeType memory that remembers its largest single allocation.
struct CountingMemory {
    // Static because FreeType calls these as plain functions. It holds the largest single request,
    // not a total, and must be reset before each font that is measured.
    static inline std::size_t largest = 0;
    static void* alloc(FT_Memory, long size)
    {
        largest = std::max(largest, std::size_t(size));
        return std::malloc(std::size_t(size));
    }
    static void free(FT_Memory, void* block) { std::free(block); }
    // The unnamed long is the old size. The new size is recorded in full rather than the growth,
    // since the whole block may have to exist at once.
    static void* realloc(FT_Memory, long, long newSize, void* block)
    {
        largest = std::max(largest, std::size_t(newSize));
        return std::realloc(block, std::size_t(newSize));
    }
};

}  // namespace

TEST(ClassificationSheet, EveryCellShowsItsCharacterCentred)
{
    Library lib;
    const std::string path = font("fonts/DejaVuSans.ttf");
    const Sheet s = render(lib.handle, path);
    // This has to be an ASSERT: cellShows indexes `pixels` without checking its size.
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.pixels.size(), 224u * 224u);
    EXPECT_TRUE(s.latin);
    EXPECT_FALSE(s.mono);
    const std::string text = kClassificationSampleText;
    for (int j = 0; j < 16; ++j)
        EXPECT_TRUE(cellShows(s, j, renderAlone(lib.handle, path, glyphOf(lib.handle, path, FT_ULong(text[std::size_t(j)])), 38)))
            << text[std::size_t(j)];

    // Centred by the ink box, so the baseline of 'g' (cell 1) lies higher in
    // its cell than that of 'a' (cell 3).
    const Glyph g = renderAlone(lib.handle, path, glyphOf(lib.handle, path, 'g'), 38);
    const Glyph a = renderAlone(lib.handle, path, glyphOf(lib.handle, path, 'a'), 38);
    // bitmap_top is the height of the box above the baseline, so adding it to the box's offset
    // gives the baseline's row in the cell. For instance, 28 rows with top 20 give 14 + 20 = 34,
    // and 20 rows with top 20 give 18 + 20 = 38; the smaller number lies higher.
    const int baselineG = (56 - g.rows) / 2 + g.top, baselineA = (56 - a.rows) / 2 + a.top;
    EXPECT_LT(baselineG, baselineA - 3);
}

TEST(ClassificationSheet, MissingLettersFallBackToTheOtherCaseOrA)
{
    Library lib;
    const std::string path = font("generated/capitals-only.ttf");
    const Sheet s = render(lib.handle, path);
    ASSERT_TRUE(s.ok);
    EXPECT_TRUE(s.latin);
    // R g M a / i W 1 l / S e Q & / f j y z as a capitals-only font without
    // '1' and '&' shows them.
    const std::string shown = "RGMAIWALSEQAFJYZ";
    // Cells 6 and 11, '1' and '&', have no other case and must show A. Cell 3 shows A as well, but
    // as the capital of 'a'.
    for (int j = 0; j < 16; ++j)
        EXPECT_TRUE(cellShows(s, j, renderAlone(lib.handle, path, glyphOf(lib.handle, path, FT_ULong(shown[std::size_t(j)])), 38)))
            << "cell " << j << " should show " << shown[std::size_t(j)];
}

TEST(ClassificationSheet, OnlyALatinLetterWithoutAFallbackLeavesTheOtherCellsWhite)
{
    Library lib;
    const std::string path = font("generated/only-e.ttf");
    const Sheet s = render(lib.handle, path);
    ASSERT_TRUE(s.ok);
    EXPECT_TRUE(s.latin);
    for (int j = 0; j < 16; ++j) {
        // Cell 9 is the 'e' of the sample text. With no 'A' in the font, the last fallback fails
        // too and the remaining cells stay empty, yet one letter is enough for the sheet to count
        // as Latin.
        if (j == 9) {
            EXPECT_TRUE(cellShows(s, j, renderAlone(lib.handle, path, glyphOf(lib.handle, path, 'e'), 38)));
        } else {
            EXPECT_TRUE(cellIsWhite(s, j)) << "cell " << j;
        }
    }
}

TEST(ClassificationSheet, OversizedGlyphsAreDrawnSmaller)
{
    Library lib;
    const std::string path = font("generated/tall-glyphs.ttf");
    const Sheet s = render(lib.handle, path);
    ASSERT_TRUE(s.ok);
    struct Case {
        const char* what;
        int cell;
        char ch;
        int pixels;   // the size the glyph must be drawn at
        int x0;       // its left edge on the sheet
    };
    // Sizes are cut to whole pixels, 1748 / 120 = 14.57 becoming 14, and are not allowed below 12.
    // The glyph 222 wide at 38 pixels would need 1748 / 222 = 7.87; held at 12 it is still 222 *
    // 12 / 38, about 70, wide.
    const Case cases[] = {
        {"120 pixels tall: 1748 / 120 gives 14", 0, 'R', 14, 0},
        {"15 pixels wide fits as it is", 4, 'i', 38, 20},
        {"222 pixels wide: raised to 12, still 70 wide", 8, 'S', 12, -7},
        {"200 pixels tall: 8.74 is raised to 12", 15, 'z', 12, 0},
    };
    for (const Case& c : cases) {
        const Glyph alone = renderAlone(lib.handle, path, glyphOf(lib.handle, path, FT_ULong(c.ch)), 38);
        const Glyph drawn = renderAlone(lib.handle, path, glyphOf(lib.handle, path, FT_ULong(c.ch)), c.pixels);
        int x0 = 0;
        EXPECT_TRUE(cellShows(s, c.cell, drawn, &x0)) << c.what;
        // The left edge is compared for these two cells alone; the 0 in the other rows is not an
        // expectation.
        if (c.cell == 4 || c.cell == 8) {
            EXPECT_EQ(x0, c.x0) << c.what;
        }
        // Guards the fixture: if a glyph did not exceed 48 pixels at the normal size, its row
        // would no longer exercise the shrinking.
        if (c.pixels != 38) {
            EXPECT_GT(std::max(alone.width, alone.rows), 48) << c.what;
        }
    }
    // The first seven columns of the 70-pixel glyph fall off the sheet.
    const Glyph s70 = renderAlone(lib.handle, path, glyphOf(lib.handle, path, 'S'), 12);
    EXPECT_EQ(s70.width, 70);
}

TEST(ClassificationSheet, MonospaceByAdvance)
{
    Library lib;
    struct Case {
        const char* file;
        bool mono;
    };
    const Case cases[] = {
        {"fonts/DejaVuSansMono-Bold.ttf", true},
        {"fonts/DejaVuSans.ttf", false},
        {"generated/without-w.ttf", false},   // i and m alike, but no w
        {"generated/capitals-only.ttf", false},
        {"generated/sbix.ttf", true},          // box letters of one advance
    };
    // render() starts with mono set to true, so the rows that expect false also prove that the
    // flag is cleared.
    for (const Case& c : cases) {
        const Sheet s = render(lib.handle, font(c.file));
        EXPECT_TRUE(s.ok) << c.file;
        EXPECT_EQ(s.mono, c.mono) << c.file;
    }
}

TEST(ClassificationSheet, FontsWithoutLatinLettersShowTheirFirstGlyphsWithAWidth)
{
    Library lib;
    const std::string path = font("generated/symbol-map.ttf");
    const Sheet s = render(lib.handle, path);
    ASSERT_TRUE(s.ok);
    EXPECT_FALSE(s.latin);
    // Glyph 1 is empty; glyphs 2 to 11 follow, then the first kept one repeats.
    for (int j = 0; j < 16; ++j) {
        // Ten glyphs are kept, for cells 0 to 9. Cells 10 to 15 repeat glyph 2 alone and do not
        // start the series again: cell 11 shows glyph 2, not 3.
        const FT_UInt expected = j < 10 ? FT_UInt(j + 2) : 2;
        EXPECT_TRUE(cellShows(s, j, renderAlone(lib.handle, path, expected, 38, true))) << "cell " << j;
    }
}

TEST(ClassificationSheet, BitmapAndColourFontsGiveRealInk)
{
    Library lib;
    const std::string terminus = "/usr/share/fonts/opentype/terminus/terminus-normal.otb";
    // The font comes from the system rather than from the fixtures, so a machine without it fails
    // here with a hint instead of in the cells below.
    ASSERT_TRUE(std::filesystem::exists(terminus)) << "fonts-terminus-otb is installed by scripts/install-deps.sh";
    for (const std::string& path : {terminus, font("generated/sbix.ttf")}) {
        const Sheet s = render(lib.handle, path);
        ASSERT_TRUE(s.ok) << path;
        EXPECT_TRUE(s.latin) << path;
        // More than 20 of a cell's 3136 pixels must be dark, which a blank or barely tinted cell
        // cannot reach.
        for (int j = 0; j < 16; ++j)
            EXPECT_GT(inkIn(s, j), 20) << path << " cell " << j;
    }
}

TEST(ClassificationSheet, CoverageFromEveryPixelMode)
{
    struct Case {
        const char* name;
        unsigned char mode;
        int pitch;
        unsigned width, rows;
        short grays;
        std::vector<unsigned char> bytes;
        std::vector<uint8_t> coverage;
    };
    // Packed pixels start at the high bits and are stretched to 0..255. 0xA0 begins with bits 1,
    // 0, 1; 0x1B holds 0, 1, 2, 3, each times 85; 0xF5 holds 15 and 5, each times 17. With 5
    // levels the top value is 4, so 2 gives 2 * 255 / 4 = 127 after truncation. An empty coverage
    // means that the bitmap must be refused.
    const Case cases[] = {
        {"1-bit", FT_PIXEL_MODE_MONO, 1, 3, 1, 2, {0xA0}, {255, 0, 255}},
        {"2-bit", FT_PIXEL_MODE_GRAY2, 1, 4, 1, 4, {0x1B}, {0, 85, 170, 255}},
        {"4-bit", FT_PIXEL_MODE_GRAY4, 1, 2, 1, 16, {0xF5}, {255, 85}},
        {"8-bit", FT_PIXEL_MODE_GRAY, 4, 2, 1, 256, {7, 200, 0, 0}, {7, 200}},
        {"8-bit of 5 levels", FT_PIXEL_MODE_GRAY, 2, 2, 1, 5, {4, 2}, {255, 127}},
        {"BGRA alpha", FT_PIXEL_MODE_BGRA, 8, 2, 1, 256, {10, 20, 30, 40, 0, 0, 0, 255}, {40, 255}},
        {"rows running upwards", FT_PIXEL_MODE_GRAY, -1, 1, 2, 256, {11, 99}, {99, 11}},
        {"pitch shorter than a row", FT_PIXEL_MODE_GRAY, 1, 2, 1, 256, {1, 2}, {}},
        {"LCD has no coverage of its own", FT_PIXEL_MODE_LCD, 3, 1, 1, 256, {1, 2, 3}, {}},
    };
    for (const Case& c : cases) {
        // FT_Bitmap wants a writable buffer, hence the copy, which has to live until the call is
        // done.
        std::vector<unsigned char> bytes = c.bytes;
        FT_Bitmap bitmap{};
        bitmap.width = c.width;
        bitmap.rows = c.rows;
        bitmap.pitch = c.pitch;
        bitmap.pixel_mode = c.mode;
        bitmap.num_grays = c.grays;
        // `buffer` points at the first byte in memory even for the negative pitch. There the first
        // byte is the bottom row, so 11, 99 must come out as 99, 11.
        bitmap.buffer = bytes.data();
        std::vector<uint8_t> coverage;
        EXPECT_EQ(bitmapCoverage(bitmap, coverage), !c.coverage.empty()) << c.name;
        if (!c.coverage.empty()) {
            EXPECT_EQ(coverage, c.coverage) << c.name;
        }
    }
}

TEST(ClassificationSheet, RefusedInputs)
{
    Library lib;
    const auto dir = makeTempDir("sheet");
    writeTextFile(dir / "not-a-font.ttf", "This is text, not a font.");
    struct Case {
        const char* name;
        FT_Library library;
        std::string path;
    };
    const Case cases[] = {
        {"no library", nullptr, font("fonts/DejaVuSans.ttf")},
        {"empty path", lib.handle, ""},
        {"missing file", lib.handle, (dir / "missing.ttf").string()},
        {"a folder", lib.handle, dir.string()},
        {"not a font", lib.handle, (dir / "not-a-font.ttf").string()},
        {"no glyph table", lib.handle, font("generated/zero-glyphs.ttf")},
    };
    for (const Case& c : cases) {
        Sheet s;
        // Set to true so that a refusal which leaves the monospace flag alone would be noticed.
        s.latin = s.mono = true;
        EXPECT_FALSE(renderClassificationSheet(c.library, c.path, s.pixels, s.latin, s.mono)) << c.name;
        EXPECT_FALSE(s.mono) << c.name;
    }
}

TEST(ClassificationSheet, HostileFontsNeverAllocateAGiantBitmap)
{
    FT_MemoryRec_ memory{};
    memory.alloc = CountingMemory::alloc;
    memory.free = CountingMemory::free;
    memory.realloc = CountingMemory::realloc;
    FT_Library library = nullptr;
    // FT_New_Library takes our memory functions but, unlike FT_Init_FreeType, registers no
    // modules. Without the next call no font format could be opened. The library keeps the
    // pointer, so `memory` must outlive it.
    ASSERT_EQ(FT_New_Library(&memory, &library), 0);
    FT_Add_Default_Modules(library);
    FT_Set_Default_Properties(library);

    // Every glyph of huge-glyph.ttf is hundreds of pixels even at 12; its A
    // would be 22,500 pixels square. Those cells stay white.
    CountingMemory::largest = 0;
    const Sheet huge = render(library, font("generated/huge-glyph.ttf"));
    EXPECT_TRUE(huge.ok);
    // The limit is 1,048,576 bytes. At one byte per pixel the A alone would take 22,500 * 22,500 =
    // 506,250,000, so one attempt to render it breaks the limit.
    EXPECT_LT(CountingMemory::largest, std::size_t(1) << 20);
    EXPECT_TRUE(cellIsWhite(huge, 0));

    // The other generated fonts, faulty ones included, draw or refuse without harm.
    for (const auto& entry : std::filesystem::directory_iterator(fixturePath("generated"))) {
        // Reset per font, so that a large request is blamed on the font that caused it. New files
        // in the folder are covered without a change here.
        CountingMemory::largest = 0;
        Sheet s = render(library, entry.path().string());
        EXPECT_LT(CountingMemory::largest, std::size_t(4) << 20) << entry.path();
        if (s.ok) {
            EXPECT_EQ(s.pixels.size(), 224u * 224u) << entry.path();
        }
    }
    // Pairs with FT_New_Library. FT_Done_FreeType would also try to release the memory record,
    // which here lives on the stack.
    FT_Done_Library(library);
}
