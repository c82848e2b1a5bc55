// The catalogue's organisation members: the collection tree and leaving a
// deleted collection's view, user tags, automatic tagging and favourites.
#include "catalog/organisation/CollectionStore.h"
#include "tests/catalog/CatalogTestSupport.h"
#include "tests/catalog/DejaVuCatalogue.h"

#include <QSignalSpy>
#include <algorithm>

namespace {

using Kernova::Test::CatalogTest;

class OrganisationModel : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        store = std::make_unique<CollectionStore>(Kernova::Test::makeTempDir("model-store"));
        store->load();
        model = makeModel();
        model->setCollectionStore(store.get());
    }
    QString idOf(const QString& name) const
    {
        for (const QVariant& v : model->collections())
            if (v.toMap().value("name").toString() == name)
                return v.toMap().value("id").toString();
        return {};
    }
    std::unique_ptr<CollectionStore> store;
    std::unique_ptr<FontCatalogModel> model;
};

TEST_F(OrganisationModel, CollectionTreeAndEdits)
{
    QSignalSpy changed(model.get(), &FontCatalogModel::collectionsChanged);
    model->createCollection("   ");
    EXPECT_EQ(changed.count(), 0);
    model->createCollection("  Logos ");
    ASSERT_EQ(changed.count(), 1);
    const QString logos = idOf("Logos");
    ASSERT_FALSE(logos.isEmpty());
    EXPECT_EQ(store->findCollection(logos.toStdString())->icon, "folder");

    model->toggleCollectionExpansion(logos);
    model->createSubCollection(logos, "Print");
    const QString print = idOf("Print");
    const QVariantList list = model->collections();
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list[3].toMap().value("isExpanded").toBool(), true) << "a new child opens its parent";
    EXPECT_EQ(list[4].toMap().value("depth").toInt(), 1);

    EXPECT_FALSE(model->reparentCollection(logos, print));
    EXPECT_TRUE(model->reparentCollection(print, ""));
    EXPECT_EQ(store->findCollection(print.toStdString())->parentId, "");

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
    for (const auto& c : cases) {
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
    EXPECT_EQ(model->createTag(" Hand Drawn / Brush! "), "hand-drawn-brush-");
    EXPECT_EQ(model->createTag("hand drawn brush!"), "") << "a second name with the same id is refused";
    EXPECT_EQ(model->createTag("   "), "");
    EXPECT_EQ(changed.count(), 1);
    const auto tags = db->getAllTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].name, "Hand Drawn / Brush!");

    EXPECT_TRUE(model->updateTag("hand-drawn-brush-", "", "#123456"));
    EXPECT_EQ(db->getAllTags()[0].name, "Hand Drawn / Brush!");
    EXPECT_EQ(db->getAllTags()[0].color, "#123456");
    EXPECT_FALSE(model->updateTag("nope", "x", ""));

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
    ASSERT_TRUE(db->assignFontTag(mono, "tag-serif", true));  // the user's own call

    QSignalSpy finished(model.get(), &FontCatalogModel::autoTagFinished);
    model->autoTagLibrary(false);
    EXPECT_TRUE(model->isAutoTagging());
    model->autoTagLibrary(false);  // refused while the first runs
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
    model->toggleFavoriteByPath("/fonts/not-shown.ttf");
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(model->favoriteCount(), 1);
    EXPECT_TRUE(model->isPathFavorite("/fonts/not-shown.ttf"));
    EXPECT_FALSE(model->isPathFavorite(""));

    store->addFontsToCollection("col_brand", {"/fonts/a.ttf", "/fonts/b.ttf"});
    model->favoriteCollection("col_brand");
    EXPECT_EQ(model->favoriteCount(), 3);
    model->clearAllFavorites();
    EXPECT_EQ(model->favoriteCount(), 0);
}

}  // namespace
