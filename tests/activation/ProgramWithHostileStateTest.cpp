// The real program with special files where its restore expects fonts and
// state files: the restore finishes, the good fonts come back, and SIGTERM
// ends the program in time. Every wait is bounded; a program that hangs is
// killed when its QProcess goes.
#include "tests/app/ProgramProcess.h"

#include "platform/LinkedFontSessionTable.h"

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

constexpr const char* kStage2Finished = "Main: Stage 2 font session synchronization finished.";

std::set<std::string> linkedFiles()
{
    std::set<std::string> targets;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Kernova::Platform::LinkedFontSessionTable::defaultFolder(), ec))
        if (e.is_symlink())
            targets.insert(fs::read_symlink(e.path()).string());
    return targets;
}

}  // namespace

TEST(ProgramWithHostileState, RestoreFinishesAndTheProgramQuitsInTime)
{
    struct Case {
        const char* name;
        // Prepares the state folder; `good` is a font that must come back
        // unless the list itself is the special file.
        std::function<void(const fs::path& state, const fs::path& fonts, const std::string& good)> make;
        bool goodComesBack;
    };
    const std::vector<Case> cases = {
        {"the list names a FIFO",
         [](const fs::path& state, const fs::path& fonts, const std::string& good) {
             ASSERT_EQ(::mkfifo((fonts / "pipe.ttf").c_str(), 0600), 0);
             writeTextFile(state / "active_fonts.json",
                           "[\"" + (fonts / "pipe.ttf").string() + "\", \"" + good + "\"]");
         },
         true},
        {"the list is a FIFO",
         [](const fs::path& state, const fs::path&, const std::string&) {
             ASSERT_EQ(::mkfifo((state / "active_fonts.json").c_str(), 0600), 0);
         },
         false},
        {"the font registry is a FIFO",
         [](const fs::path& state, const fs::path&, const std::string& good) {
             writeTextFile(state / "active_fonts.json", "[\"" + good + "\"]");
             ASSERT_EQ(::mkfifo((state / "font_registry.json").c_str(), 0600), 0);
         },
         true},
        {"the timed list links to /dev/zero",
         [](const fs::path& state, const fs::path&, const std::string& good) {
             writeTextFile(state / "active_fonts.json", "[\"" + good + "\"]");
             fs::create_symlink("/dev/zero", state / "timed_activations.json");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = makeTempDir("hostile-program");
        redirectHome(root);
        const fs::path state = root / "home/.local/share/Kernova/ViroRizoduz";
        const fs::path fonts = root / "home/Fonts";
        fs::create_directories(state);
        fs::create_directories(fonts);
        const std::string good = (fonts / "DejaVuSans.ttf").string();
        fs::copy_file(fixturePath("fonts/DejaVuSans.ttf"), good);
        c.make(state, fonts, good);

        const Installation inst;
        auto program = inst.start();
        EXPECT_TRUE(inst.waitForLog(kStage2Finished, 0)) << inst.log();
        quitAndExpectCleanExit(*program);
        EXPECT_EQ(linkedFiles().count(good), c.goodComesBack ? 1u : 0u);
    }
}
