/*
 * Turns one glyph of a sized FreeType face into an image with a pen offset, and lays such images
 * onto a target picture. Colour sources are tried first, in the order COLR version 1, COLR version
 * 0, SVG; what they cannot draw goes through FreeType's own renderer. The face's single glyph slot
 * is shared by all these steps, so drawing a layer overwrites the metrics of the glyph that was
 * asked for, and loading has to allow for that. Tables read from the font stay attached to the
 * face and live as long as it does. The face must have its size set before anything is drawn.
 */
#include "render/GlyphPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTransform>

#include FT_COLOR_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "fontfile/ByteReader.h"
#include "fontfile/SfntViews.h"
#include "render/SvgGlyphDocuments.h"
#include "render/SvgTableIndex.h"

namespace Kernova {

namespace {

constexpr double kFixed = 65536.0;
constexpr double kF2Dot14 = 16384.0;
// Paint graphs are walked at most this deep; deeper (or cyclic) graphs are
// cut off there instead of exhausting the stack.
constexpr int kMaxPaintDepth = 48;
// Colour glyph layers are never drawn larger than this many pixels a side.
constexpr int kMaxGlyphImageSide = 4096;

// Coordinates are copied as FreeType gives them, with y up and no scaling. An outline loaded with
// FT_LOAD_NO_SCALE therefore yields a path in font units.
QPainterPath outlinePath(const FT_Outline& outline)
{
    QPainterPath path;
    FT_Outline_Funcs funcs{};
    // FreeType announces a new contour only by its move, so the previous one is closed here and
    // the last one after the walk. Returning 0 tells the decomposer to go on.
    funcs.move_to = [](const FT_Vector* to, void* user) {
        auto* p = static_cast<QPainterPath*>(user);
        p->closeSubpath();
        p->moveTo(to->x, to->y);
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        static_cast<QPainterPath*>(user)->lineTo(to->x, to->y);
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
        static_cast<QPainterPath*>(user)->quadTo(c->x, c->y, to->x, to->y);
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        static_cast<QPainterPath*>(user)->cubicTo(c1->x, c1->y, c2->x, c2->y, to->x, to->y);
        return 0;
    };
    FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &path);
    path.closeSubpath();
    path.setFillRule((outline.flags & FT_OUTLINE_EVEN_ODD_FILL) ? Qt::OddEvenFill : Qt::WindingFill);
    return path;
}

QImage bitmapImage(const FT_Bitmap& bitmap, bool& colour);

// Loads a glyph and renders it unless its outline is larger than any glyph
// image may be: a hostile outline can claim a box of thousands of pixels,
// which FreeType would allocate and clear before drawing.
bool loadAndRender(FT_Face face, FT_UInt glyph, FT_Int32 flags)
{
    // The render flag is taken out so that the outline can be measured before any bitmap is
    // allocated for it.
    if (FT_Load_Glyph(face, glyph, flags & ~FT_LOAD_RENDER) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    // An embedded bitmap is already pixels after loading, so there is nothing left to render.
    if (slot->format == FT_GLYPH_FORMAT_BITMAP)
        return true;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box{};
        FT_Outline_Get_CBox(&slot->outline, &box);
        // Real glyphs, swashes included, stay within a few em.
        const long long ppem = face->size ? face->size->metrics.y_ppem : 0;
        // The box is in 26.6 units, hence the factor 64. At 20 ppem the limit is 16 * 20 = 320
        // pixels, or 20480 units; at 10 ppem the floor of 256 pixels applies, and from 256 ppem up
        // the cap of 4096 does.
        const long long limit = 64LL * std::min<long long>(kMaxGlyphImageSide, std::max<long long>(256, 16 * ppem));
        if ((long long)box.xMax - box.xMin > limit || (long long)box.yMax - box.yMin > limit)
            return false;
    }
    return FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0;
}

// What the painter keeps with a face, read once and released by FreeType's
// finalizer when the face goes: the COLR table, and whether FreeType may be
// asked for colour glyphs (its SVG reader trusts the table's index).
struct FaceColourTables {
    QByteArray colr;
    QByteArray svg;  // only when its document index is sound
    // Gates FT_LOAD_COLOR in renderGlyph. The COLR and SVG drawing in this file reads the stored
    // bytes instead and does not depend on FreeType's SVG reader.
    bool colourLoadSafe = true;
};

// The result belongs to the face, so callers must not keep it past FT_Done_Face. Null means the
// face's generic slot is taken by other code; COLR version 1 and SVG drawing are then skipped and
// colour loads are turned off.
const FaceColourTables* colourTablesOf(FT_Face face)
{
    static const FT_Generic_Finalizer finalize = [](void* object) {
        auto* f = static_cast<FT_Face>(object);
        delete static_cast<FaceColourTables*>(f->generic.data);
        f->generic.data = nullptr;
    };
    // The finalizer's address doubles as the ownership mark: data is cast to FaceColourTables only
    // when this very function was installed with it.
    if (face->generic.finalizer == finalize)
        return static_cast<const FaceColourTables*>(face->generic.data);
    if (face->generic.data || face->generic.finalizer)
        return nullptr;  // someone else's
    auto* tables = new FaceColourTables;
    // A zero length with a null buffer makes FreeType report the table's size; the second call
    // then reads that many bytes. Tables of 64 MiB or more count as absent, and a failed read
    // leaves the array empty.
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, FT_MAKE_TAG('C', 'O', 'L', 'R'), 0, nullptr, &length) == 0 && length > 0
        && length < (64u << 20)) {
        tables->colr.resize(qsizetype(length));
        if (FT_Load_Sfnt_Table(face, FT_MAKE_TAG('C', 'O', 'L', 'R'), 0,
                               reinterpret_cast<FT_Byte*>(tables->colr.data()), &length) != 0)
            tables->colr.clear();
    }
    // The index is judged before the SVG bytes are read, so a face with an unsound index keeps an
    // empty svg array and renderSvgGlyph turns it down.
    tables->colourLoadSafe = faceSvgIndexIsSound(face);
    FT_ULong svgLength = 0;
    if (tables->colourLoadSafe && FT_Load_Sfnt_Table(face, FT_MAKE_TAG('S', 'V', 'G', ' '), 0, nullptr, &svgLength) == 0
        && svgLength > 0 && svgLength < (64u << 20)) {
        tables->svg.resize(qsizetype(svgLength));
        if (FT_Load_Sfnt_Table(face, FT_MAKE_TAG('S', 'V', 'G', ' '), 0,
                               reinterpret_cast<FT_Byte*>(tables->svg.data()), &svgLength) != 0)
            tables->svg.clear();
    }
    face->generic.data = tables;
    face->generic.finalizer = finalize;
    return tables;
}

const QByteArray* colrTableOf(FT_Face face)
{
    const FaceColourTables* tables = colourTablesOf(face);
    return tables ? &tables->colr : nullptr;
}

