/*
 * Decodes raw name-table bytes to UTF-8 and tidies the resulting text. The platform and encoding
 * IDs pick one of three routes: big-endian UTF-16, Macintosh Roman through a table, or a
 * double-byte code page through iconv. The UTF-16 route can itself fall back to the code-page
 * route when its units look like single bytes. Code-page conversions share a cache of open
 * converters that belongs to the calling thread. Tidying is a separate step that works on text
 * already decoded.
 */
#include "fontfile/NameDecoding.h"

#include "fontfile/TextEncoding.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace Kernova {
namespace {

// Unicode for the Macintosh Roman bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// A null result marks a code page that is not handled; the cache then stores the invalid converter
// for it.
const char* iconvName(int codePage)
{
    switch (codePage) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1361: return "CP1361";
    default: return nullptr;
    }
}

// One open converter per code page and thread: opening a converter costs far
// more than a name string's conversion, and a converter keeps shift state, so
// it must not be shared between threads.
class ConverterCache {
public:
    // Runs when the owning thread ends. Slots whose converter never opened are passed over, as
    // there is nothing to close.
    ~ConverterCache()
    {
        for (auto& slot : m_slots)
            if (slot.cd != invalid())
                iconv_close(slot.cd);
    }

    // Looks for the slot first and opens a converter only on the first request. A failed open is
    // stored too, so a page that iconv lacks is not tried again for every string.
    iconv_t get(int codePage)
    {
        for (auto& slot : m_slots)
            if (slot.codePage == codePage)
                return slot.cd;
        const char* name = iconvName(codePage);
        iconv_t cd = name ? iconv_open("UTF-8", name) : invalid();
        m_slots.push_back({codePage, cd});
        return cd;
    }

    // The value iconv_open itself returns on failure, so one comparison covers both a failed open
    // and an unhandled page.
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

private:
    struct Slot {
        int codePage;
        iconv_t cd;
    };
    std::vector<Slot> m_slots;
};

// Converts with iconv; a byte sequence the code page does not define becomes
// U+FFFD, as the system converters do, and conversion goes on after it.
std::string convertWithIconv(iconv_t cd, const uint8_t* bytes, std::size_t length)
{
    // Returns the cached converter to its initial state, since the previous string may have ended
    // in the middle of a sequence.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char buffer[1024];
    // iconv takes a non-const input pointer but only moves it forward; the bytes are not written
    // to.
    auto* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    std::size_t inLeft = length;
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Appended before the result is checked, because iconv may have converted a good stretch
        // before it stopped at an error.
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc != static_cast<std::size_t>(-1))
            break;
        // The buffer is full but iconv has moved `in` past what it converted, so the next round
        // goes on from there with an empty buffer.
        if (errno == E2BIG)
            continue;
        Text::appendUtf8(out, Text::kReplacement);
        if (errno != EILSEQ)  // EINVAL: a sequence cut off at the end
            break;
        // Skips a single byte, not a pair, so an ASCII letter right after a bad byte is still
        // converted.
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

std::string utf16BeToUtf8(const uint8_t* bytes, std::size_t length)
{
    const std::u16string units = utf16BeToWide(bytes, length);

    // Older East Asian fonts store double-byte text one byte per 16-bit unit.
    if (units.size() >= 2) {
        // Counts units that could be the high bytes of double-byte text. "中" stored as 00D6 00D0
        // has two out of two and is tried below; "Café" has one in four and stays UTF-16.
        std::size_t highLatin1 = 0;
        for (const char16_t u : units)
            if (u >= 0x80 && u <= 0xFF)
                ++highLatin1;
        // Half is enough because the second byte of a double-byte character may lie below 0x80.
        if (highLatin1 * 2 >= units.size()) {
            std::vector<uint8_t> narrow;
            narrow.reserve(units.size());
            for (const char16_t u : units)
                narrow.push_back(static_cast<uint8_t>(u & 0xFF));
            // The first page whose result holds a byte of 0xE0 or more wins. Such a byte starts a
            // UTF-8 sequence of three or more bytes, thus a character from U+0800 up, where the
            // East Asian scripts lie. D6 D0 read as page 936 gives E4 B8 AD and is returned. If no
            // page qualifies, the units are decoded as plain UTF-16.
            for (const int codePage : {936, 950, 932}) {
                std::string text = codePageToUtf8(narrow.data(), narrow.size(), codePage);
                for (const char c : text)
                    if (static_cast<unsigned char>(c) >= 0xE0)
                        return text;
            }
        }
    }

    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00
            && units[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra increment then steps over the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        Text::appendUtf8(out, cp);  // a lone surrogate becomes U+FFFD
    }
    return out;
}

