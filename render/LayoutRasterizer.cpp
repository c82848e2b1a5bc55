/*
 * Turns a font file and a string into a finished image. A render first reads what the font
 * declares through a mutex-guarded cache shared between threads, then takes an open face from the
 * calling thread's own list, sizes and slants it, breaks the text into shaped lines, measures
 * their ink and composites the glyphs. A kept face still carries the size and slant of its last
 * use, so both are settled, and HarfBuzz told, before any shaping. Measuring and drawing share the
 * same line positions and the same loaded glyphs.
 */
#include "render/LayoutRasterizer.h"
#include "render/SpecimenRequest.h"

#include "render/FaceFile.h"
#include "render/GlyphPainter.h"
#include "render/TextShaping.h"

#include "platform/Logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <hb-ft.h>
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>
#include <vector>

namespace Kernova {

namespace {

const QString kPangram = Kernova::kDefaultSpecimenText;
constexpr int kThreadFaces = 8;

// With a null buffer and a zero length FreeType reports the table's size instead of copying it; a
// table of length 0 counts as absent.
bool hasTable(FT_Face face, FT_ULong tag)
{
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

// One thread's FreeType library and its most recently used faces, each with
// its HarfBuzz font.
struct ThreadFace {
    // From cacheKeyOf, so a rewritten file no longer matches and its old face drifts to the back
    // of the list.
    QString key;
    FT_Face face = nullptr;
    hb_font_t* hbFont = nullptr;
    FT_F26Dot6 charSize = 0;  // the size set now (setting it again reruns hinting set-up)
};

struct ThreadLayoutState {
    FT_Library library = nullptr;
    std::list<ThreadFace> faces;  // most recent first

    // The HarfBuzz font holds its own reference to the face, so both must be released before the
    // face is freed. The reset leaves nothing for a second call to release.
    static void drop(ThreadFace& f)
    {
        if (f.hbFont)
            hb_font_destroy(f.hbFont);
        if (f.face)
            FT_Done_Face(f.face);
        f = {};
    }

    // Gives a pointer into the list, or null when FreeType or the file cannot be opened. List
    // nodes do not move, so the pointer holds until its entry is evicted, which takes eight other
    // faces opened on this thread afterwards.
    ThreadFace* faceFor(const QString& key, const QString& path)
    {
        if (!library && FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return nullptr;
        }
        for (auto it = faces.begin(); it != faces.end(); ++it)
            if (it->key == key) {
                // Splicing relinks the node without copying it, so the FreeType and HarfBuzz
                // pointers keep a single owner.
                faces.splice(faces.begin(), faces, it);
                return &faces.front();
            }
        ThreadFace f;
        f.face = openStreamedFace(library, path);
        if (!f.face)
            return nullptr;
        // FreeType selects a Unicode charmap by itself when opening a face; symbol fonts may have
        // none and would otherwise map no character.
        if (!f.face->charmap)
            FT_Select_Charmap(f.face, FT_ENCODING_MS_SYMBOL);
        f.hbFont = hb_ft_font_create_referenced(f.face);
        f.key = key;
        faces.push_front(std::move(f));
        // The new face is at the front and the ninth entry falls off the back, so the one about to
        // be returned is not dropped.
        while (int(faces.size()) > kThreadFaces) {
            drop(faces.back());
            faces.pop_back();
        }
        return &faces.front();
    }

    // Faces belong to their library and must be closed before it is.
    ~ThreadLayoutState()
    {
        for (ThreadFace& f : faces)
            drop(f);
        faces.clear();
        if (library)
            FT_Done_FreeType(library);
    }
};

// A FreeType library and its faces must not be used by two threads at once without a lock. Each
// thread gets its own state at its first call, destroyed when the thread ends.
ThreadLayoutState& threadState()
{
    thread_local ThreadLayoutState state;
    return state;
}

QString cacheKeyOf(const QString& path)
{
    return path + QLatin1Char('_') + QString::number(QFileInfo(faceKeyFile(path)).lastModified().toMSecsSinceEpoch());
}

// Positions are in pixels, with the face's scale and the tracking already applied.
struct LineGlyph {
    uint32_t glyph;
    float x;  // from the line's start
    float y;  // offset, positive down
};

// A blank line has no glyphs and no width, but still counts as one line in the layout's height.
struct LaidLine {
    std::vector<LineGlyph> glyphs;
    float width = 0;  // including trailing spaces
};

// Shapes one line and applies tracking after every character.
LaidLine shapeLine(hb_font_t* font, const QString& text, double scale, float trackingPx)
{
    LaidLine line;
    std::vector<ShapedGlyph> glyphs;
    int width = 0;
    if (text.isEmpty() || !shapeText(text, font, true, glyphs, width))
        return line;
    float extra = 0;
    // Marks that no glyph came before, so the first cluster gets no tracking in front of it.
    uint32_t lastCluster = UINT32_MAX;
    for (const ShapedGlyph& g : glyphs) {
        if (trackingPx != 0 && g.cluster != lastCluster && lastCluster != UINT32_MAX)
            extra += trackingPx;
        lastCluster = g.cluster;
        line.glyphs.push_back({g.glyphIndex, float(g.x * scale) + extra, float(g.y * scale)});
    }
    line.width = float(width * scale) + extra + (glyphs.empty() ? 0 : trackingPx);
    return line;
}

// Shapes the whole text, so effects across word joins count; the glyphs are discarded and an
// accepted line is shaped again.
float measure(hb_font_t* font, const QString& text, double scale, float trackingPx)
{
    return shapeLine(font, text, scale, trackingPx).width;
}

}  // namespace

QString normalizeFontFilePath(const QString& input)
{
    if (input.isEmpty())
        return {};
    QString p = input.trimmed();
    if (p.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        // A URL: its escapes are part of the syntax.
        p = QUrl(p, QUrl::TolerantMode).toLocalFile();
    }
    // Different spellings of a path must give one cache key: "/a//b/../c.ttf" becomes "/a/c.ttf".
    return QDir::toNativeSeparators(QDir::cleanPath(p));
}

int LayoutRasterizer::cachedFontCount() const
{
    QMutexLocker lock(&m_cacheMutex);
    return int(m_cache.size());
}

void LayoutRasterizer::clearCache()
{
    // Both containers hold the same keys and must be emptied together, or eviction would pick keys
    // that are gone. Faces already open in the threads stay open.
    QMutexLocker lock(&m_cacheMutex);
    m_cache.clear();
    m_order.clear();
}

// A font that cannot be read counts as not coloured.
bool LayoutRasterizer::isColorFont(const QString& path)
{
    FontData data;
    return getOrCreateFontData(path, data) && data.isColor;
}

// The mutex covers the lookup and the insertion but not the parsing between them, so a slow file
// does not hold up other threads. Two threads may parse the same font at once; the later insertion
// replaces the earlier. Failures are not cached, so the next call tries again.
bool LayoutRasterizer::getOrCreateFontData(const QString& path, FontData& out)
{
    const QString p = normalizeFontFilePath(path);
    const QFileInfo info(faceKeyFile(p));
    if (p.isEmpty() || !info.isFile() || info.size() < 1024) {
        logWarn(QStringLiteral("[LayoutRasterizer] Font file does not exist or invalid: %1").arg(p).toStdString());
        return false;
    }
    const QString key = cacheKeyOf(p);
    {
        QMutexLocker lock(&m_cacheMutex);
        const auto it = m_cache.constFind(key);
        if (it != m_cache.constEnd()) {
            out = *it;
            // Moving the key to the end marks it as most recently used.
            m_order.removeAll(key);
            m_order.append(key);
            return true;
        }
    }

    FontData data;
    {
        ThreadLayoutState& state = threadState();
        if (!state.library && FT_Init_FreeType(&state.library) != 0) {
            state.library = nullptr;
            return false;
        }
        // A separate face, closed again below, so reading a font's data does not push faces out of
        // the thread's list.
        FT_Face face = openStreamedFace(state.library, p);
        if (!face)
            return false;
        data.family = QString::fromUtf8(face->family_name ? face->family_name : "").left(255);
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
            // A weight of 0 becomes 400 and a width class outside 1 to 9 becomes 5. Italic wins
            // when the italic and oblique bits are both set.
            data.weight = os2->usWeightClass ? os2->usWeightClass : 400;
            data.stretch = (os2->usWidthClass >= 1 && os2->usWidthClass <= 9) ? os2->usWidthClass : 5;
            data.style = (os2->fsSelection & 0x1) ? 2 : (os2->fsSelection & 0x200) ? 1 : 0;
        } else if (face->style_flags & FT_STYLE_FLAG_ITALIC) {
            data.style = 2;
        }
        data.isColor = hasTable(face, FT_MAKE_TAG('C', 'O', 'L', 'R')) || hasTable(face, FT_MAKE_TAG('s', 'b', 'i', 'x'))
                    || hasTable(face, FT_MAKE_TAG('C', 'B', 'D', 'T')) || hasTable(face, FT_MAKE_TAG('S', 'V', 'G', ' '));
        FT_Done_Face(face);
    }
    if (data.family.isEmpty())
        return false;

