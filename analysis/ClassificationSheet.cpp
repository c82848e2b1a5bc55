#include "analysis/ClassificationSheet.h"

#include "platform/AsciiText.h"
#include "render/FaceFile.h"

#include <QString>

#include FT_OUTLINE_H
#include FT_PARAMETER_TAGS_H

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace Kernova {

namespace {

constexpr int kPixelSize = 38;
constexpr int kLargestSide = 48;     // a bitmap larger than this is drawn smaller
constexpr float kScaledSide = 1748.0f;  // 38 × 46: the larger side then comes out near 46 pixels
constexpr int kSmallestSize = 12;
constexpr int kProbeLimit = 300;
constexpr unsigned kLargestStrike = 2048;

struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FaceHandle = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

// The pixel size; a face of bitmap strikes only takes its nearest strike.
bool setPixelSize(FT_Face face, int pixels)
{
    if (FT_IS_SCALABLE(face) || face->num_fixed_sizes <= 0)
        return FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) == 0;
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        const long ppem = (face->available_sizes[i].y_ppem + 32) >> 6;
        const long distance = std::labs(ppem - pixels);
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return FT_Select_Size(face, best) == 0;
}

FaceHandle outlineFaceOf(FT_Library library, FT_Face face)
{
    if (!FT_HAS_SBIX(face) || FT_IS_SCALABLE(face) || !face->stream || !face->stream->base)
        return nullptr;
    FT_Parameter ignoreSbix{FT_PARAM_TAG_IGNORE_SBIX, nullptr};
    FT_Open_Args args{};
    args.flags = FT_OPEN_MEMORY | FT_OPEN_PARAMS;
    args.memory_base = face->stream->base;
    args.memory_size = FT_Long(face->stream->size);
    args.num_params = 1;
    args.params = &ignoreSbix;
    FT_Face second = nullptr;
    if (FT_Open_Face(library, &args, 0, &second) != 0)
        return nullptr;
    FaceHandle handle(second);
    if (!FT_IS_SCALABLE(second))
        return nullptr;
    return handle;
}

bool hasGlyph(FT_Face face, FT_ULong ch) { return FT_Get_Char_Index(face, ch) != 0; }

void chooseCharmap(FT_Face face)
{
    if (face->charmap && (hasGlyph(face, 'A') || hasGlyph(face, 'a') || hasGlyph(face, '1')))
        return;
    for (const FT_Encoding encoding : {FT_ENCODING_UNICODE, FT_ENCODING_MS_SYMBOL, FT_ENCODING_APPLE_ROMAN})
        for (int i = 0; i < face->num_charmaps; ++i)
            if (face->charmaps[i]->encoding == encoding)
                if (FT_Select_Charmap(face, encoding) == 0)
                    return;
    if (face->num_charmaps > 0)
        FT_Set_Charmap(face, face->charmaps[0]);
}

bool testMonospace(FT_Face face)
{
    const FT_UInt i = FT_Get_Char_Index(face, 'i');
    const FT_UInt w = FT_Get_Char_Index(face, 'w');
    const FT_UInt m = FT_Get_Char_Index(face, 'm');
    if (!i || !w || !m || !setPixelSize(face, kPixelSize))
        return false;
    FT_Pos advance[3] = {};
    const FT_UInt glyphs[3] = {i, w, m};
    for (int n = 0; n < 3; ++n) {
        if (FT_Load_Glyph(face, glyphs[n], FT_LOAD_DEFAULT) != 0)
            return false;
        advance[n] = face->glyph->advance.x;
    }
    return advance[0] > 0 && std::labs(advance[0] - advance[1]) <= 64 && std::labs(advance[1] - advance[2]) <= 64;
}

std::array<FT_UInt, 16> latinGlyphs(FT_Face face)
{
    FT_UInt fallback = FT_Get_Char_Index(face, 'A');
    if (!fallback)
        fallback = FT_Get_Char_Index(face, 'a');
    if (!fallback)
        fallback = FT_Get_Char_Index(face, 'R');
    std::array<FT_UInt, 16> glyphs{};
    for (int j = 0; j < 16; ++j) {
        const unsigned char ch = static_cast<unsigned char>(kClassificationSampleText[j]);
        FT_UInt g = FT_Get_Char_Index(face, ch);
        if (!g && ch >= 'a' && ch <= 'z')
            g = FT_Get_Char_Index(face, FT_ULong(std::toupper(ch)));
        if (!g && ch >= 'A' && ch <= 'Z')
            g = FT_Get_Char_Index(face, FT_ULong(Text::lowerAscii(ch)));
        glyphs[std::size_t(j)] = g ? g : fallback;
    }
    return glyphs;
}

// The first sixteen glyphs from index 1 that load with some width; false when none does.
bool probedGlyphs(FT_Face face, std::array<FT_UInt, 16>& glyphs)
{
    int kept = 0;
    const long limit = std::min<long>(face->num_glyphs, kProbeLimit);
    for (long g = 1; g < limit && kept < 16; ++g) {
        if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_DEFAULT) == 0 && face->glyph->metrics.width >= 1)
            glyphs[std::size_t(kept++)] = FT_UInt(g);
    }
    if (kept == 0)
        return false;
    for (int j = kept; j < 16; ++j)
        glyphs[std::size_t(j)] = glyphs[0];
    return true;
}

