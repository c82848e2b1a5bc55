/*
 * Scores how closely a candidate raster resembles the target glyph's prepared features. The
 * candidate is first tested on ink amount and proportions, then aligned by a small shift search,
 * and only candidates that still look plausible go on to the outline and letter-specific checks.
 * The shift found in the search is reused for the later plane comparisons, so they judge the same
 * alignment. Factors from the separate checks are multiplied together, and a calibration curve
 * turns the result into the final score.
 */
#include "matcher/engine/GlyphSimilarity.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

namespace Kernova {

namespace {

// Set pixels of (a AND b) and of (a OR b) in one pass.
KERNOVA_POPCOUNT_CLONES std::pair<int, int> intersectionAndUnion(const GlyphPlane& a, const GlyphPlane& b)
{
    int both = 0;
    int either = 0;
    for (int y = 0; y < 64; ++y) {
        both += std::popcount(a[y] & b[y]);
        either += std::popcount(a[y] | b[y]);
    }
    return {both, either};
}

float jaccardPercent(const GlyphPlane& a, const GlyphPlane& b)
{
    const auto [both, either] = intersectionAndUnion(a, b);
    // Two empty planes score 0 rather than dividing by zero.
    return either == 0 ? 0.0f : 100.0f * float(both) / float(either);
}

// Character checks of the stem and tail letters.
float tailFactor(const GlyphFeatures& f, const GlyphPlane& candidate)
{
    const auto [tail, stem] = measureStemAndTail(candidate);
    const float t0 = f.tail;
    float factor = 1.0f;
    // One glyph has a clear tail and the other practically none, which gets a fixed heavy penalty.
    if ((t0 <= 0.05f && tail >= 0.1f) || (t0 >= 0.1f && tail <= 0.05f)) {
        factor = 0.28f;
    } else {
        const float d = std::fabs(t0 - tail);
        // Differences up to 0.05 cost nothing. Tails of 0.2 and 0.3 give 1 - 3.2 * 0.1 = 0.68, and
        // from a difference of 0.1875 the factor stays at 0.4.
        if (d > 0.05f)
            factor = std::max(1.0f - 3.2f * d, 0.4f);
    }
    if (f.codePoint == 't') {
        const float e = std::fabs(f.stemCentre - stem);
        // For 't' the stem position counts as well: an offset of 0.18 gives 1 - 2.5 * 0.1 = 0.75,
        // multiplied onto the tail factor.
        if (e > 0.08f)
            factor *= std::max(1.0f - 2.5f * (e - 0.08f), 0.65f);
    }
    return factor;
}

}  // namespace

// The band `near` is the third argument here but the second of bestShiftScore; both planes have
// the same type, so a swapped call still compiles. With 300 overlapping, 100 near and 20 far
// pixels the result is 100 * 300 / (300 + 22 + 27), about 86.
KERNOVA_POPCOUNT_CLONES float overlapScore(const GlyphPlane& a, const GlyphPlane& b, const GlyphPlane& near, int dx,
                                            int dy)
{
    int overlap = 0;
    int nearMiss = 0;
    int farMiss = 0;
    for (int r = 0; r < 64; ++r) {
        const int source = r + dy;
        uint64_t row = (source >= 0 && source < 64) ? b[source] : 0;
        if (dx > 0)
            row = dx >= 64 ? 0 : row >> dx;
        else if (dx < 0)
            row = -dx >= 64 ? 0 : row << -dx;
        const uint64_t miss = a[r] ^ row;
        overlap += std::popcount(a[r] & row);
        nearMiss += std::popcount(miss & near[r]);
        farMiss += std::popcount(miss & ~near[r]);
    }
    const float d = float(overlap) + 0.22f * float(nearMiss) + 1.35f * float(farMiss);
    return d == 0.0f ? 0.0f : 100.0f * float(overlap) / d;
}

ShiftScore bestShiftScore(const GlyphPlane& a, const GlyphPlane& near, const GlyphPlane& b)
{
    ShiftScore best{overlapScore(a, b, near, 0, 0), 0, 0};
    auto tryShift = [&](int dx, int dy) {
        const float s = overlapScore(a, b, near, dx, dy);
        if (s > best.score)
            best = {s, dx, dy};
    };
    // A poor match ends after one comparison, a middling one after nine. The remaining loops add
    // 28 and 12 shifts, which completes the 7 by 7 grid with each shift tried once.
    if (best.score < 12.0f)
        return best;
    for (const int dy : {-1, 1, 0})
        for (const int dx : {-1, 1, 0})
            if (dx != 0 || dy != 0)
                tryShift(dx, dy);
    if (best.score < 30.0f)
        return best;
    for (const int dy : {-2, 2, -3, 3})
        for (const int dx : {0, -1, 1, -2, 2, -3, 3})
            tryShift(dx, dy);
    for (const int dy : {-1, 1, 0})
        for (const int dx : {-2, 2, -3, 3})
            tryShift(dx, dy);
    return best;
}

float calibrateScore(float raw)
{
    static constexpr std::array<std::pair<float, float>, 11> kPoints{{{0.0f, 0.0f},
                                                                      {25.0f, 25.0f},
                                                                      {40.0f, 42.0f},
                                                                      {55.0f, 62.0f},
                                                                      {70.0f, 78.0f},
                                                                      {80.0f, 89.0f},
                                                                      {84.0f, 94.4f},
                                                                      {88.0f, 96.5f},
                                                                      {92.0f, 98.5f},
                                                                      {96.0f, 99.5f},
                                                                      {100.0f, 99.99f}}};
    // Written as a negation so that NaN, which fails any comparison, also gives 0.
    if (!(raw > 0.0f))
        return 0.0f;
    if (raw >= 100.0f)
        return 99.99f;
    for (std::size_t i = 0; i + 1 < kPoints.size(); ++i) {
        const auto [x0, y0] = kPoints[i];
        const auto [x1, y1] = kPoints[i + 1];
        if (raw >= x0 && raw <= x1) {
            // Smooth step between two points: raw 82 lies halfway from 80 to 84, so the result is
            // halfway from 89 to 94.4, which is 91.7. A raw value on a shared point gives the same
            // result from either segment.
            const float t = (raw - x0) / (x1 - x0);
            return y0 + (y1 - y0) * t * t * (3.0f - 2.0f * t);
        }
    }
    return 99.99f;
}

float scoreRenderedGlyph(const GlyphFeatures& f, const std::vector<uint64_t>& candidate, bool variableFont)
{
    if (candidate.size() != 64)
        return 0.0f;
    const GlyphPlane raw = toGlyphRows(candidate);
    const GlyphPlane v = f.usesClosed ? closeGlyph(raw) : raw;

    const int a = inkCount(v);
    // The candidate's ink is compared with the target count for the same treatment, closed or raw,
    // so that r does not measure the effect of the closing.
    const int b = f.usesClosed ? f.closedInk : f.rawInk;
    if (a == 0 || b == 0)
        return 0.0f;
    const float r = float(std::min(a, b)) / float(std::max(a, b));

    float k;
    // A variable font is judged mildly on ink amount: r = 0.2 still gives 0.87. For other fonts r
    // below 0.22 rejects the candidate, and the factor steps from about 0.20 to about 0.77 at r =
    // 0.48.
    if (variableFont) {
        k = r < 0.35f ? 0.75f * r + 0.72f : 0.98f;
    } else {
        if (r < 0.22f)
            return 0.0f;
        k = r < 0.48f ? std::pow(r, 2.2f) : std::pow(r, 0.35f);
    }

    const float p = boundingBoxAspect(v);
    const float q = f.aspect;
    float g = 1.0f;
    if (std::max(p, q) > 0.01f) {
        // Ratio of the smaller to the larger aspect, so it does not matter which glyph is wider.
        // Aspects of 0.5 and 1.0 give 0.5, which the power below softens to about 0.68.
        g = std::min(p, q) / std::max(p, q);
        if (g < 0.35f)
            return 0.0f;
    }
    const float l = std::pow(g, 0.55f);

    const ShiftScore shift = bestShiftScore(f.selectedPlane, f.edgePlane, v);
    const float weak = shift.score * k * l;
    // Weak candidates leave here with the uncalibrated value, before the costlier outline work.
    if (weak < 18.0f)
        return weak;

    const GlyphPlane outline = shiftPlane(outlineBand(v), shift.dx, shift.dy);
    const float j = jaccardPercent(f.outlinePlane, outline);
    // Outline agreement below 45 % lowers the score further: j = 22.5 gives 0.5 to the power 1.3,
    // about 0.41.
    const float c = j < 45.0f ? std::pow(j / 45.0f, 1.3f) : 1.0f;
    float s = (0.35f * j + 0.65f * shift.score) * l * k * c;

    switch (f.codePoint) {
    case 't': case 'T': case 'j': case 'l': case 'y':
        s *= tailFactor(f, v);
        break;
    case 'a':
        if (isDoubleStoreyA(v) != f.doubleStoreyA)
            s *= 0.4f;
        break;
    default:
        break;
    }

    if (f.usesClosed) {
        // Share of the closed ink that was there before closing. A low value means the closing
        // filled noticeable gaps, so the raw planes still hold detail worth comparing.
        const float rho = float(inkCount(raw)) / float(a);
        if (rho < 0.965f) {
            const float e = jaccardPercent(f.rawPlane, shiftPlane(raw, shift.dx, shift.dy));
            // Good raw agreement can raise the score but not lower it. With s = 70, e = 80 and
            // equal ink ratios the result is 31.5 + 44 + 7 = 82.5; the bonus of 7 fades to 0 at a
            // ratio difference of 0.4. A sum above 100 is capped by calibrateScore.
            if (s >= 62.0f && e >= 60.0f)
                s = std::max(s, 0.45f * s + 0.55f * e + 7.0f * std::max(0.0f, 1.0f - 2.5f * std::fabs(f.inkRatio - rho)));
        } else {
            // The closing hardly changed this candidate although the target is compared in closed
            // form, which costs 5 %.
            s *= 0.95f;
        }
    }
    return calibrateScore(s);
}

}  // namespace Kernova
