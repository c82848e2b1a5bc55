// Loading the view from the database and paging.
#include "tests/catalog/CatalogTestSupport.h"

#include <QSignalSpy>

namespace {

using Access = FontCatalogModelTestAccess;
using Kernova::Test::CatalogTest;

TEST_F(CatalogTest, CompactIndexHydratesTheFirst120Families)
{
    struct Case {
        int families;
        int stubs;
    };
    for (const Case c : {Case{120, 0}, Case{121, 1}, Case{300, 180}}) {
        SetUp();
        addFamilies(c.families);
        auto model = makeModel();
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
        EXPECT_EQ(last.family, QString::fromStdString(Kernova::Test::familyName(c.families - 1)));
        if (c.stubs > 0) {
            EXPECT_FALSE(last.hydrated);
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
    addFamilies(121, 3);
    auto model = makeModel();
    load(*model);
    tasks.clear();
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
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
    addFamilies(2, 2, 3);
    model->loadFromDatabase();
    EXPECT_TRUE(model->isLoading());
    tasks.runAll();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_FALSE(model->isLoading());
}

TEST_F(CatalogTest, LoadingEndsWhenTheNewestRequestIsDroppedAsStale)
{
    addFamilies(3);
    auto model = makeModel();
    model->loadFromDatabase();
    Access::advanceGenerationWithoutLoad(*model);
    tasks.runAll();
    EXPECT_EQ(model->rowCount(), 0) << "the stale rows are not applied";
    EXPECT_FALSE(model->isLoading());

    // A stale result while a newer load is still out keeps the state.
    model->loadFromDatabase();
    tasks.runFirstHeld();
    model->loadFromDatabase();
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
    model->setFilterMode(5);
    model->loadFromDatabase();
    tasks.runFirst();  // the view's rows; the catalogue load they ask for stays queued
    EXPECT_EQ(model->rowCount(), 1) << "without the Google catalogue only local rows";
    EXPECT_TRUE(model->isLoadingGoogleCatalog());
    tasks.clear();

    Access::setGoogleRows(*model, {googleRow("Zeta Color", true), googleRow("ALPHA", true), googleRow("Mono", false),
                                   googleRow("Beta Emoji", true)});
    load(*model);
    QStringList families;
    for (const FontItem& r : Access::rows(*model))
        families << r.family;
    EXPECT_EQ(families, QStringList({"Alpha", "Beta Emoji", "Zeta Color"}));

    model->setSearchQuery(QStringLiteral("zeta"));
    tasks.runAll();
    EXPECT_EQ(model->rowCount(), 1) << "the search narrows the merged rows too";
}

TEST_F(CatalogTest, OtherSortOrdersReadEveryFamilyInFull)
{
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
    Access::setCursor(*model, 0, 1000);
    model->enableFetchMore();
    EXPECT_TRUE(model->canFetchMore(QModelIndex()));
    EXPECT_FALSE(model->canFetchMore(model->index(0)));
    model->fetchMore(QModelIndex());
    model->fetchMore(QModelIndex());
    EXPECT_TRUE(model->isFetchingMore());
    EXPECT_FALSE(model->canFetchMore(QModelIndex()));
    ASSERT_EQ(tasks.size(), 1u) << "two calls, one page";
    tasks.runAll();
    EXPECT_EQ(model->rowCount(), 180);
    EXPECT_EQ(Access::cursor(*model).first, 80);
    EXPECT_FALSE(model->isFetchingMore());

    // A page past the end ends paging for this load.
    Access::setCursor(*model, 500, 1000);
    model->fetchMore(QModelIndex());
    tasks.runAll();
    EXPECT_EQ(Access::cursor(*model), std::make_pair(1000, 1000));
    EXPECT_FALSE(model->canFetchMore(QModelIndex()));
}

TEST_F(CatalogTest, SortByNameDoesNotPage)
{
    addFamilies(10);
    auto model = makeModel();
    load(*model);
    Access::setCursor(*model, 0, 100);
    model->enableFetchMore();
    EXPECT_FALSE(model->canFetchMore(QModelIndex()));
}

}  // namespace
