// The start-up restore of the real program: fonts activated in one login
// session come back when the program starts in the next, a font deactivated
// in between stays away, and a start after a reboot loads the fonts again
// instead of trusting the old session's fingerprint. The fonts stay in the
// session after the program quits unless the clean-session option is on.
#include "tests/app/ProgramProcess.h"

#include "activation/ActivationServices.h"
#include "activation/FontActivator.h"
#include "activation/FontBroadcaster.h"
#include "platform/BootClock.h"
#include "platform/LinkedFontSessionTable.h"

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

constexpr const char* kStage2Finished = "Main: Stage 2 font session synchronization finished.";

// The engine as the program builds it, on the platform's real services
// (session table, registry file, face names), with a broadcaster of its own.
struct UserEngine {
    Kernova::FontBroadcaster broadcaster;
    std::shared_ptr<Kernova::Platform::FontSessionTable> table;
    std::unique_ptr<FontActivator> engine;

    UserEngine()
    {
        Kernova::ActivationServices services = Kernova::ActivationServices::platformDefaults();
        services.broadcaster = &broadcaster;
        table = services.sessionTable;
        engine = std::make_unique<FontActivator>(std::move(services));
    }
    ~UserEngine() { engine.reset(); }
};

// The families fc-list, run as a new process with the test's XDG folders,
// finds in our managed folder; each with the file it comes from.
std::multiset<std::string> familiesSeenByOtherApplications(std::string* lines = nullptr)
{
    const std::string out = Kernova::Test::runCommand("fc-list : family file");
    std::multiset<std::string> families;
    std::istringstream all(out);
    for (std::string line; std::getline(all, line);) {
        if (line.find("/fonts/kernova-active/") == std::string::npos)
            continue;
        if (lines)
            *lines += line + "\n";
        const auto colon = line.find(": ");
        families.insert(colon == std::string::npos ? line : line.substr(colon + 2));
    }
    return families;
}

// Starts the program, waits until stage 2 has finished (or, without the
// restore, until stage 3 has begun) and quits it the orderly way. Returns
// this run's log.
std::string runProgramOnce(const Installation& inst, const char* waitFor = kStage2Finished)
{
    const size_t before = inst.log().size();
    auto p = inst.start();
    const bool finished = inst.waitForLog(waitFor, before);
    quitAndExpectCleanExit(*p);
    EXPECT_TRUE(finished) << inst.log().substr(before);
    return inst.log().substr(before);
}

// The files the links in our managed folder point at.
std::set<std::string> linkedFiles()
{
    std::set<std::string> targets;
    std::error_code ec;
    const fs::path folder = Kernova::Platform::LinkedFontSessionTable::defaultFolder();
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_symlink())
            targets.insert(fs::read_symlink(entry.path()).string());
    return targets;
}

bool contains(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

// The clean session's unload is announced while the program still runs: after
// the unload and before the shut-down is complete. Nothing is left for the
// teardown after it, where fontconfig is no longer set up.
void expectUnloadAnnouncedBeforeTheEnd(const std::string& log)
{
    const size_t unload = log.find("(Clean Session)...");
    const size_t end = log.find("Main: Shut-down complete.");
    ASSERT_NE(unload, std::string::npos) << log;
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_LT(log.find("FontBroadcaster: Announcing the font change", unload), end) << log;
    EXPECT_EQ(log.find("FontBroadcaster:", end), std::string::npos) << log;
}

// A private home with copies of three fixture fonts in a user folder.
struct UserHome {
    struct Font {
        std::string fixture;
        std::string path;
    };

    fs::path root = makeTempDir("restore");
    fs::path state = root / "home/.local/share/Kernova/ViroRizoduz";
    std::vector<Font> fonts = {{"fonts/DejaVuSans.ttf", {}},
                               {"fonts/Cantarell-Regular.otf", {}},
                               {"fonts/DejaVuSansMono-Bold.ttf", {}}};

    UserHome()
    {
        redirectHome(root);
        const fs::path library = root / "home" / "Fonts";
        fs::create_directories(library);
        for (auto& font : fonts) {
            font.path = (library / fs::path(font.fixture).filename()).string();
            fs::copy_file(fixturePath(font.fixture), font.path);
        }
    }

    // The user activates every font; then the login session ends: its font
    // loads vanish, the state files stay.
    void activateAllThenEndSession()
    {
        UserEngine user;
        std::string error;
        for (const auto& font : fonts)
            ASSERT_TRUE(user.engine->activateFont(font.path, error)) << font.path << ": " << error;
        ASSERT_EQ(familiesSeenByOtherApplications().size(), fonts.size());
        for (const auto& font : fonts)
            while (user.table->unload(font.path)) {
            }
        ASSERT_EQ(familiesSeenByOtherApplications(), std::multiset<std::string>{});
        ASSERT_TRUE(fs::exists(state / "active_fonts.json"));
        ASSERT_TRUE(fs::exists(state / "gdi_session.json"));
    }

    void writeSettings(const std::string& activationKeys) const
    {
        const fs::path conf = root / "home/.config/Kernova/Kernova.conf";
        fs::create_directories(conf.parent_path());
        std::ofstream(conf, std::ios::trunc) << "[Activation]\n" << activationKeys;
    }
};

}  // namespace

