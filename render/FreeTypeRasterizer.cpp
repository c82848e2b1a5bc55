/*
 * Draws a line, a wrapped paragraph or a single glyph of a font file into a QImage, with FreeType
 * for the glyphs and HarfBuzz for shaping. A render first readies the calling thread's cached face
 * in a fixed order: file, axes, slant, pixel size. It then picks a text the font can show, lays it
 * out as positioned glyphs and composites them. Layout and drawing share one memo of loaded
 * glyphs, which holds good only for the face settings in force when it was made. Face state
 * belongs to the thread, so it needs no lock; a font that cannot be opened gives a null image.
 */
#include "render/FreeTypeRasterizer.h"

#include "render/SpecimenRequest.h"
#include "render/FaceFile.h"
#include "render/FallbackFont.h"
#include "render/GlyphLookup.h"
#include "render/GlyphPainter.h"
#include "render/SpecimenProbes.h"
#include "render/TextShaping.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <hb-ft.h>
#include FT_MULTIPLE_MASTERS_H

#include <algorithm>
#include <optional>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace Kernova {

namespace {

const QString kPangram = Kernova::kDefaultSpecimenText;

// One thread's FreeType state: its library, the face of the last font it drew
// (read from its file on demand), the fallback face, and the HarfBuzz font
// over the cached face.
struct ThreadFaceCache {
    FT_Library library = nullptr;
    // Empty whenever no face is held, so a failed load is not mistaken for a cached one.
    QString fontPath;
    FT_Face face = nullptr;
    FT_Face fallbackFace = nullptr;
    // Null for a font without variation axes; applyAxes then leaves the face alone.
    FT_MM_Var* variationInfo = nullptr;
    hb_font_t* hbFont = nullptr;
    // Counts attempts to open a specimen font, failed ones too; release() keeps it, and the
    // fallback face is not counted.
    int loads = 0;
    // What the faces are set to now: setting a size or coordinates again
    // makes FreeType run the font's hinting set-up again, so unchanged
    // values are not set twice.
    int faceSize = 0;
    // Not reset by release(), because the fallback face outlives a change of specimen font.
    int fallbackSize = 0;
    std::vector<FT_Fixed> coordinates;

    // Lets go of all that hangs on the current font and keeps the library and the fallback face
    // for the next one. The HarfBuzz font holds its own reference to the face, so the face is
    // freed only when both have been given up.
    void release()
    {
        if (hbFont) {
            hb_font_destroy(hbFont);
            hbFont = nullptr;
        }
        if (variationInfo && library)
            FT_Done_MM_Var(library, variationInfo);
        variationInfo = nullptr;
        if (face)
            FT_Done_Face(face);
        face = nullptr;
        fontPath.clear();
        // A new face starts with no size and no coordinates; stale values here would make sizeFace
        // and applyAxes skip setting them.
        faceSize = 0;
        coordinates.clear();
    }

