/*
 * Turns text set in a font file into one vector path, with variable axes applied, without
 * installing the font in Qt. The outline call opens the file as a FreeType face, sets axes and
 * then size, wraps and shapes the text through HarfBuzz, and adds each glyph's outline at its
 * place in the rectangle. The axis settings it takes can come from the query parser, and a
 * separate check tells whether such settings move the font off its defaults. Both calls open the
 * file afresh and keep no face afterwards; just the FreeType library stays, one per thread.
 */
#include "print/OutlineText.h"

#include "render/TextShaping.h"
#include "fontfile/RegularFile.h"
#include "fontfile/FontFileParser.h"

#include <QFile>
#include <QStringList>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include <hb-ft.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Kernova {

// Reads "wght=700,wdth:85" as wght 700 and wdth 85. A part with no separator, nothing before it,
// or a tag longer than four characters is dropped.
AxisSettings parseAxisQuery(const QString& query)
{
    AxisSettings out;
    const QStringList parts = query.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        qsizetype sep = part.indexOf(QLatin1Char('='));
        if (sep < 0)
            sep = part.indexOf(QLatin1Char(':'));
        if (sep <= 0)
            continue;
        const QString tag = part.left(sep).trimmed();
        if (tag.isEmpty() || tag.size() > 4)
            continue;
        bool ok = false;
        const float value = part.mid(sep + 1).trimmed().toFloat(&ok);
        // A value that is not a number is kept as 0, which applyAxes then clamps into the axis
        // range.
        out.append({tag, ok ? value : 0.0f});
    }
    return out;
}

namespace {

struct FtLibrary {
    FT_Library lib = nullptr;
    FtLibrary() { FT_Init_FreeType(&lib); }
    ~FtLibrary()
    {
        if (lib)
            FT_Done_FreeType(lib);
    }
};

// FreeType needs locking when threads open or close faces on a shared library, so each thread has
// its own. A face must therefore be closed on the thread that opened it.
FT_Library threadLibrary()
{
    thread_local FtLibrary library;
    return library.lib;
}

struct FaceDeleter {
    void operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

struct HbFontDeleter {
    void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};

// Packs a tag as OpenType does, first character in the highest byte: "wght" gives 0x77676874.
// Shorter tags are padded with spaces, so they match the font's own padded form.
uint32_t tagNumber(const QString& tag)
{
    QByteArray bytes = tag.toLatin1();
    while (bytes.size() < 4)
        bytes.append(' ');
    return (uint32_t(uint8_t(bytes[0])) << 24) | (uint32_t(uint8_t(bytes[1])) << 16)
           | (uint32_t(uint8_t(bytes[2])) << 8) | uint32_t(uint8_t(bytes[3]));
}

// The file's bytes stay alive with the face (FreeType reads them lazily).
struct LoadedFace {
    // Declared before the face so that it is destroyed after it; members go in reverse order.
    QByteArray data;
    FacePtr face;
};

bool openFace(const QString& path, LoadedFace& out)
{
    const auto bytes = readRegularFile(QFile::encodeName(path).toStdString(), kMaxFontFileBytes);
    if (!bytes || bytes->empty())
        return false;
    out.data = QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    FT_Face face = nullptr;
    // Index 0 takes the first font of a collection file.
    if (FT_New_Memory_Face(threadLibrary(), reinterpret_cast<const FT_Byte*>(out.data.constData()),
                           FT_Long(out.data.size()), 0, &face)
        != 0)
        return false;
    out.face.reset(face);
    return true;
}

// Sets the named axes; returns whether any moved from its default.
bool applyAxes(FT_Face face, const AxisSettings& axes, bool apply)
{
    if (!FT_HAS_MULTIPLE_MASTERS(face))
        return false;
    FT_MM_Var* mm = nullptr;
    if (FT_Get_MM_Var(face, &mm) != 0 || !mm)
        return false;
    std::vector<FT_Fixed> coords(mm->num_axis);
    bool differs = false;
    for (FT_UInt i = 0; i < mm->num_axis; ++i) {
        const FT_Var_Axis& axis = mm->axis[i];
        // An axis that no setting names keeps its default, since FreeType is handed a coordinate
        // for every axis.
        coords[i] = axis.def;
        for (const auto& setting : axes) {
            if (tagNumber(setting.first) != axis.tag)
                continue;
            // Axis limits are 16.16 fixed point, hence 65536. On an axis from 100 to 900, a
            // request for 1200 becomes 900.
            const double v = std::clamp(double(setting.second), axis.minimum / 65536.0, axis.maximum / 65536.0);
            coords[i] = FT_Fixed(std::lround(v * 65536.0));
            if (std::abs(coords[i] - axis.def) > 65)  // more than 0.001 of a unit
                differs = true;
        }
    }
    if (apply)
        FT_Set_Var_Design_Coordinates(face, mm->num_axis, coords.data());
    FT_Done_MM_Var(threadLibrary(), mm);
    return differs;
}

// Gives the outline relative to the glyph's origin, or an empty path when loading fails or the
// glyph has no outline. Coordinates come in 64ths and are negated vertically, because font y grows
// upwards and painter y downwards.
QPainterPath glyphOutline(FT_Face face, FT_UInt glyph)
{
    QPainterPath path;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0
        || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return path;
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* user) {
        auto* p = static_cast<QPainterPath*>(user);
        // FreeType reports no end of contour, so each new one closes the last; the final contour
        // is closed after the decomposition.
        p->closeSubpath();
        p->moveTo(to->x / 64.0, -to->y / 64.0);
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        static_cast<QPainterPath*>(user)->lineTo(to->x / 64.0, -to->y / 64.0);
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
        static_cast<QPainterPath*>(user)->quadTo(c->x / 64.0, -c->y / 64.0, to->x / 64.0, -to->y / 64.0);
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        static_cast<QPainterPath*>(user)->cubicTo(c1->x / 64.0, -c1->y / 64.0, c2->x / 64.0, -c2->y / 64.0,
                                                  to->x / 64.0, -to->y / 64.0);
        return 0;
    };
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &path);
    path.closeSubpath();
    return path;
}

