#pragma once

// Shared by the discovery and watcher tests: a catalogue over a fresh data
// folder, discovery services that use it, and small file helpers.

#include "db/FontCache.h"
#include "db/FontDatabase.h"
#include "library/FontDiscovery.h"
#include "platform/Logger.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestLimits.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace Kernova::Test {

namespace fs = std::filesystem;

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dataDir = makeTempDir("data");
        db = std::make_unique<FontDatabase>(dataDir);
        ASSERT_TRUE(db->initialize());
        cache = std::make_unique<FontCache>(*db);
        services.cache = cache.get();
        services.useFontconfigFileList = false;
        services.managedLinkFolder = (dataDir / "fonts" / "kernova-active").string();
    }

    bool catalogued(const std::string& path) { return !db->getFontsByPaths({path}).empty(); }
    int64_t rowCount() { return db->getCatalogFontCount(); }

    fs::path dataDir;
    std::unique_ptr<FontDatabase> db;
    std::unique_ptr<FontCache> cache;
    DiscoveryServices services;
};

inline fs::path dejavu() { return fixturePath("fonts/DejaVuSans.ttf"); }
inline fs::path dejavuBold() { return fixturePath("fonts/DejaVuSansMono-Bold.ttf"); }
inline fs::path cantarell() { return fixturePath("fonts/Cantarell-Regular.otf"); }

inline void copyFont(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// The whole application log as written so far.
inline std::string logText()
{
    Logger::getInstance().init();
    std::ifstream in(Logger::getInstance().filePath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline int occurrences(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

// Until `condition` holds or `limit` has passed: the watcher's reader
// thread counts what it read without an event to wake this thread.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(Limits::kAnswerMs))
{
    return pollUntil(condition, limit);
}

}  // namespace Kernova::Test
