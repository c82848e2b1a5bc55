// The catalogue's organisation members: the collection tree and leaving a
// deleted collection's view, user tags, automatic tagging and favourites.
#include "activation/FontActivator.h"
#include "library/WindowsFontProtection.h"
#include "library/organisation/CollectionStore.h"
#include "tests/catalog/CatalogTestSupport.h"
#include "tests/catalog/DejaVuCatalogue.h"

#include <QSignalSpy>
#include <algorithm>

namespace {

using Kernova::Test::CatalogTest;

// Runs the catalogue model's organisation calls against a real collection store in a temporary
// folder and the fixture's test database. SetUp loads the store before the model gets it, and idOf
// finds generated ids by name through the model's own list. Work the model queues waits in tasks
// until runAll, so a test can look at the state before and after it runs. Tests with a table of
// cases call SetUp again to give each case a new store and model.
class OrganisationModel : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        store = std::make_unique<CollectionStore>(Kernova::Test::makeTempDir("model-store"));
        (void)store->load();
        model = makeModel();
        model->setCollectionStore(store.get());
    }
    // Returns the first collection with this exact name, or an empty string when there is none, so
    // a test must keep the names it looks up unique. The name compared is the stored one, after
    // trimming.
    QString idOf(const QString& name) const
    {
        for (const QVariant& v : model->collections())
            if (v.toMap().value("name").toString() == name)
                return v.toMap().value("id").toString();
        return {};
    }
    // Declared before model so that the fixture's destructor destroys it after the model, which
    // was given a plain pointer to this store.
    std::unique_ptr<CollectionStore> store;
    std::unique_ptr<FontCatalogModel> model;
};

// The program's services give the model the store it organises with.
TEST_F(CatalogTest, TheModelOrganisesWithTheStoreItsServicesGive)
{
    CollectionStore store(Kernova::Test::makeTempDir("services-store"));
    (void)store.load();
    // The store reaches this model only through the services; setCollectionStore is not called
    // here as it is in the fixture.
    CatalogServices s = catalogServicesFor(db.get(), FontActivator::getInstance(), store,
                                           WindowsFontProtection::instance());
    // Set before the model is built from s, so that the model's work goes to the fixture's queue.
    s.runTask = tasks.runner();
    FontCatalogModel model(s);
    // A loaded store already lists its default collections, so the check is on the difference and
    // not on a total of one.
    const size_t before = store.getCollections().size();
    model.createCollection("Logos");
    EXPECT_EQ(store.getCollections().size(), before + 1);
    EXPECT_EQ(model.collections().size(), static_cast<qsizetype>(before + 1));
}

TEST_F(OrganisationModel, CollectionTreeAndEdits)
{
    QSignalSpy changed(model.get(), &FontCatalogModel::collectionsChanged);
    // A name of spaces alone is refused without a signal, while "  Logos " is trimmed, which is
    // why the lookup below finds "Logos".
    model->createCollection("   ");
    EXPECT_EQ(changed.count(), 0);
    model->createCollection("  Logos ");
    ASSERT_EQ(changed.count(), 1);
    const QString logos = idOf("Logos");
    ASSERT_FALSE(logos.isEmpty());
    EXPECT_EQ(store->findCollection(logos.toStdString())->icon, "folder");

    // Collapses the parent first, so that finding it expanded later can only come from the child
    // it gained.
    model->toggleCollectionExpansion(logos);
    model->createSubCollection(logos, "Print");
    const QString print = idOf("Print");
    const QVariantList list = model->collections();
    // Three default collections, Logos and Print make five. Logos follows the defaults at index 3,
    // and its child comes right after it at index 4, one level deeper.
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list[3].toMap().value("isExpanded").toBool(), true) << "a new child opens its parent";
    EXPECT_EQ(list[4].toMap().value("depth").toInt(), 1);

    // Print lies under Logos, so moving Logos below it would close a loop and is refused. An empty
    // parent id moves a collection to the top level.
    EXPECT_FALSE(model->reparentCollection(logos, print));
    EXPECT_TRUE(model->reparentCollection(print, ""));
    EXPECT_EQ(store->findCollection(print.toStdString())->parentId, "");

    // Takes URLs and strings alike and reads the scheme in either case. The null string is
    // skipped, so four dropped items add three fonts.
    EXPECT_EQ(model->addDroppedFontsToCollection(logos, {QUrl("file:///fonts//a/../b.ttf"),
                                                         QString("HTTPS://fonts.gstatic.com/x.ttf"),
                                                         QString("FILE:///fonts/c.ttf"), QString()}),
              3);
    EXPECT_EQ(store->findCollection(logos.toStdString())->fonts.size(), 3u);
    EXPECT_EQ(model->addDroppedFontsToCollection(logos, {}), 0);
}

