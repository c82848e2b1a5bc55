// The real program with no network for about 30 s of scrolling and
// searching through the Google view (see OfflineRun.h).
#include "tests/google/OfflineRun.h"

#include <gtest/gtest.h>

#include <iostream>

TEST(OfflineProgram, EachFamilyIsTriedOnceAndOneNoticeIsShown)
{
    Kernova::Test::OfflineRunCounts counts;
    Kernova::Test::runOffline(40, false, 120000, counts);
    if (HasFatalFailure())
        return;
    // One attempt asks each address of the family once, and the network
    // layer repeats a request whose connection closed before any answer.
    // Each family's addresses are asked for in one attempt: every later card
    // of the family finds it paused.
    ASSERT_FALSE(counts.perAddress.empty()) << "no font file was asked for";
    for (const auto& [address, n] : counts.perAddress)
        EXPECT_LE(n, 2) << address;
    std::cout << counts.families.size() << " families tried, " << counts.requests << " requests in all\n";

    EXPECT_EQ(counts.offlineNotices, 1u) << counts.log;
    EXPECT_LE(counts.downloadFailures, 3u) << counts.log;
    EXPECT_EQ(counts.successToasts, 0u);
    EXPECT_TRUE(counts.noAnswerLogged);
}
