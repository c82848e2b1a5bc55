/*
 * Checks that removing fonts by path, by list or by folder takes the right rows from both the
 * catalogue and the fingerprint database, and that the deletes do not scan the fonts table. The
 * fixture installs a trivial fingerprint function, and addFonts then fills both databases with the
 * same paths, so a count on either side shows rows left behind. Statement traces and query plans
 * cover how the work is split and looked up.
 */
#include "DbTestSupport.h"

#include "db/detail/FileRowRemoval.h"
#include "db/detail/SqlSupport.h"

namespace Kernova::Test {
namespace {

class Removal : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Ignores its first argument and keeps just the code point, so the tests depend on rows
        // and not on fingerprint contents.
        db->setFingerprintFunction([](const std::vector<uint64_t>&, int32_t cp) {
            GlyphFingerprint f;
            f.codePoint = static_cast<int16_t>(cp);
            return f;
        });
    }
    void addFonts(const std::vector<std::string>& paths)
    {
        std::vector<CachedFontEntry> fonts;
        std::vector<FingerprintBatchEntry> prints;
        for (const auto& p : paths) {
            fonts.push_back(makeEntry(p, "F"));
            prints.push_back({std::vector<uint64_t>(64, 1), 65, p});
        }
        ASSERT_TRUE(db->putBatch(fonts));
        ASSERT_TRUE(db->putFingerprintBatch(prints));
    }
    // Counts the stored rows directly, whereas getFingerprintIndexedCount may answer from its
    // cache; the tests compare both.
    int64_t fingerprintRows() { return count("SELECT count(*) FROM font_fingerprints;", db->fingerprintHandle()); }
};

// Each removal finds its rows through the primary key: a plan that reads the
// whole fonts table costs a full scan per removed file (57 ms at 20,000 rows).
TEST_F(Removal, NoRemovalReadsTheWholeTable)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i)
        paths.push_back("/plan/" + std::to_string(i) + ".ttf");
    addFonts(paths);
    const std::vector<std::pair<const char*, std::string>> statements = {
        {"a file's rows", detail::kDeleteFileRows},
        {"a folder's rows", "DELETE FROM fonts WHERE " KERNOVA_FILE_PATH_IN_FOLDER ";"},
    };
    for (const auto& [what, sql] : statements) {
        SCOPED_TRACE(what);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db->catalogueHandle(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr),
                  SQLITE_OK);
        // Binding indexes start at 1. The value merely completes the statement, since EXPLAIN
        // QUERY PLAN does not delete anything.
        for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i)
            sqlite3_bind_text(st, i, "/plan/1.ttc", -1, SQLITE_TRANSIENT);
        std::string plan;
        while (sqlite3_step(st) == SQLITE_ROW)
            plan += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + "\n";
        sqlite3_finalize(st);
        // Without this, an empty plan would pass the next check unnoticed.
        EXPECT_FALSE(plan.empty());
        EXPECT_EQ(plan.find("SCAN fonts"), std::string::npos) << plan;
    }
}

// A collection's faces leave with their file; a file whose name merely
// begins like the collection's keeps its row.
TEST_F(Removal, ACollectionTakesItsFacesAndNothingElse)
{
    addFonts({"/c/set.ttc", "/c/set.ttc#1", "/c/set.ttc#2", "/c/set.ttc2", "/c/set.ttcx#1", "/c/other.ttf"});
    EXPECT_TRUE(db->removePaths({"/c/set.ttc"}));
    // The file and its faces #1 and #2 go. Of six rows three stay: set.ttc2, set.ttcx#1 and
    // other.ttf.
    EXPECT_EQ(db->getCatalogFontCount(), 3);
    EXPECT_TRUE(db->removePath("/c/other.ttf"));
    EXPECT_EQ(db->getCatalogFontCount(), 2);
}

