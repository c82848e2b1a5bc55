// The platform layer under activation: the session font table as other
// processes see it (fc-list), the user font registry, the fontconfig
// notifier, system font folders, atomic writes and the boot anchor.
#include "platform/AtomicFile.h"
#include "platform/BootClock.h"
#include "platform/FontconfigChangeNotifier.h"
#include "platform/JsonUserFontRegistry.h"
#include "platform/LinkedFontSessionTable.h"
#include "platform/PathKey.h"
#include "platform/SystemFontDirectories.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestLimits.h"
#include "tests/support/WaitFor.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Kernova::Test::readTextFile;
using namespace Kernova::Platform;
using Kernova::Test::fixturePath;
using Kernova::Test::makeTempDir;

// POSIX leaves the declaration of environ to the program. The atomic-write test passes it to
// posix_spawn, so the child runs with this process's environment.
extern char** environ;

namespace {

// fc-list lines of fonts in our managed folder, from a new process.
std::string managedFontsSeenByOthers()
{
    // The argument picks the lines by a part of their path. The tests compare the result with an
    // empty string to say that no font of the managed folder is listed.
    return Kernova::Test::fontsListedByFontconfig("/fonts/kernova-active/");
}

// Gives each test a fresh temporary folder that serves as its home, with a library folder beside
// it for the font files, so links and fonts of one test do not show up in the next.
class SessionTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = makeTempDir("session");
        // This has to run before a test builds its table, because the table's default folder lies
        // below the home folder.
        Kernova::Test::redirectHome(root);
        library = root / "library";
        fs::create_directories(library);
    }
    // Copies a fixture into the library under a new name, so a test may truncate or rename it
    // without touching the fixture. copy_file throws when the target exists, so a name can be used
    // once per test.
    fs::path copyFixture(const std::string& fixture, const std::string& name)
    {
        const fs::path target = library / name;
        fs::copy_file(fixturePath(fixture), target);
        return target;
    }
    fs::path root;
    fs::path library;
};

}  // namespace

// Loads of one path are counted: two loads need two unloads, the link stays after the first unload
// and goes with the second, and a third unload is refused.
TEST_F(SessionTableTest, LoadedFontIsSeenByANewProcessUntilItsLastUnload)
{
    LinkedFontSessionTable table;
    ASSERT_EQ(table.folder(), root / "home/.local/share/fonts/kernova-active");
    // The spaces and quotes in the name have to come through unchanged in the link's target, which
    // is compared with this path below.
    const std::string font = copyFixture("fonts/DejaVuSans.ttf", "My Font 'copy'.ttf").string();
    EXPECT_EQ(managedFontsSeenByOthers(), "");

    ASSERT_EQ(table.load(font), 1);
    const fs::path link = table.linkPathFor(font);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link).string(), font);
    // fc-list prints the path, a colon and the family. The path it must name is that of the link
    // in the managed folder, not that of the file in the library.
    EXPECT_NE(managedFontsSeenByOthers().find(link.string() + ": DejaVu Sans"), std::string::npos)
        << managedFontsSeenByOthers();

    // The result is the number of faces again, not a running count of loads.
    ASSERT_EQ(table.load(font), 1);  // a second load
    ASSERT_TRUE(table.unload(font));
    EXPECT_NE(managedFontsSeenByOthers().find("DejaVu Sans"), std::string::npos);
    ASSERT_TRUE(table.unload(font));
    // symlink_status looks at the link itself. A plain exists would follow it and also answer
    // false for a link left dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_EQ(managedFontsSeenByOthers(), "");
    EXPECT_FALSE(table.unload(font));
    EXPECT_TRUE(fs::exists(font));  // the font file itself is never touched
}

