/*
 * Sorts code points into named groups and makes the texts shown for them, using fixed range
 * tables. Text groups are numbers first: glyphGroupIndexForCodePoint picks one and glyphGroupName
 * turns it into a name, so those numbers and the order of blockGroupOrder() must change together.
 * Emoji groups work the same way through emojiGroupOrder(). The names also serve as map keys in
 * the catalogue, and categoryIdFor derives ids from them. The tables are function-local statics,
 * built once and then only read.
 */
#include "catalog/details/GlyphGroups.h"

#include <QChar>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <vector>

namespace Kernova {

namespace {

// Both ends are inclusive, so a single code point is written with first equal to last.
struct Range {
    uint32_t first;
    uint32_t last;
};

template <typename Ranges>
bool inRanges(uint32_t cp, const Ranges& ranges)
{
    for (const Range& r : ranges)
        if (cp >= r.first && cp <= r.last)
            return true;
    return false;
}

// The same test as inRanges() for lists written in the call: a braced list cannot be deduced as a
// template argument.
bool inAny(uint32_t cp, std::initializer_list<Range> ranges)
{
    for (const Range& r : ranges)
        if (cp >= r.first && cp <= r.last)
            return true;
    return false;
}

}  // namespace

// A position here is the number glyphGroupIndexForCodePoint() returns, for example 8 for the
// mathematical operators. Inserting or moving a name shifts the later numbers and changes which
// names fall in the first 12.
const QStringList& blockGroupOrder()
{
    static const QStringList order = {
        QStringLiteral("Uppercase Letters"),
        QStringLiteral("Lowercase Letters"),
        QString::fromUtf8("Numbers & Fractions (0\u20139)"),
        QStringLiteral("Punctuation & Marks"),
        QStringLiteral("Marks"),
        QString::fromUtf8("Currency Symbols ($, \u20ac, \u00a3, \u00a5, etc.)"),
        QStringLiteral("Accents & Latin-1"),
        QStringLiteral("Latin Extended"),
        QString::fromUtf8("Mathematical Operators (+, \u2212, \u00d7, \u00f7, etc.)"),
        QStringLiteral("Arrows & Shapes"),
        QStringLiteral("Znamenny Musical Notation"),
        QStringLiteral("Musical Symbols"),
        QStringLiteral("Greek & Coptic"),
        QStringLiteral("Cyrillic"),
        QStringLiteral("Arabic"),
        QStringLiteral("Hebrew"),
        QStringLiteral("Thai"),
        QStringLiteral("Devanagari"),
        QStringLiteral("CJK Unified Ideographs (East Asian)"),
        QStringLiteral("Private Use Area (PUA / Alternates)"),
        QStringLiteral("Other Symbols & Misc"),
        QStringLiteral("Special & Unencoded Glyphs"),
    };
    return order;
}

const QStringList& builtInTextOrder()
{
    static const QStringList order = blockGroupOrder().mid(0, 12);
    return order;
}

// emojiGroupForCodePoint() indexes this list by number, with 8 ("Symbols") as its fallback.
const QStringList& emojiGroupOrder()
{
    static const QStringList order = {
        QStringLiteral("Smileys & Emotion"), QStringLiteral("People & Body"),   QStringLiteral("Component"),
        QStringLiteral("Animals & Nature"),  QStringLiteral("Food & Drink"),    QStringLiteral("Travel & Places"),
        QStringLiteral("Activities"),        QStringLiteral("Objects"),         QStringLiteral("Symbols"),
        QStringLiteral("Flags"),
    };
    return order;
}

// Binary search that needs the ranges sorted and disjoint. It finds the first range starting after
// cp; only the one before it can hold cp. With ranges 10-20 and 30-40, code 25 stops at 30, and
// the range before ends at 20, so the answer is false. A code below the first range has none
// before it.
bool isMarkCodePoint(uint32_t cp)
{
    static constexpr Range marks[] = {
#include "catalog/details/MarkRanges.inc"
    };
    const auto* it = std::upper_bound(std::begin(marks), std::end(marks), cp,
                                      [](uint32_t code, const Range& r) { return code < r.first; });
    return it != std::begin(marks) && cp <= (it - 1)->last;
}

// The first matching test wins, so narrow sets come before the wide blocks around them: "$"
// (U+0024) returns 5 and "+" (U+002B) returns 8 before the punctuation range 0x21-0x2F is tried,
// and U+00B2 returns 2 before the Latin-1 test.
int glyphGroupIndexForCodePoint(uint32_t cp)
{
    if (inAny(cp, {{0x0, 0x8}, {0xB, 0xC}, {0xE, 0x1F}}))
        return 21;
    if (cp >= 0x41 && cp <= 0x5A)
        return 0;
    if (cp >= 0x61 && cp <= 0x7A)
        return 1;
    if (inAny(cp, {{0x30, 0x39}, {0xB2, 0xB3}, {0xB9, 0xB9}, {0xBC, 0xBE}, {0x2070, 0x209F}, {0x2150, 0x218F}}))
        return 2;
    if (inAny(cp, {{0x24, 0x24}, {0xA2, 0xA5}, {0x20A0, 0x20CF}}))
        return 5;
    if (inAny(cp, {{0x2B, 0x2B}, {0x2D, 0x2D}, {0x3C, 0x3E}, {0xB1, 0xB1}, {0xD7, 0xD7}, {0xF7, 0xF7}, {0x2200, 0x22FF}}))
        return 8;
    if (inAny(cp, {{0x21, 0x2F}, {0x3A, 0x40}, {0x5B, 0x60}, {0x7B, 0x7E}, {0x2000, 0x206F}}))
        return 3;
    if (cp >= 0xA0 && cp <= 0xFF)
        return 6;
    if (inAny(cp, {{0x100, 0x24F}, {0x1E00, 0x1EFF}}))
        return 7;
    // U+25CC is left out of the shapes so that it reaches the marks test below.
    if (inAny(cp, {{0x2190, 0x21FF}, {0x25A0, 0x25CB}, {0x25CD, 0x25FF}, {0x2600, 0x26FF}}))
        return 9;
    if (cp >= 0x370 && cp <= 0x3FF)
        return 12;
    if (cp >= 0x400 && cp <= 0x4FF)
        return 13;
    if (cp >= 0x590 && cp <= 0x5FF)
        return 15;
    if (cp >= 0x600 && cp <= 0x6FF)
        return 14;
    if (cp >= 0x700 && cp <= 0x74F)
        return kSyriacGroup;
    if (cp >= 0x900 && cp <= 0x97F)
        return 17;
    if (cp >= 0xE00 && cp <= 0xE7F)
        return 16;
    if (inAny(cp, {{0x3000, 0x303F}, {0x4E00, 0x9FFF}}))
        return 18;
    // Comes after the script blocks, so a mark at U+064B stays in Arabic. The listed ranges count
    // whole; the mark table then catches marks elsewhere. It must come before the two musical
    // ranges for marks inside them to be grouped here.
    if (inAny(cp, {{0x300, 0x36F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF}, {0x25CC, 0x25CC},
                   {0x2DE0, 0x2DFF}, {0xA66F, 0xA67D}, {0xFE20, 0xFE2F}, {0x1CF00, 0x1CF4F}})
        || isMarkCodePoint(cp))
        return 4;
    if (cp >= 0x1CF50 && cp <= 0x1CFCF)
        return 10;
    if (cp >= 0x1D100 && cp <= 0x1D1FF)
        return 11;
    if (inAny(cp, {{0xE000, 0xF8FF}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD}}))
        return 19;
    // Whatever matched nothing, including the space U+0020.
    return 20;
}

