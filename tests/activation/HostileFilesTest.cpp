// Special files where fonts and state files are expected (FIFOs, links to
// devices, huge sparse files) and paths spelled many ways: activation and
// restore never block on them, and one file gets one link.
#include "tests/activation/ActivationTestSupport.h"

#include "platform/JsonUserFontRegistry.h"
#include "platform/LinkedFontSessionTable.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

// Compared letter for letter with the error that activateFont() returns, so rewording the engine's
// message means changing this string as well.
const std::string kLoadFailed = "Failed to activate font: the font could not be loaded.";

// Runs `work` on a thread of its own and waits for it at most `deadline`.
// When it is still blocked then, every FIFO below `folder` is opened for
// writing (which frees a reader waiting on it), the thread is joined and the
// call reports false, so a test never hangs when the fault returns.
bool finishesInTime(const std::function<void()>& work, const fs::path& folder,
                    std::chrono::seconds deadline = std::chrono::seconds(20))
{
    // The mutex guards the flag. The condition variable only wakes the waiter, which tests the
    // flag itself, so work that ends before the wait begins is still noticed.
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    auto shared = std::make_shared<Shared>();
    // The worker may hold `work` by reference because it is joined before this function returns on
    // each normal path.
    std::thread worker([&work, shared] {
        work();
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->done.notify_all();
    });
    bool inTime;
    {
        // The lock lives in its own block so that the mutex is free again before the folder is
        // searched; the worker needs it to set `finished`.
        std::unique_lock lock(shared->mutex);
        inTime = shared->done.wait_for(lock, deadline, [&] { return shared->finished; });
    }
    std::vector<int> writers;
    // Entered only after a missed deadline. The folder is searched again on every pass, about once
    // a second, since the work may come to another FIFO later. Leaving by the break keeps inTime
    // false, so work that ends late is still reported as blocked.
    while (!inTime) {
        // On Linux, opening a FIFO with O_RDWR returns at once even if nobody reads it, whereas a
        // write-only non-blocking open would fail with ENXIO.
        for (const auto& e : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied))
            if (e.is_fifo())
                writers.push_back(::open(e.path().c_str(), O_RDWR | O_NONBLOCK));
        std::unique_lock lock(shared->mutex);
        if (shared->done.wait_for(lock, std::chrono::seconds(1), [&] { return shared->finished; }))
            break;
    }
    worker.join();
    for (int fd : writers)
        if (fd >= 0)
            ::close(fd);
    return inTime;
}

// The ASSERT returns from this helper alone: when mkfifo fails, for instance because the path
// already exists, the test is marked as failed but its caller runs on.
void makeFifo(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// An engine on this platform's real session table, registry and font readers,
// in a home folder of its own.
struct RealEngine {
    fs::path home = makeTempDir("hostile");
    std::unique_ptr<Kernova::FontBroadcaster> broadcaster;
    // The same table object the engine works on, kept here so that tests can count links and loads
    // behind the engine's back or call the table directly.
    std::shared_ptr<Kernova::Platform::LinkedFontSessionTable> table;
    std::unique_ptr<FontActivator> engine;

    RealEngine()
    {
        // Done before the table, the registry and the engine are built, so none of them can pick
        // up the user's real home folder.
        redirectHome(home);
        broadcaster = std::make_unique<Kernova::FontBroadcaster>(
            nullptr, std::make_shared<Kernova::Platform::CountingFontChangeNotifier>());
        table = std::make_shared<Kernova::Platform::LinkedFontSessionTable>();
        Kernova::ActivationServices services;
        services.sessionTable = table;
        services.registry = std::make_shared<Kernova::Platform::JsonUserFontRegistry>();
        services.faces = std::make_shared<Kernova::FontFileFaceNameSource>();
        // A raw pointer: the engine does not own the broadcaster, which must therefore outlive it.
        services.broadcaster = broadcaster.get();
        engine = std::make_unique<FontActivator>(std::move(services));
    }
    ~RealEngine()
    {
        // The engine goes first because it holds the plain pointer to the broadcaster.
        engine.reset();
        broadcaster.reset();
    }

    fs::path fonts() const { return home / "fonts"; }
    // Tests plant state files here, so this must be the folder the engine reads once the home is
    // redirected. If the two drift apart, a restore finds no list, and checks that expect no links
    // would pass for the wrong reason.
    fs::path dataDir() const { return home / "home/.local/share/Kernova/ViroRizoduz"; }

    // Every font is a copy of one fixture, so A.ttf and B.ttf have equal bytes but are separate
    // files. Tests that expect two links depend on files being told apart by identity, not by
    // content.
    std::string font(const std::string& name)
    {
        const fs::path path = fonts() / name;
        fs::create_directories(path.parent_path());
        fs::copy_file(fixturePath("generated/variable.ttf"), path, fs::copy_options::overwrite_existing);
        return path.string();
    }

    // Links in the managed folder.
    int links() const
    {
        int n = 0;
        std::error_code ec;
        // With the error code, a managed folder that does not exist yet counts as zero links
        // instead of throwing.
        for (const auto& e : fs::directory_iterator(table->folder(), ec))
            n += e.is_symlink() ? 1 : 0;
        return n;
    }
};

std::vector<fs::path> setAside(const fs::path& dir, const std::string& name)
{
    std::vector<fs::path> found;
    std::error_code ec;
    // rfind with position 0 is a starts-with test: whatever follows "unreadable-" is accepted, so
    // callers need not know how the engine makes the name unique.
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind(name + ".unreadable-", 0) == 0)
            found.push_back(e.path());
    return found;
}

}  // namespace

