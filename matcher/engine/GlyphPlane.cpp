/*
 * Transforms and measures glyph rasters of 64 rows, each a 64-bit word with column 0 in the
 * highest bit, so a right shift moves ink to the right. The transforms return a new plane and
 * leave their input alone; closing and outlining are built from dilation and erosion. The
 * measurements start from the ink box and fall back to fixed results when there is no ink.
 */
#include "matcher/engine/GlyphPlane.h"

#include <algorithm>
#include <cmath>

namespace Kernova {

namespace {

// An empty row would give 64 here and -1 from rightEdge, so callers skip empty rows first.
int leftEdge(uint64_t row)
{
    return std::countl_zero(row);
}

int rightEdge(uint64_t row)
{
    return 63 - std::countr_zero(row);
}

// Pixels of `row` in columns first..last (clipped to the raster).
int inkInColumns(uint64_t row, int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, 63);
    if (first > last)
        return 0;
    // Width 64 has its own case because shifting a 64-bit value by 64 is undefined. Columns 60 to
    // 62 give width 3 and the mask 7 << 1.
    const int width = last - first + 1;
    const uint64_t mask = (width == 64 ? ~0ull : ((1ull << width) - 1)) << (63 - last);
    return std::popcount(row & mask);
}

}  // namespace

GlyphPlane toGlyphRows(const std::vector<uint64_t>& rows)
{
    GlyphPlane plane{};
    std::copy_n(rows.begin(), std::min<std::size_t>(rows.size(), 64), plane.begin());
    return plane;
}

InkBox inkBox(const GlyphPlane& plane)
{
    InkBox box;
    // Starting values outside the raster, so the first inked row replaces both.
    box.left = 64;
    box.right = -1;
    for (int y = 0; y < 64; ++y) {
        const uint64_t row = plane[y];
        if (row == 0)
            continue;
        if (!box.valid)
            box.top = y;
        box.valid = true;
        box.bottom = y;
        box.left = std::min(box.left, leftEdge(row));
        box.right = std::max(box.right, rightEdge(row));
    }
    return box;
}

// Positive dx moves the ink right, positive dy moves it up, since row r is read from row r + dy.
// Ink pushed over an edge is lost.
GlyphPlane shiftPlane(const GlyphPlane& plane, int dx, int dy)
{
    GlyphPlane out{};
    for (int r = 0; r < 64; ++r) {
        const int source = r + dy;
        if (source < 0 || source > 63)
            continue;
        const uint64_t row = plane[source];
        if (dx >= 64 || dx <= -64)
            out[r] = 0;
        else if (dx > 0)
            out[r] = row >> dx;
        else if (dx < 0)
            out[r] = row << -dx;
        else
            out[r] = row;
    }
    return out;
}

GlyphPlane dilate3x3(const GlyphPlane& plane)
{
    GlyphPlane wide{};
    // Spreading sideways first and then combining three rows covers the whole 3 by 3 square,
    // diagonals included.
    for (int y = 0; y < 64; ++y)
        wide[y] = plane[y] | (plane[y] << 1) | (plane[y] >> 1);
    GlyphPlane out{};
    for (int y = 0; y < 64; ++y)
        out[y] = wide[y] | (y > 0 ? wide[y - 1] : 0) | (y < 63 ? wide[y + 1] : 0);
    return out;
}

GlyphPlane erode3x3(const GlyphPlane& plane)
{
    // A pixel keeps its ink when its row neighbours are set too; columns
    // beyond the edge count as empty, so the shifted-in bits are 0.
    GlyphPlane narrow{};
    for (int y = 0; y < 64; ++y)
        narrow[y] = plane[y] & (plane[y] << 1) & (plane[y] >> 1);
    GlyphPlane out{};
    // Rows 0 and 63 stay empty because the rows beyond them count as empty.
    for (int y = 1; y < 63; ++y)
        out[y] = narrow[y] & narrow[y - 1] & narrow[y + 1];
    return out;
}

GlyphPlane closeGlyph(const GlyphPlane& plane)
{
    // Two dilations before two erosions bridge gaps of up to 4 pixels between long straight
    // strokes, then bring the outer contour back.
    return erode3x3(erode3x3(dilate3x3(dilate3x3(plane))));
}

