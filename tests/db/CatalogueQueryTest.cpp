/*
 * Checks the read queries of the font catalogue: search and ranking of family names, filters with
 * bound values, and lookups by family name or path. Each test stores a small batch through
 * putBatch and compares what the queries return, often including the order. Where a value could
 * not come from a normal entry, it is written by SQL on the catalogue handle. The larger tests
 * pass more keys than one statement takes, so that results from several chunks have to be joined
 * without repeats. The last test repeats the reads on a closed database.
 */
#include "DbTestSupport.h"

#include <algorithm>

namespace Kernova::Test {
namespace {

// Keeps the order and any repeats of the rows, so a comparison also checks sorting and duplicates.
std::vector<std::string> families(const std::vector<DbFontRecord>& rows)
{
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r.familyName);
    return out;
}

using CatalogueQuery = DbTest;

// The expected order is the exact name, then names starting with the whole phrase, then "OpenType
// Sans", which starts with the first word only, and last a name with the phrase further in. "Open
// Serif" and "Sans Only" each lack one of the two words and are left out.
TEST_F(CatalogueQuery, UniqueNamesRankTheOpenSansExample)
{
    std::vector<CachedFontEntry> batch = {
        makeEntry("/q/1.ttf", "Noto Open Sans"),   makeEntry("/q/2.ttf", "OpenType Sans"),
        makeEntry("/q/3.ttf", "Open Sans Condensed"), makeEntry("/q/4.ttf", "Open Sans"),
        makeEntry("/q/5.ttf", "Open Serif"),        makeEntry("/q/6.ttf", "Sans Only"),
        makeEntry("/q/7.ttf", "open sans"),  // same family in another case: listed once
    };
    ASSERT_TRUE(db->putBatch(batch));
    const auto names = db->getUniqueFontNames(0, 0, "open sans", {});
    ASSERT_EQ(names.size(), 4u);
    // The family is stored in two spellings and either may represent it.
    EXPECT_TRUE(names[0] == "Open Sans" || names[0] == "open sans");
    EXPECT_EQ(names[1], "Open Sans Condensed");
    EXPECT_EQ(names[2], "OpenType Sans");
    EXPECT_EQ(names[3], "Noto Open Sans");
}

// Each row can be found through one kind of field only, so a wrong hit points to the field that
// was searched by mistake.
TEST_F(CatalogueQuery, SearchMatchesNamesDesignersFoundriesAndTagsButNotDocumentKeys)
{
    auto a = makeEntry("/s/a.ttf", "Alpha");
    a.info.designer = "Jane Family-Doe";
    auto b = makeEntry("/s/b.ttf", "Beta");
    b.info.foundry = "Acme Foundry";
    auto c = makeEntry("/s/c.ttf", "Gamma");
    auto d = makeEntry("/s/d.ttf", "Delta");
    d.info.postscriptName = "DeltaPS-Bold";
    d.info.copyright = "designer unknown";  // other members are not searched
    ASSERT_TRUE(db->putBatch({a, b, c, d}));
    TagRecord tag;
    tag.id = "t1";
    tag.name = "Headline";
    ASSERT_TRUE(db->saveTag(tag));
    // The tag is linked by file path; the search for "headline" can reach Gamma only through the
    // tag's name.
    ASSERT_TRUE(db->assignFontTag("/s/c.ttf", "t1", true));

    struct Case {
        const char* search;
        std::vector<std::string> expected;
    };
    // The percent sign and the underscore have to be taken literally. As LIKE wildcards, "a%"
    // would find Alpha and "_" would find every name.
    const std::vector<Case> cases = {
        {"family", {"Alpha"}},  // in a designer's name only, never the key "familyName"
        {"designer", {}},
        {"acme", {"Beta"}},
        {"headline", {"Gamma"}},
        {"deltaps", {"Delta"}},
        {"glyphCount", {}},
        {"a%", {}},
        {"_", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.search);
        EXPECT_EQ(db->getUniqueFontNames(0, 0, k.search, {}), k.expected);
    }
}

TEST_F(CatalogueQuery, UniqueNamesPageAlphabetically)
{
    // The numbers are padded to three digits so that alphabetical order is also numeric order,
    // which makes the page borders predictable.
    std::vector<CachedFontEntry> batch;
    for (int i = 0; i < 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Fam%03d", i);
        batch.push_back(makeEntry("/p/" + std::to_string(i) + ".ttf", i % 2 ? name : std::string(name) + ""));
    }
    // A family name of spaces is stored but not listed, so 201 rows give 200 names.
    batch.push_back(makeEntry("/p/blank.ttf", "   "));
    ASSERT_TRUE(db->putBatch(batch));
    // A limit of 0 means no limit.
    const auto all = db->getUniqueFontNames(0, 0, "", {});
    ASSERT_EQ(all.size(), 200u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // The arguments are limit and then offset: 50 names after skipping 100 run from Fam100 to
    // Fam149.
    const auto page = db->getUniqueFontNames(50, 100, "", {});
    ASSERT_EQ(page.size(), 50u);
    EXPECT_EQ(page.front(), "Fam100");
    EXPECT_EQ(page.back(), "Fam149");

    // SUBSTR counts from 1, so position 4 of "Fam007" gives "007", which is cast to 7. Half of the
    // 200 numbers are odd; the blank name casts to 0 and drops out.
    SqlCondition odd{"CAST(SUBSTR(family_name, 4) AS INTEGER) % 2 = ?", {int64_t{1}}};
    EXPECT_EQ(db->getUniqueFontNames(0, 0, "", odd).size(), 100u);
}

TEST_F(CatalogueQuery, FilteredRowsWithBoundConditions)
{
    auto v = makeEntry("/f/var.ttf", "Sans Var");
    v.info.isVariable = true;
    auto w = makeEntry("/f/sans.ttf", "Sans Static");
    auto x = makeEntry("/f/serif.ttf", "Serif Var");
    x.info.isVariable = true;
    ASSERT_TRUE(db->putBatch({v, w, x}));

    // A search text of spaces and tabs counts as no search.
    EXPECT_EQ(db->getFontsFiltered({}, " \t ").size(), 3u);
    // Condition and search both have to hold: "Sans Static" is not variable, and "Serif Var" does
    // not contain "sans".
    EXPECT_EQ(families(db->getFontsFiltered(SqlCondition::equals("is_variable", int64_t{1}), "sans")),
              (std::vector<std::string>{"Sans Var"}));
    // The contains condition ignores case, so "VAR" finds both names ending in "Var".
    EXPECT_EQ(families(db->getFontsFiltered(SqlCondition::contains("json_extract(metadata_json, '$.familyName')", "VAR"),
                                            "")),
              (std::vector<std::string>{"Sans Var", "Serif Var"}));
    // A condition whose placeholders and values differ is refused.
    EXPECT_TRUE(db->getFontsFiltered(SqlCondition{"is_variable = ? AND format = ?", {int64_t{1}}}, "").empty());
    // A condition that does not compile gives an empty list.
    EXPECT_TRUE(db->getFontsFiltered(SqlCondition{"no_such_column = 1", {}}, "").empty());
    // Question marks inside literals are text, not placeholders.
    EXPECT_EQ(db->getFontsFiltered(SqlCondition{"family_name != '?' AND is_variable = ?", {int64_t{0}}}, "").size(),
              1u);
}

TEST_F(CatalogueQuery, RowRecordDerivedFields)
{
    auto blankStyle = makeEntry("/r/blank.ttf", "Blank");
    // A style name of spaces counts as missing and is replaced by the PostScript name.
    blankStyle.info.styleName = "   ";
    blankStyle.info.postscriptName = "Blank-PS";
    blankStyle.info.glyphCount = 300;
    blankStyle.info.version = "Version 2.0";
    auto google = makeEntry("https://fonts.example/x.ttf", "Remote");
    auto foundry = makeEntry("/r/g.ttf", "ByFoundry");
    foundry.info.foundry = "GOOGLE Inc";
    ASSERT_TRUE(db->putBatch({blankStyle, google, foundry}));
    // Plants a negative glyph count in the stored document; the record has to show it as 0.
    sqlite3_exec(db->catalogueHandle(),
                 "UPDATE fonts SET metadata_json = json_set(metadata_json, '$.glyphCount', -5) WHERE family_name = "
                 "'Remote';",
                 nullptr, nullptr, nullptr);

    // Names match without regard to case, and the rows come back sorted by family and not in the
    // order asked for. The isGoogle flag is set for the web path and for the foundry beginning
    // with "GOOGLE".
    auto rows = db->getFontsByNames({"blank", "REMOTE", "byfoundry"});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].familyName, "Blank");
    EXPECT_EQ(rows[0].styleName, "Blank-PS");
    EXPECT_EQ(rows[0].glyphCount, 300);
    EXPECT_EQ(rows[0].version, "Version 2.0");
    EXPECT_FALSE(rows[0].isGoogle);
    EXPECT_TRUE(rows[1].isGoogle);
    EXPECT_EQ(rows[2].familyName, "Remote");
    EXPECT_TRUE(rows[2].isGoogle);
    EXPECT_EQ(rows[2].glyphCount, 0);
    const auto byPath = db->getFontsByPaths({"https://fonts.example/x.ttf"});
    ASSERT_EQ(byPath.size(), 1u);
    EXPECT_FALSE(byPath[0].isGoogle);  // the by-path query does not compute it
}

