// The long offline run: the real program with no network, its Google view
// scrolled and searched for ten minutes (KERNOVA_OFFLINE_MINUTES changes
// the length). Prints how often each family's files were asked for and how
// many offline notices and failure toasts were shown. Run by hand; the
// short version is the program test test_google_offline_program.
#include "tests/google/OfflineRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

TEST(GoogleOfflineRun, TenMinutes)
{
    const char* minutesText = ::getenv("KERNOVA_OFFLINE_MINUTES");
    const int minutes = minutesText && std::atoi(minutesText) > 0 ? std::atoi(minutesText) : 10;
    const int passes = minutes * 60 * 1000 / 700;
    Kernova::Test::OfflineRunCounts counts;
    Kernova::Test::runOffline(passes, true, minutes * 60 * 1000 + 180000, counts);
    if (HasFatalFailure())
        return;

    int most = 0;
    for (const auto& [address, n] : counts.perAddress)
        most = std::max(most, n);
    std::cout << "offline run of " << minutes << " min: " << counts.families.size() << " font folders tried, "
              << counts.perAddress.size() << " font addresses, at most " << most
              << " requests for one address (the network layer repeats a request once when the"
                 " connection closes before any answer), "
              << counts.requests << " requests in all\n";
    std::cout << "offline notices " << counts.offlineNotices << ", download failure toasts "
              << counts.downloadFailures << ", success toasts " << counts.successToasts << "\n";
    int mostAttempts = 0;
    for (const auto& [family, n] : counts.attempts)
        mostAttempts = std::max(mostAttempts, n);
    std::cout << counts.attempts.size() << " families named in download attempts of the log, at most "
              << mostAttempts << " attempts for one family\n";
    for (const auto& [family, n] : counts.attempts)
        if (n > 1)
            std::cout << "  " << family << ": " << n << " attempts\n";
    for (const auto& [address, n] : counts.perAddress)
        if (n > 2)
            std::cout << "  " << address << ": " << n << " requests (an address several families share)\n";
    EXPECT_LE(mostAttempts, 1);
    EXPECT_EQ(counts.offlineNotices, 1u);
    EXPECT_EQ(counts.successToasts, 0u);
}