// Stops at the first zero byte. Bytes below 0x80 are ASCII already; the others index the table
// from 0x80, so 0x8E reads entry 14, U+00E9.
std::string macRomanToUtf8(const uint8_t* bytes, std::size_t length)
{
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length && bytes[i] != 0; ++i) {
        if (bytes[i] < 0x80)
            out.push_back(static_cast<char>(bytes[i]));
        else
            Text::appendUtf8(out, kMacRomanHigh[bytes[i] - 0x80]);
    }
    return out;
}

}  // namespace

std::u16string utf16BeToWide(const uint8_t* bytes, std::size_t length)
{
    std::u16string out;
    if (!bytes)
        return out;
    // An odd byte at the end is left out, since a unit needs two.
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        const char16_t unit = char16_t((bytes[i] << 8) | bytes[i + 1]);
        if (unit == 0)
            break;
        out.push_back(unit);
    }
    return out;
}

std::string codePageToUtf8(const uint8_t* bytes, std::size_t length, int codePage)
{
    if (!bytes || length == 0)
        return {};

    // Declared outside the block because `bytes` may point into it until the conversion below is
    // done.
    std::vector<uint8_t> oddBytes;
    // 00 41 00 42 is cut down to 41 42 and gives "AB". Units such as D6 D0 already hold both bytes
    // of a character, so they go to the converter unchanged.
    if (length >= 2 && length % 2 == 0) {
        bool highBytesZero = true;
        for (std::size_t i = 0; i < length && highBytesZero; i += 2)
            highBytesZero = bytes[i] == 0;
        if (highBytesZero) {
            oddBytes.reserve(length / 2);
            for (std::size_t i = 1; i < length; i += 2)
                oddBytes.push_back(bytes[i]);
            bytes = oddBytes.data();
            length = oddBytes.size();
        }
    }

    thread_local ConverterCache cache;
    const iconv_t cd = cache.get(codePage);
    if (cd == ConverterCache::invalid())
        return {};
    return convertWithIconv(cd, bytes, length);
}

std::string decodeNameString(const uint8_t* bytes, std::size_t length, uint16_t platformId,
                             uint16_t encodingId)
{
    if (!bytes || length == 0)
        return {};
    // Encoding IDs have a meaning only within their platform: encoding 2 is page 950 under
    // platform 1 but page 932 under platform 3. The two inner switches must therefore stay
    // separate.
    switch (platformId) {
    case 0:
        return utf16BeToUtf8(bytes, length);
    case 1:
        switch (encodingId) {
        case 0: return macRomanToUtf8(bytes, length);
        case 1: return codePageToUtf8(bytes, length, 932);
        case 2: return codePageToUtf8(bytes, length, 950);
        case 3: return codePageToUtf8(bytes, length, 949);
        case 25: return codePageToUtf8(bytes, length, 936);
        default: return {};
        }
    case 3:
        switch (encodingId) {
        case 2: return codePageToUtf8(bytes, length, 932);
        case 3: return codePageToUtf8(bytes, length, 936);
        case 4: return codePageToUtf8(bytes, length, 950);
        case 5: return codePageToUtf8(bytes, length, 949);
        case 6: return codePageToUtf8(bytes, length, 1361);
        // Windows encodings not listed above, among them 1 for ordinary Unicode text, are read as
        // UTF-16.
        default: return utf16BeToUtf8(bytes, length);
        }
    default:
        return {};
    }
}

bool hasMeaningfulChar(std::string_view text)
{
    for (const char ch : text) {
        // Plain char may be signed, which would make UTF-8 bytes negative and fail the test
        // against 0x80.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80)
            return true;
    }
    return false;
}

std::string cleanNameString(std::string_view name)
{
    std::string text;
    text.reserve(name.size());
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up pass, which keeps UTF-8 sequences whole. Tabs and line breaks are
        // removed, not turned into spaces, so "A", tab, "B" becomes "AB".
        if (c >= 0x20 && c != 0x7F)
            text.push_back(ch);
    }

    const auto isTrimmed = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    if (begin == end)
        return {};
    text = text.substr(begin, end - begin);

    const bool vietnameseLegacy = text.size() >= 3 && text[0] == '.' && (text[1] == 'V' || text[1] == 'v')
                               && (text[2] == 'N' || text[2] == 'n');
    // Only a name that begins with a dot is stripped; "-Foo" keeps its hyphen, and a lone "."
    // stays as it is.
    if (text.size() > 1 && text[0] == '.' && !vietnameseLegacy) {
        std::size_t skip = 0;
        while (skip < text.size()
               && (text[skip] == '.' || text[skip] == ' ' || text[skip] == '_' || text[skip] == '-'))
            ++skip;
        std::string rest = text.substr(skip);
        // Keeps the stripped form only if it still says something: "..." would become empty and
        // ".(-)" would become "(-)", so both are returned with their dots.
        if (!rest.empty() && hasMeaningfulChar(rest))
            return rest;
    }
    return text;
}

}  // namespace Kernova