// A bounds-checked view of a COLR version 1 table: the base glyph list, the
// layer list and the clip list. Every offset is checked against the table.
class ColrV1Table {
public:
    // The reader looks into the caller's bytes without copying them, so the array must outlive
    // this object. If the header has no version 1 part, the three offsets stay 0 and every lookup
    // answers with nothing.
    explicit ColrV1Table(const QByteArray& bytes)
        : m_r(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())))
    {
        const auto header = ColrHeader::from(m_r);
        const auto offsets = header ? header->version1() : std::nullopt;
        if (!offsets)
            return;
        m_baseList = offsets->baseGlyphListOffset;
        m_layerList = offsets->layerListOffset;
        m_clipList = offsets->clipListOffset;
    }

    const ByteReader& reader() const { return m_r; }

    // Offset of the glyph's root paint, or 0.
    uint64_t rootPaint(uint32_t glyph) const
    {
        if (!m_baseList)
            return 0;
        const uint32_t count = m_r.u32(m_baseList).value_or(0);
        // Binary search, which relies on the list being sorted by glyph as the format requires. An
        // unreadable record ends the search with 0.
        uint32_t lo = 0, hi = count;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            // A 4-byte count comes first, then records of 6 bytes: a 16-bit glyph and a 32-bit
            // offset from the start of the list. Record 2 is thus at list + 4 + 12.
            const uint64_t rec = uint64_t(m_baseList) + 4 + 6ull * mid;
            const auto gid = m_r.u16(rec);
            if (!gid)
                return 0;
            if (*gid < glyph)
                lo = mid + 1;
            else if (*gid > glyph)
                hi = mid;
            else
                return m_r.u32(rec + 2).value_or(0) ? uint64_t(m_baseList) + *m_r.u32(rec + 2) : 0;
        }
        return 0;
    }

    // Returns the table offset of a layer's paint, or 0 for an index past the list. The stored
    // offsets count from the start of the layer list, not of the table.
    uint64_t layerPaint(uint32_t index) const
    {
        if (!m_layerList || index >= m_r.u32(m_layerList).value_or(0))
            return 0;
        const auto off = m_r.u32(uint64_t(m_layerList) + 4 + 4ull * index);
        return off && *off ? uint64_t(m_layerList) + *off : 0;
    }

    // The glyph's clip box in font units, when the clip list has one.
    std::optional<QRectF> clipBox(uint32_t glyph) const
    {
        if (!m_clipList)
            return std::nullopt;
        const uint32_t count = m_r.u32(uint64_t(m_clipList) + 1).value_or(0);
        for (uint32_t i = 0; i < count && i < 65536; ++i) {
            // After a format byte and a 4-byte count, records take 7 bytes: first glyph, last
            // glyph and a 24-bit offset from the clip list. The first range holding the glyph
            // wins.
            const uint64_t rec = uint64_t(m_clipList) + 5 + 7ull * i;
            const auto start = m_r.u16(rec), end = m_r.u16(rec + 2);
            const auto off = offset24(rec + 4);
            if (!start || !end || !off)
                return std::nullopt;
            if (glyph < *start || glyph > *end)
                continue;
            const uint64_t box = uint64_t(m_clipList) + *off;
            // The box begins with its own format byte, so the four coordinates start at offset 1.
            // Normalising puts the corners in order even when the font stores them swapped.
            const auto x0 = m_r.i16(box + 1), y0 = m_r.i16(box + 3), x1 = m_r.i16(box + 5), y1 = m_r.i16(box + 7);
            if (!x0 || !y0 || !x1 || !y1)
                return std::nullopt;
            return QRectF(QPointF(*x0, *y0), QPointF(*x1, *y1)).normalized();
        }
        return std::nullopt;
    }

    // Big-endian 24-bit value; the bytes 01 02 03 give 0x010203. A single missing byte makes the
    // whole value absent.
    std::optional<uint32_t> offset24(uint64_t at) const
    {
        const auto a = m_r.u8(at), b = m_r.u8(at + 1), c = m_r.u8(at + 2);
        if (!a || !b || !c)
            return std::nullopt;
        return (uint32_t(*a) << 16) | (uint32_t(*b) << 8) | *c;
    }

private:
    ByteReader m_r;
    uint32_t m_baseList = 0, m_layerList = 0, m_clipList = 0;
};

// Draws a COLR version 1 paint graph with QPainter in font units (y up); the
// caller's transform maps font units to pixels. Variable paints are drawn at
// their default values.
class ColrV1Painter {
public:
    // Uses palette 0 of the face. Without one m_palette stays null and colourOf falls back to the
    // foreground.
    ColrV1Painter(FT_Face face, const ColrV1Table& table, QColor foreground)
        : m_face(face), m_table(table), m_r(table.reader()), m_foreground(foreground)
    {
        FT_Palette_Data data{};
        if (FT_Palette_Data_Get(face, &data) == 0 && data.num_palettes > 0)
            FT_Palette_Select(face, 0, &m_palette);
        m_paletteSize = data.num_palette_entries;
    }

