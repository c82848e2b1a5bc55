// The views that list favourites, a collection's members or usage records:
// their rows, order and search, switching to them, and clearing the usage.
#include "library/organisation/CollectionStore.h"
#include "catalog/organisation/OrganisationViews.h"
#include "tests/catalog/CatalogTestSupport.h"
#include "tests/catalog/DejaVuCatalogue.h"

#include <QSignalSpy>

#include <ctime>
#include <filesystem>

namespace {

using Kernova::Test::CatalogTest;
using Kernova::Test::familyName;

// Drives a FontCatalogModel over a test database of four families and a fresh CollectionStore,
// then compares the model's rows, their order and their favourite marks with what each view should
// list. The model reads favourites and collections from the store and font and usage data from the
// database. Setters and loads queue work that runs when tasks.runAll() is called, so a test
// changes the state, runs the queue and only then reads the rows. A derived fixture adds usage
// records at known ages for the Recent (10) and most used (11) modes.
class OrganisationViews : public CatalogTest {
protected:
    void SetUp() override
    {
        tasks.runAll();  // what a case before this one left queued
        // The model holds a plain pointer to the store, so it has to go before the store is
        // replaced below. This matters because some tests call SetUp again on a fixture that is
        // already in use.
        model.reset();
        CatalogTest::SetUp();
        addFamilies(4);
        store = std::make_unique<CollectionStore>(Kernova::Test::makeTempDir("views-store"));
        (void)store->load();
        model = makeModel();
        model->setCollectionStore(store.get());
    }
    static std::string fileOf(int family, int style = 0)
    {
        // Has to give the same paths that addFamilies stores, since tests use it to name files the
        // database already knows.
        return "/fonts/" + familyName(family) + "-" + std::to_string(style) + ".ttf";
    }
    QStringList families()
    {
        QStringList out;
        // Keeps the model's row order, so comparing the result with a list checks the sorting as
        // well as the content.
        for (const FontItem& row : FontCatalogModelTestAccess::rows(*model))
            out << row.family;
        return out;
    }
    // Loads the view and runs every task it starts.
    void show(int mode)
    {
        model->setFilterMode(mode);
        load(*model);
    }
    // Declared before the model so that it is destroyed after it; the model still points at it
    // until then.
    std::unique_ptr<CollectionStore> store;
    std::unique_ptr<FontCatalogModel> model;
};

// The one window both the Recent view and "activate recent fonts" read.
TEST(RecentWindow, EachTimeFrameStartsItsWindow)
{
    // Larger than the longest window, so no start falls below zero: thirty days back is 10,000,000
    // - 2,592,000 = 7,408,000.
    const int64_t now = 10'000'000;
    struct Frame {
        int timeFrame;
        int64_t since;
    };
    // Frame 0 and the values outside the range, 9 and -1, give a start of 0, which leaves the
    // window without a lower limit.
    for (const Frame& f : {Frame{0, 0}, Frame{1, now - 86400}, Frame{2, now - 604800}, Frame{3, now - 2592000},
                           Frame{9, 0}, Frame{-1, 0}}) {
        SCOPED_TRACE(f.timeFrame);
        EXPECT_EQ(::recentWindowStart(f.timeFrame, now), f.since);
    }
}

TEST_F(OrganisationViews, FavouritesListStoredAndUnlistedFiles)
{
    const std::filesystem::path source = std::string(Kernova::Test::kDejaVuFolder) + "/DejaVuSans.ttf";
    if (!std::filesystem::exists(source))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    // A private copy, so that no other test has parsed this path in this run.
    const std::filesystem::path unlisted = Kernova::Test::makeTempDir("views-unlisted") / "Loose.ttf";
    std::filesystem::copy_file(source, unlisted);
    // Four favourites but two rows: the two files of family 1 share a row, the loose file is
    // parsed into its own, and the path that does not exist yields none.
    store->setFavorites({fileOf(1), fileOf(1, 1), unlisted.string(), "/no/such/font.ttf"}, true);
    ASSERT_TRUE(db->getFontsByPaths({unlisted.string()}).empty());

    struct Case {
        const char* search;
        QStringList expected;
    };
    // Lower-case "dejavu" has to find "DejaVu Sans", so the search ignores case.
    const std::vector<Case> cases = {
        {"", {"DejaVu Sans", QString::fromStdString(familyName(1))}},
        {"dejavu", {"DejaVu Sans"}},
        {"FAMILY", {QString::fromStdString(familyName(1))}},
        {"nothing like it", {}},
    };
    for (const Case& c : cases) {
        model->setSearchQuery(c.search);
        show(2);
        EXPECT_EQ(families(), c.expected) << "search '" << c.search << "'";
        for (const FontItem& row : FontCatalogModelTestAccess::rows(*model)) {
            EXPECT_TRUE(row.isFavorite && row.hydrated) << row.family.toStdString();
            for (const FontStyleItem& style : row.styles)
                EXPECT_TRUE(style.isFavorite) << row.family.toStdString();
        }
    }
    const QList<FontItem> shown = FontCatalogModelTestAccess::rows(*model);
    // The last case left a search that matches nothing, so it is cleared before the full list is
    // read.
    model->setSearchQuery("");
    show(2);
    const QList<FontItem> all = FontCatalogModelTestAccess::rows(*model);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].styles.size(), 2) << "both favourite files of the stored family";
    EXPECT_EQ(all[0].styles.size(), 1);
    EXPECT_FALSE(all[0].subfamily.isEmpty());

    // The parsed file was written to the database by a background task.
    const auto stored = db->getFontsByPaths({unlisted.string()});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].familyName, "DejaVu Sans");
}

