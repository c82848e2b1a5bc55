/*
 * Turns one character of a font into a 64-row ink raster that the matcher can compare. A request
 * goes through the cached face to a glyph index, then to a coverage canvas filled either from
 * outlines or from a bitmap strike, and last through the ink scaling that writes the rows. The
 * FreeType library held by the renderer is shared by these steps, so initGlyphRenderer has to
 * succeed before a glyph can be drawn. The face keeps its selected size between calls, which is
 * why the size is checked again at the start of each drawing.
 */
#include "matcher/engine/GlyphRenderer.h"

#include "render/FaceFile.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

#include FT_BITMAP_H
#include FT_COLOR_H
#include FT_GLYPH_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

namespace Kernova {

namespace {

constexpr int kEmPixels = 64;
constexpr int kInkCoverage = 86;   // of 255: the old drawing's "red below 170" on white
constexpr int kRasterCells = 48;   // the longer side of the ink in the raster
constexpr std::size_t kMaxLayers = 64;  // colour layers drawn of one glyph

// 8-bit coverage, rows top to bottom.
struct Coverage {
    int width = 0;
    int height = 0;
    // Holds width * height bytes with no padding between rows, so pixel (x, y) is at y * width +
    // x; drawOutlines relies on this when it sets the bitmap pitch to the width.
    std::vector<uint8_t> pixels;
};

// Glyphs from FT_Get_Glyph are owned by the caller and belong to the library, so the handles must
// be gone before FT_Done_FreeType runs.
struct GlyphDeleter {
    void operator()(FT_Glyph glyph) const { FT_Done_Glyph(glyph); }
};
using GlyphHandle = std::unique_ptr<FT_GlyphRec, GlyphDeleter>;

bool setEmSize(FT_Face face)
{
    if (FT_IS_SCALABLE(face)) {
        // The size stays with the face: set it again only when it changed
        // (a strike was chosen), as CFF fonts rescale their hints each time.
        const FT_Size_Metrics& metrics = face->size->metrics;
        if (metrics.x_ppem == kEmPixels && metrics.y_ppem == kEmPixels && metrics.x_scale != 0)
            return true;
        return FT_Set_Pixel_Sizes(face, 0, kEmPixels) == 0;
    }
    if (face->num_fixed_sizes <= 0 || !face->available_sizes)
        return false;
    // A bitmap-only font: the strike nearest the em size.
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        // Strike sizes are in 26.6 fixed point, so 4096 / 64 gives 64 pixels. On equal distances
        // the earlier strike stays, because the test below is strict.
        const long ppem = face->available_sizes[i].y_ppem / 64;
        const long distance = std::labs(ppem - kEmPixels);
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return FT_Select_Size(face, best) == 0;
}

// The outlines to draw for a glyph: its colour layers when it has any (at
// most kMaxLayers), else the glyph itself. Outlines without points are left
// out.
std::vector<GlyphHandle> loadOutlines(FT_Face face, FT_UInt glyphIndex)
{
    std::vector<FT_UInt> indices;
    if (FT_HAS_COLOR(face)) {
        // The iterator has to start zeroed: FreeType takes that as the request for the first layer
        // and then keeps its position in it.
        FT_LayerIterator iterator{};
        FT_UInt layerGlyph = 0;
        FT_UInt colourIndex = 0;
        while (indices.size() < kMaxLayers
               && FT_Get_Color_Glyph_Layer(face, glyphIndex, &layerGlyph, &colourIndex, &iterator))
            indices.push_back(layerGlyph);
    }
    // A glyph without colour layers is drawn as itself, even in a colour font.
    if (indices.empty())
        indices.push_back(glyphIndex);
    std::vector<GlyphHandle> outlines;
    for (const FT_UInt index : indices) {
        // Bitmaps are refused here, so a bitmap-only font yields no outlines and rasterizeGlyphRun
        // turns to its strikes. A layer that fails to load is skipped and the others are still
        // drawn.
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points <= 0)
            continue;
        // The next FT_Load_Glyph overwrites the face's glyph slot, so each outline is copied out.
        // The copies can then be scaled and moved without touching the face.
        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(face->glyph, &glyph) == 0)
            outlines.emplace_back(glyph);
    }
    return outlines;
}

FT_Outline& outlineOf(const GlyphHandle& glyph)
{
    // The cast holds only for outline glyphs; loadOutlines lets no other format through.
    return reinterpret_cast<FT_OutlineGlyph>(glyph.get())->outline;
}