// Pixel width and height of the loaded outline's box, as a render would
// cover it; computed in 64 bits so a huge outline cannot overflow.
void outlineBox(FT_GlyphSlot slot, int64_t& width, int64_t& height)
{
    FT_BBox box{};
    FT_Outline_Get_CBox(&slot->outline, &box);
    const auto floorPixel = [](int64_t v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); };
    const auto ceilPixel = [&](int64_t v) { return -floorPixel(-v); };
    width = ceilPixel(box.xMax) - floorPixel(box.xMin);
    height = ceilPixel(box.yMax) - floorPixel(box.yMin);
}

// Loads the glyph and renders it to coverage at the current size. An outline
// larger than the sheet is not rendered at all (false).
bool renderGlyph(FT_Face face, FT_UInt glyph, std::vector<uint8_t>& coverage, int& width, int& rows)
{
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        int64_t w = 0, h = 0;
        outlineBox(slot, w, h);
        if (w > kSheetSide || h > kSheetSide)
            return false;
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    if (slot->bitmap.width == 0 || slot->bitmap.rows == 0 || !slot->bitmap.buffer)
        return false;
    // A strike's bitmap comes as the font stores it; one far larger than the
    // sheet is refused rather than copied.
    if (slot->bitmap.width > kLargestStrike || slot->bitmap.rows > kLargestStrike)
        return false;
    if (!bitmapCoverage(slot->bitmap, coverage))
        return false;
    width = int(slot->bitmap.width);
    rows = int(slot->bitmap.rows);
    return true;
}

// Shrinks a coverage bitmap by `factor` (below 1), averaging the source
// pixels that fall into each new pixel.
void scaleCoverage(std::vector<uint8_t>& coverage, int& width, int& rows, double factor)
{
    const int newWidth = std::max(1, int(width * factor + 0.5));
    const int newRows = std::max(1, int(rows * factor + 0.5));
    std::vector<uint32_t> sum(std::size_t(newWidth) * newRows, 0), count(sum.size(), 0);
    for (int r = 0; r < rows; ++r) {
        const int y = std::min(newRows - 1, int(r * factor));
        for (int c = 0; c < width; ++c) {
            const std::size_t i = std::size_t(y) * newWidth + std::size_t(std::min(newWidth - 1, int(c * factor)));
            sum[i] += coverage[std::size_t(r) * width + c];
            ++count[i];
        }
    }
    coverage.assign(sum.size(), 0);
    for (std::size_t i = 0; i < sum.size(); ++i)
        coverage[i] = count[i] ? uint8_t(sum[i] / count[i]) : 0;
    width = newWidth;
    rows = newRows;
}

// The size that brings the larger side of a glyph near 46 pixels (at least 12).
int reducedSize(int64_t largerSide)
{
    const int s = int(kScaledSide / float(largerSide));
    return std::max(s, kSmallestSize);
}

// Renders one cell's glyph; a glyph larger than 48 pixels at 38 is drawn at
// the reduced size. An outline's box decides this before anything is
// rendered, so a huge outline never becomes a huge bitmap.
bool renderCellGlyph(FT_Face face, FT_UInt glyph, std::vector<uint8_t>& coverage, int& width, int& rows)
{
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0)
        return false;
    int64_t larger = 0;
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        int64_t w = 0, h = 0;
        outlineBox(face->glyph, w, h);
        larger = std::max(w, h);
    }
    if (larger <= kLargestSide) {
        if (!renderGlyph(face, glyph, coverage, width, rows))
            return false;
        if (width <= kLargestSide && rows <= kLargestSide)
            return true;
        larger = std::max(width, rows);  // a bitmap strike, or rounding past the outline's box
    }
    const int size = reducedSize(larger);
    bool ok = false;
    if (setPixelSize(face, size))
        ok = renderGlyph(face, glyph, coverage, width, rows);
    setPixelSize(face, kPixelSize);
    if (ok && !FT_IS_SCALABLE(face)) {
        // Strikes come in few sizes (a colour emoji font has one of 109
        // pixels): what the nearest strike leaves too large is scaled down
        // to the size an outline would have had.
        const double target = double(larger) * size / kPixelSize;
        const int side = std::max(width, rows);
        if (side > target)
            scaleCoverage(coverage, width, rows, target / side);
    }
    return ok;
}

