// The list readers are readied on a thread of their own: opened with the
// windows' statements prepared before a view's first window needs them, and
// stopped cleanly when the catalogue closes meanwhile.
#include "db/CatalogueReaders.h"
#include "tests/db/DbTestSupport.h"
#include "tests/support/TestLimits.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace Kernova::Test {
namespace {

constexpr std::chrono::milliseconds kBound(Limits::kHeldMs);

std::vector<std::string> fillCatalogue(const std::filesystem::path& dir, int families)
{
    FontDatabase db(dir);
    EXPECT_TRUE(db.initialize());
    std::vector<CachedFontEntry> entries;
    std::vector<std::string> names;
    for (int f = 0; f < families; ++f) {
        names.push_back("Family " + std::to_string(f));
        for (int s = 0; s < 3; ++s)
            entries.push_back(makeEntry("/fonts/" + std::to_string(f) + "-" + std::to_string(s) + ".ttf", names.back()));
    }
    EXPECT_TRUE(db.putBatch(entries));
    db.close();
    return names;
}

TEST(ListReaderWarmUp, ReadiesEveryReaderOffTheCallingThreadSoThatWindowsPrepareNothing)
{
    const std::filesystem::path dir = makeTempDir("db-warm");
    const std::vector<std::string> names = fillCatalogue(dir, 300);

    FontDatabase db(dir);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    db.setListReaderWarmHook([&](const ReaderWarmStop&) {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
    });
    ASSERT_TRUE(db.initialize());
    ASSERT_TRUE(db.waitForListReaders(Limits::kHeldMs));
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(threads.empty());
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    }
    EXPECT_GE(db.listReadersWarmed(), 3u);
    EXPECT_TRUE(db.listReadersReady());

    // Windows of every size, several at once as a view's parts are read,
    // find their statements prepared on whichever reader they get.
    const uint64_t prepared = db.listStatementsPrepared();
    std::vector<std::future<std::size_t>> reads;
    for (const std::size_t size : {std::size_t{5}, std::size_t{20}, std::size_t{20}, std::size_t{100}, std::size_t{8}}) {
        reads.push_back(std::async(std::launch::async, [&db, &names, size] {
            return db.getFontsByNames(std::vector<std::string>(names.begin() + 100, names.begin() + 100 + size))
                .size();
        }));
    }
    std::vector<std::size_t> rows;
    for (auto& read : reads)
        rows.push_back(read.get());
    EXPECT_EQ(rows, (std::vector<std::size_t>{15, 60, 60, 300, 24}));
    EXPECT_EQ(db.listStatementsPrepared(), prepared);

    // A write empties the readers' caches; the suggestions' rebuild that a
    // load asks for readies them again.
    const uint64_t warmed = db.listReadersWarmed();
    ASSERT_TRUE(db.rebuildMetadataAutocomplete());
    ASSERT_TRUE(db.waitForListReaders(Limits::kHeldMs));
    EXPECT_GE(db.listReadersWarmed(), warmed + 3);
    EXPECT_TRUE(db.listReadersReady());
}

TEST(ListReaderWarmUp, ACatalogueClosedDuringAWarmUpClosesAndOpensAgain)
{
    const std::filesystem::path dir = makeTempDir("db-warm-close");
    const std::vector<std::string> names = fillCatalogue(dir, 50);

    FontDatabase db(dir);
    std::promise<void> started;
    std::atomic<int> calls{0};
    std::atomic<bool> stopSeen{false};
    db.setListReaderWarmHook([&](const ReaderWarmStop& stop) {
        if (calls++ != 0)
            return;
        started.set_value();
        // Held until the close asks the warm-up to stop.
        stopSeen = stop.waitFor(kBound);
    });
    ASSERT_TRUE(db.initialize());
    ASSERT_EQ(started.get_future().wait_for(kBound), std::future_status::ready);
    db.close();
    EXPECT_TRUE(stopSeen.load());
    EXPECT_EQ(calls.load(), 1);  // no reader was readied after the stop
    EXPECT_FALSE(db.listReadersReady());

    ASSERT_TRUE(db.initialize());
    EXPECT_EQ(db.getFontsByNames({names[7], names[8]}).size(), 6u);
    ASSERT_TRUE(db.waitForListReaders(Limits::kHeldMs));
    db.close();
}

TEST(ListReaderWarmUp, AReadWaitingForAReaderStopsTheWarmUpOfAFreeOne)
{
    const std::filesystem::path dir = makeTempDir("db-warm-wait");
    fillCatalogue(dir, 10);
    const std::string file = FontDatabase(dir).catalogPath();

    CatalogueReaders readers(1);
    std::atomic<int> steps{0};
    std::promise<void> warming;
    std::atomic<bool> stopSeen{false};
    readers.setWarmStep([&](CatalogueReaders::Reader&, const ReaderWarmStop& stop) {
        if (steps++ == 0)
            warming.set_value();
        // Stands for the steps of a warm-up, which end once a read waits.
        stopSeen = stop.waitFor(kBound);
    });
    std::optional<CatalogueReaders::Lease> held(readers.take(file));
    held.reset();  // one reader, open and free
    readers.warmUp(file);
    ASSERT_EQ(warming.get_future().wait_for(kBound), std::future_status::ready);
    // The read waits for the only reader, which the warm-up gives back.
    {
        const CatalogueReaders::Lease lease = readers.take(file);
        EXPECT_TRUE(lease->db != nullptr);
        EXPECT_TRUE(stopSeen.load());
    }
    EXPECT_TRUE(readers.waitForWarmUp(kBound));
    EXPECT_EQ(steps.load(), 1);
}

}  // namespace
}  // namespace Kernova::Test