FT_BBox unionBox(const std::vector<GlyphHandle>& outlines)
{
    FT_BBox box{};
    // The first box is taken whole. Merging it with the zero box instead would pull the origin
    // into the result and widen the canvas for a glyph that lies away from it.
    bool first = true;
    for (const auto& glyph : outlines) {
        FT_BBox b{};
        // The control box also encloses off-curve points, so it can be larger than the ink. That
        // costs some empty canvas, and normaliseInk finds the true ink box later.
        FT_Outline_Get_CBox(&outlineOf(glyph), &b);
        if (first) {
            box = b;
            first = false;
        } else {
            box.xMin = std::min(box.xMin, b.xMin);
            box.yMin = std::min(box.yMin, b.yMin);
            box.xMax = std::max(box.xMax, b.xMax);
            box.yMax = std::max(box.yMax, b.yMax);
        }
    }
    return box;
}

// The box on whole pixels, as FreeType places a glyph bitmap.
void pixelBox(const FT_BBox& box, FT_Pos& x0, FT_Pos& y0, FT_Pos& width, FT_Pos& height)
{
    // Coordinates are 26.6 fixed point. The low edge is rounded down and the high edge up: xMin =
    // -10 and xMax = 130 give x0 = -1 and a width of 3 - (-1) = 4 pixels.
    x0 = box.xMin >> 6;  // floor
    y0 = box.yMin >> 6;
    width = ((box.xMax + 63) >> 6) - x0;
    height = ((box.yMax + 63) >> 6) - y0;
}

// Draws the outlines into one coverage canvas holding all of them. The box
// is read before anything is allocated: a glyph longer than the canvas
// limit (a hostile or very large design) is scaled down to it first.
bool drawOutlines(FT_Library library, std::vector<GlyphHandle>& outlines, Coverage& canvas)
{
    FT_Pos x0, y0, width, height;
    pixelBox(unionBox(outlines), x0, y0, width, height);
    if (width <= 0 || height <= 0)
        return false;
    const FT_Pos longest = std::max(width, height);
    if (longest > GlyphRenderer::kCanvasLimit) {
        // The scale is 16.16 fixed point. Aiming 2 pixels below the limit leaves room for the box
        // edges being rounded outwards: a longest side of 1020 gives 510 / 1020 = 0.5, stored as
        // 32768.
        const FT_Fixed scale = FT_Fixed(double(GlyphRenderer::kCanvasLimit - 2) / double(longest) * 65536.0);
        FT_Matrix matrix{scale, 0, 0, scale};
        for (auto& glyph : outlines)
            FT_Outline_Transform(&outlineOf(glyph), &matrix);
        // The scaled outlines have a new origin and size, so the box is measured again, and a side
        // that still misses the limits ends the drawing before the canvas is allocated.
        pixelBox(unionBox(outlines), x0, y0, width, height);
        if (width <= 0 || height <= 0 || width > GlyphRenderer::kCanvasLimit
            || height > GlyphRenderer::kCanvasLimit)
            return false;
    }
    canvas.width = int(width);
    canvas.height = int(height);
    canvas.pixels.assign(std::size_t(width) * std::size_t(height), 0);
    // With a single outline this stays empty, which is also the sign below to draw straight into
    // the canvas.
    std::vector<uint8_t> layer(outlines.size() > 1 ? canvas.pixels.size() : 0);

    for (auto& glyph : outlines) {
        FT_Outline& outline = outlineOf(glyph);
        // Moves the lower left corner of the common box to the origin, where the bitmap starts.
        // The same offset is used for each layer, so the layers keep their places relative to each
        // other.
        FT_Outline_Translate(&outline, -x0 * 64, -y0 * 64);
        FT_Bitmap target;
        FT_Bitmap_Init(&target);
        target.width = unsigned(width);
        target.rows = unsigned(height);
        // A positive pitch makes FreeType write the top row first, the row order that Coverage
        // uses.
        target.pitch = int(width);
        target.num_grays = 256;
        target.pixel_mode = FT_PIXEL_MODE_GRAY;
        if (layer.empty()) {
            target.buffer = canvas.pixels.data();
            if (FT_Outline_Get_Bitmap(library, &outline, &target) != 0)
                return false;
        } else {
            // Layers overlap: the canvas keeps the highest coverage.
            std::fill(layer.begin(), layer.end(), 0);
            target.buffer = layer.data();
            // A layer that cannot be drawn is left out, while a failure of the only outline above
            // fails the whole glyph.
            if (FT_Outline_Get_Bitmap(library, &outline, &target) != 0)
                continue;
            for (std::size_t i = 0; i < layer.size(); ++i)
                canvas.pixels[i] = std::max(canvas.pixels[i], layer[i]);
        }
    }
    return true;
}

