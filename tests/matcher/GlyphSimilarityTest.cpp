#include "matcher/engine/GlyphFeatures.h"
#include "matcher/engine/GlyphSimilarity.h"

#include "tests/matcher/MatcherTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Kernova::Test {
namespace {

// A thick square ring with an optional bar across its middle: one storey
// or two, like the two forms of 'a'.
Rows storeys(bool two)
{
    Rows rows(64, 0);
    fill(rows, 14, 8, 49, 13);
    fill(rows, 14, 50, 49, 55);
    fill(rows, 14, 8, 19, 55);
    fill(rows, 44, 8, 49, 55);
    if (two)
        fill(rows, 14, 29, 49, 34);
    return rows;
}

GlyphFeatures featuresOf(const Rows& rows, int32_t codePoint)
{
    GlyphFeatures f;
    extractGlyphFeatures(f, rows, codePoint);
    return f;
}

GlyphPlane plane(const Rows& rows)
{
    return toGlyphRows(rows);
}

TEST(GlyphPlanes, ClosingKeepsThinShapesAndFillsSmallGaps)
{
    Rows isolated(64, 0);
    isolated[30] = bit(30);
    EXPECT_EQ(closeGlyph(plane(isolated)), plane(isolated));

    Rows stroke = box(10, 30, 50, 30);  // one pixel wide
    EXPECT_EQ(closeGlyph(plane(stroke)), plane(stroke));

    Rows gapped = box(10, 28, 50, 33);
    for (int y = 28; y <= 33; ++y)
        gapped[y] &= ~(bit(28) | bit(29) | bit(30) | bit(31));  // a gap four pixels wide
    EXPECT_EQ(closeGlyph(plane(gapped)), plane(box(10, 28, 50, 33)));

    // Ink in the two outermost rows or columns never survives a closing.
    const GlyphPlane edge = closeGlyph(plane(box(0, 0, 63, 63)));
    EXPECT_EQ(edge[0] | edge[1] | edge[62] | edge[63], 0u);
    EXPECT_EQ(edge[30] & (bit(0) | bit(1) | bit(62) | bit(63)), 0u);
}

TEST(GlyphPlanes, TopRowPixelsAreBoundary)
{
    const GlyphPlane shape = plane(box(10, 0, 20, 10));
    EXPECT_EQ(erode3x3(shape)[0], 0u);
    EXPECT_NE(outlineBand(shape)[0] & bit(15), 0u);  // the middle of the top row
}

TEST(GlyphFeatures, EmptyTarget)
{
    const GlyphFeatures f = featuresOf({}, 'x');
    EXPECT_EQ(f.rawInk, 0);
    EXPECT_EQ(f.closedInk, 0);
    EXPECT_FLOAT_EQ(f.inkRatio, 1.0f);
    EXPECT_FALSE(f.usesClosed);
    EXPECT_FLOAT_EQ(f.aspect, 1.0f);
    EXPECT_FLOAT_EQ(f.tail, 0.0f);
    EXPECT_FLOAT_EQ(f.stemCentre, 0.5f);
    EXPECT_FLOAT_EQ(f.weight, 0.9f);
}

TEST(GlyphFeatures, CharacterWeights)
{
    struct Case {
        int32_t codePoint;
        float weight;
    };
    const Rows shape = storeys(false);
    for (const Case& c : {Case{'I', 0.35f}, Case{'|', 0.35f}, Case{'O', 0.7f}, Case{'-', 0.7f}, Case{'R', 1.75f},
                          Case{'y', 1.75f}}) {
        SCOPED_TRACE(c.codePoint);
        EXPECT_FLOAT_EQ(featuresOf(shape, c.codePoint).weight, c.weight);
    }
    // Other characters weigh by their outline, within 0.9..1.4.
    EXPECT_FLOAT_EQ(featuresOf(box(30, 30, 31, 31), 'x').weight, 0.9f);
    EXPECT_FLOAT_EQ(featuresOf(storeys(true), 'x').weight, 1.4f);
}

TEST(GlyphFeatures, RowsBeyondTheSixtyFourthAreIgnored)
{
    Rows longer = storeys(false);
    longer.resize(70, ~0ull);
    EXPECT_EQ(featuresOf(longer, 'e').rawPlane, plane(storeys(false)));
    const Rows whole = storeys(false);
    const Rows shortList(whole.begin(), whole.begin() + 10);
    EXPECT_EQ(featuresOf(shortList, 'e').rawInk, 2 * 36);
}

TEST(GlyphMeasures, SmallGlyphsKeepTheDefaults)
{
    const auto [tail, stem] = measureStemAndTail(plane(box(20, 20, 30, 30)));  // 11 rows high
    EXPECT_FLOAT_EQ(tail, 0.0f);
    EXPECT_FLOAT_EQ(stem, 0.5f);
    EXPECT_FALSE(isDoubleStoreyA(plane(storeys(false))));
    EXPECT_TRUE(isDoubleStoreyA(plane(storeys(true))));
    EXPECT_EQ(countColumnRuns(plane(storeys(true)), 0.5f), 3);
}

TEST(GlyphSimilarity, CalibrationCurve)
{
    struct Case {
        float raw;
        float calibrated;
    };
    for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{10, 8.8f}, Case{50, 56.815f}, Case{62, 69.201f},
                          Case{90, 97.5f}, Case{98, 99.745f}, Case{100, 99.99f}, Case{140, 99.99f}}) {
        SCOPED_TRACE(c.raw);
        EXPECT_NEAR(calibrateScore(c.raw), c.calibrated, 0.001f);
    }
}