TEST_F(OrganisationModel, DeletingTheShownCollectionReturnsToTheLibrary)
{
    struct Case {
        const char* name;
        const char* deleted;  // "top" or "child"
        bool cascade;
        bool leaves;
    };
    const std::vector<Case> cases = {
        {"the shown collection", "child", false, true},
        {"its ancestor, cascading", "top", true, true},
        {"its ancestor, not cascading", "top", false, false},
    };
    // Child is the shown collection in each case. Deleting Top without cascading keeps Child, so
    // view 7 and the active id stay; in the other two cases Child itself is gone and the view
    // falls back to 0.
    for (const auto& c : cases) {
        // A new store for each case keeps "Top" and "Child" unique, which idOf relies on.
        SetUp();
        model->createCollection("Top");
        const QString top = idOf("Top");
        model->createSubCollection(top, "Child");
        const QString child = idOf("Child");
        model->setFilterMode(7);
        model->setActiveCollectionId(child);
        tasks.runAll();
        model->deleteCollection(QString(c.deleted) == "top" ? top : child, c.cascade);
        tasks.runAll();
        EXPECT_EQ(model->filterMode(), c.leaves ? 0 : 7) << c.name;
        EXPECT_EQ(model->activeCollectionId().isEmpty(), c.leaves) << c.name;
    }
}

TEST_F(OrganisationModel, TagsAreCreatedOnceByTheirId)
{
    QSignalSpy changed(model.get(), &FontCatalogModel::userTagsChanged);
    // The id is the trimmed name in lower case with each run of other characters turned into one
    // hyphen: " / " gives a single hyphen and "!" the last one. "hand drawn brush!" comes out the
    // same and is refused.
    EXPECT_EQ(model->createTag(" Hand Drawn / Brush! "), "hand-drawn-brush-");
    EXPECT_EQ(model->createTag("hand drawn brush!"), "") << "a second name with the same id is refused";
    EXPECT_EQ(model->createTag("   "), "");
    // Three calls but one signal: the refused names announce nothing.
    EXPECT_EQ(changed.count(), 1);
    const auto tags = db->getAllTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].name, "Hand Drawn / Brush!");

    // An empty name keeps the stored one, so a colour can be changed alone.
    EXPECT_TRUE(model->updateTag("hand-drawn-brush-", "", "#123456"));
    EXPECT_EQ(db->getAllTags()[0].name, "Hand Drawn / Brush!");
    EXPECT_EQ(db->getAllTags()[0].color, "#123456");
    EXPECT_FALSE(model->updateTag("nope", "x", ""));

    // Deleting a tag must also take it out of the active filter, or the filter would go on asking
    // for a tag that no longer exists.
    model->setActiveFilterTags({"hand-drawn-brush-"});
    EXPECT_TRUE(model->deleteTag("hand-drawn-brush-"));
    EXPECT_TRUE(model->activeFilterTags().isEmpty());
    EXPECT_TRUE(model->userTags().isEmpty());
}

