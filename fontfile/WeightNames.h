#pragma once

// The names of the nine weights of the 100-900 scale, as Google Fonts and
// the weight buttons of the type tester write them.

#include "platform/AsciiText.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Kernova {

struct NamedWeight {
    int weight;
    std::string_view name;
};

// Lightest first.
inline constexpr std::array<NamedWeight, 9> kNamedWeights = {{{100, "Thin"},
                                                              {200, "ExtraLight"},
                                                              {300, "Light"},
                                                              {400, "Regular"},
                                                              {500, "Medium"},
                                                              {600, "SemiBold"},
                                                              {700, "Bold"},
                                                              {800, "ExtraBold"},
                                                              {900, "Black"}}};

// The name of a weight written as its number ("600" -> "SemiBold"); nothing
// for any other text, "0600" and " 600" included.
inline std::optional<std::string_view> namedWeight(std::string_view number)
{
    for (const NamedWeight& w : kNamedWeights)
        if (number == std::to_string(w.weight))
            return w.name;
    return std::nullopt;
}

// The weight a style name names, the one reading of style words in the
// program (the style order of the detail view, the renderer, the type
// tester, the Google preview subsets): a weight word ("SemiBold", "Extra
// Black", "Demi", "Book") or a number of the scale ("600"), spaces, hyphens
// and underscores left out and letter case ignored. Longer words are tried
// first, so "ExtraBold" is not read as "Bold". Nothing when it names none.
inline std::optional<int> weightOfStyleName(std::string_view styleName)
{
    std::string text;
    for (const char c : styleName) {
        if (c == ' ' || c == '-' || c == '_')
            continue;
        text += Text::lowerAscii(c);
    }
    static constexpr NamedWeight kWords[] = {
        {100, "hairline"},   {200, "extralight"}, {200, "ultralight"}, {800, "extrabold"}, {800, "ultrabold"},
        {950, "extrablack"}, {950, "ultrablack"}, {600, "semibold"},   {600, "demibold"},  {900, "heavy"},
        {900, "black"},      {500, "medium"},     {300, "light"},      {100, "thin"},      {700, "bold"},
        {400, "book"},       {400, "regular"},    {400, "normal"},     {600, "demi"},      {900, "900"},
        {800, "800"},        {700, "700"},        {600, "600"},        {500, "500"},       {400, "400"},
        {300, "300"},        {200, "200"},        {100, "100"}};
    for (const NamedWeight& w : kWords)
        if (text.find(w.name) != std::string::npos)
            return w.weight;
    return std::nullopt;
}

}  // namespace Kernova
