/*
 * Turns a string into positioned glyphs in visual order. shapeText splits the text into runs of
 * one script and one bidi level, shapes each with HarfBuzz, reorders the runs and lays them along
 * one pen. The language given to HarfBuzz comes from a run's first unit and, for Han, from the
 * region the font's names or code pages point to, which is cached on the face. Features come from
 * a per-thread list that a ScopedShapingFeatures object puts in force, so that object must be
 * alive while shapeText runs.
 */
#include "render/TextShaping.h"

#include <fribidi.h>
#include <hb-ot.h>

#include <algorithm>
#include <cmath>

namespace Kernova {

namespace {

// Digits, ASCII punctuation, guillemets and the Arabic comma, semicolon, question mark and tatweel
// say nothing about direction, so a text that opens with "12. " is judged by the letter after it.
bool isNeutralForDirection(char16_t u)
{
    return u <= 0x40 || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E) || u == 0x060C || u == 0x061B
        || u == 0x061F || u == 0x0640 || u == 0xAB || u == 0xBB;
}

// Positions count UTF-16 units, not code points, because HarfBuzz is handed the UTF-16 text.
struct ScriptRun {
    int position = 0;  // UTF-16 units
    int length = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
    uint8_t bidiLevel = 0;
};

// The level is carried past shaping because the runs are put in visual order only once all are
// shaped.
struct ShapedRun {
    uint8_t bidiLevel = 0;
    std::vector<ShapedGlyph> glyphs;  // visual order inside the run, x from the run's start
    float totalAdvance = 0;
};

bool isWeakScript(hb_script_t s)
{
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

}  // namespace

// The first unit that is not neutral decides, by the Hebrew to Arabic blocks and the Arabic
// presentation forms. Empty or wholly neutral text counts as left to right.
bool isRightToLeftParagraph(const QString& text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (isNeutralForDirection(u))
            continue;
        return (u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF);
    }
    return false;
}

const char* localeNameForCodeUnit(char16_t u, bool textHasKana)
{
    return localeNameForCodeUnit(u, textHasKana, nullptr);
}

const char* localeNameForCodeUnit(char16_t u, bool textHasKana, const char* hanLanguage)
{
    struct Range {
        char16_t first, last;
        const char* name;
    };
    // The first match wins, so the Syriac and Thaana blocks must stand before the wide
    // 0x0600-0x08FF range that contains them: 0x0710 gives "syr-sy", not "ar-sa".
    static constexpr Range ranges[] = {
        {0x0700, 0x074F, "syr-sy"}, {0x0780, 0x07BF, "dv-mv"}, {0x0600, 0x08FF, "ar-sa"},
        {0x0590, 0x05FF, "he-il"},  {0x0900, 0x097F, "hi-in"}, {0x0980, 0x09FF, "bn-in"},
        {0x0A00, 0x0A7F, "pa-in"},  {0x0A80, 0x0AFF, "gu-in"}, {0x0B00, 0x0B7F, "or-in"},
        {0x0B80, 0x0BFF, "ta-in"},  {0x0C00, 0x0C7F, "te-in"}, {0x0C80, 0x0CFF, "kn-in"},
        {0x0D00, 0x0D7F, "ml-in"},  {0x0D80, 0x0DFF, "si-lk"}, {0x0E00, 0x0E7F, "th-th"},
        {0x0E80, 0x0EFF, "lo-la"},  {0x0F00, 0x0FFF, "bo-cn"}, {0x1000, 0x109F, "my-mm"},
        {0x10A0, 0x10FF, "ka-ge"},  {0x1200, 0x137F, "am-et"}, {0x1780, 0x17FF, "km-kh"},
        {0x1100, 0x11FF, "ko-kr"},  {0x3130, 0x318F, "ko-kr"}, {0xAC00, 0xD7AF, "ko-kr"},
        {0x3040, 0x30FF, "ja-jp"},
    };
    for (const Range& r : ranges)
        if (u >= r.first && u <= r.last)
            return r.name;
    // Han ideographs are shared between languages, so the unit alone can't settle it: the font's
    // region comes first, then kana anywhere in the text, then Chinese.
    if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0xF900 && u <= 0xFAFF)) {
        if (hanLanguage)
            return hanLanguage;
        return textHasKana ? "ja-jp" : "zh-cn";
    }
    if (u >= 0x0400 && u <= 0x04FF)
        return "ru-ru";
    if (u >= 0x0370 && u <= 0x03FF)
        return "el-gr";
    return "en-us";
}