    // Draws the paint at table offset `at` and recurses into its children. Unreadable or unknown
    // paints draw nothing, so a damaged branch is lost while its siblings still appear. Geometry
    // fields of the variable formats sit at the same offsets as in the plain ones, which is why
    // the two share a case.
    void paint(QPainter& painter, uint64_t at, int depth)
    {
        const auto format = m_r.u8(at);
        if (!format || depth > kMaxPaintDepth || ++m_visits > kMaxPaintVisits)
            return;
        switch (*format) {
        case 1: {  // PaintColrLayers
            const auto count = m_r.u8(at + 1);
            const auto first = m_r.u32(at + 2);
            if (!count || !first)
                return;
            // Layers are painted in list order, so later ones cover earlier ones. A layer without
            // a valid offset is passed over.
            for (uint32_t i = 0; i < *count; ++i)
                if (const uint64_t layer = m_table.layerPaint(*first + i))
                    paint(painter, layer, depth + 1);
            return;
        }
        case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9:
            // A fill has no shape of its own and relies on the clip in force. Font coordinates are
            // 16-bit, so a square reaching 100000 units each way covers them at unit scale.
            painter.fillRect(QRectF(-1e5, -1e5, 2e5, 2e5), brushAt(painter, at));
            return;
        case 10: {  // PaintGlyph
            const auto child = childAt(at, 1);
            const auto glyph = m_r.u16(at + 4);
            if (!child || !glyph)
                return;
            const QPainterPath path = glyphPath(*glyph);
            const auto childFormat = m_r.u8(*child);
            // A plain colour or gradient child can fill the outline directly. Other children have
            // to be drawn as a graph, with the outline as a clip that intersects those already
            // set.
            if (childFormat && *childFormat >= 2 && *childFormat <= 9) {
                painter.fillPath(path, brushAt(painter, *child));
            } else {
                painter.save();
                painter.setClipPath(path, Qt::IntersectClip);
                paint(painter, *child, depth + 1);
                painter.restore();
            }
            return;
        }
        case 11: {  // PaintColrGlyph
            const auto glyph = m_r.u16(at + 1);
            // The set holds the glyphs now being painted, not those painted before, so a glyph may
            // appear twice side by side but not inside itself.
            if (!glyph || m_active.count(*glyph))
                return;  // a glyph that paints itself
            if (const uint64_t root = m_table.rootPaint(*glyph)) {
                m_active.insert(*glyph);
                paint(painter, root, depth + 1);
                m_active.erase(*glyph);
            }
            return;
        }
        case 12: case 13: {  // PaintTransform
            const auto child = childAt(at, 1), affine = childAt(at, 4);
            if (!child || !affine)
                return;
            const auto f = [&](int i) { return m_r.i32(*affine + 4ull * i).value_or(0) / kFixed; };
            // The matrix is six 16.16 numbers, 24 bytes in all. Checking them together keeps a
            // cut-off matrix from being read as one with zeros at its end.
            if (!m_r.contains(*affine, 24))
                return;
            withTransform(painter, QTransform(f(0), f(1), f(2), f(3), f(4), f(5)), *child, depth);
            return;
        }
        case 14: case 15:  // PaintTranslate
            if (const auto child = childAt(at, 1))
                withTransform(painter, QTransform::fromTranslate(i16(at + 4), i16(at + 6)), *child, depth);
            return;
        case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23: {  // PaintScale*
            const auto child = childAt(at, 1);
            if (!child)
                return;
            // Formats 16 to 19 store two factors and 20 to 23 one, so the centre follows at offset
            // 8 or 6. Within both groups the upper two formats are the ones with a centre; format
            // 22, for example, reads its factor at 4 and its centre at 6.
            const bool uniform = *format >= 20;
            const bool centred = *format == 18 || *format == 19 || *format >= 22;
            const double sx = f2dot14(at + 4), sy = uniform ? sx : f2dot14(at + 6);
            const uint64_t centre = at + (uniform ? 6 : 8);
            withTransform(painter, around(QTransform::fromScale(sx, sy), centred, centre), *child, depth);
            return;
        }
        case 24: case 25: case 26: case 27: {  // PaintRotate
            const auto child = childAt(at, 1);
            if (!child)
                return;
            // An angle of 1.0 in F2DOT14 is half a turn, so 0.25 becomes 45 degrees. With y up
            // this turns counter-clockwise.
            const QTransform rotation = QTransform().rotate(f2dot14(at + 4) * 180.0);
            withTransform(painter, around(rotation, *format >= 26, at + 6), *child, depth);
            return;
        }
        case 28: case 29: case 30: case 31: {  // PaintSkew
            const auto child = childAt(at, 1);
            if (!child)
                return;
            // Angles are again in half turns, here as radians. The x skew enters with a minus sign
            // because a positive angle leans counter-clockwise, which moves points above the
            // baseline to the left.
            const QTransform skew(1, std::tan(f2dot14(at + 6) * M_PI), std::tan(-f2dot14(at + 4) * M_PI), 1, 0, 0);
            withTransform(painter, around(skew, *format >= 30, at + 8), *child, depth);
            return;
        }
        case 32: {  // PaintComposite
            const auto source = childAt(at, 1), backdrop = childAt(at, 5);
            const auto mode = m_r.u8(at + 4);
            if (source && backdrop && mode)
                composite(painter, *source, *mode, *backdrop, depth);
            return;
        }
        default:
            return;
        }
    }

private:
    // A paint may reference shared sub-graphs many times; this bounds the
    // total work of one glyph whatever the graph's shape.
    static constexpr int kMaxPaintVisits = 10000;

    double i16(uint64_t at) const { return m_r.i16(at).value_or(0); }
    double f2dot14(uint64_t at) const { return m_r.i16(at).value_or(0) / kF2Dot14; }

    // Child offsets count from the paint that holds them and are unsigned and non-zero, so this
    // kind of link only leads forward. Loops can arise only through PaintColrLayers and
    // PaintColrGlyph.
    std::optional<uint64_t> childAt(uint64_t paint, uint64_t field) const
    {
        const auto off = m_table.offset24(paint + field);
        if (!off || *off == 0 || !m_r.contains(paint + *off, 1))
            return std::nullopt;
        return paint + *off;
    }

    QTransform around(const QTransform& t, bool centred, uint64_t centreAt) const
    {
        if (!centred)
            return t;
        const double x = i16(centreAt), y = i16(centreAt + 2);
        // Qt multiplies left to right for points: move the centre to the origin, apply t, move
        // back.
        return QTransform::fromTranslate(-x, -y) * t * QTransform::fromTranslate(x, y);
    }

    // The new transform is applied to points before the one already set, so nested paints work
    // from the inside out. The save and restore pair keeps it from leaking to sibling paints.
    void withTransform(QPainter& painter, const QTransform& t, uint64_t child, int depth)
    {
        painter.save();
        painter.setTransform(t, true);
        paint(painter, child, depth + 1);
        painter.restore();
    }

    QColor colourOf(uint16_t paletteIndex, double alpha) const
    {
        QColor c;
        // Index 0xFFFF stands for the text colour by the format's rule, and an index past the
        // palette is treated the same way.
        if (paletteIndex == 0xFFFF || !m_palette || paletteIndex >= m_paletteSize)
            c = m_foreground;
        else {
            const FT_Color& p = m_palette[paletteIndex];
            c = QColor(p.red, p.green, p.blue, p.alpha);
        }
        // The paint's alpha multiplies the colour's own: half-transparent palette colour at 0.5
        // comes out at a quarter.
        c.setAlphaF(std::clamp(c.alphaF() * alpha, 0.0, 1.0));
        return c;
    }

