#include "catalog/filter/FamilyNameRules.h"

#include "fontfile/ColourFontNames.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::string_view, 6> kCapitalsWords = {"bebas",      "titling", "all caps",
                                                            "small caps", "scaps",   "allcaps"};
constexpr std::array<std::string_view, 6> kNotCapitalsFamilyWords = {"emoji",    "mdl2",      "symbol",
                                                                     "dingbat",  "wingdings", "webdings"};
constexpr std::array<std::string_view, 5> kSymbolFamilyWords = {"dingbat", "symbol", "ornament", "wingdings",
                                                                "webdings"};

}  // namespace

bool isColourFont(bool tablesSayColour, const QString& format, const QString& family, const QString& path)
{
    return tablesSayColour
           || Kernova::isColourFont(false, format.toStdString(), family.toStdString(), path.toStdString());
}

std::span<const std::string_view> capitalsWords()
{
    return kCapitalsWords;
}

std::span<const std::string_view> notCapitalsFamilyWords()
{
    return kNotCapitalsFamilyWords;
}

std::span<const std::string_view> symbolFamilyWords()
{
    return kSymbolFamilyWords;
}

bool holdsAnyWord(const QString& text, std::span<const std::string_view> words)
{
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) {
        return text.contains(QLatin1String(w.data(), static_cast<qsizetype>(w.size())), Qt::CaseInsensitive);
    });
}