TEST_F(OrganisationModel, AutoTaggingTagsDejaVuAndKeepsManualTags)
{
    if (Kernova::Test::storeFolderFonts(*db, Kernova::Test::kDejaVuFolder).empty())
        GTEST_SKIP() << "DejaVu fonts are not installed";
    const std::string mono = std::string(Kernova::Test::kDejaVuFolder) + "/DejaVuSansMono.ttf";
    // DejaVu Sans Mono has no serifs, so finding this tag after the run points to the manual
    // assignment having been kept.
    ASSERT_TRUE(db->assignFontTag(mono, "tag-serif", true));  // the user's own call

    QSignalSpy finished(model.get(), &FontCatalogModel::autoTagFinished);
    model->autoTagLibrary(false);
    EXPECT_TRUE(model->isAutoTagging());
    model->autoTagLibrary(false);  // refused while the first runs
    // The first run is still queued, not done, yet already counts as running: the second call adds
    // no task.
    ASSERT_EQ(tasks.size(), 1u);
    tasks.runAll();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toInt(), 12);
    EXPECT_GT(finished[0][1].toInt(), 0);
    EXPECT_FALSE(model->isAutoTagging());

    QStringList ids;
    for (const QVariant& v : model->getTagsForFont(QString::fromStdString(mono)))
        ids << v.toMap().value("id").toString();
    EXPECT_TRUE(ids.contains("tag-monospace")) << ids.join(",").toStdString();
    EXPECT_TRUE(ids.contains("tag-serif")) << "manual tags survive a run";
    const QVariantList all = model->userTags();
    EXPECT_EQ(all.size(), 12);
}

TEST_F(OrganisationModel, FavouritesByPath)
{
    QSignalSpy count(model.get(), &FontCatalogModel::favoriteCountChanged);
    // A path needs no row in the catalogue to become a favourite; the signal and the count follow
    // all the same.
    model->toggleFavoriteByPath("/fonts/not-shown.ttf");
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(model->favoriteCount(), 1);
    EXPECT_TRUE(model->isPathFavorite("/fonts/not-shown.ttf"));
    EXPECT_FALSE(model->isPathFavorite(""));

    (void)store->addFontsToCollection("col_brand", {"/fonts/a.ttf", "/fonts/b.ttf"});
    // The collection's two files join the one favourite already there: 1 + 2 = 3.
    model->favoriteCollection("col_brand");
    EXPECT_EQ(model->favoriteCount(), 3);
    model->clearAllFavorites();
    EXPECT_EQ(model->favoriteCount(), 0);
}

TEST_F(OrganisationModel, FavouritesByRow)
{
    addFamilies(3, 2);
    ASSERT_TRUE(db->putBatch({Kernova::Test::styleEntry("Elsewhere", "Regular", "/fonts2/Elsewhere.ttf")}));
    load(*model);
    // Three families of two files and one family of a single file give four rows over seven files.
    ASSERT_EQ(model->rowCount(), 4);
    auto isFavourite = [&](int row) { return read(*model, row, FontCatalogModel::IsFavoriteRole).toBool(); };

    // A family of two style files stores both files.
    model->toggleFavorite(1);
    EXPECT_TRUE(isFavourite(1));
    EXPECT_EQ(model->favoriteCount(), 2);
    EXPECT_TRUE(store->isFamilyFavorite(read(*model, 1, FontCatalogModel::FamilyRole).toString().toStdString()));
    model->toggleFavorite(1);
    EXPECT_FALSE(isFavourite(1));
    EXPECT_EQ(model->favoriteCount(), 0);
    // The rows run from 0 to 3, so -1 and 4 lie just outside on either side and must change
    // nothing.
    model->toggleFavorite(-1);
    model->toggleFavorite(4);
    EXPECT_EQ(model->favoriteCount(), 0);

    // A folder covers its own files only, by whole path components.
    model->favoriteFolder("/fonts/");
    int favourites = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        // "/fonts2/" begins with the text "/fonts" but is another folder, so the fourth row must
        // stay out and three rows remain.
        const bool underFonts = read(*model, row, FontCatalogModel::FilePathRole).toString().startsWith("/fonts/");
        EXPECT_EQ(isFavourite(row), underFonts) << row;
        favourites += underFonts ? 1 : 0;
    }
    EXPECT_EQ(favourites, 3);
    EXPECT_FALSE(model->isPathFavorite("/fonts2/Elsewhere.ttf"));

    // Every row at once is one write of the store.
    model->clearAllFavorites();
    // Finishes any write still pending from the steps above, so that the baseline read next does
    // not miss it and the difference of one belongs to favoriteTroves alone.
    store->flush();
    const uint64_t writes = store->completedWrites();
    model->favoriteTroves();
    store->flush();
    EXPECT_EQ(store->completedWrites(), writes + 1);
    // Files are counted, not rows: 3 families of 2 files plus 1 single file make 7.
    EXPECT_EQ(model->favoriteCount(), 7);
}