    // Reads a colour line into g: an extend byte, a 16-bit count, then the stops. Unknown extend
    // values act as pad, and a line that runs out of the table keeps the stops read so far.
    void setStops(QGradient& g, uint64_t line, bool variable) const
    {
        const uint8_t extend = m_r.u8(line).value_or(0);
        g.setSpread(extend == 1 ? QGradient::RepeatSpread : extend == 2 ? QGradient::ReflectSpread : QGradient::PadSpread);
        const uint16_t count = m_r.u16(line + 1).value_or(0);
        // Variable stops carry 4 more bytes for a variation index. Only the stride changes, since
        // those bytes are not used.
        const uint64_t size = variable ? 10 : 6;
        QGradientStops stops;
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t stop = line + 3 + size * i;
            if (!m_r.contains(stop, size))
                break;
            // Positions are clamped because QGradient accepts only 0 to 1.
            stops.append({std::clamp(f2dot14(stop), 0.0, 1.0), colourOf(*m_r.u16(stop + 2), f2dot14(stop + 4))});
        }
        // colourAt depends on ascending positions, which the font need not provide.
        std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (!stops.isEmpty())
            g.setStops(stops);
    }

    // Makes the brush for formats 2 to 9, where odd numbers are the variable forms. The painter
    // matters only for sweep gradients, whose brush is tied to its current device and transform.
    QBrush brushAt(const QPainter& painter, uint64_t at) const
    {
        const uint8_t format = m_r.u8(at).value_or(0);
        const bool variable = (format & 1) != 0;
        switch (format) {
        case 2: case 3:
            return QBrush(colourOf(m_r.u16(at + 1).value_or(0xFFFF), f2dot14(at + 3)));
        case 4: case 5: {
            const auto line = childAt(at, 1);
            const QPointF p0(i16(at + 4), i16(at + 6)), p1(i16(at + 8), i16(at + 10)), p2(i16(at + 12), i16(at + 14));
            // The gradient runs from p0 along (p1 - p0) projected onto the
            // normal of (p2 - p0), so that p2 rotates it.
            QPointF end = p1;
            // With p0 (0, 0), p1 (100, 0) and p2 (100, 100) the normal is (100, -100), nn is 20000
            // and the dot product 10000. The end point is then half the normal, (50, -50).
            const QPointF d2 = p2 - p0, normal(d2.y(), -d2.x());
            const double nn = normal.x() * normal.x() + normal.y() * normal.y();
            // When p2 coincides with p0 there is no normal, and the test avoids dividing by zero.
            if (nn > 1e-9) {
                const QPointF d1 = p1 - p0;
                end = p0 + normal * ((d1.x() * normal.x() + d1.y() * normal.y()) / nn);
            }
            QLinearGradient g(p0, end);
            if (line)
                setStops(g, *line, variable);
            return QBrush(g);
        }
        case 6: case 7: {
            const auto line = childAt(at, 1);
            // The font stores the start circle first, but Qt takes the outer circle first and the
            // focal one second. Position 0 of the colour line belongs to the focal circle.
            QRadialGradient g(QPointF(i16(at + 10), i16(at + 12)), m_r.u16(at + 14).value_or(0),
                              QPointF(i16(at + 4), i16(at + 6)), m_r.u16(at + 8).value_or(0));
            if (line)
                setStops(g, *line, variable);
            return QBrush(g);
        }
        case 8: case 9: {
            const auto line = childAt(at, 1);
            if (!line)
                return QBrush();
            // The two angles are stored with a bias of one half turn, so that
            // 0 to 360 degrees fit the F2DOT14 range.
            return sweepBrush(painter, QPointF(i16(at + 4), i16(at + 6)), (f2dot14(at + 8) + 1.0) * 180.0,
                              (f2dot14(at + 10) + 1.0) * 180.0, *line, variable);
        }
        default:
            return QBrush();
        }
    }

    // The colour of a colour line at t (already extended), stops in order.
    static QColor colourAt(const QGradientStops& stops, double t)
    {
        // Expects at least one stop. Values before the first or after the last stop take the end
        // colours, which is what gives pad mode its effect in sweepBrush.
        if (t <= stops.front().first)
            return stops.front().second;
        for (int i = 1; i < stops.size(); ++i) {
            if (t > stops[i].first)
                continue;
            const auto& [t0, c0] = stops[i - 1];
            const auto& [t1, c1] = stops[i];
            // For stops at 0.2 and 0.6, t = 0.3 gives f = 0.25. Channels are mixed as straight
            // colour and premultiplied only when stored as pixels.
            const double f = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0;
            const auto mix = [f](double a, double b) { return a + (b - a) * f; };
            return QColor::fromRgbF(float(mix(c0.redF(), c1.redF())), float(mix(c0.greenF(), c1.greenF())),
                                    float(mix(c0.blueF(), c1.blueF())), float(mix(c0.alphaF(), c1.alphaF())));
        }
        return stops.back().second;
    }

    // A sweep gradient as the OpenType COLR table defines it: angles counter-
    // clockwise from the positive x axis of the font's (y-up) space, the
    // colour line's 0 at the start angle and 1 at the end angle, and the
    // line's extend mode (pad, repeat, reflect) for the angles outside. Drawn
    // as a picture of the device's pixels, since Qt's conical gradient knows
    // neither an end angle nor extend modes.
    QBrush sweepBrush(const QPainter& painter, QPointF centre, double startDegrees, double endDegrees,
                      uint64_t line, bool variable) const
    {
        // Never drawn with; it only lends setStops a place to put the sorted, clamped stops.
        QLinearGradient scratch;
        setStops(scratch, line, variable);
        const QGradientStops stops = scratch.stops();
        const uint8_t extend = m_r.u8(line).value_or(0);
        const QPaintDevice* device = painter.device();
        const QTransform toDevice = painter.transform();
        bool invertible = false;
        const QTransform toFont = toDevice.inverted(&invertible);
        // A transform that flattens the plane cannot be undone to find a pixel's angle, so an
        // empty brush is returned and nothing is painted.
        if (!device || !invertible || stops.isEmpty() || device->width() <= 0 || device->height() <= 0)
            return QBrush();
        QImage picture(device->width(), device->height(), QImage::Format_ARGB32_Premultiplied);
        const double span = endDegrees - startDegrees;
        for (int y = 0; y < picture.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                // Samples at the pixel's centre, taken back into font space, so that scale and
                // slant of the painter are part of the angle.
                const QPointF p = toFont.map(QPointF(x + 0.5, y + 0.5)) - centre;
                double angle = std::atan2(p.y(), p.x()) * 180.0 / M_PI;
                // atan2 answers from -180 to 180; the lower half is moved up so that angles run
                // from 0 to 360.
                if (angle < 0)
                    angle += 360.0;
                double t = std::abs(span) < 1e-9 ? (angle < startDegrees ? 0.0 : 1.0) : (angle - startDegrees) / span;
                // For a sweep from 90 to 270 degrees, a pixel at 45 has t = -0.25. Repeat makes
                // that 0.75, reflect makes it 0.25, and pad leaves it for colourAt to hold at the
                // first stop.
                if (extend == 1) {
                    t -= std::floor(t);
                } else if (extend == 2) {
                    t = std::fmod(std::abs(t), 2.0);
                    if (t > 1.0)
                        t = 2.0 - t;
                }
                row[x] = qPremultiply(colourAt(stops, t).rgba());
            }
        }
        QBrush brush(picture);
        // The picture lies on the device's pixels whatever the painter's transform.
        brush.setTransform(painter.transform().inverted());
        return brush;
    }

    // Loads unscaled, because the painter's transform does the scaling. This replaces the face's
    // current glyph. A glyph that is missing or has no outline gives an empty path.
    QPainterPath glyphPath(FT_UInt glyph)
    {
        if (FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0
            || m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return {};
        return outlinePath(m_face->glyph->outline);
    }

    // Draws both operands to transparent images the size of the device and combines them there.
    // Blending straight onto the painter would mix the operands with whatever had been drawn
    // before.
    void composite(QPainter& painter, uint64_t source, uint8_t mode, uint64_t backdrop, int depth)
    {
        QPaintDevice* device = painter.device();
        const QSize size(device->width(), device->height());
        QImage back(size, QImage::Format_ARGB32_Premultiplied);
        QImage front(size, QImage::Format_ARGB32_Premultiplied);
        back.fill(Qt::transparent);
        front.fill(Qt::transparent);
        // The images take over the painter's transform but not its clip, which takes effect when
        // the result is drawn back. Both go through paint on this same object, so they share its
        // visit count and active glyphs.
        for (auto [image, child] : {std::pair{&back, backdrop}, std::pair{&front, source}}) {
            QPainter p(image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(painter.transform());
            paint(p, child, depth + 1);
        }
        if (mode >= kFirstHslMode && mode <= kLastHslMode) {
            blendNonSeparable(back, front, mode);
        } else {
            QPainter p(&back);
            p.setCompositionMode(compositionMode(mode));
            p.drawImage(0, 0, front);
        }
        painter.save();
        // The result is already in device pixels, so the transform must not be applied a second
        // time.
        painter.resetTransform();
        painter.drawImage(0, 0, back);
        painter.restore();
    }

    // The composite modes hue, saturation, color and luminosity.
    static constexpr uint8_t kFirstHslMode = 24, kLastHslMode = 27;

    struct Rgb {
        double r, g, b;
    };
    static double lum(Rgb c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }
    static double sat(Rgb c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }
    // Brings channels outside 0 to 1 back by shrinking them towards the luminosity, which keeps it
    // unchanged. For (1.2, 0.4, 0.4) the luminosity is 0.64 and the factor 0.36 / 0.56, giving
    // about (1, 0.486, 0.486), still 0.64.
    static Rgb clipColour(Rgb c)
    {
        const double l = lum(c), n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
        const auto each = [&](double v) {
            if (n < 0 && l - n > 1e-12)
                v = l + (v - l) * l / (l - n);
            if (x > 1 && x - l > 1e-12)
                v = l + (v - l) * (1 - l) / (x - l);
            return v;
        };
        return {each(c.r), each(c.g), each(c.b)};
    }
    // The same shift on the three channels changes the luminosity by exactly d, but may leave the
    // range, hence the clipping.
    static Rgb setLum(Rgb c, double l)
    {
        const double d = l - lum(c);
        return clipColour({c.r + d, c.g + d, c.b + d});
    }
    static Rgb setSat(Rgb c, double s)
    {
        // The pointers refer to the local copy of c, so sorting them ranks the channels without
        // losing which is which.
        double* v[3] = {&c.r, &c.g, &c.b};
        std::sort(std::begin(v), std::end(v), [](double* a, double* b) { return *a < *b; });
        double& mn = *v[0];
        double& mid = *v[1];
        double& mx = *v[2];
        if (mx > mn) {
            // The order of assignments matters: mid needs the old maximum and minimum. With s =
            // 0.3, (0.2, 0.5, 0.8) becomes (0, 0.15, 0.3). A grey has no saturation to stretch and
            // becomes black.
            mid = (mid - mn) * s / (mx - mn);
            mx = s;
        } else {
            mid = mx = 0;
        }
        mn = 0;
        return c;
    }

    // Blends `front` over `back` with one of the non-separable modes of the
    // W3C compositing rules, which the COLR table uses: the blended colour
    // where both are present, source-over compositing around it.
    static void blendNonSeparable(QImage& back, const QImage& front, uint8_t mode)
    {
        for (int y = 0; y < back.height(); ++y) {
            auto* b = reinterpret_cast<QRgb*>(back.scanLine(y));
            const auto* f = reinterpret_cast<const QRgb*>(front.constScanLine(y));
            for (int x = 0; x < back.width(); ++x) {
                const double as = qAlpha(f[x]) / 255.0, ab = qAlpha(b[x]) / 255.0;
                // Where the source is empty the backdrop stays as it is, and the division by its
                // alpha below is avoided.
                if (as <= 0)
                    continue;
                // The formulas work on straight colour, so the premultiplied pixels are divided by
                // their alpha first.
                const Rgb cs{qRed(f[x]) / 255.0 / as, qGreen(f[x]) / 255.0 / as, qBlue(f[x]) / 255.0 / as};
                const Rgb cb = ab > 0 ? Rgb{qRed(b[x]) / 255.0 / ab, qGreen(b[x]) / 255.0 / ab, qBlue(b[x]) / 255.0 / ab}
                                      : Rgb{0, 0, 0};
                Rgb mixed{};
                switch (mode) {
                case 24: mixed = setLum(setSat(cs, sat(cb)), lum(cb)); break;  // hue
                case 25: mixed = setLum(setSat(cb, sat(cs)), lum(cb)); break;  // saturation
                case 26: mixed = setLum(cs, lum(cb)); break;                   // color
                default: mixed = setLum(cb, lum(cs)); break;                   // luminosity
                }
                const auto channel = [&](double s, double bk, double m) {
                    // Three areas add up: source alone, backdrop alone, and both, where the mixed
                    // colour counts. With both alphas at 0.5 each area weighs 0.25 and the total
                    // alpha is 0.75. The sum is already premultiplied, as the image format needs.
                    const double premultiplied = as * (1 - ab) * s + ab * (1 - as) * bk + as * ab * m;
                    return int(std::lround(std::clamp(premultiplied, 0.0, 1.0) * 255));
                };
                const double ao = as + ab - as * ab;
                b[x] = qRgba(channel(cs.r, cb.r, mixed.r), channel(cs.g, cb.g, mixed.g), channel(cs.b, cb.b, mixed.b),
                             int(std::lround(std::clamp(ao, 0.0, 1.0) * 255)));
            }
        }
    }

    // The table is indexed by the COLR mode number, so its order must not change. Modes 24 to 27
    // are handled in composite before this is called, and numbers above them fall back to
    // source-over.
    static QPainter::CompositionMode compositionMode(uint8_t m)
    {
        static const QPainter::CompositionMode modes[] = {
            QPainter::CompositionMode_Clear,           QPainter::CompositionMode_Source,
            QPainter::CompositionMode_Destination,     QPainter::CompositionMode_SourceOver,
            QPainter::CompositionMode_DestinationOver, QPainter::CompositionMode_SourceIn,
            QPainter::CompositionMode_DestinationIn,   QPainter::CompositionMode_SourceOut,
            QPainter::CompositionMode_DestinationOut,  QPainter::CompositionMode_SourceAtop,
            QPainter::CompositionMode_DestinationAtop, QPainter::CompositionMode_Xor,
            QPainter::CompositionMode_Plus,            QPainter::CompositionMode_Screen,
            QPainter::CompositionMode_Overlay,         QPainter::CompositionMode_Darken,
            QPainter::CompositionMode_Lighten,         QPainter::CompositionMode_ColorDodge,
            QPainter::CompositionMode_ColorBurn,       QPainter::CompositionMode_HardLight,
            QPainter::CompositionMode_SoftLight,       QPainter::CompositionMode_Difference,
            QPainter::CompositionMode_Exclusion,       QPainter::CompositionMode_Multiply,
        };
        return m < std::size(modes) ? modes[m] : QPainter::CompositionMode_SourceOver;
    }

    FT_Face m_face;
    // This and the reader below refer into the caller's table, which must live longer than the
    // painter.
    const ColrV1Table& m_table;
    const ByteReader& m_r;
    QColor m_foreground;
    // Points into memory owned by the face. It is not freed here.
    FT_Color* m_palette = nullptr;
    unsigned m_paletteSize = 0;
    std::set<uint32_t> m_active;
    // Never reset, so one painter object serves one glyph.
    int m_visits = 0;
};

// Draws a glyph from its version 1 paint graph. Returns false without touching `out` when there is
// no usable graph or the picture would be empty or too large, so that renderGlyph can try the next
// source.
bool renderColrV1(FT_Face face, FT_UInt glyph, QColor foreground, GlyphBitmap& out)
{
    const QByteArray* bytes = colrTableOf(face);
    if (!bytes || bytes->isEmpty() || !face->size || face->units_per_EM == 0)
        return false;
    const ColrV1Table table(*bytes);
    const uint64_t root = table.rootPaint(glyph);
    if (!root)
        return false;
    const double ppem = face->size->metrics.y_ppem;
    const double s = ppem / face->units_per_EM;

    // The face's own transform (the synthetic slant) applies to the graph too.
    FT_Matrix matrix{0x10000, 0, 0, 0x10000};
    FT_Vector delta{0, 0};
    FT_Get_Transform(face, &matrix, &delta);
    // Applied left to right: font units to pixels, then the face's matrix, then the flip from y up
    // to the y down of images.
    const QTransform toPixels = QTransform::fromScale(s, s)
                              * QTransform(matrix.xx / kFixed, matrix.yx / kFixed, matrix.xy / kFixed,
                                           matrix.yy / kFixed, 0, 0)
                              * QTransform(1, 0, 0, -1, 0, 0);

    // Pixel bounds relative to pen and baseline (y down): the clip box when
    // the font has one, else the em box widened by half an em.
    const QRectF box = table.clipBox(glyph).value_or(
        QRectF(-face->units_per_EM / 2.0, face->descender - face->units_per_EM / 2.0, face->units_per_EM * 2.0,
               double(face->ascender - face->descender) + face->units_per_EM));
    // Rounding outwards keeps partly covered edge pixels. For 1000 units per em at 100 ppem,
    // ascender 800 and descender -200, the default box becomes x from -50 to 150 and y from -130
    // to 70.
    const QRect pixels = toPixels.mapRect(box).toAlignedRect();
    if (pixels.isEmpty() || pixels.width() > kMaxGlyphImageSide || pixels.height() > kMaxGlyphImageSide)
        return false;

    QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is moved out, as a painter must not
        // outlive its hold on the device.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(toPixels * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
        // Only a box from the font clips the drawing. The default box is a guess at the size and
        // merely sets the picture's bounds.
        if (table.clipBox(glyph))
            painter.setClipRect(box);
        ColrV1Painter(face, table, foreground).paint(painter, root, 0);
    }
    out.image = std::move(image);
    out.left = pixels.left();
    // Top is the distance from the baseline up to the first row, so a rectangle starting at y =
    // -130 gives 130.
    out.top = -pixels.top();
    out.colour = true;
    out.fromLayers = true;
    return true;
}

