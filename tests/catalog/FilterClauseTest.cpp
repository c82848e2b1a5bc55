// The SQL condition of a catalogue view, run against a small table of fonts.
#include "catalog/filter/FilterClause.h"
#include "db/QueriedColumns.h"
#include "platform/SystemFontDirectories.h"

#include <QDir>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <string>
#include <vector>

// The case tables name only the inputs they set; the others keep their
// defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// One row of the fonts table. The defaults describe a plain, unclassified font with weight 1 and
// empty metadata, which is how rows 6 and 9 are stored. Ids must run from 1 in list order, because
// the tag setup finds a font at index id - 1.
struct FixtureFont {
    int id;
    std::string path;
    std::string family;
    std::string format;
    int isVariable = 0;
    int isColor = 0;
    int isMonospace = 0;
    int classification = -1;
    int weight = 1;
    std::string metadata = "{}";
};

// Each test gets its own temporary folder and in-memory database, so one test may delete folders
// without disturbing the next. The expected id sets in the tests refer to the ten rows built in
// SetUp; changing a row can change the answers of several case tables.
class FilterClauseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The names differ from "fonts" only by a suffix or by case, and one holds a quote, so a
        // loose prefix test, a case-blind comparison or unescaped text would select wrong rows.
        // Only the folders are created; the font files exist just as paths in the table.
        for (const char* sub : {"fonts", "fonts2", "Fonts", "O'Neil"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(sub)));
        const std::string h = home.path().toStdString();
        const auto& systemDirs = Kernova::Platform::systemFontDirectories();
        // Row 9 is placed below the first system directory, so the list must not be empty when the
        // rows are built.
        ASSERT_FALSE(systemDirs.empty());
        // Several rows exist to catch one mistake each. Jane_Doe and JaneXDoe differ only where an
        // underscore taken as a wildcard would match both, and 100% Studio holds a literal percent
        // sign. The raw strings keep both backslashes of Back\\Slash, which JSON then reads as a
        // single one.
        fonts = {
            {1, h + "/fonts/Acme-Regular.otf", "Acme", "OTF", 0, 0, 0, 1, 1,
             R"({"designer":"O'Brien","foundry":"Acme Type","licenseCategory":"commercial"})"},
            {2, h + "/fonts/Acme-Bold.otf", "Acme", "OTF", 0, 0, 0, 1, 2, R"({"designer":"Jane_Doe"})"},
            {3, h + "/fonts2/Beta.ttf", "Beta", "TTF", 0, 0, 0, 0, 1,
             R"({"designer":"100% Studio","foundry":"Back\\Slash","vendor":"BETA"})"},
            {4, h + "/Fonts/Gamma.ttf", "Gamma", "TTF", 1, 0, 0, 0, 0, R"({"designer":"JaneXDoe"})"},
            {5, "https://fonts.example/Roboto.ttf", "Roboto", "TTF", 0, 0, 0, 1, 1,
             R"({"source":"google","primaryScript":"latin","scripts":["latin","cyrillic"],"glyphCount":900})"},
            {6, "/run/media/ann/USB/fonts/Delta.ttf", "Delta", "TTF"},
            {7, h + "/fonts/NotoSansJP.otf", "Noto Sans JP", "OTF", 0, 0, 0, 1, 1,
             R"({"primaryScript":"japanese","glyphCount":5000,"scripts":["japanese"]})"},
            {8, h + "/fonts/Mono.ttf", "Plain Mono", "TTF", 0, 0, 1, -1, 1,
             R"({"license":"SIL Open Font License 1.1","licenseCategory":"opensource","scripts":["vai"],"glyphCount":150})"},
            {9, systemDirs.front() + "/truetype/System.ttf", "System Sans", "TTF"},
            {10, h + "/O'Neil/Quote.ttf", "Quote", "TTF", 0, 1, 0, 7, 1},
        };
        // The insert below leaves out is_system, the remaining prop_ columns, casing and
        // postscript_name, so those take the defaults given here or NULL.
        db.exec("CREATE TABLE fonts (id INTEGER, file_path TEXT, family_name TEXT, format TEXT, is_variable INTEGER, "
                "is_color INTEGER, is_system INTEGER DEFAULT 0, is_monospace INTEGER, classification INTEGER, "
                "prop_weight INTEGER, prop_width INTEGER DEFAULT 1, prop_xheight INTEGER DEFAULT 1, "
                "prop_contrast INTEGER DEFAULT 1, prop_case INTEGER DEFAULT 0, casing TEXT, postscript_name TEXT, "
                "metadata_json TEXT);"
                "CREATE TABLE font_tags (font_path TEXT, tag_id TEXT);");
        SQLite::Statement insert(db, "INSERT INTO fonts (id, file_path, family_name, format, is_variable, is_color, "
                                     "is_monospace, classification, prop_weight, metadata_json) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const auto& f : fonts) {
            insert.bind(1, f.id);
            insert.bind(2, f.path);
            insert.bind(3, f.family);
            insert.bind(4, f.format);
            insert.bind(5, f.isVariable);
            insert.bind(6, f.isColor);
            insert.bind(7, f.isMonospace);
            insert.bind(8, f.classification);
            insert.bind(9, f.weight);
            insert.bind(10, f.metadata);
            insert.exec();
            // A stepped statement must be reset before it can be bound and run again.
            insert.reset();
        }
        std::string error;
        // The migration runs after the inserts, so it works on a table that already holds rows and
        // metadata, and before any condition is built or run.
        EXPECT_TRUE(Kernova::migrateQueriedColumns(db, error)) << error;
        SQLite::Statement tag(db, "INSERT INTO font_tags VALUES (?, ?)");
        // Font 1 gets both tags and font 2 only t1. A filter that requires both must therefore
        // return 1 alone, while one that accepted either would return 1 and 2 as well.
        for (const auto& [id, tagId] : std::vector<std::pair<int, const char*>>{{1, "t1"}, {1, "t'2"}, {2, "t1"}}) {
            tag.bind(1, fonts[static_cast<size_t>(id - 1)].path);
            tag.bind(2, tagId);
            tag.exec();
            tag.reset();
        }
        // SQLite refuses to prepare a statement that names an unknown function, so this has to be
        // registered on the connection before select runs a condition that uses it. A NULL path
        // gives 0, as does a path the platform does not manage.
        sqlite3_create_function_v2(
            db.getHandle(), "kernova_os_font_path", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
            [](sqlite3_context* context, int, sqlite3_value** args) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
                sqlite3_result_int(context, text && Kernova::Platform::isOsManagedFontPath(text) ? 1 : 0);
            },
            nullptr, nullptr, nullptr);
    }

    // Runs the condition as a real query and returns the matching ids. By default only the root is
    // mounted, so row 6 lies on an absent volume in most cases. The set hides order and repeated
    // rows; a test that cares about either needs another helper.
    std::set<int> select(const FilterClauseInputs& in, const QStringList& mounts = {QStringLiteral("/")})
    {
        const Kernova::SqlCondition where = buildFilterCondition(in, mounts);
        EXPECT_TRUE(where.isWellFormed()) << where.sql;
        // An empty condition means no restriction, and a bare WHERE would be a syntax error, so
        // the keyword is added only when there is text to follow it.
        SQLite::Statement q(db, "SELECT id FROM fonts" + (where.empty() ? std::string() : " WHERE " + where.sql));
        // Values are bound from parameter 1 on, which holds only while the SELECT before the
        // condition has no placeholders of its own.
        Kernova::bindSqlValues(q, 1, where.values);
        std::set<int> ids;
        while (q.executeStep())
            ids.insert(q.getColumn(0).getInt());
        return ids;
    }

    QTemporaryDir home;
    std::vector<FixtureFont> fonts;
    SQLite::Database db{":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE};
};