TEST(HostileFiles, AFifoWhereAFontIsExpectedNeverBlocks)
{
    struct Case {
        const char* name;
        // Makes the fixture and runs the operation; returns the check to
        // make afterwards.
        std::function<std::function<void()>(RealEngine&)> run;
    };
    const std::vector<Case> cases = {
        {"session table load",
         [](RealEngine& r) -> std::function<void()> {
             const fs::path fifo = r.fonts() / "pipe.ttf";
             makeFifo(fifo);
             // The result lives on the heap because the returned check runs after this lambda has
             // ended.
             auto faces = std::make_shared<int>(-1);
             *faces = r.table->load(fifo.string());
             return [faces] { EXPECT_EQ(*faces, 0); };
         }},
        {"activation of a FIFO named .ttf",
         [](RealEngine& r) -> std::function<void()> {
             const fs::path fifo = r.fonts() / "pipe.ttf";
             makeFifo(fifo);
             std::string error;
             const bool ok = r.engine->activateFont(fifo.string(), error);
             return [ok, error] {
                 EXPECT_FALSE(ok);
                 EXPECT_EQ(error, kLoadFailed);
             };
         }},
        {"activation through a symbolic link to a FIFO",
         [](RealEngine& r) -> std::function<void()> {
             // The FIFO has no font extension while the link has one, so the requested name looks
             // like a font and only following the link shows what it is.
             const fs::path fifo = r.fonts() / "pipe";
             makeFifo(fifo);
             fs::create_symlink(fifo, r.fonts() / "link.otf");
             std::string error;
             const bool ok = r.engine->activateFont((r.fonts() / "link.otf").string(), error);
             return [ok] { EXPECT_FALSE(ok); };
         }},
        {"deactivation of a FIFO",
         [](RealEngine& r) -> std::function<void()> {
             const fs::path fifo = r.fonts() / "pipe.ttf";
             makeFifo(fifo);
             std::string error;
             // The path was never activated, and deactivating it still counts as success.
             const bool ok = r.engine->deactivateFont(fifo.string(), error);
             return [ok] { EXPECT_TRUE(ok); };
         }},
        {"restore of a list naming a FIFO and a font",
         [](RealEngine& r) -> std::function<void()> {
             const fs::path fifo = r.fonts() / "pipe.ttf";
             makeFifo(fifo);
             const std::string good = r.font("Good.ttf");
             // The FIFO is listed first, so a restore that stopped at it would never reach the
             // good font and the load count below would be 0.
             writeTextFile(r.dataDir() / "active_fonts.json",
                           "[\"" + fifo.string() + "\", \"" + good + "\"]");
             r.engine->restoreStartupFonts({}, true, false);
             // Capturing `r` by reference works because the loop below calls the check while that
             // engine is still alive.
             return [&r, good, fifo] {
                 EXPECT_EQ(r.table->loadCount(good), 1);
                 EXPECT_FALSE(r.engine->isFontActive(fifo.string()));
                 EXPECT_EQ(r.engine->persistedPathsSnapshot(), std::unordered_set<std::string>{good})
                     << "the FIFO is dropped from the list";
             };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealEngine r;
        std::function<void()> check;
        // Only the operation runs on the worker. The check runs here after the join, which also
        // makes the worker's write to `check` visible to this thread.
        ASSERT_TRUE(finishesInTime([&] { check = c.run(r); }, r.home)) << "blocked on the FIFO";
        check();
    }
}

// Every state file of the engine and the registry as a FIFO: the restore
// ends, the FIFO is moved aside and the other files still work. (Links to
// devices and huge files are refused by the same reader; its own tests run
// them in a child process with a memory limit.)
TEST(HostileFiles, StateFilesThatAreFifosAreSetAside)
{
    struct Kind {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Kind> kinds = {
        {"FIFO", [](const fs::path& p) { makeFifo(p); }},
    };
    const std::vector<std::string> files = {"active_fonts.json", "timed_activations.json", "temp_fonts.json",
                                            "gdi_session.json", "font_registry.json"};
    for (const auto& kind : kinds) {
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(kind.name) + " as " + file);
            RealEngine r;
            const std::string good = r.font("Good.ttf");
            // When the list itself is the file under test it must not be written first, or mkfifo
            // would find the name taken. That case then has no font to restore, hence the second
            // condition at the end of the loop.
            if (file != "active_fonts.json")
                writeTextFile(r.dataDir() / "active_fonts.json", "[\"" + good + "\"]");
            fs::create_directories(r.dataDir());
            kind.make(r.dataDir() / file);
            ASSERT_TRUE(finishesInTime([&] { r.engine->restoreStartupFonts({}, false, false); }, r.home));
            EXPECT_EQ(setAside(r.dataDir(), file).size(), 1u) << "the special file is moved aside, not read";
            // symlink_status looks at the entry without opening or following it. The name may be
            // free or hold a regular file written anew; what must not remain is the FIFO.
            const auto status = fs::symlink_status(r.dataDir() / file);
            EXPECT_TRUE(!fs::exists(status) || fs::is_regular_file(status));
            if (file != "active_fonts.json") {
                EXPECT_TRUE(r.engine->isFontActive(good)) << "the other state files still work";
            }
        }
    }
}

TEST(HostilePaths, OneFileGetsOneLinkHoweverItIsSpelled)
{
    RealEngine r;
    const std::string font = r.font("sub/A.ttf");
    const std::string dir = (r.fonts() / "sub").string();
    // The folder has to exist, since the system resolves "other/.." by walking through it.
    fs::create_directories(r.fonts() / "other");
    fs::create_symlink(font, r.fonts() / "alias.ttf");
    const std::vector<std::string> spellings = {
        font,
        dir + "//A.ttf",
        dir + "/./A.ttf",
        (r.fonts() / "other/../sub/A.ttf").string(),
        (r.fonts() / "alias.ttf").string(),
    };
    for (const auto& s : spellings)
        EXPECT_EQ(r.table->load(s), 1) << s;
    EXPECT_EQ(r.links(), 1);
    // Each spelling adds to one shared count: five loads give a count of 5 on a single link, and
    // the link goes once five unloads have matched them.
    EXPECT_EQ(r.table->loadCount(font), int(spellings.size()));
    for (const auto& s : spellings)
        EXPECT_TRUE(r.table->unload(s)) << s;
    EXPECT_EQ(r.links(), 0);
}

TEST(HostilePaths, StateFilesAcceptOnlyAbsolutePathsAndOneEntryPerFile)
{
    struct Case {
        const char* name;
        std::vector<std::string> entries;  // "@" stands for the fonts folder
        int links;
    };
    // In the first case all three entries name a real A.ttf from the working folder, so accepting
    // them would give 1 link instead of 0. In the second, four spellings shrink to one.
    const std::vector<Case> cases = {
        {"relative spellings are refused", {"A.ttf", "./A.ttf", "../fonts/A.ttf"}, 0},
        {"'//' and '..' inside absolute paths name one file",
         {"@/A.ttf", "@//A.ttf", "@/x/../A.ttf", "@/./A.ttf"}, 1},
        {"two files, two links", {"@/A.ttf", "@/B.ttf", "B.ttf"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealEngine r;
        r.font("A.ttf");
        r.font("B.ttf");
        fs::create_directories(r.fonts() / "x");
        // Relative entries would resolve against the working folder: make
        // them name real fonts there.
        const fs::path cwd = fs::current_path();
        // The working folder belongs to the whole process, so it is put back right after the
        // restore, before the checks.
        fs::current_path(r.fonts());
        std::string list = "[";
        for (const auto& e : c.entries) {
            // Plain string joining keeps the odd spelling intact: "@//A.ttf" becomes the fonts
            // folder followed by "//A.ttf".
            std::string path = e;
            if (path[0] == '@')
                path = r.fonts().string() + path.substr(1);
            list += std::string(list.size() > 1 ? ", " : "") + "\"" + path + "\"";
        }
        writeTextFile(r.dataDir() / "active_fonts.json", list + "]");
        r.engine->restoreStartupFonts({}, true, false);
        fs::current_path(cwd);
        EXPECT_EQ(r.links(), c.links);
        // The saved list must shrink like the links do: duplicates and refused entries are gone
        // from it too.
        EXPECT_EQ(int(r.engine->persistedPathsSnapshot().size()), c.links);
    }
}
