/*
 * Checks how name-table bytes become UTF-8: decodeNameString picks the reading from the platform
 * and encoding IDs, and codePageToUtf8 converts legacy bytes in a given code page. The last two
 * tests cover the clean-up of decoded names and the check for a meaningful character. Inputs
 * include broken and truncated text, and one expected value comes from codePageToUtf8 itself
 * instead of a literal.
 */
#include "fontfile/NameDecoding.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Kernova;

namespace {

// Takes raw 16-bit units instead of a string, so zero units and lone surrogates pass through
// unchecked.
std::vector<uint8_t> utf16be(const std::vector<uint16_t>& units)
{
    std::vector<uint8_t> bytes;
    for (const uint16_t u : units) {
        bytes.push_back(static_cast<uint8_t>(u >> 8));
        bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    }
    return bytes;
}

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

struct DecodeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint16_t platform;
    uint16_t encoding;
    std::string expected;
};

}  // namespace

TEST(NameDecoding, DecodesByPlatformAndEncoding)
{
    // The pair D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes in UTF-8; a
    // surrogate alone becomes U+FFFD, EF BF BD. Windows encoding 2 gives Shift-JIS text, yet the
    // bytes 00 41 00 42 give AB. The length 14 keeps the zero and the junk after Helvetica in the
    // input. One literal is split before its b because the hex escape would swallow it as another
    // digit.
    const std::vector<DecodeCase> cases = {
        {"windows_unicode_ascii", utf16be({'S', 'a', 'n', 's'}), 3, 1, "Sans"},
        {"stops_at_zero_unit", utf16be({'A', 'B', 0, 'C'}), 3, 1, "AB"},
        {"unicode_platform_any_encoding", utf16be({'X', 'y'}), 0, 3, "Xy"},
        {"windows_ucs4_encoding_uses_utf16", utf16be({'Z'}), 3, 10, "Z"},
        {"greek_two_byte", utf16be({0x0391, 0x03B2}), 3, 1, "\xCE\x91\xCE\xB2"},
        {"surrogate_pair_four_bytes", utf16be({0xD83D, 0xDE00}), 3, 1, "\xF0\x9F\x98\x80"},
        {"lone_surrogate_replaced", utf16be({'a', 0xD800, 'b'}), 3, 1, "a\xEF\xBF\xBD" "b"},
        {"odd_trailing_byte_ignored", {0x00, 'Q', 0x00}, 3, 1, "Q"},
        {"single_high_latin1_unit_is_not_legacy", utf16be({0x00E9}), 3, 1, "\xC3\xA9"},
        {"high_bytes_zero_code_page", utf16be({0x41, 0x42}), 3, 2, "AB"},
        {"shift_jis_windows", {0x82, 0xA0, 0x82, 0xA2}, 3, 2, "\xE3\x81\x82\xE3\x81\x84"},  // あい
        {"gbk_windows", {0xD6, 0xD0, 0xCE, 0xC4}, 3, 3, "\xE4\xB8\xAD\xE6\x96\x87"},         // 中文
        {"big5_windows", {0xA4, 0xA4, 0xA4, 0xE5}, 3, 4, "\xE4\xB8\xAD\xE6\x96\x87"},        // 中文
        {"korean_windows", {0xC7, 0xD1}, 3, 5, "\xED\x95\x9C"},                               // 한
        {"johab_windows", {0xD0, 0x65}, 3, 6, "\xED\x95\x9C"},                                // 한
        {"mac_japanese", {0x82, 0xA0}, 1, 1, "\xE3\x81\x82"},
        {"mac_chinese_simplified", {0xD6, 0xD0}, 1, 25, "\xE4\xB8\xAD"},
        {"mac_roman_ascii_until_zero", bytesOf(std::string("Helvetica\0junk", 14)), 1, 0, "Helvetica"},
        {"mac_roman_high_bytes", {'C', 'a', 'f', 0x8E}, 1, 0, "Caf\xC3\xA9"},
        {"mac_unhandled_encoding", bytesOf("Name"), 1, 4, ""},
        {"unknown_platform", bytesOf("Name"), 2, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeNameString(c.bytes.data(), c.bytes.size(), c.platform, c.encoding), c.expected);
    }
}

