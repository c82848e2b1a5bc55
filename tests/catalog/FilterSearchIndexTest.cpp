// Typed searches answered from the names held in memory give the rows and
// order of the database statement, and follow changes to the catalogue.
#include "tests/catalog/CatalogTestSupport.h"

#include "db/TagRecord.h"

#include "tests/db/DbTestSupport.h"

#include <SQLiteCpp/Database.h>

#include <functional>

namespace {

using Kernova::Test::CatalogTest;
using Kernova::Test::styleEntry;

// The same search is run twice against one catalogue, once from the names held in memory and once
// with that index switched off, so the SQL statement serves as the reference answer. Literal
// expectations stand beside many of these comparisons, because two routes could agree on a wrong
// result. Other tests write through the shared db object or a second connection to its file, then
// check that the next search shows the change. The build counter and statement traces tell whether
// the names or a condition's rows were read again.
Kernova::CachedFontEntry font(const std::string& family, const std::string& style, const std::string& path,
                              const std::string& designer = {}, const std::string& foundry = {})
{
    auto e = styleEntry(family, style, path);
    e.info.designer = designer;
    e.info.foundry = foundry;
    return e;
}

// Both helpers end in getUniqueFontNames and differ only in the index switch, so any difference in
// their answers comes from the route taken.
class SearchIndexTest : public CatalogTest {
protected:
    // The same search through the statement, with the names in memory off.
    std::vector<std::string> throughStatement(const std::string& text, int limit = 100, int offset = 0,
                                              const Kernova::SqlCondition& where = {})
    {
        // The switch belongs to the shared db object, so it must be turned on again before
        // returning; otherwise later typed calls would also use the statement and the comparison
        // would prove nothing.
        db->setSearchIndexEnabled(false);
        auto names = db->getUniqueFontNames(limit, offset, text, where);
        db->setSearchIndexEnabled(true);
        return names;
    }
    std::vector<std::string> typed(const std::string& text, int limit = 100, int offset = 0,
                                   const Kernova::SqlCondition& where = {})
    {
        return db->getUniqueFontNames(limit, offset, text, where);
    }
};

TEST_F(SearchIndexTest, SameRowsAndOrderAsTheStatement)
{
    // The names carry what the two routes could treat differently: a quote, a percent sign, an
    // underscore, a backslash, accented capitals, and Acme against ACME. The blank family has the
    // designer "Robo", so a search for "robo" reaches it through that field alone.
    ASSERT_TRUE(db->putBatch({
        font("Roboto", "Regular", "/f/Roboto-Regular.ttf", "Christian Robertson", "Google"),
        font("Roboto Mono", "Bold", "/f/RobotoMono-Bold.ttf", "Christian Robertson", "Google"),
        font("Noto Sans Robo", "Regular", "/f/NotoRobo.ttf", "", "Monotype Imaging"),
        font("Acme", "Regular", "/f/Acme.ttf", "O'Brien", "100% Type_Co"),
        font("ACME", "Bold", "/f/ACME-Bold.ttf", "Back\\Slash", ""),
        font("Plex Mono", "Regular", "/f/Plex.ttf", "Mike Abbink", "IBM"),
        font("IBM Plex Sans", "Regular", "/f/PlexSans.ttf", "Mike Abbink", "IBM"),
        font("   ", "Regular", "/f/blank.ttf", "Robo", ""),
        font("Émigré Robo", "Regular", "/f/Emigre.ttf", "ÉMIGRÉ", ""),
        font("Zeta", "Regular", "/f/Zeta.ttf"),
    }));
    Kernova::TagRecord tag;
    tag.id = "t";
    tag.name = "Headline Picks";
    ASSERT_TRUE(db->saveTag(tag));
    // The tag hangs on the file path, and none of Zeta's own names hold "headline". The query
    // "pick zeta" needs one word from the tag and one from the family.
    ASSERT_TRUE(db->assignFontTag("/f/Zeta.ttf", "t", true));

    const std::vector<std::string> queries = {
        "robo", "ROBOTO", "roboto mono", "mono", "robertson", "google", "o'brien", "100%", "type_co", "_", "%",
        "k\\s", "acme", "plex", "plex mono", "ibm plex", "headline", "pick zeta", "émigré", "ÉMIGRÉ", "robotomono-b",
        "acme-bold", "nothing at all", "o",
    };
    for (const auto& q : queries) {
        const auto expected = throughStatement(q);
        EXPECT_EQ(typed(q), expected) << q;
        // A limit of 2 with offset 1 takes the second and third rows, so a difference in order
        // shows even when both routes find the same families.
        EXPECT_EQ(typed(q, 2, 1), throughStatement(q, 2, 1)) << q << " (a page)";
    }
    EXPECT_EQ(typed("acme").size(), 1u) << "families differing in case group as one";
    EXPECT_EQ(typed("roboto"), (std::vector<std::string>{"Roboto", "Roboto Mono"}));
    EXPECT_EQ(typed("o'brien"), std::vector<std::string>{"Acme"});
    // Read as a LIKE wildcard, the underscore would match nearly every name; taken literally, it
    // is found in the foundry "100% Type_Co".
    EXPECT_EQ(typed("_"), std::vector<std::string>{"Acme"}) << "an underscore is matched literally";
}

TEST_F(SearchIndexTest, PostScriptNamesAndLargeRowIdsAnswerAsTheStatement)
{
    const auto named = [](const std::string& family, const std::string& postscript, const std::string& path) {
        auto e = font(family, "Regular", path);
        e.info.postscriptName = postscript;
        return e;
    };
    // The PostScript names relate to their families in different ways: the family without its
    // space, with its space kept, in capitals, or running on without a hyphen as in "RobotoMonoX".
    // Others are empty, shorter than the family ("noto"), or begin with something else
    // ("Alpha-Zeta"). "Op" is a short family whose PostScript name goes far beyond it.
    ASSERT_TRUE(db->putBatch({
        named("Roboto Mono", "RobotoMono-Bold", "/f/RobotoMono-Bold.ttf"),
        named("Roboto Mono", "Roboto Mono-Light", "/f/RobotoMono-Light.ttf"),
        named("ROBOTO MONO", "ROBOTOMONO-Black", "/f/RobotoMono-Black.ttf"),
        named("Roboto Mono", "RobotoMonoX", "/f/RobotoMonoX.ttf"),
        named("Open Sans", "OpenSansCondensed-Light", "/f/OpenSansCondensed-Light.ttf"),
        named("Open Sans", "", "/f/OpenSans-NoName.ttf"),
        named("Op", "OpenSansCondensed-Light", "/f/Op.ttf"),
        named("Zeta", "Alpha-Zeta", "/f/Zeta.ttf"),
        named("Noto Serif", "NotoSerif", "/f/NotoSerif.ttf"),
        named("Noto Serif", "noto", "/f/Noto.ttf"),
    }));
    // A row id past 32 bits, as a catalogue written elsewhere may hold.
    {
        SQLite::Database other((dir / "font_cache.db").string(), SQLite::OPEN_READWRITE);
        // Cut to 32 bits, 5000000000 would become 705032704, the id of no row here, and the file
        // would drop out of the answers.
        other.exec("UPDATE fonts SET rowid = 5000000000 WHERE file_path = '/f/RobotoMono-Black.ttf'");
    }
    Kernova::TagRecord tag;
    tag.id = "t";
    tag.name = "Headline";
    ASSERT_TRUE(db->saveTag(tag));
    ASSERT_TRUE(db->assignFontTag("/f/RobotoMono-Black.ttf", "t", true));

    using Kernova::SqlCondition;
    // Checks further down pick a condition by its position, such as conditions[1] for the single
    // Black file, so a new entry belongs at the end.
    const struct {
        const char* name;
        SqlCondition where;
    } conditions[] = {
        {"no condition", {}},
        {"one file", SqlCondition::contains("file_path", "Black")},
        {"all but one file", {"file_path != ?", {std::string("/f/RobotoMono-Bold.ttf")}}},
    };
    // Several queries cross a seam in a name: "sanscond" starts in the part of
    // "OpenSansCondensed-Light" that repeats the family and runs on into the rest, and "a-z" spans
    // the hyphen of "Alpha-Zeta".
    const std::vector<std::string> queries = {"robotomono-b", "monob", "mono-bl", "robotomonox", "o-l",
                                              "sanscond", "opensans", "a-z", "alpha", "notoserif", "noto",
                                              "headline", "rob", "o", "serif-"};
    for (const auto& c : conditions) {
        for (const auto& q : queries)
            EXPECT_EQ(typed(q, 100, 0, c.where), throughStatement(q, 100, 0, c.where)) << c.name << ": " << q;
    }
    EXPECT_EQ(typed("robotomono-b"), std::vector<std::string>{"Roboto Mono"});
    EXPECT_EQ(typed("sanscond"), (std::vector<std::string>{"Op", "Open Sans"})) << "by the PostScript name";
    // Spellings that differ in case form one group, shown here in the spelling of the only
    // matching file. The untagged "Roboto Mono" files do not lend theirs.
    EXPECT_EQ(typed("headline"), std::vector<std::string>{"ROBOTO MONO"}) << "the tagged row past 32 bits";
    EXPECT_EQ(typed("mono", 100, 0, conditions[1].where), std::vector<std::string>{"ROBOTO MONO"});
}

TEST_F(SearchIndexTest, FollowsChangesToTheCatalogue)
{
    ASSERT_TRUE(db->putBatch({font("Roboto", "Regular", "/f/Roboto.ttf")}));
    db->prepareSearchIndex();
    EXPECT_EQ(typed("rob"), std::vector<std::string>{"Roboto"});
    ASSERT_TRUE(db->putBatch({font("Robin", "Regular", "/f/Robin.ttf")}));
    // No prepareSearchIndex call follows the write, so the search itself has to notice that its
    // names are out of date.
    EXPECT_EQ(typed("rob"), (std::vector<std::string>{"Robin", "Roboto"}));
    EXPECT_TRUE(db->removePath("/f/Roboto.ttf"));
    EXPECT_EQ(typed("rob"), std::vector<std::string>{"Robin"});
    // Another connection's write is seen as well.
    {
        // This write does not pass through db, so the change can only be learned from the
        // database. The block closes the second connection before the next search.
        SQLite::Database other((dir / "font_cache.db").string(), SQLite::OPEN_READWRITE);
        other.exec("UPDATE fonts SET family_name = 'Robinson' WHERE file_path = '/f/Robin.ttf'");
    }
    EXPECT_EQ(typed("rob"), std::vector<std::string>{"Robinson"});
    // Tag names: a newly tagged file is found by its tag.
    Kernova::TagRecord tag;
    tag.id = "h";
    tag.name = "Headline";
    ASSERT_TRUE(db->saveTag(tag));
    // Saving a tag changes no answer until a file is assigned to it.
    EXPECT_TRUE(typed("headline").empty());
    ASSERT_TRUE(db->assignFontTag("/f/Robin.ttf", "h", true));
    EXPECT_EQ(typed("headline"), std::vector<std::string>{"Robinson"});
    ASSERT_TRUE(db->putBatch({font("Robert", "Regular", "/f/Robert.ttf")}));
    ASSERT_TRUE(db->assignFontTag("/f/Robert.ttf", "h", true));
    EXPECT_EQ(typed("headline"), (std::vector<std::string>{"Robert", "Robinson"}));
}

TEST_F(SearchIndexTest, NamesAreReadAgainOnlyAfterFontsOrTagsChange)
{
    ASSERT_TRUE(db->putBatch({font("Roboto", "Regular", "/f/Roboto.ttf", "Christian Robertson")}));
    Kernova::TagRecord tag;
    tag.id = "h";
    tag.name = "Headline";
    ASSERT_TRUE(db->saveTag(tag));
    using Names = std::vector<std::string>;
    // The cases run in order on one catalogue and build on each other: Robin must be added before
    // it can be tagged and renamed, and each expected list includes the effect of the earlier
    // writes. The first three leave fonts and tags alone, so they expect no new build.
    const struct {
        const char* name;
        std::function<void()> write;
        bool readsAgain;
        const char* query;
        Names expected;
    } cases[] = {
        {"a setting saved", [&] { ASSERT_TRUE(db->saveAppConfig("grid_columns", "4")); }, false, "rob", {"Roboto"}},
        {"the catalogue's figures cached", [&] { EXPECT_EQ(db->getCatalogCategoryCounts().totalFonts, 1); }, false,
         "rob", {"Roboto"}},
        {"the suggestions rebuilt", [&] { ASSERT_TRUE(db->rebuildMetadataAutocomplete()); }, false, "robertson",
         {"Roboto"}},
        {"a font added", [&] { ASSERT_TRUE(db->putBatch({font("Robin", "Regular", "/f/Robin.ttf")})); }, true, "rob",
         {"Robin", "Roboto"}},
        {"a font tagged", [&] { ASSERT_TRUE(db->assignFontTag("/f/Robin.ttf", "h", true)); }, true, "headline",
         {"Robin"}},
        {"a font renamed on another connection",
         [&] {
             SQLite::Database other((dir / "font_cache.db").string(), SQLite::OPEN_READWRITE);
             other.exec("UPDATE fonts SET family_name = 'Robinson' WHERE file_path = '/f/Robin.ttf'");
         },
         true, "rob", {"Robinson", "Roboto"}},
        {"a font removed", [&] { EXPECT_TRUE(db->removePath("/f/Roboto.ttf")); }, true, "rob", {"Robinson"}},
    };
    for (const auto& c : cases) {
        // This takes in whatever the previous case wrote, so the difference counted below belongs
        // to the current write alone.
        db->prepareSearchIndex();
        const uint64_t builds = db->searchIndexBuilds();
        c.write();
        db->prepareSearchIndex();  // as the next load does
        EXPECT_EQ(typed(c.query), c.expected) << c.name;
        // The difference is exact: after a change, the prepare call reads the names once and the
        // typed search must reuse them. A second read would give 2 and fail.
        EXPECT_EQ(db->searchIndexBuilds() - builds, c.readsAgain ? 1u : 0u) << c.name;
    }
}

TEST_F(SearchIndexTest, BackupAndRestoreBringTheirOwnNames)
{
    ASSERT_TRUE(db->putBatch({font("Roboto", "Regular", "/f/Roboto.ttf", "Christian Robertson")}));
    // A backup is restored only from outside the live data folder.
    const std::string backup = (Kernova::Test::makeTempDir("backups") / "backup.db").string();
    std::string error;
    ASSERT_TRUE(db->backupDatabase(backup, error)) << error;
    // Robin is written after the backup, so it exists only in the live catalogue and must vanish
    // on restore.
    ASSERT_TRUE(db->putBatch({font("Robin", "Regular", "/f/Robin.ttf")}));
    // Besides checking the answer, this search brings Robin into the names in memory. Without it,
    // the search after the restore could pass with no old names to discard.
    EXPECT_EQ(typed("rob"), (std::vector<std::string>{"Robin", "Roboto"}));
    ASSERT_TRUE(db->restoreDatabaseFromFile(backup, error)) << error;
    EXPECT_EQ(typed("rob"), std::vector<std::string>{"Roboto"});
    EXPECT_EQ(typed("robertson"), std::vector<std::string>{"Roboto"});
}

TEST_F(SearchIndexTest, ViewConditionsSelectTheStatementsRows)
{
    // These files differ from those made by font in both the variable flag and the format, so the
    // two conditions on those columns split the catalogue.
    auto variable = [](const std::string& family, const std::string& path, const std::string& designer) {
        auto e = font(family, "Regular", path, designer);
        e.info.isVariable = true;
        e.info.format = "OTF";
        return e;
    };
    // Roboto has a static file in /f/ and a variable one in /g/. Conditions judge files, not
    // families, so Roboto is selected both by is_variable = 1 and by is_variable = 0.
    ASSERT_TRUE(db->putBatch({
        font("Roboto", "Regular", "/f/Roboto-Regular.ttf", "Christian Robertson", "Google"),
        variable("Roboto", "/g/Roboto[wght].ttf", "Christian Robertson"),
        variable("Roboto Flex", "/g/RobotoFlex.ttf", "O'Brien"),
        font("Robot Slab", "Bold", "/f/RobotSlab-Bold.ttf", "O'Brien", "100% Type_Co"),
        font("Noto Sans Robo", "Regular", "/usr/share/fonts/truetype/noto/NotoRobo.ttf", "", "Monotype"),
        variable("Acme", "/g/Acme.ttf", "Back\\Slash"),
        font("ACME", "Bold", "/f/ACME-Bold.ttf", "", "Robotype"),
        font("Zeta", "Regular", "/f/Zeta.ttf"),
    }));
    Kernova::TagRecord tag;
    tag.id = "t";
    tag.name = "Headline Picks";
    ASSERT_TRUE(db->saveTag(tag));
    ASSERT_TRUE(db->assignFontTag("/f/Zeta.ttf", "t", true));
    ASSERT_TRUE(db->assignFontTag("/g/Acme.ttf", "t", true));

    using Kernova::SqlCondition;
    // The spot checks below use positions 0, 2, 5 and 6, so the order of this table matters. The
    // system folder condition calls kernova_os_font_path, which is not an SQLite built-in, so it
    // only runs on a connection where that function is registered. The last two entries cover a
    // condition that no row passes and one that every row passes.
    const struct {
        const char* name;
        SqlCondition where;
    } conditions[] = {
        {"variable", SqlCondition::equals("is_variable", int64_t{1})},
        {"format", SqlCondition::equals("format", std::string("TTF"))},
        {"designer with a quote", SqlCondition::contains("designer", "O'Brien")},
        {"designer with a backslash", SqlCondition::contains("designer", "k\\s")},
        {"folder", SqlCondition::contains("file_path", "/g/")},
        {"system folders", {"kernova_os_font_path(file_path) = 1", {}}},
        {"tag", {"file_path IN (SELECT font_path FROM font_tags WHERE tag_id = ?)", {std::string("t")}}},
        {"nothing", {"1 = 0", {}}},
        {"everything", {"1 = 1", {}}},
    };
    const std::vector<std::string> queries = {"robo", "roboto", "robertson", "o'brien", "acme", "headline",
                                              "type_co", "_", "rob slab", "a", "zzz"};
    for (const auto& c : conditions) {
        for (const auto& q : queries) {
            EXPECT_EQ(typed(q, 100, 0, c.where), throughStatement(q, 100, 0, c.where)) << c.name << ": " << q;
            // One row from offset 1 is the second match alone, or an empty page when there are
            // fewer than two.
            EXPECT_EQ(typed(q, 1, 1, c.where), throughStatement(q, 1, 1, c.where)) << c.name << ": " << q << " (page)";
        }
    }
    // Spot checks, so that agreeing routes cannot both be wrong unnoticed.
    EXPECT_EQ(typed("robo", 100, 0, conditions[0].where), (std::vector<std::string>{"Roboto", "Roboto Flex"}));
    // Roboto also matches "robo" but drops out, since both its files name Christian Robertson as
    // designer.
    EXPECT_EQ(typed("robo", 100, 0, conditions[2].where), (std::vector<std::string>{"Robot Slab", "Roboto Flex"}));
    EXPECT_EQ(typed("robo", 100, 0, conditions[5].where), std::vector<std::string>{"Noto Sans Robo"});
    // The tag is on the variable file /g/Acme.ttf and not on ACME-Bold.ttf, so the group appears
    // as "Acme".
    EXPECT_EQ(typed("a", 100, 0, conditions[6].where), (std::vector<std::string>{"Acme", "Zeta"}));
    // The same condition text with another value is another condition.
    EXPECT_EQ(typed("robo", 100, 0, SqlCondition::equals("is_variable", int64_t{0})),
              (std::vector<std::string>{"Robot Slab", "Roboto", "Noto Sans Robo"}))
        << "not ACME: its foundry Robotype holds \"robo\" only inside a word";
    EXPECT_EQ(typed("robotype", 100, 0, SqlCondition::equals("is_variable", int64_t{0})),
              std::vector<std::string>{"ACME"})
        << "ACME by its foundry as a whole word";
}

TEST_F(SearchIndexTest, ConditionsOverManyRowsSelectTheStatementsRows)
{
    // Enough rows that a condition's rows fall in several words of its mask.
    std::vector<Kernova::CachedFontEntry> entries;
    for (int i = 0; i < 300; ++i)
        entries.push_back(font("Family " + std::to_string(i), "Regular", "/f/" + std::to_string(i) + ".ttf"));
    ASSERT_TRUE(db->putBatch(entries));
    // The ids test edges and spread: every seventh row plus the run from 60 to 70, which crosses
    // 64; single rows at 64, 65, 128 and 300; and all rows but the first.
    const Kernova::SqlCondition conditions[] = {
        {"rowid % 7 = 0 OR rowid BETWEEN 60 AND 70", {}},
        {"rowid = 64 OR rowid = 65 OR rowid = 128 OR rowid = 300", {}},
        {"rowid > 1", {}},
    };
    for (const auto& where : conditions) {
        // A limit of 0 means no limit here, as the count of four below confirms, so whole result
        // lists are compared.
        for (const std::string q : {"family", "family 1", "9", "0"})
            EXPECT_EQ(typed(q, 0, 0, where), throughStatement(q, 0, 0, where)) << where.sql << ": " << q;
    }
    // Every family contains "Family", so the condition alone decides the count. This also rules
    // out both routes agreeing on an empty answer.
    EXPECT_EQ(typed("family", 0, 0, conditions[1]).size(), 4u);
}

TEST_F(SearchIndexTest, PreparedConditionAnswersWithoutReadingTheCatalogue)
{
    ASSERT_TRUE(db->putBatch({font("Roboto", "Regular", "/f/Roboto.ttf"), font("Robin", "Regular", "/g/Robin.ttf")}));
    const auto inG = Kernova::SqlCondition::contains("file_path", "/g/");
    // Preparing with the condition gets its matching rows ready along with the names. The search
    // must pass an equal condition to benefit from it.
    db->prepareSearchIndex(inG);
    {
        Kernova::Test::StatementTrace trace(db->catalogueHandle());
        EXPECT_EQ(typed("rob", 100, 0, inG), std::vector<std::string>{"Robin"});
        // The answer alone could not show this, since reading the rows again would also give
        // Robin; the trace proves that no such statement ran.
        EXPECT_EQ(trace.countStartingWith("SELECT rowid"), 0) << "the prepared rows are used";
    }
    // A change makes the prepared rows stale: they are read again.
    ASSERT_TRUE(db->putBatch({font("Robert", "Regular", "/g/Robert.ttf")}));
    {
        Kernova::Test::StatementTrace trace(db->catalogueHandle());
        EXPECT_EQ(typed("rob", 100, 0, inG), (std::vector<std::string>{"Robert", "Robin"}));
        // A minimum is enough: the rows must be read again, but in how many statements is left
        // open.
        EXPECT_GE(trace.countStartingWith("SELECT rowid"), 1);
    }
    // A condition whose placeholders and values differ is refused on both paths.
    db->prepareSearchIndex({"file_path = ?", {}});
    // The refusal shows as an empty answer. Ignoring the faulty condition would instead have
    // listed Robert, Robin and Roboto.
    EXPECT_TRUE(typed("rob", 100, 0, {"file_path = ?", {}}).empty());
}

TEST_F(SearchIndexTest, AClassificationBatchKeepsTheNamesAndRenewsClassesAndConditions)
{
    // Only the regular Roboto file is in the batch below, so the bold one keeps the class it was
    // stored with.
    ASSERT_TRUE(db->putBatch({font("Courier Prime", "Regular", "/f/Courier.ttf"),
                              font("Roboto", "Regular", "/f/Roboto.ttf"),
                              font("Roboto", "Bold", "/f/Roboto-Bold.ttf")}));
    const auto monospaced = Kernova::SqlCondition::equals("classification", int64_t{5});
    // Nothing in these names holds "mono", so a later hit can only come from the class. The search
    // also loads the names, which the counter reading below relies on.
    EXPECT_TRUE(typed("mono").empty());
    EXPECT_TRUE(typed("o", 100, 0, monospaced).empty());
    // Read after two searches, when the names are already in memory, so any later rise comes from
    // the batch or what follows it.
    const uint64_t builds = db->searchIndexBuilds();

    Kernova::ClassificationUpdate courier;
    courier.filePath = "/f/Courier.ttf";
    courier.classification = 5;
    courier.isMonospace = true;
    courier.categoryConf = 0.9f;
    Kernova::ClassificationUpdate roboto;
    roboto.filePath = "/f/Roboto.ttf";
    roboto.classification = 1;
    ASSERT_TRUE(db->updateFontClassificationBatch({courier, roboto}));

    // The keystrokes after the batch: the names were not read again, the
    // class names and the class column follow the batch.
    EXPECT_EQ(typed("mono"), std::vector<std::string>{"Courier Prime"});
    // The same condition matched no file before the batch, and that earlier empty result must not
    // be reused.
    EXPECT_EQ(typed("o", 100, 0, monospaced), std::vector<std::string>{"Courier Prime"});
    EXPECT_EQ(typed("sans-serif"), std::vector<std::string>{"Roboto"});
    // Checked after three searches that already show the new classes, which proves that the
    // classes were renewed without reading the names again.
    EXPECT_EQ(db->searchIndexBuilds(), builds);
    for (const std::string q : {"mono", "sans", "o", "serif"}) {
        EXPECT_EQ(typed(q), throughStatement(q)) << q;
        EXPECT_EQ(typed(q, 100, 0, monospaced), throughStatement(q, 100, 0, monospaced)) << q;
    }

    // Any other write still makes the next keystroke read the names.
    ASSERT_TRUE(db->putBatch({font("Cousine", "Regular", "/f/Cousine.ttf")}));
    EXPECT_EQ(typed("cous"), std::vector<std::string>{"Cousine"});
    // Exactly one more build: the loop above turned the index off and on eight times, and none of
    // those switches may count as a read.
    EXPECT_EQ(db->searchIndexBuilds(), builds + 1);
}

}  // namespace