    QMutexLocker lock(&m_cacheMutex);
    // At 150 entries the key at the front, the least recently used, makes room.
    if (m_cache.size() >= kCacheCapacity && !m_order.isEmpty())
        m_cache.remove(m_order.takeFirst());
    m_cache.insert(key, data);
    // Another thread may have added this key since the lookup; a second copy in the order would
    // later evict a font still in use.
    m_order.removeAll(key);
    m_order.append(key);
    out = data;
    return true;
}

// Each early return hands back a null image with failed still true; the result is filled in only
// after drawing.
LayoutRasterizer::RenderResult LayoutRasterizer::render(const QString& fontPath, const QString& text, int pixelHeight,
                                                        int wrapWidth, int align, const QColor& colour,
                                                        float lineHeight, int tracking, bool italic,
                                                        const QColor& background, bool glyphMode)
{
    RenderResult result;
    FontData data;
    if (!getOrCreateFontData(fontPath, data)) {
        logWarn(QStringLiteral("[LayoutRasterizer] getOrCreateFontData FAILED for '%1'")
                    .arg(normalizeFontFilePath(fontPath))
                    .toStdString());
        return result;
    }
    const QString normalized = normalizeFontFilePath(fontPath);
    ThreadFace* tf = threadState().faceFor(cacheKeyOf(normalized), normalized);
    if (!tf)
        return result;
    FT_Face face = tf->face;

    const int h = pixelHeight < 1 ? 72 : pixelHeight;
    // Height 100 gives an em of 70; height 10 gives 8, the minimum, not 7.
    const float em = std::max(8.0f, 0.7f * float(h));
    double scale = 1.0;
    if (FT_IS_SCALABLE(face)) {
        // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: an em of 70 is 4480.
        const FT_F26Dot6 size = FT_F26Dot6(std::lround(em * 64));
        if (tf->charSize != size) {
            if (FT_Set_Char_Size(face, 0, size, 72, 72) != 0)
                return result;
            tf->charSize = size;
        }
    } else {
        // A bitmap-only face has fixed sizes, so the returned factor multiplies its metrics and
        // glyph positions from here on.
        scale = setFacePixelSize(face, int(std::lround(em)));
        if (scale <= 0)
            return result;
    }
    // An upright font asked for italic is slanted, as a layout engine simulates it.
    if (italic && data.style == 0) {
        // 16.16 fixed point: 0x3600 is about 0.21, so a point 100 px above the baseline moves 21
        // px right, a slant of about 12 degrees.
        FT_Matrix slant{0x10000, 0x3600, 0, 0x10000};
        FT_Set_Transform(face, &slant, nullptr);
    } else {
        // The transform stays on the kept face, so an earlier slanted render would carry over
        // without this.
        FT_Set_Transform(face, nullptr, nullptr);
    }
    // HarfBuzz keeps its own copy of the face's size and would go on shaping with the old one.
    hb_ft_font_changed(tf->hbFont);

    const float ascent = float(face->size->metrics.ascender / 64.0 * scale);
    const float descent = float(-face->size->metrics.descender / 64.0 * scale);
    // FreeType's descender is negative below the baseline, hence the sign change above; the larger
    // value keeps lines from overlapping when a font declares a small height.
    const float fontLineHeight = std::max(float(face->size->metrics.height / 64.0 * scale), ascent + descent);
    const bool uniform = wrapWidth > 0 && lineHeight > 0.5f && lineHeight < 4.0f;
    const float lineStep = uniform ? em * lineHeight : fontLineHeight;
    const float baselineInLine = uniform ? em * 0.8f : ascent;
    // Tracking is in thousandths of an em: 50 at an em of 70 adds 3.5 px.
    const float trackingPx = tracking != 0 ? em / 1000.0f * float(tracking) : 0.0f;

    QString t = text.trimmed();
    if (t.isEmpty())
        t = kPangram;

    // Lines: paragraphs at line breaks, wrapped at spaces when a width is given.
    std::vector<LaidLine> lines;
    const QStringList paragraphs = t.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        if (wrapWidth <= 0) {
            lines.push_back(shapeLine(tf->hbFont, paragraph, scale, trackingPx));
            continue;
        }
        const QStringList words = paragraph.split(QLatin1Char(' '));
        QString current;
        for (const QString& word : words) {
            // Splitting at double spaces gives empty words: inside a line they restore the extra
            // space, at its start they vanish.
            const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            // Greedy wrapping: if "aa bb" measures 90 px and "aa bb cc" 140 in a width of 100, the
            // line breaks before "cc". A first word is accepted at any width, so a long one
            // overflows and is not split.
            if (!current.isEmpty() && measure(tf->hbFont, candidate, scale, trackingPx) > float(wrapWidth)) {
                // The space at the break stays in the line and its width, which can therefore
                // exceed wrapWidth.
                lines.push_back(shapeLine(tf->hbFont, current + QLatin1Char(' '), scale, trackingPx));
                current = word;
            } else {
                current = candidate;
            }
        }
        lines.push_back(shapeLine(tf->hbFont, current, scale, trackingPx));
    }

