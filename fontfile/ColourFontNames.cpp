#include "fontfile/ColourFontNames.h"

#include "fontfile/AsciiText.h"

#include <algorithm>
#include <array>
#include <string>

namespace Kernova {

namespace {

constexpr std::array<std::string_view, 21> kKnownFamilies = {
    "aref ruqaa ink", "bitcount grid double ink", "bitcount grid single ink", "bitcount ink",
    "bitcount prop double ink", "bitcount prop single ink", "bitcount single ink", "blaka ink", "bungee spice",
    "bungee tint", "cairo play", "coral pixels", "foldit", "honk", "kalnia glaze", "nabla", "noto color emoji",
    "noto znamenny musical notation", "reem kufi fun", "reem kufi ink", "sixtyfour convergence"};

constexpr std::array<std::string_view, 1> kFamilyWords = {"color"};

// SVG-in-OpenType files are named so by their makers ("Foo-SVG.otf").
constexpr std::array<std::string_view, 3> kFileNameWords = {"color", "-svg", "_svg"};

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool holdsAny(const std::string& lowerText, std::span<const std::string_view> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return lowerText.find(w) != std::string::npos; });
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

bool namesColourFont(std::string_view family, std::string_view path)
{
    const std::string f = Text::lowerAscii(trimmed(family));
    if (std::find(kKnownFamilies.begin(), kKnownFamilies.end(), f) != kKnownFamilies.end())
        return true;
    const size_t slash = path.find_last_of("/\\");
    const std::string_view fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return holdsAny(f, kFamilyWords) || holdsAny(Text::lowerAscii(fileName), kFileNameWords);
}

bool isColourFont(bool tablesSayColour, std::string_view format, std::string_view family, std::string_view path)
{
    return tablesSayColour || Text::lowerAscii(format) == "svg" || namesColourFont(family, path);
}

}  // namespace Kernova
