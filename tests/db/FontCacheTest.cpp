/*
 * Checks the in-memory font cache in front of the database: hits, eviction, batches, removal and
 * use from several threads. An entry put in the cache is also stored in the database, and a get
 * that misses in memory falls back to the database and caches what it finds. Entries are matched
 * by path, time and size. With a database that cannot open, the cache still works from memory.
 */
#include "DbTestSupport.h"

#include "db/FontCache.h"

#include <atomic>
#include <fstream>
#include <chrono>
#include <future>
#include <thread>

namespace Kernova::Test {
namespace {

FontInfo record(const std::string& path, const std::string& family = "F")
{
    return makeEntry(path, family).info;
}

std::string nth(int i)
{
    return "/cache/" + std::to_string(i) + ".ttf";
}

class FontCacheTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The cache works on this database object, so the database must outlive it; a test that
        // called reopen() would replace it underneath the cache.
        cache = std::make_unique<FontCache>(*db);
    }
    std::unique_ptr<FontCache> cache;
};

TEST_F(FontCacheTest, HitsNeedTheSameTimeAndSize)
{
    // The trailing slash is left out of the key, so the lookup without it finds the entry.
    cache->put("/cache/a.ttf/", 10, 20, record("/cache/a.ttf", "Alpha"));
    FontInfo out;
    ASSERT_TRUE(cache->get("/cache/a.ttf", 10, 20, out));
    EXPECT_EQ(out.familyName, "Alpha");
    EXPECT_FALSE(cache->get("/cache/a.ttf", 10, 21, out));  // stale in cache and in the database
    EXPECT_TRUE(cache->isCached("/cache/a.ttf"));             // the stale entry stays
    EXPECT_FALSE(cache->get("/cache/a.ttf", 10, 21, out));
    EXPECT_TRUE(cache->get("/cache/a.ttf", 10, 20, out));
}

TEST_F(FontCacheTest, TheEntryAfterCapacityEvictsTheLeastRecentlyUsed)
{
    // 513 entries are one over the capacity of 512, so the first is evicted. Fetching it again
    // from the database puts it back and evicts nth(1) in turn.
    for (int i = 0; i < 513; ++i)
        cache->put(nth(i), 1, 1, record(nth(i)));
    EXPECT_EQ(cache->size(), FontCache::kCapacity);
    EXPECT_FALSE(cache->isCached(nth(0)));
    FontInfo out;
    ASSERT_TRUE(cache->get(nth(0), 1, 1, out));  // from the database, cached again
    EXPECT_TRUE(cache->isCached(nth(0)));
    EXPECT_FALSE(cache->isCached(nth(1)));  // the then least recently used one

    // A hit makes an entry the most recently used.
    FontCache fresh(*db);
    // This entry and 511 others fill the cache. The get makes it more recent than they are, so the
    // next put evicts nth(1000), the oldest left.
    fresh.put("/lru/A", 1, 1, record("/lru/A"));
    for (int i = 0; i < 511; ++i)
        fresh.put(nth(1000 + i), 1, 1, record(nth(1000 + i)));
    ASSERT_TRUE(fresh.get("/lru/A", 1, 1, out));
    fresh.put("/lru/last", 1, 1, record("/lru/last"));
    EXPECT_TRUE(fresh.isCached("/lru/A"));
    EXPECT_FALSE(fresh.isCached(nth(1000)));
}

TEST_F(FontCacheTest, BatchesFillFreeRoomWithoutEvicting)
{
    std::vector<CachedFontEntry> batch;
    // 600 entries meet 512 free places: 0 to 511 are cached, the other 88 go to the database
    // alone. One BEGIN shows a single transaction, and an empty batch starts none.
    for (int i = 0; i < 600; ++i)
        batch.push_back(makeEntry(nth(i), "B", 3, 4));
    {
        StatementTrace trace(db->catalogueHandle());
        cache->putBatch(batch);
        EXPECT_EQ(trace.countStartingWith("BEGIN"), 1);
        cache->putBatch({});
        EXPECT_EQ(trace.countStartingWith("BEGIN"), 1);
    }
    EXPECT_EQ(cache->size(), 512u);
    EXPECT_TRUE(cache->isCached(nth(511)));
    EXPECT_FALSE(cache->isCached(nth(512)));
    EXPECT_EQ(db->getCatalogFontCount(), 600);
}