const std::set<int> kAll = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

TEST_F(FilterClauseTest, ViewsSelectTheirRows)
{
    const QString h = home.path();
    struct Case {
        const char* name;
        FilterClauseInputs in;
        std::set<int> ids;
    };
    // The last case proves that an unreachable folder does not cancel the weight filter or get
    // replaced by it: weight 2 alone would return 2 and 4, but neither lies in that folder. The
    // quoted folder would break the statement if its path were pasted into the SQL unescaped.
    std::vector<Case> cases = {
        {"whole library with Google", {}, kAll},
        {"whole library without Google", {.googleFontsEnabled = false}, {1, 2, 3, 4, 6, 7, 8, 9, 10}},
        {"active view adds nothing", {.filterMode = 1}, kAll},
        {"google view", {.filterMode = 3}, {5}},
        {"variable view", {.filterMode = 6}, {4}},
        {"colour view", {.filterMode = 5}, {10}},
        {"opentype view", {.filterMode = 12}, {1, 2, 7}},
        {"system view", {.filterMode = 9}, {9}},
        {"folder by whole components and case", {.filterMode = 8, .activeFolderPath = h + "/fonts"}, {1, 2, 7, 8}},
        {"folder with a trailing slash", {.filterMode = 8, .activeFolderPath = h + "/fonts/"}, {1, 2, 7, 8}},
        {"folder with a quote", {.filterMode = 8, .activeFolderPath = h + "/O'Neil"}, {10}},
        {"missing folder", {.filterMode = 8, .activeFolderPath = h + "/gone"}, {}},
        {"folder on an unmounted volume keeps the other filters",
         {.filterMode = 8, .activeFolderPath = "/run/media/ann/USB", .weight = 2}, {}},
    };
    for (auto& c : cases)
        EXPECT_EQ(select(c.in), c.ids) << c.name;
}

