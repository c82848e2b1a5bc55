#include "catalog/filter/FamilyNameRules.h"

#include "fontfile/ColourFontNames.h"
#include "fontfile/StyleClassWords.h"

#include <algorithm>
#include <array>

namespace {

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

bool namesDingbatFamily(const QString& family)
{
    return holdsAnyWord(family, kDingbatFamilyWords)
           || std::any_of(kDingbatFamilyEndings.begin(), kDingbatFamilyEndings.end(), [&](std::string_view w) {
                  return family.endsWith(QLatin1String(w.data(), static_cast<qsizetype>(w.size())), Qt::CaseInsensitive);
              });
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

bool namesMonospaceStyle(const QString& lowerStyle, const QString& lowerPath)
{
    return holdsAnyWord(lowerStyle, kMonospaceNameWords) || lowerStyle.endsWith(QLatin1String("mono"))
           || (holdsAnyWord(lowerPath, kMonospacePathWords) && !lowerPath.contains(QLatin1String("monotype")));
}

bool namesMonospaceFamily(const QString& family)
{
    return holdsAnyWord(family, kMonospaceNameWords) || holdsAnyWord(family, kMonospaceFamilyWords)
           || family.endsWith(QLatin1String("mono"), Qt::CaseInsensitive)
           || (family.contains(QLatin1String("console"), Qt::CaseInsensitive)
               && !family.contains(QLatin1String("controller"), Qt::CaseInsensitive));
}

bool holdsAnyWord(const QString& text, std::span<const std::string_view> words)
{
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) {
        return text.contains(QLatin1String(w.data(), static_cast<qsizetype>(w.size())), Qt::CaseInsensitive);
    });
}
