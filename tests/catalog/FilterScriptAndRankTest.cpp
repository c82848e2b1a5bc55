// Script names and rules, search ranking and style queries.
#include "catalog/filter/ScriptRules.h"
#include "catalog/filter/SearchRank.h"
#include "catalog/model/FontItem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Tables of inputs and expected answers check how a filter text becomes a script id, how a family
// name suggests a script, which rows a script filter lets through, and how a typed search is
// ranked. The functions are called directly on strings and on FontItem rows built in memory, so no
// catalogue is opened. Table-driven tests print the case's input or name on failure, so a new rule
// can be covered by adding a row.
TEST(ScriptNames, FilterTextsGiveOneId)
{
    // An empty id stands for no script filter, and blank text gives it too. A bracketed gloss is
    // dropped and inner spaces become underscores. Normalizing twice is not harmless: "Latin
    // Extended" gives "latin_ext", but "latin_ext" given as input becomes "latin".
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("All Scripts & Languages"), QString()},
        {QStringLiteral("all"), QString()},
        {QStringLiteral("ANY"), QString()},
        {QStringLiteral("   "), QString()},
        {QStringLiteral("Myanmar (Burmese)"), QStringLiteral("myanmar")},
        {QStringLiteral("Canadian Aboriginal"), QStringLiteral("canadian_aboriginal")},
        {QStringLiteral("Batak (Surat Batak)"), QStringLiteral("batak")},
        {QStringLiteral("Sundanese (Aksara Sunda)"), QStringLiteral("sundanese")},
        {QStringLiteral("Chinese (Hanzi)"), QStringLiteral("chinese")},
        {QStringLiteral("Latin Extended"), QStringLiteral("latin_ext")},
        {QStringLiteral("latin_ext"), QStringLiteral("latin")},
        {QStringLiteral(" Vai "), QStringLiteral("vai")},
    };
    for (const auto& [text, id] : cases)
        EXPECT_EQ(normalizeScriptName(text), id) << text.toStdString();
}

TEST(ScriptNames, TokenStandsAsAWord)
{
    const QString sc = QStringLiteral("sc");
    EXPECT_TRUE(containsNameToken(QStringLiteral("noto sans sc"), sc));
    EXPECT_TRUE(containsNameToken(QStringLiteral("noto sans-sc"), sc));
    EXPECT_TRUE(containsNameToken(QStringLiteral("sc-noto"), sc));
    EXPECT_TRUE(containsNameToken(QStringLiteral("noto sc-bold"), sc));
    EXPECT_FALSE(containsNameToken(QStringLiteral("scala"), sc));
    // The token alone is not enough: it needs a space or hyphen on at least one side.
    EXPECT_FALSE(containsNameToken(QStringLiteral("sc"), sc));
    // A space stands before "sc" here, but letters follow it, so a separator in front does not
    // suffice either.
    EXPECT_FALSE(containsNameToken(QStringLiteral("noto sans scala"), sc));
}

TEST(ScriptNames, FamilyNamesGiveAPrimaryScript)
{
    // Names without a known sign of a script, and the empty name, fall back to "latin". Some rules
    // want the whole name: "Siemreap" gives "khmer", yet "Siemreap Bold" gives "latin". The longer
    // "Tamil Supplement" must keep its own id and not end as plain Tamil.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("Noto Sans JP"), QStringLiteral("japanese")},
        {QStringLiteral("Noto Sans SC"), QStringLiteral("chinese")},
        {QStringLiteral("Noto Sans"), QStringLiteral("latin")},
        {QStringLiteral("Noto Sans Thai"), QStringLiteral("thai")},  // before the Chinese rule
        {QStringLiteral("Japanese Bullets"), QStringLiteral("latin")},
        {QStringLiteral("Segoe UI Symbol"), QStringLiteral("symbol")},
        {QStringLiteral("Iconic"), QStringLiteral("symbol")},
        {QStringLiteral("Tamil Supplement"), QStringLiteral("tamil_supplement")},
        {QStringLiteral("Siemreap"), QStringLiteral("khmer")},
        {QStringLiteral("Siemreap Bold"), QStringLiteral("latin")},
        {QStringLiteral("Noto Sans Tai Le"), QStringLiteral("tai_le")},
        {QStringLiteral("Noto Color Emoji"), QStringLiteral("emoji")},
        {QStringLiteral("Noto Sans Old South Arabian"), QStringLiteral("old_south_arabian")},
        {QStringLiteral("Reem Kufi"), QStringLiteral("arabic")},
        {QStringLiteral("Heebo"), QStringLiteral("hebrew")},
        {QStringLiteral("UnifrakturMaguntia Gothic"), QStringLiteral("gothic")},
        {QString(), QStringLiteral("latin")},
    };
    for (const auto& [name, id] : cases)
        EXPECT_EQ(detectScriptFromFamilyName(name), id) << name.toStdString();
}

