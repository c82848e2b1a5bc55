/*
 * Runs small tables of fonts through the checks that decide whether a font may be a match
 * candidate: passesCandidateFilter for path, bitmap flag, scope and family names, matchesCategory
 * for the style group, and looksItalic for slanted or script-like faces. A row holds its input and
 * the expected answer, and SCOPED_TRACE or the printed path names the row that failed. The last
 * test pins the text helpers containsIgnoreCase and normalizeFontPath.
 */
#include "matcher/engine/CandidateFilter.h"
#include "tests/matcher/MatcherTestSupport.h"

#include <gtest/gtest.h>

namespace Kernova::Test {
namespace {

TEST(CandidateFilter, ScopeAndFamilyNames)
{
    FontInfo active = fontAt("/fonts/Roboto-Bold.ttf", "Roboto");
    active.isActive = true;
    FontInfo system = fontAt("/usr/share/fonts/roboto-bold.ttf", "Roboto");
    system.isSystem = true;
    FontInfo bitmap = fontAt("/fonts/Fixed.pcf", "Fixed");
    bitmap.isBitmap = true;

    struct Case {
        const char* name;
        FontInfo font;
        MatchFilterOptions options;
        bool passes;
    };
    auto with = [](std::string scope, std::vector<std::string> names = {}) {
        MatchFilterOptions o;
        o.scope = std::move(scope);
        o.familyNames = std::move(names);
        return o;
    };
    // Family names are looked for in the path, with case: both fonts have the family Roboto, but
    // the system font's file is roboto-bold.ttf, so Roboto fails there and roboto passes. Scope
    // words are exact too, which is why User lets a system font through where user rejects it.
    const std::vector<Case> cases = {
        {"no path", fontAt(""), with("all"), false},
        {"bitmap font", bitmap, with("all"), false},
        {"active scope, inactive font", system, with("active"), false},
        {"active scope, active font", active, with("active"), true},
        {"system scope, user font", active, with("system"), false},
        {"system scope, system font", system, with("system"), true},
        {"user scope, system font", system, with("user"), false},
        {"User with a capital sets no condition", system, with("User"), true},
        {"family name in the path", active, with("all", {"Roboto"}), true},
        {"family name compared with case", system, with("all", {"Roboto"}), false},
        {"any of the names", system, with("all", {"Lato", "roboto"}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(passesCandidateFilter(c.font, c.options), c.passes);
    }
}

TEST(CandidateFilter, Categories)
{
    struct Case {
        const char* category;
        int32_t classification;
        const char* family;
        bool accepted;
    };
    // With classification -1 the name decides; a set value can overrule the name, as 1 rejects
    // Garamond Serif for serif. A known sans name can win the other way: Roboto Mono passes sans
    // with 5, while Courier Prime with 5 fails. The category word is compared with case, so Serif
    // rejects the 0 that serif accepts.
    const std::vector<Case> cases = {
        {"all", 4, "Anything", true},
        {"", 4, "Anything", true},
        {"serif", 0, "Plain", true},
        {"serif", -1, "Source Sans Serif", false},
        {"serif", -1, "Garamond Serif Display", true},
        {"serif", 1, "Garamond Serif", false},
        {"Serif", 0, "Garamond", false},
        {"sans", -1, "Winter Script", true},  // "inter" makes it a known sans
        {"sans", 5, "Roboto Mono", true},
        {"sans", 5, "Courier Prime", false},
        {"sans", -1, "Brush Up", false},
        {"sans-serif", 1, "Plain", true},
        {"slab", 0, "Roboto Slab", true},
        {"slab serif", 2, "Plain", true},
        {"script", 6, "Plain", true},
        {"handwritten", -1, "Calligraphic Pro", true},
        {"display", -1, "Century Gothic", true},
        {"decorative", 7, "Plain", true},
        {"display", 0, "Plain", false},
        {"mono", 5, "Plain", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " / " + c.family);
        EXPECT_EQ(matchesCategory(c.classification, c.category, c.family, "Regular"), c.accepted);
    }
}

TEST(CandidateFilter, ItalicLooks)
{
    // The six fonts carry their sign in different places: path, style, preferred subfamily, full
    // name, or classification 3 or 6. If looksItalic stops reading one of them, just that font
    // fails.
    FontInfo byPath = fontAt("/fonts/Lato-ITALIC.ttf", "Lato", "Regular");
    FontInfo byStyle = fontAt("/fonts/a.ttf", "A", "Kursiv");
    FontInfo bySubfamily = fontAt("/fonts/b.ttf", "B");
    bySubfamily.preferredSubfamily = "Bold Oblique";
    FontInfo byFullName = fontAt("/fonts/c.ttf", "C");
    byFullName.fullName = "C Italic";
    FontInfo script = fontAt("/fonts/d.ttf", "D");
    script.classification = 3;
    FontInfo handwritten = fontAt("/fonts/e.ttf", "E");
    handwritten.classification = 6;
    for (const FontInfo& font : {byPath, byStyle, bySubfamily, byFullName, script, handwritten})
        EXPECT_TRUE(looksItalic(font)) << font.filePath;
    EXPECT_FALSE(looksItalic(fontAt("/fonts/Upright.ttf", "Upright")));
}

TEST(CandidateFilter, TextHelpers)
{
    EXPECT_TRUE(containsIgnoreCase("Garamond SERIF", "serif"));
    // An empty needle matches nothing, unlike std::string::find, which would report position 0.
    EXPECT_FALSE(containsIgnoreCase("abc", ""));
    EXPECT_FALSE(containsIgnoreCase("ab", "abc"));
    // Only ASCII letters fold: É and é stay different.
    EXPECT_FALSE(containsIgnoreCase("\xc3\x89t\xc3\xa9", "\xc3\xa9t"));
    // Here the accented bytes are identical and just T folds to t, so the match succeeds.
    EXPECT_TRUE(containsIgnoreCase("\xc3\x89T\xc3\xa9", "\xc3\x89t"));

    // The store's own key: on Linux, case is kept (two files that differ in
    // case are two fonts) and a backslash is a file-name character.
    EXPECT_EQ(normalizeFontPath("/Fonts/ARIAL.TTF"), "/Fonts/ARIAL.TTF");
    // A trailing slash is dropped, so both spellings of a directory give one key.
    EXPECT_EQ(normalizeFontPath("/fonts/sub/"), "/fonts/sub");
    EXPECT_EQ(normalizeFontPath("/fonts/a\\b.ttf"), "/fonts/a\\b.ttf");
}

}  // namespace
}  // namespace Kernova::Test
