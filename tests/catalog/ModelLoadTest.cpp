// Loading the view from the database and paging.
#include "catalog/model/CatalogLoads.h"
#include "catalog/model/RowChanges.h"
#include "tests/catalog/CatalogTestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

using Access = FontCatalogModelTestAccess;
using Kernova::Test::CatalogTest;

// A load of the view shown changes its rows in place unless they were
// replaced another way since; only the newest request ends the loading.
TEST(CatalogLoads, ALoadKnowsTheViewItShowsAndTheNewestRequest)
{
    // The two choices differ in their search text alone, which is enough to make them different
    // views.
    CatalogLoads::ViewChoices library;
    CatalogLoads::ViewChoices search = library;
    search.search = QStringLiteral("sans");
    struct Case {
        const char* name;
        std::function<void(CatalogLoads&)> after;  // after a load of `library` was applied
        bool showsLibrary;
    };
    const Case cases[] = {
        {"nothing else", [](CatalogLoads&) {}, true},
        {"rows replaced outside a load", [](CatalogLoads& l) { l.rowsReplacedOutsideALoad(); }, false},
        {"the load's own reset", [](CatalogLoads& l) {
             // Rows replaced between beginApplying and endApplying count as the load's own work,
             // so the view shown is still `library`. Without beginApplying the same call would
             // forget the view, as in the case before.
             l.beginApplying();
             l.rowsReplacedOutsideALoad();
         },
         true},
        {"a search applied", [&search](CatalogLoads& l) {
             // The second load ends with other choices, and those take the place of `library` as
             // the view shown.
             l.beginApplying();
             l.endApplying(search);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogLoads loads;
        // Even default choices match nothing until a load has been applied, so a first load can't
        // be taken for a reload.
        EXPECT_FALSE(loads.showsView(library)) << "no load applied yet";
        loads.beginApplying();
        loads.endApplying(library);
        c.after(loads);
        EXPECT_EQ(loads.showsView(library), c.showsLibrary);
    }

    CatalogLoads loads;
    // A cursor of 80 out of 200 stands in for a half-paged earlier load, so the zero expected
    // below must come from requestLoad.
    loads.setCursor(80, 200);
    const qint64 first = loads.requestLoad();
    EXPECT_EQ(loads.loadedCount(), 0) << "a new load pages from the start";
    EXPECT_TRUE(loads.hasMorePages());
    const qint64 second = loads.requestLoad();
    // The generation and the request number are separate. Advancing the generation makes the
    // second load's rows stale, yet no newer request exists, so that load is still the one that
    // has to end the loading state.
    loads.advanceGeneration();  // a search filtered in memory
    EXPECT_FALSE(loads.isCurrent(second));
    EXPECT_FALSE(loads.isLatestRequest(first));
    EXPECT_TRUE(loads.isLatestRequest(second)) << "its result ends the loading, stale or not";
    loads.pageRead(150);
    loads.allPagesRead();
    EXPECT_FALSE(loads.hasMorePages());
    // Taking the flag clears it, so the first applied load can be told from later ones just once.
    // Neither requestLoad nor advanceGeneration above uses it up.
    EXPECT_TRUE(loads.takeFirstApplied());
    EXPECT_FALSE(loads.takeFirstApplied());
    // A true result claims the side load; later calls get false until endPathToFamilyLoad gives
    // the claim back, so each successful begin needs its end.
    EXPECT_TRUE(loads.beginPathToFamilyLoad());
    EXPECT_FALSE(loads.beginPathToFamilyLoad()) << "one side load at a time";
    loads.endPathToFamilyLoad();
    EXPECT_TRUE(loads.beginPathToFamilyLoad());
}

TEST_F(CatalogTest, CompactIndexHydratesTheFirst120Families)
{
    struct Case {
        int families;
        int stubs;
    };
    // The cases sit on both sides of the limit: 120 families leave no stub, the 121st is the first
    // one, and 300 leave 300 - 120 = 180.
    for (const Case c : {Case{120, 0}, Case{121, 1}, Case{300, 180}}) {
        // GoogleTest has already run SetUp once before the body; it is called again here so that
        // each case begins from the fixture's starting state.
        SetUp();
        addFamilies(c.families);
        auto model = makeModel();
        // The spy has to exist before the load, since the signal is sent while load() runs.
        QSignalSpy completed(model.get(), &FontCatalogModel::initialLoadCompleted);
        load(*model);
        ASSERT_EQ(model->rowCount(), c.families) << c.families;
        EXPECT_EQ(completed.count(), 1);
        EXPECT_FALSE(model->isLoading());
        const QList<FontItem> rows = Access::rows(*model);
        int stubs = 0;
        for (const FontItem& r : rows)
            stubs += r.hydrated ? 0 : 1;
        EXPECT_EQ(stubs, c.stubs) << c.families;
        const FontItem& last = rows.last();
        // Rows are in name order and the family numbers are padded with zeros, so the last row is
        // the highest number and the first to become a stub once the limit is passed.
        EXPECT_EQ(last.family, QString::fromStdString(Kernova::Test::familyName(c.families - 1)));
        if (c.stubs > 0) {
            EXPECT_FALSE(last.hydrated);
            // These are a stub's placeholder values, not the font's own: the format reads OTF
            // although the files added here are .ttf, and it changes once the row is hydrated.
            EXPECT_EQ(last.subfamily, QStringLiteral("Regular"));
            EXPECT_EQ(last.format, QStringLiteral("OTF"));
            EXPECT_TRUE(last.styles.isEmpty());
        } else {
            EXPECT_EQ(last.styleCount, 2);
        }
        // Every load leaves the cursor at its end: no page to fetch.
        model->enableFetchMore();
        EXPECT_FALSE(model->canFetchMore(QModelIndex()));
    }
}

TEST_F(CatalogTest, ReadingAStubHydratesItWithOneDataChanged)
{
    // With 121 families, row 120 (counted from 0) is the only stub, so any hydration seen below
    // belongs to it. Three styles instead of the usual two show that the count comes from the
    // database.
    addFamilies(121, 3);
    auto model = makeModel();
    load(*model);
    // Drops whatever the load left queued, so the single task counted below is the one the read
    // schedules.
    tasks.clear();
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    // Reading doesn't wait for the database: it returns the stub's placeholder at once and queues
    // the hydration. The real value is there only after the task has run and dataChanged has told
    // the view to ask again.
    EXPECT_EQ(read(*model, 120, FontCatalogModel::FormatRole).toString(), QStringLiteral("OTF"));
    ASSERT_EQ(tasks.size(), 1u);
    tasks.runAll();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 120);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 120);
    EXPECT_EQ(read(*model, 120, FontCatalogModel::FormatRole).toString(), QStringLiteral("TTF"));
    EXPECT_EQ(read(*model, 120, FontCatalogModel::StyleCountRole).toInt(), 3);
    EXPECT_EQ(read(*model, 120, FontCatalogModel::FontIdRole).toInt(), 121) << "the stub's id stays";
    EXPECT_FALSE(read(*model, 120, FontCatalogModel::FilePathRole).toString().isEmpty());
    read(*model, 120, FontCatalogModel::FormatRole);
    EXPECT_EQ(tasks.size(), 0u) << "a hydrated row schedules nothing";
    EXPECT_EQ(Access::allRows(*model).last().styleCount, 3) << "the held list has the row too";
}

