// The activation worker: order, shut-down that joins the running job and
// drops the rest, and the bound on a job that does not end.
#include "activation/ActivationWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using Kernova::ActivationWorker;
using namespace std::chrono_literals;

namespace {

// A gate a job waits at until the test opens it.
struct Gate {
    // Guards both flags. One condition variable serves the job waiting for open and the test
    // waiting for entered, hence notify_all.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool entered = false;

    // Reports its arrival before it waits, so waitEntered returning true means that the job is
    // really running. If the gate is already open, the job goes straight through.
    void pass()
    {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    bool waitEntered()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [this] { return entered; });
    }
};

// The condition is tested before the clock, so it is tried at least once however short the
// deadline is.
bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = 30s)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

TEST(ActivationWorker, RunsJobsInOrderOnOneThread)
{
    ActivationWorker worker;
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 50; ++i)
        worker.post([&, i](const std::atomic<bool>&) {
            std::lock_guard lock(mutex);
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    // A job counts as pending until it has finished, so 0 means that no job still uses the locals
    // captured by reference.
    ASSERT_TRUE(pollUntil([&] { return worker.pending() == 0; }));
    std::lock_guard lock(mutex);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), 50);
}

TEST(ActivationWorker, ShutdownCancelsJoinsTheRunningJobAndDropsTheQueue)
{
    ActivationWorker worker;
    Gate gate;
    std::atomic<bool> sawCancel{false}, queuedRan{false}, lateRan{false};
    worker.post([&](const std::atomic<bool>& cancelled) {
        gate.pass();
        sawCancel = cancelled.load();
    });
    worker.post([&](const std::atomic<bool>&) { queuedRan = true; });
    ASSERT_TRUE(gate.waitEntered());
    // One job is held at the gate and one is queued, and both are counted.
    EXPECT_EQ(worker.pending(), 2);

    std::atomic<bool> joined{false};
    // Shut-down blocks until the running job ends, and that job waits for this thread to open the
    // gate, so the call needs a thread of its own.
    std::thread stopper([&] { joined = worker.shutdown(30s); });
    // Once shut-down has dropped the queue only the running job is left.
    ASSERT_TRUE(pollUntil([&] { return worker.pending() == 1; }));
    // Opened only after the queue has been seen to shrink. Any earlier, the first job could end
    // and let the second one start before shut-down had dropped it.
    gate.release();
    stopper.join();

    EXPECT_TRUE(joined);
    EXPECT_TRUE(sawCancel) << "the running job sees the cancel flag";
    EXPECT_FALSE(queuedRan);
    worker.post([&](const std::atomic<bool>&) { lateRan = true; });
    EXPECT_EQ(worker.pending(), 0) << "nothing is queued after shut-down";
    EXPECT_FALSE(lateRan);
}

TEST(ActivationWorker, ShutdownIsBoundedWhenAJobDoesNotEnd)
{
    // Shared with the job, which is still using the gate after shut-down has given up on it.
    auto gate = std::make_shared<Gate>();
    auto worker = std::make_unique<ActivationWorker>();
    // The count belongs to the whole process and not to one worker, so the test compares it with
    // its starting value.
    const int leftBefore = ActivationWorker::jobsLeftRunning();
    worker->post([gate](const std::atomic<bool>&) { gate->pass(); });
    ASSERT_TRUE(gate->waitEntered());
    // The job is still held at the gate, so the wait runs out after 100 ms and the result is
    // false.
    EXPECT_FALSE(worker->shutdown(100ms));
    EXPECT_EQ(ActivationWorker::jobsLeftRunning(), leftBefore + 1);
    worker.reset();  // a second shut-down does not wait again
    gate->release();  // the job left behind ends on its own
    EXPECT_TRUE(pollUntil([&] { return ActivationWorker::jobsLeftRunning() == leftBefore; }))
        << "the job left behind is counted until it has ended";
}
