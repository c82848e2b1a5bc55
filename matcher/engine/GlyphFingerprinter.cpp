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

// Background regions of the box with a one-cell empty border, through
// 4-neighbours; the border makes the outside one of them.
int countEnclosedRegions(const GlyphPlane& plane, int minX, int minY, int w, int h)
{
    const int gw = w + 2;
    const int gh = h + 2;
    std::vector<uint8_t> grid(std::size_t(gw) * std::size_t(gh), 0);
    for (int y = 0; y < h; ++y) {
        const uint64_t row = plane[minY + y];
        for (int x = 0; x < w; ++x)
            if (row & (1ull << (63 - (minX + x))))
                grid[std::size_t(y + 1) * gw + std::size_t(x + 1)] = 1;
    }
    std::vector<int> queue;
    queue.reserve(grid.size());
    int regions = 0;
    for (int start = 0; start < gw * gh; ++start) {
        if (grid[start] != 0)
            continue;
        ++regions;
        grid[start] = 2;
        queue.clear();
        queue.push_back(start);
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const int cell = queue[head];
            const int cx = cell % gw;
            const int cy = cell / gw;
            const int neighbours[4][2] = {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}};
            for (const auto& n : neighbours) {
                if (n[0] < 0 || n[0] >= gw || n[1] < 0 || n[1] >= gh)
                    continue;
                const int next = n[1] * gw + n[0];
                if (grid[next] == 0) {
                    grid[next] = 2;
                    queue.push_back(next);
                }
            }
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
    f.holes = uint8_t(std::min(countEnclosedRegions(plane, minX, minY, w, h) - 1, 10));

    // The ink box sampled on 32 by 32 cells, 255 for ink.
    std::array<std::array<double, kSample>, kSample> sample{};
    for (int i = 0; i < kSample; ++i) {
        const uint64_t row = plane[minY + std::min(i * h / kSample, h - 1)];
        for (int k = 0; k < kSample; ++k) {
            const int column = minX + std::min(k * w / kSample, w - 1);
            sample[i][k] = (row & (1ull << (63 - column))) ? 255.0 : 0.0;
        }
    }

    // Separable cosine transform of the low frequencies; every sum runs in
    // increasing index order, so the bits are the same on every machine.
    const CosineTable& t = cosineTable();
    // A cell without ink adds an exact zero to its sums, so leaving it out
    // keeps every bit of the result.
    std::array<std::array<double, kFrequencies>, kSample> rowPass{};
    for (int i = 0; i < kSample; ++i)
        for (int u = 0; u < kFrequencies; ++u) {
            double sum = 0.0;
            for (int k = 0; k < kSample; ++k)
                if (sample[i][k] != 0.0)
                    sum += sample[i][k] * t[u][k];
            rowPass[i][u] = sum;
        }
    std::array<double, kCoefficients> list{};
    int n = 0;
    for (int v = 0; v < kFrequencies && n < kCoefficients; ++v)
        for (int u = 0; u < kFrequencies && n < kCoefficients; ++u) {
            if (v == 0 && u == 0)
                continue;
            double sum = 0.0;
            for (int i = 0; i < kSample; ++i)
                sum += t[v][i] * rowPass[i][u];
            list[n++] = sum;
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
