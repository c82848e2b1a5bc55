// The collection tree of the sidebar, moves within it, and tag ids.
#include "catalog/organisation/CollectionTree.h"

#include <gtest/gtest.h>

namespace {

CollectionRecord rec(const std::string& id, const std::string& parent, std::vector<std::string> fonts = {})
{
    CollectionRecord r;
    r.id = id;
    r.name = "Name " + id;
    r.parentId = parent;
    r.fonts = std::move(fonts);
    return r;
}

TEST(CollectionTree, EightLevelsListDepthsZeroToSixWithDeeperMembersCounted)
{
    std::vector<CollectionRecord> records;
    for (int level = 0; level < 8; ++level)
        records.push_back(rec("c" + std::to_string(level), level ? "c" + std::to_string(level - 1) : "",
                              {"/f/" + std::to_string(level) + ".ttf", "/f/shared.ttf"}));
    const auto tree = buildCollectionTree(records, {"c2"});
    ASSERT_EQ(tree.size(), 7u);
    for (int depth = 0; depth < 7; ++depth) {
        EXPECT_EQ(tree[depth].depth, depth);
        EXPECT_EQ(tree[depth].ownCount, 2);
        // Its own file, the deeper ones, and the shared file once.
        EXPECT_EQ(tree[depth].count, 8 - depth + 1) << depth;
        EXPECT_EQ(tree[depth].isExpanded, depth != 2);
    }
    EXPECT_TRUE(tree[6].hasChildren);
}

TEST(CollectionTree, OrphansAtTheTopLoopsLeftOut)
{
    const std::vector<CollectionRecord> records = {
        rec("a", ""),           rec("orphan", "gone"), rec("b", "a", {"/x.ttf", "/x.ttf"}),
        rec("self", "self"),    rec("l1", "l2"),       rec("l2", "l1"),
        rec("a", "", {"/dup"}),  // a second record with a listed id is not indexed
    };
    const auto tree = buildCollectionTree(records, {});
    std::vector<std::string> ids;
    for (const auto& e : tree)
        ids.push_back(e.id + "@" + std::to_string(e.depth));
    EXPECT_EQ(ids, (std::vector<std::string>{"a@0", "b@1", "orphan@0"}));
    EXPECT_EQ(tree[2].parentId, "gone");
    EXPECT_EQ(tree[1].ownCount, 2);
    EXPECT_EQ(tree[1].count, 1);
}

TEST(CollectionTree, CanReparent)
{
    const std::vector<CollectionRecord> records = {rec("top", ""), rec("child", "top"), rec("grand", "child"),
                                                   rec("other", ""), rec("orphan", "gone")};
    struct Case {
        const char* id;
        const char* target;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"top", "", false},         // already at the top
        {"child", "", true},        // to the top
        {"orphan", "", true},       // a stale parent counts as a parent
        {"top", "top", false},      // onto itself
        {"top", "grand", false},    // under its own grandchild
        {"top", "child", false},    // under its own child
        {"top", "other", true},     // under an unrelated collection
        {"top", "nowhere", false},  // under something that is not a collection
        {"child", "top", false},    // where it already is
        {"grand", "other", true},
        {"", "other", false},
        {"missing", "other", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canReparentCollection(records, c.id, c.target), c.allowed) << c.id << " -> " << c.target;
}

TEST(CollectionTree, SubCollectionMembersVisitEachDescendantOnce)
{
    const std::vector<CollectionRecord> records = {rec("top", "", {"/t"}), rec("child", "top", {"/c"}),
                                                   rec("grand", "child", {"/g"}), rec("back", "grand", {"/b"}),
                                                   rec("top", "back", {"/loop"})};
    EXPECT_EQ(subCollectionMembers(records, "top"), (std::vector<std::string>{"/c", "/g", "/b"}));
}

TEST(TagIds, NamesBecomeSlugs)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" Hand Drawn / Brush! ", "hand-drawn-brush-"}, {"***", "-"}, {"   ", ""},
        {"Serif", "serif"},                             {"Snake_case-Name", "snake_case-name"},
        {"Caf\xc3\xa9 Bold", "caf-bold"},
    };
    for (const auto& [name, id] : cases)
        EXPECT_EQ(tagIdForName(name), id) << name;
}

}  // namespace