// A glyph of the OpenType SVG table: its group of the (sanitised) document
// drawn with Qt SVG. The document's space is the font's units, y down, the
// glyph's origin at the pen on the baseline; the picture covers the em box
// widened by half an em, as for COLR paint graphs.
bool renderSvgGlyph(FT_Face face, FT_UInt glyph, GlyphBitmap& out)
{
    const FaceColourTables* tables = colourTablesOf(face);
    if (!tables || tables->svg.isEmpty() || !face->size || face->units_per_EM == 0)
        return false;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(tables->svg.constData()),
                                         size_t(tables->svg.size()));
    const ByteReader table(bytes);
    const auto header = SvgHeader::from(table);
    const uint16_t count = header ? header->documentCount().value_or(0) : 0;
    if (count == 0)
        return false;
    const uint32_t listOffset = header->documentListOffset();
    // Linear search for the first document whose glyph range holds this glyph. Records are 12
    // bytes after a 16-bit count, and one that runs past the table ends the search.
    std::optional<SvgDocumentEntry> entry;
    for (uint32_t i = 0; i < count && !entry; ++i) {
        const uint64_t at = uint64_t(listOffset) + 2 + 12ull * i;
        if (!table.contains(at, 12))
            break;
        const SvgDocumentEntry e{*table.u16(at), *table.u16(at + 2), *table.u32(at + 4), *table.u32(at + 8), i};
        if (glyph >= e.firstGlyph && glyph <= e.lastGlyph)
            entry = e;
    }
    if (!entry)
        return false;
    // The glyph's group is cut out of its document and wrapped in a new one with the shared
    // definitions, so references to them still resolve and other glyphs are not drawn.
    SvgGlyphDocumentSet documents(SvgDocumentList{bytes, listOffset});
    const QString& document = documents.preparedDocument(*entry);
    const QString content = document.isEmpty() ? QString() : extractGlyphGroup(document, entry->entryIndex, glyph);
    if (content.isEmpty())
        return false;
    const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                       "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><defs>")
                      + documents.definitions() + QStringLiteral("</defs>") + content + QStringLiteral("</svg>");
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid())
        return false;

    const double em = face->units_per_EM;
    const double s = face->size->metrics.y_ppem / em;
    const QRectF box(-em / 2, -(face->ascender + em / 2), em * 2, double(face->ascender - face->descender) + em);
    const QRect pixels = QRectF(box.x() * s, box.y() * s, box.width() * s, box.height() * s).toAlignedRect();
    if (pixels.isEmpty() || pixels.width() > kMaxGlyphImageSide || pixels.height() > kMaxGlyphImageSide)
        return false;
    QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The view box is computed back from the rounded pixel rectangle, not from the em box, so
        // rounding does not stretch the glyph. At 33 ppem and 1000 units, a left edge of -16.5
        // pixels becomes -17, and the view box starts at about -515 units.
        renderer.setViewBox(QRectF(pixels.left() / s, pixels.top() / s, pixels.width() / s, pixels.height() / s));
        renderer.render(&painter, QRectF(0, 0, pixels.width(), pixels.height()));
    }
    out.image = std::move(image);
    out.left = pixels.left();
    out.top = -pixels.top();
    out.colour = true;
    out.fromLayers = true;
    return true;
}

