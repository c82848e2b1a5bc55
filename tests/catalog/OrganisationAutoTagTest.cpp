// Automatic tagging: the name and classification rules, the FreeType
// monospace check, and what a run replaces and what it leaves.
#include "catalog/organisation/AutoTagger.h"
#include "db/FontDatabase.h"
#include "platform/PathKey.h"
#include "tests/support/TestEnvironment.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// The monospace rule measures real glyphs, so two installed fonts are needed. The other paths in
// these tests need no file behind them.
const char* const kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The same function is handed to runAutoTagging and used for the lookups afterwards, so both sides
// spell a path alike.
std::string key(const std::string& path)
{
    return Kernova::Platform::pathKey(path);
}

// The cases fill this struct by position, so the order of the members matters. Path and family are
// enough for most cases; the defaults describe an unclassified, proportional Regular.
struct Font {
    std::string path;
    std::string family;
    std::string style = "Regular";
    int32_t classification = -1;
    bool isMonospace = false;
    int32_t propWidth = 1;
};

// Turns a case into a database record. Nothing is read from disk here, so a record can describe a
// file that does not exist.
Kernova::CachedFontEntry entry(const Font& f)
{
    Kernova::CachedFontEntry e;
    e.info.filePath = f.path;
    e.info.familyName = f.family;
    e.info.styleName = f.style;
    e.info.classification = f.classification;
    e.info.isMonospace = f.isMonospace;
    e.info.propWidth = f.propWidth;
    e.info.format = "TTF";
    // Time and size are fixed fillers; the tests compare tags and not file state.
    e.lastWriteTime = 1;
    e.fileSize = 1;
    return e;
}

// Tag ids per path, from the database.
std::map<std::string, std::set<std::string>> tagsByPath(Kernova::FontDatabase& db)
{
    // Sets make the comparison independent of the order in which the database returns tags, and
    // insert() merges the tags if a path comes up more than once.
    std::map<std::string, std::set<std::string>> out;
    for (const auto& [path, tags] : db.getAllFontTagsMapping())
        out[path].insert(tags.begin(), tags.end());
    return out;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty database in its
// own temporary folder. A failed assertion in SetUp keeps the test body from running.
class AutoTagging : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.initialize()); }
    Kernova::FontDatabase db{Kernova::Test::makeTempDir("autotag")};
};

