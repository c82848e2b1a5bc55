#include "platform/FreedMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using Kernova::Platform::FreedMemoryTrim;

namespace {

// Runs the event loop until `done` or `ms` have passed.
template <typename Done>
void runEventsUntil(Done done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

}  // namespace

// Requests that keep coming hold the trim back; once they stop, the heap is
// trimmed once, after the quiet period, whichever thread asked.
TEST(FreedMemoryTrim, TrimsOnceAfterTheRequestsHaveSettled)
{
    int trimmed = 0;
    // A quiet period fifty times the requests' spacing, so that a loaded
    // machine's pauses between requests never end one.
    FreedMemoryTrim trim([&] { ++trimmed; }, 1000);

    for (int i = 0; i < 30; ++i) {  // requests every 20 ms, for longer than a quiet period
        trim.requestSoon();
        runEventsUntil([] { return false; }, 20);
    }
    EXPECT_EQ(trimmed, 0) << "no trim while requests keep coming";
    EXPECT_TRUE(trim.trimPending());
    runEventsUntil([&] { return trimmed > 0; }, 30000);
    EXPECT_EQ(trimmed, 1);

    std::thread worker([&] {
        for (int i = 0; i < 20; ++i)
            trim.requestSoon();
    });
    worker.join();
    runEventsUntil([&] { return trimmed > 1; }, 30000);
    EXPECT_EQ(trimmed, 2) << "a burst from another thread: one more trim";
    QCoreApplication::processEvents();
    EXPECT_EQ(trimmed, 2);
    EXPECT_FALSE(trim.trimPending()) << "nothing asked, nothing more to trim";
}
