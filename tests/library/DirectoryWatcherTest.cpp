#include "fontfile/FontFileParser.h"
#include "library/DirectoryWatcher.h"
#include "library/FileStamp.h"
#include "tests/library/LibraryTestSupport.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

#include <sys/mount.h>

using namespace Kernova;
using namespace Kernova::Test;
using Clock = std::chrono::steady_clock;

namespace {

// Every batch the watcher hands over, with the time it arrived.
class BatchRecorder {
public:
    struct Batch {
        std::vector<std::string> added;
        std::vector<std::string> removed;
        Clock::time_point at;
    };

    DirectoryWatcher::ChangeCallback callback()
    {
        return [this](const std::vector<std::string>& added, const std::vector<std::string>& removed) {
            std::lock_guard lock(m_mutex);
            m_batches.push_back({added, removed, Clock::now()});
            m_arrived.notify_all();
        };
    }

    // Waits (bounded) until some batch has reported `path` as added
    // (or removed), and returns every batch received so far.
    std::vector<Batch> waitFor(const std::string& path, bool removed = false,
                               std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, limit, [&] { return countLocked(path, removed) > 0; });
        return m_batches;
    }

    int count(const std::string& path, bool removed = false)
    {
        std::lock_guard lock(m_mutex);
        return countLocked(path, removed);
    }

    std::size_t batches()
    {
        std::lock_guard lock(m_mutex);
        return m_batches.size();
    }

    // Waits (bounded) until `done()` holds, looking again after each batch.
    template <class Done>
    bool waitUntil(Done done, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_arrived.wait_for(lock, limit, [&] {
            lock.unlock();
            const bool yes = done();
            lock.lock();
            return yes;
        });
    }

private:
    int countLocked(const std::string& path, bool removed) const
    {
        int n = 0;
        for (const auto& b : m_batches) {
            const auto& list = removed ? b.removed : b.added;
            n += int(std::count(list.begin(), list.end(), path));
        }
        return n;
    }

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Batch> m_batches;
};

class WatcherTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        root = makeTempDir("watched");
        watcher = std::make_unique<DirectoryWatcher>(*db, services);
        watcher->setChangeCallback(recorder.callback());
        watcher->addDirectory(root.string());
        ASSERT_TRUE(watcher->isWatching(root.string()));
    }
    void TearDown() override { watcher->stopAll(); }

    // A font copied in as the last step of a test: once it is reported,
    // every earlier change has had its chance to be reported as well.
    void settleWithMarker()
    {
        const fs::path marker = root / ("Marker" + std::to_string(++markers) + ".otf");
        copyFont(cantarell(), marker);
        recorder.waitFor(marker.string());
        ASSERT_EQ(recorder.count(marker.string()), 1) << "marker never reported";
    }

    int storedCount(const fs::path& folder) { return db->getStoredFolderFontCount(folder.string()); }

    fs::path root;
    BatchRecorder recorder;
    std::unique_ptr<DirectoryWatcher> watcher;
    int markers = 0;
};

}  // namespace

TEST(DirectoryWatcherRules, FontFilesAndPaths)
{
    struct Case {
        const char* path;
        bool font;
    };
    for (const Case& c : std::vector<Case>{{"/a/b.ttf", true}, {"/a/B.TTF", true}, {"/a/b.otf", true},
                                           {"/a/b.ttc", true}, {"/a/b.woff", true}, {"/a/b.woff2", true},
                                           {"/a/b.txt", false}, {"/a/b.dfont", false}, {"/a.ttf/b", false},
                                           {"/a/ttf", false}})
        EXPECT_EQ(DirectoryWatcher::isWatchedFontFile(c.path), c.font) << c.path;
    EXPECT_EQ(DirectoryWatcher::normalizeWatchPath("/fonts//"), "/fonts");
    EXPECT_EQ(DirectoryWatcher::normalizeWatchPath("/"), "/");
}

