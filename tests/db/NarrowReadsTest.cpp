// The narrow whole-catalogue reads give, column for column, what the wide
// summary and the PostScript map give for the same rows.
#include "tests/db/DbTestSupport.h"

#include <map>

namespace Kernova::Test {
namespace {

class NarrowReads : public DbTest {
protected:
    // Writes on the database object's own connection but past its methods, to create rows the test
    // cannot get from putBatch. A failing ASSERT_EQ leaves this helper, not the calling test.
    void exec(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(db->catalogueHandle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
};

TEST_F(NarrowReads, AgreeWithTheSummaryAndThePostscriptMap)
{
    auto bold = makeEntry("/lib/Bold.otf", "Brand");
    bold.info.styleName = "Bold";
    bold.info.postscriptName = "Brand-Bold";
    // All three flags are set on this row, so a read that drops one and returns false differs from
    // the summary.
    bold.info.isVariable = true;
    bold.info.isColor = true;
    bold.info.isSystem = true;
    bold.info.glyphCount = 812;
    bold.info.format = "OTF";
    // The surrounding blanks are stored on purpose: the PostScript name must come back trimmed,
    // here as "Padded-Regular", and the style must read alike through both routes.
    auto padded = makeEntry("/lib/Padded.ttf", "Padded");
    padded.info.postscriptName = "  Padded-Regular  ";
    padded.info.styleName = "  Book  ";
    auto blank = makeEntry("/lib/Blank.ttf", "Blank");
    blank.info.postscriptName = "   ";
    auto noStyle = makeEntry("/lib/NoStyle.ttf", "NoStyle");
    auto bare = makeEntry("/lib/Bare.ttf", "Bare");
    auto unicode = makeEntry("/lib/\xC3\xA4hre.ttf", "\xC3\x84hre");
    ASSERT_TRUE(db->putBatch({bold, padded, blank, noStyle, bare, unicode}));
    // Rows an older version or a hand wrote: no style member (the style text
    // falls back to the PostScript name), neither style nor PostScript name,
    // a negative glyph count, no classification.
    exec("UPDATE fonts SET metadata_json = json_remove(metadata_json, '$.styleName') "
         "WHERE file_path = '/lib/NoStyle.ttf';");
    exec("UPDATE fonts SET metadata_json = json_set(json_remove(metadata_json, '$.styleName'), '$.glyphCount', -3), "
         "postscript_name = NULL, classification = NULL WHERE file_path = '/lib/Bare.ttf';");
    migrateAgain();  // as an older version left such rows
    // Comes after the migration and touches the column alone, so the reads must take the class
    // from the column.
    exec("UPDATE fonts SET classification = 4 WHERE file_path = '/lib/Bold.otf';");

    std::vector<DbFontRecord> summary;
    ASSERT_TRUE(db->getFastCatalogSummary(-1, 0, summary));
    const auto toPs = db->getPathToPostscriptMap();
    std::vector<FontIdentity> identities;
    ASSERT_TRUE(db->getFontIdentities(identities));
    std::vector<FontInfo> matchable;
    ASSERT_TRUE(db->getMatchableFonts(matchable));

    // The same rows in the same order.
    ASSERT_EQ(identities.size(), 6u);
    ASSERT_EQ(identities.size(), summary.size());
    ASSERT_EQ(matchable.size(), summary.size());
    // One index walks the three results together, so a difference in row order already fails at
    // the path comparison.
    for (std::size_t i = 0; i < summary.size(); ++i) {
        const DbFontRecord& wide = summary[i];
        SCOPED_TRACE(wide.filePath);
        EXPECT_EQ(identities[i].filePath, wide.filePath);
        EXPECT_EQ(identities[i].familyName, wide.familyName);
        EXPECT_EQ(identities[i].styleName, wide.styleName);
        // The expected name comes from the map, not from the summary row; at() throws if the map
        // lacks the path.
        EXPECT_EQ(identities[i].postscriptName, toPs.at(wide.filePath));

        const FontInfo& m = matchable[i];
        EXPECT_EQ(m.filePath, wide.filePath);
        EXPECT_EQ(m.familyName, wide.familyName);
        EXPECT_EQ(m.styleName, wide.styleName);
        EXPECT_EQ(m.format, wide.format);
        EXPECT_EQ(int64_t(m.glyphCount), int64_t(wide.glyphCount));
        EXPECT_EQ(m.isVariable, wide.isVariable);
        EXPECT_EQ(m.isColor, wide.isColor);
        EXPECT_EQ(m.classification, wide.classification);
        EXPECT_EQ(m.isSystem, wide.isSystem);
    }

    // The cases the comparison rests on.
    std::map<std::string, FontIdentity> byPath;
    for (const FontIdentity& row : identities)
        byPath[row.filePath] = row;
    EXPECT_EQ(byPath["/lib/Padded.ttf"].postscriptName, "Padded-Regular");
    EXPECT_EQ(byPath["/lib/Blank.ttf"].postscriptName, "");
    EXPECT_EQ(byPath["/lib/NoStyle.ttf"].styleName, "NoStyle-Regular");
    EXPECT_EQ(byPath["/lib/Bare.ttf"].styleName, "");
    EXPECT_EQ(byPath["/lib/Bare.ttf"].postscriptName, "");
    for (const FontInfo& m : matchable) {
        if (m.filePath == "/lib/Bold.otf") {
            EXPECT_EQ(m.glyphCount, 812u);
            EXPECT_EQ(m.classification, 4);
            EXPECT_TRUE(m.isSystem && m.isVariable && m.isColor);
        } else if (m.filePath == "/lib/Bare.ttf") {
            // The document holds -3; a negative count reads as 0 and must not wrap to 4294967293
            // in the unsigned field.
            EXPECT_EQ(m.glyphCount, 0u);
            // A NULL classification reads as -1, which keeps it apart from class 0.
            EXPECT_EQ(m.classification, -1);
        }
    }
}

TEST_F(NarrowReads, AnEmptyCatalogueReadsAsEmpty)
{
    // Both vectors start with one stale element, so the reads have to clear their output even when
    // there are no rows to add.
    std::vector<FontIdentity> identities{FontIdentity{}};
    std::vector<FontInfo> matchable{FontInfo{}};
    EXPECT_TRUE(db->getFontIdentities(identities));
    EXPECT_TRUE(db->getMatchableFonts(matchable));
    EXPECT_TRUE(identities.empty());
    EXPECT_TRUE(matchable.empty());
}

}  // namespace
}  // namespace Kernova::Test