TEST_F(OrganisationViews, CollectionViewListsItsMembers)
{
    store->createSubCollection("Child", "col_brand", "");
    // The store chooses the new id, so it is read back from the last entry, which is the
    // collection just created.
    const std::string child = store->getCollections().back().id;
    (void)store->addFontsToCollection("col_brand", {fileOf(0), fileOf(2)});
    // The child shares one file with its parent: listed once.
    (void)store->addFontsToCollection(child, {fileOf(2), fileOf(3)});
    const QString f0 = QString::fromStdString(familyName(0));
    const QString f2 = QString::fromStdString(familyName(2));
    const QString f3 = QString::fromStdString(familyName(3));

    struct Case {
        const char* name;
        QString collection;
        bool includeChildren;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"with its descendants", "col_brand", true, {f0, f2, f3}},
        {"its own members only", "col_brand", false, {f0, f2}},
        {"the child", QString::fromStdString(child), true, {f2, f3}},
        {"an unknown collection", "col_missing", true, {}},
        {"no collection", "", true, {}},
    };
    for (const Case& c : cases) {
        model->setIncludeSubCollectionFonts(c.includeChildren);
        model->setActiveCollectionId(c.collection);
        tasks.runAll();
        // No test line selects mode 7; setting the collection id does it, even for an id that no
        // collection has.
        EXPECT_EQ(model->filterMode(), 7) << c.name;
        EXPECT_EQ(families(), c.expected) << c.name;
        // Membership is per file: a family with several stored files shows just the one that was
        // added.
        for (const FontItem& row : FontCatalogModelTestAccess::rows(*model))
            EXPECT_EQ(row.styles.size(), 1) << c.name << ": only the member file of " << row.family.toStdString();
    }

    // Switching the descendants on in the shown collection reloads it.
    model->setIncludeSubCollectionFonts(false);
    model->setActiveCollectionId("col_brand");
    tasks.runAll();
    ASSERT_EQ(families(), (QStringList{f0, f2}));
    model->setIncludeSubCollectionFonts(true);
    tasks.runAll();
    EXPECT_EQ(families(), (QStringList{f0, f2, f3}));

    // Favourites are marked in the collection view too.
    store->setFavorite(fileOf(3), true);
    // The favourite was set on the store and not through the model, so the view is loaded again
    // before its marks are compared.
    load(*model);
    for (const FontItem& row : FontCatalogModelTestAccess::rows(*model))
        EXPECT_EQ(row.isFavorite, row.family == f3) << row.family.toStdString();

    // Leaving the view clears the collection.
    model->setFilterMode(0);
    // Checked without running the tasks: the id is cleared within setFilterMode itself.
    EXPECT_TRUE(model->activeCollectionId().isEmpty());
}

class UsageViews : public OrganisationViews {
protected:
    void SetUp() override
    {
        OrganisationViews::SetUp();
        // The ages lie well inside the one, seven and thirty day limits, so the seconds a run
        // takes cannot move a family into another window.
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        // Family 0: three uses ten days ago; family 1: one use two days ago;
        // family 2: one use an hour ago; family 3 never used.
        use(0, now - 10 * 86400, 3);
        use(1, now - 2 * 86400, 1);
        use(2, now - 3600, 1);
        db->setClock({});
    }
    void use(int family, int64_t at, int times)
    {
        // The lambda holds the time by value, so all uses in one call get the same time. A failed
        // ASSERT below leaves only this helper, not SetUp.
        db->setClock([at] { return at; });
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(db->recordUsage(familyName(family), "use"));
    }
    QString name(int family) const { return QString::fromStdString(familyName(family)); }
};