TEST_F(WatcherTest, CopiedFontIsSettledStoredAndCountedOnce)
{
    const fs::path font = root / "DejaVuSans.ttf";
    const auto copied = Clock::now();
    copyFont(dejavu(), font);
    const auto batches = recorder.waitFor(font.string());
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].added, std::vector<std::string>{font.string()});
    EXPECT_GE(batches[0].at - copied, DirectoryWatcher::kSettleTime);
    EXPECT_TRUE(catalogued(font.string()));
    EXPECT_EQ(storedCount(root), 1);

    // Saved again twice, in separate batches: still one font in the folder.
    for (int save = 0; save < 2; ++save) {
        const int before = recorder.count(font.string());
        copyFont(dejavuBold(), font);
        ASSERT_TRUE(eventually([&] { return recorder.count(font.string()) > before; }));
    }
    EXPECT_EQ(storedCount(root), 1);
    settleWithMarker();
    EXPECT_EQ(recorder.count(font.string()), 3);
    EXPECT_EQ(storedCount(root), 2);
}

TEST_F(WatcherTest, RenameAddsNewAndRemovesOld)
{
    const fs::path a = root / "a.ttf";
    const fs::path b = root / "b.ttf";
    copyFont(dejavu(), a);
    recorder.waitFor(a.string());
    ASSERT_TRUE(catalogued(a.string()));
    fs::rename(a, b);
    recorder.waitFor(b.string());
    recorder.waitFor(a.string(), true);
    EXPECT_EQ(recorder.count(b.string()), 1);
    EXPECT_EQ(recorder.count(a.string(), true), 1);
    EXPECT_TRUE(catalogued(b.string()));
    EXPECT_FALSE(catalogued(a.string()));
    EXPECT_EQ(storedCount(root), 1);
}

TEST_F(WatcherTest, OnlyUsableFontsAreReported)
{
    const fs::path text = root / "notes.txt";
    const fs::path empty = root / "Empty.otf";
    const fs::path corrupt = root / "Corrupt.ttf";
    writeTextFile(text, "not a font");
    writeTextFile(empty, "");
    writeTextFile(corrupt, std::string(4096, 'x'));
    settleWithMarker();
    for (const fs::path& p : {text, empty, corrupt}) {
        EXPECT_EQ(recorder.count(p.string()), 0) << p;
        EXPECT_FALSE(catalogued(p.string())) << p;
    }
    EXPECT_EQ(occurrences(logText(), "DirectoryWatcher: could not parse font file -> " + corrupt.string()), 1);
}

// A folder arriving with fonts in it is walked once when it has settled; its
// fonts are not parsed a second time for their own events, and it is watched
// from then on, under its new name after a rename.
TEST_F(WatcherTest, NewSubfolderIsWalkedOnceAndWatched)
{
    const fs::path outside = makeTempDir("outside");
    copyFont(dejavu(), outside / "In.ttf");
    copyFont(dejavu(), outside / "deeper" / "Deep.ttf");
    const fs::path moved = root / "moved";
    fs::rename(outside, moved);

    const fs::path copied = root / "copied";
    fs::create_directory(copied);
    copyFont(dejavu(), copied / "One.ttf");
    copyFont(dejavuBold(), copied / "Two.ttf");
    copyFont(cantarell(), copied / "inner" / "Three.otf");

    settleWithMarker();
    for (const fs::path& p : {moved / "In.ttf", moved / "deeper" / "Deep.ttf", copied / "One.ttf",
                              copied / "Two.ttf", copied / "inner" / "Three.otf"}) {
        EXPECT_EQ(recorder.count(p.string()), 1) << p;
        EXPECT_TRUE(catalogued(p.string())) << p;
    }
    EXPECT_EQ(storedCount(root), 5 + 1);  // and the marker

    const fs::path later = moved / "deeper" / "Later.ttf";
    copyFont(dejavu(), later);
    recorder.waitFor(later.string());
    EXPECT_EQ(recorder.count(later.string()), 1);

    const fs::path renamed = root / "renamed";
    fs::rename(moved, renamed);
    const fs::path afterRename = renamed / "deeper" / "After.ttf";
    copyFont(dejavu(), afterRename);
    recorder.waitFor(afterRename.string());
    EXPECT_EQ(recorder.count(afterRename.string()), 1);
    EXPECT_EQ(recorder.count(moved.string(), true), 1);
    EXPECT_FALSE(catalogued((moved / "In.ttf").string()));
    EXPECT_TRUE(catalogued((renamed / "In.ttf").string()));
}

