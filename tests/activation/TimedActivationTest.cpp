// Timed activations: expiry by mode, extension, expiry checks and look-ups.
#include "tests/activation/ActivationTestSupport.h"

#include <gtest/gtest.h>

#include <ctime>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

// Unix time of a local wall-clock moment today.
int64_t localToday(int hour, int minute, int second)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // The copied daylight-saving flag describes the present moment. With -1, mktime works it out
    // for the requested hour, which matters on a day when the clocks change.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

}  // namespace

TEST(TimedActivation, ExpiryByMode)
{
    const int64_t tenAm = localToday(10, 0, 0);
    const int64_t lastSecond = localToday(23, 59, 59);
    struct Case {
        const char* name;
        std::string mode;
        uint32_t seconds;
        int64_t now;
        bool recorded;
        int64_t expiry;
        bool persisted;
    };
    // A non-zero number of seconds wins over the length the word stands for: 1h with 600 ends
    // after ten minutes. A session activation ignores the seconds, has expiry 0 and is left out of
    // the persisted paths. A word that is not recognised and comes without seconds gives an
    // ordinary permanent activation with no record.
    const std::vector<Case> cases = {
        {"today at 10:00 ends at 23:59:59", "today", 0, tenAm, true, lastSecond, true},
        {"today at 23:59:59 gets an hour", "today", 0, lastSecond, true, lastSecond + 3600, true},
        {"1h with 600 seconds", "1h", 600, tenAm, true, tenAm + 600, true},
        {"15m", "15m", 0, tenAm, true, tenAm + 900, true},
        {"8h", "8h", 0, tenAm, true, tenAm + 28800, true},
        {"24h", "24h", 0, tenAm, true, tenAm + 86400, true},
        {"1w", "1w", 0, tenAm, true, tenAm + 604800, true},
        {"custom seconds", "custom", 5400, tenAm, true, tenAm + 5400, true},
        {"session ignores seconds", "session", 600, tenAm, true, 0, false},
        {"unknown word without seconds is permanent", "custom", 0, tenAm, false, 0, true},
        {"words are case-sensitive", "1H", 0, tenAm, false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine f;
        // The engine's clock is pinned to the case's time, so the expected expiry is exact and
        // does not depend on when the test runs.
        f.engine->clockForTest = [&] { return c.now; };
        const std::string font = f.font("A.ttf");
        std::string error;
        ASSERT_TRUE(f.engine->activateFontTimed(font, "Alpha", c.mode, c.seconds, error)) << error;
        TimedActivation record;
        ASSERT_EQ(f.engine->getTimedActivation(font, record), c.recorded);
        if (c.recorded) {
            EXPECT_EQ(record.expiresAt, c.expiry);
            EXPECT_EQ(record.activatedAt, c.now);
            EXPECT_EQ(record.mode, c.mode);
        } else {
            EXPECT_EQ(readTextFile(f.dataDir() / "timed_activations.json"), "[]");
        }
        // Timed fonts other than session ones are persisted like permanent ones, so a restart
        // within their time brings them back.
        EXPECT_EQ(f.engine->persistedPathsSnapshot().count(font), c.persisted ? 1u : 0u);
        EXPECT_TRUE(f.engine->isFontActive(font));
    }
}

TEST(TimedActivation, FailedActivationRecordsNothing)
{
    FakeEngine f;
    std::string error;
    const std::string missing = (f.home / "none.ttf").string();
    EXPECT_FALSE(f.engine->activateFontTimed(missing, "N", "1h", 0, error));
    // The message comes from the activation itself; the timed record may be made only once that
    // has succeeded.
    EXPECT_EQ(error, "Font file does not exist on disk: " + missing);
    EXPECT_TRUE(f.engine->getTimedActivations().empty());
}

TEST(TimedActivation, ExtendingCountsFromNowWhenPastOrUnbounded)
{
    FakeEngine f;
    int64_t now = 1'700'000'000;
    // The clock reads the variable by reference, so adding to it below moves the engine's time
    // forward.
    f.engine->clockForTest = [&] { return now; };
    const std::string expired = f.font("E.ttf");
    const std::string session = f.font("S.ttf");
    std::string error;
    ASSERT_TRUE(f.engine->activateFontTimed(expired, "E", "15m", 0, error));
    ASSERT_TRUE(f.engine->activateFontTimed(session, "S", "session", 0, error));
    // The 15-minute activation ended 2700 seconds ago by now. Adding 900 to its old end would give
    // 1,700,001,800, still in the past, so the extension counts from now and gives 1,700,004,500.
    now += 3600;
    f.engine->extendTimedActivation(expired, 900);
    // A session activation has expiry 0, and adding to that would land in 1970; it too has to
    // count from now.
    f.engine->extendTimedActivation(session, 3600);
    TimedActivation record;
    ASSERT_TRUE(f.engine->getTimedActivation(expired, record));
    EXPECT_EQ(record.expiresAt, now + 900);
    ASSERT_TRUE(f.engine->getTimedActivation(session, record));
    EXPECT_EQ(record.expiresAt, now + 3600);
    // The mode word survives the extension, so a record marked as session can have a real expiry.
    EXPECT_EQ(record.mode, "session");
}

TEST(TimedActivation, ExpiryDeactivatesAndReportsEveryForm)
{
    FakeEngine f;
    int64_t now = 1'700'000'000;
    f.engine->clockForTest = [&] { return now; };
    const std::string font = f.font("T.ttf");
    const std::string keep = f.font("K.ttf");
    const std::string asGiven = font + "/";  // a second form of the same font
    std::string error;
    ASSERT_TRUE(f.engine->activateFont(font, error));
    ASSERT_TRUE(f.engine->activateFontTimed(asGiven, "T", "1h", 0, error));
    ASSERT_TRUE(f.engine->activateFontTimed(keep, "K", "2h", 0, error));
    // The raw records hold both spellings of T.ttf and K.ttf, three in all, while the public list
    // merges the spellings into two fonts.
    EXPECT_EQ(f.engine->timedActivationsSnapshot().size(), 3u);
    EXPECT_EQ(f.engine->getTimedActivations().size(), 2u);

    // This is exactly the moment the 1h activation ends, so an expiry equal to the current time
    // already counts as expired.
    now += 3600;
    std::vector<std::string> expired;
    f.engine->checkExpiredTimedActivations(expired);
    std::sort(expired.begin(), expired.end());
    // Both spellings are reported, so a caller that knows the font by either one can update
    // itself. Sorting first removes any dependence on the order of the report.
    EXPECT_EQ(expired, (std::vector<std::string>{font, asGiven}));
    EXPECT_FALSE(f.engine->isFontActive(font));
    // The font was activated under two spellings, yet no load may remain after the expiry.
    EXPECT_EQ(f.table->loadCount(font), 0);
    EXPECT_TRUE(f.engine->isFontActive(keep));
    const std::string file = readTextFile(f.dataDir() / "timed_activations.json");
    EXPECT_EQ(file.find("T.ttf"), std::string::npos);
    EXPECT_NE(file.find("K.ttf"), std::string::npos);
}

TEST(TimedActivation, LookUpsAndRemoval)
{
    FakeEngine f;
    const std::string font = f.font("R.ttf");
    std::string error;
    ASSERT_TRUE(f.engine->activateFontTimed(font, "Roboto", "4h", 0, error));
    TimedActivation record;
    EXPECT_TRUE(f.engine->getTimedActivation(font + "/", record));
    // Paths are compared with case, unlike the family name below, where roboto finds Roboto.
    EXPECT_FALSE(f.engine->getTimedActivation(f.home.string() + "/fonts/r.ttf", record));
    EXPECT_TRUE(f.engine->getTimedActivationByFamily("roboto", record));
    // An empty family matches no record instead of the first one found.
    EXPECT_FALSE(f.engine->getTimedActivationByFamily("", record));

    // Only the time limit goes: the record is dropped, while the path stays persisted for later
    // starts.
    f.engine->makeTimedActivationPermanent(font);
    EXPECT_FALSE(f.engine->getTimedActivation(font, record));
    EXPECT_TRUE(f.engine->persistedPathsSnapshot().count(font));

    // With the file deleted, its return shows that a removal saves the records even when the given
    // path had none.
    fs::remove(f.dataDir() / "timed_activations.json");
    f.engine->removeTimedActivation((f.home / "other.ttf").string());
    EXPECT_EQ(readTextFile(f.dataDir() / "timed_activations.json"), "[]");
    EXPECT_TRUE(f.engine->isFontActive(font));
}