// load answers with the number of faces, and 0 means refused. A refused file must leave neither a
// link nor a load count behind.
TEST_F(SessionTableTest, FaceCountsAndRefusals)
{
    struct Case {
        const char* name;
        // The file is made only when its case runs. The lambdas reach the fixture's library folder
        // through the captured this.
        std::function<fs::path()> make;
        int faces;
    };
    const std::vector<Case> cases = {
        {"TrueType", [&] { return copyFixture("fonts/DejaVuSans.ttf", "tt.ttf"); }, 1},
        {"CFF OpenType", [&] { return copyFixture("fonts/Cantarell-Regular.otf", "cff.otf"); }, 1},
        {"collection", [&] { return copyFixture("generated/collection.ttc", "two.ttc"); }, 2},
        {"truncated to half",
         [&] {
             const fs::path p = copyFixture("fonts/DejaVuSans.ttf", "half.ttf");
             fs::resize_file(p, fs::file_size(p) / 2);
             return p;
         },
         0},
        {"truncated CFF",
         [&] {
             const fs::path p = copyFixture("fonts/Cantarell-Regular.otf", "halfcff.otf");
             fs::resize_file(p, fs::file_size(p) / 2);
             return p;
         },
         0},
        {"not a font",
         [&] {
             // The temporary stream is closed at the end of this statement, so the text is on disk
             // before the path is returned.
             std::ofstream(library / "text.ttf") << "hello";
             return library / "text.ttf";
         },
         0},
        {"missing", [&] { return library / "missing.ttf"; }, 0},
    };
    LinkedFontSessionTable table;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make().string();
        EXPECT_EQ(table.load(path), c.faces);
        EXPECT_EQ(fs::exists(fs::symlink_status(table.linkPathFor(path))), c.faces > 0);
        // Loads are counted per file and not per face: the collection gives 2 faces but a count of
        // 1.
        EXPECT_EQ(table.loadCount(path), c.faces > 0 ? 1 : 0);
    }
}

// Besides the link for other processes, a load registers the file with Qt in this process, and the
// last unload must take back both.
TEST_F(SessionTableTest, TheFontIsAddedToThisProcessWhileLoaded)
{
    LinkedFontSessionTable table;
    const std::string font = copyFixture("generated/collection.ttc", "process.ttc").string();
    ASSERT_EQ(table.load(font), 2);
    const int id = table.processFontId(font);
    ASSERT_GE(id, 0);
    // The family asked for is that of the collection's second face, so registering only the first
    // one would fail here.
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Kernova Collection Two")));
    ASSERT_TRUE(table.unload(font));
    EXPECT_EQ(table.processFontId(font), -1);
    // The table forgetting its id is not enough. Qt must have dropped the font too, so the old id
    // no longer gives families.
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).isEmpty());
}

// A file the screen turns down is refused before any link is made, so no
// other program of the session reads it; a link an earlier run left for it
// goes, and the file is not added to this process's fonts either.
TEST_F(SessionTableTest, AScreenedOutFontIsNeitherLinkedNorAdded)
{
    const std::string font = copyFixture("generated/collection.ttc", "screened.ttc").string();
    {
        // This table goes out of scope with the font still loaded, and its link stays on disk,
        // which the check after the screen is set confirms.
        LinkedFontSessionTable earlier;  // an earlier run, before the screen knew better
        ASSERT_EQ(earlier.load(font), 2);
    }
    // The screen gets the bytes of the file and answers false to refuse it. It turns down whatever
    // contains this word, as the generated collection does.
    LinkedFontSessionTable::setProcessFontScreen([](const QByteArray& bytes) { return !bytes.contains("Kernova"); });
    LinkedFontSessionTable table;
    ASSERT_TRUE(fs::exists(fs::symlink_status(table.linkPathFor(font))));
    EXPECT_EQ(table.load(font), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(table.linkPathFor(font))));
    EXPECT_EQ(table.processFontId(font), -1);
    EXPECT_EQ(table.loadCount(font), 0);
    // The screen belongs to the class and not to one table, so an empty one is set to keep it from
    // the tests that follow.
    LinkedFontSessionTable::setProcessFontScreen({});
}

