/*
 * Checks the ASCII-only case helpers on whole strings, on single code units of several widths, and
 * on comparisons of two strings. The copying and in-place forms run over the same table and must
 * agree. Bytes outside A-Z have to come through unchanged everywhere.
 */
#include "platform/AsciiText.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace Kernova::Text;

// Only A-Z fold: the bytes beside them in the table ('@', '[', '`', '{'),
// digits, punctuation and every UTF-8 byte stay, so a name in another
// script keeps its bytes.
TEST(AsciiText, LowersOnlyTheAsciiCapitals)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view lowered;
    };
    // The last row passes its length because a view made from the bare literal would end at the
    // zero byte.
    const Case cases[] = {
        {"empty", "", ""},
        {"mixed case", "Open Sans BOLD", "open sans bold"},
        {"neighbours of the capitals", "@AZ[`az{", "@az[`az{"},
        {"digits and punctuation", "Noto-Sans_2.TTF", "noto-sans_2.ttf"},
        {"UTF-8 capitals stay", "ÉCOLE Ärger", "École Ärger"},
        {"Cyrillic stays", "ШРИФТ Font", "ШРИФТ font"},
        {"a zero byte in the middle", std::string_view("A\0B", 3), std::string_view("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lowerAscii(c.text), c.lowered);
        std::string inPlace(c.text);
        lowerAsciiInPlace(inPlace);
        EXPECT_EQ(inPlace, c.lowered);
    }
}

TEST(AsciiText, LowersOneCodeUnitOfAnyWidth)
{
    // Evaluated while compiling, so it also holds lowerAscii to being usable in constant
    // expressions.
    static_assert(lowerAscii('Q') == 'q' && lowerAscii('q') == 'q' && lowerAscii('[') == '[');
    EXPECT_EQ(lowerAscii(u'Z'), u'z');
    EXPECT_EQ(lowerAscii(u'\u00C9'), u'\u00C9') << "É is not an ASCII capital";
    EXPECT_EQ(lowerAscii(U'\U0001D400'), U'\U0001D400');
    EXPECT_EQ(lowerAscii(static_cast<unsigned char>(0xC9)), 0xC9);
    // Where char is signed this byte is negative, and it must not be mistaken for a letter.
    EXPECT_EQ(lowerAscii(char(0xC9)), char(0xC9)) << "a negative char stays";
}

TEST(AsciiText, ComparesAndEndsIgnoringAsciiCase)
{
    struct Case {
        std::string_view a;
        std::string_view b;
        bool equal;
        bool endsWith;  // a ends with b
    };
    const Case cases[] = {
        {"", "", true, true},
        {"Font.TTC", "font.ttc", true, true},
        {"Font.TTC", ".ttc", false, true},
        {"Font.TTC", ".TTF", false, false},
        {".ttc", "Font.ttc", false, false},
        {"École", "école", false, false},
        {"a", "b", false, false},
        {"ab", "a", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(equalsIgnoringAsciiCase(c.a, c.b), c.equal);
        // Equality must hold both ways round. The ending is tested one way only, as ".ttc" does
        // not end with "Font.ttc" though the reverse is true.
        EXPECT_EQ(equalsIgnoringAsciiCase(c.b, c.a), c.equal);
        EXPECT_EQ(endsWithIgnoringAsciiCase(c.a, c.b), c.endsWith);
    }
}
