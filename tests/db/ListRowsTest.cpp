// The catalogue's list rows: the values a row takes from its metadata
// document are read from the queried columns, and must come out exactly as
// SQLite's JSON functions give them from the document; list reads run on
// read-only connections of their own, which follow the catalogue when it is
// closed or replaced.
#include "tests/db/DbTestSupport.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <thread>

namespace Kernova::Test {
namespace {

// What SQLite's JSON functions make of a row's document: the list query's
// expressions as they were before the queried columns, kept here as the
// reference (a document that is no JSON gives no member).
struct SqliteReading {
    // Stays false when the query cannot be prepared or finds no row, so the caller can tell a
    // missing reading from one whose values are all empty.
    bool ok = false;
    std::string styleName, version, primaryScript, licenseCategory, designer, foundry;
    bool isGoogle = false;
    // Kept as SQLite gives it, negative or beyond 32 bits; the test clamps it before comparing.
    int64_t glyphCount = 0;
};

// Runs the reference query for the one row stored under this path and copies its eight columns by
// position into the struct. The order of the SELECT list and the indexes read below must change
// together.
SqliteReading readBySqlite(sqlite3* handle, const std::string& path)
{
    SqliteReading out;
    sqlite3_stmt* st = nullptr;
    // The style falls back from the trimmed document value to the trimmed PostScript name, then to
    // empty. The script falls back to 'latin', the count to 0 and the other texts to empty. substr
    // counts characters rather than bytes, which the cases with two-byte letters rely on.
    std::string sql =
        "SELECT substr(COALESCE(NULLIF(TRIM(json_extract(metadata_json, '$.styleName')), ''), "
        "NULLIF(TRIM(postscript_name), ''), ''), 1, 4096), "
        "substr(COALESCE(json_extract(metadata_json, '$.version'), ''), 1, 4096), "
        "substr(COALESCE(json_extract(metadata_json, '$.primaryScript'), 'latin'), 1, 64), "
        "substr(COALESCE(json_extract(metadata_json, '$.licenseCategory'), ''), 1, 64), "
        "(file_path LIKE 'http%' OR file_path LIKE '%google%' OR json_extract(metadata_json, '$.source') = "
        "'google' OR json_extract(metadata_json, '$.foundry') LIKE '%google%'), "
        "COALESCE(CAST(json_extract(metadata_json, '$.glyphCount') AS INTEGER), 0), "
        "substr(COALESCE(json_extract(metadata_json, '$.designer'), ''), 1, 4096), "
        "substr(COALESCE(json_extract(metadata_json, '$.foundry'), ''), 1, 4096) FROM fonts WHERE file_path = ?;";
    // Wraps the document argument of every json_extract in a json_valid guard. A CASE without ELSE
    // gives NULL for a malformed document, so the COALESCE fallbacks apply; unguarded,
    // json_extract would raise an error and the step would return no row. The replacement does not
    // contain the searched text, so resuming at at + 1 cannot match it again and the loop ends.
    for (std::size_t at = sql.find("json_extract(metadata_json"); at != std::string::npos;
         at = sql.find("json_extract(metadata_json", at + 1))
        sql.replace(at, std::strlen("json_extract(metadata_json"),
                    "json_extract(CASE WHEN json_valid(metadata_json) THEN metadata_json END");
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return out;
    sqlite3_bind_text(st, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
        // A NULL column becomes an empty string. The text is fetched before its byte count, so
        // that the count is that of the UTF-8 form just returned.
        const auto text = [&](int i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st, i)))
                     : std::string();
        };
        out.ok = true;
        out.styleName = text(0);
        out.version = text(1);
        out.primaryScript = text(2);
        out.licenseCategory = text(3);
        // With no source or foundry and a plain path, the OR chain gives NULL rather than 0;
        // sqlite3_column_int64 reads that as 0, so the flag is false.
        out.isGoogle = sqlite3_column_int64(st, 4) != 0;
        // The CAST in the query has already settled odd values: the text "77" gives 77 and 12.9
        // gives 12.
        out.glyphCount = sqlite3_column_int64(st, 5);
        out.designer = text(6);
        out.foundry = text(7);
    }
    sqlite3_finalize(st);
    return out;
}