// COLR version 0: each layer glyph rendered as coverage and laid over the
// others in its palette colour (or the text colour for entry 0xFFFF).
bool renderColrV0(FT_Face face, FT_UInt glyph, QColor foreground, GlyphBitmap& out)
{
    struct Layer {
        QImage coverage;
        int left, top;
        QColor colour;
    };
    std::vector<Layer> layers;
    FT_Color* palette = nullptr;
    FT_Palette_Data data{};
    if (FT_Palette_Data_Get(face, &data) == 0 && data.num_palettes > 0)
        FT_Palette_Select(face, 0, &palette);
    FT_LayerIterator it{};
    FT_UInt layerGlyph = 0, colourIndex = 0;
    int guard = 0;
    // The iterator must start zeroed and keeps its place between calls. The guard ends the walk
    // after 256 steps whatever the table says.
    while (guard++ < 256 && FT_Get_Color_Glyph_Layer(face, glyph, &layerGlyph, &colourIndex, &it)) {
        if (!loadAndRender(face, layerGlyph, FT_LOAD_DEFAULT))
            continue;
        bool colour = false;
        // Coverage is copied out now because loading the next layer overwrites the slot's bitmap.
        // Empty layers and those that are coloured bitmaps are left out.
        const QImage coverage = bitmapImage(face->glyph->bitmap, colour);
        if (coverage.isNull() || colour)
            continue;
        QColor c = foreground;
        if (colourIndex != 0xFFFF && palette && colourIndex < data.num_palette_entries) {
            const FT_Color& p = palette[colourIndex];
            c = QColor(p.red, p.green, p.blue, p.alpha);
        }
        layers.push_back({coverage, face->glyph->bitmap_left, face->glyph->bitmap_top, c});
    }
    if (layers.empty())
        return false;
    QRect bounds;
    // Bitmap tops count upwards from the baseline, so they are negated to build the union in
    // y-down coordinates.
    for (const Layer& l : layers)
        bounds |= QRect(l.left, -l.top, l.coverage.width(), l.coverage.height());
    if (bounds.width() > kMaxGlyphImageSide || bounds.height() > kMaxGlyphImageSide)
        return false;
    QImage image(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        for (const Layer& l : layers) {
            QImage tinted(l.coverage.size(), QImage::Format_ARGB32_Premultiplied);
            tinted.fill(l.colour);
            QPainter t(&tinted);
            // DestinationIn keeps the solid colour only as far as the coverage's alpha goes, which
            // turns the mask into a tinted, premultiplied layer.
            t.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            t.drawImage(0, 0, l.coverage);
            t.end();
            painter.drawImage(l.left - bounds.left(), -l.top - bounds.top(), tinted);
        }
    }
    out.image = std::move(image);
    out.left = bounds.left();
    out.top = -bounds.top();
    out.colour = true;
    out.fromLayers = true;
    return true;
}