TEST(GlyphSimilarity, IdenticalGlyph)
{
    const Rows shape = storeys(false);
    const GlyphFeatures f = featuresOf(shape, 'o');
    ASSERT_FALSE(f.usesClosed);
    EXPECT_NEAR(scoreRenderedGlyph(f, shape, false), 99.99f, 0.001f);
    EXPECT_NEAR(scoreRenderedGlyph(f, shape, true), 99.745f, 0.001f);
    const ShiftScore best = bestShiftScore(f.selectedPlane, f.edgePlane, f.selectedPlane);
    EXPECT_FLOAT_EQ(best.score, 100.0f);
    EXPECT_EQ(best.dx, 0);
    EXPECT_EQ(best.dy, 0);
}

TEST(GlyphSimilarity, UnusableCandidatesScoreZero)
{
    const GlyphFeatures f = featuresOf(storeys(false), 'o');
    Rows rows63 = storeys(false);
    rows63.resize(63);
    Rows rows65 = storeys(false);
    rows65.push_back(0);
    EXPECT_EQ(scoreRenderedGlyph(f, rows63, false), 0.0f);
    EXPECT_EQ(scoreRenderedGlyph(f, rows65, false), 0.0f);
    EXPECT_EQ(scoreRenderedGlyph(f, Rows(64, 0), false), 0.0f);
}

TEST(GlyphSimilarity, InkRatioAndShapeLimits)
{
    // The target is a solid 12 by 48 box; the candidate its one-pixel
    // outline, a fifth of its ink (116 of 576) in the same proportions.
    const GlyphFeatures solid = featuresOf(box(26, 8, 37, 55), 'x');
    Rows outline = box(26, 8, 37, 55);
    for (int y = 9; y <= 54; ++y)
        outline[y] &= ~(bit(27) | bit(28) | bit(29) | bit(30) | bit(31) | bit(32) | bit(33) | bit(34) | bit(35)
                        | bit(36));
    EXPECT_EQ(scoreRenderedGlyph(solid, outline, false), 0.0f);
    EXPECT_GT(scoreRenderedGlyph(solid, outline, true), 0.0f);  // ink factor 0.87, scoring goes on

    // Three times as wide in relation to its height: 0; twice: scored.
    const GlyphFeatures square = featuresOf(box(16, 16, 47, 47), 'x');  // 32 by 32
    EXPECT_EQ(scoreRenderedGlyph(square, box(8, 26, 55, 41), false), 0.0f);  // 48 by 16
    EXPECT_GT(scoreRenderedGlyph(square, box(8, 20, 55, 43), false), 0.0f);  // 48 by 24 (g 0.5)
}

TEST(GlyphSimilarity, WeakMatchesAreNotCalibrated)
{
    // Same ink and proportions (k = L = 1), overlapping in one column.
    const GlyphFeatures f = featuresOf(box(10, 10, 17, 49), 'x');
    const Rows apart = box(17, 10, 24, 49);
    const float m = bestShiftScore(f.selectedPlane, f.edgePlane, plane(apart)).score;
    ASSERT_GT(m, 0.0f);
    ASSERT_LT(m, 18.0f);
    EXPECT_FLOAT_EQ(scoreRenderedGlyph(f, apart, false), m);
}

// The raw score behind a calibrated one (the curve rises throughout).
float uncalibrated(float calibrated)
{
    float low = 0.0f, high = 100.0f;
    for (int i = 0; i < 60; ++i) {
        const float mid = (low + high) / 2.0f;
        (calibrateScore(mid) < calibrated ? low : high) = mid;
    }
    return (low + high) / 2.0f;
}

TEST(GlyphSimilarity, SingleStoreyTargetPenalisesADoubleStoreyA)
{
    const GlyphFeatures asA = featuresOf(storeys(false), 'a');
    const GlyphFeatures asE = featuresOf(storeys(false), 'e');
    ASSERT_FALSE(asA.doubleStoreyA);
    const float plain = scoreRenderedGlyph(asE, storeys(true), false);
    const float penalised = scoreRenderedGlyph(asA, storeys(true), false);
    ASSERT_GT(plain, 30.0f);
    EXPECT_NEAR(penalised, calibrateScore(0.4f * uncalibrated(plain)), 0.05f);
    // The same form is not penalised.
    EXPECT_NEAR(scoreRenderedGlyph(asA, storeys(false), false), 99.99f, 0.001f);
}

TEST(GlyphSimilarity, ShiftSearchFindsTheOffset)
{
    // The candidate sits one row lower and two columns further right: the
    // wide search finds the shift that lines it up.
    const GlyphFeatures f = featuresOf(storeys(false), 'o');
    const GlyphPlane moved = shiftPlane(plane(storeys(false)), 2, -1);
    const ShiftScore best = bestShiftScore(f.selectedPlane, f.edgePlane, moved);
    EXPECT_FLOAT_EQ(best.score, 100.0f);
    EXPECT_EQ(best.dx, -2);
    EXPECT_EQ(best.dy, 1);
}

}  // namespace
}  // namespace Kernova::Test
