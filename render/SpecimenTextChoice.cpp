#include "render/SpecimenTextChoice.h"

#include "render/FaceFile.h"

#include "fontfile/SampleTexts.h"

#include <QHash>
#include <QMutex>

#include <hb.h>

#include <map>
#include <vector>

namespace Kernova {

namespace {

constexpr int kRemembered = 4096;
constexpr int kOwnLetters = 24;

QMutex choiceMutex;
QHash<QString, QString>& choices()
{
    static QHash<QString, QString> map;
    return map;
}

QString choiceKey(const QString& path, const QString& text) { return path + QChar(0x1F) + text; }

std::vector<char32_t> codePointsOf(const QString& text)
{
    std::vector<char32_t> out;
    for (const char32_t c : text.toUcs4())
        out.push_back(c);
    return out;
}

// Characters a text engine handles without a glyph of the font: joiners,
// marks of direction, variation selectors and tag characters.
bool needsNoGlyph(char32_t c)
{
    if (c == 0x200B || c == 0x200C || c == 0x200D || c == 0x200E || c == 0x200F || c == 0x2060 || c == 0xFEFF)
        return true;
    if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF))
        return true;
    return false;
}

struct FaceHandle {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FaceHandle()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

bool covers(FT_Face face, char32_t c)
{
    return FT_Get_Char_Index(face, c) != 0 || (c < 256 && FT_Get_Char_Index(face, c | 0xF000) != 0);
}

bool coversWhole(FT_Face face, const QString& text)
{
    bool any = false;
    for (const char32_t c : codePointsOf(text)) {
        if (needsNoGlyph(c))
            continue;
        // A space the font lacks is drawn as its space, when it has one.
        if (!covers(face, c) && !(QChar::isSpace(c) && c != U' ' && covers(face, U' ')))
            return false;
        any = true;
    }
    return any;
}

// Whether the glyph draws something. A font may map characters to empty
// outlines (icon fonts map a few Latin ones so); those make a blank card.
// Glyphs of strikes, colour or SVG fonts count as drawn: their outline,
// if any, is not what shows.
bool hasInk(FT_Face face, FT_UInt glyph)
{
    if (!FT_IS_SCALABLE(face) || FT_HAS_COLOR(face) || FT_HAS_SVG(face))
        return true;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
        return true;  // left to the renderer, which reports what it cannot draw
    const FT_GlyphSlot slot = face->glyph;
    return slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_contours > 0;
}

bool isWeak(hb_script_t s)
{
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

hb_script_t scriptOfText(const QString& text)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    for (const char32_t c : codePointsOf(text)) {
        const hb_script_t s = hb_unicode_script(unicode, c);
        if (!isWeak(s))
            return s;
    }
    return HB_SCRIPT_COMMON;
}

bool isDrawnCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase: case QChar::Letter_Lowercase: case QChar::Letter_Titlecase:
    case QChar::Letter_Other: case QChar::Number_DecimalDigit: case QChar::Number_Letter:
    case QChar::Number_Other: case QChar::Symbol_Other: case QChar::Symbol_Math:
        return true;
    default:
        return false;
    }
}

// A character that shows on its own: not a control, format, separator or
// surrogate code, nor a mark that joins its neighbour.
bool isStandalone(char32_t c)
{
    if (needsNoGlyph(c) || c > 0x10FFFF)
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control: case QChar::Other_Format: case QChar::Other_Surrogate:
    case QChar::Separator_Space: case QChar::Separator_Line: case QChar::Separator_Paragraph:
    case QChar::Mark_NonSpacing: case QChar::Mark_SpacingCombining: case QChar::Mark_Enclosing:
        return false;
    default:
        return true;
    }
}

// The characters of `characters` one by one with a space between them, when
// the font has a space.
QString spacedOut(FT_Face face, const QString& characters)
{
    if (!covers(face, U' '))
        return characters;
    QString spaced;
    for (const char32_t cp : characters.toUcs4()) {
        if (!spaced.isEmpty())
            spaced += QLatin1Char(' ');
        spaced += QString::fromUcs4(&cp, 1);
    }
    return spaced;
}

