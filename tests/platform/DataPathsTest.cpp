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
