#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

// The comparisons count bits of whole rows: on x86-64 the hot ones are
// built twice, with and without the processor's population count, and the
// loader picks the one the processor runs. Both give the same counts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KERNOVA_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define KERNOVA_POPCOUNT_CLONES
#endif

namespace Kernova {

// The matcher's glyph raster: 64 rows, row 0 at the top; in a row bit 63 is
// column 0 (the leftmost) and a set bit is ink.
using GlyphPlane = std::array<uint64_t, 64>;

// The first 64 rows of a row list; missing rows are empty.
GlyphPlane toGlyphRows(const std::vector<uint64_t>& rows);

inline int inkCount(const GlyphPlane& plane)
{
    int n = 0;
    for (const uint64_t row : plane)
        n += std::popcount(row);
    return n;
}

// The ink box of a raster: rows top..bottom and columns left..right, all
// included. `valid` is false for a raster without ink.
struct InkBox {
    bool valid = false;
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};
InkBox inkBox(const GlyphPlane& plane);

// Row r of the result is row r + dy of `plane` (empty outside), moved dx
// columns to the right (towards bit 0) when dx > 0, left when dx < 0.
GlyphPlane shiftPlane(const GlyphPlane& plane, int dx, int dy);

// Plane operations on whole rows; pixels outside the raster count as empty.
GlyphPlane dilate3x3(const GlyphPlane& plane);
GlyphPlane erode3x3(const GlyphPlane& plane);
// A closing with a 5 by 5 square: two dilations, then two erosions.
GlyphPlane closeGlyph(const GlyphPlane& plane);
// The boundary pixels (a 4-neighbour is empty), widened by dilate3x3.
GlyphPlane outlineBand(const GlyphPlane& plane);

// Shape measures.
float boundingBoxAspect(const GlyphPlane& plane);  // width / height, 1.0 without ink
int countColumnRuns(const GlyphPlane& plane, float relativeX);
bool isDoubleStoreyA(const GlyphPlane& plane);
// (tail, stem centre); (0.0, 0.5) when the glyph is too small to tell.
std::pair<float, float> measureStemAndTail(const GlyphPlane& plane);

}  // namespace Kernova
