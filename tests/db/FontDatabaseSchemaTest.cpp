/*
 * Opens the font catalogue from different starting states and checks what initialisation leaves
 * behind: the schema of a fresh folder, an unchanged schema after a second start, and one-shot
 * migrations that a stored flag turns off. The fixture tests write state through `db`, reset a
 * flag in app_config, call reopen() and read the result back, partly through raw SQL. The
 * FontDatabaseOpening tests prepare the folder first, because the legacy table, the legacy JSON
 * cache or the configured location has to exist before initialize() runs.
 */
#include "DbTestSupport.h"
#include "fontfile/LicenseClassifier.h"

#include <fstream>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;

// Gives the column names in the order the table declares them; a table that does not exist gives
// an empty list. The name is spliced into the SQL text, so pass plain table names without quotes.
std::vector<std::string> columnsOf(sqlite3* h, const std::string& table)
{
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    // If preparing fails, `st` stays null: stepping it then returns an error code instead of
    // SQLITE_ROW, the loop does not run, and finalising a null statement does nothing.
    sqlite3_prepare_v2(h, ("SELECT name FROM pragma_table_info('" + table + "');").c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// Every table and index of the catalogue with its stored definition.
std::string schemaText(sqlite3* h)
{
    std::string out;
    sqlite3_stmt* st = nullptr;
    // SQLite keeps no SQL text for the indexes it creates itself for keys, and building a
    // std::string from that null would be undefined, hence the COALESCE. The sort makes two
    // schemas comparable whatever order their objects were created in.
    sqlite3_prepare_v2(h, "SELECT type, name, COALESCE(sql, '') FROM sqlite_master ORDER BY type, name;", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < 3; ++i)
            out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))) + "|";
    sqlite3_finalize(st);
    return out;
}

using FontDatabaseSchema = DbTest;

TEST_F(FontDatabaseSchema, FreshFolderGetsBothDatabasesWithTheFullSchema)
{
    EXPECT_TRUE(fs::exists(dir / "font_cache.db"));
    EXPECT_TRUE(fs::exists(dir / "visual_fingerprints.db"));
    // Comparing vectors checks the order as well as the names, so a column that is added, dropped
    // or moved makes this fail.
    EXPECT_EQ(columnsOf(db->catalogueHandle(), "fonts"),
              (std::vector<std::string>{"file_path", "family_name", "postscript_name", "format", "is_variable",
                                        "is_color", "file_size", "last_write_time", "casing", "metadata_json",
                                        "classification", "prop_weight", "prop_width", "prop_xheight",
                                        "prop_contrast", "prop_case", "is_monospace", "category_conf",
                                        "category_source", "is_system", "is_protected", "classifier_version",
                                        "style_name", "full_name", "version", "primary_script", "scripts",
                                        "license", "license_category", "source", "foundry", "vendor", "designer",
                                        "glyph_count"}));
    EXPECT_EQ(count("PRAGMA user_version;"), kQueriedColumnsVersion);
    // Each name is looked up on its own and streamed into the message, so a failure tells which
    // table is absent.
    for (const char* table : {"app_config", "folder_state", "operation_reports", "font_notes", "font_usage",
                              "metadata_autocomplete", "tags", "font_tags", "pending_sync_relink"})
        EXPECT_EQ(count(std::string("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='") + table +
                        "';"),
                  1)
            << table;
    for (const char* index :
         {"idx_fonts_family", "idx_fonts_family_nocase", "idx_fonts_var_fam", "idx_fonts_col_fam",
          "idx_fonts_class_fam", "idx_fonts_fmt_fam", "idx_fonts_ps", "idx_fonts_lookup", "idx_fonts_classification",
          "idx_fonts_props", "idx_fonts_system", "idx_fonts_system_prot", "idx_folder_state_parent",
          "idx_reports_time", "idx_usage_recent", "idx_usage_most", "idx_meta_auto_count", "idx_tags_parent",
          "idx_font_tags_tag", "idx_font_tags_path", "idx_font_tags_manual", "idx_relink_ps"})
        EXPECT_EQ(count(std::string("SELECT count(*) FROM sqlite_master WHERE type='index' AND name='") + index + "';"),
                  1)
            << index;
    // WAL mode is recorded in the database file itself, so it also holds for connections opened
    // later.
    EXPECT_EQ(scalar("PRAGMA journal_mode;"), "wal");
    EXPECT_EQ(columnsOf(db->catalogueHandle(), "font_tags"),
              (std::vector<std::string>{"font_path", "tag_id", "assigned_at", "is_manual"}));

    // The fingerprints live in a second SQLite file with its own connection, which is why the
    // helpers below are given `fp` explicitly.
    sqlite3* fp = db->fingerprintHandle();
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(columnsOf(fp, "fp_paths"), (std::vector<std::string>{"font_id", "file_path"}));
    EXPECT_EQ(columnsOf(fp, "font_fingerprints"), (std::vector<std::string>{"code_point", "font_id", "bitmask"}));
    // The column list does not tell whether a table has a rowid, so the stored CREATE statement is
    // searched for the clause.
    EXPECT_NE(scalar("SELECT sql FROM sqlite_master WHERE name='font_fingerprints';", fp).find("WITHOUT ROWID"),
              std::string::npos);
    EXPECT_EQ(scalar("PRAGMA journal_mode;", fp), "wal");

    // Every one-shot migration completed on the first start.
    for (const char* flag : {"schema_flags_migrated_v1", "path_slashes_migrated_v1", "system_flags_cleaned_v1",
                             "classifier_version_v1", "licence_gust_open_source_v1"})
        EXPECT_EQ(db->getAppConfig(flag), "1") << flag;
}

