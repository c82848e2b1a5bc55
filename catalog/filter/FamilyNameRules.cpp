/*
 * Decides from names and paths whether a font is a colour font, a dingbat family or monospaced.
 * The word lists serve two users: the predicates here test them against a WordText, and the SQL
 * condition of a view turns the same lists into LIKE patterns. A word added to or removed from a
 * list therefore changes both filters together.
 */
#include "catalog/filter/FamilyNameRules.h"

#include "catalog/filter/WordText.h"

#include "fontfile/ColourFontNames.h"
#include "fontfile/StyleClassWords.h"

#include <algorithm>
#include <array>

namespace {

// Spaces and hyphens inside a word mark where it must stand: "icon " does not match "Iconic Sans".
// A name that ends in the word has no space after it, which is why the endings are listed
// separately.
constexpr std::array<std::string_view, 25> kDingbatFamilyWords = {
    "icon ",  " icons",  "-icon",     "_icon",    "material icon", "feather icon", "wingdings", "webdings", "dingbat",
    "symbol", "mdl2",    "fontawesome", "font awesome", "emoji", "pictogram", "ornament", "flourish", "swash",
    "fleuron", "doodle", "border",   "vignette", "divider",  "zodiac",   "medieval daze"};
constexpr std::array<std::string_view, 2> kDingbatFamilyEndings = {"icon", "icons"};
constexpr std::array<std::string_view, 8> kMonospaceNameWords = {"mono ",      " mono",      "-mono",   "_mono",
                                                                 "monospace", "monospaced", "courier", "consolas"};
constexpr std::array<std::string_view, 7> kMonospacePathWords = {"/mono/",    "\\mono\\", "-mono",   "_mono",
                                                                 "monospace", "courier",    "consolas"};
constexpr std::array<std::string_view, 2> kMonospaceFamilyWords = {"fixedsys", "typewriter"};

// The view borrows the string's buffer, so `text` must outlive it and stay unmodified.
std::u16string_view utf16(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

}  // namespace

bool isColourFont(bool tablesSayColour, const QString& format, const QString& family, const QString& path)
{
    return Kernova::isColourFont(tablesSayColour, utf16(format), utf16(family), utf16(path));
}

std::span<const std::string_view> capitalsWords()
{
    return Kernova::StyleWords::kCapitals;
}

std::span<const std::string_view> dingbatFamilyWords()
{
    return kDingbatFamilyWords;
}

std::span<const std::string_view> dingbatFamilyEndings()
{
    return kDingbatFamilyEndings;
}

// Builds the WordText for a single test; a caller with several tests on one name can build it once
// and use the other overload.
bool namesDingbatFamily(const QString& family)
{
    return namesDingbatFamily(WordText(family));
}

bool namesDingbatFamily(const WordText& family)
{
    return family.holdsAny(kDingbatFamilyWords)
           || std::any_of(kDingbatFamilyEndings.begin(), kDingbatFamilyEndings.end(),
                          [&](std::string_view w) { return family.endsWith(w); });
}

std::span<const std::string_view> monospaceNameWords()
{
    return kMonospaceNameWords;
}

std::span<const std::string_view> monospacePathWords()
{
    return kMonospacePathWords;
}

std::span<const std::string_view> monospaceFamilyWords()
{
    return kMonospaceFamilyWords;
}

// "monotype" cancels only the path words: "corsiva-monotype.ttf" holds "-mono" but does not count,
// while a style named "Mono Bold" counts in any path. The "mono" ending and the "monotype"
// exception are written out again in the SQL condition, so a change here must be made there too.
bool namesMonospaceStyle(const WordText& style, const WordText& path)
{
    return style.holdsAny(kMonospaceNameWords) || style.endsWith("mono")
           || (path.holdsAny(kMonospacePathWords) && !path.holds("monotype"));
}

bool namesMonospaceFamily(const QString& family)
{
    return namesMonospaceFamily(WordText(family));
}

// "Lucida Console" passes through the last test. That pair of words is also repeated as literals
// in the SQL condition and must stay equal to it.
bool namesMonospaceFamily(const WordText& family)
{
    return family.holdsAny(kMonospaceNameWords) || family.holdsAny(kMonospaceFamilyWords) || family.endsWith("mono")
           || (family.holds("console") && !family.holds("controller"));
}

bool holdsAnyWord(const QString& text, std::span<const std::string_view> words)
{
    return WordText(text).holdsAny(words);
}
