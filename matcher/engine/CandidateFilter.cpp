/*
 * Decides which fonts enter a match and which count as italic, from the font record alone, without
 * drawing or reading the index. The engine runs passesCandidateFilter over the caller's fonts
 * before any scoring, and looksItalic on the results once a slant is estimated. Both rest on
 * containsIgnoreCase, so name words match anywhere inside a longer word.
 */
#include "matcher/engine/CandidateFilter.h"

#include "platform/AsciiText.h"
#include "platform/PathKey.h"

#include <algorithm>
#include <initializer_list>

namespace Kernova {

namespace {

using Text::lowerAscii;

bool containsAny(std::string_view text, std::initializer_list<std::string_view> words)
{
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return containsIgnoreCase(text, w); });
}

// For these classes the sans and serif branches let words of the name decide.
bool isUnclassifiedOrDecorative(int32_t classification)
{
    return classification < 0 || classification == 7;
}

}  // namespace

bool containsIgnoreCase(std::string_view text, std::string_view needle)
{
    // An empty needle matches nothing here, whereas std::search would find it at the start of any
    // non-empty text.
    if (needle.empty() || needle.size() > text.size())
        return false;
    const auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
    return it != text.end();
}

// The engine looks up slots and stored bitmaps by this key, so it must fold paths exactly as the
// store does, or lookups miss.
std::string normalizeFontPath(const std::string& path)
{
    return Platform::pathKey(path);
}

bool matchesCategory(int32_t classification, const std::string& category, const std::string& familyName,
                     const std::string& styleName)
{
    if (category.empty() || category == "all")
        return true;
    const std::string name = familyName + " " + styleName;
    const bool knownSans = containsAny(name, {"satoshi", "inter", "roboto", "poppins", "montserrat", "lato",
                                              "manrope", "outfit", "geist", "urbanist", "rubik", "mulish", "nunito",
                                              "lexend", "figtree", "sans", "grotesk"});
    if (category == "serif") {
        if (classification == 0)
            return true;
        // The "sans" test keeps an unclassified "Foo Sans Serif" out of serif; knownSans puts it
        // in sans below.
        return isUnclassifiedOrDecorative(classification) && containsIgnoreCase(name, "serif")
               && !containsIgnoreCase(name, "sans");
    }
    if (category == "sans" || category == "sans-serif" || category == "sans serif") {
        if (classification == 1 || knownSans)
            return true;
        return isUnclassifiedOrDecorative(classification)
               && !containsAny(name, {"serif", "script", "blackletter", "fraktur", "brush", "hand"});
    }
    if (category == "slab" || category == "slab-serif" || category == "slab serif")
        return classification == 2 || containsIgnoreCase(name, "slab");
    if (category == "script" || category == "handwritten")
        return classification == 3 || classification == 6
               || containsAny(name, {"script", "hand", "brush", "calligraph"});
    if (category == "display" || category == "decorative")
        return classification == 4 || classification == 7
               || containsAny(name, {"display", "decor", "gothic", "blackletter"});
    // Category words compare exactly, so an unknown one, or "Serif" with a capital, admits no
    // font.
    return false;
}

// A folder named "Italic" is enough, as the whole path is searched. For upright targets,
// applySlant cuts such a font's score to 0.3 of its value.
bool looksItalic(const FontInfo& font)
{
    return containsAny(font.styleName, {"italic", "oblique", "kursiv", "slanted"})
           || containsAny(font.preferredSubfamily, {"italic", "oblique"})
           || containsAny(font.filePath, {"italic", "oblique"}) || containsAny(font.fullName, {"italic", "oblique"})
           || font.classification == 3 || font.classification == 6;
}

bool passesCandidateFilter(const FontInfo& font, const MatchFilterOptions& options)
{
    if (font.filePath.empty() || font.isBitmap)
        return false;
    // A scope other than these three words restricts nothing.
    if (options.scope == "active" && !font.isActive)
        return false;
    if (options.scope == "system" && !font.isSystem)
        return false;
    if (options.scope == "user" && font.isSystem)
        return false;
    if (!matchesCategory(font.classification, options.category, font.familyName, font.styleName))
        return false;
    if (options.familyNames.empty())
        return true;
    // One hit suffices; unlike the category words, this search is case-sensitive and looks at the
    // path, not the family name.
    return std::any_of(options.familyNames.begin(), options.familyNames.end(), [&](const std::string& name) {
        return font.filePath.find(name) != std::string::npos;
    });
}

}  // namespace Kernova