TEST_F(Removal, SinglePathWithItsFingerprints)
{
    addFonts({"/d/a.ttf", "/d/b.ttf"});
    EXPECT_EQ(db->getFingerprintIndexedCount(), 2);
    // The trailing slash is deliberate: it must not keep the path from matching the stored one.
    EXPECT_TRUE(db->removePath("/d/a.ttf/"));
    EXPECT_EQ(db->getCatalogFontCount(), 1);
    EXPECT_EQ(fingerprintRows(), 1);
    EXPECT_EQ(db->getFingerprintIndexedCount(), 1);  // the cached count was invalidated
    // A path with no rows counts as success.
    EXPECT_TRUE(db->removePath("/never/there.ttf"));
    EXPECT_EQ(db->getCatalogFontCount(), 1);
}

TEST_F(Removal, ManyPathsInChunksOfThreeHundred)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 650; ++i)
        paths.push_back("/many/" + std::to_string(i) + ".ttf");
    addFonts(paths);
    addFonts({"/keep/x.ttf"});
    {
        StatementTrace catalogue(db->catalogueHandle());
        StatementTrace fingerprints(db->fingerprintHandle());
        EXPECT_TRUE(db->removePaths(paths));
        // 650 paths make chunks of 300, 300 and 50, each in its own transaction, so an
        // interruption can leave earlier chunks removed and later ones in place.
        EXPECT_EQ(catalogue.countStartingWith("BEGIN"), 3);
        EXPECT_EQ(catalogue.countStartingWith("COMMIT"), 3);
        EXPECT_EQ(fingerprints.countStartingWith("BEGIN"), 3);
    }
    EXPECT_EQ(db->getCatalogFontCount(), 1);
    EXPECT_EQ(fingerprintRows(), 1);
    EXPECT_EQ(db->getFingerprintIndexedCount(), 1);
}

TEST_F(Removal, FolderPrefixTakesWholeComponentsOnly)
{
    addFonts({"/d/fonts/x.ttf", "/d/fonts/sub/y.otf", "/d/fontsextra/z.ttf", "/d/font.ttf", "/d/fonts",
              "/d/my_fonts/a.ttf", "/d/myXfonts/b.ttf"});
    // Both saved counts are wrong on purpose, 0 for a folder with one font and 5 for one about to
    // be emptied, so the correct values at the end prove a recount.
    EXPECT_TRUE(db->saveFolderState("/d/fontsextra", "fontsextra", "/d", 0));
    EXPECT_TRUE(db->saveFolderState("/d/fonts", "fonts", "/d", 5));
    EXPECT_TRUE(db->removePathsStartingWith("/d/fonts/"));
    auto remaining = db->getFontsFiltered({}, "");
    std::vector<std::string> paths;
    for (const auto& r : remaining)
        paths.push_back(r.filePath);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/d/font.ttf", "/d/fontsextra/z.ttf", "/d/myXfonts/b.ttf",
                                               "/d/my_fonts/a.ttf"}));
    EXPECT_EQ(fingerprintRows(), 4);
    EXPECT_EQ(db->getStoredFolderFontCount("/d/fontsextra"), 1);  // recounted afterwards
    EXPECT_EQ(db->getStoredFolderFontCount("/d/fonts"), 0);

    // In a LIKE pattern the underscore matches any character, so an unescaped prefix would also
    // take /d/myXfonts.
    EXPECT_TRUE(db->removePathsStartingWith("/d/my_fonts"));
    EXPECT_EQ(db->getCatalogFontCount(), 3);
    EXPECT_EQ(db->getFontsByPaths({"/d/myXfonts/b.ttf"}).size(), 1u);

    // Every absolute path lies inside the root, although stripping its trailing slash would leave
    // an empty prefix.
    EXPECT_TRUE(db->removePathsStartingWith("/"));
    EXPECT_EQ(db->getCatalogFontCount(), 0);
    EXPECT_EQ(fingerprintRows(), 0);
}

}  // namespace
}  // namespace Kernova::Test
