#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <thread>

namespace Kernova::Test {
namespace {

// Each case runs on a thread of its own: the nice value belongs to the
// thread, so the test's own thread and its siblings keep theirs.
TEST(ThreadPriority, LowersOnlyTheCallingThread)
{
    const int mainBefore = Platform::currentThreadNice();
    struct Case {
        Platform::ThreadPriority priority;
        int atLeast;
    };
    for (const Case& c : {Case{Platform::ThreadPriority::BelowNormal, 5}, Case{Platform::ThreadPriority::Lowest, 10}}) {
        int seen = -100;
        bool ok = false;
        std::thread worker([&] {
            ok = Platform::setCurrentThreadPriority(c.priority);
            seen = Platform::currentThreadNice();
        });
        worker.join();
        EXPECT_TRUE(ok);
        EXPECT_GE(seen, c.atLeast);
    }
    EXPECT_EQ(Platform::currentThreadNice(), mainBefore);
}

TEST(ThreadPriority, AlreadyNicerThreadStaysAsItIs)
{
    int seen = 0;
    bool ok = false;
    std::thread worker([&] {
        Platform::setCurrentThreadNice(12);
        ok = Platform::setCurrentThreadPriority(Platform::ThreadPriority::BelowNormal);
        seen = Platform::currentThreadNice();
    });
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(seen, 12);
}

}  // namespace
}  // namespace Kernova::Test
