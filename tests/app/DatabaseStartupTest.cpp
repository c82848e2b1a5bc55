// The real program when its catalogue cannot be used: it says so on screen
// instead of starting with a catalogue somewhere else, and a damaged
// catalogue is kept aside, replaced, and reported in the window.
#include "tests/app/ProgramProcess.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Kernova::Test::Installation;
using Kernova::Test::makeTempDir;
using Kernova::Test::quitAndExpectCleanExit;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";

// Points XDG_DATA_HOME at a folder of the test's own while alive.
class DataHome {
public:
    DataHome() : m_path(makeTempDir("datahome")), m_old(std::getenv("XDG_DATA_HOME"))
    {
        ::setenv("XDG_DATA_HOME", m_path.c_str(), 1);
    }
    ~DataHome()
    {
        if (m_old)
            ::setenv("XDG_DATA_HOME", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
    std::optional<std::string> m_old;
};

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(ProgramDatabase, AnUnusableDataFolderEndsStartUpWithTheReason)
{
    const DataHome home;
    std::ofstream(home.path() / "Kernova") << "a file where the data folder should be";
    const Installation inst;
    const bool workingHadCatalogue = fs::exists(fs::current_path() / "font_cache.db");
    auto p = inst.start();
    ASSERT_TRUE(inst.waitForLog("Main: Start-up ended: Kernova could not open its font catalogue.")) << inst.log();
    const std::string log = inst.log();
    EXPECT_NE(log.find((home.path() / "Kernova").string() + " is a file, not a folder"), std::string::npos) << log;
    // The dialog is up (or about to be): a termination request ends it.
    // It is repeated only when the program is still there after a generous
    // wait, in case the first one came before the dialog's own loop: a
    // second request during the orderly shut-down would kill the program.
    for (int i = 0; i < 6 && p->state() != QProcess::NotRunning; ++i) {
        ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
        p->waitForFinished(Kernova::Test::Limits::kQuitMs);
    }
    ASSERT_EQ(p->state(), QProcess::NotRunning);
    EXPECT_EQ(p->exitCode(), 255) << "exit code -1";
    EXPECT_EQ(inst.log().find(kPresented), std::string::npos);
    EXPECT_EQ(inst.log().find("Initializing SQLite database with WAL Mode: ./"), std::string::npos);
    EXPECT_EQ(fs::exists(fs::current_path() / "font_cache.db"), workingHadCatalogue);
    EXPECT_FALSE(fs::exists(inst.dir() / "font_cache.db"));
}

TEST(ProgramDatabase, ADamagedCatalogueIsKeptAsideAndTheUserIsTold)
{
    const DataHome home;
    const fs::path data = home.path() / "Kernova" / "ViroRizoduz";
    fs::create_directories(data);
    const std::string junk(4096, '\x5A');
    std::ofstream(data / "font_cache.db", std::ios::binary) << junk;
    const Installation inst;
    auto p = inst.start();
    ASSERT_TRUE(inst.waitForLog(kPresented)) << inst.log();
    quitAndExpectCleanExit(*p);

    const std::string log = inst.log();
    const size_t notice = log.find("Main: Database notice shown to the user: The font catalogue ");
    ASSERT_NE(notice, std::string::npos) << log;
    EXPECT_NE(log.find("was damaged", notice), std::string::npos) << log;
    int kept = 0;
    for (const auto& e : fs::directory_iterator(data)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("font_cache.db.damaged-", 0) == 0 && !name.ends_with("-wal") && !name.ends_with("-shm")) {
            ++kept;
            EXPECT_EQ(readAll(e.path()), junk);
            EXPECT_NE(log.find(e.path().string(), notice), std::string::npos) << "the notice says where";
        }
    }
    EXPECT_EQ(kept, 1);
    EXPECT_TRUE(fs::exists(data / "font_cache.db"));
    EXPECT_NE(readAll(data / "font_cache.db"), junk);
}

// A start into the tray keeps the notice until the window is first shown.
TEST(ProgramDatabase, ATrayStartTellsTheUserWhenTheWindowIsOpened)
{
    const DataHome home;
    const fs::path data = home.path() / "Kernova" / "ViroRizoduz";
    fs::create_directories(data);
    std::ofstream(data / "font_cache.db", std::ios::binary) << std::string(4096, '\x5A');
    const Installation inst;
    auto first = inst.start({"--tray"});
    ASSERT_TRUE(inst.waitForLog("Main workspace kept hidden in System Tray.")) << inst.log();
    EXPECT_EQ(inst.log().find("Main: Database notice shown to the user: "), std::string::npos);

    auto second = inst.start();
    ASSERT_TRUE(second->waitForFinished(Kernova::Test::Limits::kQuitMs));
    ASSERT_TRUE(inst.waitForLog("Main: Database notice shown to the user: The font catalogue ")) << inst.log();
    quitAndExpectCleanExit(*first);
}
