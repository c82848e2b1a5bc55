/*
 * Checks how a font is judged to be a colour font by its names, running one table through the
 * UTF-16 and UTF-8 forms, and then by its flag and format as well.
 */
#include "fontfile/ColourFontNames.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kernova;

namespace {

TEST(ColourFontNames, KnownFamiliesWordsAndFileNames)
{
    struct Case {
        const char16_t* family;
        const char16_t* path;
        bool colour;
    };
    const Case cases[] = {
        {u"Nabla", u"", true},
        {u"  NABLA\t", u"", true},             // trimmed, any case
        {u"Nabla Sans", u"", false},           // a known family is a whole name
        {u"Bungee Color", u"", true},
        {u"Plain", u"/fonts/Plain-COLOR.ttf", true},
        {u"Plain", u"/fonts/Plain-SVG.otf", true},
        {u"Plain", u"C:\\Fonts\\plain_svg.otf", true},
        {u"Plain", u"/home/me/color-fonts/Plain.ttf", false},  // a folder's name
        {u"Trajan SVG", u"/fonts/TrajanSVG.otf", false},
        {u"\u00c7olor", u"", false},  // a non-ASCII letter is not its ASCII look-alike
        {u"", u"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(namesColourFont(std::u16string_view(c.family), std::u16string_view(c.path)), c.colour);
        // The UTF-8 reading of the same texts agrees.
        std::string family8, path8;
        // Every unit past ASCII becomes the UTF-8 bytes of U+00C7, the only such letter in the
        // table. A row with another one needs a real conversion here.
        for (const char16_t* p = c.family; *p; ++p)
            family8 += *p < 0x80 ? std::string(1, static_cast<char>(*p)) : std::string("\xc3\x87");
        for (const char16_t* p = c.path; *p; ++p)
            path8 += static_cast<char>(*p);
        EXPECT_EQ(namesColourFont(std::string_view(family8), std::string_view(path8)), c.colour);
    }
    // Names that say nothing about colour leave the decision to the other arguments: the svg
    // format is enough, so is the flag, and with neither the answer is false.
    EXPECT_TRUE(isColourFont(false, std::string_view("svg"), "Plain", "/fonts/Plain.svg"));
    EXPECT_TRUE(isColourFont(true, std::string_view("TTF"), "Plain", "/fonts/Plain.ttf"));
    EXPECT_FALSE(isColourFont(false, std::string_view("TTF"), "Plain", "/fonts/Plain.ttf"));
}

}  // namespace
