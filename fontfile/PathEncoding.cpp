/*
 * Converts paths between UTF-8 and UTF-16 one code point at a time, leaving the encoding of each
 * code point to the shared `Text` helpers.
 */
#include "fontfile/PathEncoding.h"

#include "fontfile/TextEncoding.h"

namespace Kernova {

std::u16string utf8ToWidePath(const std::string& path)
{
    std::u16string out;
    out.reserve(path.size());
    std::size_t i = 0;
    while (i < path.size()) {
        const char32_t cp = Text::decodeUtf8(path, i);
        Text::appendUtf16(out, cp);
    }
    return out;
}

std::string widePathToUtf8(const std::u16string& path)
{
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        char32_t cp = path[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00
            && path[i + 1] <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of
            // `i` skips the low half just used.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (path[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = Text::kReplacement;
        }
        Text::appendUtf8(out, cp);
    }
    return out;
}

}  // namespace Kernova