TEST_F(WatcherTest, RemovedFoldersArePurgedOnce)
{
    struct Case {
        const char* name;
        bool movedOut;  // else deleted
    };
    const std::vector<Case> cases = {{"Old Fonts", false}, {"Old.Fonts", false}, {"Away.v2", true}};
    for (const auto& c : cases) {
        copyFont(dejavu(), root / c.name / "A.ttf");
        copyFont(dejavuBold(), root / c.name / "sub" / "B.ttf");
    }
    settleWithMarker();
    for (const auto& c : cases)
        ASSERT_TRUE(catalogued((root / c.name / "sub" / "B.ttf").string())) << c.name;

    const fs::path away = makeTempDir("away") / "gone";
    for (const auto& c : cases) {
        if (c.movedOut)
            fs::rename(root / c.name, away);
        else
            fs::remove_all(root / c.name);
    }
    for (const auto& c : cases) {
        const std::string folder = (root / c.name).string();
        recorder.waitFor(folder, true);
        EXPECT_EQ(recorder.count(folder, true), 1) << c.name;
        EXPECT_EQ(recorder.count((root / c.name / "A.ttf").string(), true), 0) << c.name;
        EXPECT_FALSE(catalogued((root / c.name / "A.ttf").string())) << c.name;
        EXPECT_FALSE(catalogued((root / c.name / "sub" / "B.ttf").string())) << c.name;
    }
    // The folder that left no longer reports anything.
    copyFont(dejavu(), away / "sub" / "Stray.ttf");
    settleWithMarker();
    EXPECT_EQ(recorder.count((away / "sub" / "Stray.ttf").string()), 0);
    EXPECT_EQ(recorder.count((root / "Away.v2" / "sub" / "Stray.ttf").string()), 0);
    EXPECT_EQ(storedCount(root), 2);  // the two markers
}

TEST_F(WatcherTest, PauseDropsChangesUntilResumed)
{
    watcher->pause();
    const uint64_t seen = watcher->eventsRead();
    // Moved in whole, the font makes one event: once it has been read, the
    // change is one the paused watcher has dropped.
    const fs::path staged = makeTempDir("staged") / "WhilePaused.ttf";
    copyFont(dejavu(), staged);
    const fs::path whilePaused = root / "WhilePaused.ttf";
    fs::rename(staged, whilePaused);
    ASSERT_TRUE(eventually([&] { return watcher->eventsRead() > seen; }));
    watcher->resume();
    settleWithMarker();
    EXPECT_EQ(recorder.count(whilePaused.string()), 0);
    EXPECT_FALSE(catalogued(whilePaused.string()));

    watcher->stopAll();
    watcher->stopAll();
    EXPECT_EQ(watcher->sessionCount(), 0u);
    // A stopped watcher watches nothing again.
    watcher->addDirectory(root.string());
    EXPECT_EQ(watcher->sessionCount(), 0u);
}

// The user's switch: while off nothing is followed; on again, the watcher
// looks at its roots whole once, so a font added meanwhile is catalogued.
TEST_F(WatcherTest, FollowingOffDropsChangesAndOnAgainCataloguesThem)
{
    watcher->setFollowing(false);
    EXPECT_FALSE(watcher->isFollowing());
    const uint64_t seen = watcher->eventsRead();
    const fs::path staged = makeTempDir("stagedOff") / "WhileOff.ttf";
    copyFont(dejavu(), staged);
    const fs::path whileOff = root / "WhileOff.ttf";
    fs::rename(staged, whileOff);
    ASSERT_TRUE(eventually([&] { return watcher->eventsRead() > seen; }));
    watcher->reconcileWatchedFolders();  // a start with the switch off
    EXPECT_FALSE(catalogued(whileOff.string()));

    watcher->setFollowing(true);
    recorder.waitFor(whileOff.string());
    EXPECT_TRUE(catalogued(whileOff.string()));
    EXPECT_EQ(recorder.count(whileOff.string()), 1);
}

