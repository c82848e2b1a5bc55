// The queried members of the font documents kept in columns: what the writer
// stores and what the migration of an older catalogue makes both equal
// SQLite's own reading of each document, every read gives the same answers
// after a migration, and a migration that fails changes nothing.
#include "tests/db/DbTestSupport.h"

#include "db/FontDatabaseRecords.h"

#include <sstream>

namespace Kernova::Test {
namespace {

// Fonts whose texts the document writer escapes, cleans or replaces.
std::vector<CachedFontEntry> awkwardFonts()
{
    // The name becomes part of the family, "Family plain" for the first, and the position gives
    // the path, /fonts/f0.ttf to /fonts/f7.ttf. The tests below refer to rows by both, so
    // inserting a case in the middle shifts the paths and glyph counts they expect.
    struct Case {
        const char* name;
        std::string style, designer, foundry, version, licence;
        std::vector<std::string> scripts;
    };
    // The literal "Bad\xff" "Byte" is split because a hex escape takes every hex digit that
    // follows: joined, the B would become part of the escape.
    const std::vector<Case> cases = {
        {"plain", "Bold", "Pablo Impallari", "Impallari Type", "Version 2.000", "OFL", {"latin"}},
        {"quotes and backslashes", "\"Book\" \\ Italic", "O'Brien \"Type\"", "a\\b", "1.0\\", "it's", {"la\"tin"}},
        {"control characters", "Line\nBreak\tTab\x01", "\x1f", "", "\r", "", {"\b"}},
        {"accents", "Caf\xc3\xa9 L\xc3\xa9ger", "Jos\xc3\xa9", "\xe2\x80\x9cQuoted\xe2\x80\x9d", "", "", {}},
        {"blank and empty", "   ", "", " ", "", "", {"", " "}},
        {"stray bytes", "Bad\xff" "Byte", "\xc3", "x\x80y", "", "", {"\xfe"}},
        // Well-formed in shape, refused by the strict writer: the library
        // writer takes the document and replaces them.
        {"overlong and surrogate", "Over\xc0\xaflong", "Sur\xed\xa0\x80rogate", "", "", "", {"\xc0\xaf"}},
        {"google foundry", "Regular", "", "Google Fonts", "", "", {"latin", "greek"}},
    };
    std::vector<CachedFontEntry> out;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        CachedFontEntry e = makeEntry("/fonts/f" + std::to_string(i) + ".ttf", std::string("Family ") + c.name);
        e.info.styleName = c.style;
        e.info.fullName = e.info.familyName + " " + c.style;
        e.info.designer = c.designer;
        e.info.foundry = c.foundry;
        e.info.version = c.version;
        e.info.license = c.licence;
        // The position spreads the remaining values over the rows: odd ones get a licence
        // category, 0, 3 and 6 the arabic script, and the glyph counts run from 0 to 700. The
        // empty categories matter because the licence condition below counts them as unknown.
        e.info.licenseCategory = i % 2 ? "opensource" : "";
        e.info.scripts = c.scripts;
        e.info.primaryScript = i % 3 ? "" : "arabic";
        e.info.glyphCount = static_cast<uint32_t>(i * 100);
        e.info.source = i == 7 ? "google" : "local";
        out.push_back(e);
    }
    return out;
}

// The rows where a column differs from SQLite's reading of the document, in
// kind or in value; empty when none does.
std::string columnsDifferingFromDocuments(sqlite3* handle)
{
    std::string out;
    for (const QueriedColumn& c : kQueriedColumns) {
        // json_extract raises an error on malformed JSON, which would end the query. The CASE
        // turns such a document into NULL, so its columns are expected to be NULL as well.
        const std::string member = std::string("json_extract(CASE WHEN json_valid(metadata_json) THEN metadata_json "
                                               "END, '$.") + c.member + "')";
        // Both tests are needed. IS NOT compares NULL like a value, where != would yield NULL and
        // hide the row; typeof catches values that are equal but of another kind, such as 100 and
        // 100.0.
        const std::string sql = std::string("SELECT file_path FROM fonts WHERE typeof(") + c.column + ") != typeof(" +
                                member + ") OR " + c.column + " IS NOT " + member + ";";
        sqlite3_stmt* st = nullptr;
        // The error text is returned as if it were a difference, so a caller comparing with ""
        // fails and prints the cause.
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return sqlite3_errmsg(handle);
        while (sqlite3_step(st) == SQLITE_ROW)
            out += std::string(c.column) + " of " + reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) + "\n";
        sqlite3_finalize(st);
    }
    return out;
}