void drawCell(std::vector<uint8_t>& sheet, int cell, const std::vector<uint8_t>& coverage, int width, int rows)
{
    // Centred by the bitmap's own box; bearings and baseline play no part.
    const int x0 = kSheetCell * (cell % 4) + (kSheetCell - width) / 2;
    const int y0 = kSheetCell * (cell / 4) + (kSheetCell - rows) / 2;
    for (int r = 0; r < rows; ++r) {
        const int y = y0 + r;
        if (y < 0 || y >= kSheetSide)
            continue;
        for (int c = 0; c < width; ++c) {
            const int x = x0 + c;
            const int level = coverage[std::size_t(r) * std::size_t(width) + std::size_t(c)];
            if (level == 0 || x < 0 || x >= kSheetSide)
                continue;
            uint8_t& pixel = sheet[std::size_t(y) * kSheetSide + std::size_t(x)];
            const int n = pixel;
            pixel = uint8_t(std::clamp(n - level * n / 255, 0, 255));
        }
    }
}

}  // namespace

bool bitmapCoverage(const FT_Bitmap& bitmap, std::vector<uint8_t>& coverage)
{
    const unsigned width = bitmap.width, rows = bitmap.rows;
    if (width == 0 || rows == 0 || !bitmap.buffer)
        return false;
    const long pitch = bitmap.pitch;
    const unsigned long stride = static_cast<unsigned long>(std::labs(pitch));
    // Bytes one row needs in each mode; a pitch shorter than that is corrupt.
    unsigned long needed = 0;
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        needed = (width + 7) / 8;
        break;
    case FT_PIXEL_MODE_GRAY2:
        needed = (width + 3) / 4;
        break;
    case FT_PIXEL_MODE_GRAY4:
        needed = (width + 1) / 2;
        break;
    case FT_PIXEL_MODE_GRAY:
        needed = width;
        break;
    case FT_PIXEL_MODE_BGRA:
        needed = 4ul * width;
        break;
    default:
        return false;
    }
    if (stride < needed)
        return false;
    coverage.assign(std::size_t(width) * rows, 0);
    // A negative pitch means the rows run upwards: the top row is the last in memory.
    const unsigned char* top = pitch < 0 ? bitmap.buffer + stride * (rows - 1) : bitmap.buffer;
    const int grays = bitmap.num_grays > 1 ? bitmap.num_grays : 256;
    for (unsigned r = 0; r < rows; ++r) {
        const unsigned char* row = top + long(r) * pitch;
        uint8_t* out = coverage.data() + std::size_t(r) * width;
        for (unsigned c = 0; c < width; ++c) {
            switch (bitmap.pixel_mode) {
            case FT_PIXEL_MODE_MONO:
                out[c] = (row[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
                break;
            case FT_PIXEL_MODE_GRAY2:
                out[c] = uint8_t(((row[c >> 2] >> (6 - 2 * (c & 3))) & 3) * 255 / 3);
                break;
            case FT_PIXEL_MODE_GRAY4:
                out[c] = uint8_t(((row[c >> 1] >> (4 - 4 * (c & 1))) & 15) * 255 / 15);
                break;
            case FT_PIXEL_MODE_GRAY:
                out[c] = grays == 256 ? row[c] : uint8_t(std::min(255, row[c] * 255 / (grays - 1)));
                break;
            default:  // BGRA: the alpha says how much of the pixel is covered
                out[c] = row[4 * c + 3];
                break;
            }
        }
    }
    return true;
}

bool renderClassificationSheet(FT_Library library, const std::string& path, std::vector<uint8_t>& sheet,
                               bool& hasLatinLetters, bool& monospaceByAdvance)
{
    hasLatinLetters = false;
    monospaceByAdvance = false;
    if (!library || path.empty())
        return false;
    const FaceHandle face(openStreamedFace(library, QString::fromUtf8(path.data(), qsizetype(path.size()))));
    if (!face)
        return false;
    // FreeType takes a font with an 'sbix' table for strikes only, even when
    // it has outlines, and its strikes may hold nothing for a letter. Such a
    // font is drawn from its outlines when it has them: a second face over
    // the same bytes (held by the first, which outlives it) ignores 'sbix'.
    const FaceHandle outlines = outlineFaceOf(library, face.get());
    FT_Face f = outlines ? outlines.get() : face.get();
    chooseCharmap(f);
    monospaceByAdvance = testMonospace(f);
    hasLatinLetters = hasGlyph(f, 'A') || hasGlyph(f, 'a') || hasGlyph(f, 'R') || hasGlyph(f, 'e');

    std::array<FT_UInt, 16> glyphs{};
    if (hasLatinLetters) {
        glyphs = latinGlyphs(f);
    } else {
        // A face of bitmap strikes has no size until one is chosen, and every
        // glyph would load without a width.
        if (!FT_IS_SCALABLE(f))
            setPixelSize(f, kPixelSize);
        if (!probedGlyphs(f, glyphs))
            return false;
    }

    sheet.assign(std::size_t(kSheetSide) * kSheetSide, 255);
    setPixelSize(f, kPixelSize);
    std::vector<uint8_t> coverage;
    for (int j = 0; j < 16; ++j) {
        if (glyphs[std::size_t(j)] == 0)
            continue;
        int width = 0, rows = 0;
        if (renderCellGlyph(f, glyphs[std::size_t(j)], coverage, width, rows))
            drawCell(sheet, j, coverage, width, rows);
    }
    return true;
}

}  // namespace Kernova
