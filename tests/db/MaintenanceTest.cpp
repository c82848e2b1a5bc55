/*
 * Exercises the upkeep side of FontDatabase: storage statistics, vacuum, write-ahead log
 * checkpoints, damage detection and reset. Apart from one case that builds its own unopened
 * database, the tests fill the DbTest fixture's catalogue through putBatch and compare what the
 * object reports with the files in dir. Two tests close the database and open the same folder
 * again, so that what they read comes from disk.
 */
#include "DbTestSupport.h"

#include <fstream>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;

TEST(Maintenance, BeforeInitializeStatsAreNeutralAndVacuumRefuses)
{
    FontDatabase db(makeTempDir("closed"));
    const DatabaseStats stats = db.getStorageStats(true);
    EXPECT_EQ(stats.dbPath, db.catalogPath());
    EXPECT_EQ(stats.totalFonts, 0);
    // The upper-case spelling is the value reported while closed; once open, the mode is expected
    // in SQLite's own lower case, "wal".
    EXPECT_EQ(stats.journalMode, "WAL");
    EXPECT_TRUE(stats.healthy);
    std::string error;
    EXPECT_FALSE(db.vacuumDatabase(error));
    EXPECT_EQ(error, "Database is not initialized.");
}

using MaintenanceOpen = DbTest;

TEST_F(MaintenanceOpen, StatsVacuumAndCheckpoint)
{
    std::vector<CachedFontEntry> batch;
    for (int i = 0; i < 300; ++i)
        batch.push_back(makeEntry("/m/" + std::to_string(i) + ".ttf", "M"));
    ASSERT_TRUE(db->putBatch(batch));
    DatabaseStats stats = db->getStorageStats(true);
    EXPECT_EQ(stats.totalFonts, 300);
    EXPECT_EQ(stats.journalMode, "wal");
    EXPECT_TRUE(stats.healthy);
    EXPECT_GT(stats.sizeBytes, 0);

    db->checkpointWal(true);
    // After the checkpoint the log still exists with zero bytes. fs::file_size throws for a
    // missing file, so this line also requires that the file was not deleted.
    EXPECT_EQ(fs::file_size(dir / "font_cache.db-wal"), 0u);
    std::string error;
    EXPECT_TRUE(db->vacuumDatabase(error)) << error;
    EXPECT_EQ(db->getCatalogFontCount(), 300);
}

TEST_F(MaintenanceOpen, LargeWriteAheadLogIsFoldedBackAfterABatch)
{
    // The start offsets keep the paths apart: 0-99, then 1000-4999, then 10000-13999. No batch
    // overwrites rows of another, so the counts add up to 100, 4100 and 8100.
    auto batchOf = [](int rows, std::size_t textBytes, int start) {
        std::vector<CachedFontEntry> batch;
        for (int i = 0; i < rows; ++i) {
            batch.push_back(makeEntry("/wal/" + std::to_string(start + i) + ".ttf", "W"));
            batch.back().info.description = std::string(textBytes, 'd');
        }
        return batch;
    };
    // A small batch leaves its log in place.
    ASSERT_TRUE(db->putBatch(batchOf(100, 1000, 0)));
    EXPECT_GT(fs::file_size(dir / "font_cache.db-wal"), 0u);
    EXPECT_LT(fs::file_size(dir / "font_cache.db-wal"), 33554432u);
    // A batch that grows the log beyond 32 MiB is readable at once, and its
    // log is checkpointed and truncated in the background.
    ASSERT_TRUE(db->putBatch(batchOf(4000, 10000, 1000)));
    // 4000 descriptions of 10000 bytes are 40,000,000 bytes, past the limit of 33,554,432 before
    // any other column is counted.
    EXPECT_EQ(db->getCatalogFontCount(), 4100);
    db->waitForBackgroundCheckpoint();
    EXPECT_EQ(fs::file_size(dir / "font_cache.db-wal"), 0u);
    EXPECT_EQ(db->getCatalogFontCount(), 4100);
    // Closing right after such a batch waits for its checkpoint or drops
    // it; nothing is lost either way, and the catalogue is sound.
    ASSERT_TRUE(db->putBatch(batchOf(4000, 10000, 10000)));
    db->close();
    ASSERT_TRUE(db->initialize());
    EXPECT_EQ(db->getCatalogFontCount(), 8100);
    EXPECT_TRUE(db->getStorageStats(true).healthy);
}

TEST_F(MaintenanceOpen, QuickCheckReportsADamagedFile)
{
    std::vector<CachedFontEntry> batch;
    for (int i = 0; i < 2000; ++i)
        batch.push_back(makeEntry("/d/" + std::to_string(i) + ".ttf", "Family " + std::to_string(i)));
    ASSERT_TRUE(db->putBatch(batch));
    // A leaf page of the fonts table: opening never reads it, the check does.
    const int64_t page = count("SELECT pageno FROM dbstat WHERE name = 'fonts' AND pagetype = 'leaf' "
                               "ORDER BY pageno LIMIT 1 OFFSET 5;");
    const int64_t pageSize = count("PRAGMA page_size;");
    // Page 1 carries the SQLite header and the schema root, so damaging it could stop the file
    // from opening at all; the damage has to lie in a later page.
    ASSERT_GT(page, 1);
    db->close();
    overwritePage(dir / "font_cache.db", page, pageSize);

    FontDatabase damaged(dir);
    ASSERT_TRUE(damaged.initialize()) << damaged.openError();
    // Passing true runs the check and finds the damage, while false skips it and reports the same
    // file as healthy.
    EXPECT_FALSE(damaged.getStorageStats(true).healthy);
    EXPECT_TRUE(damaged.getStorageStats(false).healthy);
}

TEST_F(MaintenanceOpen, ResetWipesBothDatabasesAndTheLegacyCache)
{
    ASSERT_TRUE(db->putBatch({makeEntry("/r/a.ttf", "A")}));
    EXPECT_TRUE(db->markFingerprintIndexed("/r/a.ttf"));
    std::ofstream(dir / "font_cache.json") << "[]";
    // This unrelated JSON file must survive: reset may not clear the folder by extension.
    std::ofstream(dir / "other_state.json") << "{}";
    std::string error;
    ASSERT_TRUE(db->resetDatabase(error)) << error;
    EXPECT_EQ(db->getCatalogFontCount(), 0);
    EXPECT_EQ(db->getFingerprintIndexedCount(), 0);
    EXPECT_FALSE(fs::exists(dir / "font_cache.json"));
    EXPECT_FALSE(fs::exists(dir / "font_cache.json.migrated"));
    EXPECT_TRUE(fs::exists(dir / "other_state.json"));
}

}  // namespace
}  // namespace Kernova::Test