    // Text metrics and the ink box, both relative to the layout's top-left.
    float w = 0;
    for (const LaidLine& line : lines)
        w = std::max(w, line.width);
    const float layoutHeight = lineStep * float(lines.size());
    // Each glyph is loaded and rendered once for the ink box and the drawing.
    const QRgb textColour = colour.isValid() ? qRgb(colour.red(), colour.green(), colour.blue()) : qRgb(0, 0, 0);
    // Lives for one call, as size, slant and colour are fixed within it. References into the map
    // survive later insertions, so glyphOf can return one.
    std::unordered_map<uint32_t, LoadedGlyph> loaded;
    const auto glyphOf = [&](uint32_t glyph) -> const LoadedGlyph& {
        auto it = loaded.find(glyph);
        if (it == loaded.end())
            it = loaded.emplace(glyph, loadGlyph(face, glyph, scale, QColor::fromRgb(textColour))).first;
        return it->second;
    };
    float inkTop = 1e9f, inkBottom = -1e9f;
    for (size_t i = 0; i < lines.size(); ++i) {
        const float baseline = float(i) * lineStep + baselineInLine;
        for (const LineGlyph& g : lines[i].glyphs) {
            const LoadedGlyph& lg = glyphOf(g.glyph);
            if (!lg.loaded)
                continue;
            // The bearing is measured upwards and y runs downwards: with a baseline at 60, a
            // bearing of 50 px and a height of 60 px, the ink spans 10 to 70.
            const float top = baseline + g.y - float(lg.bearingY / 64.0 * scale);
            const float bottom = top + float(lg.height / 64.0 * scale);
            if (bottom > top) {
                inkTop = std::min(inkTop, top);
                inkBottom = std::max(inkBottom, bottom);
            }
        }
    }
    // Positive when ink rises above the layout, negative when it starts below its top; 0 when no
    // glyph has ink.
    const float topOverhang = inkTop < 1e9f ? -inkTop : 0;
    const float bottomOverhang = inkBottom > -1e9f ? inkBottom - layoutHeight : 0;