// A bitmap glyph (a strike of a bitmap or colour font) as coverage: the
// alpha of colour pixels, the grey levels of others scaled to 0..255.
bool copyBitmapGlyph(FT_Library library, FT_GlyphSlot slot, Coverage& canvas)
{
    const FT_Bitmap& source = slot->bitmap;
    if (source.width == 0 || source.rows == 0 || !source.buffer)
        return false;
    // Strikes are not scaled down as outlines are: one longer than the canvas limit on either side
    // is refused.
    if (source.width > unsigned(GlyphRenderer::kCanvasLimit) || source.rows > unsigned(GlyphRenderer::kCanvasLimit))
        return false;
    canvas.width = int(source.width);
    canvas.height = int(source.rows);
    canvas.pixels.assign(std::size_t(source.width) * source.rows, 0);
    const int pitch = source.pitch < 0 ? -source.pitch : source.pitch;
    if (source.pixel_mode == FT_PIXEL_MODE_BGRA) {
        for (unsigned y = 0; y < source.rows; ++y) {
            // A negative pitch means the rows are stored bottom up, so they are read in reverse to
            // put the top row first.
            const unsigned row = source.pitch < 0 ? source.rows - 1 - y : y;
            const uint8_t* line = source.buffer + std::size_t(row) * std::size_t(pitch);
            // BGRA pixels take four bytes with alpha last, hence offset 3. The colours are
            // ignored, so a white pixel counts as ink as much as a black one.
            for (unsigned x = 0; x < source.width; ++x)
                canvas.pixels[std::size_t(y) * source.width + x] = line[x * 4 + 3];
        }
        return true;
    }
    FT_Bitmap grey;
    FT_Bitmap_Init(&grey);
    // The conversion unpacks 1, 2 and 4 bit pixels to one byte each, with rows aligned to 1 byte.
    // The target is released on failure too, since it may already hold a buffer.
    if (FT_Bitmap_Convert(library, &source, &grey, 1) != 0) {
        FT_Bitmap_Done(library, &grey);
        return false;
    }
    // The highest grey value, at least 1 so that the division below is defined. With 16 levels it
    // is 15, and a value of 5 becomes 5 * 255 / 15 = 85, just under the ink threshold.
    const int levels = std::max<int>(grey.num_grays, 2) - 1;
    const int greyPitch = grey.pitch < 0 ? -grey.pitch : grey.pitch;
    for (unsigned y = 0; y < grey.rows && y < source.rows; ++y)
        for (unsigned x = 0; x < grey.width && x < source.width; ++x) {
            const int value = grey.buffer[std::size_t(y) * std::size_t(greyPitch) + x];
            canvas.pixels[std::size_t(y) * source.width + x] = uint8_t(std::min(255, value * 255 / levels));
        }
    FT_Bitmap_Done(library, &grey);
    return true;
}