    // Faces and axis data belong to the library, so it goes last.
    ~ThreadFaceCache()
    {
        release();
        if (fallbackFace)
            FT_Done_Face(fallbackFace);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Built on a thread's first call and destroyed when that thread ends. A font drawn on four threads
// is therefore open four times.
ThreadFaceCache& threadCache()
{
    thread_local ThreadFaceCache cache;
    return cache;
}

// Makes `path` the cached face; a repeat of the last path costs one comparison. On failure the
// cache is left empty, so the next call opens the file again. The library must be initialised
// first.
bool loadFace(ThreadFaceCache& cache, const QString& path)
{
    if (cache.face && cache.fontPath == path)
        return true;
    cache.release();
    ++cache.loads;
    cache.face = openStreamedFace(cache.library, path);
    if (!cache.face) {
        cache.release();
        return false;
    }
    cache.fontPath = path;
    if (FT_HAS_MULTIPLE_MASTERS(cache.face) && FT_Get_MM_Var(cache.face, &cache.variationInfo) != 0)
        cache.variationInfo = nullptr;
    FT_Face f = cache.face;
    // Character lookups need a charmap. Unicode is preferred, then the symbol map, then Apple
    // Roman, and failing those the font's first map, so that old symbol fonts still show
    // something.
    if (!f->charmap || f->charmap->encoding != FT_ENCODING_UNICODE)
        if (FT_Select_Charmap(f, FT_ENCODING_UNICODE) != 0 && FT_Select_Charmap(f, FT_ENCODING_MS_SYMBOL) != 0
            && FT_Select_Charmap(f, FT_ENCODING_APPLE_ROMAN) != 0 && f->num_charmaps > 0)
            FT_Set_Charmap(f, f->charmaps[0]);
    return true;
}

// A missing fallback font is not an error: the face stays null, its users check for that, and the
// next render tries again.
void ensureFallbackFace(ThreadFaceCache& cache)
{
    if (cache.fallbackFace)
        return;
    const QString path = fallbackFontFile();
    cache.fallbackFace = path.isEmpty() ? nullptr : openStreamedFace(cache.library, path);
}

// Sets every axis of a variable font, with the font's default for axes the map does not name, so
// nothing lingers from the render before. Keys must match the four-character tag exactly, case
// included.
void applyAxes(ThreadFaceCache& cache, const QVariantMap& axisValues, bool inlineFont)
{
    FT_MM_Var* mm = cache.variationInfo;
    if (!mm || mm->num_axis == 0)
        return;
    std::vector<FT_Fixed> coords(mm->num_axis);
    for (FT_UInt i = 0; i < mm->num_axis; ++i) {
        const FT_Var_Axis& axis = mm->axis[i];
        FT_Fixed value = axis.def;
        const char tag[5] = {char(axis.tag >> 24), char(axis.tag >> 16), char(axis.tag >> 8), char(axis.tag), 0};
        const QString key = QString::fromLatin1(tag, 4);
        const auto it = axisValues.constFind(key);
        if (it != axisValues.constEnd()) {
            // Axis values are 16.16 fixed point: 550 becomes 36044800. The first clamp keeps the
            // conversion in range where FT_Fixed has 32 bits, the second keeps the value on the
            // axis, so 1200 on a 100 to 900 axis gives 900.
            const double v = std::clamp(it->toDouble() * 65536.0, -2147483647.0, 2147483647.0);
            value = std::clamp<FT_Fixed>(FT_Fixed(v), axis.minimum, axis.maximum);
        }
        // 0x1900000 is 400 in 16.16, so fonts with "Inline" in their path are drawn no lighter
        // than weight 400, even when that is the axis default.
        if (inlineFont && key == QLatin1String("wght") && value < 0x1900000)
            value = 0x1900000;
        coords[i] = value;
    }
    if (coords != cache.coordinates) {
        FT_Set_Var_Design_Coordinates(cache.face, mm->num_axis, coords.data());
        cache.coordinates = coords;
        // Metrics can change with the coordinates, so the next sizeFace call has to set the size
        // again.
        cache.faceSize = 0;
    }
}

// Sets the cached face to `pixelSize` unless it is there already; the
// strike factor of a bitmap face, 0 on failure.
double sizeFace(ThreadFaceCache& cache, int pixelSize)
{
    FT_Face face = cache.face;
    // The shortcut is for scalable faces only: their factor is 1, while a bitmap face has to go
    // through setFacePixelSize again to learn its strike factor.
    if (cache.faceSize == pixelSize && FT_IS_SCALABLE(face))
        return 1.0;
    const double scale = setFacePixelSize(face, pixelSize);
    cache.faceSize = scale > 0 ? pixelSize : 0;
    return scale;
}

bool isCovered(FT_Face face, uint32_t c)
{
    // Symbol fonts keep their characters at 0xF000 and up, so "A" (0x41) also counts as covered
    // when 0xF041 is mapped.
    return FT_Get_Char_Index(face, c) != 0 || (c < 256 && FT_Get_Char_Index(face, c | 0xF000) != 0);
}

// Code points of a text, surrogate pairs joined.
std::vector<uint32_t> codePointsOf(const QString& text)
{
    std::vector<uint32_t> out;
    out.reserve(size_t(text.size()));
    for (int i = 0; i < text.size(); ++i) {
        uint32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

// Code points above 0xFFFF are answered without QChar, which would cut them to 16 bits and test
// another character.
bool isUnicodeSpace(uint32_t c) { return c <= 0xFFFF ? QChar(char16_t(c)).isSpace() : false; }

const QString& emojiLine()
{
    static const QString line = [] {
        const char32_t cps[] = {0x1F600, 0x1F601, 0x1F602, 0x1F923, 0x1F603, 0x1F604, 0x1F605,
                                0x1F606, 0x1F609, 0x1F60A, 0x1F60B, 0x1F60E, 0x1F60D, 0x1F618};
        QStringList parts;
        for (char32_t c : cps)
            parts << QString::fromUcs4(&c, 1);
        return parts.join(QLatin1Char(' '));
    }();
    return line;
}

// Returns the text to draw: `t` itself if the font covers enough of it, else its upper case, some
// of the font's own characters, or the family name. Each step is tried only when those before it
// found too little; if all fail, `t` comes back unchanged. Needs the charmap loadFace selected.
QString chooseText(FT_Face face, const QString& fontPath, QString t)
{
    // A font counts as an emoji font by its path, or when it maps U+1F600 but not the letter "a".
    const bool emojiFont = isEmojiFont(QString(), fontPath)
                        || (FT_Get_Char_Index(face, 0x1F600) != 0 && FT_Get_Char_Index(face, 0x61) == 0);
    // Sizes are UTF-16 units, so a single emoji (two units) passes on to the coverage test below
    // instead of being swapped for the whole line.
    if (emojiFont && t.size() >= 3) {
        static const QRegularExpression emojiRange(QStringLiteral("[\\x{1F300}-\\x{1F9FF}]"));
        if (!t.contains(emojiRange) && !t.contains(QChar(0x2764)) && !t.contains(QChar(0x2728)))
            t = emojiLine();
        return t;
    }
    int n = 0, k = 0;
    for (uint32_t c : codePointsOf(t)) {
        if (isUnicodeSpace(c))
            continue;
        ++n;
        if (isCovered(face, c))
            ++k;
    }
    // Meant for capitals-only fonts: "hello" without lower case has n = 5 and k = 0, below 5 / 2 =
    // 2, and "HELLO" covers 5, so it is used. A single character is not changed here, as n / 2 is
    // then 0.
    if (k < n / 2) {
        const QString upper = t.toUpper();
        int covered = 0;
        for (const QChar ch : upper)
            if (!ch.isSpace() && isCovered(face, ch.unicode()))
                ++covered;
        if (covered >= n / 2) {
            t = upper;
            // At least 1 here, so a text rescued by upper case skips the replacement below.
            k = covered;
        }
    }
    // Also reached with an empty text, which is how an empty one-line request gets a sample from
    // the font itself.
    if (k == 0) {
        QString own;
        int taken = 0;
        FT_UInt gi = 0;
        FT_ULong c = FT_Get_First_Char(face, &gi);
        int guard = 0;
        // Walks the charmap in code order until it has 16 visible characters; glyph index 0 marks
        // the map's end. The guard bounds the walk in a font whose glyphs are mostly blank.
        while (gi != 0 && taken < 16 && guard++ < 70000) {
            // Skips controls, spaces, variation selectors and the joiner, then asks for ink: a
            // width, or at least one outline point. FT_LOAD_NO_SCALE reads the glyph in font
            // units, so the face's size plays no part.
            if (c >= 33 && c != 127 && c != 160 && c != 0xFE0E && c != 0xFE0F && c != 0x200D
                && FT_Load_Glyph(face, gi, FT_LOAD_NO_SCALE) == 0
                && (face->glyph->metrics.width >= 1
                    || (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0))) {
                const char32_t cp = char32_t(c);
                own += QString::fromUcs4(&cp, 1);
                own += QLatin1Char(' ');
                ++taken;
            }
            c = FT_Get_Next_Char(face, c, &gi);
        }
        if (taken >= 3)
            return own.trimmed();
        if (face->family_name && *face->family_name) {
            const QString family = QString::fromUtf8(face->family_name).trimmed();
            int covered = 0;
            for (const QChar ch : family)
                if (isCovered(face, ch.unicode()))
                    ++covered;
            if (covered >= 2)
                return family;
        }
    }
    return t;
}

// Every glyph of one render loaded (and rendered) once, for layout and drawing.
class GlyphMemo {
public:
    // Create it after the face has its final size, axes and slant: glyphs already held are not
    // loaded again when those change.
    GlyphMemo(FT_Face face, FT_Face fallback, double scale, QColor foreground)
        : m_face(face), m_fallback(fallback), m_scale(scale), m_foreground(foreground)
    {
    }

    // The reference stays valid while more glyphs are added, because unordered_map does not move
    // its elements.
    const LoadedGlyph& get(uint32_t glyph, bool fromFallback)
    {
        FT_Face drawing = (fromFallback && m_fallback) ? m_fallback : m_face;
        // Bit 32 tells the faces apart: glyph 36 has key 36 in the font and 4294967332 in the
        // fallback.
        const uint64_t key = (uint64_t(drawing == m_face ? 0 : 1) << 32) | glyph;
        auto it = m_glyphs.find(key);
        if (it == m_glyphs.end())
            it = m_glyphs.emplace(key, loadGlyph(drawing, glyph, scaleOf(fromFallback), m_foreground)).first;
        return it->second;
    }

    double scaleOf(bool fromFallback) const { return (fromFallback && m_fallback) ? 1.0 : m_scale; }

    // Advance in pixels, or `otherwise` when the glyph does not load.
    int advance(uint32_t glyph, bool fromFallback, int otherwise)
    {
        const LoadedGlyph& g = get(glyph, fromFallback);
        // Advances are 26.6 fixed point: 1312 >> 6 is 20, and a strike factor of 0.5 makes it 10.
        return g.loaded ? int((g.advance >> 6) * scaleOf(fromFallback)) : otherwise;
    }

private:
    FT_Face m_face;
    FT_Face m_fallback;
    double m_scale;
    QColor m_foreground;
    std::unordered_map<uint64_t, LoadedGlyph> m_glyphs;
};

// A glyph ready to draw: its origin on the baseline, in image pixels.
struct PositionedGlyph {
    uint32_t glyphIndex = 0;
    int x = 0;
    int baselineY = 0;
    bool fromFallback = false;
};

struct TokenGlyph {
    uint32_t glyphIndex = 0;
    int x = 0;        // from the word's start
    int yOffset = 0;  // shaped glyphs only
    int advance = 0;
    bool fromFallback = false;
};

// A word, a space or a line break. Only words carry glyphs, and wrapping happens between tokens,
// so a word is not split.
struct LayoutToken {
    std::vector<TokenGlyph> glyphs;
    int width = 0;
    bool isLineBreak = false;
    bool isSpace = false;
};

struct Sizing {
    int P = 8;        // pixel size
    double scale = 1; // bitmap-strike factor of the face
    double fallbackScale = 1;
    // Ascent and descent in pixels; the descent is measured downwards, so it is normally positive.
    int A = 0, D = 0;
};

// Shapes `text` with the cached face at the current size; positions in image pixels.
bool shapeWithFace(ThreadFaceCache& cache, const QString& text, double scale, std::vector<ShapedGlyph>& glyphs,
                   int& width)
{
    // Made once per face and kept until release(), as it is bound to that face.
    if (!cache.hbFont) {
        cache.hbFont = hb_ft_font_create_referenced(cache.face);
        if (!cache.hbFont)
            return false;
    }
    // Size and coordinates are set on the FreeType face directly; without this call HarfBuzz would
    // go on shaping with the values it read earlier.
    hb_ft_font_changed(cache.hbFont);
    if (!shapeText(text, cache.hbFont, containsShapingScriptText(text), glyphs, width))
        return false;
    // The shaper measured in the strike's own pixels, so positions, advances and width are all
    // brought to the requested size together.
    if (scale != 1.0) {
        for (ShapedGlyph& g : glyphs) {
            g.x *= float(scale);
            g.y *= float(scale);
            g.advance *= float(scale);
        }
        width = int(std::ceil(width * scale));
    }
    return true;
}

// The code point at a UTF-16 position of a text, surrogate pairs joined.
uint32_t codePointAt(const QString& text, uint32_t position)
{
    if (position >= uint32_t(text.size()))
        return 0;
    const QChar ch = text.at(int(position));
    if (ch.isHighSurrogate() && int(position) + 1 < text.size() && text.at(int(position) + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(ch, text.at(int(position) + 1));
    return ch.unicode();
}

struct LaidGlyph {
    uint32_t glyphIndex = 0;
    int x = 0;        // from the text's start
    int yOffset = 0;  // positive downwards
    int advance = 0;
    bool fromFallback = false;
};

// Shapes a text with the face's default features (kerning, ligatures, marks)
// and turns the shaped glyphs into drawn ones. A character the font lacks
// is looked up once more (another case, the letter of a presentation form,
// borrowed punctuation); when nothing is found it stays the font's .notdef
// and is drawn as such, except where it stands for a space.
bool layOutShaped(ThreadFaceCache& cache, GlyphMemo& memo, const QString& text, const Sizing& sz, double morf,
                  int tracking, std::vector<LaidGlyph>& out, int& width)
{
    out.clear();
    width = 0;
    std::vector<ShapedGlyph> shaped;
    int shapedWidth = 0;
    if (!shapeWithFace(cache, text, sz.scale, shaped, shapedWidth))
        return false;
    float shift = 0;
    int extra = 0;
    for (const ShapedGlyph& g : shaped) {
        uint32_t index = g.glyphIndex;
        bool fromFallback = false;
        float advance = g.advance;
        bool drawn = true;
        if (index == 0) {
            const uint32_t c = codePointAt(text, g.cluster);
            const GlyphLookup found = lookupGlyphWithFallbacks(cache.face, cache.fallbackFace, c);
            if (found.glyphIndex != 0) {
                index = found.glyphIndex;
                fromFallback = found.fromFallback;
                // The shaped advance belongs to .notdef, so the replacement brings its own.
                advance = float(memo.advance(index, fromFallback, int(g.advance)));
            } else if (isUnicodeSpace(c)) {
                drawn = false;
            }
        } else {
            // Replacements found by the lookup above do not pass through here; just glyphs the
            // shaper chose may be swapped for a variant.
            index = resolveVarAltGlyph(cache.face, morf, index);
        }
        if (drawn)
            out.push_back({index, int(std::lround(g.x + shift)) + extra, int(std::lround(g.y)),
                           int(std::lround(advance)) + tracking, fromFallback});
        shift += advance - g.advance;
        extra += tracking;
    }
    width = int(std::ceil(float(shapedWidth) + shift)) + extra;
    return true;
}

// Splits the text into tokens, fills lines greedily, then aligns them. Baselines are set while
// filling, horizontal offsets only at the end, when each line's width is known.
std::vector<PositionedGlyph> wrappedLayout(ThreadFaceCache& cache, GlyphMemo& memo, const QString& T, const Sizing& sz,
                                           int wrapWidth, int alignment, int tracking, int lineStep, double morf,
                                           bool hasKerning)
{
    FT_Face face = cache.face;
    FT_Face fallback = cache.fallbackFace;
    // Lines break 28 pixels short of the image width, but not below 80: a width of 300 breaks at
    // 272, a width of 100 at 80.
    const int W = std::max(wrapWidth - 28, 80);

    // A third of the pixel size stands in when neither font has a usable space. Symbol fonts are
    // asked at 0xF020 before the fallback font is tried. Tracking is not added to spaces.
    int spaceWidth = sz.P / 3;
    {
        FT_UInt g = FT_Get_Char_Index(face, 0x20);
        if (!g)
            g = FT_Get_Char_Index(face, 0xF020);
        if (g && FT_Load_Glyph(face, g, FT_LOAD_DEFAULT) == 0)
            spaceWidth = int((face->glyph->advance.x >> 6) * sz.scale);
        else if (fallback) {
            const FT_UInt fg = FT_Get_Char_Index(fallback, 0x20);
            if (fg && FT_Load_Glyph(fallback, fg, FT_LOAD_DEFAULT) == 0)
                spaceWidth = int(fallback->glyph->advance.x >> 6);
        }
    }

    std::vector<LayoutToken> tokens;
    QString word;
    const auto flush = [&] {
        if (word.isEmpty())
            return;
        LayoutToken token;
        int shapedWidth = 0;
        std::vector<LaidGlyph> laid;
        if (layOutShaped(cache, memo, word, sz, morf, tracking, laid, shapedWidth)) {
            for (const LaidGlyph& g : laid)
                token.glyphs.push_back({g.glyphIndex, g.x, g.yOffset, g.advance, g.fromFallback});
            token.width = shapedWidth;
        } else {
            // Without shaping, characters are placed one by one, and one that neither font has is
            // left out.
            uint32_t previous = 0;
            int pen = 0;
            for (uint32_t c : codePointsOf(word)) {
                GlyphLookup found = lookupGlyphWithFallbacks(face, fallback, c);
                if (!found.fromFallback)
                    found.glyphIndex = resolveVarAltGlyph(face, morf, found.glyphIndex);
                if (found.glyphIndex == 0)
                    continue;
                const int adv = memo.advance(found.glyphIndex, found.fromFallback, sz.P / 2) + tracking;
                FT_Vector kern{0, 0};
                if (hasKerning && !found.fromFallback && previous != 0 && !token.glyphs.empty()
                    && FT_Get_Kerning(face, previous, found.glyphIndex, FT_KERNING_DEFAULT, &kern) == 0) {
                    const int k = int(kern.x >> 6);
                    // Kerning moves the pen and the word's width by the same amount, so the width
                    // still matches where the glyphs stand.
                    token.glyphs.back().advance += k;
                    pen += k;
                    token.width += k;
                }
                token.glyphs.push_back({found.glyphIndex, pen, 0, adv, found.fromFallback});
                pen += adv;
                token.width += adv;
                // Glyph indices mean nothing across fonts, so no kerning pair spans a fallback
                // glyph.
                previous = found.fromFallback ? 0 : found.glyphIndex;
            }
        }
        tokens.push_back(std::move(token));
        word.clear();
    };
    for (const QChar ch : T) {
        if (ch == QLatin1Char('\n')) {
            flush();
            LayoutToken br;
            br.isLineBreak = true;
            tokens.push_back(br);
        } else if (ch.isSpace()) {
            flush();
            LayoutToken sp;
            sp.isSpace = true;
            sp.width = spaceWidth;
            tokens.push_back(sp);
        } else {
            word += ch;
        }
    }
    flush();

    struct Line {
        std::vector<PositionedGlyph> glyphs;
        // Runs parallel to `glyphs`: both must get their entries together, as the mirroring below
        // reads them by the same index.
        std::vector<std::pair<int, int>> wordOf;  // per glyph: its word's start and width
        int width = 0;
        int baselineY = 0;
    };
    // A right-to-left paragraph puts its words from the right end of each line.
    const bool rightToLeft = isRightToLeftParagraph(T);
    std::vector<Line> lines;
    // Leaves 8 pixels above the first line's ascent.
    const int B0 = sz.A + 8;
    Line current;
    current.baselineY = B0;
    int s = 0;
    const auto nextBaseline = [&] { return lines.empty() ? B0 : lines.back().baselineY + lineStep; };
    // Leaves `current` blank with baseline 0; a caller that goes on filling must set the baseline
    // and `s` anew.
    const auto closeLine = [&] {
        current.width = s;
        lines.push_back(std::move(current));
        current = Line();
    };
    for (const LayoutToken& token : tokens) {
        if (token.isLineBreak) {
            // An empty line is not stored, and the next baseline counts from the last stored line,
            // so several breaks in a row act as one.
            if (!current.glyphs.empty())
                closeLine();
            current.glyphs.clear();
            current.baselineY = nextBaseline();
            s = 0;
        } else if (token.isSpace) {
            // Spaces at the start of a line take no room.
            if (s >= 1)
                s += token.width;
        } else {
            // The test for glyphs lets a word wider than the line stand alone and run over,
            // instead of closing an empty line first.
            if (s + token.width > W && !current.glyphs.empty()) {
                closeLine();
                current.baselineY = nextBaseline();
                s = 0;
            }
            for (const TokenGlyph& g : token.glyphs) {
                current.glyphs.push_back({g.glyphIndex, s + g.x, current.baselineY + g.yOffset, g.fromFallback});
                current.wordOf.push_back({s, token.width});
            }
            s += token.width;
        }
    }
    if (!current.glyphs.empty())
        closeLine();

    std::vector<PositionedGlyph> out;
    for (const Line& line : lines) {
        int offset = 0;
        if (alignment == 1)
            offset = std::max(0, (wrapWidth - line.width) / 2);
        else if (alignment == 2)
            offset = std::max(0, wrapWidth - line.width);
        for (size_t i = 0; i < line.glyphs.size(); ++i) {
            PositionedGlyph g = line.glyphs[i];
            if (rightToLeft) {
                const auto [start, width] = line.wordOf[i];
                g.x = line.width - start - width + (g.x - start);
            }
            g.x += offset;
            out.push_back(g);
        }
    }
    return out;
}

QRgb textColourOf(const QColor& c)
{
    // Any alpha of the text colour is dropped; an invalid colour gives the dark default.
    return c.isValid() ? qRgb(c.red(), c.green(), c.blue()) : qRgb(15, 23, 42);
}

}  // namespace

int freeTypeFaceLoadsOnThisThread() { return threadCache().loads; }

// A positive `wrapWidth` gives a paragraph of that width, growing in height as needed. Otherwise
// the result is one line `pixelHeight` high, or with `glyphMode` a square with the glyph centred
// in it.
QImage renderSpecimenFreeType(const QString& fontPath, const QString& text, int pixelHeight,
                              const QVariantMap& axisValues, int wrapWidth, int alignment, const QColor& textColour,
                              float lineHeight, int tracking, bool italic, const QColor& background, bool glyphMode)
{
    // faceKeyFile names the file to test, since a face's path need not be a plain file name.
    if (fontPath.isEmpty() || !QFileInfo(faceKeyFile(fontPath)).isFile())
        return {};
    ThreadFaceCache& cache = threadCache();
    if (!cache.library && FT_Init_FreeType(&cache.library) != 0) {
        cache.library = nullptr;
        return {};
    }
    if (!loadFace(cache, fontPath))
        return {};
    ensureFallbackFace(cache);
    FT_Face face = cache.face;

    int H = pixelHeight < 1 ? 72 : pixelHeight;
    // These fonts are drawn at twice the size and halved smoothly at the end, so the caller still
    // gets the size asked for.
    const bool doubleSize = fontPath.contains(QLatin1String("RubikLines"), Qt::CaseInsensitive)
                         || fontPath.contains(QLatin1String("Rubik Lines"), Qt::CaseInsensitive);
    if (doubleSize) {
        H *= 2;
        if (wrapWidth > 0)
            wrapWidth *= 2;
    }

    applyAxes(cache, axisValues, fontPath.contains(QLatin1String("Inline"), Qt::CaseInsensitive));
    // The transform stays on the cached face, so upright renders must clear it or they would
    // inherit the slant of an earlier one. 0x3600 is about 0.21 of the height, some 12 degrees;
    // the fallback face is not slanted.
    if (italic) {
        FT_Matrix slant{0x10000, 0x3600, 0, 0x10000};
        FT_Set_Transform(face, &slant, nullptr);
    } else {
        FT_Set_Transform(face, nullptr, nullptr);
    }

    Sizing sz;
    // 70% of the height leaves room for ascent and descent: 72 gives 50. The floor is 8.
    sz.P = std::max(8, int(float(H) * 0.7f));
    sz.scale = sizeFace(cache, sz.P);
    if (sz.scale <= 0)
        sz.scale = 1;
    if (cache.fallbackFace && cache.fallbackSize != sz.P) {
        FT_Set_Pixel_Sizes(cache.fallbackFace, 0, FT_UInt(sz.P));
        cache.fallbackSize = sz.P;
    }
    sz.A = int((face->size->metrics.ascender >> 6) * sz.scale);
    sz.D = int(-(face->size->metrics.descender >> 6) * sz.scale);
    // A line height outside 0.5 to 4 falls back to 1.35. With ascent 46 and descent 12 the step is
    // 78, and lines are never closer than the pixel size plus 4.
    const float lh = (lineHeight > 0.5f && lineHeight < 4.0f) ? lineHeight : 1.35f;
    const int lineStep = std::max(int(float(sz.A + sz.D) * lh), sz.P + 4);

    QString T = text.trimmed();
    if (T.isEmpty() && wrapWidth > 0)
        T = kPangram;
    T = chooseText(face, fontPath, T);

    // Used where characters are placed one by one; shaped text gets its kerning from HarfBuzz.
    const bool hasKerning = FT_HAS_KERNING(face);
    // Stays -1 when no such axis is given. Unlike in applyAxes, the key matches in any case and
    // with spaces around it.
    double morf = -1.0;
    for (auto it = axisValues.constBegin(); it != axisValues.constEnd(); ++it)
        if (it.key().trimmed().compare(QLatin1String("MORF"), Qt::CaseInsensitive) == 0) {
            morf = it.value().toDouble();
            break;
        }

    const QRgb colour = textColourOf(textColour);
    std::vector<PositionedGlyph> glyphs;
    int width = 0, height = H;
    // Filled in both branches below, in the second only after the size has been corrected.
    std::optional<GlyphMemo> memo;
    if (wrapWidth > 0) {
        memo.emplace(face, cache.fallbackFace, sz.scale, QColor::fromRgb(colour));
        glyphs = wrappedLayout(cache, *memo, T, sz, wrapWidth, alignment, tracking, lineStep, morf, hasKerning);
        const int lastBaseline = glyphs.empty() ? sz.A + 8
                                                : std::max_element(glyphs.begin(), glyphs.end(), [](auto& a, auto& b) {
                                                      return a.baselineY < b.baselineY;
                                                  })->baselineY;
        width = wrapWidth;
        height = std::max(H, lastBaseline + sz.D + 16);
    } else {
        const int textHeight = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
        // Shrinks a line too tall for the image: with H = 72, size 50 and a text height of 80, the
        // size becomes 64 / 80 * 50 = 40. Bitmap strikes with another factor are left alone.
        if (H - 6 < textHeight && textHeight >= 1 && sz.scale == 1.0) {
            sz.P = std::max(8, int(float(H - 8) / float(textHeight) * float(sz.P)));
            sizeFace(cache, sz.P);
            sz.A = int(face->size->metrics.ascender >> 6);
            sz.D = int((-face->size->metrics.descender) >> 6);
        }
        memo.emplace(face, cache.fallbackFace, sz.scale, QColor::fromRgb(colour));
        // Centres ascent and descent in the height: H 72, ascent 37 and descent 10 put the
        // baseline at 49.
        const int b = (H + sz.A - sz.D) / 2;
        // The ink's extent over all glyphs; it stays inverted when nothing has ink, which the
        // centring below tests for.
        int top = INT_MAX, bottom = INT_MIN;
        bool shaped = false;
        if (!glyphMode) {
            std::vector<LaidGlyph> laid;
            int shapedWidth = 0;
            if (layOutShaped(cache, *memo, T, sz, morf, tracking, laid, shapedWidth)) {
                shaped = true;
                for (const LaidGlyph& g : laid) {
                    const int y = b + g.yOffset;
                    glyphs.push_back({g.glyphIndex, g.x + 16, y, g.fromFallback});
                    const LoadedGlyph& loaded = memo->get(g.glyphIndex, g.fromFallback);
                    if (loaded.loaded && loaded.height > 0) {
                        const double s = memo->scaleOf(g.fromFallback);
                        const int t = y - int((loaded.bearingY >> 6) * s);
                        top = std::min(top, t);
                        bottom = std::max(bottom, t + int((loaded.height >> 6) * s));
                    } else if (!loaded.loaded) {
                        top = std::min(top, y - sz.A);
                        bottom = std::max(bottom, y + sz.D);
                    }
                }
                // The 40 is the 16 pixel left margin plus 24 on the right, matching `pen + 24` in
                // the unshaped branch.
                width = std::min(std::max(shapedWidth + 40, 80), 3200);
            }
        }
        if (!shaped) {
            FT_Face fallback = cache.fallbackFace;
            int pen = 16;
            const std::vector<uint32_t> cps = codePointsOf(T);
            // Centres by the first character's advance: 30 wide in a square of 64 starts at 17.
            if (glyphMode) {
                pen = 0;
                if (!cps.empty()) {
                    const GlyphLookup first = lookupGlyphWithFallbacks(face, fallback, cps.front());
                    if (first.glyphIndex && memo->get(first.glyphIndex, first.fromFallback).loaded)
                        pen = std::max(0, (H - memo->advance(first.glyphIndex, first.fromFallback, 0)) / 2);
                }
            }
            uint32_t previous = 0;
            for (uint32_t c : cps) {
                // Selectors, joiners and tag characters have no picture of their own. Skipping
                // them before `previous` is touched keeps kerning between their neighbours.
                if (c == 0xFE0E || c == 0xFE0F || c == 0x200D || (c >= 0xE0020 && c <= 0xE007F))
                    continue;
                GlyphLookup found = lookupGlyphWithFallbacks(face, fallback, c);
                if (!found.fromFallback)
                    found.glyphIndex = resolveVarAltGlyph(face, morf, found.glyphIndex);
                if (found.glyphIndex == 0) {
                    if (c == 0x20 || c == 0x09 || c == 0xA0)
                        pen += sz.P / 4 + tracking;
                    previous = 0;
                    continue;
                }
                FT_Vector kern{0, 0};
                if (hasKerning && !found.fromFallback && previous != 0
                    && FT_Get_Kerning(face, previous, found.glyphIndex, FT_KERNING_DEFAULT, &kern) == 0)
                    pen += int(kern.x >> 6);
                glyphs.push_back({found.glyphIndex, pen, b, found.fromFallback});
                const LoadedGlyph& loaded = memo->get(found.glyphIndex, found.fromFallback);
                if (loaded.loaded) {
                    const double s = memo->scaleOf(found.fromFallback);
                    pen += int((loaded.advance >> 6) * s) + tracking;
                    const int t = b - int((loaded.bearingY >> 6) * s);
                    top = std::min(top, t);
                    bottom = std::max(bottom, t + int((loaded.height >> 6) * s));
                } else {
                    // A glyph that does not load still takes half the pixel size, and a full
                    // ascent and descent in the extent.
                    pen += sz.P / 2 + tracking;
                    top = std::min(top, b - sz.A);
                    bottom = std::max(bottom, b + sz.D);
                }
                previous = found.fromFallback ? 0 : found.glyphIndex;
            }
            width = glyphMode ? H : std::min(std::max(pen + 24, 80), 3200);
            if (glyphMode)
                height = H;
        }
        if (!glyphs.empty() && top < bottom) {
            // Moves the real ink to the middle: from 20 to 40 in a height of 72 moves down by 6.
            // Ink too tall for both 2 pixel margins keeps the bottom one, so 0 to 80 ends at -10
            // to 70.
            int dz = H / 2 - (top + bottom) / 2;
            if (top + dz < 2)
                dz = 2 - top;
            if (dz + bottom > H - 2)
                dz = std::min(dz, H - bottom - 2);
            for (PositionedGlyph& g : glyphs)
                g.baselineY += dz;
        }
    }

    // A background that is not fully opaque is ignored, and the image stays transparent.
    const bool opaque = background.isValid() && background.alpha() == 255;
    QImage image(width, height, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(opaque ? background.rgb() : qRgba(0, 0, 0, 0));

    // Glyphs measured during layout come from the memo, not from a second load. Borrowed glyphs
    // get their own colour, which sets them apart from the font's.
    for (const PositionedGlyph& g : glyphs) {
        const LoadedGlyph& loaded = memo->get(g.glyphIndex, g.fromFallback);
        if (loaded.drawable)
            compositeGlyph(image, loaded.bitmap, g.x, g.baselineY, g.fromFallback ? kFallbackGlyphColour : colour);
    }

    if (doubleSize)
        image = image.scaled(std::max(1, image.width() / 2), std::max(1, image.height() / 2), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    return image;
}

}  // namespace Kernova
