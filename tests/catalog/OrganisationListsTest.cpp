// What the sidebar's organisation lists keep: the expansion of the
// collection tree, and lists rebuilt only after they were marked stale.
#include "catalog/organisation/OrganisationLists.h"

#include <gtest/gtest.h>

namespace {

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
    list.markStale();
    list.markStale();
    EXPECT_EQ(list.read(build), QVariantList{2});
    EXPECT_EQ(builds, 2);
}

}  // namespace