TEST(NameDecoding, EmptyOrMissingInputGivesEmpty)
{
    // These two bytes are a valid UTF-16BE A, so the zero length alone makes the second call
    // return nothing.
    const uint8_t b[] = {0, 'A'};
    EXPECT_EQ(decodeNameString(nullptr, 2, 3, 1), "");
    EXPECT_EQ(decodeNameString(b, 0, 3, 1), "");
    EXPECT_EQ(codePageToUtf8(b, 0, 932), "");
    EXPECT_EQ(codePageToUtf8(b, 2, 1252), "");  // not one of the handled code pages
}

TEST(NameDecoding, LegacyBytesInUtf16UnitsTryCodePagesInOrder)
{
    // Shift-JIS あい stored one byte per unit. Code page 936 is tried first and
    // already gives a three-byte UTF-8 character, so its reading is returned.
    const auto units = utf16be({0x0082, 0x00A0, 0x0082, 0x00A2});
    const std::vector<uint8_t> narrow = {0x82, 0xA0, 0x82, 0xA2};
    const std::string gbk = codePageToUtf8(narrow.data(), narrow.size(), 936);
    // Without this, an empty conversion on both sides would let the comparison below pass.
    ASSERT_FALSE(gbk.empty());
    EXPECT_EQ(decodeNameString(units.data(), units.size(), 3, 1), gbk);

    // Real GBK bytes stored the same way decode to the Chinese text.
    const auto gbkUnits = utf16be({0x00D6, 0x00D0, 0x00CE, 0x00C4});
    EXPECT_EQ(decodeNameString(gbkUnits.data(), gbkUnits.size(), 3, 1), "\xE4\xB8\xAD\xE6\x96\x87");
}

TEST(NameDecoding, InvalidCodePageBytesBecomeReplacementAndConversionGoesOn)
{
    // The letters on either side of the bad byte must survive it.
    const std::vector<uint8_t> bytes = {'A', 0xFF, 'B'};
    const std::string text = codePageToUtf8(bytes.data(), bytes.size(), 932);
    EXPECT_EQ(text.front(), 'A');
    EXPECT_EQ(text.back(), 'B');
    const std::vector<uint8_t> cut = {'A', 0x82};  // lead byte without its trail byte
    EXPECT_EQ(codePageToUtf8(cut.data(), cut.size(), 932), "A\xEF\xBF\xBD");
}

TEST(NameCleaning, CleansNames)
{
    // A leading dot goes together with the separators after it, except before Vn or vN, and except
    // when nothing else would be left: three dots stay three dots. Blank-only names do become
    // empty. Control bytes 01 and 7F are dropped inside the text too.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {".SF Display", "SF Display"},
        {"._- SF Pro", "SF Pro"},
        {".VnTime", ".VnTime"},
        {".vNarial", ".vNarial"},
        {"...", "..."},
        {".-_", ".-_"},
        {" \t ", ""},
        {"", ""},
        {std::string("A\x01" "B"), "AB"},
        {std::string("A\x7F" "B"), "AB"},
        {"  Noto Sans \r\n", "Noto Sans"},
        {".", "."},
        {"Plain", "Plain"},
        {".\xCE\x91lpha", "\xCE\x91lpha"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(cleanNameString(in), out);
    }
}

TEST(NameCleaning, MeaningfulCharacters)
{
    // One ASCII letter or digit is enough, and Greek or Chinese text counts too; punctuation,
    // spaces and control bytes do not.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},       {"-__-", false}, {" .,;!", false}, {"\x01\x02", false},
        {"a", true},       {"Z", true},     {"7", true},      {"\xCE\xB1\xCE\xB2", true},
        {"\xE4\xB8\xAD", true},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(hasMeaningfulChar(in), out);
    }
}