TEST_F(CatalogueQuery, ByPathsReadsInChunksOfFiveHundred)
{
    std::vector<CachedFontEntry> batch;
    std::vector<std::string> paths;
    for (int i = 0; i < 1200; ++i) {
        paths.push_back("/many/" + std::to_string(i) + ".ttf");
        batch.push_back(makeEntry(paths.back(), "F" + std::to_string(i % 7)));
    }
    ASSERT_TRUE(db->putBatch(batch));
    std::vector<DbFontRecord> rows;
    {
        // 1200 paths make chunks of 500, 500 and 200, hence three statements. The block ends the
        // trace before the later lookups run.
        StatementTrace trace(db->catalogueHandle());
        rows = db->getFontsByPaths(paths);
        EXPECT_EQ(trace.countStartingWith("SELECT file_path, family_name, COALESCE(NULLIF(TRIM(style_name)"), 3);
    }
    EXPECT_EQ(rows.size(), 1200u);

    // The same file twice, or in a second written form of one key, once.
    const auto twice = db->getFontsByPaths({"/many/1.ttf", "/many/1.ttf", "/many//1.ttf/", "", "/many/2.ttf"});
    EXPECT_EQ(twice.size(), 2u);
    EXPECT_TRUE(db->getFontsByPaths({}).empty());
}