// Needs a file system that tells upper from lower case, since both copies lie in one folder. Two
// different fonts are used so that the fc-list output shows which one is left.
TEST_F(SessionTableTest, PathsDifferingInCaseAreTwoFonts)
{
    LinkedFontSessionTable table;
    const std::string upper = copyFixture("fonts/DejaVuSans.ttf", "Face.ttf").string();
    const std::string lower = copyFixture("fonts/DejaVuSansMono-Bold.ttf", "face.ttf").string();
    ASSERT_EQ(table.load(upper), 1);
    ASSERT_EQ(table.load(lower), 1);
    EXPECT_NE(table.linkPathFor(upper), table.linkPathFor(lower));
    ASSERT_TRUE(table.unload(lower));
    EXPECT_EQ(table.loadCount(upper), 1);
    const std::string seen = managedFontsSeenByOthers();
    EXPECT_NE(seen.find("DejaVu Sans"), std::string::npos) << seen;
    // "DejaVu Sans" is also the start of "DejaVu Sans Mono", so the check above would pass with
    // the wrong font left. This one rules that out.
    EXPECT_EQ(seen.find("DejaVu Sans Mono"), std::string::npos) << seen;
}

TEST_F(SessionTableTest, ALinkLeftByAnEarlierRunCountsAsOneLoadAndOnlyOurLinksGo)
{
    const std::string font = copyFixture("fonts/DejaVuSans.ttf", "kept.ttf").string();
    {
        LinkedFontSessionTable earlier(LinkedFontSessionTable::defaultFolder(), false);
        ASSERT_EQ(earlier.load(font), 1);
    }
    LinkedFontSessionTable table;
    // No load was called on this table: it found the link in its folder and took it as one load.
    EXPECT_EQ(table.loadCount(font), 1);
    // Something else placed at the name of another font's link is left alone.
    const std::string other = copyFixture("fonts/DejaVuSansMono-Bold.ttf", "other.ttf").string();
    // A plain file now stands where the link for this font would go. Both unload and load must
    // refuse it, and its bytes must stay.
    std::ofstream(table.linkPathFor(other)) << "not ours";
    EXPECT_FALSE(table.unload(other));
    EXPECT_EQ(table.load(other), 0);
    EXPECT_EQ(readTextFile(table.linkPathFor(other)), "not ours");

    // The single load taken over from the earlier table is undone by one unload, so the next one
    // finds nothing to undo.
    ASSERT_TRUE(table.unload(font));
    EXPECT_FALSE(fs::exists(fs::symlink_status(table.linkPathFor(font))));
    EXPECT_FALSE(table.unload(font));
}

// Reads the cache through fontconfig itself instead of fc-list, to show that the notifier has
// written a valid one for the managed folder.
TEST_F(SessionTableTest, NotifierRefreshesTheManagedFoldersCache)
{
    LinkedFontSessionTable table;
    const std::string font = copyFixture("fonts/DejaVuSans.ttf", "cached.ttf").string();
    ASSERT_EQ(table.load(font), 1);
    FontconfigChangeNotifier notifier(table.folder());
    notifier.notifyFontsChanged();
    const auto dir = reinterpret_cast<const FcChar8*>(table.folder().c_str());
    EXPECT_TRUE(FcDirCacheValid(dir));
    // A null configuration stands for the current one, and the last argument is null because the
    // path of the cache file is not needed. The loaded cache has to be given back with
    // FcDirCacheUnload.
    FcCache* cache = FcDirCacheLoad(dir, nullptr, nullptr);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(FcCacheNumFont(cache), 1);
    FcDirCacheUnload(cache);
}