// Overwrites only the metadata_json column of one row, by plain SQL on the given handle; nullopt
// stores NULL. ASSERT_EQ leaves just this helper when it fails, so the calling test goes on. A
// path that matches no row still ends in SQLITE_DONE and goes unnoticed.
void setDocument(sqlite3* handle, const std::string& path, const std::optional<std::string>& document)
{
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle, "UPDATE fonts SET metadata_json = ? WHERE file_path = ?;", -1, &st, nullptr),
              SQLITE_OK);
    if (document)
        sqlite3_bind_text(st, 1, document->data(), static_cast<int>(document->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(st, 1);
    sqlite3_bind_text(st, 2, path.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
}

std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Documents of every kind an older catalogue may hold, migrated: each list
// route reads the row as SQLite's JSON functions read its document.
TEST_F(DbTest, ListRowsReadTheirDocumentsAsSqliteDoes)
{
    struct Case {
        const char* name;
        // nullopt and an empty object are separate cases: the first leaves no document at all, the
        // second a valid one without members.
        std::optional<std::string> document;  // nullopt: the column is NULL; "<stored>": as the catalogue wrote it
        const char* path = nullptr;            // else /fonts/<family>.ttf
    };
    // The position of a case is also its family number, and the checks at the end of the test use
    // positions 0, 1, 2 and 14. Add new cases at the end, or adjust those checks.
    const std::vector<Case> cases = {
        {"as the catalogue writes it", std::string("<stored>")},
        {"plain values", std::string(R"({"styleName":"  Bold  ","version":"Version 2.0","primaryScript":"arabic",)"
                                     R"("licenseCategory":"ofl","glyphCount":512})")},
        {"blank style takes the PostScript name", std::string(R"({"styleName":"   "})")},
        {"empty object", std::string("{}")},
        {"no document", std::nullopt},
        {"nulls", std::string(R"({"styleName":null,"version":null,"glyphCount":null})")},
        {"space around everything", std::string(" \n{ \"styleName\" : \"Light\" ,\t\"glyphCount\" : 10 }\r\n")},
        {"nested values skipped",
         std::string(R"({"a":{"styleName":"X"},"styleName":"Y","b":[1,-2.5e3,{"c":"\"q\\u00e9"}],"t":true})")},
        {"negative glyph count", std::string(R"({"glyphCount":-5})")},
        {"source google", std::string(R"({"source":"google"})")},
        {"source Google is no match", std::string(R"({"source":"Google"})")},
        {"foundry naming google", std::string(R"({"foundry":"The GOOGLE Fonts Team"})")},
        {"path naming google", std::string("{}"), "/home/u/.cache/googlefonts/Roboto.ttf"},
        {"web address", std::string("{}"), "https://fonts.example/Roboto.ttf"},
        {"escaped style", std::string(R"({"styleName":"Caf\u00e9 \"Book\""})")},
        {"numeric style", std::string(R"({"styleName":123})")},
        {"text glyph count", std::string(R"({"glyphCount":"77"})")},
        {"fractional glyph count", std::string(R"({"glyphCount":12.9})")},
        {"huge glyph count", std::string(R"({"glyphCount":99999999999999999999})")},
        {"repeated key", std::string(R"({"version":"1","version":"2"})")},
        {"escaped key", std::string(R"({"style\u004eame":"Z"})")},
        {"top-level array", std::string("[1,2]")},
        // Values longer than the query keeps: the cut counts characters.
        {"version over the cut in bytes, not in characters", std::string(R"({"version":")") + repeated("\xc3\xa9", 5000) + "\"}"},
        {"script over the cut", std::string(R"({"primaryScript":")") + repeated("x", 100) + "\"}"},
        {"plain makers", std::string(R"({"designer":"Pablo Impallari","foundry":"Impallari Type"})")},
        {"null makers", std::string(R"({"designer":null,"foundry":null})")},
        {"escaped designer", std::string(R"({"designer":"O\u2019Brien Type","foundry":"Caf\u00e9"})")},
        {"numeric foundry", std::string(R"({"foundry":7})")},
        {"repeated designer", std::string(R"({"designer":"A","designer":"B"})")},
        {"designer over the cut", std::string(R"({"designer":")") + repeated("\xc3\xa9", 3000) + "\"}"},
        {"no JSON object", std::string("\"just text\"")},
        {"no JSON at all", std::string(R"({"styleName":"A",)")},
        {"a number", std::string("42")},
    };
    std::vector<std::string> families;
    std::vector<std::string> paths;
    std::vector<CachedFontEntry> entries;
    for (size_t i = 0; i < cases.size(); ++i) {
        families.push_back("Doc Family " + std::to_string(i));
        paths.push_back(cases[i].path ? cases[i].path : "/fonts/" + families.back() + ".ttf");
        CachedFontEntry e = makeEntry(paths.back(), families.back());
        // Gives each row its own fallback name, so a style taken from the PostScript name can be
        // traced to its row.
        e.info.postscriptName = "DocFamily" + std::to_string(i) + "-Named";
        // Only the case that keeps its stored document should show this count; the others have
        // their document replaced below.
        e.info.glyphCount = 321;
        entries.push_back(e);
    }
    ASSERT_TRUE(db->putBatch(entries));
    sqlite3* handle = db->catalogueHandle();
    for (size_t i = 0; i < cases.size(); ++i) {
        // An empty optional differs from "<stored>" too, so the case without a document is also
        // written, as NULL.
        if (cases[i].document != std::optional<std::string>("<stored>"))
            setDocument(handle, paths[i], cases[i].document);
    }
    migrateAgain();
    // Fetched again, as the handle taken before migrateAgain() is not relied on afterwards.
    handle = db->catalogueHandle();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const SqliteReading expected = readBySqlite(handle, paths[i]);
        ASSERT_TRUE(expected.ok) << c.name;
        // Every list route reads the row alike; the by-path and summary
        // reads leave the Google flag out.
        const auto byPath = [&](const std::vector<DbFontRecord>& all) {
            // Collects every match instead of stopping at the first, so a row listed twice fails
            // the size check below.
            std::vector<DbFontRecord> one;
            for (const DbFontRecord& r : all)
                if (r.filePath == paths[i])
                    one.push_back(r);
            return one;
        };
        // All six reads run while this array is built, before the first check.
        const struct {
            const char* route;
            std::vector<DbFontRecord> rows;
            bool withGoogleFlag;
        } routes[] = {
            {"by names", db->getFontsByNames({families[i]}), true},
            {"filtered", byPath(db->getFontsFiltered({}, "")), true},
            {"filtered by a condition", db->getFontsFiltered(SqlCondition::equals("file_path", paths[i]), ""), true},
            {"summary", byPath(db->getFastCatalogSummary(0, 0)), false},
            {"summary page", db->getFastCatalogSummary(1, static_cast<int32_t>(i)), false},
            {"by paths", db->getFontsByPaths({paths[i]}), false},
        };
        for (const auto& route : routes) {
            // Must stop the test when it fails, since front() on an empty list is undefined.
            ASSERT_EQ(route.rows.size(), 1u) << c.name << " / " << route.route;
            const DbFontRecord& r = route.rows.front();
            const std::string where = std::string(c.name) + " / " + route.route;
            EXPECT_EQ(r.styleName, expected.styleName) << where;
            // Sizes first, and the texts through EXPECT_TRUE, so a mismatch does not print
            // thousands of characters. The long version has 5000 two-byte letters; the cut keeps
            // 4096 of them, which is 8192 bytes.
            EXPECT_EQ(r.version.size(), expected.version.size()) << where;
            EXPECT_TRUE(r.version == expected.version) << where;
            EXPECT_EQ(r.primaryScript, expected.primaryScript) << where;
            EXPECT_EQ(r.licenseCategory, expected.licenseCategory) << where;
            // Routes that leave the flag out must report false, even for a row the reference
            // counts as Google's.
            EXPECT_EQ(r.isGoogle, route.withGoogleFlag && expected.isGoogle) << where;
            // A count of -5 lists as 0, and the huge one as INT32_MAX.
            EXPECT_EQ(r.glyphCount, std::clamp<int64_t>(expected.glyphCount, 0, INT32_MAX)) << where;
            // The long designer is 3000 two-byte letters: 6000 bytes but fewer than 4096
            // characters, so it must come back whole.
            EXPECT_TRUE(r.designer == expected.designer) << where;
            EXPECT_TRUE(r.foundry == expected.foundry) << where;
            EXPECT_EQ(r.filePath, paths[i]) << where;
        }
    }
    // The search names read the makers as SQLite does too: a whole word of
    // each designer finds its family on both routes.
    for (const std::string word : {"impallari", "type", "o", "brien", "b", "caf", "7"}) {
        // The same search runs again with the index off. Comparing the vectors demands the same
        // families in the same order, and the index is switched on again before the next word.
        const std::vector<std::string> held = db->getUniqueFontNames(0, 0, word, {});
        db->setSearchIndexEnabled(false);
        EXPECT_EQ(held, db->getUniqueFontNames(0, 0, word, {})) << word;
        db->setSearchIndexEnabled(true);
    }
    EXPECT_EQ(db->getUniqueFontNames(0, 0, "type", {}).size(), 2u) << "one designer written escaped";
    // This word stands in both the designer and the foundry of one row, yet its family is listed
    // once.
    EXPECT_EQ(db->getUniqueFontNames(0, 0, "impallari", {}).size(), 1u);
    // A few values, to be sure the reference itself reads what it should.
    EXPECT_EQ(db->getFontsByNames({families[1]}).front().styleName, "Bold");
    EXPECT_EQ(db->getFontsByNames({families[2]}).front().styleName, "DocFamily2-Named");
    EXPECT_EQ(db->getFontsByNames({families[0]}).front().glyphCount, 321);
    EXPECT_EQ(db->getFontsByNames({families[14]}).front().styleName, "Caf\xc3\xa9 \"Book\"");
}

