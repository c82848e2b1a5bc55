// Category counters, bookkeeping reads, the fast summary and the designer and
// foundry suggestions.
#include "platform/SystemFontDirectories.h"
#include "tests/db/DbTestSupport.h"
#include "tests/support/Gate.h"

#include <atomic>
#include <fstream>
#include <regex>
#include <thread>

namespace Kernova::Test {
namespace {

// Adds raw SQL on the catalogue connection to the shared database fixture. The tests use it to
// bring stored rows into a state the FontDatabase calls they make would not leave, such as a
// removed JSON member or a NULL column.
class CatalogStatsTest : public DbTest {
protected:
    // A fatal assertion in a helper returns from the helper only, so after a failed statement the
    // calling test is marked failed but still runs on. The SQL text is printed with the failure.
    void exec(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(db->catalogueHandle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
};

// Five rows are built so that each counter has to tell a matching row from a near miss; the result
// is then read again from the cache.
TEST_F(CatalogStatsTest, CategoryCountsAreCachedAndLogged)
{
    // The system font needs a path below a directory the platform really lists. The entry flagged
    // elsewhere carries the same isSystem flag outside such a directory, and the expected count of
    // 1 shows that the flag alone is not enough.
    const auto& osDirs = Platform::systemFontDirectories();
    // Calling front() on an empty list would be undefined, so the test stops here when the
    // platform lists no directory.
    ASSERT_FALSE(osDirs.empty());
    auto system = makeEntry(osDirs.front() + "/truetype/Sys.ttf", "Sys");
    system.info.isSystem = true;
    auto flaggedElsewhere = makeEntry("/lib/Flagged.ttf", "flagged");
    flaggedElsewhere.info.isSystem = true;
    auto otf = makeEntry("/lib/adobe/Lower.otf", "SYS");
    otf.info.format = "otf";
    auto svg = makeEntry("/lib/Svg.svg", "Svg");
    svg.info.format = "SVG";
    auto variable = makeEntry("/lib/Var.ttf", "Var");
    variable.info.isVariable = true;
    variable.info.isColor = true;
    ASSERT_TRUE(db->putBatch({system, flaggedElsewhere, otf, svg, variable}));

    // The capture has to start before the call that logs, and reading the captured text also ends
    // it.
    testing::internal::CaptureStderr();
    // Both values start at -1, so the later checks for at least 0 show that the call filled them
    // in.
    CatalogStatsTimings timings{-1, -1};
    const CatalogStats s = db->getCatalogCategoryCounts(&timings);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.totalFonts, 5);
    EXPECT_EQ(s.uniqueLocal, 4);  // Sys and SYS are one family
    EXPECT_EQ(s.systemFonts, 1);
    EXPECT_EQ(s.adobeFonts, 1);
    // One colour font counts through its SVG format, the other through its isColor flag.
    EXPECT_EQ(s.colorFonts, 2);
    EXPECT_EQ(s.openTypeFonts, 1);
    EXPECT_EQ(s.variableFonts, 1);
    EXPECT_GE(timings.waitMs, 0);
    EXPECT_GE(timings.queryMs, 0);
    EXPECT_TRUE(std::regex_search(
        log, std::regex(R"(\[Catalog DB\] getCatalogCategoryCounts: mutexWait=\d+ms, query=\d+ms \(dedicated=true\))")))
        << log;

    // This read goes to the stored counters; the counting call above is what put them there.
    const CatalogStats cached = db->getCachedCatalogStats();
    EXPECT_EQ(cached.totalFonts, 5);
    EXPECT_EQ(cached.colorFonts, 2);

    // An empty catalogue never overwrites the cache.
    EXPECT_TRUE(db->removePathsStartingWith("/"));
    // The prefix removal misses any path that does not start with a slash, which a system
    // directory may give on some platforms. The raw delete makes the table empty in either case.
    exec("DELETE FROM fonts;");
    EXPECT_EQ(db->getCatalogCategoryCounts().totalFonts, 0);
    EXPECT_EQ(db->getCachedCatalogStats().totalFonts, 5);
}

// The texts are written straight under the configuration key the cached counters are read from.
// Each member falls back to 0 on its own: with totalFonts 5 and uniqueLocal "x", the total is
// still 5 and only the unique count becomes 0.
TEST_F(CatalogStatsTest, CachedTextsThatAreNotCounters)
{
    struct Case {
        const char* text;
        int64_t total;
        int64_t unique;
    };
    const std::vector<Case> cases = {
        {"[]", 0, 0}, {"{}", 0, 0}, {"not json", 0, 0}, {R"({"totalFonts":5})", 5, 0},
        {R"({"totalFonts":5,"uniqueLocal":"x"})", 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(db->saveAppConfig("cached_catalog_stats", c.text));
        const CatalogStats s = db->getCachedCatalogStats();
        EXPECT_EQ(s.totalFonts, c.total);
        EXPECT_EQ(s.uniqueLocal, c.unique);
        EXPECT_EQ(s.variableFonts, 0);
    }
}

// The lookup of a few names agrees with the whole map, a stored name with
// spaces around it included.
TEST_F(CatalogStatsTest, PathsForAFewPostscriptNames)
{
    // The twin has the same family and therefore the same PostScript name, A-Regular, as the entry
    // for A.ttf.
    auto twin = makeEntry("/lib/Twin.ttf", "A");
    auto padded = makeEntry("/lib/Padded.ttf", "P");
    padded.info.postscriptName = " Padded-Bold ";
    ASSERT_TRUE(db->putBatch({makeEntry("/lib/A.ttf", "A"), twin, padded}));
    // The request mixes a shared name, a name stored with spaces, an unknown one, an empty one and
    // a repeat. Only the two names that exist come back, keyed by their trimmed form.
    const auto few = db->getPathsForPostscriptNames({"A-Regular", "Padded-Bold", "Nowhere", "", "A-Regular"});
    const auto whole = db->getPostscriptToPathMap();
    EXPECT_EQ(few.size(), 2u);
    // Two files carry this name and neither has to win, so both paths are accepted.
    EXPECT_TRUE(few.at("A-Regular") == "/lib/A.ttf" || few.at("A-Regular") == "/lib/Twin.ttf");
    EXPECT_EQ(few.at("Padded-Bold"), whole.at("Padded-Bold"));
}

TEST_F(CatalogStatsTest, PathsFlagsAndPostscriptMaps)
{
    // A PostScript name made of spaces tests the two directions differently: the file keeps its
    // entry with an empty name, but the blank name never becomes a key.
    auto blank = makeEntry("/lib/Blank.ttf", "Blank");
    blank.info.postscriptName = "   ";
    auto twin = makeEntry("/lib/Twin.ttf", "A");  // PostScript name A-Regular, as the next
    ASSERT_TRUE(db->putBatch({makeEntry("/lib/A.ttf", "A"), blank, twin}));

    const auto toPs = db->getPathToPostscriptMap();
    EXPECT_EQ(toPs.size(), 3u);
    EXPECT_EQ(toPs.at("/lib/Blank.ttf"), "");
    const auto toPath = db->getPostscriptToPathMap();
    // Three files give one key, because the blank name is left out and the two A-Regular files
    // share theirs.
    EXPECT_EQ(toPath.size(), 1u);
    EXPECT_TRUE(toPath.at("A-Regular") == "/lib/A.ttf" || toPath.at("A-Regular") == "/lib/Twin.ttf");

    EXPECT_TRUE(db->setFontSystemFlags("/lib/A.ttf", true, true));
    // In SQL the || operator joins text, so "11" means that both columns hold 1.
    EXPECT_EQ(scalar("SELECT is_system || is_protected FROM fonts WHERE file_path = '/lib/A.ttf';"), "11");
    // A path without a row is no error: the call still reports success.
    EXPECT_TRUE(db->setFontSystemFlags("/lib/none.ttf", true, false));

    // The full path list comes through a connection of its own, so a holder
    // of the catalogue lock does not stop it.
    Kernova::Test::Gate holding, release;
    // A backup holds the catalogue lock while it asks the organisation store
    // for its snapshot; this one waits there.
    db->setOrganisationSnapshotHooks({[&] {
                                          // Tells the main thread that the backup has reached its
                                          // hook, so the path list is requested while the backup
                                          // is held there.
                                          holding.open();
                                          // Bounded: a path list that waited on the lock would leave it shut.
                                          EXPECT_TRUE(release.pass()) << "the path list waited for the catalogue lock";
                                          // The content of the snapshot does not matter here; an
                                          // empty one lets the backup go on.
                                          return OrganisationSnapshot{};
                                      },
                                      nullptr});
    // The backup needs a thread of its own because its hook blocks until the main thread opens the
    // release gate.
    std::thread holder([&] {
        std::string error;
        EXPECT_TRUE(db->backupDatabase((dir / "held.db").string(), error));
    });
    // The result is kept and asserted only after the join. Returning from the test here would
    // destroy a thread that is still joinable, which ends the whole process.
    const bool held = holding.pass();
    if (held) {
        EXPECT_EQ(db->getAllFontPaths().size(), 3u);
    }
    // Opened whether or not the hook was reached, and before the join, so that the backup is not
    // left waiting in its hook.
    release.open();
    holder.join();
    ASSERT_TRUE(held);
}

TEST_F(CatalogStatsTest, FamiliesOfADesignerOrFoundry)
{
    // Both faces belong to one family, but their designers are written differently. The search for
    // "JANE" has to find both, ignoring case and matching part of the text.
    auto regular = makeEntry("/lib/Fam-Regular.ttf", "Fam");
    regular.info.designer = "Jane Doe";
    regular.info.foundry = "Acme";
    regular.info.glyphCount = 300;
    auto bold = makeEntry("/lib/Fam-Bold.ttf", "Fam");
    bold.info.designer = "jane doe studio";
    bold.info.styleName = "Bold";
    bold.info.glyphCount = 500;
    bold.info.isVariable = true;
    auto vendorOnly = makeEntry("/lib/Vendor.ttf", "Vendored");
    ASSERT_TRUE(db->putBatch({regular, bold, vendorOnly}));
    // This row matches through its vendor, which is written into the stored document by SQL.
    exec("UPDATE fonts SET metadata_json = json_set(metadata_json, '$.vendor', 'Acme Vendor') WHERE file_path = "
         "'/lib/Vendor.ttf';");
    migrateAgain();  // as an older version left such rows

    std::vector<FontFamilySummary> out;
    ASSERT_TRUE(db->getFontsByMetadataField("designer", "JANE", out, 80));
    // The two faces fold into one summary: two styles, the larger glyph count of 300 and 500, and
    // the variable flag although only the bold face has it.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].styleCount, 2);
    EXPECT_EQ(out[0].glyphCount, 500);
    EXPECT_TRUE(out[0].isVariable);
    // Compared as sets, so the order of the style names is left open.
    EXPECT_EQ(std::set<std::string>(out[0].styleNames.begin(), out[0].styleNames.end()),
              (std::set<std::string>{"Regular", "Bold"}));
    EXPECT_EQ(out[0].filePath, "/lib/Fam-Bold.ttf");

    ASSERT_TRUE(db->getFontsByMetadataField("foundry", "acme", out, 80));
    // One family matches by its foundry and the other by its vendor; they come back in name order.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].familyName, "Fam");
    EXPECT_EQ(out[1].familyName, "Vendored");
    ASSERT_TRUE(db->getFontsByMetadataField("anything", "acme", out, 80));
    EXPECT_TRUE(out.empty());  // other fields search the designer

    // Style name texts split at every separator, empty middles kept, nothing
    // after a trailing one.
    exec("DELETE FROM fonts WHERE file_path = '/lib/Fam-Bold.ttf';");
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // The separator is three bars. Six bars in a row are two separators with an empty name between
    // them, and that name is kept.
    const std::vector<Case> cases = {
        {"Regular|||Bold|||", {"Regular", "Bold"}},
        {"Regular||||||Bold", {"Regular", "", "Bold"}},
        {"Solo", {"Solo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The case text is pasted between the quotes of an SQL literal, so a new case must not
        // contain a single quote.
        exec(std::string("UPDATE fonts SET metadata_json = json_set(metadata_json, '$.styleName', '") + c.text +
             "') WHERE file_path = '/lib/Fam-Regular.ttf';");
        migrateAgain();  // as an older version left such rows
        ASSERT_TRUE(db->getFontsByMetadataField("designer", "jane", out, 80));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].styleNames, c.names);
    }
}

TEST_F(CatalogStatsTest, FastSummaryPagesAndDefaults)
{
    std::vector<CachedFontEntry> fonts;
    for (int i = 0; i < 25; ++i)
        fonts.push_back(makeEntry("/lib/f" + std::to_string(i) + ".ttf", "F" + std::to_string(i)));
    // The web font makes 26 rows with the 25 local ones. The fast summary lists it too, but leaves
    // isGoogle false for it.
    fonts.push_back(makeEntry("http://web/Web.ttf", "Web"));
    ASSERT_TRUE(db->putBatch(fonts));
    // Without a style name the PostScript name F0-Regular takes its place; a missing script reads
    // as "latin" and a NULL casing as "mixed".
    exec("UPDATE fonts SET metadata_json = json_remove(metadata_json, '$.styleName', '$.primaryScript'), "
         "casing = NULL WHERE file_path = '/lib/f0.ttf';");
    // With no PostScript name to fall back on, the style stays empty. A glyph count of -3 reads as
    // 0, and a casing that is empty but not NULL is kept as it is.
    exec("UPDATE fonts SET metadata_json = json_set(json_remove(metadata_json, '$.styleName'), '$.glyphCount', -3), "
         "postscript_name = NULL, casing = '' WHERE file_path = '/lib/f1.ttf';");
    migrateAgain();  // as an older version left such rows

    struct Case {
        int32_t limit;
        int32_t offset;
        std::size_t expected;
    };
    // A limit of 0 or -1 returns all rows, and with limit 0 the offset of 5 is ignored as well.
    // Limit 10 at offset 20 gets the remaining 6 of 26.
    for (const Case& c : std::vector<Case>{{-1, 0, 26}, {0, 5, 26}, {10, 20, 6}, {10, 0, 10}})
        EXPECT_EQ(db->getFastCatalogSummary(c.limit, c.offset).size(), c.expected) << c.limit << "/" << c.offset;

    for (const auto& r : db->getFastCatalogSummary(-1, 0)) {
        EXPECT_FALSE(r.isGoogle) << r.filePath;
        if (r.filePath == "/lib/f0.ttf") {
            EXPECT_EQ(r.styleName, "F0-Regular");
            EXPECT_EQ(r.primaryScript, "latin");
            EXPECT_EQ(r.casing, "mixed");
        } else if (r.filePath == "/lib/f1.ttf") {
            EXPECT_EQ(r.styleName, "");
            EXPECT_EQ(r.glyphCount, 0);
            EXPECT_EQ(r.casing, "");
        }
    }
}

TEST_F(CatalogStatsTest, SuggestionsFollowTheCatalogue)
{
    auto font = [](const std::string& path, const std::string& designer, const std::string& foundry) {
        auto e = makeEntry(path, "Fam");
        e.info.designer = designer;
        e.info.foundry = foundry;
        return e;
    };
    ASSERT_TRUE(db->putBatch({font("/l/1.ttf", "  Ann Smith ", "  \"Monotype Imaging Inc.\"  "),
                              font("/l/2.ttf", "Ann Smith", "Monotype Corporation"),
                              font("/l/3.ttf", "Unknown", "Copyright 1999 Nobody"),
                              font("/l/4.ttf", "ann smith", "")}));
    std::vector<AutocompleteEntry> designers;
    std::vector<AutocompleteEntry> foundries;
    ASSERT_TRUE(db->getMetadataAutocomplete(designers, foundries));
    ASSERT_EQ(designers.size(), 2u);
    EXPECT_EQ(designers[0].name, "Ann Smith");
    EXPECT_EQ(designers[0].fontCount, 2);
    EXPECT_EQ(designers[1].name, "ann smith");
    ASSERT_EQ(foundries.size(), 1u);
    EXPECT_EQ(foundries[0].name, "Monotype");
    EXPECT_EQ(foundries[0].fontCount, 2);

    // A font added, then one removed: the next request sees both changes.
    ASSERT_TRUE(db->putBatch({font("/l/5.ttf", "Bo Lee", "Google Inc.")}));
    ASSERT_TRUE(db->getMetadataAutocomplete(designers, foundries));
    EXPECT_EQ(designers.size(), 3u);
    ASSERT_EQ(foundries.size(), 2u);
    EXPECT_TRUE(db->removePath("/l/1.ttf"));
    ASSERT_TRUE(db->getMetadataAutocomplete(designers, foundries));
    // Both foundries now have one font each, so the first count is 1 whichever of them leads.
    EXPECT_EQ(foundries[0].fontCount, 1);
    EXPECT_TRUE(db->removePaths({"/l/2.ttf", "/l/5.ttf"}));
    ASSERT_TRUE(db->getMetadataAutocomplete(designers, foundries));
    EXPECT_TRUE(foundries.empty());
    // A font without a foundry gives its vendor instead; one whose foundry is
    // a placeholder word gives nothing. Equal counts come in name order.
    ASSERT_TRUE(db->putBatch({font("/l/6.ttf", "", ""), font("/l/7.ttf", "", "Unknown"),
                              font("/l/8.ttf", "", "Zeta Type")}));
    // Both fonts get the same vendor, but the one whose foundry is "Unknown" must not use it. That
    // is why the vendor's count below is 1 and not 2.
    exec("UPDATE fonts SET metadata_json = json_set(metadata_json, '$.vendor', '  Bitstream Inc ') WHERE file_path "
         "IN ('/l/6.ttf', '/l/7.ttf');");
    migrateAgain();  // as an older version left such rows
    ASSERT_TRUE(db->getMetadataAutocomplete(designers, foundries));
    ASSERT_EQ(foundries.size(), 2u);
    EXPECT_EQ(foundries[0].name, "Bitstream");
    EXPECT_EQ(foundries[0].fontCount, 1);
    EXPECT_EQ(foundries[1].name, "Zeta Type");
    // Nothing changed: the stored table is read without a rebuild.
    StatementTrace trace(db->catalogueHandle());
    // A rebuild would begin by deleting the table's rows, so a trace without that statement shows
    // that none took place.
    ASSERT_TRUE(db->getMetadataAutocomplete(designers, foundries));
    EXPECT_EQ(trace.countStartingWith("DELETE FROM metadata_autocomplete"), 0);
}

// Each case gets its own folder with a font_cache.json, which initialize looks for. An accepted
// file is renamed with the ending .migrated, so it is not found under its old name again; a
// refused one stays where it was.
TEST_F(CatalogStatsTest, LegacyJsonImport)
{
    struct Case {
        const char* name;
        std::string text;
        bool imported;
        int64_t fonts;
    };
    // A record without a path is skipped without failing the import, so four records give three
    // fonts. An empty array is still a valid import, while a single object or a cut-off text is
    // refused as a whole.
    const std::vector<Case> cases = {
        {"three records and one without a path",
         R"([{"filePath":"/j/a.ttf","familyName":"A"},{"filePath":"/j/b.ttf"},{"filePath":"/j/c.ttf"},{"familyName":"NoPath"}])",
         true, 3},
        {"empty array", "[]", true, 0},
        {"object", R"({"filePath":"/j/a.ttf"})", false, 0},
        {"truncated", R"([{"filePath":"/j/a.ttf")", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = makeTempDir("legacy");
        {
            // The enclosing block closes the stream, so the complete text is on disk before the
            // database is initialized.
            std::ofstream out(folder / "font_cache.json");
            out << c.text;
        }
        testing::internal::CaptureStderr();
        FontDatabase legacy(folder);
        ASSERT_TRUE(legacy.initialize());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(legacy.getCatalogFontCount(), c.fonts);
        EXPECT_EQ(std::filesystem::exists(folder / "font_cache.json.migrated"), c.imported);
        EXPECT_EQ(std::filesystem::exists(folder / "font_cache.json"), !c.imported);
        if (c.imported)
            EXPECT_NE(log.find("Auto-migrated " + std::to_string(c.fonts) + " fonts into SQLite font_cache.db!"),
                      std::string::npos);
        else
            EXPECT_NE(log.find("Legacy font cache JSON corrupted or not an array. Skipping migration."),
                      std::string::npos);
    }
}

}  // namespace
}  // namespace Kernova::Test
