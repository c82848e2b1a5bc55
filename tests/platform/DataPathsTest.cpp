#include "platform/DataPaths.h"
#include "tests/support/TestEnvironment.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(DataPaths, FollowsXdgDataHomeAndNeverTheRealHome)
{
    const fs::path data = Kernova::Platform::ensureDefaultDataDirectory();
    EXPECT_EQ(data, fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz");
    EXPECT_TRUE(fs::is_directory(data));
    const auto root = Kernova::Test::testRoot().string();
    EXPECT_EQ(data.string().rfind(root, 0), 0u) << data;
}

TEST(DataPaths, RelativeXdgValueFallsBackToHome)
{
    const std::string saved = std::getenv("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", "relative/dir", 1);
    EXPECT_EQ(Kernova::Platform::defaultDataDirectory(),
              fs::path(std::getenv("HOME")) / ".local/share/Kernova/ViroRizoduz");
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

// The logs live in a private folder of the user's state, never beside the
// program (which may be read-only or shared by several users).
TEST(DataPaths, LogsGoToAPrivateStateFolder)
{
    const std::string saved = std::getenv("XDG_STATE_HOME");
    const fs::path state = Kernova::Test::makeTempDir("state");
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    const fs::path logs = Kernova::Platform::ensureStateDirectory();
    EXPECT_EQ(logs, state / "Kernova");
    EXPECT_EQ(fs::status(logs).permissions() & fs::perms::all, fs::perms::owner_all);

    ::setenv("XDG_STATE_HOME", "relative/dir", 1);
    EXPECT_EQ(Kernova::Platform::stateDirectory(), fs::path(std::getenv("HOME")) / ".local/state/Kernova");
    ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
}