std::string describe(const std::vector<DbFontRecord>& rows)
{
    // Rows are written in the order given, so comparing two of these texts checks order as well as
    // content.
    std::ostringstream s;
    for (const DbFontRecord& r : rows)
        s << r.filePath << '|' << r.familyName << '|' << r.styleName << '|' << r.version << '|' << r.primaryScript
          << '|' << r.licenseCategory << '|' << r.isGoogle << '|' << r.glyphCount << '|' << r.designer << '|'
          << r.foundry << '|' << r.postscriptName << '\n';
    return s.str();
}

// Every answer of the catalogue's reads that a queried column feeds.
std::string everyAnswer(FontDatabase& db, const std::vector<std::string>& families)
{
    // Collects the answers in one text that is compared whole before and after a migration. The
    // headings tell which read differs.
    std::ostringstream s;
    s << "by names\n" << describe(db.getFontsByNames(families));
    s << "summary\n" << describe(db.getFastCatalogSummary(0, 0));
    const std::vector<std::pair<const char*, SqlCondition>> conditions = {
        {"designer", SqlCondition::contains("designer", "o'brien")},
        {"foundry or vendor", SqlCondition::anyOf({SqlCondition::contains("foundry", "type"),
                                                   SqlCondition::contains("vendor", "type")})},
        {"style", SqlCondition::contains("COALESCE(NULLIF(TRIM(style_name), ''), postscript_name)", "caf")},
        {"google", {"source = 'google' OR foundry LIKE '%google%'", {}}},
        {"script", {"primary_script = 'arabic' OR scripts LIKE '%\"greek\"%'", {}}},
        {"licence", {"COALESCE(NULLIF(license_category, ''), 'unknown') = 'unknown'", {}}},
        {"glyphs", {"CAST(glyph_count AS INTEGER) >= 300", {}}},
        {"licence text", SqlCondition::contains("license", "it's")},
    };
    for (const auto& [name, where] : conditions)
        s << name << '\n' << describe(db.getFontsFiltered(where, ""));
    for (const char* word : {"bold", "caf\xc3\xa9", "book", "impallari", "type", "o'brien", "google", "byte"}) {
        // Each word is searched through the names held in memory and through the SQL statement, so
        // that a migration that upsets one route shows even if the other still agrees.
        for (const bool held : {true, false}) {
            db.setSearchIndexEnabled(held);
            s << "search " << word << (held ? " (held)" : " (statement)") << '\n';
            for (const std::string& name : db.getUniqueFontNames(0, 0, word, {}))
                s << name << '\n';
        }
    }
    // Puts the index back on, because the loop ends with it off and the setting outlives this
    // call.
    db.setSearchIndexEnabled(true);
    std::vector<FontFamilySummary> byMaker;
    for (const char* field : {"designer", "foundry"}) {
        s << "maker " << field << '\n';
        if (db.getFontsByMetadataField(field, "type", byMaker, 80))
            for (const FontFamilySummary& f : byMaker)
                s << f.familyName << ':' << f.styleCount << ':' << f.glyphCount << '\n';
    }
    for (const FontNameMatch& m : db.findFontsByName("Family accents", "", 10))
        s << "by name " << m.filePath << '|' << m.styleName << '|' << m.fullName << '\n';
    return s.str();
}

class QueriedColumnsTest : public DbTest {};

