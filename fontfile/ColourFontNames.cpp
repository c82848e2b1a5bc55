/*
 * Decides whether a font counts as a colour font, from its names, its format and what its tables
 * already told the caller. The UTF-16 overloads do the deciding; the UTF-8 ones widen their
 * arguments and forward, so both follow one set of rules. A known family must match whole, while a
 * marker word may stand anywhere in the family or file name. Nothing is kept between calls.
 */
#include "fontfile/ColourFontNames.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <array>
#include <string>

namespace Kernova {

namespace {

// Entries must be lower case, since only the tested text is folded. The array size has to match
// the list: a spare slot would be an empty view, which equals an empty family name.
constexpr std::array<std::string_view, 21> kKnownFamilies = {
    "aref ruqaa ink", "bitcount grid double ink", "bitcount grid single ink", "bitcount ink",
    "bitcount prop double ink", "bitcount prop single ink", "bitcount single ink", "blaka ink", "bungee spice",
    "bungee tint", "cairo play", "coral pixels", "foldit", "honk", "kalnia glaze", "nabla", "noto color emoji",
    "noto znamenny musical notation", "reem kufi fun", "reem kufi ink", "sixtyfour convergence"};

// "Foo Color" matches but "Foo Colour" does not, because "colour" does not contain "color".
constexpr std::array<std::string_view, 1> kFamilyWords = {"color"};

// SVG-in-OpenType files are named so by their makers ("Foo-SVG.otf").
constexpr std::array<std::string_view, 3> kFileNameWords = {"color", "-svg", "_svg"};

// `text` at `at` spells the lower-case ASCII `word`, letter case ignored.
bool spellsAt(std::u16string_view text, size_t at, std::string_view word)
{
    // Reads text[at + i] unchecked, so callers make sure that at + word.size() stays within the
    // text.
    for (size_t i = 0; i < word.size(); ++i)
        if (Text::lowerAscii(text[at + i]) != static_cast<char16_t>(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

bool holds(std::u16string_view text, std::string_view word)
{
    if (word.size() > text.size())
        return false;
    for (size_t at = 0; at + word.size() <= text.size(); ++at)
        if (spellsAt(text, at, word))
            return true;
    return false;
}

bool holdsAny(std::u16string_view text, std::span<const std::string_view> words)
{
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return holds(text, w); });
}

bool equalsNoCase(std::u16string_view text, std::string_view word)
{
    return text.size() == word.size() && spellsAt(text, 0, word);
}

std::u16string_view trimmed(std::u16string_view text)
{
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// UTF-8 bytes as UTF-16 units one for one: ASCII stays itself, and the bytes
// of other characters never equal an ASCII letter of the words.
std::u16string widened(std::string_view text)
{
    std::u16string out(text.size(), u'\0');
    // Going through unsigned char matters where char is signed: byte 0xC3 becomes 0x00C3 and not
    // 0xFFC3.
    std::transform(text.begin(), text.end(), out.begin(),
                   [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
    return out;
}

}  // namespace

std::span<const std::string_view> knownColourFamilies()
{
    return kKnownFamilies;
}

std::span<const std::string_view> colourFamilyWords()
{
    return kFamilyWords;
}

std::span<const std::string_view> colourFileNameWords()
{
    return kFileNameWords;
}

bool namesColourFont(std::u16string_view family, std::u16string_view path)
{
    const std::u16string_view f = trimmed(family);
    if (std::any_of(kKnownFamilies.begin(), kKnownFamilies.end(), [&](std::string_view k) { return equalsNoCase(f, k); }))
        return true;
    // Without a separator the whole path is the file name. "color/Foo.otf" is tested as "Foo.otf"
    // and does not match; "x/Foo-SVG.otf" matches through "-svg".
    const size_t slash = path.find_last_of(u"/\\");
    const std::u16string_view fileName = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    return holdsAny(f, kFamilyWords) || holdsAny(fileName, kFileNameWords);
}

bool namesColourFont(std::string_view family, std::string_view path)
{
    // The widened strings are temporaries that live until the call returns, as long as the views
    // on them are needed.
    return namesColourFont(widened(family), widened(path));
}

bool isColourFont(bool tablesSayColour, std::u16string_view format, std::u16string_view family,
                  std::u16string_view path)
{
    return tablesSayColour || equalsNoCase(format, "svg") || namesColourFont(family, path);
}

bool isColourFont(bool tablesSayColour, std::string_view format, std::string_view family, std::string_view path)
{
    return isColourFont(tablesSayColour, widened(format), widened(family), widened(path));
}

}  // namespace Kernova
