/*
 * Checks path conversion between UTF-8 and UTF-16 in both directions, including malformed input,
 * and the big-endian integer readers.
 */
#include "fontfile/PathEncoding.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Kernova;

TEST(PathEncoding, RoundTripsUtf8AndUtf16)
{
    // The emoji takes four bytes in UTF-8 and a surrogate pair in UTF-16, so it exercises the
    // longest form on both sides.
    const std::vector<std::pair<std::string, std::u16string>> cases = {
        {"", u""},
        {"/usr/share/fonts/DejaVuSans.ttf", u"/usr/share/fonts/DejaVuSans.ttf"},
        {"/home/a/Schriften/Fütterer.otf", u"/home/a/Schriften/Fütterer.otf"},
        {"/fonts/日本語/明朝.ttc", u"/fonts/日本語/明朝.ttc"},
        {"/fonts/\xF0\x9F\x98\x80.ttf", u"/fonts/\U0001F600.ttf"},
        {"C:\\Fonts\\a.ttf", u"C:\\Fonts\\a.ttf"},
    };
    for (const auto& [utf8, utf16] : cases) {
        SCOPED_TRACE(utf8);
        EXPECT_EQ(utf8ToWidePath(utf8), utf16);
        EXPECT_EQ(widePathToUtf8(utf16), utf8);
    }
}

TEST(PathEncoding, LongPathsKeepSeparatorsAndGetNoPrefix)
{
    // Linux has no drive-path length limit: nothing is rewritten at any length.
    std::string longPath = "/";
    while (longPath.size() < 300)
        longPath += "folder/";
    // The loop ends at 302 characters, so the whole path has 310. It is pure ASCII, which is why
    // both encodings must have equal lengths.
    longPath += "font.ttf";
    const std::u16string wide = utf8ToWidePath(longPath);
    EXPECT_EQ(wide.size(), longPath.size());
    EXPECT_EQ(widePathToUtf8(wide), longPath);
    EXPECT_EQ(widePathToUtf8(u"\\\\?"), "\\\\?");
}

TEST(PathEncoding, InvalidSequencesBecomeReplacementCharacters)
{
    // Each rejected byte gives its own U+FFFD: the three bytes of the encoded surrogate become
    // three characters, not one.
    EXPECT_EQ(utf8ToWidePath("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(utf8ToWidePath("a\xE2\x82"), u"a\uFFFD\uFFFD");        // cut-off sequence
    EXPECT_EQ(utf8ToWidePath("\xC0\xAF"), u"\uFFFD\uFFFD");          // overlong '/'
    EXPECT_EQ(utf8ToWidePath("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
    const std::u16string lone = {u'x', char16_t(0xDC00)};
    // EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(widePathToUtf8(lone), "x\xEF\xBF\xBD");
}

TEST(PathEncoding, BigEndianReaders)
{
    const uint8_t bytes[] = {0x12, 0x34, 0xFE, 0xDC};
    EXPECT_EQ(readU16BE(bytes), 0x1234);
    EXPECT_EQ(readU16BE(bytes + 2), 0xFEDC);
    EXPECT_EQ(readU32BE(bytes), 0x1234FEDCu);
}