TEST_F(FontCacheTest, RemoveDeletesTheRowWhetherCachedOrNot)
{
    ASSERT_TRUE(db->putBatch({makeEntry("/cache/only-db.ttf", "D")}));
    cache->put("/cache/both.ttf", 1, 1, record("/cache/both.ttf"));
    cache->remove("/cache/only-db.ttf");
    cache->remove("/cache/both.ttf");
    EXPECT_EQ(db->getCatalogFontCount(), 0);
    EXPECT_EQ(cache->size(), 0u);
    EXPECT_TRUE(cache->save());
}

// Eight threads put, read back and remove through one cache and one
// database; every write must be readable afterwards and the run must finish
// within its bound.
TEST_F(FontCacheTest, EightThreadsLoseNoWritesAndDoNotDeadlock)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 400;
    std::atomic<int> misses{0};
    auto work = [&](int t) {
        for (int i = 0; i < kPerThread; ++i) {
            const std::string path = "/mt/" + std::to_string(t) + "/" + std::to_string(i) + ".ttf";
            // The loop index serves as time and the thread number as size, so a record mixed up
            // between threads would miss on get or show the wrong family.
            cache->put(path, i, t, record(path, "T" + std::to_string(t)));
            FontInfo out;
            if (!cache->get(path, i, t, out) || out.familyName != "T" + std::to_string(t))
                ++misses;
            // Read another thread's older writes (cache or database).
            const std::string other =
                "/mt/" + std::to_string((t + 1) % kThreads) + "/" + std::to_string(i / 2) + ".ttf";
            // The result is ignored, as the other thread may not have written this path yet.
            cache->get(other, i / 2, (t + 1) % kThreads, out);
            // True for 0, 50 and so on up to 350, so 8 batches per thread. Each covers 20 paths,
            // and steps of 50 keep them from overlapping.
            if (i % 50 == 0) {
                std::vector<CachedFontEntry> batch;
                for (int k = 0; k < 20; ++k)
                    batch.push_back(makeEntry("/mtb/" + std::to_string(t) + "/" + std::to_string(i + k) + ".ttf",
                                              "B", 1, 1));
                cache->putBatch(batch);
                db->getUniqueFontNames(20, 0, "T", {});
            }
        }
    };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::future<void>> runs;
    for (int t = 0; t < kThreads; ++t)
        runs.push_back(std::async(std::launch::async, work, t));
    for (auto& r : runs)
        ASSERT_EQ(r.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "deadlock or stall";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("seconds", std::to_string(seconds));
    std::printf("[ figures  ] %d threads x %d put+get: %.2f s\n", kThreads, kPerThread, seconds);

    EXPECT_EQ(misses.load(), 0);
    // 8 x 400 single puts and 8 x 8 x 20 batch entries: 3200 + 1280 = 4480 rows.
    EXPECT_EQ(db->getCatalogFontCount(), kThreads * kPerThread + kThreads * 8 * 20);
    FontDatabase reader(dir);  // a second connection sees every write
    ASSERT_TRUE(reader.initialize());
    // Samples every 37th path, 11 per thread.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; i += 37) {
            const std::string path = "/mt/" + std::to_string(t) + "/" + std::to_string(i) + ".ttf";
            FontInfo out;
            EXPECT_TRUE(reader.getFont(path, i, t, out)) << path;
        }
}

}  // namespace
}  // namespace Kernova::Test

namespace Kernova::Test {
namespace {

TEST(FontCacheWithoutDatabase, WorksAsAMemoryCache)
{
    // The data folder names a regular file: the databases cannot open.
    const auto dir = makeTempDir("nodb");
    std::ofstream(dir / "file") << "x";
    FontDatabase db(dir / "file");
    EXPECT_FALSE(db.initialize());
    EXPECT_FALSE(db.isInitialized());
    EXPECT_FALSE(db.putBatch({makeEntry("/x/a.ttf", "A")}));
    EXPECT_TRUE(db.getAllTags().empty());
    EXPECT_EQ(db.getStoredFolderFontCount("/x"), -1);

    FontCache cache(db);
    // The database write cannot succeed here, yet the entry must be held in memory. remove() must
    // likewise drop it without a database row to delete.
    cache.put("/x/a.ttf", 1, 2, record("/x/a.ttf", "A"));
    FontInfo out;
    EXPECT_TRUE(cache.get("/x/a.ttf", 1, 2, out));
    EXPECT_FALSE(cache.get("/x/b.ttf", 1, 2, out));
    cache.remove("/x/a.ttf");
    EXPECT_FALSE(cache.get("/x/a.ttf", 1, 2, out));
}

}  // namespace
}  // namespace Kernova::Test
