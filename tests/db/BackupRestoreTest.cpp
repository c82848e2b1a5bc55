// Backups of the catalogue and restoring them, including files that must be
// refused.
#include "tests/db/DbTestSupport.h"

#include <fstream>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;

// Writes an SQLite file from a list of statements.
void makeDatabase(const fs::path& path, const std::vector<std::string>& statements)
{
    // Opening creates the file if it is absent and otherwise keeps its content, so the same helper
    // can also alter a copied snapshot. A failing ASSERT leaves only this helper; the calling test
    // goes on.
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &h), SQLITE_OK);
    for (const auto& sql : statements)
        ASSERT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(h);
}

// The smallest fonts table a restore accepts: nine columns with file_path as the key. Refusal
// cases below take away one property of it, such as a column or the key, so that each message has
// a single cause.
const char* const kOldFonts =
    "CREATE TABLE fonts (file_path TEXT PRIMARY KEY, family_name TEXT, postscript_name TEXT, format TEXT, "
    "is_variable INTEGER, is_color INTEGER, file_size INTEGER, last_write_time INTEGER, metadata_json TEXT);";

// Gives each test a live catalogue holding exactly one row, "Live", and a separate folder for
// backups. The folder has to be separate because a restore refuses sources that belong to the live
// data folder.
class BackupRestoreTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the row below is written through its db.
        DbTest::SetUp();
        backups = makeTempDir("backups");
        ASSERT_TRUE(db->putBatch({makeEntry("/lib/Live.ttf", "Live")}));
    }

    std::filesystem::path backups;  // outside the data folder

    // The catalogue as it was before a refused restore: open, with its row,
    // and no copy set aside.
    void expectLiveUntouched()
    {
        EXPECT_TRUE(db->isInitialized());
        EXPECT_EQ(db->getCatalogFontCount(), 1);
        EXPECT_EQ(scalar("SELECT family_name FROM fonts;"), "Live");
        EXPECT_FALSE(fs::exists(db->catalogPath() + ".restore"));
        // Writing a row proves that the catalogue still accepts changes, not just reads. Removing
        // it again brings the count back to 1, so loops can call this helper after each refusal.
        EXPECT_TRUE(db->putBatch({makeEntry("/lib/After.ttf", "After")}));
        EXPECT_TRUE(db->removePath("/lib/After.ttf"));
    }
};

TEST_F(BackupRestoreTest, BackupToANameWithApostropheAndSpacesRestores)
{
    const fs::path folder = dir / "my backups";
    fs::create_directories(folder);
    // The apostrophes and spaces would break any SQL statement into which the path was pasted
    // without quoting.
    const fs::path target = folder / "Bob's font ' backup.db";
    {
        // The target already exists and is no database, so the backup has to replace it rather
        // than open or extend it.
        std::ofstream older(target);
        older << "an older file at the target";
    }
    std::string error;
    ASSERT_TRUE(db->backupDatabase(target.string(), error)) << error;
    EXPECT_FALSE(fs::exists(target.string() + ".kernova-tmp"));

    // The live catalogue is made to differ from the backup in both directions, one row more and
    // one row less. Finding exactly "Live" afterwards shows that a restore replaces the rows and
    // does not merge them.
    ASSERT_TRUE(db->putBatch({makeEntry("/lib/Later.ttf", "Later")}));
    EXPECT_TRUE(db->removePath("/lib/Live.ttf"));
    ASSERT_TRUE(db->restoreDatabaseFromFile(target.string(), error)) << error;
    EXPECT_TRUE(db->isInitialized());
    EXPECT_EQ(scalar("SELECT group_concat(family_name) FROM fonts;"), "Live");
    // After a successful restore the replaced catalogue stays beside the new one as ".bak"; the
    // refusals tested below must not leave such a file.
    EXPECT_TRUE(fs::exists(db->catalogPath() + ".bak"));
}