TEST_F(CatalogTest, OnlyTheLastOfTwoLoadsApplies)
{
    addFamilies(3);
    auto model = makeModel();
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    model->loadFromDatabase();
    tasks.runFirstHeld();  // the first load's rows: 3 families
    // The arguments are the number of families, the styles of each and the first family number:
    // families 3 and 4 join 0 to 2 after the first load has already read its rows.
    addFamilies(2, 2, 3);
    model->loadFromDatabase();
    EXPECT_TRUE(model->isLoading());
    tasks.runAll();
    // A single reset shows that the first load's three rows were dropped without touching the
    // model, not shown briefly and then replaced by the five.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_FALSE(model->isLoading());
}

// A reload of the view shown (the first start's scan ending on 291 families
// after the window opened on 113) tells the views of the rows that came and
// went, never of a reset: the cards of the rows that stay keep their
// specimens. Another view still starts over.
TEST_F(CatalogTest, AReloadOfTheViewShownChangesRowsInPlace)
{
    // The first start: the even families, then the odd ones among them.
    for (int i = 0; i < 113; ++i)
        addFamilies(1, 2, 2 * i);
    auto model = makeModel();
    // The tester follows the model's signals and aborts the test when an insertion or removal
    // doesn't agree with the row count, so in-place changes are checked step by step and not just
    // by their final result.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    load(*model);
    ASSERT_EQ(model->rowCount(), 113);
    // Only even families exist so far, so row 112 holds family 2 × 112 = 224. Its path is kept to
    // compare after the reload has moved the row.
    const QString shownPath = read(*model, 112, FontCatalogModel::FilePathRole).toString();
    ASSERT_FALSE(shownPath.isEmpty()) << "read in full by the first load";

    for (int i = 0; i < 178; ++i)
        addFamilies(1, 2, 2 * i + 1);
    // Created after the first load, so a reset made by that load isn't counted.
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    load(*model);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GT(inserted.count(), 0);
    ASSERT_EQ(model->rowCount(), 291);
    for (int row = 0; row < 291; ++row) {
        // Up to family 225 even and odd numbers alternate, so row and family are equal. Beyond
        // that only odd ones exist: row 226 is family 227, and the last row, 290, is 226 + 2 × 64
        // + 1 = 355.
        const int family = row < 226 ? row : 226 + 2 * (row - 226) + 1;
        ASSERT_EQ(read(*model, row, FontCatalogModel::FamilyRole).toString(),
                  QString::fromStdString(Kernova::Test::familyName(family)))
            << row;
    }
    // Family 224 was read in full before; the new load only names it (it
    // is past the first 120), so its card keeps its picture meanwhile.
    const int kept = 224;
    EXPECT_EQ(model->data(model->index(kept), FontCatalogModel::FilePathRole).toString(), shownPath);
    tasks.runAll();
    EXPECT_EQ(read(*model, kept, FontCatalogModel::StyleCountRole).toInt(), 2) << "read again when asked for";
    EXPECT_EQ(Access::allRows(*model).size(), 291);

    // Families gone from the catalogue leave as removals.
    ASSERT_TRUE(db->removePaths({"/fonts/" + Kernova::Test::familyName(0) + "-0.ttf",
                                 "/fonts/" + Kernova::Test::familyName(0) + "-1.ttf",
                                 "/fonts/" + Kernova::Test::familyName(100) + "-0.ttf",
                                 "/fonts/" + Kernova::Test::familyName(100) + "-1.ttf"}));
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    load(*model);
    EXPECT_EQ(resets.count(), 0);
    // Both files of families 0 and 100 are gone, so the families go too. Their rows aren't
    // neighbours and can't share one removal, hence two signals and 291 - 2 = 289 rows.
    EXPECT_EQ(removed.count(), 2);
    ASSERT_EQ(model->rowCount(), 289);
    EXPECT_EQ(read(*model, 0, FontCatalogModel::FamilyRole).toString(),
              QString::fromStdString(Kernova::Test::familyName(1)));

    // A search is another view.
    model->setSearchQuery(QStringLiteral("Family 0010"));
    tasks.runAll();
    // Family 00100 would match as well, but its files were removed above.
    EXPECT_EQ(model->rowCount(), 10) << "Family 00101 to 00109, and 00010";
    EXPECT_GE(resets.count(), 1);
}

