// The loads beside the main one: the System Fonts row cache, the
// path-to-family map and the designer and foundry suggestions.
#include "platform/SystemFontDirectories.h"
#include "tests/catalog/CatalogTestSupport.h"

namespace {

using Access = FontCatalogModelTestAccess;
using Kernova::Test::CatalogTest;
using Kernova::Test::styleEntry;

// A model given no background jobs (a test, a benchmark) answers the
// classifier's questions with nothing and takes its commands without effect.
TEST_F(CatalogTest, WithoutBackgroundJobsTheClassifierCommandsDoNothing)
{
    CatalogServices s = servicesWithQueue();
    s.jobQueue = nullptr;
    FontCatalogModel model(s);
    model.setClassificationWorker(nullptr);
    model.runAiClassification(true);
    model.refreshUnclassifiedCount();
    model.setAppMinimized(true);
    EXPECT_EQ(model.unclassifiedCount(), 0);
    EXPECT_FALSE(model.isSmartHybridActive());
}

TEST_F(CatalogTest, SystemRowsCacheHoldsTheSystemFamilies)
{
    const auto& dirs = Kernova::Platform::systemFontDirectories();
    if (dirs.empty())
        GTEST_SKIP() << "no system font folder configured";
    addFamilies(3);
    auto model = makeModel();
    model->startSystemRowsCacheLoad();
    tasks.runAll();
    EXPECT_EQ(model->cachedSystemRowCount(), 0) << "no system fonts, no rows";

    ASSERT_TRUE(db->putBatch({styleEntry("Sys Sans", "Regular", dirs.front() + "/sys/SysSans.ttf"),
                              styleEntry("Sys Sans", "Bold", dirs.front() + "/sys/SysSans-Bold.ttf")}));
    model->startSystemRowsCacheLoad();
    tasks.runAll();
    ASSERT_EQ(model->cachedSystemRowCount(), 1);

    // The System Fonts view reads the same condition.
    model->setFilterMode(9);
    load(*model);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(read(*model, 0, FontCatalogModel::FamilyRole).toString(), QStringLiteral("Sys Sans"));
    EXPECT_EQ(read(*model, 0, FontCatalogModel::StyleCountRole).toInt(), 2);
    EXPECT_TRUE(read(*model, 0, FontCatalogModel::IsSystemRole).toBool());
}

// A view first loaded under a search keeps no cache of those few rows: the
// whole view comes back when the search is cleared.
TEST_F(CatalogTest, AViewFirstLoadedUnderASearchShowsEveryFamilyOnceItIsCleared)
{
    const auto& dirs = Kernova::Platform::systemFontDirectories();
    if (dirs.empty())
        GTEST_SKIP() << "no system font folder configured";
    ASSERT_TRUE(db->putBatch({styleEntry("Sys Sans", "Regular", dirs.front() + "/sys/SysSans.ttf"),
                              styleEntry("Sys Serif", "Regular", dirs.front() + "/sys/SysSerif.ttf")}));
    addFamilies(3);
    struct Case {
        int view;
        int all;
    };
    for (const Case& c : {Case{9, 2}, Case{0, 5}}) {
        SCOPED_TRACE(c.view);
        auto model = makeModel();
        model->setFilterMode(c.view);
        model->setSearchQuery(QStringLiteral("serif"));
        load(*model);
        ASSERT_EQ(model->rowCount(), 1);
        EXPECT_EQ(read(*model, 0, FontCatalogModel::FamilyRole).toString(), QStringLiteral("Sys Serif"));

        model->setSearchQuery(QString());
        tasks.runAll();
        EXPECT_EQ(model->rowCount(), c.all);
        // Left and entered again, the view still shows every family.
        model->setFilterMode(2);
        tasks.runAll();
        model->setFilterMode(c.view);
        tasks.runAll();
        EXPECT_EQ(model->rowCount(), c.all);
    }
}

TEST_F(CatalogTest, PathToFamilyMapLoadsOnce)
{
    ASSERT_TRUE(db->putBatch({styleEntry("Mixed Case", "Regular", "/Fonts/Sub/../Mixed.ttf")}));
    auto model = makeModel();
    model->ensureDbPathToFamilyLoaded();
    model->ensureDbPathToFamilyLoaded();
    EXPECT_EQ(tasks.size(), 1u) << "one load in flight";
    tasks.runAll();
    const QHash<QString, QString> map = model->dbPathToFamilyMap();
    ASSERT_EQ(map.size(), 1);
    EXPECT_EQ(map.begin().value(), QStringLiteral("mixed case"));
    EXPECT_EQ(map.begin().key(), QStringLiteral("/Fonts/Mixed.ttf")) << "cleaned; case kept on this platform";
    model->ensureDbPathToFamilyLoaded();
    EXPECT_EQ(tasks.size(), 0u) << "a filled map is not loaded again";
}

TEST_F(CatalogTest, EveryCatalogueLoadRefreshesTheSuggestions)
{
    auto a = styleEntry("Alpha", "Regular", "/fonts/a.ttf");
    a.info.designer = "Ada Designer";
    a.info.foundry = "Alpha Foundry";
    ASSERT_TRUE(db->putBatch({a}));
    auto model = makeModel();
    load(*model);
    EXPECT_EQ(model->designerSuggestions(), QStringList({"Ada Designer"}));
    ASSERT_EQ(model->foundryDirectory().size(), 1);
    EXPECT_EQ(model->foundryDirectory().front().toMap().value(QStringLiteral("count")).toInt(), 1);
}

}  // namespace
