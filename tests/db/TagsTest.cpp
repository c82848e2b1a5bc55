/*
 * Exercises tags, their parent links and the font assignments that carry a manual or automatic
 * mark. Tests change data through the database methods, then read it back through them or with
 * direct SQL on the same handle where the methods do not expose a column. Direct SQL also sets up
 * states the methods would not produce, such as old timestamps, a NULL icon or a trigger that
 * blocks deletion. The rule running through the assignment tests is that an automatic run must not
 * take away or downgrade a manual choice.
 */
#include "DbTestSupport.h"

#include <algorithm>
#include <map>

namespace Kernova::Test {
namespace {

class Tags : public DbTest {
protected:
    struct Assignment {
        std::string path;
        bool manual;
        int64_t assignedAt;
    };
    // Reads the rows straight from the table to get the manual mark and the time, sorted by path
    // so that results can be compared as lists. If the prepare fails, the statement stays null,
    // stepping it yields no row and the result is empty, just as for a tag without fonts.
    std::vector<Assignment> assignments(const std::string& tagId)
    {
        std::vector<Assignment> out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db->catalogueHandle(),
                           "SELECT font_path, is_manual, assigned_at FROM font_tags WHERE tag_id = ? ORDER BY "
                           "font_path;",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, tagId.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int(st, 1) != 0,
                           sqlite3_column_int64(st, 2)});
        sqlite3_finalize(st);
        return out;
    }
    // Sets every assignment time to 1, so a row whose time is written again no longer reads 1.
    void backdate() { sqlite3_exec(db->catalogueHandle(), "UPDATE font_tags SET assigned_at = 1;", nullptr, nullptr, nullptr); }
};

TEST_F(Tags, SaveReadAndReplaceWhole)
{
    TagRecord zebra;
    zebra.id = "z";
    zebra.name = "Zebra";
    zebra.isSmart = true;
    zebra.rulesJson = R"({"rule":"it's"})";
    zebra.createdAt = 42;
    TagRecord apple;
    apple.id = "a";
    apple.name = "apple";
    // The color is left unset, so what is read back below shows the default of the record.
    apple.parentId = "z";
    ASSERT_TRUE(db->saveTag(zebra));
    ASSERT_TRUE(db->saveTag(apple));
    auto tags = db->getAllTags();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].name, "Zebra");  // binary order: capitals first
    EXPECT_TRUE(tags[0].isSmart);
    EXPECT_EQ(tags[0].rulesJson, zebra.rulesJson);
    EXPECT_EQ(tags[0].createdAt, 42);
    EXPECT_EQ(tags[1].color, "#ea580c");
    EXPECT_EQ(tags[1].parentId, "z");

    // Saving under an existing id replaces that row: the list still has two tags, and the new
    // capital moves this one ahead of "Zebra".
    apple.name = "Apple";
    apple.color = "#000000";
    ASSERT_TRUE(db->saveTag(apple));
    sqlite3_exec(db->catalogueHandle(), "UPDATE tags SET icon = NULL WHERE id = 'z';", nullptr, nullptr, nullptr);
    tags = db->getAllTags();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].name, "Apple");
    EXPECT_EQ(tags[0].color, "#000000");
    EXPECT_EQ(tags[1].icon, "");  // a NULL column reads empty, not the default
}

TEST_F(Tags, ManualAssignmentSticks)
{
    ASSERT_TRUE(db->assignFontTag("/f/a.ttf", "t", false));
    backdate();
    ASSERT_TRUE(db->assignFontTag("/f/a.ttf", "t", true));
    auto rows = assignments("t");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].manual);
    EXPECT_EQ(rows[0].assignedAt, 1);  // first assignment's time kept
    // An automatic assignment after a manual one succeeds but leaves the mark manual; the change
    // goes one way.
    ASSERT_TRUE(db->assignFontTag("/f/a.ttf", "t", false));
    EXPECT_TRUE(assignments("t")[0].manual);
}