// Copies a FreeType bitmap into an image of its own, so the result survives the next glyph load.
// Grey and mono bitmaps become alpha masks with `colour` false. Empty bitmaps and other pixel
// modes give a null image.
QImage bitmapImage(const FT_Bitmap& bitmap, bool& colour)
{
    colour = false;
    const int w = int(bitmap.width), h = int(bitmap.rows);
    if (w <= 0 || h <= 0 || !bitmap.buffer)
        return {};
    const int pitch = bitmap.pitch;
    // A negative pitch means the rows are stored bottom up. Base then points at the last stored
    // row, which is the top one, and adding the pitch steps down the picture in both cases.
    const unsigned char* base = pitch >= 0 ? bitmap.buffer : bitmap.buffer - pitch * (h - 1);
    QImage image;
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_GRAY:
        image = QImage(w, h, QImage::Format_Alpha8);
        for (int y = 0; y < h; ++y)
            std::memcpy(image.scanLine(y), base + y * pitch, size_t(w));
        break;
    case FT_PIXEL_MODE_MONO:
        image = QImage(w, h, QImage::Format_Alpha8);
        for (int y = 0; y < h; ++y) {
            const unsigned char* row = base + y * pitch;
            uchar* dst = image.scanLine(y);
            // Mono rows hold eight pixels a byte with the leftmost in the high bit: x = 10 is
            // tested in byte 1 with mask 0x20.
            for (int x = 0; x < w; ++x)
                dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
        break;
    case FT_PIXEL_MODE_BGRA:
        // Premultiplied B, G, R, A bytes: the memory layout of a premultiplied ARGB32 pixel here.
        image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y) {
            const unsigned char* row = base + y * pitch;
            QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                dst[x] = qRgba(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]);
        }
        colour = true;
        break;
    default:
        return {};
    }
    return image;
}

}  // namespace

// Sizes the face and returns the factor its bitmaps still need to reach pixelSize: 1 for scalable
// faces, a ratio for bitmap strikes, and 0 on failure.
double setFacePixelSize(FT_Face face, int pixelSize)
{
    if (!face || pixelSize < 1)
        return 0;
    if (FT_IS_SCALABLE(face) || face->num_fixed_sizes <= 0)
        return FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) == 0 ? 1.0 : 0.0;
    // Bitmap strikes only: the nearest strike, preferring a larger one.
    int best = 0;
    long bestDistance = LONG_MAX;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        const long ppem = face->available_sizes[i].y_ppem >> 6;
        // Falling short costs four times as much as overshooting, since shrinking looks better
        // than enlarging. For 40 pixels with strikes of 32 and 64, the distances are 32 and 24, so
        // 64 is chosen and the factor is 0.625.
        const long distance = ppem >= pixelSize ? ppem - pixelSize : (pixelSize - ppem) * 4;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (FT_Select_Size(face, best) != 0)
        return 0;
    const long ppem = face->available_sizes[best].y_ppem >> 6;
    return ppem > 0 ? double(pixelSize) / double(ppem) : 0.0;
}

// Answers from the base glyph list alone, without drawing. The face must not be null, and a graph
// found here may still fail to render.
bool hasColrV1Paint(FT_Face face, FT_UInt glyph)
{
    if (!FT_HAS_COLOR(face))
        return false;
    const QByteArray* bytes = colrTableOf(face);
    return bytes && !bytes->isEmpty() && ColrV1Table(*bytes).rootPaint(glyph) != 0;
}

// Draws one glyph by the best means the face offers. On failure `out` is left empty. On success
// after the FreeType path the face's slot still holds this glyph, while the layered paths may
// leave another one there, which fromLayers reports.
bool renderGlyph(FT_Face face, FT_UInt glyph, double scale, QColor foreground, GlyphBitmap& out)
{
    out = {};
    if (!face)
        return false;
    if (FT_HAS_COLOR(face)) {
        const QColor fg = foreground.isValid() ? foreground : QColor(15, 23, 42);
        // FreeType's colour struct runs blue, green, red, alpha. The foreground is made opaque
        // here, for FreeType's own colour rendering; the layer renderers get fg as it is.
        FT_Palette_Set_Foreground_Color(face, FT_Color{uchar(fg.blue()), uchar(fg.green()), uchar(fg.red()), 255});
        FT_Palette_Select(face, 0, nullptr);
        // The layered renderers draw at the face's own ppem and know nothing of scale, so strikes
        // that need scaling go on to the bitmap path.
        if (scale == 1.0
            && (renderColrV1(face, glyph, fg, out) || renderColrV0(face, glyph, fg, out) || renderSvgGlyph(face, glyph, out)))
            return true;
    }
    // A face whose SVG index is damaged (or that is someone else's) is drawn
    // without FreeType's colour glyphs: its SVG reader would follow the index
    // outside the file.
    const FaceColourTables* tables = colourTablesOf(face);
    const bool colourLoad = tables && tables->colourLoadSafe;
    // From richest to plainest: colour, then plain, then without hinting for glyphs whose hinting
    // makes the load fail.
    const FT_Int32 attempts[] = {FT_LOAD_RENDER | FT_LOAD_COLOR, FT_LOAD_RENDER, FT_LOAD_RENDER | FT_LOAD_NO_HINTING};
    bool loaded = false;
    for (FT_Int32 flags : attempts)
        if ((flags & FT_LOAD_COLOR) == 0 || colourLoad)
            if ((loaded = loadAndRender(face, glyph, flags)))
                break;
    if (!loaded)
        return false;
    // A colour load can succeed and yet leave no pixels, so the plain outline gets one more try. A
    // glyph that is blank by nature, such as a space, ends here with false.
    if (face->glyph->bitmap.width == 0 || face->glyph->bitmap.rows == 0)
        if (!loadAndRender(face, glyph, FT_LOAD_RENDER) || face->glyph->bitmap.width == 0
            || face->glyph->bitmap.rows == 0)
            return false;
    bool colour = false;
    QImage image = bitmapImage(face->glyph->bitmap, colour);
    if (image.isNull())
        return false;
    int left = face->glyph->bitmap_left, top = face->glyph->bitmap_top;
    if (scale != 1.0 && scale > 0) {
        // Tiny glyphs keep at least one pixel a side, and the bearings are scaled with the image
        // so that it stays in place relative to the pen.
        const int w = std::max(1, int(std::lround(image.width() * scale)));
        const int h = std::max(1, int(std::lround(image.height() * scale)));
        if (w > kMaxGlyphImageSide || h > kMaxGlyphImageSide)
            return false;
        image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        left = int(std::lround(left * scale));
        top = int(std::lround(top * scale));
    }
    out.image = std::move(image);
    out.left = left;
    out.top = top;
    out.colour = colour;
    return true;
}