// The path repeats the family name, so a rule that reads either one sees the same words. Rows
// count as local unless google is set.
FontItem scriptRow(const QString& family, const QString& primary, QStringList scripts, int glyphs,
                   bool google = false)
{
    FontItem row;
    row.family = family;
    row.primaryScript = primary;
    row.scripts = std::move(scripts);
    row.glyphCount = glyphs;
    row.isGoogle = google;
    row.filePath = QStringLiteral("/home/u/Fonts/") + family + QStringLiteral(".ttf");
    return row;
}

TEST(ScriptFilter, RowsPassByPrimaryScriptOrListWithTheirThresholds)
{
    struct Case {
        const char* name;
        FontItem row;
        const char* script;
        bool passes;
    };
    // Thresholds are inclusive: a local Korean row fails with 799 glyphs and passes with 800,
    // while a Google row passes with 0. A script found only in the list asks more than a primary
    // one: Devanagari passes as primary with 80 glyphs but fails from the list with 99. Family
    // exclusions outweigh both, so Times New Roman fails for Arabic despite 3000 glyphs.
    const std::vector<Case> cases = {
        {"no filter", scriptRow("Wingdings", "symbol", {}, 0), "", true},
        {"google japanese without glyphs", scriptRow("Zen Maru", "japanese", {}, 0, true), "japanese", true},
        {"local korean below threshold", scriptRow("Nanum", "korean", {}, 799), "korean", false},
        {"local korean at threshold", scriptRow("Nanum", "korean", {}, 800), "korean", true},
        {"cyrillic list, 399 glyphs", scriptRow("Plain", "latin", {"latin", "cyrillic"}, 399), "cyrillic", false},
        {"cyrillic list, 400 glyphs", scriptRow("Plain", "latin", {"latin", "cyrillic"}, 400), "cyrillic", true},
        {"cyrillic list, name says so", scriptRow("Plain Cyrillic", "latin", {"cyrillic"}, 10), "cyrillic", true},
        {"wingdings latin", scriptRow("Wingdings", "latin", {"latin"}, 300), "latin", false},
        {"wingdings symbol", scriptRow("Wingdings", "symbol", {}, 0), "symbol", true},
        {"times arabic", scriptRow("Times New Roman", "arabic", {"arabic"}, 3000), "arabic", false},
        {"times syriac", scriptRow("Times New Roman", "syriac", {}, 3000), "syriac", false},
        {"japanese family with sc", scriptRow("Noto Sans SC", "japanese", {}, 5000), "japanese", false},
        {"japanese list under chinese primary", scriptRow("Han", "chinese", {"japanese"}, 5000), "japanese", false},
        {"hebrew excluded family", scriptRow("Open Sans", "hebrew", {"hebrew"}, 900), "hebrew", false},
        {"other script threshold", scriptRow("Plain", "devanagari", {}, 80), "devanagari", true},
        {"other script list threshold", scriptRow("Plain", "latin", {"devanagari"}, 99), "devanagari", false},
        {"primary compared without case", scriptRow("Plain", "Latin", {}, 1), "latin", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesScriptFilter(c.row, QString::fromUtf8(c.script)), c.passes) << c.name;
}

TEST(SearchRank, HelveticaNeueBoldItalic)
{
    FontItem row;
    row.family = QStringLiteral("Helvetica Neue");
    row.subfamily = QStringLiteral("Bold Italic");
    // Lower ranks are better matches. The full family with the full style gives 0, the family
    // alone 3, a prefix such as "hel" 6, a piece inside a word such as "lvet" 15, and no match 16.
    // A blank query ranks 10, and runs of spaces and tabs count as one space, so "helvetica \t
    // bold" ranks 8 like "helvetica bold".
    const std::vector<std::pair<const char*, int>> cases = {
        {"helvetica neue bold italic", 0}, {"helvetica bold italic", 1}, {"neue bold italic", 2},
        {"Helvetica Neue", 3},             {"helvetica neue bold", 4},   {"helvetica neue light", 5},
        {"hel", 6},                        {"helvetica bold", 8},        {"helvetica light", 9},
        {"neue", 10},                      {"neue light", 12},           {"bold", 13},
        {"italic", 14},                    {"lvet", 15},                 {"arial", 16},
        {"", 10},                          {"  \t ", 10},                {"helvetica \t  bold", 8},
    };
    for (const auto& [query, rank] : cases)
        EXPECT_EQ(searchRank(row, QString::fromUtf8(query)), rank) << query;
}

TEST(SearchRank, StyleQueries)
{
    // "bold" alone is not a style query, but it is after another word, as in "roboto bold";
    // "Italic" and "CONDENSED" count on their own. Case, outer spaces and tabs between words make
    // no difference.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"Italic", true},     {"bold", false},     {"roboto bold", true}, {"semi bold", true},
        {"roboto mono", false}, {"open sans", false}, {"", false},       {"   ", false},
        {" CONDENSED ", true}, {"roboto\tbold", true},
    };
    for (const auto& [text, style] : cases)
        EXPECT_EQ(isStyleQuery(QString::fromUtf8(text)), style) << text;
}

}  // namespace