GlyphPlane outlineBand(const GlyphPlane& plane)
{
    GlyphPlane boundary{};
    for (int y = 0; y < 64; ++y) {
        const uint64_t row = plane[y];
        const uint64_t up = y > 0 ? plane[y - 1] : 0;
        const uint64_t down = y < 63 ? plane[y + 1] : 0;
        // Only the four direct neighbours decide what is interior. Along a straight edge the
        // boundary is one pixel wide, and the dilation below makes it three, one of them outside
        // the ink.
        const uint64_t interior = row & (row << 1) & (row >> 1) & up & down;
        boundary[y] = row & ~interior;
    }
    return dilate3x3(boundary);
}

float boundingBoxAspect(const GlyphPlane& plane)
{
    const InkBox box = inkBox(plane);
    if (!box.valid)
        return 1.0f;
    return float(box.right - box.left + 1) / float(box.bottom - box.top + 1);
}

int countColumnRuns(const GlyphPlane& plane, float relativeX)
{
    const InkBox box = inkBox(plane);
    if (!box.valid || box.left >= box.right || box.top >= box.bottom)
        return 0;
    // A box from column 10 to 30 with relativeX 0.48 gives 10 + int(9.6) = 19.
    const int column = box.left + int(float(box.right - box.left) * relativeX);
    const uint64_t bit = 1ull << (63 - column);
    int runs = 0;
    bool previous = false;
    for (int y = 0; y < 64; ++y) {
        const bool set = (plane[y] & bit) != 0;
        if (set && !previous)
            ++runs;
        previous = set;
    }
    return runs;
}

bool isDoubleStoreyA(const GlyphPlane& plane)
{
    // A vertical line through a double-storey a crosses the top arch and the upper and lower
    // strokes of the bowl, three runs in all. One of the three columns is enough.
    const int runs = std::max({countColumnRuns(plane, 0.40f), countColumnRuns(plane, 0.48f),
                               countColumnRuns(plane, 0.55f)});
    return runs >= 3;
}

std::pair<float, float> measureStemAndTail(const GlyphPlane& plane)
{
    const std::pair<float, float> defaults{0.0f, 0.5f};
    const InkBox box = inkBox(plane);
    if (!box.valid)
        return defaults;
    const int h = box.bottom - box.top + 1;
    const int w = box.right - box.left + 1;
    if (h < 12 || w < 4)
        return defaults;

    std::vector<int> lefts;
    std::vector<int> rights;
    // The band between 48 and 68 percent of the height stands for the stem: a height of 50 takes
    // rows 24 to 34 below the top.
    for (int y = box.top + h * 48 / 100; y <= box.top + h * 68 / 100; ++y) {
        if (plane[y] == 0)
            continue;
        lefts.push_back(leftEdge(plane[y]));
        rights.push_back(rightEdge(plane[y]));
    }
    if (lefts.empty())
        return defaults;
    std::sort(lefts.begin(), lefts.end());
    std::sort(rights.begin(), rights.end());
    // Medians keep a few odd rows, such as a crossbar, from moving the stem edges.
    const int mL = lefts[lefts.size() / 2];
    const int mR = rights[rights.size() / 2];
    const float stemWidth = float(std::max(mR - mL + 1, 2));
    const float stem = ((float(mL) + float(mR)) / 2.0f - float(box.left)) / float(w);

    int overhang = 0;
    int rightInk = 0;
    int leftInk = 0;
    int rows = 0;
    // With whole-number edges these are mR + 1 and mL - 1, so ink within the stem counts for
    // neither side.
    const int rightFrom = int(std::ceil(double(mR) + 0.5));
    const int leftTo = int(std::floor(double(mL) - 0.5));
    for (int y = box.top + h * 74 / 100; y <= box.bottom; ++y) {
        const uint64_t row = plane[y];
        if (row == 0)
            continue;
        const int lx = leftEdge(row);
        const int rx = rightEdge(row);
        overhang = std::max(overhang, rx - mR);
        rightInk += inkInColumns(row, rightFrom, rx);
        leftInk += inkInColumns(row, lx, leftTo);
        ++rows;
    }
    if (rows == 0)
        return {0.0f, stem};
    // Ink spread equally to both sides cancels in the first term, and the first 0.8 pixel of
    // overhang is ignored. Ten rows, stem width 8, 40 pixels right, none left and overhang 6 give
    // 0.175 + 0.4225, about 0.6.
    const float tail = float(std::max(rightInk - leftInk, 0)) / (float(rows) * stemWidth) * 0.35f
                       + std::max(float(overhang) - 0.8f, 0.0f) / stemWidth * 0.65f;
    return {std::clamp(tail, 0.0f, 1.0f), stem};
}

}  // namespace Kernova
