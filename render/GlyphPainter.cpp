#include "render/GlyphPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include FT_COLOR_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <set>

namespace Kernova {

namespace {

constexpr double kFixed = 65536.0;
constexpr double kF2Dot14 = 16384.0;
// Paint graphs are walked at most this deep; deeper (or cyclic) graphs are
// cut off there instead of exhausting the stack.
constexpr int kMaxPaintDepth = 48;
// Colour glyph layers are never drawn larger than this many pixels a side.
constexpr int kMaxGlyphImageSide = 4096;

QPainterPath outlinePath(const FT_Outline& outline)
{
    QPainterPath path;
    FT_Outline_Funcs funcs{};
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

// Draws a COLR version 1 paint graph with QPainter in font units (y up);
// the caller's transform maps font units to pixels.
class ColrV1Painter {
public:
    ColrV1Painter(FT_Face face, QColor foreground) : m_face(face), m_foreground(foreground)
    {
        FT_Palette_Data data{};
        if (FT_Palette_Data_Get(face, &data) == 0 && data.num_palettes > 0)
            FT_Palette_Select(face, 0, &m_palette);
        m_paletteSize = data.num_palette_entries;
    }

    void paint(QPainter& painter, FT_OpaquePaint opaque, int depth)
    {
        FT_COLR_Paint paint{};
        if (depth > kMaxPaintDepth || !FT_Get_Paint(m_face, opaque, &paint))
            return;
        switch (paint.format) {
        case FT_COLR_PAINTFORMAT_COLR_LAYERS: {
            FT_LayerIterator it = paint.u.colr_layers.layer_iterator;
            FT_OpaquePaint layer{nullptr, 0};
            int guard = 0;
            while (guard++ < 4096 && FT_Get_Paint_Layers(m_face, &it, &layer))
                paint_(painter, layer, depth + 1);
            break;
        }
        case FT_COLR_PAINTFORMAT_GLYPH: {
            const QPainterPath path = glyphPath(paint.u.glyph.glyphID);
            FT_COLR_Paint child{};
            if (FT_Get_Paint(m_face, paint.u.glyph.paint, &child) && isFill(child.format)) {
                painter.fillPath(path, brushOf(child));
            } else {
                painter.save();
                painter.setClipPath(path, Qt::IntersectClip);
                paint_(painter, paint.u.glyph.paint, depth + 1);
                painter.restore();
            }
            break;
        }
        case FT_COLR_PAINTFORMAT_SOLID:
        case FT_COLR_PAINTFORMAT_LINEAR_GRADIENT:
        case FT_COLR_PAINTFORMAT_RADIAL_GRADIENT:
        case FT_COLR_PAINTFORMAT_SWEEP_GRADIENT:
            painter.fillRect(QRectF(-1e5, -1e5, 2e5, 2e5), brushOf(paint));
            break;
        case FT_COLR_PAINTFORMAT_COLR_GLYPH: {
            const FT_UInt id = paint.u.colr_glyph.glyphID;
            if (m_active.count(id))
                break;  // a glyph that paints itself
            FT_OpaquePaint root{nullptr, 0};
            if (FT_Get_Color_Glyph_Paint(m_face, id, FT_COLOR_NO_ROOT_TRANSFORM, &root)) {
                m_active.insert(id);
                paint_(painter, root, depth + 1);
                m_active.erase(id);
            }
            break;
        }
        case FT_COLR_PAINTFORMAT_TRANSFORM: {
            const FT_Affine23& a = paint.u.transform.affine;
            withTransform(painter, QTransform(a.xx / kFixed, a.yx / kFixed, a.xy / kFixed, a.yy / kFixed,
                                              a.dx / kFixed, a.dy / kFixed),
                          paint.u.transform.paint, depth);
            break;
        }
        case FT_COLR_PAINTFORMAT_TRANSLATE:
            withTransform(painter, QTransform::fromTranslate(paint.u.translate.dx / kFixed, paint.u.translate.dy / kFixed),
                          paint.u.translate.paint, depth);
            break;
        case FT_COLR_PAINTFORMAT_SCALE: {
            const auto& s = paint.u.scale;
            withTransform(painter, around(QTransform::fromScale(s.scale_x / kFixed, s.scale_y / kFixed), s.center_x, s.center_y),
                          s.paint, depth);
            break;
        }
        case FT_COLR_PAINTFORMAT_ROTATE: {
            const auto& r = paint.u.rotate;
            withTransform(painter, around(QTransform().rotate(r.angle / kFixed * 180.0), r.center_x, r.center_y),
                          r.paint, depth);
            break;
        }
        case FT_COLR_PAINTFORMAT_SKEW: {
            const auto& s = paint.u.skew;
            const QTransform skew(1, std::tan(s.y_skew_angle / kFixed * M_PI), std::tan(-s.x_skew_angle / kFixed * M_PI),
                                  1, 0, 0);
            withTransform(painter, around(skew, s.center_x, s.center_y), s.paint, depth);
            break;
        }
        case FT_COLR_PAINTFORMAT_COMPOSITE:
            composite(painter, paint.u.composite, depth);
            break;
        default:
            break;
        }
    }

private:
    void paint_(QPainter& painter, FT_OpaquePaint opaque, int depth) { paint(painter, opaque, depth); }

    static bool isFill(FT_PaintFormat f)
    {
        return f == FT_COLR_PAINTFORMAT_SOLID || f == FT_COLR_PAINTFORMAT_LINEAR_GRADIENT
            || f == FT_COLR_PAINTFORMAT_RADIAL_GRADIENT || f == FT_COLR_PAINTFORMAT_SWEEP_GRADIENT;
    }

    static QTransform around(const QTransform& t, FT_Fixed cx, FT_Fixed cy)
    {
        const double x = cx / kFixed, y = cy / kFixed;
        return QTransform::fromTranslate(-x, -y) * t * QTransform::fromTranslate(x, y);
    }

    void withTransform(QPainter& painter, const QTransform& t, FT_OpaquePaint child, int depth)
    {
        painter.save();
        painter.setTransform(t, true);
        paint_(painter, child, depth + 1);
        painter.restore();
    }

    QColor colourOf(const FT_ColorIndex& index) const
    {
        QColor c;
        if (index.palette_index == 0xFFFF || !m_palette || index.palette_index >= m_paletteSize)
            c = m_foreground;
        else {
            const FT_Color& p = m_palette[index.palette_index];
            c = QColor(p.red, p.green, p.blue, p.alpha);
        }
        c.setAlphaF(std::clamp(c.alphaF() * (index.alpha / kF2Dot14), 0.0, 1.0));
        return c;
    }

    void setStops(QGradient& g, FT_ColorLine line) const
    {
        g.setSpread(line.extend == FT_COLR_PAINT_EXTEND_REPEAT    ? QGradient::RepeatSpread
                    : line.extend == FT_COLR_PAINT_EXTEND_REFLECT ? QGradient::ReflectSpread
                                                                  : QGradient::PadSpread);
        FT_ColorStop stop{};
        QGradientStops stops;
        int guard = 0;
        while (guard++ < 1024 && FT_Get_Colorline_Stops(m_face, &stop, &line.color_stop_iterator))
            stops.append({std::clamp(stop.stop_offset / kF2Dot14, 0.0, 1.0), colourOf(stop.color)});
        std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (!stops.isEmpty())
            g.setStops(stops);
    }

    QBrush brushOf(const FT_COLR_Paint& p) const
    {
        switch (p.format) {
        case FT_COLR_PAINTFORMAT_SOLID:
            return QBrush(colourOf(p.u.solid.color));
        case FT_COLR_PAINTFORMAT_LINEAR_GRADIENT: {
            const auto& l = p.u.linear_gradient;
            const QPointF p0(l.p0.x / kFixed, l.p0.y / kFixed), p1(l.p1.x / kFixed, l.p1.y / kFixed),
                p2(l.p2.x / kFixed, l.p2.y / kFixed);
            // The gradient runs from p0 along (p1 - p0) projected onto the
            // normal of (p2 - p0), so that p2 rotates it.
            QPointF end = p1;
            const QPointF d2 = p2 - p0;
            const QPointF normal(d2.y(), -d2.x());
            const double nn = normal.x() * normal.x() + normal.y() * normal.y();
            if (nn > 1e-9) {
                const QPointF d1 = p1 - p0;
                const double k = (d1.x() * normal.x() + d1.y() * normal.y()) / nn;
                end = p0 + normal * k;
            }
            QLinearGradient g(p0, end);
            setStops(g, l.colorline);
            return QBrush(g);
        }
        case FT_COLR_PAINTFORMAT_RADIAL_GRADIENT: {
            const auto& r = p.u.radial_gradient;
            QRadialGradient g(QPointF(r.c1.x / kFixed, r.c1.y / kFixed), r.r1 / kFixed,
                              QPointF(r.c0.x / kFixed, r.c0.y / kFixed), r.r0 / kFixed);
            setStops(g, r.colorline);
            return QBrush(g);
        }
        case FT_COLR_PAINTFORMAT_SWEEP_GRADIENT: {
            const auto& s = p.u.sweep_gradient;
            const double start = s.start_angle / kFixed * 180.0;
            QConicalGradient g(QPointF(s.center.x / kFixed, s.center.y / kFixed), start);
            setStops(g, s.colorline);
            return QBrush(g);
        }
        default:
            return QBrush();
        }
    }

    QPainterPath glyphPath(FT_UInt glyph)
    {
        if (FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0
            || m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return {};
        return outlinePath(m_face->glyph->outline);
    }

    void composite(QPainter& painter, const FT_PaintComposite& c, int depth)
    {
        QPaintDevice* device = painter.device();
        const QSize size(device->width(), device->height());
        QImage backdrop(size, QImage::Format_ARGB32_Premultiplied);
        QImage source(size, QImage::Format_ARGB32_Premultiplied);
        backdrop.fill(Qt::transparent);
        source.fill(Qt::transparent);
        for (auto [image, child] : {std::pair{&backdrop, c.backdrop_paint}, std::pair{&source, c.source_paint}}) {
            QPainter p(image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(painter.transform());
            paint_(p, child, depth + 1);
        }
        {
            QPainter p(&backdrop);
            p.setCompositionMode(compositionMode(c.composite_mode));
            p.drawImage(0, 0, source);
        }
        painter.save();
        painter.resetTransform();
        painter.drawImage(0, 0, backdrop);
        painter.restore();
    }

    static QPainter::CompositionMode compositionMode(FT_Composite_Mode m)
    {
        switch (m) {
        case FT_COLR_COMPOSITE_CLEAR: return QPainter::CompositionMode_Clear;
        case FT_COLR_COMPOSITE_SRC: return QPainter::CompositionMode_Source;
        case FT_COLR_COMPOSITE_DEST: return QPainter::CompositionMode_Destination;
        case FT_COLR_COMPOSITE_DEST_OVER: return QPainter::CompositionMode_DestinationOver;
        case FT_COLR_COMPOSITE_SRC_IN: return QPainter::CompositionMode_SourceIn;
        case FT_COLR_COMPOSITE_DEST_IN: return QPainter::CompositionMode_DestinationIn;
        case FT_COLR_COMPOSITE_SRC_OUT: return QPainter::CompositionMode_SourceOut;
        case FT_COLR_COMPOSITE_DEST_OUT: return QPainter::CompositionMode_DestinationOut;
        case FT_COLR_COMPOSITE_SRC_ATOP: return QPainter::CompositionMode_SourceAtop;
        case FT_COLR_COMPOSITE_DEST_ATOP: return QPainter::CompositionMode_DestinationAtop;
        case FT_COLR_COMPOSITE_XOR: return QPainter::CompositionMode_Xor;
        case FT_COLR_COMPOSITE_PLUS: return QPainter::CompositionMode_Plus;
        case FT_COLR_COMPOSITE_SCREEN: return QPainter::CompositionMode_Screen;
        case FT_COLR_COMPOSITE_OVERLAY: return QPainter::CompositionMode_Overlay;
        case FT_COLR_COMPOSITE_DARKEN: return QPainter::CompositionMode_Darken;
        case FT_COLR_COMPOSITE_LIGHTEN: return QPainter::CompositionMode_Lighten;
        case FT_COLR_COMPOSITE_COLOR_DODGE: return QPainter::CompositionMode_ColorDodge;
        case FT_COLR_COMPOSITE_COLOR_BURN: return QPainter::CompositionMode_ColorBurn;
        case FT_COLR_COMPOSITE_HARD_LIGHT: return QPainter::CompositionMode_HardLight;
        case FT_COLR_COMPOSITE_SOFT_LIGHT: return QPainter::CompositionMode_SoftLight;
        case FT_COLR_COMPOSITE_DIFFERENCE: return QPainter::CompositionMode_Difference;
        case FT_COLR_COMPOSITE_EXCLUSION: return QPainter::CompositionMode_Exclusion;
        case FT_COLR_COMPOSITE_MULTIPLY: return QPainter::CompositionMode_Multiply;
        default: return QPainter::CompositionMode_SourceOver;
        }
    }

    FT_Face m_face;
    QColor m_foreground;
    FT_Color* m_palette = nullptr;
    unsigned m_paletteSize = 0;
    std::set<FT_UInt> m_active;
};

bool renderColrV1(FT_Face face, FT_UInt glyph, QColor foreground, GlyphBitmap& out)
{
    FT_OpaquePaint root{nullptr, 0};
    if (!FT_Get_Color_Glyph_Paint(face, glyph, FT_COLOR_NO_ROOT_TRANSFORM, &root))
        return false;
    if (!face->size || face->units_per_EM == 0)
        return false;
    const double ppem = face->size->metrics.y_ppem;
    const double s = ppem / face->units_per_EM;

    // Pixel bounds relative to pen and baseline (y down): the clip box when
    // the font has one, else the em box widened by half an em.
    QRectF bounds;
    FT_ClipBox clip{};
    if (FT_Get_Color_Glyph_ClipBox(face, glyph, &clip)) {
        const double xs[] = {double(clip.bottom_left.x), double(clip.top_left.x), double(clip.top_right.x),
                             double(clip.bottom_right.x)};
        const double ys[] = {double(clip.bottom_left.y), double(clip.top_left.y), double(clip.top_right.y),
                             double(clip.bottom_right.y)};
        const auto [x0, x1] = std::minmax_element(std::begin(xs), std::end(xs));
        const auto [y0, y1] = std::minmax_element(std::begin(ys), std::end(ys));
        bounds = QRectF(QPointF(*x0 / 64.0, -*y1 / 64.0), QPointF(*x1 / 64.0, -*y0 / 64.0));
    } else {
        const double asc = face->size->metrics.ascender / 64.0, desc = face->size->metrics.descender / 64.0;
        const double adv = std::max<double>(ppem, face->glyph ? 0 : 0);
        bounds = QRectF(QPointF(-ppem / 2, -asc - ppem / 2), QPointF(adv + ppem * 1.5, -desc + ppem / 2));
    }
    QRect pixels = bounds.toAlignedRect();
    if (pixels.isEmpty() || pixels.width() > kMaxGlyphImageSide || pixels.height() > kMaxGlyphImageSide)
        return false;

    // The face's own transform (the synthetic slant) applies to the graph too.
    FT_Matrix matrix{0x10000, 0, 0, 0x10000};
    FT_Vector delta{0, 0};
    FT_Get_Transform(face, &matrix, &delta);
    const QTransform slant(matrix.xx / kFixed, matrix.yx / kFixed, matrix.xy / kFixed, matrix.yy / kFixed, 0, 0);

    QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(QTransform::fromScale(s, s) * slant * QTransform(1, 0, 0, -1, -pixels.left(), -pixels.top()));
        ColrV1Painter(face, foreground).paint(painter, root, 0);
    }
    out.image = std::move(image);
    out.left = pixels.left();
    out.top = -pixels.top();
    out.colour = true;
    return true;
}

QImage bitmapImage(const FT_Bitmap& bitmap, bool& colour)
{
    colour = false;
    const int w = int(bitmap.width), h = int(bitmap.rows);
    if (w <= 0 || h <= 0 || !bitmap.buffer)
        return {};
    const int pitch = bitmap.pitch;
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

bool hasColrV1Paint(FT_Face face, FT_UInt glyph)
{
    FT_OpaquePaint root{nullptr, 0};
    return FT_HAS_COLOR(face) && FT_Get_Color_Glyph_Paint(face, glyph, FT_COLOR_NO_ROOT_TRANSFORM, &root);
}

bool renderGlyph(FT_Face face, FT_UInt glyph, double scale, QColor foreground, GlyphBitmap& out)
{
    out = {};
    if (!face || glyph == 0)
        return false;
    if (FT_HAS_COLOR(face)) {
        const QColor fg = foreground.isValid() ? foreground : QColor(15, 23, 42);
        FT_Palette_Set_Foreground_Color(face, FT_Color{uchar(fg.blue()), uchar(fg.green()), uchar(fg.red()), 255});
        FT_Palette_Select(face, 0, nullptr);
        if (scale == 1.0 && renderColrV1(face, glyph, fg, out))
            return true;
    }
    const FT_Int32 attempts[] = {FT_LOAD_RENDER | FT_LOAD_COLOR, FT_LOAD_RENDER, FT_LOAD_RENDER | FT_LOAD_NO_HINTING};
    bool loaded = false;
    for (FT_Int32 flags : attempts)
        if ((loaded = FT_Load_Glyph(face, glyph, flags) == 0))
            break;
    if (!loaded)
        return false;
    if (face->glyph->bitmap.width == 0 || face->glyph->bitmap.rows == 0)
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0 || face->glyph->bitmap.width == 0
            || face->glyph->bitmap.rows == 0)
            return false;
    bool colour = false;
    QImage image = bitmapImage(face->glyph->bitmap, colour);
    if (image.isNull())
        return false;
    int left = face->glyph->bitmap_left, top = face->glyph->bitmap_top;
    if (scale != 1.0 && scale > 0) {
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
                    const auto mix = [a](int c, int dc) { return (c * a + dc * (255 - a) + 127) / 255; };
                    dst[tx] = qRgba(mix(r, qRed(d)), mix(g, qGreen(d)), mix(b, qBlue(d)), 255);
                } else {
                    const int dA = qAlpha(d);
                    const int outA = a + ((255 - a) * dA) / 255;
                    const int wgt = std::max(1, outA);
                    // The destination is premultiplied; blend in straight colour and premultiply again.
                    const auto mix = [&](int c, int dcPremul) {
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
                        const int u = (c * 255 + A / 2) / A;
                        return (u * A + dc * (255 - A) + 127) / 255;
                    };
                    dst[tx] = qRgba(mix(qRed(s), qRed(d)), mix(qGreen(s), qGreen(d)), mix(qBlue(s), qBlue(d)), 255);
                } else {
                    const auto over = [A](int c, int dc) { return std::min(255, c + (dc * (255 - A) + 127) / 255); };
                    dst[tx] = qRgba(over(qRed(s), qRed(d)), over(qGreen(s), qGreen(d)), over(qBlue(s), qBlue(d)),
                                    over(A, qAlpha(d)));
                }
            }
        }
    }
}

}  // namespace Kernova
