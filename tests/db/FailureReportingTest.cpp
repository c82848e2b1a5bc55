// Failures of the store reach the caller, and a failed operation leaves the
// catalogue as it was.
#include "DbTestSupport.h"

#include <functional>

namespace Kernova::Test {
namespace {

using FailureReporting = DbTest;

// An ASSERT failure in here returns from this helper alone, so the calling test goes on with the
// failure recorded.
void run(sqlite3* handle, const std::string& sql)
{
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
}

// Returns the first row of the check, which is "ok" for a sound file. If the check cannot be
// prepared or stepped the result stays empty, so a comparison with "ok" fails too.
std::string integrity(sqlite3* handle)
{
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(handle, "PRAGMA integrity_check;", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // Finalizing a null statement is a no-op, so this also serves a failed prepare.
    sqlite3_finalize(st);
    return out;
}

// Makes the migration fail halfway and checks that neither its row changes nor its flag remain,
// then lets it succeed. Opening must still work in between: the failure is reported through
// startupNotice(), not as a failed initialize().
TEST_F(FailureReporting, AFailedMigrationKeepsItsFlagUnsetAndChangesNothing)
{
    // A catalogue from before the flag migration: one row for each of its
    // two updates.
    ASSERT_TRUE(db->putBatch({makeEntry("/x/windows/fonts/a.ttf", "A"), makeEntry("/x/color/b.ttf", "B")}));
    // Clearing the columns and the flag makes the next open treat this catalogue as unmigrated.
    // The migration sets is_system on the first path and is_color on the second, as the last two
    // checks of the test show.
    run(db->catalogueHandle(), "UPDATE fonts SET is_system = 0, is_color = 0;");
    run(db->catalogueHandle(), "DELETE FROM app_config WHERE key = 'schema_flags_migrated_v1';");
    // The second update is refused after the first one took effect.
    run(db->catalogueHandle(), "CREATE TRIGGER refuse BEFORE UPDATE OF is_color ON fonts BEGIN SELECT "
                               "RAISE(ABORT, 'refused'); END;");
    // The trigger is stored in the database file, so it is still in force when the folder is
    // opened again.
    db.reset();

    db = std::make_unique<FontDatabase>(dir);
    ASSERT_TRUE(db->initialize()) << db->openError();
    EXPECT_NE(db->startupNotice().find("schema_flags_migrated_v1"), std::string::npos) << db->startupNotice();
    std::optional<std::string> flag;
    ASSERT_TRUE(db->getAppConfig("schema_flags_migrated_v1", flag));
    EXPECT_FALSE(flag.has_value());
    // RAISE(ABORT) undoes the refused statement alone. For the earlier is_system update to be gone
    // as well, the migration must have rolled back both updates together.
    EXPECT_EQ(count("SELECT count(*) FROM fonts WHERE is_system = 1 OR is_color = 1;"), 0);
    EXPECT_EQ(integrity(db->catalogueHandle()), "ok");

    // Once the cause is gone, the next start completes it.
    run(db->catalogueHandle(), "DROP TRIGGER refuse;");
    reopen();
    EXPECT_EQ(db->startupNotice(), "");
    EXPECT_EQ(db->getAppConfig("schema_flags_migrated_v1"), "1");
    EXPECT_EQ(count("SELECT is_system FROM fonts WHERE file_path = '/x/windows/fonts/a.ttf';"), 1);
    EXPECT_EQ(count("SELECT is_color FROM fonts WHERE file_path = '/x/color/b.ttf';"), 1);
}

// Breaks one read at a time by renaming its table away, and expects a reported failure rather than
// an answer that looks like missing data. Renaming keeps the rows, so the same read must succeed
// once the name is restored.
TEST_F(FailureReporting, ReadsTellFailedFromAbsent)
{
    ASSERT_TRUE(db->saveAppConfig("present", "v"));
    ASSERT_TRUE(db->putBatch({makeEntry("/r/a.ttf", "A")}));
    std::optional<std::string> value;
    ASSERT_TRUE(db->getAppConfig("present", value));
    EXPECT_EQ(value, "v");
    // value still holds "v" from the read before, so this shows that an absent key clears the
    // output while the call succeeds.
    ASSERT_TRUE(db->getAppConfig("absent", value));
    EXPECT_FALSE(value.has_value());
    std::unordered_map<std::string, GlyphFingerprint> prints;
    EXPECT_TRUE(db->getFeaturesForCodePoint(65, prints));  // nothing stored: found nothing, no failure
    EXPECT_EQ(db->getCatalogFontCount(), 1);

    // failed returns true if the read reported its failure in the expected way. The loop calls it
    // in both states, so it must return false on the mended table.
    struct Case {
        const char* name;
        bool fingerprintStore;
        const char* breakSql;  // makes the read fail
        const char* mendSql;
        std::function<bool(FontDatabase&)> failed;
    };
    const std::vector<Case> cases = {
        {"config value", false, "ALTER TABLE app_config RENAME TO kept;", "ALTER TABLE kept RENAME TO app_config;",
         [](FontDatabase& d) {
             std::optional<std::string> v;
             return !d.getAppConfig("present", v) && !v.has_value();
         }},
        {"font count", false, "ALTER TABLE fonts RENAME TO kept;", "ALTER TABLE kept RENAME TO fonts;",
         [](FontDatabase& d) { return d.getCatalogFontCount() == -1; }},
        {"fingerprints of a character", true, "ALTER TABLE font_fingerprints RENAME TO kept;",
         "ALTER TABLE kept RENAME TO font_fingerprints;",
         [](FontDatabase& d) {
             std::unordered_map<std::string, GlyphFingerprint> out;
             return !d.getFeaturesForCodePoint(65, out);
         }},
        {"folder count", false, "ALTER TABLE fonts RENAME TO kept;", "ALTER TABLE kept RENAME TO fonts;",
         [](FontDatabase& d) { return !d.syncFolderFontCount("/r"); }},
        // The catalogue's row reads: a failure never reads as an empty catalogue.
        {"catalogue rows", false, "ALTER TABLE fonts RENAME TO kept;", "ALTER TABLE kept RENAME TO fonts;",
         [](FontDatabase& d) {
             // The vector starts with one element, so the check also shows that a failed read
             // empties what the caller passed in. The next two cases do the same.
             std::vector<DbFontRecord> rows{DbFontRecord{}};
             return !d.getFastCatalogSummary(0, 0, rows) && rows.empty();
         }},
        {"identity rows", false, "ALTER TABLE fonts RENAME TO kept;", "ALTER TABLE kept RENAME TO fonts;",
         [](FontDatabase& d) {
             std::vector<FontIdentity> rows{FontIdentity{}};
             return !d.getFontIdentities(rows) && rows.empty();
         }},
        {"matchable rows", false, "ALTER TABLE fonts RENAME TO kept;", "ALTER TABLE kept RENAME TO fonts;",
         [](FontDatabase& d) {
             std::vector<FontInfo> rows{FontInfo{}};
             return !d.getMatchableFonts(rows) && rows.empty();
         }},
        {"filtered rows", false, "ALTER TABLE fonts RENAME TO kept;", "ALTER TABLE kept RENAME TO fonts;",
         [](FontDatabase& d) {
             std::vector<DbFontRecord> rows;
             return !d.getFontsFiltered(SqlCondition{}, "A", rows);
         }},
        {"family names", false, "ALTER TABLE fonts RENAME TO kept;", "ALTER TABLE kept RENAME TO fonts;",
         [](FontDatabase& d) {
             std::vector<std::string> names;
             return !d.getUniqueFontNames(10, 0, "", SqlCondition{}, names);
         }},
        {"all paths", false, "ALTER TABLE fonts RENAME TO kept;", "ALTER TABLE kept RENAME TO fonts;",
         [](FontDatabase& d) {
             std::vector<std::string> paths;
             return !d.getAllFontPaths(paths);
         }},
    };
    for (const Case& c : cases) {
        sqlite3* handle = c.fingerprintStore ? db->fingerprintHandle() : db->catalogueHandle();
        run(handle, c.breakSql);
        EXPECT_TRUE(c.failed(*db)) << c.name;
        run(handle, c.mendSql);
        // Running the same check after mending shows that the failure came from the missing table
        // and did not stick to the connection.
        EXPECT_FALSE(c.failed(*db)) << c.name;
    }
    EXPECT_EQ(db->getAppConfig("present"), "v");
    EXPECT_EQ(db->getCatalogFontCount(), 1);
}

// Refuses one write at a time with a trigger, then repeats the same write without it. The refused
// call must return false and leave the stored data as it was; the repeated one must succeed.
TEST_F(FailureReporting, RefusedWritesAndBatchesFailWhole)
{
    ASSERT_TRUE(db->putBatch({makeEntry("/w/a.ttf", "A"), makeEntry("/w/b.ttf", "B"), makeEntry("/w/c.ttf", "C")}));
    ASSERT_TRUE(db->saveAppConfig("key", "old"));
    // The folder's count of 3 is what a refused change of 2 must leave in place.
    ASSERT_TRUE(db->saveFolderState("/w", "w", "", 3));
    ASSERT_TRUE(db->markFingerprintIndexed("/w/a.ttf"));

    struct Case {
        const char* name;
        bool fingerprintStore;
        const char* trigger;  // refuses the write
        std::function<bool(FontDatabase&)> write;
        const char* unchangedQuery;  // its answer must be the same before and after
    };
    const std::vector<Case> cases = {
        {"config value", false,
         "CREATE TRIGGER refuse BEFORE INSERT ON app_config BEGIN SELECT RAISE(ABORT, 'refused'); END;",
         [](FontDatabase& d) { return d.saveAppConfig("key", "new"); },
         "SELECT value_json FROM app_config WHERE key = 'key';"},
        {"folder count", false,
         "CREATE TRIGGER refuse BEFORE UPDATE ON folder_state BEGIN SELECT RAISE(ABORT, 'refused'); END;",
         [](FontDatabase& d) { return d.updateFolderFontCount("/w", 2); },
         "SELECT font_count FROM folder_state;"},
        {"fingerprint mark", true,
         "CREATE TRIGGER refuse BEFORE INSERT ON fp_paths BEGIN SELECT RAISE(ABORT, 'refused'); END;",
         [](FontDatabase& d) { return d.markFingerprintIndexed("/w/b.ttf"); }, "SELECT count(*) FROM fp_paths;"},
        // Batches: the refused last row takes the rows before it back.
        {"removal batch", false,
         "CREATE TRIGGER refuse BEFORE DELETE ON fonts WHEN OLD.file_path = '/w/c.ttf' BEGIN SELECT "
         "RAISE(ABORT, 'refused'); END;",
         [](FontDatabase& d) { return d.removePaths({"/w/a.ttf", "/w/b.ttf", "/w/c.ttf"}); },
         "SELECT group_concat(file_path) FROM (SELECT file_path FROM fonts ORDER BY 1);"},
        {"relink batch", false,
         "CREATE TRIGGER refuse BEFORE INSERT ON pending_sync_relink WHEN NEW.target_id = 'bad' BEGIN SELECT "
         "RAISE(ABORT, 'refused'); END;",
         [](FontDatabase& d) {
             // The first row is accepted and the second, with target "bad", is refused. The table
             // starts empty, so the count must be 0 again: 1 would mean the first row was kept.
             return d.savePendingRelinksBatch({{"A-Regular", "A", "Regular", "collection", "good", 1},
                                               {"B-Regular", "B", "Regular", "collection", "bad", 1}});
         },
         "SELECT count(*) FROM pending_sync_relink;"},
    };
    for (const Case& c : cases) {
        sqlite3* handle = c.fingerprintStore ? db->fingerprintHandle() : db->catalogueHandle();
        // Read afresh for each case, because the successful repeat of an earlier case changes the
        // data.
        const std::string before = scalar(c.unchangedQuery, handle);
        run(handle, c.trigger);
        EXPECT_FALSE(c.write(*db)) << c.name;
        EXPECT_EQ(scalar(c.unchangedQuery, handle), before) << c.name;
        EXPECT_EQ(integrity(handle), "ok") << c.name;
        // The trigger must go before the write is repeated and before another case creates one of
        // the same name.
        run(handle, "DROP TRIGGER refuse;");
        EXPECT_TRUE(c.write(*db)) << c.name;  // no transaction was left open
    }
}

}  // namespace
}  // namespace Kernova::Test

namespace Kernova::Test {
namespace {

// An older catalogue lacks a column that cannot be added (its table is at
// SQLite's column limit): the open fails and says why, instead of going on
// without the column. A column that exists is simply left alone.
TEST(ColumnAdditions, ARealFailureIsNotTakenForAnExistingColumn)
{
    const auto dir = makeTempDir("columns");
    {
        // The first open creates a complete catalogue. The scope closes this connection before
        // another one rebuilds the table.
        FontDatabase db(dir);
        ASSERT_TRUE(db.initialize());
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "font_cache.db").c_str(), &other), SQLITE_OK);
    std::string columns =
        "file_path TEXT PRIMARY KEY, family_name TEXT, postscript_name TEXT, format TEXT, is_variable INTEGER, "
        "is_color INTEGER, file_size INTEGER, last_write_time INTEGER, casing TEXT, metadata_json TEXT, "
        "classification INTEGER, prop_weight INTEGER, prop_width INTEGER, prop_xheight INTEGER, prop_contrast "
        "INTEGER, prop_case INTEGER, is_monospace INTEGER, category_conf REAL, category_source INTEGER, is_system "
        "INTEGER";
    // The list above names 20 columns and the loop adds extra20 to extra1999, 1980 more. That
    // makes 2000, so adding a single further column is refused.
    for (int i = 20; i < 2000; ++i)  // 2000 columns: SQLite's limit
        columns += ", extra" + std::to_string(i);
    run(other, "DROP TABLE fonts; CREATE TABLE fonts (" + columns + ");");
    sqlite3_close(other);

    FontDatabase db(dir);
    EXPECT_FALSE(db.initialize());
    // The text is SQLite's own, so the cause must reach openError() and not be replaced by a
    // general message.
    EXPECT_NE(db.openError().find("too many columns"), std::string::npos) << db.openError();
}

}  // namespace
}  // namespace Kernova::Test
