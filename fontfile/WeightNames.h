#pragma once

// The names of the nine weights of the 100-900 scale, as Google Fonts and
// the weight buttons of the type tester write them.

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

}  // namespace Kernova