// A value may be replaced or deleted only when it is marked as ours, and deleting also needs the
// path it holds now. The vendor's entry is refused on the first ground, the old path of Mine on
// the second.
TEST(UserFontRegistryJson, WritesAndDeletesOnlyItsOwnValuesByExactPath)
{
    const fs::path dir = makeTempDir("registry");
    const fs::path file = dir / "font_registry.json";
    std::ofstream(file) << R"json([{"data": "/other/Vendor.ttf", "name": "Vendor (TrueType)", "ours": false}])json";
    {
        // The registry ends with this block, so the second one below can know the values only from
        // the file.
        JsonUserFontRegistry registry(file);
        EXPECT_FALSE(registry.writeOwnValue("Vendor (TrueType)", "/mine/Vendor.ttf"));
        EXPECT_TRUE(registry.writeOwnValue("Mine (TrueType)", "/mine/Mine.ttf"));
        EXPECT_TRUE(registry.writeOwnValue("Mine (TrueType)", "/mine/Mine2.ttf"));  // ours: replaced
        EXPECT_FALSE(registry.deleteOwnValue("Vendor (TrueType)", "/other/Vendor.ttf"));
        EXPECT_FALSE(registry.deleteOwnValue("Mine (TrueType)", "/mine/Mine.ttf"));  // not its path now
        EXPECT_TRUE(registry.writeOwnValue("Ä (OpenType)", "/mine/Ä.otf"));
    }
    JsonUserFontRegistry reread(file);
    const auto values = reread.values();
    // The vendor's value, Mine and the one with the umlaut: the second write to Mine replaced its
    // entry and added none.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].name, "Vendor (TrueType)");
    EXPECT_FALSE(values[0].ours);
    EXPECT_EQ(values[1].data, "/mine/Mine2.ttf");
    EXPECT_EQ(values[2].name, "Ä (OpenType)");
    EXPECT_TRUE(reread.deleteOwnValue("Mine (TrueType)", "/mine/Mine2.ttf"));
    EXPECT_EQ(reread.values().size(), 2u);
}

TEST(UserFontRegistryJson, AnUnreadableFileIsKeptAsideBeforeItIsReplaced)
{
    const fs::path dir = makeTempDir("registry");
    const fs::path file = dir / "font_registry.json";
    std::ofstream(file) << "{ not json";
    JsonUserFontRegistry registry(file);
    // Reading a broken file gives no values. The write that follows must not lose its text, so the
    // old bytes are looked for beside it.
    EXPECT_TRUE(registry.values().empty());
    EXPECT_TRUE(registry.writeOwnValue("A (TrueType)", "/a.ttf"));
    int aside = 0;
    // The kept copy has a varying end to its name, so only the start is compared. Exactly one copy
    // must exist, with the old text unchanged.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("font_registry.json.unreadable-", 0) == 0) {
            ++aside;
            EXPECT_EQ(readTextFile(e.path()), "{ not json");
        }
    EXPECT_EQ(aside, 1);
}

TEST(SystemFontFolders, FontconfigSystemFoldersAreOsManagedAndUserFoldersAreNot)
{
    const auto& dirs = systemFontDirectories();
    ASSERT_FALSE(dirs.empty());
    const char* home = std::getenv("HOME");
    for (const auto& d : dirs)
        EXPECT_FALSE(isSameOrInside(d, home)) << d;
    struct Case {
        std::string path;
        bool managed;
    };
    // The second path begins with the text "/usr/share/fonts" but lies in a sibling folder, so a
    // plain comparison of prefixes would wrongly take it as managed.
    const std::vector<Case> cases = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", true},
        {"/usr/share/fonts2/Other.ttf", false},
        {std::string(home) + "/.local/share/fonts/Mine.ttf", false},
        {std::string(home) + "/.fonts/Mine.ttf", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isOsManagedFontPath(c.path), c.managed) << c.path;
}

