#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

// ASCII letter case for names, paths, keys and keyword checks. Only A-Z and
// a-z are folded: every other byte or code unit (UTF-8 continuation bytes,
// non-Latin letters) stays as it is, so the result never depends on the
// locale and a UTF-8 text stays valid.
namespace Kernova::Text {

// One code unit (char, char16_t, char32_t…) with A-Z turned into a-z.
template <std::integral Unit>
constexpr Unit lowerAscii(Unit c)
{
    return c >= Unit('A') && c <= Unit('Z') ? Unit(c - Unit('A') + Unit('a')) : c;
}

// The text with A-Z turned into a-z; every other byte stays as it is.
inline std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

// Turns A-Z into a-z in place.
inline void lowerAsciiInPlace(std::string& text)
{
    for (char& c : text)
        c = lowerAscii(c);
}

// Whether two texts are equal once A-Z are folded.
inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// Whether `text` ends with `suffix`, A-Z folded on both sides.
inline bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix)
{
    return suffix.size() <= text.size() && equalsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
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
