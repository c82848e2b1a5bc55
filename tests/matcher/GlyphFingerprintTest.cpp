/*
 * Checks computeGlyphFingerprint, which reduces a 64 by 64 bit raster to aspect, density, hole
 * count and a 128-bit hash. Hand-drawn shapes pin the measures and their limits, further tests fix
 * the handling of empty, short and long rasters, the code point and the position of the ink.
 * Finally plainFingerprint computes the same values slowly, pixel by pixel, and random rasters
 * must give equal results from both. A deliberate change of the algorithm therefore has to be made
 * in plainFingerprint as well.
 */
#include "matcher/engine/GlyphFingerprinter.h"

#include "tests/matcher/MatcherTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace Kernova::Test {
namespace {

Rows field()
{
    return Rows(64, 0);
}

// A square outline with corners (x0, y0) and (x1, y1).
void ring(Rows& rows, int x0, int y0, int x1, int y1)
{
    for (int x = x0; x <= x1; ++x) {
        rows[y0] |= bit(x);
        rows[y1] |= bit(x);
    }
    for (int y = y0; y <= y1; ++y)
        rows[y] |= bit(x0) | bit(x1);
}

// An aspect or density of 0 means that the value is not checked. That is free to use as a mark
// because both are clamped to at least 1; holes are always compared.
struct ShapeCase {
    const char* name;
    Rows rows;
    int aspect;
    int density;
    int holes;
};

Rows singlePixel()
{
    Rows r = field();
    r[40] = bit(13);
    return r;
}

Rows fullRow()
{
    Rows r = field();
    // A box of 64 by 1 gives an aspect of 6400, which is clamped to 255.
    r[5] = ~0ull;
    return r;
}

Rows oppositeCorners()
{
    Rows r = field();
    // The box spans the whole field, so 2 of 4096 cells are ink. That is 0.05 percent, which
    // rounds to 0 and is raised to the minimum of 1.
    r[0] = bit(0);
    r[63] = bit(63);
    return r;
}

Rows oneRing()
{
    Rows r = field();
    // Corners are inclusive: the box is 11 by 11 with 40 ink cells on its edge, and 40 / 121 gives
    // the density 33.
    ring(r, 10, 10, 20, 20);
    return r;
}

Rows twoRings()
{
    Rows r = field();
    // Together the rings span columns 2 to 30 and 11 rows; 29 / 11 would be 264 percent, so the
    // aspect is clamped to 255.
    ring(r, 2, 10, 12, 20);
    ring(r, 20, 10, 30, 20);
    return r;
}

// A diamond whose pixels touch only at their corners still encloses its
// inside: the background is connected through four neighbours only.
Rows diagonalRing()
{
    Rows r = field();
    const int cx = 30, cy = 30, radius = 6;
    // The upper and lower halves are drawn together from the tips inwards and meet in row 30 at d
    // = 6, with ink in columns 24 and 36.
    for (int d = 0; d <= radius; ++d) {
        r[cy - radius + d] |= bit(cx - d) | bit(cx + d);
        r[cy + radius - d] |= bit(cx - d) | bit(cx + d);
    }
    return r;
}

Rows twelveRings()
{
    Rows r = field();
    // Six rings to a row at steps of 10, two rows; the last covers columns 51 to 55. Twelve holes
    // are drawn so that the cap of 10 is reached.
    for (int i = 0; i < 12; ++i)
        ring(r, 1 + (i % 6) * 10, 1 + (i / 6) * 10, 5 + (i % 6) * 10, 5 + (i / 6) * 10);
    return r;
}

TEST(GlyphFingerprint, MeasuresOfTheInkBox)
{
    const std::vector<ShapeCase> cases = {
        {"all empty rows", field(), 100, 50, 0},
        {"one pixel", singlePixel(), 100, 100, 0},
        {"one full row", fullRow(), 255, 100, 0},
        {"opposite corners", oppositeCorners(), 100, 1, 0},
        {"a ring", oneRing(), 100, 33, 1},
        {"two rings", twoRings(), 255, 0, 2},  // 0: not checked
        {"a diagonal ring", diagonalRing(), 100, 0, 1},
        {"twelve rings", twelveRings(), 0, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GlyphFingerprint f = computeGlyphFingerprint(c.rows, 66);
        if (c.aspect != 0) {
            EXPECT_EQ(f.aspect, c.aspect);
        }
        if (c.density != 0) {
            EXPECT_EQ(f.density, c.density);
        }
        EXPECT_EQ(f.holes, c.holes);
        EXPECT_EQ(f.codePoint, 66);
        EXPECT_EQ(f.reserved8, 0);
        EXPECT_EQ(f.reserved16, 0);
    }
}

TEST(GlyphFingerprint, EmptyRasterHasTheFixedSignature)
{
    // A list without rows and 64 blank rows must take the same path.
    for (const Rows& rows : {Rows{}, field()}) {
        const GlyphFingerprint f = computeGlyphFingerprint(rows, 0x41);
        EXPECT_EQ(f.aspect, 100);
        EXPECT_EQ(f.density, 50);
        EXPECT_EQ(f.holes, 0);
        EXPECT_EQ(f.hashHi, 0u);
        EXPECT_EQ(f.hashLo, 0u);
        const auto blob = f.toBlob();
        // The blob stores the code point with its low byte first.
        EXPECT_EQ(blob[0], 0x41);
        EXPECT_EQ(blob[1], 0x00);
    }
}

TEST(GlyphFingerprint, RowsBeyondTheSixtyFourthAreIgnoredAndMissingOnesEmpty)
{
    Rows base = oneRing();
    Rows longer = base;
    // The six extra rows are full of ink, so reading even one of them would change the box.
    longer.resize(70, ~0ull);
    EXPECT_EQ(computeGlyphFingerprint(longer, 65), computeGlyphFingerprint(base, 65));

    // The ring starts at row 10, so the ten rows kept hold no ink, and both lists must give the
    // signature of an empty raster.
    Rows shortList(base.begin(), base.begin() + 10);  // rows 10.. of the ring are cut away
    Rows padded = shortList;
    padded.resize(64, 0);
    EXPECT_EQ(computeGlyphFingerprint(shortList, 65), computeGlyphFingerprint(padded, 65));
    EXPECT_NE(computeGlyphFingerprint(shortList, 65), computeGlyphFingerprint(base, 65));
}

TEST(GlyphFingerprint, CodePointKeepsItsLowSixteenBits)
{
    const GlyphFingerprint f = computeGlyphFingerprint(oneRing(), 0x1F600);
    // The field is a signed 16-bit number, so 0xF600 is held as a negative value and has to be
    // cast before the comparison.
    EXPECT_EQ(static_cast<uint16_t>(f.codePoint), 0xF600);
    EXPECT_EQ(f.toBlob()[0], 0x00);
    EXPECT_EQ(f.toBlob()[1], 0xF6);
}

TEST(GlyphFingerprint, PositionInTheFieldDoesNotMatter)
{
    Rows a = field();
    Rows b = field();
    for (int y = 0; y < 20; ++y) {
        a[5 + y] = (0xF00F0FF000000000ull >> (y % 3)) & ~0ull;
        // The copy lies 25 rows lower and 17 columns to the right. The lowest set bit of the
        // pattern is 34 after the largest shift by 2, so it ends at bit 17 and no ink is lost at
        // the edge.
        b[30 + y] = a[5 + y] >> 17;
    }
    const GlyphFingerprint fa = computeGlyphFingerprint(a, 97);
    const GlyphFingerprint fb = computeGlyphFingerprint(b, 97);
    EXPECT_EQ(fa.toBlob(), fb.toBlob());
    EXPECT_NE(fa.hashHi | fa.hashLo, 0u);
}

// The computation written pixel by pixel, straight from its definition.
GlyphFingerprint plainFingerprint(const Rows& rows, int32_t codePoint)
{
    auto ink = [&](int x, int y) { return (rows[y] >> (63 - x)) & 1; };
    // The limits start outside the field on the wrong side, so the first ink pixel replaces all
    // four. Without ink they stay crossed, which is why the function returns before using them.
    int minX = 64, minY = 64, maxX = -1, maxY = -1, count = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (ink(x, y)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
                ++count;
            }
    GlyphFingerprint f;
    f.codePoint = int16_t(codePoint & 0xFFFF);
    if (count == 0)
        return f;
    const int w = maxX - minX + 1, h = maxY - minY + 1;
    f.aspect = uint8_t(std::clamp(int(std::round(double(w) / h * 100.0)), 1, 255));
    f.density = uint8_t(std::clamp(int(std::round(double(count) / (w * h) * 100.0)), 1, 100));

    // Holes: label background cells by repeated relaxation (no queue).
    const int gw = w + 2, gh = h + 2;
    // A label of -1 is background not yet reached, -2 is ink, and 0 or more is a region. The
    // one-cell margin joins all background outside the shape into one region, even where ink
    // touches the box edge.
    std::vector<int> label(gw * gh, -1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink(minX + x, minY + y))
                label[(y + 1) * gw + x + 1] = -2;
    int regions = 0;
    for (int start = 0; start < gw * gh; ++start) {
        if (label[start] != -1)
            continue;
        label[start] = regions;
        // Sweeps repeat until nothing changes, spreading the region to its four direct neighbours.
        // The tests on x and y stop it from wrapping into the next row.
        for (bool changed = true; changed;) {
            changed = false;
            for (int c = 0; c < gw * gh; ++c) {
                if (label[c] != -1)
                    continue;
                const int x = c % gw, y = c / gw;
                if ((x > 0 && label[c - 1] == regions) || (x + 1 < gw && label[c + 1] == regions)
                    || (y > 0 && label[c - gw] == regions) || (y + 1 < gh && label[c + gw] == regions)) {
                    label[c] = regions;
                    changed = true;
                }
            }
        }
        ++regions;
    }
    // One region is the outside, so it is taken off before the cap.
    f.holes = uint8_t(std::min(regions - 1, 10));

    // The box is sampled to 32 by 32 by nearest cell, whatever its shape. With w = 8, samples 0 to
    // 3 all read column 0; with w = 64 every second column is read.
    double g[32][32];
    for (int i = 0; i < 32; ++i)
        for (int k = 0; k < 32; ++k)
            g[i][k] = ink(minX + std::min(k * w / 32, w - 1), minY + std::min(i * h / 32, h - 1)) ? 255.0 : 0.0;
    // The cosine transform is done in two passes, along the rows into p and then down the columns,
    // keeping the 12 lowest frequencies each way.
    auto t = [](int u, int x) { return std::cos((2 * x + 1) * u * M_PI / 64.0); };
    double p[32][12];
    for (int i = 0; i < 32; ++i)
        for (int u = 0; u < 12; ++u) {
            p[i][u] = 0.0;
            for (int k = 0; k < 32; ++k)
                p[i][u] += g[i][k] * t(u, k);
        }
    std::vector<double> list;
    for (int v = 0; v < 12; ++v)
        for (int u = 0; u < 12; ++u) {
            // The constant term only measures the amount of ink and would outweigh the rest.
            if (u == 0 && v == 0)
                continue;
            double c = 0.0;
            for (int i = 0; i < 32; ++i)
                c += t(v, i) * p[i][u];
            list.push_back(c);
        }
    // 143 coefficients remain of 12 by 12; the last 15 are dropped to fit 128 bits.
    list.resize(128);
    std::vector<double> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    for (int j = 0; j < 64; ++j) {
        // sorted[64] is the upper of the two middle values, and the comparison is strict, so at
        // most 63 bits are set and ties with the median stay 0.
        if (list[j] > sorted[64])
            f.hashHi |= 1ull << (63 - j);
        if (list[64 + j] > sorted[64])
            f.hashLo |= 1ull << (63 - j);
    }
    return f;
}

TEST(GlyphFingerprint, AgreesWithAPlainPerPixelComputationOnRandomRasters)
{
    // The fixed seed makes a failing trial repeatable under the same number.
    std::mt19937_64 random(20261217);
    for (int trial = 0; trial < 60; ++trial) {
        Rows rows = field();
        // Blobs of varying density inside a random box, so holes, aspect
        // and the hash all vary.
        const int x0 = int(random() % 40), y0 = int(random() % 40);
        // The size is limited by what is left beyond the corner, so the box stays within the
        // field.
        const int w = 1 + int(random() % (64 - x0)), h = 1 + int(random() % (64 - y0));
        const unsigned density = 1 + unsigned(random() % 9);
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (random() % 10 < density)
                    rows[y] |= bit(x);
        SCOPED_TRACE(trial);
        const int32_t cp = 0x20 + trial;
        EXPECT_EQ(computeGlyphFingerprint(rows, cp), plainFingerprint(rows, cp));
    }
}

}  // namespace
}  // namespace Kernova::Test