// The index must be 0 to 22; it is not checked. The reference is to a static string, so it stays
// valid after the call.
const QString& glyphGroupName(int index)
{
    static const QString syriac = QStringLiteral("Syriac");
    return index == kSyriacGroup ? syriac : blockGroupOrder()[index];
}

QString glyphCategoryForCodePoint(uint32_t cp)
{
    return glyphGroupName(glyphGroupIndexForCodePoint(cp));
}

QString codePointHex(uint32_t cp)
{
    char16_t reversed[8];
    int n = 0;
    // Digits come out lowest first and are reversed below. U+0041 yields 1, 4, is padded with 0,
    // 0, and becomes "0041"; 0x1F600 needs no padding. The loop body runs once even for 0, and
    // eight places hold any 32-bit value.
    do {
        reversed[n++] = u"0123456789ABCDEF"[cp & 0xF];
        cp >>= 4;
    } while (cp != 0);
    while (n < 4)
        reversed[n++] = u'0';
    QString out(n, Qt::Uninitialized);
    QChar* d = out.data();
    for (int i = 0; i < n; ++i)
        d[i] = QChar(reversed[n - 1 - i]);
    return out;
}

QString codePointText(uint32_t cp)
{
    // Values past the last Unicode code point give an empty string.
    if (cp > 0x10FFFF)
        return QString();
    const char32_t c = cp;
    return QString::fromUcs4(&c, 1);
}

QString glyphDisplayName(uint32_t cp, const QString& group)
{
    return glyphDisplayName(cp, group, codePointHex(cp));
}