// A document that is no JSON used to make every list read holding its row
// fail; its row now lists with what the row's own columns give.
TEST_F(DbTest, AnUnreadableDocumentKeepsItsRowInTheLists)
{
    ASSERT_TRUE(db->putBatch({makeEntry("/fonts/a.ttf", "Alpha"), makeEntry("/fonts/b.ttf", "Beta")}));
    // The trailing comma makes the document invalid JSON.
    setDocument(db->catalogueHandle(), "/fonts/b.ttf", std::string(R"({"styleName":"A",})"));
    migrateAgain();
    const std::vector<DbFontRecord> rows = db->getFontsByNames({"Alpha", "Beta"});
    ASSERT_EQ(rows.size(), 2u);
    // With no readable document, the style comes from the PostScript name and the script from the
    // default.
    EXPECT_EQ(rows[1].styleName, "Beta-Regular");
    EXPECT_EQ(rows[1].primaryScript, "latin");
    EXPECT_EQ(db->getFontsFiltered({}, "").size(), 2u);
    EXPECT_EQ(db->getUniqueFontNames(0, 0, "beta", {}), std::vector<std::string>{"Beta"});
}

TEST_F(DbTest, ListReadsFollowTheCatalogueWhenItIsReplaced)
{
    ASSERT_TRUE(db->putBatch({makeEntry("/fonts/a.ttf", "Alpha")}));
    // Without this read no reader would have been opened on the old file, and the checks at the
    // end would prove little.
    ASSERT_EQ(db->getFontsByNames({"Alpha"}).size(), 1u);  // a list reader is open now

    const std::filesystem::path otherDir = makeTempDir("db-other");
    std::string staged;
    {
        // The replacement is built in its own directory and closed before its file is moved.
        FontDatabase other(otherDir);
        ASSERT_TRUE(other.initialize());
        ASSERT_TRUE(other.putBatch({makeEntry("/fonts/b.ttf", "Beta")}));
        other.close();
        staged = other.catalogPath();
    }
    // Replaced as a restore replaces it: closed, the new file renamed over it.
    db->close();
    const std::string live = db->catalogPath();
    // SQLite finds these companions by the database's name, so ones left from the old catalogue
    // would be taken as belonging to the new file. Removing one that does not exist is no error.
    for (const char* companion : {"-wal", "-shm"})
        std::filesystem::remove(live + companion);
    std::filesystem::rename(staged, live);
    ASSERT_TRUE(db->initialize());
    // A reader still attached to the replaced file would find Alpha and miss Beta, so both checks
    // are needed.
    EXPECT_EQ(db->getFontsByNames({"Beta"}).size(), 1u);
    EXPECT_TRUE(db->getFontsByNames({"Alpha"}).empty());
}