namespace {

// The region a family name ends with, as in "Noto Sans CJK JP" or
// "Source Han Serif K".
const char* hanLanguageOfFamily(const QString& family)
{
    static const struct {
        const char* word;
        const char* language;
    } kRegions[] = {{"JP", "ja-jp"}, {"J", "ja-jp"}, {"KR", "ko-kr"}, {"K", "ko-kr"}, {"SC", "zh-cn"},
                    {"CN", "zh-cn"}, {"TC", "zh-tw"}, {"TW", "zh-tw"}, {"HK", "zh-hk"}};
    // Only a whole last word counts, in exact case, and a one-word family has no region.
    const QStringList words = family.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2)
        return nullptr;
    const QString& last = words.last();
    for (const auto& r : kRegions) {
        if (last == QLatin1String(r.word))
            return r.language;
    }
    return nullptr;
}

// The region of the one East Asian code page the OS/2 table lists (bits
// 17-21 of ulCodePageRange1); nothing when it lists none or several.
const char* hanLanguageOfCodePages(hb_face_t* face)
{
    hb_blob_t* blob = hb_face_reference_table(face, HB_TAG('O', 'S', '/', '2'));
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    const char* language = nullptr;
    // ulCodePageRange1 sits at offset 78 of a version 1 or later table.
    if (data && length >= 82) {
        const auto byte = [&](unsigned i) { return uint32_t(static_cast<unsigned char>(data[i])); };
        const uint16_t version = uint16_t(byte(0) << 8 | byte(1));
        const uint32_t pages = byte(78) << 24 | byte(79) << 16 | byte(80) << 8 | byte(81);
        const bool japanese = pages & (1u << 17);
        const bool simplified = pages & (1u << 18);
        // Two bits stand for Korean and count as one language, so a value of 0x00280000 (bits 19
        // and 21) still yields "ko-kr".
        const bool korean = pages & ((1u << 19) | (1u << 21));
        const bool traditional = pages & (1u << 20);
        if (version >= 1 && int(japanese) + int(simplified) + int(korean) + int(traditional) == 1)
            language = japanese ? "ja-jp" : simplified ? "zh-cn" : korean ? "ko-kr" : "zh-tw";
    }
    hb_blob_destroy(blob);
    return language;
}

QString faceName(hb_face_t* face, hb_ot_name_id_t id)
{
    char text[256];
    unsigned size = sizeof text;
    if (hb_ot_name_get_utf8(face, id, hb_language_from_string("en", -1), &size, text) == 0) {
        // The first call overwrites size with the length it wrote, so the buffer's capacity must
        // be set again before the second attempt.
        size = sizeof text;
        if (hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &size, text) == 0)
            return {};
    }
    return QString::fromUtf8(text, int(size)).trimmed();
}

// Only the key's address matters to HarfBuzz. kNoRegion is a non-null marker for a face already
// found to have no region, since null user data means nothing is stored yet.
hb_user_data_key_t g_hanLanguageKey;
const char kNoRegion[] = "";

}  // namespace

// The typographic family is tried before the plain family, and the code pages only when neither
// name ends in a region. The result points to a string literal, so callers never free it.
const char* hanLanguageOfFace(hb_face_t* face)
{
    if (!face)
        return nullptr;
    // Worked out once per face; faces are shared between threads, and
    // HarfBuzz guards its user data.
    if (const auto* known = static_cast<const char*>(hb_face_get_user_data(face, &g_hanLanguageKey)))
        return *known ? known : nullptr;
    const char* language = nullptr;
    for (const hb_ot_name_id_t id : {HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY, HB_OT_NAME_ID_FONT_FAMILY}) {
        language = hanLanguageOfFamily(faceName(face, id));
        if (language)
            break;
    }
    if (!language)
        language = hanLanguageOfCodePages(face);
    // No destroy callback is needed for static strings. With replace false, a thread that finishes
    // second leaves the first one's equal answer in place.
    hb_face_set_user_data(face, &g_hanLanguageKey, const_cast<char*>(language ? language : kNoRegion), nullptr,
                          false);
    return language;
}