// Deleting the watched folder itself, on a volume that stays, takes its rows
// along; a folder made again at the same path is watched again and looked
// at whole.
TEST_F(WatcherTest, DeletedRootLosesItsRowsAndIsWatchedAgainWhenItComesBack)
{
    const fs::path font = root / "sub" / "Gone.ttf";
    copyFont(dejavu(), font);
    recorder.waitFor(font.string());
    ASSERT_TRUE(catalogued(font.string()));

    fs::remove_all(root);
    recorder.waitFor(root.string(), true);
    EXPECT_FALSE(catalogued(font.string()));
    EXPECT_FALSE(watcher->isWatching(root.string()));
    EXPECT_EQ(watcher->sessionCount(), 1u);

    // Made again with a font already in it (copied in before the folder
    // appears at the watched path), then another font added later.
    const fs::path staged = makeTempDir("staged-root") / "again";
    copyFont(dejavu(), staged / "Again.ttf");
    fs::rename(staged, root);
    recorder.waitFor((root / "Again.ttf").string());
    EXPECT_TRUE(catalogued((root / "Again.ttf").string()));
    EXPECT_TRUE(watcher->isWatching(root.string()));
    settleWithMarker();

    watcher->removeDirectory(root.string());
    EXPECT_EQ(watcher->sessionCount(), 0u);
}

// A root whose volume is unmounted keeps its rows: they are not gone, only
// away. Needs a tmpfs of its own (skipped where mounting is not allowed).
TEST_F(WatcherTest, UnmountedRootKeepsItsRows)
{
    const fs::path mountPoint = makeTempDir("volume");
    if (::mount("kernova-test", mountPoint.c_str(), "tmpfs", 0, "size=8m") != 0)
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    const fs::path onVolume = mountPoint / "Fonts";
    const fs::path font = onVolume / "Away.ttf";
    copyFont(dejavu(), font);
    watcher->addDirectory(onVolume.string());
    watcher->reconcileWatchedFolders();
    recorder.waitFor(font.string());
    ASSERT_TRUE(catalogued(font.string()));

    ASSERT_EQ(::umount2(mountPoint.c_str(), MNT_DETACH), 0);
    ASSERT_TRUE(eventually([&] { return !watcher->isWatching(onVolume.string()); }));
    settleWithMarker();
    EXPECT_TRUE(catalogued(font.string())) << "an unmounted volume's fonts are away, not gone";
    EXPECT_EQ(recorder.count(onVolume.string(), true), 0);
    // An empty folder at the same path on another volume is not the root.
    fs::create_directories(onVolume);
    settleWithMarker();
    EXPECT_FALSE(watcher->isWatching(onVolume.string()));
    EXPECT_TRUE(catalogued(font.string()));
}

// Fonts that were already in a watched folder, or arrived while the program
// was closed, are catalogued by the reconciliation at start; rows of files
// deleted meanwhile go.
TEST_F(WatcherTest, ReconciliationCataloguesWhatChangedWhileClosed)
{
    const fs::path kept = root / "Kept.ttf";
    copyFont(dejavu(), kept);
    recorder.waitFor(kept.string());
    watcher->stopAll();

    // While "closed": one font added, one removed.
    const fs::path added = root / "deeper" / "Added.ttf";
    copyFont(dejavuBold(), added);
    fs::remove(kept);

    watcher = std::make_unique<DirectoryWatcher>(*db, services);
    watcher->setChangeCallback(recorder.callback());
    watcher->setWatchedFolders({root.string()});
    EXPECT_FALSE(catalogued(added.string())) << "only watching changes nothing yet";
    watcher->reconcileWatchedFolders();
    recorder.waitFor(added.string());
    EXPECT_TRUE(catalogued(added.string()));
    recorder.waitFor(kept.string(), true);
    EXPECT_FALSE(catalogued(kept.string()));
}