// Combines the picture with the metrics, which are reported separately: a space is loaded with its
// advance although it is not drawable. The metrics are in 26.6 units of the face's selected size,
// and `scale` is not applied to them.
LoadedGlyph loadGlyph(FT_Face face, FT_UInt glyph, double scale, QColor foreground)
{
    LoadedGlyph out;
    if (!face)
        return out;
    const auto takeMetrics = [&] {
        out.loaded = true;
        out.advance = face->glyph->advance.x;
        out.bearingY = face->glyph->metrics.horiBearingY;
        out.height = face->glyph->metrics.height;
    };
    // Colour glyphs may be drawn from other glyphs (COLR layers and paints):
    // their metrics need a load of their own.
    out.drawable = renderGlyph(face, glyph, scale, foreground, out.bitmap);
    // The slot can be reused only if drawing left the requested glyph in it, which saves a second
    // load.
    if (out.drawable && !out.bitmap.fromLayers && face->glyph->glyph_index == glyph) {
        takeMetrics();
        return out;
    }
    // Reached after layered drawing and after a failed one. If neither load works, `loaded` keeps
    // its default and the metrics are not filled in.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING) == 0)
        takeMetrics();
    return out;
}

// Blends a glyph onto the target at pen x and the baseline, skipping pixels outside it. The target
// needs 32-bit pixels: RGB32 is treated as opaque, and other formats are taken as premultiplied
// ARGB.
void compositeGlyph(QImage& target, const GlyphBitmap& glyph, int x, int baselineY, QRgb textColour)
{
    if (glyph.image.isNull() || target.isNull())
        return;
    const bool opaque = target.format() == QImage::Format_RGB32;
    const int left = x + glyph.left, top = baselineY - glyph.top;
    const int r = qRed(textColour), g = qGreen(textColour), b = qBlue(textColour);
    const int w = glyph.image.width(), h = glyph.image.height();
    for (int row = 0; row < h; ++row) {
        const int ty = top + row;
        if (ty < 0 || ty >= target.height())
            continue;
        QRgb* dst = reinterpret_cast<QRgb*>(target.scanLine(ty));
        if (!glyph.colour) {
            const uchar* src = glyph.image.constScanLine(row);
            for (int col = 0; col < w; ++col) {
                const int tx = left + col;
                const int a = src[col];
                if (a == 0 || tx < 0 || tx >= target.width())
                    continue;
                if (a == 255) {
                    dst[tx] = qRgba(r, g, b, 255);
                    continue;
                }
                const QRgb d = dst[tx];
                if (opaque) {
                    // Rounded mix by coverage: black text at a = 128 on white gives (0 + 255 * 127
                    // + 127) / 255 = 127.
                    const auto mix = [a](int c, int dc) { return (c * a + dc * (255 - a) + 127) / 255; };
                    dst[tx] = qRgba(mix(r, qRed(d)), mix(g, qGreen(d)), mix(b, qBlue(d)), 255);
                } else {
                    const int dA = qAlpha(d);
                    // Source-over alpha; a = 128 on an empty pixel stays 128. The divisor below is
                    // held at 1 or more so that it cannot be zero.
                    const int outA = a + ((255 - a) * dA) / 255;
                    const int wgt = std::max(1, outA);
                    // The destination is premultiplied; blend in straight colour and premultiply again.
                    const auto mix = [&](int c, int dcPremul) {
                        // An empty destination has no colour to recover, so it counts as 0. White
                        // at a = 128 there gives s = 255 and a stored value of (255 * 128 + 127) /
                        // 255 = 128.
                        const int dc = dA ? std::min(255, dcPremul * 255 / dA) : 0;
                        const int s = (c * a + (dc * (255 - a) * dA) / 255) / wgt;
                        return (s * outA + 127) / 255;
                    };
                    dst[tx] = qRgba(mix(r, qRed(d)), mix(g, qGreen(d)), mix(b, qBlue(d)), outA);
                }
            }
        } else {
            const QRgb* src = reinterpret_cast<const QRgb*>(glyph.image.constScanLine(row));
            for (int col = 0; col < w; ++col) {
                const int tx = left + col;
                const QRgb s = src[col];
                const int A = qAlpha(s);
                if (A == 0 || tx < 0 || tx >= target.width())
                    continue;
                if (A == 255) {
                    dst[tx] = qRgba(qRed(s), qGreen(s), qBlue(s), 255);
                    continue;
                }
                const QRgb d = dst[tx];
                if (opaque) {
                    const auto mix = [A](int c, int dc) {
                        // Undoes the glyph's premultiplication before mixing: a channel of 64 at A
                        // = 128 is 128 in straight colour. On white this ends as (16384 + 32385 +
                        // 127) / 255 = 191.
                        const int u = (c * 255 + A / 2) / A;
                        return (u * A + dc * (255 - A) + 127) / 255;
                    };
                    dst[tx] = qRgba(mix(qRed(s), qRed(d)), mix(qGreen(s), qGreen(d)), mix(qBlue(s), qBlue(d)), 255);
                } else {
                    // Both sides are premultiplied here, so source-over needs no division by
                    // alpha, and the same formula serves the alpha channel. The minimum catches a
                    // sum that would overflow the byte.
                    const auto over = [A](int c, int dc) { return std::min(255, c + (dc * (255 - A) + 127) / 255); };
                    dst[tx] = qRgba(over(qRed(s), qRed(d)), over(qGreen(s), qGreen(d)), over(qBlue(s), qBlue(d)),
                                    over(A, qAlpha(d)));
                }
            }
        }
    }
}

}  // namespace Kernova
