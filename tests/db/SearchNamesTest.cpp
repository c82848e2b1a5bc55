// The search names held in memory look only at the rows some test of a word
// may hold; every kind of match (family, despaced PostScript name, style,
// maker as a whole word, class, tag) and mixes of them must find what the
// statement finds, in its order.
#include "tests/db/DbTestSupport.h"

#include "db/TagRecord.h"

namespace Kernova::Test {
namespace {

// The path comes from the PostScript name, so faces of one family stay separate rows. Without a
// class, -1 is stored with source 0; with one, the source is 2.
CachedFontEntry font(const std::string& family, const std::string& style, const std::string& postscript,
                     int classification = -1, const std::string& designer = {}, const std::string& foundry = {})
{
    CachedFontEntry e = makeEntry("/s/" + postscript + ".ttf", family);
    e.info.styleName = style;
    e.info.postscriptName = postscript;
    e.info.classification = classification;
    e.info.categorySource = classification >= 0 ? 2 : 0;
    e.info.designer = designer;
    e.info.foundry = foundry;
    return e;
}

TEST_F(DbTest, EveryKindOfMatchFindsWhatTheStatementFinds)
{
    ASSERT_TRUE(db->putBatch({
        font("Plex Mono", "Regular", "PlexMono-Regular", 5, "Mike Abbink", "IBM"),
        font("Plex Mono", "Bold Italic", "PlexMono-BoldItalic", 5, "Mike Abbink", "IBM"),
        font("Courier Prime", "Regular", "CourierPrime-Regular", 5, "Alan Dague-Greene", "Quote-Unquote"),
        font("Lora", "Semibold", "Lora-SemiBold", 0, "Olga Karpushina", "Cyreal"),
        font("Lora", "Regular", "Lora-Regular", 0, "Olga Karpushina", "Cyreal"),
        font("Zeta Sans", "Light", "ZetaSans-Light", 1, "", "Monotype Imaging"),
        font("Zeta Sans", "Regular", "ZetaSans-Regular", -1, "", "Monotype Imaging"),
        font("Brush Up", "Regular", "BrushUp", 3, "Ann Mono", ""),
        font("Odd", "Regular", "Totally-Other-Name", -1, "", ""),
    }));
    TagRecord tag;
    tag.id = "t";
    tag.name = "Headline Picks";
    ASSERT_TRUE(db->saveTag(tag));
    // The tag goes on one of the two Lora faces and on Brush Up, so a tag word can be combined
    // with a family or a maker.
    ASSERT_TRUE(db->assignFontTag("/s/Lora-Regular.ttf", "t", true));
    ASSERT_TRUE(db->assignFontTag("/s/BrushUp.ttf", "t", true));

    // Mixed queries put words of different kinds together, such as a tag with a family in "picks
    // lora". Single letters and the empty query cover broad results.
    const std::vector<std::string> queries = {
        "plex",      "plexmono",       "xmono-bo",   "bold",          "bolditalic", "semibold lora",
        "mono",      "monospace",      "monotype",   "mike",          "ann",        "serif",
        "sans-serif", "script brush",  "headline",   "picks lora",    "headline mono", "other-name",
        "totally",   "o",              "r",          "regular zeta",  "ibm plex",   "cyreal olga",
        "light",     "imaging zeta",   "nothing",    "",
    };
    const SqlCondition classified = SqlCondition::equals("classification", int64_t{5});
    for (const std::string& q : queries) {
        // Expected answers from the SQL statement: the list of up to 100 names, a page of two
        // names after skipping one, and the list narrowed to class 5. The index must be off while
        // they are gathered, or the search in memory would be compared with itself.
        std::vector<std::string> statement[3];
        db->setSearchIndexEnabled(false);
        statement[0] = db->getUniqueFontNames(100, 0, q, {});
        statement[1] = db->getUniqueFontNames(2, 1, q, {});
        statement[2] = db->getUniqueFontNames(100, 0, q, classified);
        db->setSearchIndexEnabled(true);
        EXPECT_EQ(db->getUniqueFontNames(100, 0, q, {}), statement[0]) << q;
        EXPECT_EQ(db->getUniqueFontNames(2, 1, q, {}), statement[1]) << q << " (a page)";
        EXPECT_EQ(db->getUniqueFontNames(100, 0, q, classified), statement[2]) << q << " (a condition)";
    }
    // A few answers, so that a route finding nothing for all would show.
    EXPECT_EQ(db->getUniqueFontNames(100, 0, "xmono-bo", {}), std::vector<std::string>{"Plex Mono"});
    // Both words must hold. Lora has the tag but nothing with "mono"; Brush Up has the tag and the
    // designer "Ann Mono".
    EXPECT_EQ(db->getUniqueFontNames(100, 0, "headline mono", {}), std::vector<std::string>{"Brush Up"});
    // No stored name contains this word; it stands for class 5, which the Courier Prime and Plex
    // Mono faces carry.
    EXPECT_EQ(db->getUniqueFontNames(100, 0, "monospace", {}),
              (std::vector<std::string>{"Courier Prime", "Plex Mono"}));
    // Just one of the Lora faces is semibold, and a family is listed once however many of its
    // faces match.
    EXPECT_EQ(db->getUniqueFontNames(100, 0, "semibold lora", {}), std::vector<std::string>{"Lora"});
}

}  // namespace
}  // namespace Kernova::Test