TEST_F(FontDatabaseSchema, SecondInitializeChangesNothing)
{
    const std::string before = schemaText(db->catalogueHandle());
    // The two counters complement each other: sqlite3_total_changes counts rows written through
    // this connection, while data_version moves when another connection commits. A table or index
    // added on this handle would escape both, and the schema text compared at the end covers that.
    const int changes = sqlite3_total_changes(db->catalogueHandle());
    const auto dataVersion = scalar("PRAGMA data_version;");
    // Calling initialize() on a database that is already open has to succeed and write no row.
    EXPECT_TRUE(db->initialize());
    EXPECT_EQ(sqlite3_total_changes(db->catalogueHandle()), changes);
    EXPECT_EQ(scalar("PRAGMA data_version;"), dataVersion);

    // A restart over the same files keeps the schema as it was.
    reopen();
    EXPECT_EQ(schemaText(db->catalogueHandle()), before);
}

TEST_F(FontDatabaseSchema, MigrationFlagCountsOnlyWhenExactlyOneOrTrue)
{
    // `stored` is the flag's value before the restart, and `rerun` tells whether the migration is
    // expected to run again because of it.
    struct Case {
        const char* stored;
        bool rerun;
    };
    // The match is exact and case-sensitive: "true" counts as done, while "TRUE" and "yes" are
    // treated like a flag that was never set.
    for (const Case c : {Case{"1", false}, Case{"true", false}, Case{"TRUE", true}, Case{"yes", true}}) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(db->saveAppConfig("system_flags_cleaned_v1", c.stored));
        ASSERT_TRUE(db->putBatch({makeEntry("/f/a.ttf", "A")}));
        // Written after the batch, so that the restart is the only step between this write and the
        // check that looks for the value.
        EXPECT_TRUE(db->saveAppConfig("cached_catalog_stats", "{}"));
        reopen();
        // The clean-up deletes the cached statistics and rewrites its flag.
        EXPECT_EQ(db->getAppConfig("cached_catalog_stats").empty(), c.rerun);
        // A skipped migration leaves the flag as it was, so "true" stays "true" and is not turned
        // into "1"; a repeated one turns "yes" into "1".
        EXPECT_EQ(db->getAppConfig("system_flags_cleaned_v1"), c.rerun ? "1" : c.stored);
    }
}