// Applying a plan's removals (last first) then its insertions (first first)
// to the old keys gives the new keys; a move or a repeated key has no plan.
TEST(RowChangePlan, RemovalsThenInsertionsMakeTheNewList)
{
    struct Case {
        const char* name;
        std::vector<QString> before;
        std::vector<QString> after;
        bool planned;
    };
    // Each letter becomes one row's key, so a string spells out a whole list.
    const auto keys = [](const char* letters) {
        std::vector<QString> out;
        for (const char* c = letters; *c; ++c)
            out.push_back(QString(QLatin1Char(*c)));
        return out;
    };
    const Case cases[] = {
        {"rows among the old ones", keys("bdf"), keys("abcdefg"), true},
        {"rows gone", keys("abcdefg"), keys("bdf"), true},
        {"a key twice after", keys("abcdef"), keys("xbyezz"), false},
        {"rows come and go", keys("abcdef"), keys("xbyeqf"), true},
        {"from nothing", keys(""), keys("abc"), true},
        {"to nothing", keys("abc"), keys(""), true},
        {"the same", keys("abc"), keys("abc"), true},
        {"two rows swapped", keys("abc"), keys("acb"), false},
        {"a key twice before", keys("aab"), keys("ab"), false},
    };
    for (const Case& c : cases) {
        // An empty result means the change can't be told as removals and insertions alone; the
        // caller then needs another way to replace its rows.
        const std::optional<RowChangePlan> plan = planRowChanges(c.before, c.after);
        ASSERT_EQ(plan.has_value(), c.planned) << c.name;
        if (!plan)
            continue;
        std::vector<QString> rows = c.before;
        int last = static_cast<int>(rows.size());
        for (const RowChangePlan::Run& run : plan->removals) {
            // Removal places refer to the old list. Each run must end at or before the start of
            // the run removed previously, because erasing an earlier run first would shift the
            // places of those still to come.
            ASSERT_LE(run.first + run.count, last) << c.name << ": removals go last first";
            last = run.first;
            rows.erase(rows.begin() + run.first, rows.begin() + run.first + run.count);
        }
        // Insertion places refer to the new list, so they hold only when applied in ascending
        // order. For abcdef to xbyeqf the removals leave bef; x at 0 gives xbef, y at 2 gives
        // xbyef and q at 4 gives xbyeqf.
        for (const RowChangePlan::Run& run : plan->insertions)
            rows.insert(rows.begin() + run.first, c.after.begin() + run.first,
                        c.after.begin() + run.first + run.count);
        EXPECT_EQ(rows, c.after) << c.name;
        for (size_t n = 0; n < c.after.size(); ++n) {
            // There is one entry for each new row: the place its key had in the old list, or a
            // negative number when it has none there.
            const int o = plan->oldPlaceOfNew[n];
            if (o >= 0) {
                EXPECT_EQ(c.before[static_cast<size_t>(o)], c.after[n]) << c.name;
            }
        }
    }
}