TEST(AtomicFile, AKilledWriterLeavesAWholeFile)
{
    const fs::path dir = makeTempDir("atomic");
    const fs::path file = dir / "active_fonts.json";
    for (int round = 0; round < 15; ++round) {
        // Each round starts from "[]", a text the child never writes, so any other content shows
        // that its first write has landed.
        ASSERT_TRUE(writeFileAtomically(file, "[]"));
        pid_t child = 0;
        const std::string exe = KERNOVA_ATOMIC_WRITE_CHILD;
        char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(file.c_str()), nullptr};
        ASSERT_EQ(::posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv, environ), 0);
        // Once its first write has landed the child rewrites the file for
        // ever, so a kill at any later moment falls inside a write or
        // between two. Each round lets a different number of rewrites be
        // seen first, which spreads those moments.
        const auto limit = std::chrono::milliseconds(Kernova::Test::Limits::kAnswerMs);
        std::string seen;
        bool writing = Kernova::Test::pollUntil([&] { return (seen = readTextFile(file)) != "[]"; }, limit);
        // round % 4 gives 0 to 3 further rewrites, so round 7 waits for three. The child
        // alternates two texts, which makes a rewrite visible as a change.
        for (int rewrites = 0; writing && rewrites < round % 4; ++rewrites) {
            const std::string before = seen;
            writing = Kernova::Test::pollUntil([&] { return (seen = readTextFile(file)) != before; }, limit);
        }
        ::kill(child, SIGKILL);
        // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up. Waiting for
        // it reaps it and makes sure it has stopped before the file is read.
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string text = readTextFile(file);
        // Whole means one of three texts: the starting "[]", or one of the child's two, 400004 and
        // 300004 bytes long with brackets and quotes. They must stay the same as those in
        // AtomicWriteChild.cpp.
        const bool whole = text == "[]" || text == "[\"" + std::string(400000, 'a') + "\"]"
                           || text == "[\"" + std::string(300000, 'b') + "\"]";
        EXPECT_TRUE(whole) << "round " << round << ": " << text.size() << " bytes";
        // Asserted only now, because leaving the test before the kill would let the child write on
        // for ever.
        ASSERT_TRUE(writing) << "round " << round << ": the writer never wrote";
    }
}

TEST(BootClock, AnchorIsStableAndMatchesTheUptime)
{
    const uint64_t first = bootAnchorMs();
    const uint64_t second = bootAnchorMs();
    // The values are unsigned, so the smaller is taken from the larger. The other way round the
    // difference would wrap to a huge number.
    EXPECT_LE(first > second ? first - second : second - first, 5u);
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    // The boot moment is the present time less the uptime: at 1000 s with 200.5 s of uptime it is
    // 799500 ms. time() counts whole seconds, hence the wide tolerance below.
    const double expected = double(std::time(nullptr)) * 1000.0 - uptime * 1000.0;
    EXPECT_NEAR(double(first), expected, 3000.0);
}

// The notifier runs after every change, as the cache must follow additions and removals alike. At
// the end only the second font may still be listed.
TEST_F(SessionTableTest, NotificationsKeepTheCacheTrueAcrossChanges)
{
    LinkedFontSessionTable table;
    FontconfigChangeNotifier notifier(table.folder());
    const std::string first = copyFixture("fonts/DejaVuSans.ttf", "first.ttf").string();
    const std::string second = copyFixture("fonts/Cantarell-Regular.otf", "second.otf").string();
    ASSERT_EQ(table.load(first), 1);
    notifier.notifyFontsChanged();
    ASSERT_EQ(table.load(second), 1);
    notifier.notifyFontsChanged();
    std::string seen = managedFontsSeenByOthers();
    EXPECT_NE(seen.find("Cantarell"), std::string::npos) << seen;
    EXPECT_NE(seen.find("DejaVu Sans"), std::string::npos) << seen;
    ASSERT_TRUE(table.unload(first));
    notifier.notifyFontsChanged();
    seen = managedFontsSeenByOthers();
    EXPECT_EQ(seen.find("DejaVu Sans"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Cantarell"), std::string::npos) << seen;
}