// A catalogue written before results carried their classifier generation:
// the column is added once, every earlier result counts as of no known
// generation, and a column already there is kept with its values.
TEST_F(FontDatabaseSchema, ClassifierGenerationColumnIsAddedOnce)
{
    ASSERT_TRUE(db->putBatch({makeEntry("/f/a.ttf", "A")}));
    ClassificationUpdate done{{2, 1, 1, 1, 1, 0, false}, "/f/a.ttf", 0.9f, 2};
    done.classifierVersion = 7;
    ASSERT_TRUE(db->updateFontClassificationBatch({done}));
    // The stored generation equals the one asked for, so the font does not count as unclassified.
    EXPECT_EQ(db->getUnclassifiedFontCount(7), 0);

    // Its flag lost: the migration runs again and keeps the column.
    ASSERT_TRUE(db->saveAppConfig("classifier_version_v1", "0"));
    reopen();
    EXPECT_EQ(db->getAppConfig("classifier_version_v1"), "1");
    // The 7 survives the second run, so the migration neither resets nor recreates a column it
    // finds.
    EXPECT_EQ(scalar("SELECT classifier_version FROM fonts WHERE file_path = '/f/a.ttf';"), "7");

    // An older file without the column.
    sqlite3_exec(db->catalogueHandle(), "ALTER TABLE fonts DROP COLUMN classifier_version;", nullptr, nullptr, nullptr);
    // The first restart set the flag back to "1", so it has to be cleared again before the
    // migration will look for the dropped column.
    ASSERT_TRUE(db->saveAppConfig("classifier_version_v1", "0"));
    reopen();
    EXPECT_EQ(db->getAppConfig("classifier_version_v1"), "1");
    EXPECT_EQ(scalar("SELECT classifier_version FROM fonts WHERE file_path = '/f/a.ttf';"), "0");
    // The new column starts at 0, which differs from 7, so the same font is now due for
    // classification again.
    EXPECT_EQ(db->getUnclassifiedFontCount(7), 1);
}

// Fonts stored before the GUST Font License was read as open source get the
// class the classifier now gives them, once, without a rescan.
TEST_F(FontDatabaseSchema, StoredGustFontsBecomeOpenSource)
{
    auto entry = [](const char* path, const char* copyright, const char* source, const char* stored) {
        CachedFontEntry e = makeEntry(path, path);
        e.info.copyright = copyright;
        e.info.source = source;
        e.info.licenseCategory = stored;
        return e;
    };
    const char* gust = "Copyright 2006 B. Jackowski. This work is released under the GUST Font License -- see "
                       "http://tug.org/fonts/licenses/GUST-FONT-LICENSE.txt for details.";
    // The rows cover the licence named in full, the licence known only by its URL, the full
    // licence text on a font whose source decides the class, and a text without the licence. The
    // second is stored as "commercial", so the migration must correct more than "unknown" rows.
    ASSERT_TRUE(db->putBatch({entry("/f/termes.otf", gust, "", "unknown"),
                              entry("/f/url-only.otf", "see http://tug.org/GUST-FONT-LICENSE.txt", "", "commercial"),
                              entry("/f/adobe.otf", gust, "adobe", "commercial"),
                              entry("/f/plain.otf", "Copyright 2014 URW", "", "unknown")}));
    // The first start already set this flag, so it is cleared to make the migration meet the rows
    // just written.
    ASSERT_TRUE(db->saveAppConfig("licence_gust_open_source_v1", "0"));
    reopen();
    // The class's column follows the document.
    const auto classOf = [&](const char* path) {
        const std::string where = std::string(" FROM fonts WHERE file_path = '") + path + "';";
        // The class is held twice, in its own column and inside the JSON document. Changing one
        // alone would let a query and a document read disagree, so both are compared before the
        // value is returned.
        const std::string inColumn = scalar("SELECT license_category" + where);
        EXPECT_EQ(inColumn, scalar("SELECT json_extract(metadata_json, '$.licenseCategory')" + where)) << path;
        return inColumn;
    };
    EXPECT_EQ(classOf("/f/termes.otf"), "opensource");
    EXPECT_EQ(classOf("/f/url-only.otf"), "opensource");
    EXPECT_EQ(classOf("/f/adobe.otf"), "commercial");
    EXPECT_EQ(classOf("/f/plain.otf"), "unknown");
    // The rule the migration applies is the classifier's own.
    EXPECT_EQ(classifyLicenseCategory("", "", gust, false, false, 0), "opensource");
}

