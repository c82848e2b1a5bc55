#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// ASCII helpers for the keyword checks on names, paths and licence texts.
namespace Kernova::Text {

// The text with A-Z turned into a-z; every other byte stays as it is.
inline std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// True when any of the keywords occurs in the text.
inline bool containsAny(std::string_view text, std::initializer_list<std::string_view> keywords)
{
    for (const auto keyword : keywords)
        if (text.find(keyword) != std::string_view::npos)
            return true;
    return false;
}

}  // namespace Kernova::Text
