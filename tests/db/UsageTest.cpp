// Use counters per family.
#include "tests/db/DbTestSupport.h"


namespace Kernova::Test {
namespace {

class UsageTest : public DbTest {};

// Returns a pointer into the given vector, valid as long as that vector is alive and unchanged, or
// null if no record has the key.
const FontUsageRecord* find(const std::vector<FontUsageRecord>& records, const std::string& key)
{
    for (const auto& r : records)
        if (r.fontKey == key)
            return &r;
    return nullptr;
}

TEST_F(UsageTest, ActivatingByPathAndApplyingByFamilyCountForTheFamily)
{
    int64_t clock = 1000;
    // The callback reads the variable by reference, so assigning to clock moves the database's
    // time without setting a new callback.
    db->setClock([&clock] { return clock; });
    // The path must be in the catalogue for its use to count towards the family; the key is the
    // family name in lower case.
    ASSERT_TRUE(db->putBatch({makeEntry("/lib/Inter-Regular.ttf", "Inter")}));
    ASSERT_TRUE(db->recordUsage("/lib/Inter-Regular.ttf", "activate"));
    const int64_t activated = count("SELECT last_activated_time FROM font_usage WHERE font_key = 'inter';");
    EXPECT_EQ(activated, 1000);
    clock = 1005;  // the apply's time is its own
    ASSERT_TRUE(db->recordUsage("Inter", "apply"));

    const auto records = db->getMostUsedRecords(10);
    ASSERT_EQ(records.size(), 1u);
    const FontUsageRecord& r = records.front();
    EXPECT_EQ(r.fontKey, "inter");
    // An activation adds 1 and an apply adds 2, so one of each gives 3.
    EXPECT_EQ(r.useCount, 3);
    EXPECT_EQ(r.applyCount, 1);
    EXPECT_EQ(r.activateCount, 1);
    EXPECT_EQ(r.lastActivatedTime, activated);
    EXPECT_GT(r.lastUsedTime, activated);
}

TEST_F(UsageTest, KeysOfValuesAndActions)
{
    // Two names that differ in case belong to different families, so the key recorded shows
    // whether a value was looked up. "BARE.TTC" taken as a path would give "upper family" instead
    // of "bare.ttc".
    ASSERT_TRUE(db->putBatch({makeEntry("Bare.ttc", "Bare Family"), makeEntry("BARE.TTC", "Upper Family")}));
    struct Case {
        const char* value;
        const char* action;
        const char* key;
        int useCount;
        bool activated;
    };
    const std::vector<Case> cases = {
        {"/Not/Catalogued.ttf", "activate", "/not/catalogued.ttf", 1, true},
        {"BARE.TTC", "apply", "bare.ttc", 2, false},          // upper-case collection ending: not a path
        {"Bare.ttc", "activate", "bare family", 1, true},    // lower-case ending: looked up
        {"Figma Font", "figma_sync", "figma font", 1, false},
        {"Other", "Apply", "other", 1, false},               // actions compare exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(db->recordUsage(c.value, c.action));
        const auto records = db->getRecentlyUsedRecords(0, 300);
        const FontUsageRecord* r = find(records, c.key);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->useCount, c.useCount);
        EXPECT_EQ(r->lastActivatedTime > 0, c.activated);
    }
    EXPECT_FALSE(db->recordUsage("", "apply"));
    // The refused empty value adds no record, leaving one for each of the five cases.
    EXPECT_EQ(db->getMostUsedCount(), static_cast<int32_t>(cases.size()));
}

TEST_F(UsageTest, ClearingRecentKeepsCountsAndLimitsDefault)
{
    // Five more than the default limit of 300, so the lists are cut while the counts still reach
    // 305.
    for (int i = 0; i < 305; ++i)
        ASSERT_TRUE(db->recordUsage("family " + std::to_string(i), "activate"));
    // Zero and negative limits both mean the default.
    for (int32_t limit : {0, -5})
        EXPECT_EQ(db->getMostUsedRecords(limit).size(), 300u) << limit;
    EXPECT_EQ(db->getRecentlyUsedRecords(1, -1).size(), 300u);
    EXPECT_EQ(db->getRecentlyUsedCount(1), 305);

    ASSERT_TRUE(db->clearRecentUsage());
    // Clearing resets the times to 0 but keeps the rows: a start time of 1 finds nothing, while a
    // start time of 0 still finds them.
    EXPECT_TRUE(db->getRecentlyUsedRecords(1, 10).empty());
    EXPECT_EQ(db->getRecentlyUsedRecords(0, 10).size(), 10u);
    EXPECT_EQ(db->getRecentlyUsedCount(1), 0);
    EXPECT_EQ(db->getMostUsedCount(), 305);
    EXPECT_EQ(db->getMostUsedRecords(1).front().lastActivatedTime, 0);

    // Unlike clearing recent use, this removes the records themselves.
    ASSERT_TRUE(db->clearUsage());
    EXPECT_EQ(db->getMostUsedCount(), 0);
    db->close();
    EXPECT_FALSE(db->recordUsage("x", "apply"));
    EXPECT_TRUE(db->getMostUsedRecords(10).empty());
}

}  // namespace
}  // namespace Kernova::Test