TEST_F(OrganisationModel, TagCountsComeFromTheCachedListUntilTheTagsChange)
{
    addFamilies(2, 2);
    load(*model);
    ASSERT_EQ(model->rowCount(), 2);
    ASSERT_EQ(model->createTag("Retro"), "retro");
    model->selectSingle(0);
    model->assignTagToSelected("retro");
    // value(0) on an empty list gives an invalid variant, which reads as 0, so a missing tag fails
    // the comparison instead of crashing.
    auto countOf = [&] { return model->userTags().value(0).toMap().value("fontCount").toInt(); };
    EXPECT_EQ(countOf(), 1) << "two style files of one family count once";

    // A change the model was not told of stays out of the list...
    ASSERT_TRUE(db->assignFontTag("/fonts/" + Kernova::Test::familyName(1) + "-0.ttf", "retro", true));
    EXPECT_EQ(countOf(), 1);
    // ...until the tags are read again.
    model->loadTagsFromDb();
    EXPECT_EQ(countOf(), 2);

    // Ungrouped, every file counts; the list follows the grouping.
    QSignalSpy changed(model.get(), &FontCatalogModel::userTagsChanged);
    model->setGroupByFamily(false);
    tasks.runAll();
    EXPECT_GE(changed.count(), 1);
    // Two tagged files of the first family and one of the second: 2 + 1 = 3, where the grouped
    // list counted 2 families.
    EXPECT_EQ(countOf(), 3);
}

TEST_F(OrganisationModel, SelectingASmartListShowsItAndSelectsItsRows)
{
    struct Case {
        const char* name;
        void (FontCatalogModel::*select)();
        int view;
    };
    const std::vector<Case> cases = {
        {"troves", &FontCatalogModel::selectTroves, 0},
        {"active fonts", &FontCatalogModel::selectActiveFonts, 1},
        {"favourites", &FontCatalogModel::selectFavorites, 2},
        {"recently used", &FontCatalogModel::selectRecentFonts, 10},
        {"most used", &FontCatalogModel::selectMostUsedFonts, 11},
    };
    for (const auto& c : cases) {
        SetUp();
        addFamilies(3, 1);
        load(*model);
        (void)store->addFontsToCollection("col_brand", {"/fonts/" + Kernova::Test::familyName(0) + "-0.ttf"});
        // Each case starts inside a collection, view 7, so that selecting the list has a view to
        // leave.
        model->setActiveCollectionId("col_brand");
        tasks.runAll();
        ASSERT_EQ(model->filterMode(), 7) << c.name;
        // Created after the collection was opened, so its count holds only the signal for leaving.
        QSignalSpy left(model.get(), &FontCatalogModel::activeCollectionIdChanged);

        (model.get()->*c.select)();
        // No runAll comes between the call and these checks, so view, id and selection must be
        // right before queued work runs. A list without rows passes too, with 0 selected of 0.
        EXPECT_EQ(model->filterMode(), c.view) << c.name;
        EXPECT_TRUE(model->activeCollectionId().isEmpty()) << c.name;
        EXPECT_EQ(left.count(), 1) << c.name;
        // The rows shown when the call returns are the selection.
        EXPECT_EQ(model->selectedCount(), model->rowCount()) << c.name;
    }

    // Already on the list: every row is selected, nothing reloads.
    SetUp();
    addFamilies(3, 1);
    load(*model);
    model->selectTroves();
    // A reload would show up here as a queued task.
    EXPECT_EQ(tasks.size(), 0u);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->selectedCount(), 3);
}

}  // namespace