namespace {

// Points at the caller's own list, not a copy. Null means no request on this thread.
thread_local const QStringList* t_features = nullptr;

// Needs exactly four characters, which requestedFeatures checks first.
hb_tag_t tagOf(const QString& tag)
{
    const QByteArray bytes = tag.toLatin1();
    return HB_TAG(bytes.at(0), bytes.at(1), bytes.at(2), bytes.at(3));
}

// The requested features, each on, and the ligature and alternate defaults
// not asked for, off. Kerning stays on as a text engine applies it: a list
// of features never takes it away.
std::vector<hb_feature_t> requestedFeatures(const QStringList& tags)
{
    std::vector<hb_feature_t> out;
    for (const QString& tag : tags)
        if (tag.size() == 4)
            out.push_back({tagOf(tag), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    for (const char* fallback : {"liga", "clig", "calt"})
        if (!tags.contains(QLatin1String(fallback)))
            out.push_back({tagOf(QLatin1String(fallback)), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    return out;
}

}  // namespace

// Keeps the address of tags, so the list must outlive this object. An empty list changes nothing
// and leaves an outer request in force.
ScopedShapingFeatures::ScopedShapingFeatures(const QStringList& tags)
{
    if (tags.isEmpty())
        return;
    m_previous = t_features;
    t_features = &tags;
    m_set = true;
}

// Puts back the request that was in force before, so nested objects must end in reverse order and
// on the thread that made them.
ScopedShapingFeatures::~ScopedShapingFeatures()
{
    if (m_set)
        t_features = m_previous;
}

bool shapingFeaturesRequested()
{
    return t_features != nullptr;
}

// Advances and offsets are read as 1/64 units, so the font's scale must be set that way. A request
// on this thread overrides applyFeatures. Each glyph's cluster is a UTF-16 index into the whole
// text. On failure the glyph list is empty.
bool shapeText(const QString& text, hb_font_t* font, bool applyFeatures, std::vector<ShapedGlyph>& glyphsOut,
               int& widthOut)
{
    widthOut = 0;
    glyphsOut.clear();
    if (text.isEmpty() || !font)
        return false;

    // Code points with the UTF-16 position of each.
    const auto* units = reinterpret_cast<const uint16_t*>(text.utf16());
    const int unitCount = int(text.size());
    std::vector<FriBidiChar> codePoints;
    std::vector<int> unitOf;
    codePoints.reserve(unitCount);
    unitOf.reserve(unitCount + 1);
    bool hasKana = false;
    for (int i = 0; i < unitCount; ++i) {
        char32_t c = units[i];
        unitOf.push_back(i);
        // A surrogate pair becomes one code point, while an unpaired surrogate stays as its own
        // entry.
        if (QChar::isHighSurrogate(c) && i + 1 < unitCount && QChar::isLowSurrogate(units[i + 1])) {
            c = QChar::surrogateToUcs4(char16_t(c), char16_t(units[i + 1]));
            ++i;
        }
        hasKana = hasKana || (c >= 0x3040 && c <= 0x30FF);
        codePoints.push_back(c);
    }
    // The extra end entry lets a run's length be a plain difference: "a", an emoji and "b" give
    // {0, 1, 3, 4}, so the emoji is 3 - 1 = 2 units long.
    unitOf.push_back(unitCount);
    const int n = int(codePoints.size());

    // Bidi levels for the paragraph direction of the first strong unit.
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n, 0);
    // The order matters: bracket types are derived from the bidi types, and the levels from both.
    fribidi_get_bidi_types(codePoints.data(), n, types.data());
    fribidi_get_bracket_types(codePoints.data(), n, types.data(), brackets.data());
    FriBidiParType direction = isRightToLeftParagraph(text) ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    // Zero means FriBidi failed. All characters then take the paragraph's base level, 1 for right
    // to left and 0 otherwise.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0)
        std::fill(levels.begin(), levels.end(), FriBidiLevel(direction == FRIBIDI_PAR_RTL ? 1 : 0));

    // Scripts, with common and inherited characters taking their neighbour's.
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(n);
    for (int i = 0; i < n; ++i)
        scripts[i] = hb_unicode_script(unicode, codePoints[i]);
    // The forward pass gives weak characters the script before them. Those at the very start have
    // none, so the backward pass gives them the script that follows. Text with only weak
    // characters stays common.
    hb_script_t last = HB_SCRIPT_COMMON;
    for (int i = 0; i < n; ++i) {
        if (isWeakScript(scripts[i]))
            scripts[i] = last;
        else
            last = scripts[i];
    }
    last = HB_SCRIPT_COMMON;
    for (int i = n - 1; i >= 0; --i) {
        if (isWeakScript(scripts[i]))
            scripts[i] = last;
        else
            last = scripts[i];
    }

    std::vector<ScriptRun> runs;
    for (int i = 0; i < n;) {
        int j = i + 1;
        while (j < n && scripts[j] == scripts[i] && levels[j] == levels[i])
            ++j;
        runs.push_back({unitOf[i], unitOf[j] - unitOf[i], scripts[i], uint8_t(levels[i])});
        i = j;
    }

    // The count passed to hb_shape below is a literal 5 and must change with this list.
    static const hb_feature_t kFeatures[] = {
        {HB_TAG('r', 'l', 'i', 'g'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('l', 'i', 'g', 'a'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'l', 'i', 'g'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'a', 'l', 't'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'c', 'm', 'p'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    };

    const std::vector<hb_feature_t> requested =
        t_features ? requestedFeatures(*t_features) : std::vector<hb_feature_t>();
    const char* hanLanguage = hanLanguageOfFace(hb_font_get_face(font));
    hb_buffer_t* buffer = hb_buffer_create();
    std::vector<ShapedRun> shaped;
    for (const ScriptRun& run : runs) {
        hb_buffer_clear_contents(buffer);
        // The whole text is passed with the run's place in it, so HarfBuzz sees the characters
        // around the run, which Arabic joining depends on, and clusters index the full text.
        hb_buffer_add_utf16(buffer, units, unitCount, unsigned(run.position), run.length);
        // Odd bidi levels run right to left.
        const bool rtl = run.bidiLevel & 1;
        hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, run.script);
        hb_buffer_set_language(
            buffer, hb_language_from_string(localeNameForCodeUnit(units[run.position], hasKana, hanLanguage), -1));
        // Lets a combining mark start with its own cluster value instead of its base's, while
        // cluster values stay in monotone order.
        hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        if (!requested.empty())
            hb_shape(font, buffer, requested.data(), unsigned(requested.size()));
        else
            hb_shape(font, buffer, applyFeatures ? kFeatures : nullptr, applyFeatures ? 5 : 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        if (count == 0)
            continue;
        ShapedRun out;
        out.bidiLevel = run.bidiLevel;
        float before = 0;
        for (unsigned k = 0; k < count; ++k) {
            // An offset moves only its own glyph, an advance moves what follows: after an
            // x_advance of 640, a glyph with x_offset 32 lands at 10 + 0.5 = 10.5. HarfBuzz's y
            // grows upwards, so it is negated for a y that grows downwards.
            const float advance = pos[k].x_advance / 64.0f;
            out.glyphs.push_back({info[k].codepoint, advance, before + pos[k].x_offset / 64.0f,
                                  -pos[k].y_offset / 64.0f, info[k].cluster});
            before += advance;
        }
        out.totalAdvance = before;
        shaped.push_back(std::move(out));
    }
    hb_buffer_destroy(buffer);
    if (shaped.empty())
        return false;

    // Visual order: from the highest level down to 1, reverse every maximal
    // sequence of runs at that level or above.
    uint8_t highest = 0;
    for (const ShapedRun& r : shaped)
        highest = std::max(highest, r.bidiLevel);
    // Runs A, B, C, D at levels 0, 1, 2, 1 show the effect: level 2 reverses C alone, then level 1
    // reverses B C D, giving A D C B. Glyphs inside a run are already in visual order and are not
    // touched.
    for (int level = highest; level >= 1; --level) {
        for (size_t i = 0; i < shaped.size();) {
            if (shaped[i].bidiLevel < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < shaped.size() && shaped[j].bidiLevel >= level)
                ++j;
            std::reverse(shaped.begin() + long(i), shaped.begin() + long(j));
            i = j;
        }
    }

    float pen = 0;
    for (const ShapedRun& r : shaped) {
        // The glyph is copied so that its run-relative x can be shifted to the line's start.
        for (ShapedGlyph g : r.glyphs) {
            g.x += pen;
            glyphsOut.push_back(g);
        }
        pen += r.totalAdvance;
    }
    // The width is the sum of the advances rounded up, not the extent of the ink: 10.2 becomes 11.
    widthOut = int(std::ceil(pen));
    return !glyphsOut.empty();
}

}  // namespace Kernova