TEST_F(CatalogTest, LoadingEndsWhenTheNewestRequestIsDroppedAsStale)
{
    addFamilies(3);
    auto model = makeModel();
    model->loadFromDatabase();
    // Makes the queued load stale without asking for a newer one, so no other load will come to
    // end the loading state.
    Access::advanceGenerationWithoutLoad(*model);
    tasks.runAll();
    EXPECT_EQ(model->rowCount(), 0) << "the stale rows are not applied";
    EXPECT_FALSE(model->isLoading());

    // A stale result while a newer load is still out keeps the state.
    model->loadFromDatabase();
    tasks.runFirstHeld();
    model->loadFromDatabase();
    // Delivers the held result of the older load while the newer one is still queued; it must
    // neither fill the model nor end the loading.
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->isLoading());
    tasks.runAll();
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->rowCount(), 3);
}

TEST_F(CatalogTest, FamilyIsListedOnceWhateverItsSpacing)
{
    addFamilies(119);
    ASSERT_TRUE(db->putBatch({Kernova::Test::styleEntry("Zeta", "Regular", "/fonts/zeta.ttf"),
                              Kernova::Test::styleEntry("Zeta ", "Bold", "/fonts/zeta-bold.ttf")}));
    // The trailing space makes two names in the database, 119 + 2 = 121. The model compares them
    // trimmed and ends with 120 rows.
    ASSERT_EQ(db->getUniqueFontNames(0, 0, "", {}).size(), 121u) << "the database lists both spellings";
    auto model = makeModel();
    load(*model);
    int zeta = 0;
    for (const FontItem& r : Access::rows(*model))
        zeta += r.family.trimmed() == QStringLiteral("Zeta") ? 1 : 0;
    EXPECT_EQ(zeta, 1);
    EXPECT_EQ(model->rowCount(), 120);
}