TEST(RestoreAcrossRestarts, FontsComeBackAtEachStart)
{
    UserHome home;
    const std::vector<UserHome::Font>& fonts = home.fonts;
    const fs::path& state = home.state;
    const std::multiset<std::string> all3{"DejaVu Sans", "Cantarell", "DejaVu Sans Mono"};
    const std::multiset<std::string> remaining2{"DejaVu Sans", "DejaVu Sans Mono"};
    ASSERT_NO_FATAL_FAILURE(home.activateAllThenEndSession());

    const Installation inst;
    std::string lines;

    // First start of the next session: the program loads all three again,
    // and they stay in the session after it quits.
    std::string log = runProgramOnce(inst);
    EXPECT_TRUE(contains(log, "Restoring 3 persistent/timed fonts")) << log;
    EXPECT_TRUE(contains(log, "Successfully restored 3 fonts")) << log;
    EXPECT_EQ(familiesSeenByOtherApplications(&lines), all3) << lines;
    EXPECT_EQ(linkedFiles(), (std::set<std::string>{fonts[0].path, fonts[1].path, fonts[2].path}));
    std::printf("after the first start:\n%s", lines.c_str());

    // The user deactivates Cantarell (the engine reads the same state files,
    // as the program does at start).
    {
        UserEngine user;
        user.engine->restoreStartupFonts({}, false, false);
        std::string error;
        ASSERT_TRUE(user.engine->deactivateFont(fonts[1].path, error)) << error;
    }
    EXPECT_EQ(familiesSeenByOtherApplications(), remaining2);

    // Second start, same session: the two remaining fonts are still loaded,
    // so nothing is loaded twice, and Cantarell does not come back.
    log = runProgramOnce(inst);
    EXPECT_TRUE(contains(log, "already active from current boot session (2 fonts)")) << log;
    lines.clear();
    EXPECT_EQ(familiesSeenByOtherApplications(&lines), remaining2) << lines;
    EXPECT_EQ(linkedFiles(), (std::set<std::string>{fonts[0].path, fonts[2].path}));
    std::printf("after the second start:\n%s", lines.c_str());

    // A reboot: the fingerprint was written in another boot. The program
    // must load the fonts again rather than skip them, and record this boot.
    const uint64_t staleAnchor = Kernova::Platform::bootAnchorMs() - 3'600'000;
    const std::string fingerprint = readAll(state / "gdi_session.json");
    const std::string rebooted = std::regex_replace(fingerprint, std::regex("\"bootAnchor\": [0-9]+"),
                                                    "\"bootAnchor\": " + std::to_string(staleAnchor));
    ASSERT_NE(rebooted, fingerprint);
    std::ofstream(state / "gdi_session.json", std::ios::binary | std::ios::trunc) << rebooted;

    log = runProgramOnce(inst);
    EXPECT_FALSE(contains(log, "Bypassing redundant")) << log;
    EXPECT_TRUE(contains(log, "Restoring 2 persistent/timed fonts")) << log;
    EXPECT_TRUE(contains(log, "Successfully restored 2 fonts")) << log;
    lines.clear();
    EXPECT_EQ(familiesSeenByOtherApplications(&lines), remaining2) << lines;
    std::printf("after the start following a reboot:\n%s", lines.c_str());
    std::smatch anchor;
    const std::string after = readAll(state / "gdi_session.json");
    ASSERT_TRUE(std::regex_search(after, anchor, std::regex("\"bootAnchor\": ([0-9]+)"))) << after;
    const int64_t written = std::stoll(anchor[1].str());
    EXPECT_LE(std::llabs(written - static_cast<int64_t>(Kernova::Platform::bootAnchorMs())), 30000) << after;
    EXPECT_TRUE(contains(after, "\"activeFontCount\": 2")) << after;
}

// With the clean-session option the program takes its fonts out of the
// session when it quits, announces it before it ends, and keeps them listed,
// so the next start loads them again; with the restore option off the
// program leaves the session alone.
TEST(RestoreAcrossRestarts, CleanSessionAndRestoreOptions)
{
    UserHome home;
    ASSERT_NO_FATAL_FAILURE(home.activateAllThenEndSession());
    const std::string listed = readAll(home.state / "active_fonts.json");
    const Installation inst;
    const std::multiset<std::string> all3{"DejaVu Sans", "Cantarell", "DejaVu Sans Mono"};

    home.writeSettings("DeactivateOnExit=true\n");
    std::string log = runProgramOnce(inst);
    EXPECT_TRUE(contains(log, "Successfully restored 3 fonts")) << log;
    EXPECT_TRUE(contains(log, "(Clean Session)...")) << log;
    expectUnloadAnnouncedBeforeTheEnd(log);
    EXPECT_EQ(familiesSeenByOtherApplications(), std::multiset<std::string>{});
    EXPECT_FALSE(fs::exists(home.state / "gdi_session.json"));
    EXPECT_EQ(readAll(home.state / "active_fonts.json"), listed);

    home.writeSettings("PersistentRestore=false\n");
    log = runProgramOnce(inst, "Main: Starting Stage 3:");
    EXPECT_FALSE(contains(log, "Restoring ")) << log;
    EXPECT_EQ(familiesSeenByOtherApplications(), std::multiset<std::string>{});

    fs::remove(home.root / "home/.config/Kernova/Kernova.conf");
    log = runProgramOnce(inst);
    EXPECT_TRUE(contains(log, "Successfully restored 3 fonts")) << log;
    EXPECT_EQ(familiesSeenByOtherApplications(), all3);
}