TEST_F(FontDatabaseSchema, ConfigurationValues)
{
    // An unknown key and a key stored as empty both read as "", so a caller cannot tell them
    // apart.
    EXPECT_EQ(db->getAppConfig("never"), "");
    EXPECT_TRUE(db->saveAppConfig("k", ""));
    EXPECT_EQ(db->getAppConfig("k"), "");
    EXPECT_TRUE(db->saveAppConfig("k", "one"));
    // Both kinds of quote must come back unchanged, and this second save must overwrite the row
    // rather than add one, which the count below confirms.
    EXPECT_TRUE(db->saveAppConfig("k", "it's \"two\""));
    EXPECT_EQ(db->getAppConfig("k"), "it's \"two\"");
    EXPECT_EQ(count("SELECT count(*) FROM app_config WHERE key = 'k';"), 1);
    db->close();
    // After close() a read gives the same "" as an unknown key, and a write reports failure.
    EXPECT_EQ(db->getAppConfig("k"), "");
    EXPECT_FALSE(db->saveAppConfig("k", "x"));
}

TEST_F(FontDatabaseSchema, PathKeysFollowThePlatformRule)
{
    // On Linux letter case and backslashes are part of the file name.
    EXPECT_EQ(FontDatabase::normalizePath("/Fonts/A.TTF"), "/Fonts/A.TTF");
    // A trailing slash is dropped so that both spellings of a folder share one key; the root below
    // keeps its slash, since dropping it would leave an empty key.
    EXPECT_EQ(FontDatabase::normalizePath("/fonts/sub/"), "/fonts/sub");
    EXPECT_EQ(FontDatabase::normalizePath("/fonts/a\\b.ttf"), "/fonts/a\\b.ttf");
    EXPECT_EQ(FontDatabase::normalizePath("/"), "/");
}

TEST(FontDatabaseOpening, ConfiguredStorageLocationHoldsTheDatabases)
{
    const fs::path chosen = makeTempDir("chosen");
    const fs::path cfg = fs::path(FontDatabase::getDefaultDataDirectory()) / "storage_location.cfg";
    // The temporary stream is destroyed at the end of the statement, so the file is complete
    // before the database reads it. The blanks and the CR LF around the path must be trimmed, or
    // the folder would not be found.
    std::ofstream(cfg, std::ios::binary) << "  " << chosen.string() << " \r\n";
    {
        FontDatabase db;  // no folder given: follows the storage location
        ASSERT_TRUE(db.initialize());
        EXPECT_EQ(db.catalogPath(), (chosen / "font_cache.db").string());
    }
    // The default data directory is outside this test's own folder, so the file is removed to keep
    // later databases opened without a folder from following it.
    fs::remove(cfg);
    EXPECT_TRUE(fs::exists(chosen / "font_cache.db"));
}