TEST(AutoTagWords, WholeWordsOnly)
{
    struct Case {
        const char* text;
        const char* word;
        bool found;
    };
    // Spaces and hyphens end a word, letters and digits continue it: "sans-serif" contains
    // "serif", "serif2" does not. The bytes c3 a9 are an accented letter in UTF-8 and count as a
    // boundary, so "sans" is found between two of them. An empty word matches nothing.
    const std::vector<Case> cases = {
        {"open sans", "sans", true},  {"sansita", "sans", false},     {"noto sans-serif", "serif", true},
        {"pt serif2", "serif", false}, {"space mono", "mono", true},    {"monotype corsiva", "mono", false},
        {"", "sans", false},           {"sans", "", false},             {"x\xc3\xa9sans\xc3\xa9", "sans", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(containsWholeWord(c.text, c.word), c.found) << c.text << " / " << c.word;
    // %5B and %5D are the percent-encoded square brackets, the form in which they appear in
    // download addresses.
    EXPECT_TRUE(hasVariableAxisBrackets("Roboto%5Bwght%5D.ttf"));
    EXPECT_FALSE(hasVariableAxisBrackets("Roboto-Regular.ttf"));
    EXPECT_EQ(builtInTagIds().size(), 12u);
}

// Stores one record for each case, tags them all in a single run and compares the exact set of
// tags for each path, so an extra tag fails as well as a missing one.
TEST_F(AutoTagging, NameAndClassificationRules)
{
    // "Sans Serif" in a name counts as sans only, while Display is added beside it. Classification
    // 0 adds no tag, as Sansita shows. "Condensed" is found in the style name. A folder called
    // color-fonts does not make a colour font. Monotype Corsiva and Unreadable share
    // classification 5 and differ only in path and family, yet only the second becomes monospace.
    // The word "Mono" in Space Mono is not enough either.
    const std::vector<std::pair<Font, std::set<std::string>>> cases = {
        {{"/f/OpenSans.ttf", "Open Sans"}, {"tag-sans-serif"}},
        {{"/f/PTSerif.ttf", "PT Serif"}, {"tag-serif"}},
        {{"/f/NotoSansSerifDisplay.ttf", "Noto Sans Serif Display"}, {"tag-sans-serif", "tag-display"}},
        {{"/f/Sansita.ttf", "Sansita", "Regular", 0}, {}},
        {{"/f/RobotoSlab.ttf", "Roboto Slab", "Regular", 0}, {"tag-slab-serif"}},
        {{"/f/Corsiva.ttf", "Monotype Corsiva", "Regular", 5}, {}},
        {{"/f/Cond.ttf", "Plain", "Condensed Bold"}, {"tag-condensed"}},
        {{"/f/Grot.ttf", "Grotesque Display"}, {"tag-sans-serif", "tag-display"}},
        {{"/f/Fraktur.ttf", "Unifraktur Maguntia Fraktur"}, {"tag-blackletter"}},
        // The catalogue's own rules: a known colour family (its tables not
        // read) is a colour font on its card, and Bebas is drawn in capitals.
        {{"/f/Nabla.ttf", "Nabla"}, {"tag-color"}},
        {{"/f/color-fonts/Plain.ttf", "Plainly"}, {}},
        {{"/f/BebasNeue.ttf", "Bebas Neue"}, {"tag-all-caps"}},
        // Measured with FreeType: a proportional font stays out whatever
        // its classification says; DejaVu Sans Mono, unclassified, is in.
        {{kDejaVuSans, "DejaVu Sans Mono Impostor", "Book", 5}, {"tag-sans-serif"}},
        {{kDejaVuMono, "DejaVu Sans Mono", "Book"}, {"tag-sans-serif", "tag-monospace"}},
        // A file FreeType cannot open: the stored classification decides.
        {{"/f/missing-mono.ttf", "Unreadable", "Regular", 5}, {"tag-monospace"}},
        {{"/f/missing-name.ttf", "Space Mono"}, {}},
    };
    // The skip covers the whole test and not just the two DejaVu cases, because the totals at the
    // end are summed over all the cases.
    if (!std::filesystem::exists(kDejaVuMono) || !std::filesystem::exists(kDejaVuSans))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    std::vector<Kernova::CachedFontEntry> entries;
    for (const auto& [font, tags] : cases)
        entries.push_back(entry(font));
    ASSERT_TRUE(db.putBatch(entries));

    // No Google rows and the flag off: only the records stored above are tagged.
    const AutoTagResult result = runAutoTagging(db, {}, false, key);
    ASSERT_TRUE(result.completed);
    // Counts the built-in tags and not those in use; the cases expect only nine different ones.
    EXPECT_EQ(result.tagsCount, 12);
    const auto tags = tagsByPath(db);
    int assignments = 0;
    for (const auto& [font, expected] : cases) {
        const auto it = tags.find(key(font.path));
        // A font without tags may have no entry in the map. It is compared as an empty set, so the
        // cases that expect no tag work without a special path.
        const std::set<std::string> got = it == tags.end() ? std::set<std::string>{} : it->second;
        EXPECT_EQ(got, expected) << font.family;
        assignments += static_cast<int>(expected.size());
    }
    // Counts pairs of font and tag, not fonts. The 16 cases add up to 15: four fonts get no tag,
    // and three get two.
    EXPECT_EQ(result.fontsCount, assignments);
}

// Two runs with a change by hand and a change of name between them. Font "a" must keep what the
// user added, and "b" must lose what the first run gave it.
TEST_F(AutoTagging, ARunReplacesOnlyAutomaticAssignments)
{
    ASSERT_TRUE(db.putBatch({entry({"/f/a.ttf", "Alpha Sans"}), entry({"/f/b.ttf", "Beta Serif"})}));
    ASSERT_TRUE(runAutoTagging(db, {}, false, key).completed);
    // The user tags "a" as serif by hand; then "b" is reclassified as a slab.
    ASSERT_TRUE(db.assignFontTag("/f/a.ttf", "tag-serif", true));
    // The same path again: the new record takes the place of the old one, so the second run sees
    // only the name "Beta Slab".
    ASSERT_TRUE(db.putBatch({entry({"/f/b.ttf", "Beta Slab"})}));
    ASSERT_TRUE(runAutoTagging(db, {}, false, key).completed);

    const auto tags = tagsByPath(db);
    // The sans tag is automatic and assigned anew; the serif tag survives because it was assigned
    // by hand.
    EXPECT_EQ(tags.at("/f/a.ttf"), (std::set<std::string>{"tag-sans-serif", "tag-serif"}));
    EXPECT_EQ(tags.at("/f/b.ttf"), (std::set<std::string>{"tag-slab-serif"}));
    // The same state seen from the tag: the serif tag that the first run gave "b" is gone, and
    // only the manual one is left.
    EXPECT_EQ(db.getTagFontPaths("tag-serif", true), (std::vector<std::string>{"/f/a.ttf"}));
}

TEST_F(AutoTagging, ADatabaseFailureLeavesThePreviousTags)
{
    ASSERT_TRUE(db.putBatch({entry({"/f/a.ttf", "Alpha Sans"})}));
    ASSERT_TRUE(runAutoTagging(db, {}, false, key).completed);
    // Closing the database makes the second run fail. The tags of the first run are already stored
    // and are read back after it is opened again.
    db.close();
    const AutoTagResult failed = runAutoTagging(db, {}, false, key);
    // The caller learns of the failure from this flag and a tag count of 0, where a finished run
    // reports 12.
    EXPECT_FALSE(failed.completed);
    EXPECT_EQ(failed.tagsCount, 0);
    ASSERT_TRUE(db.initialize());
    EXPECT_EQ(tagsByPath(db).at("/f/a.ttf"), (std::set<std::string>{"tag-sans-serif"}));
}

// Goes from catalogue JSON to rows and from rows to tags, then runs again with the flag off to see
// those tags removed.
TEST_F(AutoTagging, GoogleRowsAreTaggedOnlyWhenAskedFor)
{
    // The entries differ in shape: a direct download address, an address inside a variant and a
    // blank family name. The last gives no row, so three of the four remain.
    const std::string catalogue = R"([
        {"family": "Grotesque Display", "category": "Display", "downloadUrl": "https://fonts.gstatic.com/s/g/Grot.ttf"},
        {"family": "Roboto Flex", "category": "Sans Serif",
         "variants": [{"name": "Regular", "url": "https://fonts.gstatic.com/s/r/RobotoFlex%5Bwght%5D.ttf"}]},
        {"family": "Nabla", "category": "Display", "downloadUrl": "https://fonts.gstatic.com/s/n/Nabla.ttf"},
        {"family": "  "}
    ])";
    const auto rows = googleRowsFromCatalog(catalogue, R"({"roboto flex": {}})");
    // Has to stop the test on a wrong size, because the next lines index into the rows.
    ASSERT_EQ(rows.size(), 3u);
    // Roboto Flex carries two signs of a variable font: its lower-case name is a key in the second
    // JSON text, and its address has the encoded axis brackets.
    EXPECT_TRUE(rows[1].isVariable);
    EXPECT_EQ(rows[1].filePath, "https://fonts.gstatic.com/s/r/RobotoFlex%5Bwght%5D.ttf");
    // Nothing in the JSON speaks of colour. The format follows from the family name, as it does
    // for the tag of the local Nabla.
    EXPECT_EQ(rows[2].format, "COLOR");
    // Broken JSON gives an empty list and no exception.
    EXPECT_TRUE(googleRowsFromCatalog("[not json", "").empty());

    ASSERT_TRUE(runAutoTagging(db, rows, true, key).completed);
    auto tags = tagsByPath(db);
    // Tagged by the same words as the local family of that name.
    EXPECT_EQ(tags.at("https://fonts.gstatic.com/s/g/Grot.ttf"),
              (std::set<std::string>{"tag-sans-serif", "tag-display"}));
    // The name has no style word, so the sans tag comes from the category "Sans Serif", which does
    // not add the serif tag. Nabla below gets its display tag from the category in the same way.
    EXPECT_EQ(tags.at(key(rows[1].filePath)), (std::set<std::string>{"tag-sans-serif", "tag-variable"}));
    EXPECT_EQ(tags.at("https://fonts.gstatic.com/s/n/Nabla.ttf"), (std::set<std::string>{"tag-display", "tag-color"}));

    // The same rows are passed again, so it is the flag and not an empty list that leaves them
    // out. No local fonts are stored, so nothing may remain.
    ASSERT_TRUE(runAutoTagging(db, rows, false, key).completed);
    EXPECT_TRUE(tagsByPath(db).empty()) << "a run without Google rows removes their automatic tags";
}

}  // namespace
