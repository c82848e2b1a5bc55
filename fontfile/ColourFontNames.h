#pragma once

// The name rule that marks a colour font where the font's tables were not
// read or say nothing: the catalogue's rows and cards, the Colour view's
// database condition and the automatic "Color Font" tag all ask it, so a
// family is a colour font in all of them or in none.
//
// The texts are UTF-16 (as the catalogue holds them) or UTF-8; the words are
// ASCII and compared without regard to the case of ASCII letters.

#include <span>
#include <string_view>

namespace Kernova {

// Families (lower case) that are colour fonts although their names do not
// say so.
std::span<const std::string_view> knownColourFamilies();

// Words (lower case) that mark a colour font when the family name holds one.
std::span<const std::string_view> colourFamilyWords();

// Words (lower case) that mark a colour font when the file's own name holds
// one (its folders do not count: a folder "color-fonts" holds any font).
std::span<const std::string_view> colourFileNameWords();

// True when the family (trimmed) is a known colour family, or the family or
// the file name of `path` holds one of the words above.
bool namesColourFont(std::u16string_view family, std::u16string_view path);
bool namesColourFont(std::string_view family, std::string_view path);

// Whether a font is a colour font: its tables said so, it is an SVG font
// (format "SVG", any case), or its names say so (namesColourFont).
bool isColourFont(bool tablesSayColour, std::u16string_view format, std::u16string_view family,
                  std::u16string_view path);
bool isColourFont(bool tablesSayColour, std::string_view format, std::string_view family, std::string_view path);

}  // namespace Kernova