TEST_F(Tags, ReplacingAutomaticTagsKeepsManualOnes)
{
    // Every case starts from automatic rows /a/1 to /a/3 and manual rows /m/1 and /m/2. An
    // automatic replace drops the three /a rows and keeps both /m rows, so four new paths give 2 +
    // 4 = 6 rows.
    struct Case {
        const char* name;
        std::vector<std::string> newPaths;
        bool replaceManual;
        std::vector<std::pair<std::string, bool>> expected;  // path, manual
    };
    const std::vector<Case> cases = {
        {"automatic run replaces only automatic rows",
         {"/n/1", "/n/2", "/n/3", "/n/4"},
         false,
         {{"/m/1", true}, {"/m/2", true}, {"/n/1", false}, {"/n/2", false}, {"/n/3", false}, {"/n/4", false}}},
        {"automatic run naming a manual font keeps it manual",
         {"/m/1", "/n/1"},
         false,
         {{"/m/1", true}, {"/m/2", true}, {"/n/1", false}}},
        {"manual replace removes manual rows too", {"/n/1"}, true, {{"/n/1", true}}},
        {"empty automatic replace only clears automatic rows", {}, false, {{"/m/1", true}, {"/m/2", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so rows from the case before must go first.
        sqlite3_exec(db->catalogueHandle(), "DELETE FROM font_tags;", nullptr, nullptr, nullptr);
        ASSERT_TRUE(db->batchAssignFontTags("t", {"/a/1", "/a/2", "/a/3"}, false, false));
        ASSERT_TRUE(db->batchAssignFontTags("t", {"/m/1", "/m/2"}, false, true));
        backdate();
        // The third argument asks for replacement, the fourth sets the mark of the new rows and
        // also decides whether manual rows may be removed.
        ASSERT_TRUE(db->batchAssignFontTags("t", c.newPaths, true, c.replaceManual));
        std::vector<std::pair<std::string, bool>> got;
        for (const auto& a : assignments("t")) {
            got.emplace_back(a.path, a.manual);
            // Keeping a manual row means leaving it untouched, not deleting and inserting it
            // again, which would renew its time. This holds even when the run names /m/1 itself.
            if (a.path == "/m/1" && !c.replaceManual) {
                EXPECT_EQ(a.assignedAt, 1);
            }
        }
        EXPECT_EQ(got, c.expected);
    }
    // Without replacement an empty list has nothing to do and is reported as false, unlike the
    // empty replace above, which still clears rows and succeeds.
    EXPECT_FALSE(db->batchAssignFontTags("t", {}, false, true));
    EXPECT_FALSE(db->batchRemoveFontTags("t", {}));
}

TEST_F(Tags, BatchRemoveMappingAndPaths)
{
    ASSERT_TRUE(db->batchAssignFontTags("t1", {"/a", "/b", "/c"}, false, true));
    ASSERT_TRUE(db->batchAssignFontTags("t2", {"/a"}, false, false));
    // A path that was never assigned does not make the call fail.
    ASSERT_TRUE(db->batchRemoveFontTags("t1", {"/b", "/zzz"}));
    auto mapping = db->getAllFontTagsMapping();
    // /b had no other tag, so it drops out of the mapping instead of staying with an empty list.
    // The size is checked before the lookups, since operator[] on a map adds missing keys.
    ASSERT_EQ(mapping.size(), 2u);
    auto a = mapping["/a"];
    std::sort(a.begin(), a.end());
    EXPECT_EQ(a, (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(mapping["/c"], (std::vector<std::string>{"t1"}));
    auto paths = db->getTagFontPaths("t1", false);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/a", "/c"}));
    // With true, just manual assignments are returned, and t2 holds an automatic one.
    EXPECT_TRUE(db->getTagFontPaths("t2", true).empty());
    EXPECT_EQ(db->getTagFontPaths("t2", false).size(), 1u);
}

TEST_F(Tags, DeletingATagIsAtomicAndLiftsItsChildren)
{
    // The tree is root, then mid, then leaf and other side by side under mid.
    TagRecord root, mid, leaf, other;
    root.id = "root";
    root.name = "Root";
    mid.id = "mid";
    mid.name = "Mid";
    mid.parentId = "root";
    leaf.id = "leaf";
    leaf.name = "Leaf";
    leaf.parentId = "mid";
    other.id = "other";
    other.name = "Other";
    other.parentId = "mid";
    for (const auto& t : {root, mid, leaf, other})
        ASSERT_TRUE(db->saveTag(t));
    ASSERT_TRUE(db->batchAssignFontTags("mid", {"/a", "/b"}, false, true));
    ASSERT_TRUE(db->assignFontTag("/a", "leaf", true));

    ASSERT_TRUE(db->deleteTag("mid"));
    const auto parents = [this] {
        std::map<std::string, std::string> out;  // tag id -> parent id
        for (const auto& t : db->getAllTags())
            out[t.id] = t.parentId;
        return out;
    };
    // The children moved up, never pointing at a deleted tag.
    EXPECT_EQ(parents(), (std::map<std::string, std::string>{{"root", ""}, {"leaf", "root"}, {"other", "root"}}));
    EXPECT_TRUE(db->getTagFontPaths("mid", false).empty());
    EXPECT_EQ(db->getTagFontPaths("leaf", false).size(), 1u);

    // A failure part-way leaves tag, assignments and children as they were.
    ASSERT_TRUE(db->batchAssignFontTags("leaf", {"/c"}, false, true));
    // The trigger makes the removal of any tag row fail, whatever else the deletion has already
    // done by then.
    sqlite3_exec(db->catalogueHandle(),
                 "CREATE TRIGGER keep BEFORE DELETE ON tags BEGIN SELECT RAISE(ABORT, 'kept'); END;", nullptr, nullptr,
                 nullptr);
    EXPECT_FALSE(db->deleteTag("root"));
    EXPECT_EQ(db->getTagFontPaths("leaf", false).size(), 2u);
    EXPECT_EQ(db->getAllTags().size(), 3u);
    // Both children still name root. Had their move been kept despite the failed delete, they
    // would be at the top level and this count would be 0.
    EXPECT_EQ(count("SELECT count(*) FROM tags WHERE parent_id = 'root';"), 2);

    // A top-level tag's children become top-level.
    sqlite3_exec(db->catalogueHandle(), "DROP TRIGGER keep;", nullptr, nullptr, nullptr);
    ASSERT_TRUE(db->deleteTag("root"));
    EXPECT_EQ(count("SELECT count(*) FROM tags WHERE parent_id = '';"), 2);
}

TEST_F(Tags, ClosedDatabaseGivesNeutralResults)
{
    // Writes report false and reads give empty containers, so from a read alone a caller cannot
    // tell a closed database from an empty one.
    db->close();
    TagRecord t;
    t.id = "x";
    EXPECT_FALSE(db->saveTag(t));
    EXPECT_FALSE(db->deleteTag("x"));
    EXPECT_FALSE(db->assignFontTag("/a", "x", true));
    EXPECT_FALSE(db->batchAssignFontTags("x", {"/a"}, false, true));
    EXPECT_FALSE(db->batchRemoveFontTags("x", {"/a"}));
    EXPECT_TRUE(db->getAllTags().empty());
    EXPECT_TRUE(db->getAllFontTagsMapping().empty());
    EXPECT_TRUE(db->getTagFontPaths("x", false).empty());
}

}  // namespace
}  // namespace Kernova::Test