QString chooseFor(FT_Face face, const QString& text)
{
    if (text.trimmed().isEmpty() || coversWhole(face, text))
        return text;
    for (const QString& other : {text.toUpper(), text.toLower()})
        if (coversWhole(face, other))
            return other;

    // How many characters of each script the character map holds, and the
    // first letters of each.
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::map<hb_script_t, int> counts;
    std::map<hb_script_t, QString> letters;
    std::map<hb_script_t, int> letterCounts;
    FT_UInt glyph = 0;
    FT_ULong c = FT_Get_First_Char(face, &glyph);
    for (int guard = 0; glyph != 0 && guard < 300000; ++guard) {
        const char32_t cp = char32_t(c);
        const hb_script_t s = hb_unicode_script(unicode, cp);
        ++counts[s];
        if (isDrawnCharacter(cp) && letterCounts[s] < kOwnLetters && hasInk(face, glyph)) {
            letters[s] += QString::fromUcs4(&cp, 1);
            ++letterCounts[s];
        }
        c = FT_Get_Next_Char(face, c, &glyph);
    }

    // A sample of the table the font holds whole, of the script it covers most.
    QString best;
    int bestCount = -1;
    for (const std::string_view sample : allSampleTexts()) {
        const QString candidate = QString::fromUtf8(sample.data(), qsizetype(sample.size()));
        if (!coversWhole(face, candidate))
            continue;
        const auto it = counts.find(scriptOfText(candidate));
        const int count = it == counts.end() ? 0 : it->second;
        if (count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    if (!best.isEmpty())
        return best;

    // Else letters of the font's main script, taken from its character map.
    hb_script_t main = HB_SCRIPT_COMMON;
    int mainCount = 0;
    for (const auto& [script, count] : counts)
        if (!isWeak(script) && letterCounts[script] > 0 && count > mainCount) {
            main = script;
            mainCount = count;
        }
    const QString own = letters[main];
    if (!own.isEmpty())
        return main != HB_SCRIPT_COMMON ? own : spacedOut(face, own);

    // Else whatever the font maps to a glyph of its own that draws: an icon
    // font or one that maps only private-use characters has no letters of
    // any script.
    QString mapped;
    int taken = 0;
    c = FT_Get_First_Char(face, &glyph);
    for (int guard = 0; glyph != 0 && guard < 300000 && taken < kOwnLetters; ++guard) {
        const char32_t cp = char32_t(c);
        if (FT_Long(glyph) < face->num_glyphs && isStandalone(cp) && hasInk(face, glyph)) {
            mapped += QString::fromUcs4(&cp, 1);
            ++taken;
        }
        c = FT_Get_Next_Char(face, c, &glyph);
    }
    return mapped.isEmpty() ? text : spacedOut(face, mapped);
}

}  // namespace

std::optional<QString> rememberedSpecimenText(const QString& fontPath, const QString& text)
{
    QMutexLocker lock(&choiceMutex);
    const auto it = choices().constFind(choiceKey(fontPath, text));
    if (it == choices().constEnd())
        return std::nullopt;
    return *it;
}

QString coveredSpecimenText(const QString& fontPath, const QString& text)
{
    if (const auto known = rememberedSpecimenText(fontPath, text))
        return *known;
    FaceHandle handle;
    if (FT_Init_FreeType(&handle.library) != 0)
        return text;
    handle.face = openStreamedFace(handle.library, fontPath);
    if (!handle.face)
        return text;
    if (!handle.face->charmap || handle.face->charmap->encoding != FT_ENCODING_UNICODE)
        if (FT_Select_Charmap(handle.face, FT_ENCODING_UNICODE) != 0)
            FT_Select_Charmap(handle.face, FT_ENCODING_MS_SYMBOL);
    const QString chosen = chooseFor(handle.face, text);
    QMutexLocker lock(&choiceMutex);
    if (choices().size() >= kRemembered)
        choices().clear();
    choices().insert(choiceKey(fontPath, text), chosen);
    return chosen;
}

}  // namespace Kernova
