#pragma once

// The name rules the catalogue's rows and both of its filters share: the
// filter in memory tests a row with these functions, and the database
// condition of a view is made from the same word lists, so a view selects
// the rows whose cards say what the filter asks for.

#include <QString>

#include <span>
#include <string_view>

// Whether a font is a colour font: its tables said so, it is an SVG font, or
// its family or file name names it one (fontfile/ColourFontNames).
bool isColourFont(bool tablesSayColour, const QString& format, const QString& family, const QString& path);

// Words (lower case) of a style name or file path that mark a face drawn in
// capitals only.
std::span<const std::string_view> capitalsWords();

// Words (lower case) of a family name that keep it out of the capitals
// filter: symbol, icon and emoji families have no letters to be capitals.
std::span<const std::string_view> notCapitalsFamilyWords();

// Words (lower case) of a family name that keep it out of the filters of
// writing systems: symbol and dingbat families claim letters they do not draw.
std::span<const std::string_view> symbolFamilyWords();

// True when the text holds one of the words, letter case ignored.
bool holdsAnyWord(const QString& text, std::span<const std::string_view> words);