// A link inside a watched folder that leads back into a watched tree is not
// followed: its fonts are catalogued once, under their own paths.
TEST_F(WatcherTest, LinksBackIntoAWatchedTreeAreNotFollowed)
{
    const fs::path second = makeTempDir("second-watched");
    watcher->addDirectory(second.string());
    copyFont(dejavu(), root / "Own.ttf");
    copyFont(dejavu(), second / "Other.ttf");
    const fs::path elsewhere = makeTempDir("linked-elsewhere");
    copyFont(dejavuBold(), elsewhere / "Linked.ttf");
    settleWithMarker();

    // Made aside and moved in whole, so the new folder is walked.
    const fs::path staged = makeTempDir("staged-links") / "sub";
    fs::create_directories(staged);
    fs::create_directory_symlink(root, staged / "root");
    fs::create_directory_symlink(second, staged / "second");
    fs::create_directory_symlink(root.parent_path(), staged / "above");
    fs::create_directory_symlink(elsewhere, staged / "elsewhere");
    fs::rename(staged, root / "sub");
    recorder.waitFor((root / "sub" / "elsewhere" / "Linked.ttf").string());
    settleWithMarker();
    for (const char* link : {"root", "second", "above"})
        for (const fs::path& font : {fs::path("Own.ttf"), fs::path("Other.ttf")})
            EXPECT_FALSE(catalogued((root / "sub" / link / font).string())) << link;
    EXPECT_TRUE(catalogued((root / "sub" / "elsewhere" / "Linked.ttf").string()))
        << "a link to a folder outside every watched tree is followed";
}

TEST_F(WatcherTest, WatchedFolderListIsReconciled)
{
    const fs::path second = makeTempDir("second");
    watcher->setWatchedFolders({root.string() + "/", second.string(), second.string() + "//", "",
                                (root / "missing").string()});
    EXPECT_EQ(watcher->sessionCount(), 2u);
    EXPECT_TRUE(watcher->isWatching(second.string()));
    watcher->setWatchedFolders({second.string()});
    EXPECT_EQ(watcher->sessionCount(), 1u);
    EXPECT_FALSE(watcher->isWatching(root.string()));

    // The dropped root no longer reports; the kept one does.
    const fs::path dropped = root / "Dropped.ttf";
    copyFont(dejavu(), dropped);
    const fs::path kept = second / "Kept.ttf";
    copyFont(dejavu(), kept);
    recorder.waitFor(kept.string());
    EXPECT_EQ(recorder.count(dropped.string()), 0);
}

// The folder of activation links is never catalogued, even inside a watched folder.
TEST_F(WatcherTest, ManagedLinkFolderIsIgnored)
{
    watcher->stopAll();
    services.managedLinkFolder = (root / "fonts" / "kernova-active").string();
    watcher = std::make_unique<DirectoryWatcher>(*db, services);
    watcher->setChangeCallback(recorder.callback());
    fs::create_directories(services.managedLinkFolder);
    watcher->addDirectory(root.string());
    const fs::path link = fs::path(services.managedLinkFolder) / "0123abcd.ttf";
    fs::create_symlink(dejavu(), link);
    settleWithMarker();
    EXPECT_EQ(recorder.count(link.string()), 0);
    EXPECT_FALSE(catalogued(link.string()));
}

TEST_F(WatcherTest, AdobeFolderFontsAreMarked)
{
    const fs::path adobe = root / "Adobe" / "Fonts" / "Studio.ttf";
    const fs::path plain = root / "Plain.ttf";
    copyFont(dejavu(), adobe);
    copyFont(dejavu(), plain);
    recorder.waitFor(adobe.string());
    recorder.waitFor(plain.string());
    for (const auto& [path, isAdobe] : {std::pair{adobe, true}, std::pair{plain, false}}) {
        const auto stamp = regularFileStamp(path.string());
        ASSERT_TRUE(stamp);
        FontInfo stored;
        ASSERT_TRUE(db->getFont(path.string(), stamp->lastWriteTime, stamp->fileSize, stored)) << path;
        EXPECT_EQ(stored.isAdobe, isAdobe) << path;
    }
}

// A watched folder inside another, deleted on disk with the folders around
// it: its rows go with theirs, the volume being there.
TEST_F(WatcherTest, NestedWatchedFolderDeletedOnDiskLosesItsRows)
{
    const fs::path nested = root / "Nested";
    const fs::path holder = root / "Holder";
    const fs::path deeper = holder / "Deeper";
    copyFont(dejavu(), nested / "N.ttf");
    copyFont(dejavu(), holder / "H.ttf");
    copyFont(dejavu(), deeper / "D.ttf");
    settleWithMarker();
    for (const fs::path& p : {nested / "N.ttf", holder / "H.ttf", deeper / "D.ttf"})
        ASSERT_TRUE(catalogued(p.string())) << p;
    watcher->addDirectory(nested.string());
    watcher->addDirectory(deeper.string());
    ASSERT_EQ(watcher->sessionCount(), 3u);

    fs::remove_all(nested);
    fs::remove_all(holder);
    recorder.waitFor(holder.string(), true);
    recorder.waitFor(nested.string(), true);
    settleWithMarker();
    for (const fs::path& p : {nested / "N.ttf", holder / "H.ttf", deeper / "D.ttf"})
        EXPECT_FALSE(catalogued(p.string())) << p;
}