TEST(FontDatabaseOpening, LegacyFingerprintTableIsMovedOutAndDropped)
{
    const fs::path dir = makeTempDir("legacyfp");
    {
        // A plain connection builds the old layout before FontDatabase sees the file, and is
        // closed so that it holds no lock during the migration.
        sqlite3* h = nullptr;
        sqlite3_open((dir / "font_cache.db").c_str(), &h);
        sqlite3_exec(h,
                     "CREATE TABLE font_fingerprints (file_path TEXT, code_point INTEGER, bitmask BLOB, created_at "
                     "INTEGER);"
                     "CREATE INDEX idx_fingerprint_cp ON font_fingerprints(code_point);"
                     "INSERT INTO font_fingerprints VALUES ('/a.ttf', 65, x'00', 1);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    FontDatabase db(dir);
    ASSERT_TRUE(db.initialize());
    sqlite3_stmt* st = nullptr;
    // The pattern matches the old table and its index idx_fingerprint_cp alike, so a count of 0
    // shows that both are gone from the catalogue.
    sqlite3_prepare_v2(db.catalogueHandle(), "SELECT count(*) FROM sqlite_master WHERE name LIKE '%fingerprint%';", -1,
                       &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    EXPECT_EQ(db.getFingerprintIndexedCount(), 0);  // the store starts empty in the compact layout
}

TEST(FontDatabaseOpening, FailedLegacyStepsAreSkippedAndTheDatabaseOpens)
{
    const fs::path dir = makeTempDir("legacyfail");
    {
        sqlite3* h = nullptr;
        sqlite3_open((dir / "font_cache.db").c_str(), &h);
        sqlite3_exec(h, "CREATE TABLE font_fingerprints (file_path TEXT, code_point INTEGER, bitmask BLOB);", nullptr,
                     nullptr, nullptr);
        sqlite3_close(h);
    }
    // The fingerprint file cannot be attached or opened: it is a folder.
    fs::create_directories(dir / "visual_fingerprints.db");
    // The legacy cache is not JSON.
    std::ofstream(dir / "font_cache.json") << "[{\"filePath\": ";

    FontDatabase db(dir);
    // Both legacy steps fail in the same start, and opening must still succeed: neither is a
    // condition for using the catalogue.
    ASSERT_TRUE(db.initialize());
    EXPECT_TRUE(db.putBatch({makeEntry("/x/a.ttf", "A")}));
    EXPECT_EQ(db.getCatalogFontCount(), 1);
    // A null handle is how the unusable fingerprint store shows; catalogue writes go on working,
    // while the fingerprint write below returns false.
    EXPECT_EQ(db.fingerprintHandle(), nullptr);
    EXPECT_TRUE(fs::exists(dir / "font_cache.json"));  // kept for the next attempt
    EXPECT_FALSE(db.putFingerprintBatch({FingerprintBatchEntry{std::vector<uint64_t>(64), 65, "/x/a.ttf"}}));
}

TEST(FontDatabaseOpening, LegacyJsonCacheIsImportedOnceIntoAnEmptyCatalogue)
{
    const fs::path dir = makeTempDir("legacyjson");
    // Four records, one of them without a filePath. That one has no key and is skipped, which
    // gives the 3 fonts expected below.
    std::ofstream(dir / "font_cache.json")
        << R"([{"filePath":"/l/a.ttf","familyName":"A","lastWriteTime":5,"fileSize":10},)"
        << R"({"filePath":"/l/b.ttf","familyName":"B"},{"familyName":"no path"},)"
        << R"({"filePath":"/l/c.ttf","familyName":"C","designer":"Jane"}])";
    FontDatabase db(dir);
    ASSERT_TRUE(db.initialize());
    EXPECT_EQ(db.getCatalogFontCount(), 3);
    EXPECT_FALSE(fs::exists(dir / "font_cache.json"));
    // Renaming the file after a successful import keeps its content but stops the next start from
    // importing it again.
    EXPECT_TRUE(fs::exists(dir / "font_cache.json.migrated"));
    FontInfo info;
    // The lookup needs the exact time and size, so a hit with 5 and 10 shows that both were
    // carried over from the JSON.
    EXPECT_TRUE(db.getFont("/l/a.ttf", 5, 10, info));
    EXPECT_EQ(info.familyName, "A");
    std::vector<AutocompleteEntry> designers, foundries;
    // The import also feeds the autocomplete lists: one of the three imported fonts has a
    // designer, so there is one suggestion.
    ASSERT_TRUE(db.getMetadataAutocomplete(designers, foundries));
    ASSERT_EQ(designers.size(), 1u);
    EXPECT_EQ(designers[0].name, "Jane");
}

}  // namespace
}  // namespace Kernova::Test
