#include "platform/UsableProcessors.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>
#include <vector>

namespace Kernova::Test {
namespace {

// The processors this test may use, read as the kernel gives them.
std::vector<int> allowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                cpus.push_back(cpu);
    return cpus;
}

// A thread held to fewer processors than the machine has counts only
// those: each case narrows a thread of its own, so the test's other
// threads keep their mask.
TEST(UsableProcessors, CountsTheProcessorsOfTheThreadsMask)
{
    const std::vector<int> allowed = allowedProcessors();
    ASSERT_FALSE(allowed.empty());
    EXPECT_EQ(Platform::usableProcessorCount(), allowed.size());
    for (const std::size_t keep : {std::size_t(1), std::size_t(2)}) {
        if (keep > allowed.size())
            continue;
        unsigned counted = 0;
        bool narrowed = false;
        std::thread worker([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (std::size_t i = 0; i < keep; ++i)
                CPU_SET(allowed[i], &set);
            narrowed = ::sched_setaffinity(0, sizeof set, &set) == 0;
            counted = Platform::usableProcessorCount();
        });
        worker.join();
        ASSERT_TRUE(narrowed);
        EXPECT_EQ(counted, keep);
    }
}

}  // namespace
}  // namespace Kernova::Test