TEST_F(FilterClauseTest, UnreachableWatchedFoldersDropOutOfEveryViewButTheFolderView)
{
    // Both folders exist at first, one written with a trailing slash, so nothing is left out.
    // Fonts outside the watched folders stay visible too.
    FilterClauseInputs in{.watchedFolders = {home.path() + "/fonts2/", home.path() + "/fonts"}};
    std::set<int> expected = kAll;
    EXPECT_EQ(select(in), expected);
    // A watched folder on a volume that is not mounted.
    in.watchedFolders.append(QStringLiteral("/run/media/ann/USB"));
    // The expected set shrinks along with the watched list: row 6 stays out for the rest of the
    // test, since its volume is not mounted in the later calls either.
    expected.erase(6);
    EXPECT_EQ(select(in, {"/", "/media"}), expected);
    // A watched folder whose directory was deleted.
    ASSERT_TRUE(QDir(home.path() + "/fonts2").removeRecursively());
    // Row 3 is still in the table and its volume is mounted; the missing directory alone takes it
    // out of the view.
    expected.erase(3);
    EXPECT_EQ(select(in), expected);
    // The folder view shows its own folder and excludes nothing else.
    in.filterMode = 8;
    // The list still names the deleted and the unmounted folder, yet the answer equals that of the
    // plain folder view.
    in.activeFolderPath = home.path() + "/fonts";
    EXPECT_EQ(select(in), (std::set<int>{1, 2, 7, 8}));
}

TEST_F(FilterClauseTest, TextsAreMatchedLiterally)
{
    struct Case {
        const char* name;
        FilterClauseInputs in;
        std::set<int> ids;
    };
    // Each wildcard case would return more rows if the text reached LIKE unescaped: "e_D" would
    // also find JaneXDoe in row 4. The blanks around O'Brien are trimmed, and "beta" finds the
    // vendor BETA, so case is ignored. The script text would select every row if its quote ended
    // the SQL string.
    std::vector<Case> cases = {
        {"quote in designer", {.designer = " O'Brien "}, {1}},
        {"underscore is no wildcard", {.designer = "e_D"}, {2}},
        {"percent is no wildcard", {.designer = "100%"}, {3}},
        {"lone percent", {.designer = "%"}, {3}},
        {"backslash in foundry", {.foundry = "k\\S"}, {3}},
        {"foundry through vendor", {.foundry = "beta"}, {3}},
        {"quote in foundry", {.foundry = "'"}, {}},
        {"licence text with wildcards", {.license = "_%"}, {}},
        {"tag with a quote", {.tags = {"t'2"}}, {1}},
        {"two tags both required", {.tags = {"t1", "t'2"}}, {1}},
        {"script text with a quote", {.script = "x' OR 1=1 --"}, {}},
    };
    for (auto& c : cases)
        EXPECT_EQ(select(c.in), c.ids) << c.name;
}

TEST_F(FilterClauseTest, PropertyFormatLicenceAndScriptFilters)
{
    struct Case {
        const char* name;
        FilterClauseInputs in;
        std::set<int> ids;
    };
    // Weight 2 is met by row 2 alone; row 4 is stored with weight 0 and passes because it is
    // variable. The glyph minimum is inclusive, as row 5 has exactly 900, and rows without a count
    // fail it. The two format facets widen each other instead of both being required. Row 5 has
    // latin as its primary script and cyrillic only in its list, so both ways of finding a script
    // are covered.
    std::vector<Case> cases = {
        {"weight keeps variable fonts", {.weight = 2}, {2, 4}},
        {"monospace", {.monospace = 1}, {8}},
        {"proportional", {.monospace = 0}, {1, 2, 3, 4, 5, 6, 7, 9, 10}},
        // Unclassified rows (6, 9) pass to the row build, which decides
        // their class from the family name as the card shows it.
        {"classification and category together", {.classification = 5, .categoryFilter = " MonoSpace "}, {6, 8, 9}},
        {"category all in any case", {.categoryFilter = "ALL"}, kAll},
        {"category sans", {.categoryFilter = "Sans"}, {1, 2, 5, 6, 7, 8, 9}},
        {"open source counts Google rows", {.license = "Open Source (OFL)"}, {5, 8}},
        {"commercial", {.license = "Commercial"}, {1}},
        {"otf and ttf", {.isTtf = true, .facetOpenType = true}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"ttf only", {.isTtf = true}, {3, 4, 5, 6, 8, 9, 10}},
        {"minimum glyphs", {.minGlyphs = 900}, {5, 7}},
        {"no minimum", {.minGlyphs = -3}, kAll},
        {"japanese", {.script = "Japanese"}, {7}},
        {"cyrillic through the list and glyph count", {.script = "Cyrillic"}, {5}},
        {"latin extended without threshold", {.script = "Latin Extended"}, {}},
        {"latin", {.script = "Latin"}, {5}},
        {"another script with its threshold", {.script = "Vai"}, {8}},
        {"all scripts", {.script = "All Scripts & Languages"}, kAll},
        {"monospace facet", {.facetMonospace = true}, {8}},
    };
    for (auto& c : cases)
        EXPECT_EQ(select(c.in), c.ids) << c.name;
}

}  // namespace