    int width = 0, height = h;
    float x = 0, y = 0;
    if (glyphMode && wrapWidth <= 0) {
        // A square that holds the whole layout box: height 64, text 80 wide and 70 high give a
        // side of 80, x 0 and y 5.
        const int side = std::max({h, int(std::ceil(w)), int(std::ceil(layoutHeight))});
        width = height = side;
        x = std::max(0.0f, (float(side) - w) / 2);
        y = std::max(0.0f, (float(side) - layoutHeight) / 2);
    } else if (wrapWidth <= 0) {
        width = std::min(4096, std::max(80, int(std::ceil(w)) + 24));
        x = 12;
        // D is the ink's height and c its top. For ink from 20 to 80 in a height of 100, D is 60
        // and c is 20, so y is 50 - 50 = 0 and the ink sits centred. Otherwise the layout box is
        // centred instead.
        const float D = layoutHeight + topOverhang + bottomOverhang;
        const float c = -topOverhang;
        if (D > 0 && (layoutHeight > float(h) || c > 8))
            y = float(h) / 2 - (D / 2 + c);
        else
            y = std::max(0.0f, (float(h) - layoutHeight) / 2);
    } else {
        width = wrapWidth;
        height = layoutHeight > float(h) ? int(std::ceil(layoutHeight)) + 16 : h;
        y = 8;
    }

    const bool opaque = background.isValid() && background.alpha() == 255;
    // The format without alpha is used only when the background covers everything; the other
    // stores premultiplied colour, so its fill value must be premultiplied too.
    QImage image(width, height, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return result;
    if (background.isValid() && background.alpha() > 0)
        image.fill(opaque ? background.rgb() : qPremultiply(background.rgba()));
    else
        image.fill(Qt::transparent);

    for (size_t i = 0; i < lines.size(); ++i) {
        float lineX = x;
        if (wrapWidth > 0 && align == 1)
            lineX += std::max(0.0f, (float(wrapWidth) - lines[i].width) / 2);
        else if (wrapWidth > 0 && align == 2)
            lineX += std::max(0.0f, float(wrapWidth) - lines[i].width);
        const float baseline = y + float(i) * lineStep + baselineInLine;
        for (const LineGlyph& g : lines[i].glyphs) {
            const LoadedGlyph& lg = glyphOf(g.glyph);
            // Rounding to whole pixels happens only here, so the error does not build up along a
            // line.
            if (lg.drawable)
                compositeGlyph(image, lg.bitmap, int(std::lround(lineX + g.x)), int(std::lround(baseline + g.y)),
                               textColour);
        }
    }

    result.image = image;
    result.size = image.size();
    result.isColor = data.isColor;
    result.usedLayout = true;
    result.failed = false;
    return result;
}

}  // namespace Kernova
