// What the sidebar's organisation lists keep: the expansion of the
// collection tree, and lists rebuilt only after they were marked stale.
#include "catalog/organisation/CatalogOrganisation.h"
#include "catalog/organisation/CollectionExport.h"
#include "catalog/organisation/OrganisationLists.h"
#include "library/organisation/CollectionStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives the state behind the sidebar's lists directly, with no catalogue model around it. The
// expansion keeps the collapsed ids, not the expanded ones, so an id that nobody touched counts as
// expanded. The list tests pass in builders that count their own calls and return that count, so
// the value read back tells which build it came from. Marks and reads act on one object, so their
// order is part of each check.
TEST(CollectionExpansion, CollectionsAreExpandedUnlessCollapsed)
{
    struct Step {
        const char* name;
        enum { Toggle, Expand } action;
        QString id;
        bool aExpanded;
        std::set<std::string> collapsed;
    };
    // Each step follows the one before.
    const Step steps[] = {
        {"collapsing a", Step::Toggle, "a", false, {"a"}},
        {"collapsing b", Step::Toggle, "b", false, {"a", "b"}},
        {"an empty id changes nothing", Step::Toggle, "", false, {"a", "b"}},
        {"a again: expanded", Step::Toggle, "a", true, {"b"}},
        {"b gains a child: expanded", Step::Expand, "b", true, {}},
        {"expanding an expanded one", Step::Expand, "b", true, {}},
    };
    CollectionExpansion expansion;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.action == Step::Toggle)
            expansion.toggle(s.id);
        else
            expansion.expand(s.id);
        EXPECT_EQ(expansion.isExpanded(QStringLiteral("a")), s.aExpanded);
        EXPECT_EQ(expansion.collapsed(), s.collapsed);
    }
}

TEST(StaleList, BuiltOnTheFirstReadAfterItWasMarkedStale)
{
    StaleList list;
    int builds = 0;
    const auto build = [&builds] { return QVariantList{++builds}; };
    EXPECT_TRUE(list.isStale()) << "nothing built yet";
    EXPECT_EQ(list.read(build), QVariantList{1});
    EXPECT_EQ(list.read(build), QVariantList{1});
    EXPECT_FALSE(list.isStale());
    // Two marks before one read cost a single rebuild: the next read returns 2, and builds stays
    // at 2.
    list.markStale();
    list.markStale();
    EXPECT_EQ(list.read(build), QVariantList{2});
    EXPECT_EQ(builds, 2);
}

// The sidebar's two lists go stale on their own, and the collection
// exporter is made once.
TEST(CatalogOrganisation, EachListIsBuiltAgainOnlyAfterItsOwnMark)
{
    CatalogOrganisation organisation;
    int collectionBuilds = 0;
    int tagBuilds = 0;
    const auto collections = [&] { return QVariantList{++collectionBuilds}; };
    const auto tags = [&] { return QVariantList{++tagBuilds}; };
    organisation.collections(collections);
    organisation.userTags(tags);
    // Only the tags are marked, so the collections still answer 1 from their first build while the
    // tags move on to 2.
    organisation.markUserTagsStale();
    EXPECT_TRUE(organisation.userTagsStale());
    EXPECT_EQ(organisation.collections(collections), QVariantList{1}) << "the collections were not marked";
    EXPECT_EQ(organisation.userTags(tags), QVariantList{2});
    organisation.markCollectionsStale();
    EXPECT_FALSE(organisation.userTagsStale());
    EXPECT_EQ(organisation.collections(collections), QVariantList{2});
    EXPECT_EQ(organisation.userTags(tags), QVariantList{2});

    // Only a different number is asked for, not a rise by one.
    const int revision = organisation.pathListRevision();
    organisation.pathListsChanged();
    EXPECT_NE(organisation.pathListRevision(), revision);

    // The factory captures this pointer by reference, so it can be written before the store
    // exists. It must point at a real store before the first exporter call dereferences it.
    CollectionStore* store = nullptr;
    int made = 0;
    const auto make = [&] {
        ++made;
        return std::make_shared<CollectionExporter>(*store);
    };
    QTemporaryDir dir;
    CollectionStore own(dir.path().toStdString());
    store = &own;
    CollectionExporter* first = &organisation.exporter(make);
    // The same address and a count of 1 show that the second call returned the kept exporter
    // without running the factory.
    EXPECT_EQ(&organisation.exporter(make), first);
    EXPECT_EQ(made, 1);
}

}  // namespace