QString glyphDisplayName(uint32_t cp, const QString& group, const QString& hex)
{
    if (cp >= 0x41 && cp <= 0x5A)
        return QStringLiteral("LATIN CAPITAL LETTER ") + QChar(char16_t(cp));
    // Names use the capital letter: 0x61 - 0x20 is 0x41, giving "LATIN SMALL LETTER A".
    if (cp >= 0x61 && cp <= 0x7A)
        return QStringLiteral("LATIN SMALL LETTER ") + QChar(char16_t(cp - 0x20));
    if (cp >= 0x30 && cp <= 0x39)
        return QStringLiteral("DIGIT ") + QChar(char16_t(cp));
    QString name;
    // The 5 extra places are for " (U+" and ")". U+00E9 becomes "Accents & Latin-1 (U+00E9)".
    name.reserve(group.size() + hex.size() + 5);
    name.append(group).append(u" (U+").append(hex).append(u')');
    return name;
}

// Tries the groups in table order and returns the first that holds cp. "Symbols" has no ranges
// because it is the fallback: U+26A0 is in no range and ends up there.
QString emojiGroupForCodePoint(uint32_t cp)
{
    struct Group {
        int index;  // into emojiGroupOrder()
        std::vector<Range> ranges;
    };
    static const Group groups[] = {
        {0, {{0x2620, 0x2620}, {0x2639, 0x263A}, {0x2665, 0x2665}, {0x2763, 0x2764}, {0x1F479, 0x1F47B},
             {0x1F47D, 0x1F480}, {0x1F48B, 0x1F48C}, {0x1F493, 0x1F49F}, {0x1F4A2, 0x1F4A9}, {0x1F4AB, 0x1F4AD},
             {0x1F600, 0x1F64F}, {0x1F90C, 0x1F92F}, {0x1F970, 0x1F97B}, {0x1FA77, 0x1FA79}}},
        {1, {{0x261D, 0x261D}, {0x26F9, 0x26F9}, {0x270A, 0x270D}, {0x1F385, 0x1F385}, {0x1F440, 0x1F450},
             {0x1F466, 0x1F478}, {0x1F47C, 0x1F47C}, {0x1F481, 0x1F48A}, {0x1F48D, 0x1F492}, {0x1F4AA, 0x1F4AA},
             {0x1F6B4, 0x1F6B6}, {0x1F930, 0x1F96F}, {0x1F97C, 0x1F9E0}, {0x1FAF0, 0x1FAF8}}},
        {2, {{0x1F3FB, 0x1F3FF}}},
        {3, {{0x2600, 0x2604}, {0x2614, 0x2614}, {0x2618, 0x2618}, {0x26A1, 0x26A1}, {0x26C4, 0x26C8},
             {0x2B50, 0x2B50}, {0x1F300, 0x1F32C}, {0x1F330, 0x1F343}, {0x1F400, 0x1F43F}, {0x1F4AE, 0x1F4AE},
             {0x1F577, 0x1F578}, {0x1FAB0, 0x1FABA}, {0x1FACE, 0x1FACF}}},
        {4, {{0x2615, 0x2615}, {0x1F344, 0x1F37F}, {0x1FAD0, 0x1FADB}}},
        {5, {{0x26F0, 0x26F5}, {0x26FD, 0x26FD}, {0x2708, 0x2708}, {0x1F3D4, 0x1F3F0}, {0x1F5FA, 0x1F5FF},
             {0x1F680, 0x1F6B3}, {0x1F6B7, 0x1F6D7}, {0x1F6E0, 0x1F6FC}}},
        {6, {{0x26BD, 0x26BE}, {0x26F7, 0x26F8}, {0x1F380, 0x1F384}, {0x1F386, 0x1F393}, {0x1F3A0, 0x1F3BB},
             {0x1F3C0, 0x1F3CB}, {0x1FA70, 0x1FA74}, {0x1FA80, 0x1FAAC}}},
        {7, {{0x231A, 0x231B}, {0x23F0, 0x23F3}, {0x26D1, 0x26D1}, {0x2702, 0x2702}, {0x270F, 0x270F},
             {0x2712, 0x2712}, {0x1F451, 0x1F462}, {0x1F4B0, 0x1F4DA}, {0x1F4DC, 0x1F4F9}, {0x1F4FB, 0x1F4FF},
             {0x1F507, 0x1F52F}, {0x1F550, 0x1F567}, {0x1F9E1, 0x1F9FF}, {0x1FA7A, 0x1FA7C}}},
        {9, {{0x1F1E6, 0x1F1FF}, {0x1F3F3, 0x1F3F4}, {0xE0061, 0xE007F}}},
    };
    for (const Group& g : groups)
        if (inRanges(cp, g.ranges))
            return emojiGroupOrder()[g.index];
    return emojiGroupOrder()[8];
}

QString categoryIdFor(const QString& name)
{
    if (name == kAllGlyphs)
        return QStringLiteral("all");
    static const QRegularExpression other(QStringLiteral("[^a-z0-9]+"));
    // Lower case has to come first, as the pattern treats capitals as separators. "Smileys &
    // Emotion" becomes "smileys_emotion"; a closing bracket at the end of a name leaves a trailing
    // "_".
    return name.toLower().replace(other, QStringLiteral("_"));
}

}  // namespace Kernova