// The rows are copied before the indexes are built: every index must be
// back, and the stored suggestions come along instead of being rebuilt.
TEST_F(BackupRestoreTest, ARestoredCatalogueHasEveryIndexAndItsSuggestions)
{
    CachedFontEntry designed = makeEntry("/lib/Designed.ttf", "Designed");
    designed.info.designer = "Ada Designer";
    ASSERT_TRUE(db->putBatch({designed}));
    // The suggestions must exist before the backup is taken, otherwise there would be nothing to
    // carry along.
    ASSERT_TRUE(db->rebuildMetadataAutocomplete());
    // SQLite stores no SQL text for the indexes it creates itself for keys, so the NULL filter
    // leaves just the declared ones. Sorting in the inner query makes the joined text comparable
    // before and after.
    const char* const indexes =
        "SELECT group_concat(name || ':' || sql, ';') FROM (SELECT name, sql FROM sqlite_master "
        "WHERE type = 'index' AND sql IS NOT NULL ORDER BY name);";
    const char* const suggestions =
        "SELECT group_concat(type || ':' || name || ':' || font_count, ';') FROM "
        "(SELECT * FROM metadata_autocomplete ORDER BY type, name);";
    // The generation of the classifier that decided each row comes along,
    // so a restored catalogue is not classified again.
    ASSERT_EQ(sqlite3_exec(db->catalogueHandle(), "UPDATE fonts SET classifier_version = 7;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::string indexesBefore = scalar(indexes);
    const std::string suggestionsBefore = scalar(suggestions);
    // Guards the comparisons further down: without these two checks, an empty list before and an
    // empty list after would pass as equal.
    ASSERT_NE(indexesBefore.find("idx_fonts_family"), std::string::npos);
    ASSERT_NE(suggestionsBefore.find("designer:Ada Designer:1"), std::string::npos);

    const fs::path target = backups / "indexed.db";
    std::string error;
    ASSERT_TRUE(db->backupDatabase(target.string(), error)) << error;
    // Clearing the live catalogue first means that whatever is found after the restore came from
    // the file, not from rows left behind.
    ASSERT_TRUE(db->resetDatabase(error)) << error;
    ASSERT_TRUE(db->restoreDatabaseFromFile(target.string(), error)) << error;
    EXPECT_EQ(scalar(indexes), indexesBefore);
    EXPECT_EQ(scalar(suggestions), suggestionsBefore);
    EXPECT_EQ(db->getCatalogFontCount(), 2);
    EXPECT_EQ(scalar("SELECT group_concat(DISTINCT classifier_version) FROM fonts;"), "7");
    // The queried columns come along with their rows.
    EXPECT_EQ(scalar("SELECT designer FROM fonts WHERE file_path = '/lib/Designed.ttf';"), "Ada Designer");
    // The lower-case search text occurs only in the designer's name, so the hit shows that
    // searching by designer works on the restored column.
    EXPECT_EQ(db->getUniqueFontNames(0, 0, "ada", {}), std::vector<std::string>{"Designed"});
}

TEST_F(BackupRestoreTest, AFailedBackupKeepsTheOlderFile)
{
    const fs::path target = dir / "kept.db";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // backup starts.
    std::ofstream(target) << "older backup";
    // A folder in the way of the file the copy is written to first.
    fs::create_directories(target.string() + ".kernova-tmp/inside");
    // The blocking folder has an entry inside, so a plain remove cannot clear it away. Because the
    // copy goes to that temporary name and not straight to the target, the failure comes before
    // the older backup is touched.
    std::string error;
    EXPECT_FALSE(db->backupDatabase(target.string(), error));
    EXPECT_FALSE(error.empty());
    std::ifstream in(target);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "older backup");
    expectLiveUntouched();
}

TEST_F(BackupRestoreTest, BackupNeverTargetsTheLiveCatalogue)
{
    std::string error;
    EXPECT_FALSE(db->backupDatabase(db->catalogPath(), error));
    // This check needs an open catalogue, so it has to run before the close below.
    expectLiveUntouched();
    db->close();
    EXPECT_FALSE(db->backupDatabase((dir / "x.db").string(), error));
    EXPECT_EQ(error, "Database is not initialized.");
}

TEST_F(BackupRestoreTest, CraftedFilesAreRefusedWithTheCatalogueUntouched)
{
    // Each case writes one file under its own name; "missing file" writes none, so its path does
    // not exist when the restore is tried.
    const fs::path crafted = makeTempDir("crafted");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        // Only the beginning is compared, because some messages go on with SQLite's own text.
        std::vector<std::string> errorStarts;  // any of them
    };
    const std::vector<Case> cases = {
        {"missing file", [](const fs::path&) {}, {"Selected backup file does not exist or is empty."}},
        {"empty file", [](const fs::path& p) { std::ofstream{p}; },
         {"Selected backup file does not exist or is empty."}},
        {"text file", [](const fs::path& p) { std::ofstream{p} << "this is not a database, just words\n"; },
         {"Failed to inspect backup file: "}},
        {"no fonts table", [](const fs::path& p) { makeDatabase(p, {"CREATE TABLE other (x);"}); },
         {"Selected file is not a valid Kernova database (missing fonts table)."}},
        {"trigger",
         [](const fs::path& p) {
             // If this trigger were taken over, every font inserted would empty the settings
             // table. The tables themselves are well formed, so the trigger is the only reason to
             // refuse.
             makeDatabase(p, {kOldFonts, "CREATE TABLE app_config (key TEXT PRIMARY KEY, value_json TEXT);",
                              "CREATE TRIGGER t AFTER INSERT ON fonts BEGIN DELETE FROM app_config; END;"});
         },
         {"Selected file is not a valid Kernova database (it contains triggers or views)."}},
        {"view",
         [](const fs::path& p) { makeDatabase(p, {kOldFonts, "CREATE VIEW v AS SELECT * FROM fonts;"}); },
         {"Selected file is not a valid Kernova database (it contains triggers or views)."}},
        {"fonts without a column",
         [](const fs::path& p) {
             // The table is complete except for metadata_json, and the message must name exactly
             // that column.
             makeDatabase(p, {"CREATE TABLE fonts (file_path TEXT PRIMARY KEY, family_name TEXT, postscript_name "
                              "TEXT, format TEXT, is_variable INTEGER, is_color INTEGER, file_size INTEGER, "
                              "last_write_time INTEGER);"});
         },
         {"Selected file is not a valid Kernova database (table fonts lacks column metadata_json)."}},
        {"fonts without its key",
         [](const fs::path& p) {
             // All nine columns are here, but file_path is no longer the primary key, so the
             // column check passes and the key check has to catch it.
             makeDatabase(p, {"CREATE TABLE fonts (file_path TEXT, family_name TEXT, postscript_name TEXT, format "
                              "TEXT, is_variable INTEGER, is_color INTEGER, file_size INTEGER, last_write_time "
                              "INTEGER, metadata_json TEXT);"});
         },
         {"Selected file is not a valid Kernova database (table fonts has another key)."}},
        {"usage table without a column",
         [](const fs::path& p) { makeDatabase(p, {kOldFonts, "CREATE TABLE font_usage (font_key TEXT PRIMARY KEY);"}); },
         {"Selected file is not a valid Kernova database (table font_usage lacks column use_count)."}},
        {"corrupt page",
         [](const fs::path& p) {
             // The page size has to be set before the first table, as it takes effect only while
             // the database is still empty. One transaction around the 300 inserts avoids a commit
             // for each row.
             std::vector<std::string> sql = {"PRAGMA page_size = 4096;", kOldFonts, "BEGIN;"};
             for (int i = 0; i < 300; ++i)
                 sql.push_back("INSERT INTO fonts (file_path, metadata_json) VALUES ('/f" + std::to_string(i) +
                               ".ttf', '" + std::string(200, 'x') + "');");
             sql.push_back("COMMIT;");
             makeDatabase(p, sql);
             // Opening for both reading and writing keeps the content; writing alone would
             // truncate the file.
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             // Offset 8192 is the start of the third page. The first page, with the file header
             // and the schema, stays intact, so the file still looks like a database. 300 rows of
             // over 200 bytes fill far more than three pages, so the garbage lands inside the
             // file. Depending on where the damage is noticed, either of the two messages is
             // right.
             f.seekp(4096 * 2);
             const std::string garbage(4096, '\xA5');
             f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
         },
         {"Backup file is corrupted (quick_check: ", "Failed to inspect backup file: "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = crafted / (std::string(c.name) + ".db");
        c.make(file);
        std::string error;
        EXPECT_FALSE(db->restoreDatabaseFromFile(file.string(), error));
        bool expected = false;
        // Searching backwards from position 0 can match only at the very beginning, which makes
        // this a prefix test.
        for (const auto& start : c.errorStarts)
            expected = expected || error.rfind(start, 0) == 0;
        EXPECT_TRUE(expected) << error;
        expectLiveUntouched();
        // No ".bak" may exist: a file is refused before the live catalogue is copied aside for
        // replacement.
        EXPECT_FALSE(fs::exists(db->catalogPath() + ".bak"));
    }
}

TEST_F(BackupRestoreTest, NoCopyOfTheLiveCatalogueMeansNoRestore)
{
    std::string error;
    const fs::path backup = backups / "good.db";
    ASSERT_TRUE(db->backupDatabase(backup.string(), error)) << error;
    // The second row tells the live catalogue (2 rows) from the backup (1 row), so the count at
    // the end shows which of them is in place. It is also why expectLiveUntouched, which wants a
    // single row, is not used here.
    ASSERT_TRUE(db->putBatch({makeEntry("/lib/Second.ttf", "Second")}));
    // A folder where the copy should go makes the copy fail.
    fs::create_directories(db->catalogPath() + ".bak");
    EXPECT_FALSE(db->restoreDatabaseFromFile(backup.string(), error));
    EXPECT_EQ(error.rfind("Could not keep a copy of the current database: ", 0), 0u) << error;
    EXPECT_TRUE(db->isInitialized());
    EXPECT_EQ(db->getCatalogFontCount(), 2);
}

TEST_F(BackupRestoreTest, OlderSnapshotsAreUpgraded)
{
    const fs::path old = backups / "old.db";
    // The first document spells the "l" of "Oblique" as a JSON escape, so only a real JSON parser
    // gives the expected style. The second is cut off in the middle, and its row must still
    // arrive, with empty values. The tag table lacks the is_manual column that the restore has to
    // add.
    makeDatabase(old, {kOldFonts,
                       "INSERT INTO fonts (file_path, family_name, metadata_json) VALUES ('/old/Old.ttf', 'Old', "
                       "'{\"styleName\":\"Ob\\u006cique\",\"designer\":\"Old Hand\",\"glyphCount\":12}');",
                       "INSERT INTO fonts (file_path, family_name, metadata_json) VALUES ('/old/Bad.ttf', 'Bad', "
                       "'{\"styleName\":');",
                       "CREATE TABLE font_tags (font_path TEXT NOT NULL, tag_id TEXT NOT NULL, assigned_at "
                       "INTEGER, PRIMARY KEY (font_path, tag_id));"});
    std::string error;
    ASSERT_TRUE(db->restoreDatabaseFromFile(old.string(), error)) << error;
    // Both rows carry classification -1 and an empty casing, which is why each ends in a comma. A
    // NULL in one of the fields would make the whole joined text NULL and drop that row from the
    // result, so this also proves that the new columns are filled.
    EXPECT_EQ(scalar("SELECT group_concat(family_name || ',' || classification || ',' || casing) FROM fonts;"),
              "Old,-1,,Bad,-1,");
    // Its documents' members come into the columns as the migration puts them.
    EXPECT_EQ(scalar("SELECT style_name || ',' || designer || ',' || glyph_count FROM fonts WHERE family_name = "
                     "'Old';"),
              "Oblique,Old Hand,12");
    EXPECT_EQ(db->getFontsByNames({"Old"}).front().designer, "Old Hand");
    EXPECT_EQ(db->getFontsByNames({"Bad"}).front().styleName, "");
    EXPECT_EQ(count("PRAGMA user_version;"), kQueriedColumnsVersion);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_table_info('font_tags') WHERE name = 'is_manual';"), 1);
    // Writing a tag shows that the upgraded table can be used, beyond having the right columns.
    EXPECT_TRUE(db->assignFontTag("/old/Old.ttf", "t", true));
}

TEST_F(BackupRestoreTest, OrganisationSnapshotTravelsWithTheBackup)
{
    std::vector<OrganisationSnapshot> restored;
    // The first hook supplies the organisation when a backup is made, the second receives it on a
    // restore. Collecting into a vector counts the calls as well as keeping the values.
    db->setOrganisationSnapshotHooks(
        {[] { return OrganisationSnapshot{R"([{"id":"c1"}])", R"(["/f.ttf"])", "[]", R"({"scanSubfolders":true})"}; },
         [&](const OrganisationSnapshot& s) { restored.push_back(s); }});
    std::string error;
    const fs::path withSnapshot = backups / "with.db";
    ASSERT_TRUE(db->backupDatabase(withSnapshot.string(), error)) << error;
    ASSERT_TRUE(db->restoreDatabaseFromFile(withSnapshot.string(), error)) << error;
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].collections, R"([{"id":"c1"}])");
    EXPECT_EQ(restored[0].favorites, R"(["/f.ttf"])");
    EXPECT_EQ(restored[0].syncedFolders, "[]");
    EXPECT_EQ(restored[0].settings, R"({"scanSubfolders":true})");

    // A snapshot without the four keys leaves the organisation alone.
    const fs::path without = backups / "without.db";
    // This file has just a fonts table and hence none of the keys. The size of 1 checked after the
    // restore is the entry of the first one, so the receiving hook was not called again.
    makeDatabase(without, {kOldFonts});
    ASSERT_TRUE(db->restoreDatabaseFromFile(without.string(), error)) << error;
    EXPECT_EQ(restored.size(), 1u);
}

}  // namespace
}  // namespace Kernova::Test

