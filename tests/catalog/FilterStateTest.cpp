// The filter state of the catalogue model: the reload-or-refilter rule,
// view changes, toggles and the shuffle.
#include "catalog/filter/FilterState.h"
#include "tests/catalog/CatalogTestSupport.h"

#include <QSignalSpy>

namespace {

using Access = FontCatalogModelTestAccess;
using Kernova::Test::CatalogTest;

TEST(FilterRules, DatabaseOrMemory)
{
    struct Case {
        int mode;
        bool systemCached;
        bool collectionOpen;
        bool database;
    };
    // Modes 4, 5, 6, 8 and 12 filter in the database. Mode 0 does so unless a collection is open,
    // and mode 9 unless the system rows are cached. The remaining modes listed, with -1 and 13
    // among them, filter in memory.
    const std::vector<Case> cases = {
        {0, false, false, true},  {0, false, true, false}, {1, false, false, false}, {2, false, false, false},
        {3, false, false, false}, {4, false, false, true}, {5, false, false, true},  {6, false, false, true},
        {7, false, false, false}, {8, false, false, true}, {9, false, false, true},  {9, true, false, false},
        {10, false, false, false}, {11, false, false, false}, {12, false, false, true}, {13, false, false, false},
        {-1, false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(usesDatabaseFiltering(c.mode, c.systemCached, c.collectionOpen), c.database) << c.mode;
    // The third argument decides for mode 0 and the second for mode 9.
    EXPECT_EQ(viewEntryFor(0, false, true), ViewEntry::CachedLibrary);
    EXPECT_EQ(viewEntryFor(0, false, false), ViewEntry::Database);
    EXPECT_EQ(viewEntryFor(9, true, false), ViewEntry::InMemory);
    EXPECT_EQ(viewEntryFor(9, false, false), ViewEntry::Database);
    for (int mode : {1, 3, -2, 13})
        EXPECT_EQ(viewEntryFor(mode, false, true), ViewEntry::InMemory) << mode;
    // Both flags are true here and still change nothing. Modes 2, 7, 10 and 11 enter through the
    // database although usesDatabaseFiltering is false for them: how a view is entered and how it
    // is filtered later are separate decisions.
    for (int mode : {2, 4, 5, 6, 7, 8, 10, 11, 12})
        EXPECT_EQ(viewEntryFor(mode, true, true), ViewEntry::Database) << mode;
}

TEST(FilterRules, NamesOfPropertiesAndFacets)
{
    // Names are trimmed and compared without regard to case, but punctuation is not dropped, so
    // "x-height" is unknown and gives None.
    EXPECT_EQ(propertyFilterFromName(QStringLiteral(" MONO ")), PropertyFilter::Monospace);
    EXPECT_EQ(propertyFilterFromName(QStringLiteral("XHeight")), PropertyFilter::XHeight);
    EXPECT_EQ(propertyFilterFromName(QStringLiteral("x-height")), PropertyFilter::None);
    EXPECT_EQ(facetFromName(QStringLiteral("OTF")), Facet::OpenType);
    EXPECT_EQ(facetFromName(QStringLiteral(" opentype")), Facet::OpenType);
    EXPECT_EQ(facetFromName(QStringLiteral("serif")), Facet::None);
    // The first argument is the current value and the second the chosen one. Choosing the current
    // value again clears the filter to -1; otherwise the chosen value replaces it.
    EXPECT_EQ(toggledFilterValue(2, 2), -1);
    EXPECT_EQ(toggledFilterValue(-1, 2), 2);
    EXPECT_EQ(toggledFilterValue(-1, -1), -1);
}

// Row 0 is active, row 1 is from Google, row 2 is active and monospaced, and row 3 has none of
// these flags.
QList<FontItem> mixedRows()
{
    QList<FontItem> rows = Kernova::Test::stubRows(4);
    for (FontItem& row : rows)
        row.hydrated = true;
    rows[0].isActivated = true;
    rows[1].isGoogle = true;
    rows[2].isActivated = true;
    rows[2].isMonospace = true;
    return rows;
}

// The order of the rows is kept, which the shuffle test depends on.
QStringList families(const QList<FontItem>& rows)
{
    QStringList out;
    for (const FontItem& row : rows)
        out.append(row.family);
    return out;
}

TEST_F(CatalogTest, ActiveAndGoogleViewsNeverQueryTheCatalogue)
{
    addFamilies(4);
    auto model = makeModel();
    load(*model);
    // The queue has to be empty at the start, because the checks below read any queued task as
    // work caused by the view or filter change before them.
    ASSERT_EQ(tasks.size(), 0u);
    QList<FontItem> google = mixedRows();
    for (FontItem& row : google)
        row.isGoogle = true;
    // Only row 2 gets class 5, so the toggle below must leave exactly "Family 00002".
    google[2].classification = 5;
    Access::setGoogleRows(*model, google);

    // The Google view filters the held catalogue rows.
    model->setFilterMode(GoogleView);
    EXPECT_EQ(tasks.size(), 0u);
    EXPECT_EQ(Access::rows(*model).size(), 4);
    EXPECT_TRUE(model->hasActiveFilters());
    model->toggleClassificationFilter(5);
    EXPECT_EQ(tasks.size(), 0u);
    EXPECT_EQ(families(Access::rows(*model)), QStringList{"Family 00002"});
    // The second toggle clears the class again, so the Active view starts without it.
    model->toggleClassificationFilter(5);

    // The Active view is built from the engine's active files once, on the
    // pool; a filter change afterwards filters those rows again in memory.
    model->setFilterMode(ActiveView);
    EXPECT_EQ(tasks.size(), 1u);
    // The queued build has to run first: it empties the queue, so the zero after the property
    // toggle shows that no new load was started.
    tasks.runAll();
    model->togglePropertyFilter(QStringLiteral(" MONO "), 1);
    EXPECT_EQ(model->filterMonospace(), 1);
    EXPECT_EQ(tasks.size(), 0u);
    // Another spelling of the same property with the same value counts as a second click and
    // clears the filter.
    model->togglePropertyFilter(QStringLiteral("mono"), 1);
    EXPECT_EQ(model->filterMonospace(), -1);

    model->setFilterMode(ColorView);
    EXPECT_GE(tasks.size(), 1u) << "the colour view loads from the database";
}

TEST_F(CatalogTest, TogglesEmitOnlyOnChange)
{
    auto model = makeModel();
    QSignalSpy weight(model.get(), &FontCatalogModel::filterWeightChanged);
    QSignalSpy count(model.get(), &FontCatalogModel::activePropertyFilterCountChanged);
    QSignalSpy active(model.get(), &FontCatalogModel::hasActiveFiltersChanged);
    // Setting the weight and clearing it are two real changes. The property count goes from 0 to 1
    // and back, and so does the active state, so each of the three spies ends at 2.
    model->togglePropertyFilter(QStringLiteral("weight"), 2);
    EXPECT_EQ(model->filterWeight(), 2);
    model->togglePropertyFilter(QStringLiteral("weight"), 2);
    EXPECT_EQ(model->filterWeight(), -1);
    EXPECT_EQ(weight.count(), 2);
    EXPECT_EQ(count.count(), 2);
    EXPECT_EQ(active.count(), 2);
    // The weight is already -1, so clearing it changes nothing and must stay silent. The "slant"
    // call must leave the weight and active signals still as well.
    model->togglePropertyFilter(QStringLiteral("weight"), -1);
    model->togglePropertyFilter(QStringLiteral("slant"), 1);
    EXPECT_EQ(weight.count(), 2);
    EXPECT_EQ(active.count(), 2);

    QSignalSpy facets(model.get(), &FontCatalogModel::facetFiltersChanged);
    // "OTF" and "opentype" name the same facet, so the second call undoes the first. The unknown
    // name "sparkle" emits nothing, which keeps the count at 2.
    model->toggleFacet(QStringLiteral("OTF"));
    EXPECT_TRUE(model->facetOpenType());
    model->toggleFacet(QStringLiteral("opentype"));
    EXPECT_FALSE(model->facetOpenType());
    model->toggleFacet(QStringLiteral("sparkle"));
    EXPECT_EQ(facets.count(), 2);

    model->toggleClassificationFilter(5);
    EXPECT_EQ(model->filterClassification(), 5);
    model->toggleClassificationFilter(5);
    EXPECT_EQ(model->filterClassification(), -1);
}

TEST_F(CatalogTest, TagTogglesAndViewChanges)
{
    auto model = makeModel();
    QSignalSpy tags(model.get(), &FontCatalogModel::activeFilterTagsChanged);
    model->toggleFilterTag(QString());
    EXPECT_EQ(tags.count(), 0);
    model->toggleFilterTag(QStringLiteral("a"));
    model->toggleFilterTag(QStringLiteral("a"));
    EXPECT_TRUE(model->activeFilterTags().isEmpty());
    // "b" is given twice, yet one toggle must leave no copy of it behind.
    model->setActiveFilterTags({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("b")});
    model->toggleFilterTag(QStringLiteral("b"));
    EXPECT_EQ(model->activeFilterTags(), QStringList{QStringLiteral("c")});
    // The tags are cleared so that hasActiveFilters below depends on the view alone.
    model->setActiveFilterTags({});

    // The id is set before the spy exists, so the single signal counted is the one for clearing
    // it.
    model->setActiveCollectionId(QStringLiteral("col_brand"));
    QSignalSpy collection(model.get(), &FontCatalogModel::activeCollectionIdChanged);
    model->setFilterMode(ActiveView);
    EXPECT_EQ(collection.count(), 1) << "leaving the collection view announces the cleared id";
    QSignalSpy mode(model.get(), &FontCatalogModel::filterModeChanged);
    model->setFilterMode(ActiveView);
    EXPECT_EQ(mode.count(), 0);
    // The Active view counts as a filter in itself, even with no tag or property set; going back
    // to the library ends that.
    EXPECT_TRUE(model->hasActiveFilters());
    model->setFilterMode(LibraryView);
    EXPECT_FALSE(model->hasActiveFilters());
}

TEST_F(CatalogTest, ShuffleNeedsTwoRows)
{
    auto model = makeModel();
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    Access::setRows(*model, Kernova::Test::stubRows(1));
    // The spy is cleared after the rows are set, so that only a reset from the shuffle is counted.
    reset.clear();
    model->shuffle();
    EXPECT_EQ(reset.count(), 0);
    // With 200 rows, a shuffle that happens to give back the original order is practically
    // impossible, so the inequality below does not fail by chance.
    const QList<FontItem> many = Kernova::Test::stubRows(200);
    Access::setRows(*model, many);
    reset.clear();
    model->shuffle();
    EXPECT_EQ(reset.count(), 1);
    QStringList after = families(Access::rows(*model));
    EXPECT_NE(after, families(many)) << "200 rows shuffled into their own order";
    // The numbers in the names are zero-padded, so sorting by name restores the stub order.
    // Equality then shows that the shuffle neither lost nor repeated a row.
    after.sort();
    EXPECT_EQ(after, families(many));
    EXPECT_EQ(model->sortMode(), 0);
}

}  // namespace
