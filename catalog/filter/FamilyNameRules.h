#pragma once

// The name rules the catalogue's rows and both of its filters share: the
// filter in memory tests a row with these functions, and the database
// condition of a view is made from the same word lists, so a view selects
// the rows whose cards say what the filter asks for.

#include <QString>

#include <span>
#include <string_view>

class WordText;

// Whether a font is a colour font: its tables said so, it is an SVG font, or
// its family or file name names it one (fontfile/ColourFontNames).
bool isColourFont(bool tablesSayColour, const QString& format, const QString& family, const QString& path);

// Words (lower case) of a style name or file path that mark a face drawn in
// capitals only.
std::span<const std::string_view> capitalsWords();

// Words (lower case) of a family name that make it a dingbat family (class
// 8: symbols, icons, emoji, ornaments), found anywhere in the name, and the
// endings that do. Such a family has no letters: it is in neither the
// capitals filter nor the filter of a writing system.
std::span<const std::string_view> dingbatFamilyWords();
std::span<const std::string_view> dingbatFamilyEndings();

// True when the family's name makes it a dingbat family (letter case ignored).
bool namesDingbatFamily(const QString& family);
bool namesDingbatFamily(const WordText& family);

// Monospace by name. Words (lower case) of a style or family name, which a
// name ending in "mono" stands with; words of a file path, which never count
// in a path holding "monotype"; and words only a family name is read for.
std::span<const std::string_view> monospaceNameWords();
std::span<const std::string_view> monospacePathWords();
std::span<const std::string_view> monospaceFamilyWords();

// A style (its name and path) that its names make monospaced.
bool namesMonospaceStyle(const WordText& style, const WordText& path);

// A family that its name makes monospaced (a dingbat family aside, which
// the caller tests first): the words above, or "console" in a name that is
// no "controller".
bool namesMonospaceFamily(const QString& family);
bool namesMonospaceFamily(const WordText& family);

// True when the text holds one of the words, letter case ignored.
bool holdsAnyWord(const QString& text, std::span<const std::string_view> words);