namespace Kernova::Test {
namespace {

using RestoreSources = BackupRestoreTest;

TEST_F(RestoreSources, FilesOfTheLiveDataFolderAreRefusedAndKept)
{
    // Rows still in the log of the live catalogue.
    ASSERT_TRUE(db->putBatch({makeEntry("/lib/InLog.ttf", "InLog")}));
    const std::string catalog = db->catalogPath();
    // Both links lie outside the data folder but lead to the live file. Comparing folders or path
    // texts would miss them, the hard link above all, since resolving it gives no other path.
    const fs::path symlink = backups / "link.db";
    fs::create_symlink(catalog, symlink);
    const fs::path hardLink = backups / "hard.db";
    fs::create_hard_link(catalog, hardLink);
    const fs::path working = dir / "font_cache.db.restore";  // the old restore's own working name
    std::ofstream(working) << "the user's own file";

    // The last source is the live catalogue's write-ahead log, a companion file and not a database
    // of its own; it must be refused for where it belongs, with the same message as the others.
    for (const fs::path& source : {fs::path(catalog), symlink, hardLink, working, dir / "font_cache.db-wal"}) {
        SCOPED_TRACE(source.string());
        std::string error;
        EXPECT_FALSE(db->restoreDatabaseFromFile(source.string(), error));
        EXPECT_EQ(error.rfind("Selected file belongs to Kernova's live data folder (", 0), 0u) << error;
        // The two rows are "Live" from the set-up and "InLog" from above.
        EXPECT_EQ(db->getCatalogFontCount(), 2);
        EXPECT_TRUE(db->isInitialized());
    }
    // A refused restore must neither overwrite nor clean up a file that happens to have its
    // working name.
    std::ifstream in(working);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the user's own file");
}

// Files whose own schema would break the catalogue once adopted: each is
// restored into our schema, so writing afterwards works.
TEST_F(RestoreSources, TheFilesSchemaIsNeverAdopted)
{
    // The size of 10 satisfies the CHECK (file_size < 100) of the first case, so the row can be
    // stored there; the constraint would only bite on later, larger files.
    const std::string row =
        "INSERT INTO fonts (file_path, family_name, file_size, metadata_json) VALUES ('/old/Old.ttf', 'Old', 10, "
        "'{}');";
    struct Case {
        const char* name;
        std::vector<std::string> statements;
    };
    // Each schema is readable but would get in the way of later writes if it were kept. The strict
    // table would reject an integer as last_write_time, and the unique index would reject two
    // families that differ only in case. The integer key case has no row, because SQLite refuses a
    // text path in an INTEGER PRIMARY KEY.
    const std::vector<Case> cases = {
        {"check constraint",
         {"CREATE TABLE fonts (file_path TEXT PRIMARY KEY, family_name TEXT, postscript_name TEXT, format TEXT, "
          "is_variable INTEGER, is_color INTEGER, file_size INTEGER CHECK (file_size < 100), last_write_time "
          "INTEGER, metadata_json TEXT);",
          row}},
        {"extra column that must be filled",
         {"CREATE TABLE fonts (file_path TEXT PRIMARY KEY, family_name TEXT, postscript_name TEXT, format TEXT, "
          "is_variable INTEGER, is_color INTEGER, file_size INTEGER, last_write_time INTEGER, metadata_json TEXT, "
          "extra TEXT NOT NULL DEFAULT 'x');",
          row, "CREATE TABLE app_config (key TEXT PRIMARY KEY, value_json TEXT, needed TEXT NOT NULL DEFAULT 'y');"}},
        {"strict table of other types",
         {"CREATE TABLE fonts (file_path TEXT PRIMARY KEY, family_name TEXT, postscript_name TEXT, format TEXT, "
          "is_variable ANY, is_color ANY, file_size INTEGER, last_write_time BLOB, metadata_json TEXT) STRICT;",
          row}},
        {"unique families",
         {std::string(kOldFonts), "CREATE UNIQUE INDEX one_each ON fonts(lower(family_name));", row}},
        {"integer key",
         {"CREATE TABLE fonts (file_path INTEGER PRIMARY KEY, family_name TEXT, postscript_name TEXT, format TEXT, "
          "is_variable INTEGER, is_color INTEGER, file_size INTEGER, last_write_time INTEGER, metadata_json "
          "TEXT);"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = backups / (std::string(c.name) + ".db");
        makeDatabase(file, c.statements);
        std::string error;
        ASSERT_TRUE(db->restoreDatabaseFromFile(file.string(), error)) << error;
        // The number is read and not fixed, since it differs between the cases: 0 for the integer
        // key, 1 for the others.
        const int64_t restored = db->getCatalogFontCount();
        // "Same" and "SAME" are equal once lower-cased, so this batch would fail if the file's
        // unique index had come along.
        EXPECT_TRUE(db->putBatch({makeEntry("/new/a.ttf", "Same"), makeEntry("/new/b.ttf", "SAME")}));
        EXPECT_EQ(db->getCatalogFontCount(), restored + 2);
        // The second case brings an app_config with an extra mandatory column; saving a setting
        // shows that this table was not adopted either.
        EXPECT_TRUE(db->saveAppConfig("setting", "on"));
        EXPECT_EQ(db->getAppConfig("setting"), "on");
        EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name = 'one_each';"), 0);
    }
}

// A snapshot of the current layout has its font table copied as stored;
// every check of a row-by-row import still holds for it.
TEST_F(BackupRestoreTest, ACurrentSnapshotIsCheckedAsAnyOther)
{
    CachedFontEntry designed = makeEntry("/lib/Designed.ttf", "Designed");
    designed.info.designer = "Ada Designer";
    ASSERT_TRUE(db->putBatch({designed}));
    const char* const indexes =
        "SELECT group_concat(name || ':' || sql, ';') FROM (SELECT name, sql FROM sqlite_master "
        "WHERE type = 'index' AND sql IS NOT NULL ORDER BY name);";
    // Taken from the live catalogue before any restore, this is what every accepted case must
    // reproduce, including the one that adds an index.
    const std::string indexesBefore = scalar(indexes);
    const fs::path current = backups / "current.db";
    std::string error;
    ASSERT_TRUE(db->backupDatabase(current.string(), error)) << error;
    struct Case {
        const char* name;
        std::string change;  // run on a copy of the snapshot
        const char* refusal;  // empty: restored
    };
    // The type case relies on SQLite keeping the text "large" in an INTEGER column when it cannot
    // be converted. The length case uses 5000 bytes against a limit of 4096, and the message must
    // give the actual length. The extra index is no reason to refuse: it is just left behind.
    const std::vector<Case> cases = {
        {"as written", "", ""},
        {"a value of another kind", "UPDATE fonts SET file_size = 'large';",
         "Selected file is not a valid Kernova database (column fonts.file_size holds a value of another type)."},
        {"a text longer than any catalogue holds",
         "UPDATE fonts SET family_name = '" + std::string(5000, 'h') + "' WHERE file_path = '/lib/Live.ttf';",
         "Selected file is not a valid Kernova database (column fonts.family_name holds a text of 5000 bytes, "
         "longer than any catalogue holds)."},
        {"an index of its own", "CREATE UNIQUE INDEX one_each ON fonts(lower(family_name));", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = backups / (std::string(c.name) + ".db");
        // Each case alters a fresh copy, so a change never reaches the shared snapshot or the next
        // case.
        fs::copy_file(current, file, fs::copy_options::overwrite_existing);
        if (!c.change.empty())
            makeDatabase(file, {c.change});
        // An accepted case leaves restored and newly added rows behind. Going back to the single
        // "Live" row makes expectLiveUntouched valid for a refusal, and makes a count of 2 proof
        // of a restore.
        ASSERT_TRUE(db->resetDatabase(error)) << error;
        ASSERT_TRUE(db->putBatch({makeEntry("/lib/Live.ttf", "Live")}));
        const bool restored = db->restoreDatabaseFromFile(file.string(), error);
        if (*c.refusal != '\0') {
            EXPECT_FALSE(restored);
            EXPECT_EQ(error, c.refusal);
            expectLiveUntouched();
            continue;
        }
        ASSERT_TRUE(restored) << error;
        // Equal lists mean two things: our own indexes were built again, and one_each did not come
        // in with the file.
        EXPECT_EQ(scalar(indexes), indexesBefore);
        EXPECT_EQ(db->getCatalogFontCount(), 2);
        EXPECT_EQ(db->getFontsByNames({"Designed"}).front().designer, "Ada Designer");
        EXPECT_TRUE(db->putBatch({makeEntry("/new/a.ttf", "Same"), makeEntry("/new/b.ttf", "SAME")}));
    }
}

TEST_F(RestoreSources, ValuesOfAnotherTypeRefuseTheFile)
{
    const fs::path file = backups / "typed.db";
    // The same bad value as in the current layout above, this time in the old nine-column one, so
    // that both ways of importing are held to the same check and message.
    makeDatabase(file, {kOldFonts, "INSERT INTO fonts (file_path, file_size) VALUES ('/a.ttf', 'large');"});
    std::string error;
    EXPECT_FALSE(db->restoreDatabaseFromFile(file.string(), error));
    EXPECT_EQ(error, "Selected file is not a valid Kernova database (column fonts.file_size holds a value of another "
                     "type).");
    expectLiveUntouched();
}

TEST_F(RestoreSources, RowsInTheBackupsLogAreRestoredWithoutTouchingIt)
{
    const fs::path file = backups / "logged.db";
    // The handle stays open until the files are copied. When the last connection closes, SQLite
    // moves the log into the database and deletes it, and then there would be nothing left to
    // test. Switching off automatic checkpoints keeps the rows in the log until then.
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &h), SQLITE_OK);
    for (const char* sql : {"PRAGMA journal_mode = WAL;", "PRAGMA wal_autocheckpoint = 0;", kOldFonts,
                            "INSERT INTO fonts (file_path, family_name) VALUES ('/w/Logged.ttf', 'Logged');"})
        ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    // A copy taken while the writer is open: every row is still in the log.
    const fs::path copy = backups / "copy.db";
    fs::copy_file(file, copy);
    // SQLite finds a log by its name, the database's name plus "-wal", so the copy's log has to be
    // renamed along with it.
    fs::copy_file(file.string() + "-wal", copy.string() + "-wal");
    // Closing affects only the original pair; the copied log keeps its rows.
    sqlite3_close(h);
    const auto logSize = fs::file_size(copy.string() + "-wal");
    ASSERT_GT(logSize, 0u);

    std::string error;
    ASSERT_TRUE(db->restoreDatabaseFromFile(copy.string(), error)) << error;
    // The row exists only in the log, so finding it proves that the log was read and not just the
    // main file.
    EXPECT_EQ(scalar("SELECT group_concat(family_name) FROM fonts;"), "Logged");
    EXPECT_EQ(fs::file_size(copy.string() + "-wal"), logSize);
    // SQLite normally creates a "-shm" file beside a database in WAL mode when it opens it. Its
    // absence, together with the unchanged log size, shows that the restore left the backup's
    // folder as it was.
    EXPECT_FALSE(fs::exists(copy.string() + "-shm"));
}

}  // namespace
}  // namespace Kernova::Test

namespace Kernova::Test {
namespace {

using RestoreCaps = BackupRestoreTest;

// Every imported text has a length no real catalogue reaches; a longer one
// refuses the file and the live catalogue stays as it was.
TEST_F(RestoreCaps, TextsLongerThanAnyCatalogueHoldsRefuseTheFile)
{
    struct Case {
        const char* name;
        std::string statement;
        // The refusal must name this column. The comparison stops before the byte count, so the
        // cases need not state their lengths.
        const char* column;
    };
    // One byte over the limit of 4096 for names; the last part of this test shows that 4096 itself
    // is accepted.
    const std::string longName(4097, 'x');
    // Valid JSON of 1 MiB plus 13 bytes of wrapping, so its length is the only thing wrong with
    // it. The path case works alike: the slash and 16384 letters make 16385 bytes.
    const std::string longDocument = "{\"notes\": \"" + std::string(1024 * 1024, 'y') + "\"}";
    const std::vector<Case> cases = {
        {"family name", "INSERT INTO fonts (file_path, family_name) VALUES ('/a.ttf', '" + longName + "');",
         "fonts.family_name"},
        {"path", "INSERT INTO fonts (file_path) VALUES ('/" + std::string(16 * 1024, 'p') + "');", "fonts.file_path"},
        {"metadata", "INSERT INTO fonts (file_path, metadata_json) VALUES ('/a.ttf', '" + longDocument + "');",
         "fonts.metadata_json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = backups / (std::string(c.name) + ".db");
        makeDatabase(file, {kOldFonts, c.statement});
        std::string error;
        EXPECT_FALSE(db->restoreDatabaseFromFile(file.string(), error));
        EXPECT_EQ(error.rfind(std::string("Selected file is not a valid Kernova database (column ") + c.column
                                  + " holds a text of ",
                              0),
                  0u)
            << error;
        // Every refusal is followed by this check, so a file refused for one over-long text must
        // not have left any of its rows in the catalogue.
        expectLiveUntouched();
    }
    // At the limit the file is taken.
    const fs::path edge = backups / "edge.db";
    makeDatabase(edge, {kOldFonts, "INSERT INTO fonts (file_path, family_name) VALUES ('/a.ttf', '"
                                       + std::string(4096, 'z') + "');"});
    std::string error;
    EXPECT_TRUE(db->restoreDatabaseFromFile(edge.string(), error)) << error;
}

// A catalogue written by hand (or by an older version) with an unbounded
// name hands the list only a bounded one.
TEST_F(RestoreCaps, TheCatalogueLoadCutsUnboundedTexts)
{
    ASSERT_TRUE(db->putBatch({makeEntry("/lib/Huge.ttf", "Huge")}));
    // The name is written straight through the SQLite handle, so nothing putBatch might do to a
    // text can shorten it and 65536 bytes really are stored.
    ASSERT_EQ(sqlite3_exec(db->catalogueHandle(),
                           ("UPDATE fonts SET family_name = '" + std::string(64 * 1024, 'h')
                            + "' WHERE file_path = '/lib/Huge.ttf';")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::vector<DbFontRecord> rows;
    ASSERT_TRUE(db->getFastCatalogSummary(-1, 0, rows));
    // The over-long row must be cut, not skipped: both it and "Live" have to be in the list.
    // Without this check, an empty result would pass the loop below.
    ASSERT_EQ(rows.size(), 2u);
    for (const DbFontRecord& row : rows)
        EXPECT_LE(row.familyName.size(), 4096u) << row.filePath;
}

}  // namespace
}  // namespace Kernova::Test
