// Moving the databases to another folder with the process-wide instance.
#include "tests/db/DbTestSupport.h"

#include <fstream>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;

class StorageMoveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FontDatabase::writeStorageLocation("");
        ASSERT_TRUE(live().initialize());
        ASSERT_TRUE(live().putBatch({makeEntry("/lib/Kept.ttf", "Kept")}));
        defaultFolder = FontDatabase::getDefaultDataDirectory();
    }
    void TearDown() override
    {
        live().close();
        FontDatabase::writeStorageLocation("");
    }
    static FontDatabase& live() { return FontDatabase::getInstance(); }

    // The program goes on where it was: same folder, same rows, writable.
    void expectStillOnTheDefaultFolder()
    {
        EXPECT_FALSE(fs::exists(fs::path(defaultFolder) / "storage_location.cfg"));
        EXPECT_EQ(FontDatabase::getDataDirectory(), defaultFolder);
        EXPECT_TRUE(live().isInitialized());
        EXPECT_EQ(live().catalogPath(), (fs::path(defaultFolder) / "font_cache.db").string());
        EXPECT_EQ(live().getCatalogFontCount(), 1);
        EXPECT_TRUE(live().putBatch({makeEntry("/lib/Later.ttf", "Later")}));
        EXPECT_TRUE(live().removePath("/lib/Later.ttf"));
    }

    std::string defaultFolder;
};

TEST_F(StorageMoveTest, FailedMovesSwitchNothing)
{
    const fs::path root = makeTempDir("move");
    // Tests run as root, where permission bits do not stop writes: a regular
    // file where a folder should be, or a folder where a database file should
    // be copied, makes the move fail instead.
    std::ofstream(root / "a-file") << "x";
    const fs::path squatted = root / "squatted";
    fs::create_directories(squatted / "visual_fingerprints.db");

    struct Case {
        const char* name;
        std::string target;
        std::string errorStart;
    };
    const std::vector<Case> cases = {
        {"empty", "", "Target directory path is empty."},
        {"parent is a file", (root / "a-file" / "db").string(), "Could not create target directory: "},
        {"a copy fails", squatted.string(), "Could not copy visual_fingerprints.db: "},
        {"the same folder", defaultFolder + "/", "Target directory is identical to current directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(live().migrateStorageLocation(c.target, error));
        EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
        expectStillOnTheDefaultFolder();
    }
    // Nothing of the failed copy is left in the target.
    EXPECT_FALSE(fs::exists(squatted / "font_cache.db"));
    for (const auto& entry : fs::directory_iterator(squatted))
        EXPECT_EQ(entry.path().filename(), "visual_fingerprints.db");

    // Every copy succeeds but the new location cannot be recorded (a folder
    // squats the location file's temporary name): reporting success would
    // leave the program on the old folder while saying it moved.
    const fs::path blocked = fs::path(defaultFolder) / "storage_location.cfg.tmp";
    fs::create_directories(blocked);
    const fs::path unrecorded = root / "unrecorded";
    std::string error;
    EXPECT_FALSE(live().migrateStorageLocation(unrecorded.string(), error));
    EXPECT_EQ(error, "Could not record the new storage location.");
    fs::remove(blocked);
    expectStillOnTheDefaultFolder();
    EXPECT_TRUE(fs::is_empty(unrecorded));
}

TEST_F(StorageMoveTest, MovesThereAndBack)
{
    const fs::path target = makeTempDir("moved") / "new place";
    fs::create_directories(target);
    // An older database there whose write-ahead log still holds changes: that
    // log must not be replayed into the copy that replaces the database.
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open((target / "font_cache.db").c_str(), &h), SQLITE_OK);
        sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        for (const char* sql : {"PRAGMA journal_mode = WAL;", "PRAGMA wal_autocheckpoint = 0;",
                                "CREATE TABLE stale (x);", "INSERT INTO stale VALUES (zeroblob(20000));"})
            ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(h);
    }
    ASSERT_GT(fs::file_size(target / "font_cache.db-wal"), 0u);

    std::string error;
    ASSERT_TRUE(live().migrateStorageLocation(target.string(), error)) << error;
    EXPECT_EQ(FontDatabase::getDataDirectory(), target.string());
    EXPECT_EQ(live().catalogPath(), (target / "font_cache.db").string());
    EXPECT_EQ(live().getCatalogFontCount(), 1);
    EXPECT_TRUE(live().getStorageStats(true).healthy);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(live().catalogueHandle(), "SELECT * FROM stale;", -1, &st, nullptr), SQLITE_ERROR);
    sqlite3_finalize(st);
    ASSERT_TRUE(live().putBatch({makeEntry("/lib/New.ttf", "New")}));
    EXPECT_TRUE(fs::exists(fs::path(defaultFolder) / "font_cache.db"));  // copied, not moved

    ASSERT_TRUE(live().migrateStorageLocation(defaultFolder, error)) << error;
    EXPECT_FALSE(fs::exists(fs::path(defaultFolder) / "storage_location.cfg"));
    EXPECT_EQ(live().catalogPath(), (fs::path(defaultFolder) / "font_cache.db").string());
    EXPECT_EQ(live().getCatalogFontCount(), 2);
}

}  // namespace
}  // namespace Kernova::Test