TEST_F(CatalogueQuery, ByNamesHandlesMoreNamesThanOneStatementBinds)
{
    ASSERT_TRUE(db->putBatch({makeEntry("/n/a.ttf", "Arial"), makeEntry("/n/b.ttf", "ARIAL"),
                              makeEntry("/n/c.ttf", "Zed"), makeEntry("/n/d.ttf", "Mid")}));
    EXPECT_EQ(db->getFontsByNames({"arial"}).size(), 2u);
    EXPECT_TRUE(db->getFontsByNames({}).empty());

    // Far beyond SQLite's limit on parameters of one statement.
    std::vector<std::string> names;
    for (int i = 0; i < 40000; ++i)
        names.push_back("missing" + std::to_string(i));
    names.push_back("zed");
    // This spelling lies in the second chunk if chunks hold 500 names, and "ARIAL" at the end
    // falls into the last. Both match the same two rows, which must still appear once each.
    names.insert(names.begin() + 700, "arial");
    names.push_back("ARIAL");  // a second spelling in another chunk
    names.push_back("mid");
    const auto rows = db->getFontsByNames(names);
    std::vector<std::string> paths;
    for (const auto& r : rows)
        paths.push_back(r.filePath);
    // The order holds across chunks: Mid comes before Zed although "zed" was asked for first.
    EXPECT_EQ(paths, (std::vector<std::string>{"/n/a.ttf", "/n/b.ttf", "/n/d.ttf", "/n/c.ttf"}));
}

TEST_F(CatalogueQuery, ClosedDatabaseGivesNeutralResults)
{
    // The row is stored before closing, so the empty results below come from the closed database
    // and not from missing data.
    ASSERT_TRUE(db->putBatch({makeEntry("/c/a.ttf", "A")}));
    db->close();
    FontInfo out;
    EXPECT_FALSE(db->getFont("/c/a.ttf", 100, 1000, out));
    EXPECT_TRUE(db->getFontsByNames({"A"}).empty());
    EXPECT_TRUE(db->getFontsByPaths({"/c/a.ttf"}).empty());
    EXPECT_TRUE(db->getFontsFiltered({}, "").empty());
    EXPECT_TRUE(db->getUniqueFontNames(0, 0, "", {}).empty());
    EXPECT_EQ(db->getCatalogFontCount(), 0);
}

}  // namespace
}  // namespace Kernova::Test