// The ink of the canvas scaled into the raster: the longer side of the ink
// box spans 48 cells, centred; a cell is ink when at least 35 % of the
// pixels it covers are.
bool normaliseInk(const Coverage& canvas, std::vector<uint64_t>& out)
{
    // Ink counts of every rectangle from the origin (a summed-area table),
    // so each cell's block is counted in four reads.
    const int w = canvas.width;
    const int h = canvas.height;
    const std::size_t stride = std::size_t(w) + 1;
    // sumAt(x, y) is the ink in columns before x and rows before y. The extra row and column of
    // zeros let blocks at the top or left edge be read without a special case.
    std::vector<int> sums(stride * std::size_t(h + 1), 0);
    auto sumAt = [&](int x, int y) { return sums[std::size_t(y) * stride + std::size_t(x)]; };
    int top = h, bottom = -1, left = w, right = -1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* line = canvas.pixels.data() + std::size_t(y) * std::size_t(w);
        const int* above = sums.data() + std::size_t(y) * stride + 1;
        int* here = sums.data() + std::size_t(y + 1) * stride + 1;
        int rowInk = 0;
        for (int x = 0; x < w; ++x) {
            // The running count of this row plus the total above it gives the sum for the
            // rectangle ending at this pixel.
            rowInk += line[x] >= kInkCoverage ? 1 : 0;
            here[x] = above[x] + rowInk;
        }
        if (rowInk > 0) {
            int first = 0;
            // Both scans need no bounds check, because rowInk > 0 proves that the row holds an ink
            // pixel to stop at.
            while (line[first] < kInkCoverage)
                ++first;
            int last = w - 1;
            while (line[last] < kInkCoverage)
                --last;
            left = std::min(left, first);
            right = std::max(right, last);
            top = std::min(top, y);
            bottom = y;
        }
    }
    if (bottom < 0)
        return false;
    const int bw = right - left + 1;
    const int bh = bottom - top + 1;
    // The smaller ratio fits both sides. An ink box 24 wide and 96 high gives s = 48 / 96 = 0.5,
    // so 12 by 48 cells, placed from column 26 and row 8.
    const float s = std::min(float(kRasterCells) / float(bh), float(kRasterCells) / float(bw));
    const int ow = std::max(1, int(std::round(float(bw) * s)));
    const int oh = std::max(1, int(std::round(float(bh) * s)));
    const int ox = (64 - ow) / 2;
    const int oy = (64 - oh) / 2;

    // Source pixels [from, to) of each output column and row.
    auto spans = [s](int count, int first, int last, std::array<std::pair<int, int>, 64>& out) {
        for (int i = 0; i < count && i < 64; ++i) {
            int from = std::min(first + int(std::floor(float(i) / s)), last);
            int to = std::min(first + int(std::floor(float(i + 1) / s)), last);
            // When small ink is enlarged, neighbouring cells can fall on the same source pixel:
            // with s = 2, cells 0 and 1 both start at pixel 0. Each span is kept at least one
            // pixel wide, so a block is never empty.
            if (to <= from)
                to = from + 1;
            out[std::size_t(i)] = {from, to};
        }
    };
    std::array<std::pair<int, int>, 64> columns{};
    std::array<std::pair<int, int>, 64> rows{};
    spans(ow, left, right, columns);
    spans(oh, top, bottom, rows);
    bool any = false;
    for (int y = 0; y < oh && oy + y < 64; ++y) {
        const auto [y0, y1] = rows[std::size_t(y)];
        for (int x = 0; x < ow && ox + x < 64; ++x) {
            const auto [x0, x1] = columns[std::size_t(x)];
            // Takes the large rectangle, removes the parts to the left and above, and adds back
            // the corner that was removed twice.
            const long ink = long(sumAt(x1, y1)) - sumAt(x0, y1) - sumAt(x1, y0) + sumAt(x0, y0);
            const long total = long(y1 - y0) * long(x1 - x0);
            // Integer form of the 35 % rule: in a block of 4 pixels, 2 ink pixels pass (200 >=
            // 140) and 1 does not (100 < 140).
            if (ink * 100 >= total * 35) {
                // Bits are only added, so the caller must hand in 64 cleared rows. Column 0 is bit
                // 63, so column 26 sets bit 37.
                out[std::size_t(oy + y)] |= 1ull << (63 - (ox + x));
                any = true;
            }
        }
    }
    return any;
}

}  // namespace

GlyphRenderer::~GlyphRenderer()
{
    // The face belongs to the library, so it is closed first; FT_Done_FreeType would otherwise
    // destroy it and leave a stale pointer to release.
    dropCachedFace();
    if (m_library)
        FT_Done_FreeType(m_library);
}

void GlyphRenderer::dropCachedFace()
{
    if (m_cachedFace)
        FT_Done_Face(m_cachedFace);
    m_cachedFace = nullptr;
    m_hasCachedFace = false;
    m_cachedPath.clear();
}

bool initGlyphRenderer(GlyphRenderer& renderer)
{
    // A second call keeps the library already open, since replacing it would strand the cached
    // face.
    if (renderer.m_library)
        return true;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    renderer.m_library = library;
    return true;
}