// Six threads read the same 40 families while the main thread closes and reopens the catalogue 20
// times. A read may find everything or nothing, but never a part.
TEST_F(DbTest, ListReadsFromManyThreadsMeetACatalogueClosingAndOpening)
{
    std::vector<CachedFontEntry> entries;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back("Family " + std::to_string(i));
        entries.push_back(makeEntry("/fonts/f" + std::to_string(i) + ".ttf", names.back()));
    }
    ASSERT_TRUE(db->putBatch(entries));
    std::atomic<bool> stop{false};
    std::atomic<int> whole{0};
    std::atomic<int> partial{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 6; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                // Each family has one file, so a full read gives 40 rows. An empty read, as when
                // the catalogue is closed, also counts as whole; anything from 1 to 39 rows is
                // partial.
                const size_t n = db->getFontsByNames(names).size();
                (n == names.size() ? whole : (n == 0 ? whole : partial))++;
            }
        });
    }
    for (int round = 0; round < 20; ++round) {
        db->close();
        ASSERT_TRUE(db->initialize());
        // Once initialize() has returned, an empty result is no longer accepted: this read must
        // find all rows.
        ASSERT_EQ(db->getFontsByNames(names).size(), names.size());
    }
    // Set before the joins, as the reader loops end only on this flag.
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(partial.load(), 0);
    // Shows that the threads did read, so that zero partial reads means something.
    EXPECT_GT(whole.load(), 0);
}

}  // namespace
}  // namespace Kernova::Test