TEST_F(WatcherTest, CollectionFacesComeAndGoWithTheirFile)
{
    const fs::path font = root / "Pair.ttc";
    copyFont(fixturePath("generated/collection.ttc"), font);
    recorder.waitFor(font.string());
    EXPECT_TRUE(catalogued(font.string()));
    EXPECT_TRUE(catalogued(font.string() + "#1")) << "the second face is catalogued";
    fs::remove(font);
    recorder.waitFor(font.string(), true);
    EXPECT_FALSE(catalogued(font.string()));
    EXPECT_FALSE(catalogued(font.string() + "#1")) << "the file's every face goes with it";
}

TEST_F(WatcherTest, ReconciliationGivesAnOlderCatalogueTheOtherFacesOfACollection)
{
    // A catalogue of an older build holds the collection's first face only.
    const fs::path font = root / "Pair.ttc";
    watcher->stopAll();
    copyFont(fixturePath("generated/collection.ttc"), font);
    const auto stamp = regularFileStamp(font.string());
    ASSERT_TRUE(stamp);
    CachedFontEntry old;
    ASSERT_TRUE(parseFontFile(font.string(), old.info));
    old.lastWriteTime = stamp->lastWriteTime;
    old.fileSize = stamp->fileSize;
    ASSERT_TRUE(db->putBatch({old}));
    ASSERT_FALSE(catalogued(font.string() + "#1"));

    watcher = std::make_unique<DirectoryWatcher>(*db, services);
    watcher->setChangeCallback(recorder.callback());
    watcher->setWatchedFolders({root.string()});
    watcher->reconcileWatchedFolders();
    recorder.waitFor(font.string());
    EXPECT_TRUE(catalogued(font.string()));
    EXPECT_TRUE(catalogued(font.string() + "#1")) << "the second face is added";
}

// A sync client renaming half of a large folder at once: the catalogue ends
// up listing exactly the files on disk (no renamed file missing, no old name
// left), within a bounded wait.
TEST_F(WatcherTest, ARenameBurstLeavesTheCatalogueMatchingTheDisk)
{
    const fs::path source = fixturePath("generated/only-e.ttf");
    const fs::path folder = root / "library";
    fs::create_directories(folder);
    std::set<std::string> onDisk;
    for (int i = 0; i < 2000; ++i) {
        const fs::path path = folder / ("font-" + std::to_string(i) + ".ttf");
        copyFont(source, path);
        onDisk.insert(path.string());
    }
    const auto listed = [&] {
        std::set<std::string> paths;
        for (const std::string& p : db->getAllFontPaths())
            if (p.rfind(folder.string() + "/", 0) == 0)
                paths.insert(p);
        return paths;
    };
    ASSERT_TRUE(recorder.waitUntil([&] { return listed() == onDisk; }, std::chrono::minutes(2)))
        << listed().size() << " of 2000 catalogued";

    for (int i = 0; i < 2000; i += 2) {
        const fs::path from = folder / ("font-" + std::to_string(i) + ".ttf");
        const fs::path to = folder / ("renamed-" + std::to_string(i) + ".ttf");
        fs::rename(from, to);
        onDisk.erase(from.string());
        onDisk.insert(to.string());
    }
    EXPECT_TRUE(recorder.waitUntil([&] { return listed() == onDisk; }, std::chrono::minutes(2)));
    const std::set<std::string> now = listed();
    std::size_t missing = 0, stale = 0;
    for (const std::string& p : onDisk)
        missing += now.count(p) == 0;
    for (const std::string& p : now)
        stale += onDisk.count(p) == 0;
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(stale, 0u);
}