FT_Face createFontFaceWithWeight(GlyphRenderer& renderer, const std::string& path, float wght)
{
    if (!renderer.ready() || path.empty())
        return nullptr;
    FT_Face face = openStreamedFace(renderer.library(), QString::fromStdString(path));
    if (!face)
        return nullptr;
    if (FT_HAS_MULTIPLE_MASTERS(face)) {
        FT_MM_Var* axes = nullptr;
        if (FT_Get_MM_Var(face, &axes) == 0 && axes) {
            // FreeType takes the coordinates by position, so the list covers the axes in order,
            // each starting at its default, and only the weight is replaced.
            std::vector<FT_Fixed> coords(axes->num_axis);
            for (FT_UInt i = 0; i < axes->num_axis; ++i) {
                const FT_Var_Axis& axis = axes->axis[i];
                coords[i] = axis.def;
                if (axis.tag == FT_MAKE_TAG('w', 'g', 'h', 't')) {
                    // Design coordinates are 16.16 fixed point: weight 700 becomes 45875200. On an
                    // axis from 100 to 900, a request for 950 ends at 900.
                    const FT_Fixed wanted = FT_Fixed(double(wght) * 65536.0);
                    // std::clamp requires the lower bound first, and taking min and max of the two
                    // limits ensures that whatever order the font states them in.
                    coords[i] = std::clamp(wanted, std::min(axis.minimum, axis.maximum),
                                           std::max(axis.minimum, axis.maximum));
                }
            }
            if (!coords.empty())
                FT_Set_Var_Design_Coordinates(face, FT_UInt(coords.size()), coords.data());
            FT_Done_MM_Var(renderer.library(), axes);
        }
    }
    return face;
}

bool rasterizeGlyphRun(GlyphRenderer& renderer, FT_Face face, FT_UInt glyphIndex, std::vector<uint64_t>& out)
{
    // Comes before the checks so that each failure leaves 64 empty rows, and because normaliseInk
    // only sets bits.
    out.assign(64, 0);
    if (!renderer.ready() || !face || !setEmSize(face))
        return false;
    Coverage canvas;
    std::vector<GlyphHandle> outlines = loadOutlines(face, glyphIndex);
    if (!outlines.empty()) {
        if (!drawOutlines(renderer.library(), outlines, canvas))
            return false;
    } else {
        // No outline: a strike of a bitmap or colour font.
        if (face->num_fixed_sizes <= 0)
            return false;
        // setEmSize chose an em size for a scalable face, so a strike has to be selected here. A
        // bitmap-only face already has its strike. The next call to setEmSize compares the metrics
        // and sets the em size again if the strike changed them.
        if (FT_IS_SCALABLE(face)) {
            // Strikes of an outline font are chosen by size like a bitmap font's.
            int best = 0;
            long bestDistance = -1;
            for (int i = 0; i < face->num_fixed_sizes; ++i) {
                const long distance = std::labs(face->available_sizes[i].y_ppem / 64 - kEmPixels);
                if (bestDistance < 0 || distance < bestDistance) {
                    best = i;
                    bestDistance = distance;
                }
            }
            if (FT_Select_Size(face, best) != 0)
                return false;
        }
        if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_COLOR) != 0)
            return false;
        // A glyph that did not load as a bitmap is rendered into one in the slot, so that
        // copyBitmapGlyph has pixels to read.
        if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP
            && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return false;
        if (!copyBitmapGlyph(renderer.library(), face->glyph, canvas))
            return false;
    }
    return normaliseInk(canvas, out);
}

bool renderCandidateGlyph(GlyphRenderer& renderer, const FontInfo& font, int32_t codePoint,
                          std::vector<uint64_t>& out, float wght)
{
    if (!renderer.ready() || font.filePath.empty() || codePoint == 0)
        return false;
    // Path and weight together identify the cached face, since a variable font is set to its
    // weight when it is opened. Alternating between two weights of one file therefore reopens it
    // each time.
    if (!renderer.m_hasCachedFace || renderer.m_cachedPath != font.filePath || renderer.m_cachedWeight != wght) {
        renderer.dropCachedFace();
        renderer.m_cachedFace = createFontFaceWithWeight(renderer, font.filePath, wght);
        renderer.m_cachedPath = font.filePath;
        renderer.m_cachedWeight = wght;
        // Set even when the face is null, so a file that did not open is not tried again for each
        // further glyph at the same weight.
        renderer.m_hasCachedFace = true;
    }
    FT_Face face = renderer.m_cachedFace;
    if (!face)
        return false;
    // Going through uint32_t keeps a negative code point from being sign-extended where FT_ULong
    // has 64 bits.
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, FT_ULong(uint32_t(codePoint)));
    // Index 0 is the font's missing-glyph shape; drawing it would compare a placeholder with the
    // target.
    if (glyphIndex == 0)
        return false;
    return rasterizeGlyphRun(renderer, face, glyphIndex, out);
}

}  // namespace Kernova