TEST_F(CatalogTest, ColourViewMergesGoogleColourFamilies)
{
    auto colour = Kernova::Test::styleEntry("Alpha", "Regular", "/fonts/alpha.ttf");
    colour.info.isColor = true;
    ASSERT_TRUE(db->putBatch({colour, Kernova::Test::styleEntry("Plain", "Regular", "/fonts/plain.ttf")}));
    const auto googleRow = [](const char* family, bool isColor) {
        FontItem row;
        row.family = QString::fromLatin1(family);
        row.isGoogle = true;
        row.isColor = isColor;
        return row;
    };
    auto model = makeModel();
    // Mode 5 admits colour fonts only, so of the two local families Alpha stays and Plain is left
    // out.
    model->setFilterMode(5);
    model->loadFromDatabase();
    tasks.runFirst();  // the view's rows; the catalogue load they ask for stays queued
    EXPECT_EQ(model->rowCount(), 1) << "without the Google catalogue only local rows";
    EXPECT_TRUE(model->isLoadingGoogleCatalog());
    // Drops the queued catalogue load, so the Google rows set by hand below are the ones merged.
    tasks.clear();

    // ALPHA differs from the local Alpha only in case and must not add a second row; Mono isn't a
    // colour font and must be left out. Two of the four rows remain to be merged.
    Access::setGoogleRows(*model, {googleRow("Zeta Color", true), googleRow("ALPHA", true), googleRow("Mono", false),
                                   googleRow("Beta Emoji", true)});
    load(*model);
    QStringList families;
    for (const FontItem& r : Access::rows(*model))
        families << r.family;
    // The merged rows are sorted in among the local ones by name, and the local spelling of Alpha
    // wins.
    EXPECT_EQ(families, QStringList({"Alpha", "Beta Emoji", "Zeta Color"}));

    model->setSearchQuery(QStringLiteral("zeta"));
    tasks.runAll();
    EXPECT_EQ(model->rowCount(), 1) << "the search narrows the merged rows too";
}

TEST_F(CatalogTest, OtherSortOrdersReadEveryFamilyInFull)
{
    // Sorted by name, 150 families would leave 30 stubs; this sort order must leave none.
    addFamilies(150);
    auto model = makeModel();
    model->setSortMode(3);
    load(*model);
    ASSERT_EQ(model->rowCount(), 150);
    for (const FontItem& r : Access::rows(*model))
        ASSERT_TRUE(r.hydrated) << r.family.toStdString();
}

TEST_F(CatalogTest, PagingAppendsOnePageAtATime)
{
    addFamilies(100);
    auto model = makeModel();
    model->setSortMode(2);
    load(*model);
    tasks.clear();
    // The load has read its 100 families, so the cursor is set back to 0 of 1000 to make the model
    // believe that pages remain.
    Access::setCursor(*model, 0, 1000);
    model->enableFetchMore();
    EXPECT_TRUE(model->canFetchMore(QModelIndex()));
    // The model is a flat list: a row has no children, so only the invalid root index can fetch
    // more.
    EXPECT_FALSE(model->canFetchMore(model->index(0)));
    model->fetchMore(QModelIndex());
    model->fetchMore(QModelIndex());
    EXPECT_TRUE(model->isFetchingMore());
    EXPECT_FALSE(model->canFetchMore(QModelIndex()));
    ASSERT_EQ(tasks.size(), 1u) << "two calls, one page";
    tasks.runAll();
    // The page starts at 0 again and brings 80 families that are already listed. They are appended
    // as they come, 100 + 80 = 180, and the cursor moves on by the same 80.
    EXPECT_EQ(model->rowCount(), 180);
    EXPECT_EQ(Access::cursor(*model).first, 80);
    EXPECT_FALSE(model->isFetchingMore());

    // A page past the end ends paging for this load.
    Access::setCursor(*model, 500, 1000);
    model->fetchMore(QModelIndex());
    tasks.runAll();
    // Nothing is stored at place 500, so the page comes back empty. The cursor then jumps to the
    // total; left at 500, it would make the view ask for the same empty page again and again.
    EXPECT_EQ(Access::cursor(*model), std::make_pair(1000, 1000));
    EXPECT_FALSE(model->canFetchMore(QModelIndex()));
}

TEST_F(CatalogTest, SortByNameDoesNotPage)
{
    addFamilies(10);
    auto model = makeModel();
    load(*model);
    // The cursor claims 100 rows still to read, as in the paging test, so the refusal below comes
    // from the sort order and not from a finished cursor.
    Access::setCursor(*model, 0, 100);
    model->enableFetchMore();
    EXPECT_FALSE(model->canFetchMore(QModelIndex()));
}

}  // namespace
