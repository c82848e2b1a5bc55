#include "platform/Logger.h"
#include "platform/LogComponent.h"

#include <QLoggingCategory>
#include "tests/support/TestEnvironment.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using Kernova::Test::readTextFile;

namespace {

void writeBytes(const fs::path& p, std::size_t n)
{
    std::ofstream out(p, std::ios::binary);
    out << std::string(n, 'x');
}

}  // namespace

TEST(Logger, LineFormatAndLevelFilter)
{
    struct Case { const char* debugEnv; bool debugInFile; };
    const Case cases[] = {
        {nullptr, false}, {"1", true}, {"true", true}, {"DEBUG", true},
        {"True", false}, {"yes", false}, {"0", false},
    };
    for (const auto& c : cases) {
        const fs::path dir = Kernova::Test::makeTempDir("log");
        if (c.debugEnv)
            ::setenv("KERNOVA_DEBUG", c.debugEnv, 1);
        else
            ::unsetenv("KERNOVA_DEBUG");
        {
            Logger log(dir.string(), (dir / "fallback").string());
            log.init();
            log.log("DEBUG", "d-line");
            log.log("INFO", "i-line");
            log.log("WARN", "w-line");
            log.log("ERROR", "e-line");
            log.log("warning", "lower-case level counts as INFO");
        }
        const std::string text = readTextFile(dir / "debug.log");
        const std::string env = c.debugEnv ? c.debugEnv : "(unset)";
        EXPECT_EQ(text.find("d-line") != std::string::npos, c.debugInFile) << env;
        EXPECT_EQ(text.find("i-line") != std::string::npos, c.debugInFile) << env;
        EXPECT_EQ(text.find("[warning] lower-case") != std::string::npos, c.debugInFile) << env;
        EXPECT_NE(text.find("] [WARN] w-line\n"), std::string::npos) << env;
        EXPECT_NE(text.find("] [ERROR] e-line\n"), std::string::npos) << env;
        const std::regex first(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[INFO\] Kernova Session Started\n)");
        EXPECT_TRUE(std::regex_search(text, first)) << text;
    }
    ::unsetenv("KERNOVA_DEBUG");
}

TEST(Logger, RotatesOnlyAboveFiveMebibytes)
{
    struct Case { std::size_t size; bool rotated; };
    for (const Case c : {Case{Logger::kRotateAboveBytes, false}, Case{Logger::kRotateAboveBytes + 1, true}}) {
        const fs::path dir = Kernova::Test::makeTempDir("rot");
        writeBytes(dir / "debug.log", c.size);
        writeBytes(dir / "debug.log.old", 3);
        {
            Logger log(dir.string(), (dir / "fallback").string());
            log.init();
        }
        EXPECT_EQ(fs::file_size(dir / "debug.log.old"), c.rotated ? c.size : 3u);
        EXPECT_EQ(fs::file_size(dir / "debug.log") < c.size, c.rotated);
    }
}

TEST(Logger, FallsBackWhenPrimaryFolderUnusable)
{
    const fs::path dir = Kernova::Test::makeTempDir("fb");
    writeBytes(dir / "not-a-folder", 1);  // a file where the folder should be
    Logger log((dir / "not-a-folder").string(), (dir / "data").string());
    log.init();
    log.log("ERROR", "kept");
    EXPECT_EQ(log.filePath(), (dir / "data" / "debug.log").string());
    EXPECT_NE(readTextFile(dir / "data" / "debug.log").find("kept"), std::string::npos);
}

TEST(Logger, SecondInitWritesNoSecondSessionLineAndThreadsNeverInterleave)
{
    const fs::path dir = Kernova::Test::makeTempDir("thr");
    {
        Logger log(dir.string(), (dir / "fallback").string());
        log.init();
        log.init();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&log, t] {
                for (int i = 0; i < 200; ++i)
                    log.log("WARN", "thread-" + std::to_string(t) + std::string(100, 'a' + t));
            });
        for (auto& th : threads)
            th.join();
    }
    std::istringstream lines(readTextFile(dir / "debug.log"));
    std::string line;
    int sessions = 0, count = 0;
    const std::regex shape(R"(^\[[^\]]+\] \[WARN\] thread-(\d)([a-d])\2{99}$)");
    while (std::getline(lines, line)) {
        if (line.find("Kernova Session Started") != std::string::npos) {
            ++sessions;
            continue;
        }
        ++count;
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
    }
    EXPECT_EQ(sessions, 1);
    EXPECT_EQ(count, 800);
}

TEST(LogComponent, IsTheNearestComponentFolderOfTheSource)
{
    struct Case { const char* file; const char* component; };
    const Case cases[] = {
        {"/work/kernova/activation/FontActivator.cpp", "activation"},
        {"../../catalog/activation/FontCatalogModelActivation.cpp", "activation"},
        {"catalog/folders/FontCatalogModelFolders.cpp", "catalog"},
        {"/home/u/src/db/FontDatabase.cpp", "db"},
        {"/src/settings/render/Thing.cpp", "render"},  // the nearest folder decides
        {"tests/google/GoogleTest.cpp", "google"},
        {"C:\\src\\library\\FontDiscovery.cpp", "library"},
        {"main.cpp", "app"},
        {"/elsewhere/tool.cpp", "app"},
        {"", "app"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Kernova::Platform::logComponentOfSource(c.file), c.component) << c.file;
}

// Qt's logging rules pick components: "<component>.debug=true" writes all of
// that component's lines, below the minimum level too; "<component>.<level>=false"
// drops that level of it. Other components keep the minimum level.
TEST(Logger, LoggingRulesTurnComponentsOnAndOff)
{
    ::unsetenv("KERNOVA_DEBUG");
    struct Case {
        const char* rules;
        const char* component;
        const char* level;
        bool written;
    };
    const Case cases[] = {
        {"", "activation", "DEBUG", false},
        {"", "activation", "INFO", false},
        {"", "activation", "WARN", true},
        {"kernova.activation.debug=true", "activation", "DEBUG", true},
        {"kernova.activation.debug=true", "activation", "INFO", true},
        {"kernova.activation.debug=true", "db", "DEBUG", false},
        {"kernova.activation.debug=true", "db", "INFO", false},
        {"kernova.activation.debug=true", "db", "ERROR", true},
        {"kernova.*.debug=true", "render", "INFO", true},
        {"kernova.db.warning=false", "db", "WARN", false},
        {"kernova.db.warning=false", "db", "ERROR", true},
        {"kernova.db.critical=false", "db", "ERROR", false},
        {"kernova.db.warning=false", "render", "WARN", true},
    };
    for (const auto& c : cases) {
        QLoggingCategory::setFilterRules(QString::fromUtf8(c.rules));
        const fs::path dir = Kernova::Test::makeTempDir("logrules");
        {
            Logger log(dir.string(), (dir / "fallback").string());
            log.init();
            log.log(c.level, "the-line", c.component);
        }
        const bool written = readTextFile(dir / "debug.log").find("the-line") != std::string::npos;
        EXPECT_EQ(written, c.written) << c.rules << " " << c.component << " " << c.level;
    }
    QLoggingCategory::setFilterRules(QString());
}
