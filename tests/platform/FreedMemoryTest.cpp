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
    FreedMemoryTrim trim([&] { ++trimmed; }, 200);

    QElapsedTimer burst;
    burst.start();
    while (burst.elapsed() < 600) {  // three quiet periods of requests
        trim.requestSoon();
        runEventsUntil([] { return false; }, 20);
    }
    EXPECT_EQ(trimmed, 0) << "no trim while requests keep coming";
    runEventsUntil([&] { return trimmed > 0; }, 2000);
    EXPECT_EQ(trimmed, 1);

    std::thread worker([&] {
        for (int i = 0; i < 20; ++i)
            trim.requestSoon();
    });
    worker.join();
    runEventsUntil([&] { return trimmed > 1; }, 2000);
    EXPECT_EQ(trimmed, 2) << "a burst from another thread: one more trim";
    runEventsUntil([] { return false; }, 400);
    EXPECT_EQ(trimmed, 2) << "nothing asked, nothing trimmed";
}
