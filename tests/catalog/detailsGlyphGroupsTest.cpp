/*
 * Pins down how a single code point is turned into a group, a hex string, a display name and an
 * emoji group, and how a group name becomes a category id. The cases are tables of inputs and
 * exact results, chosen largely at borders where two rules could both apply.
 */
#include "catalog/details/GlyphGroups.h"

#include <QChar>

#include <gtest/gtest.h>

using namespace Kernova;

namespace {

// Holds plain ASCII group names. The first test uses its own struct with QString because some of
// its names contain characters beyond ASCII.
struct GroupCase {
    uint32_t cp;
    const char* group;
};

TEST(GlyphGroups, CodePointsFallIntoTheFirstMatchingBlockGroup)
{
    const QString numbers = QString::fromUtf8("Numbers & Fractions (0\u20139)");
    const QString math = QString::fromUtf8("Mathematical Operators (+, \u2212, \u00d7, \u00f7, etc.)");
    const QString currency = QString::fromUtf8("Currency Symbols ($, \u20ac, \u00a3, \u00a5, etc.)");
    // Many rows fit two groups and fix which one wins. B1 and D7 lie in Latin-1 but count as math,
    // and B2 as a number. 5B0 is a mark but stays with Hebrew, while the Bengali sign 9BE goes to
    // Marks and the Bengali letter 995 to the remainder.
    const struct {
        uint32_t cp;
        QString group;
    } cases[] = {
        {0x24, currency},
        {0x2B, math}, {0x2D, math}, {0x3C, math}, {0x3D, math}, {0x3E, math}, {0xB1, math}, {0xD7, math}, {0xF7, math},
        {0x21, "Punctuation & Marks"}, {0x3F, "Punctuation & Marks"},
        {0xE9, "Accents & Latin-1"},
        {0xB2, numbers}, {0xBD, numbers}, {0x37, numbers},
        {0x25CC, "Marks"}, {0x25CB, "Arrows & Shapes"},
        {0x301, "Marks"}, {0x5B0, "Hebrew"}, {0x483, "Cyrillic"},
        {0x9BE, "Marks"}, {0x995, "Other Symbols & Misc"},
        {0xF041, "Private Use Area (PUA / Alternates)"},
        {0x1D11E, "Musical Symbols"}, {0x1CF50, "Znamenny Musical Notation"}, {0x1CF00, "Marks"},
        {0x710, "Syriac"}, {0x9, "Other Symbols & Misc"}, {0x7F, "Other Symbols & Misc"},
        {0x1, "Special & Unencoded Glyphs"}, {0x1F600, "Other Symbols & Misc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(glyphCategoryForCodePoint(c.cp), c.group) << std::hex << c.cp;
}

TEST(GlyphGroups, TheMarkTableSaysWhatQtSaysForEveryCodePoint)
{
    // The table is generated from Python's Unicode database; a Qt or Python
    // of another Unicode version shows up here.
    int differing = 0;
    // The count rises only on a mismatch, because && stops before it otherwise. The first five are
    // reported singly, the rest only in the total.
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp)
        if (isMarkCodePoint(cp) != QChar::isMark(char32_t(cp)) && differing++ < 5)
            ADD_FAILURE() << std::hex << cp;
    EXPECT_EQ(differing, 0);
    // The first value past the Unicode range must give false.
    EXPECT_FALSE(isMarkCodePoint(0x110000));
}

TEST(GlyphGroups, HexIsUpperCaseWithAtLeastFourDigits)
{
    EXPECT_EQ(codePointHex(0), "0000");
    EXPECT_EQ(codePointHex(0xe9), "00E9");
    EXPECT_EQ(codePointHex(0xabcd), "ABCD");
    EXPECT_EQ(codePointHex(0x1f600), "1F600");
    EXPECT_EQ(codePointHex(0x10fffd), "10FFFD");
}

TEST(GlyphGroups, DisplayNamesSpellLettersAndDigitsAndOtherwiseNameTheGroup)
{
    // Letters and digits are named from the code alone, so the group may be empty.
    EXPECT_EQ(glyphDisplayName(0x41, {}), "LATIN CAPITAL LETTER A");
    EXPECT_EQ(glyphDisplayName(0x61, {}), "LATIN SMALL LETTER A");
    EXPECT_EQ(glyphDisplayName(0x37, {}), "DIGIT 7");
    EXPECT_EQ(glyphDisplayName(0xE9, "Accents & Latin-1"), "Accents & Latin-1 (U+00E9)");
    EXPECT_EQ(glyphDisplayName(0x1F600, "Smileys & Emotion"), "Smileys & Emotion (U+1F600)");
}

TEST(GlyphGroups, EmojiGroupsOfSingleCodePoints)
{
    // 1F64F and 1F650 are neighbours on either side of a range end. Codes outside the emoji
    // ranges, such as "A", fall back to Symbols.
    const GroupCase cases[] = {
        {0x1F600, "Smileys & Emotion"}, {0x1F64F, "Smileys & Emotion"}, {0x1F650, "Symbols"}, {0x41, "Symbols"},
        {0x1F3FB, "Component"},         {0xE0067, "Flags"},             {0x1F44B, "People & Body"},
        {0x2615, "Food & Drink"},
    };
    for (const GroupCase& c : cases)
        EXPECT_EQ(emojiGroupForCodePoint(c.cp), c.group) << std::hex << c.cp;
}

TEST(GlyphGroups, CategoryIdsLowerCaseAndJoinRunsOfOtherCharacters)
{
    // A special case: the general rule would give "all_glyphs".
    EXPECT_EQ(categoryIdFor("All Glyphs"), "all");
    EXPECT_EQ(categoryIdFor("Uppercase Letters"), "uppercase_letters");
    // " & ", " (" and the dash each become one underscore, and the closing bracket leaves one at
    // the end.
    EXPECT_EQ(categoryIdFor(QString::fromUtf8("Numbers & Fractions (0\u20139)")), "numbers_fractions_0_9_");
    EXPECT_EQ(categoryIdFor(QString::fromUtf8("Currency Symbols ($, \u20ac, \u00a3, \u00a5, etc.)")),
              "currency_symbols_etc_");
    EXPECT_EQ(categoryIdFor("Smileys & Emotion"), "smileys_emotion");
}

}  // namespace
