// One search rule for every route: the database's names held in memory, its
// statement, and the in-memory filter of each view over rows built from the
// same catalogue find the same families; a designer or foundry counts only
// as a whole word. Designers and foundries reach the rows, so that the
// advanced maker filters work in the views filtered in memory.
#include "tests/catalog/CatalogTestSupport.h"

#include "catalog/filter/RowBuilder.h"
#include "catalog/filter/RowFilter.h"
#include "db/SearchRule.h"

#include <algorithm>

namespace {

using Kernova::Test::CatalogTest;
using Kernova::Test::styleEntry;

// The path is built from family and style with spaces kept, as in "/fonts/Lobster Two-Bold.ttf".
// Paths serve as member keys, tag keys and collection entries further down, so each pair of family
// and style in the fixture has to be unique.
Kernova::CachedFontEntry font(const std::string& family, const std::string& style, int classification,
                              const std::string& designer, const std::string& foundry)
{
    auto e = styleEntry(family, style, "/fonts/" + family + "-" + style + ".ttf");
    e.info.classification = classification;
    e.info.designer = designer;
    e.info.foundry = foundry;
    return e;
}

// The PostScript name in its usual form, which rows leave to the search to
// write: "RobotoMono-SemiBold".
Kernova::CachedFontEntry usualPostscript(Kernova::CachedFontEntry e)
{
    // Family, hyphen and style are joined first and the spaces dropped afterwards, so both parts
    // lose theirs: "Roboto Mono-Semi Bold" becomes "RobotoMono-SemiBold". std::remove only moves
    // the kept characters forward; the erase cuts off the leftover tail.
    std::string ps = e.info.familyName + "-" + e.info.styleName;
    ps.erase(std::remove(ps.begin(), ps.end(), ' '), ps.end());
    e.info.postscriptName = ps;
    return e;
}

class SearchRuleTest : public CatalogTest {
protected:
    // The base set-up runs first because db is used right after it. A failed ASSERT here keeps the
    // test body from running, so the tests can rely on nine records and nine rows.
    void SetUp() override
    {
        CatalogTest::SetUp();
        ASSERT_TRUE(db->putBatch({
            font("DejaVu Sans Mono", "Book", 5, "DejaVu fonts team", "DejaVu"),
            font("Courier Prime", "Regular", 5, "Alan Dague-Greene", "Quote-Unquote Apps"),
            font("Noto Sans Marchen", "Regular", 1, "Monotype Design Team", "Monotype Imaging Inc."),
            font("Noto Serif", "Regular", 0, "Monotype Design Team", "Monotype Imaging Inc."),
            font("Lobster", "Regular", 3, "Pablo Impallari", "Impallari Type"),
            font("Lobster Two", "Bold", 3, "Pablo Impallari", "Impallari Type"),
            font("Happy Family", "Regular", 7, "", ""),
            font("Cantarell", "Regular", -1, "Dave Crossland", ""),
            usualPostscript(font("Roboto Mono", "Semi Bold", 5, "Christian Robertson", "Google")),
        }));
        // No filters and an empty query return the whole catalogue. The rows are then built from
        // these same records, so a difference between the routes comes from their search and not
        // from their data.
        records = db->getFontsFiltered({}, "");
        ASSERT_EQ(records.size(), 9u);
        rows = groupRecordsIntoRows(records, {}, {}, QStringLiteral("Aa"), 1, nullptr, -1, false, {});
        ASSERT_EQ(rows.size(), 9);
    }

    // Sorting takes the order out of the comparison, so only the set of families counts.
    // Duplicates are kept on purpose: a family listed twice would not equal the expected list.
    static QStringList namesOf(const QList<FontItem>& list)
    {
        QStringList out;
        for (const FontItem& row : list)
            out.append(row.family);
        out.sort();
        return out;
    }
    static QStringList namesOf(const std::vector<std::string>& list)
    {
        QStringList out;
        for (const std::string& name : list)
            out.append(QString::fromStdString(name));
        out.sort();
        return out;
    }