struct Line {
    QString text;
    std::vector<ShapedGlyph> glyphs;
    int width = 0;
};

Line shapeLine(hb_font_t* font, const QString& text)
{
    Line line;
    line.text = text;
    if (!text.isEmpty())
        shapeText(text, font, false, line.glyphs, line.width);
    return line;
}

// Greedy word wrapping at spaces, as a text layout does for plain text.
std::vector<Line> layoutLines(hb_font_t* font, const QString& text, double maxWidth, bool wrap)
{
    std::vector<Line> lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        if (!wrap) {
            lines.push_back(shapeLine(font, paragraph));
            continue;
        }
        // Empty parts are kept, so a run of spaces inside a line survives.
        const QStringList words = paragraph.split(QLatin1Char(' '));
        QString current;
        for (const QString& word : words) {
            const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            // The whole candidate is shaped again because kerning and ligatures can change its
            // width. If "aaa bbb" fits and "aaa bbb ccc" does not, the first two words form a line
            // and "ccc" starts the next. A single word wider than the limit stays whole and
            // overflows.
            if (!current.isEmpty() && shapeLine(font, candidate).width > maxWidth) {
                lines.push_back(shapeLine(font, current));
                current = word;
            } else {
                current = candidate;
            }
        }
        // Also runs for an empty paragraph, so a blank line keeps its height.
        lines.push_back(shapeLine(font, current));
    }
    return lines;
}

}  // namespace

bool axesDifferFromDefaults(const QString& fontPath, const AxisSettings& axes)
{
    if (axes.isEmpty())
        return false;
    LoadedFace loaded;
    if (!openFace(fontPath, loaded))
        return false;
    return applyAxes(loaded.face.get(), axes, false);
}

QPainterPath outlineTextPath(const QString& fontPath, const QString& text, double sizePt, const AxisSettings& axes,
                             const QRectF& rect, int flags)
{
    QPainterPath out;
    LoadedFace loaded;
    if (text.isEmpty() || sizePt <= 0 || !openFace(fontPath, loaded))
        return out;
    FT_Face face = loaded.face.get();
    applyAxes(face, axes, true);
    // At 72 dpi one pixel equals one point, so the path and the metrics below are in the units of
    // sizePt.
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(sizePt * 64.0)), 72, 72) != 0)
        return out;
    // Created after axes and size are set, so that shaping measures the same instance that is
    // drawn. It holds its own reference to the face.
    std::unique_ptr<hb_font_t, HbFontDeleter> font(hb_ft_font_create_referenced(face));
    hb_ft_font_changed(font.get());

    const std::vector<Line> lines = layoutLines(font.get(), text, rect.width(), (flags & Qt::TextWordWrap) != 0);
    const double ascent = face->size->metrics.ascender / 64.0;
    const double lineHeight = face->size->metrics.height / 64.0;
    // Three lines of 14 in a rectangle 100 high make a block of 42, which vertical centring starts
    // 29 below the top. A block taller than the rectangle sticks out; nothing is clipped.
    const double blockHeight = lineHeight * double(lines.size());
    double top = rect.top();
    if (flags & Qt::AlignVCenter)
        top = rect.top() + (rect.height() - blockHeight) / 2.0;
    else if (flags & Qt::AlignBottom)
        top = rect.bottom() - blockHeight;

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        double x = rect.left();
        if (flags & Qt::AlignHCenter)
            x = rect.left() + (rect.width() - line.width) / 2.0;
        else if (flags & Qt::AlignRight)
            x = rect.right() - line.width;
        const double baseline = top + ascent + lineHeight * double(i);
        for (const ShapedGlyph& g : line.glyphs) {
            QPainterPath glyph = glyphOutline(face, g.glyphIndex);
            if (!glyph.isEmpty())
                out.addPath(glyph.translated(x + g.x, baseline + g.y));
        }
    }
    return out;
}

}  // namespace Kernova