TEST_F(UsageViews, RecentAndMostUsedOrder)
{
    struct Case {
        const char* name;
        int mode;
        int timeFrame;
        const char* search;
        std::vector<int> expected;
    };
    // Recent puts the latest use first. Most used goes by count, so family 0 leads with three;
    // families 2 and 1 tie at one use, and the more recently used comes first. Family 3 has no use
    // and appears in neither.
    const std::vector<Case> cases = {
        {"recent, all time", 10, 0, "", {2, 1, 0}},
        {"recent, last day", 10, 1, "", {2}},
        {"recent, last seven days", 10, 2, "", {2, 1}},
        {"recent, last thirty days", 10, 3, "", {2, 1, 0}},
        {"recent with a search", 10, 0, "00001", {1}},
        {"most used ignores the time frame", 11, 1, "", {0, 2, 1}},
    };
    for (const Case& c : cases) {
        model->setSearchQuery(c.search);
        model->setRecentTimeFrame(c.timeFrame);
        show(c.mode);
        QStringList expected;
        for (int f : c.expected)
            expected << name(f);
        EXPECT_EQ(families(), expected) << c.name;
    }
    // These rows are from the last case, most used, so the first is family 0 with its three uses.
    const QList<FontItem> rows = FontCatalogModelTestAccess::rows(*model);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0].useCount, 3);

    // A new time frame reloads the Recent view.
    model->setSearchQuery("");
    model->setRecentTimeFrame(0);
    show(10);
    model->setRecentTimeFrame(1);
    tasks.runAll();
    EXPECT_EQ(families(), QStringList{name(2)});
}

TEST_F(UsageViews, ClearingTheHistoryEmptiesTheView)
{
    show(10);
    ASSERT_EQ(families().size(), 3);
    // Times are cleared before counts to show that they are separate: Recent goes empty while most
    // used still lists three families.
    model->clearRecentHistory();
    tasks.runAll();
    EXPECT_TRUE(families().isEmpty()) << "no use has a time any more";
    show(11);
    EXPECT_EQ(families().size(), 3) << "the counts are kept";
    model->clearMostUsedHistory();
    tasks.runAll();
    EXPECT_TRUE(families().isEmpty());
    show(10);
    EXPECT_TRUE(families().isEmpty());
}

TEST_F(UsageViews, FavouritingTheUsageLists)
{
    struct Case {
        const char* name;
        bool recent;
        int timeFrame;
        std::vector<int> favourites;
    };
    const std::vector<Case> cases = {
        {"recent, last day", true, 1, {2}},
        {"recent, all time", true, 0, {0, 1, 2}},
        {"most used", false, 1, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        // Starts each case with an empty store; otherwise favourites from the case before would
        // still be set.
        SetUp();
        show(0);
        model->setRecentTimeFrame(c.timeFrame);
        tasks.runAll();
        // Created after the loads, so it counts only what the next call emits: one signal for the
        // whole batch, even when three families change.
        QSignalSpy count(model.get(), &FontCatalogModel::favoriteCountChanged);
        c.recent ? model->favoriteRecentFonts() : model->favoriteMostUsedFonts();
        EXPECT_EQ(count.count(), 1) << c.name;
        // Nothing is loaded or run after the call, so the marks must already be updated in the
        // rows on show.
        for (const FontItem& row : FontCatalogModelTestAccess::rows(*model)) {
            const bool expected =
                std::any_of(c.favourites.begin(), c.favourites.end(), [&](int f) { return row.family == name(f); });
            EXPECT_EQ(row.isFavorite, expected) << c.name << ": " << row.family.toStdString();
            // The last digit of the family name serves as its index, which works for fewer than
            // ten families.
            EXPECT_EQ(store->isFavorite(fileOf(row.family.right(1).toInt())), expected)
                << c.name << ": " << row.family.toStdString();
        }
    }
}

TEST_F(UsageViews, FavouritingAClearedRecentListChangesNothing)
{
    // Cleared use times are not recent, in the last day nor in all time.
    for (const int timeFrame : {1, 0}) {
        SetUp();
        ASSERT_TRUE(db->clearRecentUsage());
        show(0);
        model->setRecentTimeFrame(timeFrame);
        QSignalSpy count(model.get(), &FontCatalogModel::favoriteCountChanged);
        QSignalSpy data(model.get(), &FontCatalogModel::dataChanged);
        model->favoriteRecentFonts();
        EXPECT_EQ(count.count(), 0) << "time frame " << timeFrame;
        EXPECT_EQ(data.count(), 0) << "time frame " << timeFrame;
        EXPECT_TRUE(store->getFavorites().empty()) << "time frame " << timeFrame;
    }
}

TEST_F(OrganisationViews, CollectionTreeIsRebuiltOnlyAfterItsSignal)
{
    // This first read also builds the list that the next read must still return, despite the
    // store's change in between.
    const QVariantList before = model->collections();
    // A change behind the model's back stays unseen until the signal.
    store->createCollection("Posters", "folder", "");
    EXPECT_EQ(model->collections().size(), before.size());
    emit model->collectionsChanged();
    EXPECT_EQ(model->collections().size(), before.size() + 1);
    // Edits through the model are seen at once.
    model->createCollection("Signs");
    // Two more than at the start: "Posters" from the store and "Signs" from the model, with no
    // signal sent by hand for the second.
    EXPECT_EQ(model->collections().size(), before.size() + 2);
}

}  // namespace