    // Records stand for single styles, so a family with several matching styles would come up more
    // than once. Repeats are dropped here to compare families with families.
    static QStringList namesOf(const std::vector<Kernova::DbFontRecord>& list)
    {
        QStringList out;
        for (const Kernova::DbFontRecord& r : list) {
            const QString name = QString::fromStdString(r.familyName);
            if (!out.contains(name))
                out.append(name);
        }
        out.sort();
        return out;
    }

    std::vector<Kernova::DbFontRecord> records;
    QList<FontItem> rows;
};

TEST_F(SearchRuleTest, EveryRouteFindsTheSameFamilies)
{
    // Both lists name the same families. The routes compared through expected are sorted by
    // namesOf first, so it has to be written in sorted order; ranked is compared as returned, so
    // its order is part of the test.
    struct Case {
        const char* query;
        QStringList expected;  // by name
        std::vector<std::string> ranked;  // the database's order
    };
    // Each word may be answered by a different field. For "script two" the class 3 answers
    // "script" and the name answers "two", which leaves out Lobster. "serif" finds Noto Serif by
    // name and then Noto Sans Marchen, whose name, style and makers lack the word, by its class.
    // "lobster-bold" finds nothing, since the joined name runs "LobsterTwo-Bold", while "two-bold"
    // is a piece of it. With "monotype serif" the name match no longer puts Noto Serif first.
    const std::vector<Case> cases = {
        // Monospaced by name and by class; never every font Monotype made.
        {"mono", {"Courier Prime", "DejaVu Sans Mono", "Roboto Mono"},
         {"DejaVu Sans Mono", "Roboto Mono", "Courier Prime"}},
        // PostScript names, written out or in their usual form.
        {"robotomono", {"Roboto Mono"}, {"Roboto Mono"}},
        {"mono-semib", {"Roboto Mono"}, {"Roboto Mono"}},
        {"semibold", {"Roboto Mono"}, {"Roboto Mono"}},
        {"robotomono-semibold", {"Roboto Mono"}, {"Roboto Mono"}},
        {"robertson", {"Roboto Mono"}, {"Roboto Mono"}},
        {"google", {"Roboto Mono"}, {"Roboto Mono"}},
        {"monotype", {"Noto Sans Marchen", "Noto Serif"}, {"Noto Sans Marchen", "Noto Serif"}},
        {"lobster", {"Lobster", "Lobster Two"}, {"Lobster", "Lobster Two"}},
        // A key of the stored document is no field of a font.
        {"family", {"Happy Family"}, {"Happy Family"}},
        {"impallari", {"Lobster", "Lobster Two"}, {"Lobster", "Lobster Two"}},
        {"imaging", {"Noto Sans Marchen", "Noto Serif"}, {"Noto Sans Marchen", "Noto Serif"}},
        {"crossland", {"Cantarell"}, {"Cantarell"}},
        {"dague", {"Courier Prime"}, {"Courier Prime"}},
        {"bold", {"Lobster Two", "Roboto Mono"}, {"Lobster Two", "Roboto Mono"}},
        {"lobster bold", {"Lobster Two"}, {"Lobster Two"}},
        {"script two", {"Lobster Two"}, {"Lobster Two"}},
        {"serif", {"Noto Sans Marchen", "Noto Serif"}, {"Noto Serif", "Noto Sans Marchen"}},
        {"lobster-bold", {}, {}},
        {"two-bold", {"Lobster Two"}, {"Lobster Two"}},
        {"team", {"DejaVu Sans Mono", "Noto Sans Marchen", "Noto Serif"},
         {"DejaVu Sans Mono", "Noto Sans Marchen", "Noto Serif"}},
        {"monotype serif", {"Noto Sans Marchen", "Noto Serif"}, {"Noto Sans Marchen", "Noto Serif"}},
        {"monotype sans", {"Noto Sans Marchen"}, {"Noto Sans Marchen"}},
    };
    for (const Case& c : cases) {
        const std::string q = c.query;
        // The expected lists are complete, so the two zeros must not cut the result short. This
        // call needs the index switched on, which the end of the previous round sees to.
        const std::vector<std::string> held = db->getUniqueFontNames(0, 0, q, {});
        // Switching the index off sends the same call through the statement. It goes back on
        // before the checks, because the next round's first call would otherwise test the
        // statement twice.
        db->setSearchIndexEnabled(false);
        const std::vector<std::string> statement = db->getUniqueFontNames(0, 0, q, {});
        db->setSearchIndexEnabled(true);
        EXPECT_EQ(held, c.ranked) << q << " (names held in memory)";
        EXPECT_EQ(statement, c.ranked) << q << " (statement)";
        EXPECT_EQ(namesOf(db->getFontsFiltered({}, q)), c.expected) << q << " (filtered rows)";

        // Fresh inputs for each query carry the search text alone, so no other filter can narrow
        // the rows.
        RowFilterInputs in;
        in.searchText = QString::fromStdString(q);
        EXPECT_EQ(namesOf(filterLibraryRows(rows, false, in, true)), c.expected) << q << " (library in memory)";
        EXPECT_EQ(namesOf(refilterCachedViewRows(rows, in, false)), c.expected) << q << " (active, cached)";
        EXPECT_EQ(namesOf(filterSystemViewRows(rows, in)), c.expected) << q << " (system fonts)";
        EXPECT_EQ(namesOf(filterGoogleViewRows(rows, in)), c.expected) << q << " (Google)";
        // Every row is made a member, so membership excludes nothing and the search text alone
        // decides what selectMemberRows returns.
        QSet<QString> members;
        for (const FontItem& row : rows)
            members.insert(row.filePath);
        EXPECT_EQ(namesOf(selectMemberRows(rows, {}, members, false, in)), c.expected) << q << " (collection)";
    }
}

TEST_F(SearchRuleTest, TagsAndCollectionsAnswerForTheirFiles)
{
    // This points into rows, so rows must not be changed while it is in use. The exact comparison
    // keeps Lobster Two from being picked.
    const FontItem* lobster = nullptr;
    for (const FontItem& row : rows)
        if (row.family == QLatin1String("Lobster"))
            lobster = &row;
    ASSERT_NE(lobster, nullptr);
    RowFilterInputs in;
    // Neither word stands in a field of the font: "headline" comes from the tag and "picks" from
    // the collection, both regardless of case. The tag map is keyed by rowPathKey, while the
    // collection lists the plain file path.
    in.searchText = QStringLiteral("headline picks");
    in.tagNamesByPath.insert(rowPathKey(lobster->filePath), {QStringLiteral("Headline")});
    in.collections.append({QStringLiteral("Summer Picks"), {lobster->filePath}});
    EXPECT_EQ(namesOf(filterLibraryRows(rows, false, in, true)), QStringList{QStringLiteral("Lobster")});
    EXPECT_EQ(namesOf(refilterCachedViewRows(rows, in, false)), QStringList{QStringLiteral("Lobster")});
    // "headline" holds for Lobster's file and "cantarell" for another one. The inputs have no
    // collection named after Cantarell, so no single file answers both words.
    in.searchText = QStringLiteral("headline cantarell");
    EXPECT_TRUE(filterLibraryRows(rows, false, in, true).isEmpty()) << "each word holds for the same file";

    // The database's search: the collections it is given.
    const std::string lobsterPath = lobster->filePath.toStdString();
    // The callback captures lobsterPath by reference, so it may be called only while this test
    // body runs. "picks" matches the names of two collections, but the empty one and the path
    // outside the catalogue must add no family, which leaves Lobster alone.
    db->setSearchCollections([&] {
        return std::vector<std::pair<std::string, std::vector<std::string>>>{
            {"Summer Picks", {lobsterPath, "/fonts/not in the catalogue.ttf"}}, {"Empty Picks", {}},
            {"Cantarell Pairings", {lobsterPath}}};
    });
    for (const bool held : {true, false}) {
        db->setSearchIndexEnabled(held);
        const char* route = held ? "names held in memory" : "statement";
        EXPECT_EQ(db->getUniqueFontNames(0, 0, "picks", {}), std::vector<std::string>{"Lobster"}) << route;
        EXPECT_EQ(db->getUniqueFontNames(0, 0, "summer lobster", {}), std::vector<std::string>{"Lobster"}) << route;
        // "summer" reaches Lobster through its collection and "crossland" reaches Cantarell
        // through its designer. Words met by different files do not add up to a match.
        EXPECT_TRUE(db->getUniqueFontNames(0, 0, "summer crossland", {}).empty()) << route;
        // Found through a collection only: after the families found by name.
        EXPECT_EQ(db->getUniqueFontNames(0, 0, "lobster", {}), (std::vector<std::string>{"Lobster", "Lobster Two"}))
            << route;
        // Lobster answers "cantarell" only because its file is in "Cantarell Pairings".
        EXPECT_EQ(db->getUniqueFontNames(0, 0, "cantarell", {}), (std::vector<std::string>{"Cantarell", "Lobster"}))
            << route;
    }
    // The loop ends with the index off, so it is switched on again before the filtered records are
    // read.
    db->setSearchIndexEnabled(true);
    EXPECT_EQ(namesOf(db->getFontsFiltered({}, "picks")), QStringList{QStringLiteral("Lobster")});
}

TEST_F(SearchRuleTest, RowsCarryTheirDesignerAndFoundry)
{
    for (const FontItem& row : rows) {
        if (row.family == QLatin1String("Lobster Two")) {
            EXPECT_EQ(row.designer, QStringLiteral("Pablo Impallari"));
            EXPECT_EQ(row.foundry, QStringLiteral("Impallari Type"));
        }
    }
    struct Case {
        const char* name;
        QString designer;
        QString foundry;
        QStringList expected;
    };
    // An empty designer or foundry sets no condition. Where both are given, both must hold for the
    // same row: "Impallari" fits only the Lobster families and "Monotype" only the Noto ones, so
    // the last case is empty. Case is ignored, and one word of a longer maker name is enough, as
    // "quote" in "Quote-Unquote Apps".
    const std::vector<Case> cases = {
        {"designer", QStringLiteral("impallari"), {}, {"Lobster", "Lobster Two"}},
        {"foundry", {}, QStringLiteral("Monotype"), {"Noto Sans Marchen", "Noto Serif"}},
        {"both", QStringLiteral("Dague"), QStringLiteral("quote"), {"Courier Prime"}},
        {"neither matching", QStringLiteral("Impallari"), QStringLiteral("Monotype"), {}},
    };
    QSet<QString> members;
    for (const FontItem& row : rows)
        members.insert(row.filePath);
    for (const Case& c : cases) {
        RowFilterInputs in;
        in.designer = c.designer;
        in.foundry = c.foundry;
        EXPECT_EQ(namesOf(filterLibraryRows(rows, false, in, true)), c.expected) << c.name << " (library cache)";
        EXPECT_EQ(namesOf(refilterCachedViewRows(rows, in, false)), c.expected) << c.name << " (active)";
        EXPECT_EQ(namesOf(filterSystemViewRows(rows, in)), c.expected) << c.name << " (system fonts)";
        // The fourth argument is true for favourites, where the collection check of the search
        // test passes false; the maker filters must apply here too.
        EXPECT_EQ(namesOf(selectMemberRows(rows, {}, members, true, in)), c.expected) << c.name << " (favourites)";
    }
}

TEST(SearchRule, WholeWordsOfMakers)
{
    struct Case {
        const char* text;
        const char* word;
        bool held;
    };
    // A match needs a word boundary on both sides. "mono" fails in "monotype" because a letter
    // follows, and "monotype" fails in "monomonotype" because a letter precedes it. Spaces,
    // hyphens and full stops are boundaries, so "imaging inc" holds although it spans two words.
    // "caf" fails because the UTF-8 bytes of the accented letter after it count as part of the
    // word. An empty text or an empty word gives false.
    const Case cases[] = {
        {"monotype imaging inc.", "monotype", true},  {"monotype imaging inc.", "mono", false},
        {"monotype imaging inc.", "inc", true},       {"monotype imaging inc.", "imaging inc", true},
        {"alan dague-greene", "dague", true},         {"alan dague-greene", "greene", true},
        {"alan dague-greene", "dague-gr", false},     {"the typeco", "type", false},
        {"caf\xc3\xa9 fonts", "caf", false},           {"", "mono", false},
        {"mono", "", false},                          {"studio 2x", "2x", true},
        {"monomonotype", "monotype", false},          {"mono monotype", "monotype", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kernova::holdsWholeWord(c.text, c.word), c.held) << c.text << " / " << c.word;
}

}  // namespace
