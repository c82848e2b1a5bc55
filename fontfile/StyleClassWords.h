#pragma once

// The words of style names and file paths (lower case) that give a face its
// weight, width and case classes where its tables say nothing better. The
// parser reads them in the file's path when it stores a font; the catalogue
// reads them in the style name and path when it builds its rows (and the
// capitals filter, in memory and in the database, reads the capitals words).

#include <array>
#include <span>
#include <string_view>

namespace Kernova::StyleWords {

inline constexpr std::array<std::string_view, 10> kBold = {"bold",        "black",     "heavy",      "extrabold",
                                                            "extra bold",  "ultra bold", "semibold",  "semi bold",
                                                            "demibold",    "demi bold"};
inline constexpr std::array<std::string_view, 7> kLight = {"thin",        "hairline",    "extralight", "extra light",
                                                            "ultralight", "ultra light", "light"};
// Names holding a light word that are no light face.
inline constexpr std::array<std::string_view, 5> kNotLight = {"aachen", "highlight", "delight", "flight", "enlight"};
inline constexpr std::array<std::string_view, 5> kCondensed = {"condensed", "narrow", "compressed", "cond", "compact"};
inline constexpr std::array<std::string_view, 3> kExpanded = {"expanded", "extended", "wide"};
inline constexpr std::array<std::string_view, 6> kCapitals = {"bebas",      "titling", "all caps",
                                                               "small caps", "scaps",   "allcaps"};

// Words of a style or file name that make a cut heavy or light when the
// Google font cache is searched for a wanted style; a wanted style with
// "extra" counts as heavy too.
inline constexpr std::array<std::string_view, 3> kHeavyCut = {"bold", "black", "heavy"};
inline constexpr std::array<std::string_view, 3> kLightCut = {"light", "thin", "hairline"};

// Style words a family name may end with ("Lato Bold"), as style names
// write them: cut off once, letter case ignored, to find the base family a
// document or a lookup means.
inline constexpr std::array<std::string_view, 18> kTrailing = {
    "Regular", "Bold",     "Italic",    "Medium",    "Light", "Black", "Thin",  "Semibold", "SemiBold",
    "DemiBold", "ExtraBold", "UltraBold", "Heavy", "Book",  "Roman", "Oblique", "Condensed", "Extended"};

// Names (lower case) that are a style alone: no family or PostScript name of
// their own.
inline constexpr std::array<std::string_view, 13> kBareStyleNames = {
    "regular", "bold", "italic", "oblique", "medium", "light", "thin", "black", "heavy", "demi", "semibold",
    "bolditalic", "normal"};

// True when the (lower-case) text holds one of the words.
inline bool holdsAny(std::string_view text, std::span<const std::string_view> words)
{
    for (const std::string_view w : words)
        if (text.find(w) != std::string_view::npos)
            return true;
    return false;
}

}  // namespace Kernova::StyleWords
