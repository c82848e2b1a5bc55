#include "matcher/engine/GlyphFingerprinter.h"

#include "matcher/engine/GlyphPlane.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

namespace Kernova {

namespace {

constexpr int kSample = 32;   // the ink box sampled on a 32 by 32 grid
constexpr int kFrequencies = 12;  // low frequencies kept per axis
constexpr int kCoefficients = 128;

constexpr uint64_t bit(int column)
{
    return 1ull << (63 - column);
}

using CosineTable = std::array<std::array<double, kSample>, kFrequencies>;

// T[u][x] = cos((2x + 1) u pi / 64), built once and then only read.
const CosineTable& cosineTable()
{
    static const CosineTable table = [] {
        CosineTable t{};
        for (int u = 0; u < kFrequencies; ++u)
            for (int x = 0; x < kSample; ++x)
                t[u][x] = std::cos(double(2 * x + 1) * double(u) * std::numbers::pi / 64.0);
        return t;
    }();
    return table;
}

// The same values by column: C[x][u] = T[u][x].
using ColumnTable = std::array<std::array<double, kFrequencies>, kSample>;

const ColumnTable& columnTable()
{
    static const ColumnTable table = [] {
        ColumnTable c{};
        for (int u = 0; u < kFrequencies; ++u)
            for (int x = 0; x < kSample; ++x)
                c[std::size_t(x)][std::size_t(u)] = cosineTable()[std::size_t(u)][std::size_t(x)];
        return c;
    }();
    return table;
}

// Rounds half away from zero, then truncates.
int roundedPercent(double value)
{
    return int(std::round(value));
}

GlyphFingerprint emptyFingerprint(int32_t codePoint)
{
    GlyphFingerprint f;
    f.codePoint = static_cast<int16_t>(static_cast<uint16_t>(codePoint & 0xFFFF));
    return f;
}

// Fills `region` (a seed inside `open`) through 4-neighbours within `open`,
// whole rows at a time: pulled down, then up, each row spread sideways.
void floodRows(std::array<uint64_t, 64>& region, const std::array<uint64_t, 64>& open, int top, int bottom)
{
    auto spread = [&](int y) {
        uint64_t row = region[y];
        for (;;) {
            const uint64_t grown = row | (((row << 1) | (row >> 1)) & open[y]);
            if (grown == row)
                break;
            row = grown;
        }
        region[y] = row;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (int y = top; y <= bottom; ++y) {
            const uint64_t before = region[y];
            if (y > top)
                region[y] |= region[y - 1] & open[y];
            spread(y);
            changed |= region[y] != before;
        }
        for (int y = bottom; y >= top; --y) {
            const uint64_t before = region[y];
            if (y < bottom)
                region[y] |= region[y + 1] & open[y];
            spread(y);
            changed |= region[y] != before;
        }
    }
}

// Enclosed background regions of the ink box, through 4-neighbours (never
// diagonal). Framing the box with an empty border makes everything that
// reaches the box's edge one outside region, so the enclosed ones are the
// background regions that do not reach it.
int countEnclosedRegions(const GlyphPlane& plane, int minX, int minY, int maxX, int maxY)
{
    const int w = maxX - minX + 1;
    const uint64_t boxMask = (w == 64 ? ~0ull : ((1ull << w) - 1)) << (63 - maxX);
    const uint64_t edgeColumns = bit(minX) | bit(maxX);
    std::array<uint64_t, 64> open{};
    std::array<uint64_t, 64> outside{};
    for (int y = minY; y <= maxY; ++y) {
        open[y] = ~plane[y] & boxMask;
        const bool edgeRow = y == minY || y == maxY;
        outside[y] = open[y] & (edgeRow ? boxMask : edgeColumns);
    }
    floodRows(outside, open, minY, maxY);
    int regions = 0;
    for (int y = minY; y <= maxY && regions < 10; ++y) {
        while (regions < 10) {
            const uint64_t left = open[y] & ~outside[y];
            if (left == 0)
                break;
            // One more enclosed region: fill it from its first pixel and
            // count it as reached.
            std::array<uint64_t, 64> region{};
            region[y] = left & (~left + 1);
            floodRows(region, open, minY, maxY);
            for (int r = minY; r <= maxY; ++r)
                outside[r] |= region[r];
            ++regions;
        }
    }
    return regions;
}

}  // namespace

GlyphFingerprint computeGlyphFingerprint(const std::vector<uint64_t>& rows, int32_t codePoint)
{
    if (rows.empty())
        return emptyFingerprint(codePoint);
    const GlyphPlane plane = toGlyphRows(rows);

    int minX = 64, minY = 64, maxX = -1, maxY = -1;
    long ink = 0;
    for (int y = 0; y < 64; ++y) {
        const uint64_t row = plane[y];
        if (row == 0)
            continue;
        minX = std::min(minX, std::countl_zero(row));
        maxX = std::max(maxX, 63 - std::countr_zero(row));
        if (minY == 64)
            minY = y;
        maxY = y;
        ink += std::popcount(row);
    }
    if (maxX < minX || maxY < minY || ink == 0)
        return emptyFingerprint(codePoint);

    const int w = maxX - minX + 1;
    const int h = maxY - minY + 1;
    GlyphFingerprint f = emptyFingerprint(codePoint);
    f.aspect = uint8_t(std::clamp(roundedPercent(double(w) / double(h) * 100.0), 1, 255));
    f.density = uint8_t(std::clamp(roundedPercent(double(ink) / double(w * h) * 100.0), 1, 100));
    f.holes = uint8_t(std::min(countEnclosedRegions(plane, minX, minY, maxX, maxY), 10));

    // The ink box sampled on 32 by 32 cells, 255 for ink, then the
    // separable cosine transform of the low frequencies. Every sum runs in
    // increasing index order, so the bits are the same on every machine; a
    // cell without ink adds an exact zero, so it is left out, and a sample
    // row taken from the same source row as the one before has its sums.
    const CosineTable& t = cosineTable();
    const ColumnTable& byColumn = columnTable();
    std::array<std::array<double, kFrequencies>, kSample> rowPass{};
    int previousSource = -1;
    for (int i = 0; i < kSample; ++i) {
        const int source = minY + std::min(i * h / kSample, h - 1);
        if (source == previousSource) {
            rowPass[i] = rowPass[i - 1];
            continue;
        }
        previousSource = source;
        const uint64_t row = plane[source];
        std::array<int, kSample> inkColumns{};
        int inked = 0;
        for (int k = 0; k < kSample; ++k)
            if (row & bit(minX + std::min(k * w / kSample, w - 1)))
                inkColumns[inked++] = k;
        // All twelve sums advance together, each still in column order.
        std::array<double, kFrequencies> sums{};
        for (int n = 0; n < inked; ++n) {
            const std::array<double, kFrequencies>& column = byColumn[std::size_t(inkColumns[n])];
            for (int u = 0; u < kFrequencies; ++u)
                sums[u] += 255.0 * column[u];
        }
        rowPass[i] = sums;
    }
    // The column pass: every (v, u) sum runs over the sample rows in
    // order, the twelve u of one v side by side.
    std::array<std::array<double, kFrequencies>, kFrequencies> columnPass{};
    for (int v = 0; v < kFrequencies; ++v) {
        std::array<double, kFrequencies>& sums = columnPass[std::size_t(v)];
        for (int i = 0; i < kSample; ++i) {
            const double weight = t[v][i];
            for (int u = 0; u < kFrequencies; ++u)
                sums[u] += weight * rowPass[i][u];
        }
    }
    std::array<double, kCoefficients> list{};
    int n = 0;
    for (int v = 0; v < kFrequencies && n < kCoefficients; ++v)
        for (int u = 0; u < kFrequencies && n < kCoefficients; ++u) {
            if (v == 0 && u == 0)
                continue;
            list[n++] = columnPass[std::size_t(v)][std::size_t(u)];
        }

    std::array<double, kCoefficients> sorted = list;
    std::nth_element(sorted.begin(), sorted.begin() + 64, sorted.end());
    const double median = sorted[64];
    for (int j = 0; j < 64; ++j) {
        if (list[j] > median)
            f.hashHi |= 1ull << (63 - j);
        if (list[64 + j] > median)
            f.hashLo |= 1ull << (63 - j);
    }
    return f;
}

}  // namespace Kernova