TEST_F(QueriedColumnsTest, WrittenRowsHoldWhatSqliteReadsFromTheirDocuments)
{
    ASSERT_TRUE(db->putBatch(awkwardFonts()));
    EXPECT_EQ(columnsDifferingFromDocuments(db->catalogueHandle()), "");
    // A row written again keeps its columns in step, and no row has a vendor.
    std::vector<CachedFontEntry> again = awkwardFonts();
    again[0].info.designer = "Someone Else";
    // The path is unchanged, so the batch rewrites row f0; its columns must follow the new
    // document rather than keep the old designer.
    ASSERT_TRUE(db->putBatch({again[0]}));
    EXPECT_EQ(columnsDifferingFromDocuments(db->catalogueHandle()), "");
    EXPECT_EQ(scalar("SELECT designer FROM fonts WHERE file_path = '/fonts/f0.ttf';"), "Someone Else");
    EXPECT_EQ(count("SELECT count(*) FROM fonts WHERE vendor IS NOT NULL;"), 0);
}

TEST_F(QueriedColumnsTest, AnOlderCatalogueMigratesToTheSameRowsAndAnswers)
{
    const std::vector<CachedFontEntry> fonts = awkwardFonts();
    ASSERT_TRUE(db->putBatch(fonts));
    std::vector<std::string> families;
    for (const CachedFontEntry& e : fonts)
        families.push_back(e.info.familyName);
    const std::string before = everyAnswer(*db, families);
    // The answers hold rows, so a migration that lost them shows.
    ASSERT_NE(before.find("search type (statement)\nFamily plain"), std::string::npos) << before;
    // f0 to f2 hold 0, 100 and 200 glyphs, so the first row listed with at least 300 is f3.
    ASSERT_NE(before.find("glyphs\n/fonts/f3.ttf"), std::string::npos) << before;

    migrateAgain();
    // The version shows that the upgrade reached its end; equal answers alone would not.
    EXPECT_EQ(count("PRAGMA user_version;"), kQueriedColumnsVersion);
    EXPECT_EQ(columnsDifferingFromDocuments(db->catalogueHandle()), "");
    EXPECT_EQ(everyAnswer(*db, families), before);
}

TEST_F(QueriedColumnsTest, AMigrationFailingMidwayLeavesTheFileAsItWas)
{
    ASSERT_TRUE(db->putBatch(awkwardFonts()));
    toOlderSchema(db->catalogueHandle());
    // The columns are added, then filling them is refused.
    ASSERT_EQ(sqlite3_exec(db->catalogueHandle(),
                           "CREATE TRIGGER refuse BEFORE UPDATE ON fonts BEGIN SELECT RAISE(ABORT, 'no room'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // A snapshot taken after the downgrade and before the failing upgrade, to show that no
    // document was rewritten.
    const std::string documents = scalar("SELECT group_concat(metadata_json, '|') FROM fonts;");
    db->close();

    FontDatabase again(dir);
    EXPECT_FALSE(again.initialize());
    EXPECT_NE(again.openError().find("no room"), std::string::npos) << again.openError();
    {
        sqlite3* raw = nullptr;
        // Opened through SQLite directly, because another FontDatabase would attempt the migration
        // again and could change what is being examined.
        ASSERT_EQ(sqlite3_open_v2((dir / "font_cache.db").c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(count("PRAGMA user_version;", raw), 0);
        // SQLite keeps schema changes inside the transaction. RAISE(ABORT) undoes just the failing
        // UPDATE, so the columns added before it disappear only if the migration as a whole is
        // rolled back.
        EXPECT_EQ(count("SELECT count(*) FROM pragma_table_info('fonts') WHERE name = 'style_name';", raw), 0);
        EXPECT_EQ(scalar("SELECT group_concat(metadata_json, '|') FROM fonts;", raw), documents);
        ASSERT_EQ(sqlite3_exec(raw, "DROP TRIGGER refuse;", nullptr, nullptr, nullptr), SQLITE_OK);
        // Closed before the retry so that this connection cannot hold a lock on the file.
        sqlite3_close(raw);
    }
    // The same object is initialised a second time: a failed open must leave it able to try again
    // once the cause is gone.
    ASSERT_TRUE(again.initialize());
    EXPECT_EQ(columnsDifferingFromDocuments(again.catalogueHandle()), "");
    EXPECT_EQ(again.getFontsByNames({"Family plain"}).front().designer, "Pablo Impallari");
}

}  // namespace
}  // namespace Kernova::Test
