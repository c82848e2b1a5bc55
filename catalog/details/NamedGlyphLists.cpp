#include "catalog/details/NamedGlyphLists.h"

#include "catalog/details/GlyphGroups.h"

#include <QVariantMap>

namespace Kernova {

namespace {

struct Named {
    uint32_t cp;
    const char* name;
};

const Named kFractions[] = {
    {0xBC, "VULGAR FRACTION ONE QUARTER"},   {0xBD, "VULGAR FRACTION ONE HALF"},
    {0xBE, "VULGAR FRACTION THREE QUARTERS"}, {0x2153, "VULGAR FRACTION ONE THIRD"},
    {0x2154, "VULGAR FRACTION TWO THIRDS"},   {0x215B, "VULGAR FRACTION ONE EIGHTH"},
    {0x215C, "VULGAR FRACTION THREE EIGHTHS"}, {0x215D, "VULGAR FRACTION FIVE EIGHTHS"},
    {0x215E, "VULGAR FRACTION SEVEN EIGHTHS"},
};

const Named kPunctuation[] = {
    {0x21, "EXCLAMATION MARK"},
    {0x22, "QUOTATION MARK"},
    {0x23, "NUMBER SIGN"},
    {0x25, "PERCENT SIGN"},
    {0x26, "AMPERSAND"},
    {0x27, "APOSTROPHE"},
    {0x28, "LEFT PARENTHESIS"},
    {0x29, "RIGHT PARENTHESIS"},
    {0x2A, "ASTERISK"},
    {0x2C, "COMMA"},
    {0x2D, "HYPHEN-MINUS"},
    {0x2E, "FULL STOP"},
    {0x2F, "SOLIDUS"},
    {0x3A, "COLON"},
    {0x3B, "SEMICOLON"},
    {0x3F, "QUESTION MARK"},
    {0x40, "COMMERCIAL AT"},
    {0x5B, "LEFT SQUARE BRACKET"},
    {0x5D, "RIGHT SQUARE BRACKET"},
    {0x7B, "LEFT CURLY BRACKET"},
    {0x7D, "RIGHT CURLY BRACKET"},
    {0xA1, "INVERTED EXCLAMATION MARK"},
    {0xBF, "INVERTED QUESTION MARK"},
    {0xAB, "LEFT-POINTING DOUBLE ANGLE QUOTATION MARK"},
    {0xBB, "RIGHT-POINTING DOUBLE ANGLE QUOTATION MARK"},
    {0x2013, "EN DASH"},
    {0x2014, "EM DASH"},
    {0x2018, "LEFT SINGLE QUOTATION MARK"},
    {0x2019, "RIGHT SINGLE QUOTATION MARK"},
    {0x201C, "LEFT DOUBLE QUOTATION MARK"},
    {0x201D, "RIGHT DOUBLE QUOTATION MARK"},
    {0x2026, "HORIZONTAL ELLIPSIS"},
    {0x2022, "BULLET"},
};

const Named kCurrency[] = {
    {0x24, "DOLLAR SIGN"},         {0x20AC, "EURO SIGN"},        {0xA3, "POUND SIGN"},
    {0xA5, "YEN SIGN"},            {0xA2, "CENT SIGN"},          {0x20B9, "INDIAN RUPEE SIGN"},
    {0x20BD, "RUSSIAN RUBLE SIGN"}, {0x20A9, "WON SIGN"},         {0x0E3F, "THAI BAHT SIGN"},
    {0x20AB, "DONG SIGN"},         {0x20AA, "NEW SHEQEL SIGN"},  {0x20B1, "PESO SIGN"},
    {0x20B4, "HRYVNIA SIGN"},      {0x20BA, "TURKISH LIRA SIGN"}, {0x20BF, "BITCOIN SIGN"},
};

const Named kMath[] = {
    {0x2B, "PLUS SIGN"},
    {0x2212, "MINUS SIGN"},
    {0xD7, "MULTIPLICATION SIGN"},
    {0xF7, "DIVISION SIGN"},
    {0x3D, "EQUALS SIGN"},
    {0x2260, "NOT EQUAL TO"},
    {0x2264, "LESS-THAN OR EQUAL TO"},
    {0x2265, "GREATER-THAN OR EQUAL TO"},
    {0xB1, "PLUS-MINUS SIGN"},
    {0x221E, "INFINITY"},
    {0x221A, "SQUARE ROOT"},
    {0x2211, "N-ARY SUMMATION"},
    {0x2202, "PARTIAL DIFFERENTIAL"},
    {0x2206, "INCREMENT (DELTA)"},
    {0xB0, "DEGREE SIGN"},
    {0x2248, "ALMOST EQUAL TO"},
    {0x2261, "IDENTICAL TO"},
};

const Named kSymbols[] = {
    {0x2190, "LEFTWARDS ARROW"},    {0x2191, "UPWARDS ARROW"},      {0x2192, "RIGHTWARDS ARROW"},
    {0x2193, "DOWNWARDS ARROW"},    {0x2194, "LEFT RIGHT ARROW"},   {0x2195, "UP DOWN ARROW"},
    {0x2605, "BLACK STAR"},         {0x2606, "WHITE STAR"},         {0x2660, "BLACK SPADE SUIT"},
    {0x2665, "BLACK HEART SUIT"},   {0x2666, "BLACK DIAMOND SUIT"}, {0x2663, "BLACK CLUB SUIT"},
    {0x266A, "EIGHTH NOTE"},        {0x266B, "BEAMED EIGHTH NOTES"}, {0x2713, "CHECK MARK"},
    {0x2715, "MULTIPLICATION X"},   {0x2600, "BLACK SUN WITH RAYS"}, {0x2601, "CLOUD"},
    {0x2602, "UMBRELLA"},           {0x2702, "BLACK SCISSORS"},     {0x2709, "ENVELOPE"},
};

template <std::size_t N>
void appendAll(QVariantList& list, const Named (&table)[N], const QString& category)
{
    for (const Named& n : table)
        appendCategoryGlyph(list, n.cp, category, QString::fromLatin1(n.name));
}

QString basicName(uint32_t cp)
{
    if ((cp >= 0x41 && cp <= 0x5A) || (cp >= 0x61 && cp <= 0x7A) || (cp >= 0x30 && cp <= 0x39))
        return glyphDisplayName(cp, QString());
    return QStringLiteral("BASIC LATIN SYMBOL");
}

}  // namespace

void appendCategoryGlyph(QVariantList& list, uint32_t cp, const QString& category, const QString& name)
{
    const QString hex = codePointHex(cp);
    list.append(QVariantMap{
        {QStringLiteral("char"), codePointText(cp)},
        {QStringLiteral("hex"), hex},
        {QStringLiteral("dec"), int(cp)},
        {QStringLiteral("category"), category},
        {QStringLiteral("name"), name.isEmpty() ? QStringLiteral("Unicode Character U+%1").arg(hex) : name},
    });
}

QVariantList glyphsForNamedCategory(const QString& argument)
{
    const QString c = argument.toLower().trimmed();
    const bool all = c == QLatin1String("all");
    const auto picks = [&](std::initializer_list<const char*> words) {
        if (all)
            return true;
        for (const char* w : words)
            if (c == QLatin1String(w))
                return true;
        return false;
    };
    QVariantList list;
    if (picks({"basic_latin", "basic"}))
        for (uint32_t cp = 0x20; cp <= 0x7E; ++cp)
            appendCategoryGlyph(list, cp, QStringLiteral("Basic Latin"), basicName(cp));
    if (picks({"numbers"})) {
        for (uint32_t cp = 0x30; cp <= 0x39; ++cp)
            appendCategoryGlyph(list, cp, QStringLiteral("Numbers"), basicName(cp));
        appendAll(list, kFractions, QStringLiteral("Fractions"));
    }
    if (picks({"punctuation"}))
        appendAll(list, kPunctuation, QStringLiteral("Punctuation"));
    if (picks({"latin_supp", "accents"}))
        for (uint32_t cp = 0xC0; cp <= 0xFF; ++cp)
            appendCategoryGlyph(list, cp, QStringLiteral("Latin-1 Supplement"), QString());
    if (picks({"currency"}))
        appendAll(list, kCurrency, QStringLiteral("Currency"));
    if (picks({"math"}))
        appendAll(list, kMath, QStringLiteral("Mathematical"));
    if (picks({"symbols"}))
        appendAll(list, kSymbols, QStringLiteral("Arrows & Symbols"));
    return list;
}

}  // namespace Kernova
