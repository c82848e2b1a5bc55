/*
 * Runs font discovery against real folders and compares the returned records with rows in a
 * database built fresh for each test. A typical case fills a temporary folder, calls a scan with
 * the fixture's services, then checks three things: the set of paths returned, the flags or names
 * on single records, and the catalogue's row count. Cached results are told from parsed ones by
 * planting altered family names in stored records, since a fresh parse brings the real name back.
 * Behaviour is steered by changing fields of the services object, so those changes must come
 * before the scan call.
 */
#include "platform/AsciiText.h"
#include "fontfile/FontFileParser.h"
#include "library/FileStamp.h"
#include "library/FontDiscovery.h"
#include "library/SkippedFiles.h"
#include "library/WindowsFontProtection.h"
#include "library/detail/ParallelParse.h"
#include "tests/library/LibraryTestSupport.h"

#include <algorithm>
#include <mutex>
#include <set>

#include <sys/stat.h>
#include <utime.h>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// An installed system folder, not a fixture: the tests that use it need DejaVuSans.ttf to be
// present there.
const fs::path kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// Turns records into an order-free set, so comparisons do not depend on the order in which records
// come back. Repeated paths collapse here; a test that cares about duplicates must also compare
// the vector's size.
std::set<std::string> pathsOf(const std::vector<FontInfo>& records)
{
    std::set<std::string> out;
    for (const auto& r : records)
        out.insert(r.filePath);
    return out;
}

// Returns the first record with exactly this path, or null. The pointer refers into the caller's
// vector, so that vector must be a named object that outlives the pointer and is not modified
// meanwhile.
const FontInfo* find(const std::vector<FontInfo>& records, const std::string& path)
{
    for (const auto& r : records)
        if (r.filePath == path)
            return &r;
    return nullptr;
}

// Creates the parent folders first, because an ofstream does not. The stream is a temporary that
// closes at the end of the statement, so the bytes are written out before the next line runs.
// Binary mode keeps embedded zero bytes and the exact length.
void writeBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(FontDiscovery, FontFileTest)
{
    const fs::path dir = makeTempDir("names");
    const fs::path sync = dir / "Adobe" / "CoreSync" / "plugins" / "livetype" / "r";
    // Four signature bytes plus twelve zero bytes make 16, the shortest length the cases below
    // accept. The explicit count is needed because a plain literal would stop at the first zero
    // byte.
    const std::string otto = std::string("OTTO") + std::string(12, '\0');
    writeBytes(sync / "4711", otto);
    writeBytes(sync / "4712", otto.substr(0, 15));
    writeBytes(sync / "4713", std::string("true") + std::string(12, '\0'));
    writeBytes(sync / "4714", std::string("abcd") + std::string(12, '\0'));
    // The same bytes that are accepted under the livetype folder. Only the location differs, so
    // this proves that files without an extension are not accepted by signature everywhere.
    writeBytes(dir / "other" / "4711", otto);

    struct Case {
        std::string path;
        bool expected;
    };
    // The paths under /f do not exist, so these answers must come from the name alone. A
    // ".disabled" suffix counts only on top of some formats: "Font.otf.disabled" passes,
    // "Font.ttc.disabled" does not. "/f.ttf/Font" checks that an extension on a folder is not
    // taken for the file's own.
    const std::vector<Case> cases = {
        {"/f/Font.ttf", true},
        {"/f/Font.OTF", true},
        {"/f/Font.ttc", true},
        {"/f/Font.dfont", true},
        {"/f/Font.woff", true},
        {"/f/Font.woff2", true},
        {"/f/._Font.ttf", false},
        {"/f/Font.otf.disabled", true},
        {"/f/Font.woff2.DISABLED", true},
        {"/f/Font.ttc.disabled", false},
        {"/f/Font.dfont.disabled", false},
        {"/f/Font.disabled", false},
        {"/f/readme.txt", false},
        {"/f/Font", false},
        {"/f.ttf/Font", false},
        {(sync / "4711").string(), true},   // sfnt signature, 16 bytes
        {(sync / "4712").string(), false},  // 15 bytes
        {(sync / "4713").string(), true},
        {(sync / "4714").string(), false},  // no signature
        {(dir / "other" / "4711").string(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isDiscoverableFontFile(c.path), c.expected) << c.path;
}

TEST(FontDiscovery, WorkerCount)
{
    struct Case {
        std::size_t candidates;
        unsigned hardware;
        unsigned workers;
    };
    // The expected values fit a hardware count held between 2 and 16, then capped by the number of
    // candidates. So 40 files on 1 thread, or on an unknown count of 0, give 2 workers; 400 files
    // on 64 threads give 16; 1 file on 32 threads gives 1; and no files give no workers.
    const std::vector<Case> cases = {{1, 32, 1}, {40, 1, 2}, {40, 0, 2}, {40, 8, 8}, {400, 64, 16}, {0, 8, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(detail::parseWorkerCount(c.candidates, c.hardware), c.workers)
            << c.candidates << " candidates, " << c.hardware << " threads";
}

// Adds nothing to the base fixture but gives these tests their own suite name. The inherited SetUp
// runs before each test, so row counts start from an empty catalogue.
class FolderScanTest : public CatalogueTest {};

TEST_F(FolderScanTest, DejaVuFolderThenRescanFromCache)
{
    // The expected set is read from the folder itself, so the test does not depend on which DejaVu
    // faces are installed. The assertion after it stops an empty folder from letting the
    // comparisons pass without testing anything.
    std::set<std::string> onDisk;
    for (const auto& e : fs::directory_iterator(kDejaVuFolder))
        if (e.path().extension() == ".ttf")
            onDisk.insert(e.path().string());
    ASSERT_FALSE(onDisk.empty());

    const auto first = scanDirectoryForFonts(nullptr, kDejaVuFolder.string(), true, {}, false, services);
    EXPECT_EQ(pathsOf(first), onDisk);
    EXPECT_EQ(rowCount(), int64_t(onDisk.size()));
    const FontInfo* sans = find(first, (kDejaVuFolder / "DejaVuSans.ttf").string());
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->familyName, "DejaVu Sans");

    // Mark every stored record; a rescan that parses nothing returns the marks.
    std::vector<CachedFontEntry> marked;
    for (const auto& info : first) {
        // The mark must carry the file's current time and size. With any other stamp the rescan
        // would treat the record as stale and parse the file, and the mark would be lost for the
        // wrong reason.
        const auto stamp = regularFileStamp(info.filePath);
        ASSERT_TRUE(stamp);
        CachedFontEntry e{info, stamp->lastWriteTime, stamp->fileSize};
        e.info.familyName = "Cached " + info.familyName;
        marked.push_back(e);
    }
    cache->putBatch(marked);

    const auto again = scanDirectoryForFonts(nullptr, kDejaVuFolder.string(), true, {}, false, services);
    EXPECT_EQ(pathsOf(again), onDisk);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // name begins with the mark.
    for (const auto& info : again)
        EXPECT_EQ(info.familyName.rfind("Cached ", 0), 0u) << info.filePath << " was parsed again";

    // The fifth argument forces parsing. The stamps still match here, so a surviving mark would
    // show that the cache was consulted despite the request.
    const auto forced = scanDirectoryForFonts(nullptr, kDejaVuFolder.string(), true, {}, true, services);
    for (const auto& info : forced)
        EXPECT_EQ(info.familyName.find("Cached "), std::string::npos) << info.filePath;

    // Without the catalogue's cache every file is read and nothing is stored:
    // the marks put back are still there for the next cached scan.
    cache->putBatch(marked);
    // Works on a copy, so the fixture's own services keep their cache for the last scan of this
    // test.
    DiscoveryServices uncached = services;
    uncached.cache = nullptr;
    const auto bare = scanDirectoryForFonts(nullptr, kDejaVuFolder.string(), true, {}, false, uncached);
    EXPECT_EQ(pathsOf(bare), onDisk);
    for (const auto& info : bare)
        EXPECT_EQ(info.familyName.find("Cached "), std::string::npos) << info.filePath << " came from the cache";
    for (const auto& info : scanDirectoryForFonts(nullptr, kDejaVuFolder.string(), true, {}, false, services))
        EXPECT_EQ(info.familyName.rfind("Cached ", 0), 0u) << info.filePath << " was stored over";
}

// Which stored records a rescan trusts.
TEST_F(FolderScanTest, CachedRecordsAreUsedOnlyWhenValid)
{
    const fs::path dir = makeTempDir("cachecases");
    struct Case {
        const char* name;
        std::function<void(CachedFontEntry&)> alterStored;
        bool parsedAgain;
        const char* casing;
    };
    // Each entry alters one property of a record that would otherwise match its file. "Newer" and
    // "Resized" break the stamp: the stored time is 5 behind, or the stored size 1 too large.
    // "Garbled" keeps a valid stamp and is rejected for its family name. "NoCasing" is still
    // trusted, but the scan has to supply the missing casing without replacing the stored name.
    const std::vector<Case> cases = {
        {"Unchanged.ttf", [](CachedFontEntry&) {}, false, nullptr},
        {"Newer.ttf", [](CachedFontEntry& e) { e.lastWriteTime -= 5; }, true, nullptr},
        {"Resized.ttf", [](CachedFontEntry& e) { e.fileSize += 1; }, true, nullptr},
        {"Garbled.ttf", [](CachedFontEntry& e) { e.info.familyName = "Marked \xC2\xBB\xC2\xAA\xC2\xBF\xC2\xB5"; },
         true, nullptr},
        {"NoCasing.ttf", [](CachedFontEntry& e) { e.info.casing.clear(); }, false, "mixed"},
    };
    std::vector<CachedFontEntry> stored;
    for (const auto& c : cases) {
        const fs::path path = dir / c.name;
        copyFont(dejavu(), path);
        const auto stamp = regularFileStamp(path.string());
        ASSERT_TRUE(stamp);
        CachedFontEntry e;
        e.info.filePath = path.string();
        e.info.fileName = c.name;
        // No font here has this name, so after the scan "Marked" means the record was reused and
        // "DejaVu Sans" means the file was parsed.
        e.info.familyName = "Marked";
        e.info.format = "TTF";
        e.lastWriteTime = stamp->lastWriteTime;
        e.fileSize = stamp->fileSize;
        c.alterStored(e);
        stored.push_back(e);
    }
    EXPECT_TRUE(db->putBatch(stored));

    const auto found = scanDirectoryForFonts(nullptr, dir.string(), false, {}, false, services);
    ASSERT_EQ(found.size(), cases.size());
    for (const auto& c : cases) {
        const FontInfo* info = find(found, (dir / c.name).string());
        ASSERT_NE(info, nullptr) << c.name;
        // Compares two booleans, so it fails in both directions: when a valid record is parsed
        // again and when an invalid one is reused.
        EXPECT_EQ(info->familyName == "DejaVu Sans", c.parsedAgain) << c.name << ": " << info->familyName;
        if (c.casing) {
            EXPECT_EQ(info->casing, c.casing) << c.name;
        }
    }
    // What was parsed again is stored again.
    FontInfo garbled;
    const auto stamp = regularFileStamp((dir / "Garbled.ttf").string());
    // The lookup needs the path, time and size to match. The garbled row was stored with this same
    // stamp, so finding a row proves little; the family name below shows that it was replaced.
    ASSERT_TRUE(db->getFont((dir / "Garbled.ttf").string(), stamp->lastWriteTime, stamp->fileSize, garbled));
    EXPECT_EQ(garbled.familyName, "DejaVu Sans");
}

TEST_F(FolderScanTest, WalkRules)
{
    const fs::path root = makeTempDir("walk");
    copyFont(dejavu(), root / "Top.ttf");
    copyFont(dejavu(), root / "sub" / "Deep.ttf");
    copyFont(dejavu(), root / "sub" / "._Deep.ttf");
    copyFont(dejavu(), root / "Font.otf.disabled");
    copyFont(dejavu(), root / "Font.ttc.disabled");
    copyFont(dejavu(), root / "kernova-vault" / "Vault.ttf");
    writeBytes(root / "notes.txt", "text");
    // A link back to an ancestor, and a second way into "sub".
    fs::create_directory_symlink("..", root / "sub" / "up");
    // Through this link Deep.ttf could also be reached as "again/Deep.ttf". The expected set holds
    // it once, under its real folder.
    fs::create_directory_symlink(root / "sub", root / "again");
    // Stands in for the application's own storage. Vault.ttf has a good name and good contents, so
    // this callback is what keeps it out of the result.
    services.isInternalStoragePath = [](const std::string& p) { return p.find("kernova-vault") != std::string::npos; };

    const auto recursive = scanDirectoryForFonts(nullptr, root.string(), true, {}, false, services);
    EXPECT_EQ(pathsOf(recursive), (std::set<std::string>{(root / "Top.ttf").string(),
                                                         (root / "sub" / "Deep.ttf").string(),
                                                         (root / "Font.otf.disabled").string()}));

    const auto flat = scanDirectoryForFonts(nullptr, root.string(), false, {}, false, services);
    EXPECT_EQ(pathsOf(flat),
              (std::set<std::string>{(root / "Top.ttf").string(), (root / "Font.otf.disabled").string()}));
}

TEST_F(FolderScanTest, MissingFolderOrFileWarnsAndWritesNothing)
{
    const fs::path dir = makeTempDir("missing");
    copyFont(dejavu(), dir / "Lone.ttf");
    // Covers a path that does not exist and one that exists but is a regular file. The message is
    // searched for together with the target path, so the first round's warning cannot satisfy the
    // second.
    for (const fs::path& target : {dir / "absent", dir / "Lone.ttf"}) {
        EXPECT_TRUE(scanDirectoryForFonts(nullptr, target.string(), true, {}, false, services).empty());
        EXPECT_NE(logText().find("Directory does not exist or is not a directory: " + target.string()),
                  std::string::npos);
    }
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(FolderScanTest, ProgressCadence)
{
    const fs::path dir = makeTempDir("progress");
    // Hard links give 26 separate paths without copying the font 26 times. They require the
    // fixture and the temporary folder to be on the same file system.
    for (int i = 0; i < 26; ++i)
        fs::create_hard_link(dejavu(), dir / ("F" + std::to_string(i) + ".ttf"));
    std::mutex mutex;
    std::vector<uint64_t> calls;
    scanDirectoryForFonts(nullptr, dir.string(), false,
                          [&](uint64_t done, uint64_t total, const std::string&) {
                              EXPECT_EQ(total, 26u);
                              // The callback may run on several parsing threads at once, so the
                              // shared vector needs the lock. Calls can also arrive out of order,
                              // which is why they are sorted before the comparison.
                              std::lock_guard lock(mutex);
                              calls.push_back(done);
                          },
                          false, services);
    std::sort(calls.begin(), calls.end());
    // One call for each fifth file and one for the last. 26 is not a multiple of five, so the
    // closing call shows up as a value of its own.
    EXPECT_EQ(calls, (std::vector<uint64_t>{5, 10, 15, 20, 25, 26}));
}

// A cancelled scan stops, writes nothing, and the flag stays set so the
// scans that follow it in a rescan stop too.
TEST_F(FolderScanTest, CancelStopsEverything)
{
    const fs::path dir = makeTempDir("cancel");
    for (int i = 0; i < 60; ++i)
        fs::create_hard_link(dejavu(), dir / ("F" + std::to_string(i) + ".ttf"));
    // With 60 candidates this gives two workers, so few files are in progress when the first
    // progress call, at 5 files, raises the flag. More workers would narrow the margin below 60
    // that the test relies on.
    services.hardwareThreads = 2;
    std::atomic<bool> cancel{false};
    const auto partial = scanDirectoryForFonts(&cancel, dir.string(), false,
                                               [&](uint64_t, uint64_t, const std::string&) { cancel = true; },
                                               false, services);
    EXPECT_LT(partial.size(), 60u);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(rowCount(), 0);
    // Reuses the raised flag without resetting it: an unrelated later scan must return at once
    // with nothing.
    EXPECT_TRUE(scanDirectoryForFonts(&cancel, dir.string(), false, {}, false, services).empty());
    EXPECT_TRUE(discoverSystemFonts(&cancel, {}, false, services).empty());
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(FolderScanTest, SystemDiscoveryMarksSystemAndUserFonts)
{
    // Starts from the platform's real folders instead of the fixture's settings, but shares the
    // fixture's cache, so the results land in the database this test inspects.
    DiscoveryServices system = DiscoveryServices::platformDefaults();
    system.cache = cache.get();
    system.isProtected = [](const std::string& family, const std::string& path) {
        return WindowsFontProtection::instance().isProtected(family, path);
    };
    // Must be an assertion that ends the test, since front() on an empty vector is undefined.
    ASSERT_FALSE(system.userFontFolders.empty());
    const fs::path userFolder = system.userFontFolders.front();
    copyFont(cantarell(), userFolder / "Mine.otf");
    // Our own activation links are never catalogued.
    fs::create_directories(system.managedLinkFolder);
    fs::create_symlink(dejavuBold(), fs::path(system.managedLinkFolder) / "abc123.ttf");

    const auto found = discoverSystemFonts(nullptr, {}, false, system);
    const FontInfo* sans = find(found, (kDejaVuFolder / "DejaVuSans.ttf").string());
    ASSERT_NE(sans, nullptr);
    EXPECT_TRUE(sans->isSystem);
    EXPECT_TRUE(sans->isActive);
    EXPECT_TRUE(sans->isProtected);
    const FontInfo* mine = find(found, (userFolder / "Mine.otf").string());
    ASSERT_NE(mine, nullptr);
    // A font in the user's folder also counts as a system font; protection is what separates it
    // from DejaVu Sans here.
    EXPECT_TRUE(mine->isSystem);
    EXPECT_FALSE(mine->isProtected);
    for (const auto& info : found)
        EXPECT_EQ(info.filePath.find("kernova-active"), std::string::npos) << info.filePath;

    const auto rows = db->getFontsByPaths({(kDejaVuFolder / "DejaVuSans.ttf").string()});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].isSystem);
    EXPECT_EQ(rowCount(), int64_t(found.size()));

    // The fontconfig list adds no second copy of a file the walk found.
    system.useFontconfigFileList = true;
    const auto withList = discoverSystemFonts(nullptr, {}, false, system);
    // The set drops repeated paths, so equal sizes mean that no path was returned twice. The next
    // check allows more files than before, because fontconfig may list fonts outside the walked
    // folders.
    EXPECT_EQ(withList.size(), pathsOf(withList).size());
    EXPECT_GE(withList.size(), found.size());
}

TEST_F(FolderScanTest, AdobeScanIsInertWithoutRoot)
{
    // The fixture's SetUp assigns no Adobe root, so the scan has nowhere to look and must leave
    // the catalogue alone.
    EXPECT_TRUE(scanAdobeFonts(nullptr, {}, false, services).empty());
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(FolderScanTest, AdobeFoldersSetTheirFlags)
{
    const fs::path root = makeTempDir("adobe") / "Adobe";
    services.adobeRoot = root;
    copyFont(dejavu(), root / "Fonts" / "On.ttf");
    copyFont(dejavu(), root / "Fonts" / "Off_disabled.ttf");
    copyFont(dejavu(), root / "DisabledFonts" / "Parked.ttf");
    // Has no extension and sits in a folder whose name starts with a dot, yet it must be found:
    // the livetype location and the font signature are enough.
    copyFont(dejavu(), root / "CoreSync" / "plugins" / "livetype" / ".r" / "12345");

    const auto found = scanAdobeFonts(nullptr, {}, false, services);
    struct Case {
        fs::path path;
        bool active;
        bool creativeCloud;
    };
    // Active state depends on both folder and name: "Off_disabled.ttf" is inactive inside the
    // normal Fonts folder, and "Parked.ttf" is inactive because of its folder. The Creative Cloud
    // flag belongs to the livetype file alone.
    const std::vector<Case> cases = {
        {root / "Fonts" / "On.ttf", true, false},
        {root / "Fonts" / "Off_disabled.ttf", false, false},
        {root / "DisabledFonts" / "Parked.ttf", false, false},
        {root / "CoreSync" / "plugins" / "livetype" / ".r" / "12345", true, true},
    };
    ASSERT_EQ(found.size(), cases.size());
    for (const auto& c : cases) {
        const FontInfo* info = find(found, c.path.string());
        ASSERT_NE(info, nullptr) << c.path;
        EXPECT_TRUE(info->isAdobe) << c.path;
        EXPECT_EQ(info->isActive, c.active) << c.path;
        EXPECT_EQ(info->isCreativeCloud, c.creativeCloud) << c.path;
    }
}

// Every face of a collection is a record of its own; a catalogue that held
// only the first face gains the others at the next scan.
TEST_F(FolderScanTest, CollectionFacesAreRecordsOfTheirOwn)
{
    const fs::path dir = makeTempDir("collection");
    const fs::path path = dir / "Pair.ttc";
    copyFont(fixturePath("generated/collection.ttc"), path);
    const std::string first = path.string();
    // The first face keeps the plain file path; the second adds "#" and its index, counted from
    // zero. This makes each path a distinct key in the catalogue.
    const std::string second = first + "#1";

    // A catalogue of an older build: the file's first face only.
    const auto stamp = regularFileStamp(first);
    ASSERT_TRUE(stamp);
    CachedFontEntry old;
    ASSERT_TRUE(parseFontFile(first, old.info));
    // The stamp matches the file exactly, so neither time nor size gives a reason to read it
    // again. The scan has to notice the missing face by other means.
    old.lastWriteTime = stamp->lastWriteTime;
    old.fileSize = stamp->fileSize;
    EXPECT_TRUE(db->putBatch({old}));
    ASSERT_EQ(rowCount(), 1);

    const auto found = scanDirectoryForFonts(nullptr, dir.string(), false, {}, false, services);
    EXPECT_EQ(pathsOf(found), (std::set<std::string>{first, second}));
    const FontInfo* two = find(found, second);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->familyName, "Kernova Collection Two");
    EXPECT_EQ(find(found, first)->familyName, "Kernova Collection One");
    EXPECT_EQ(rowCount(), 2) << "the second face is stored";

    // The next scan reads both from the catalogue.
    const auto again = scanDirectoryForFonts(nullptr, dir.string(), false, {}, false, services);
    EXPECT_EQ(pathsOf(again), (std::set<std::string>{first, second}));
}

// A folder whose files cannot be catalogued says how many and why.
TEST_F(FolderScanTest, SkippedFilesAreCountedWithTheirReasons)
{
    const fs::path dir = makeTempDir("skipped");
    // The three names have font extensions, so they pass the name filter and fail later, on their
    // contents. The two web fonts start with a proper signature followed by 60 meaningless bytes,
    // which gives them a different reason from the plain text file.
    writeTextFile(dir / "notes.ttf", "not a font at all");
    writeTextFile(dir / "broken.woff2", std::string("wOF2") + std::string(60, '\x01'));
    writeTextFile(dir / "broken.woff", std::string("wOFF") + std::string(60, '\x01'));
    SkippedFiles skipped;
    const auto found = scanDirectoryForFonts(nullptr, dir.string(), false, {}, false, services, &skipped);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(skipped.count(), 3u);
    EXPECT_EQ(skipped.summary(), "3 files skipped: 1 damaged or not a font, 2 web font that could not be unpacked");

    // A good font beside them is indexed; nothing skipped in a clean folder.
    SkippedFiles clean;
    copyFont(dejavu(), dir / "DejaVuSans.ttf");
    EXPECT_EQ(scanDirectoryForFonts(nullptr, dir.string(), false, {}, false, services, &clean).size(), 1u);
    // Skipped files are reported on each scan, not just the first, so a caller passing a new
    // counter gets the full number.
    EXPECT_EQ(clean.count(), 3u) << "the same three files are skipped again";
    SkippedFiles none;
    const fs::path good = makeTempDir("good");
    copyFont(dejavu(), good / "DejaVuSans.ttf");
    scanDirectoryForFonts(nullptr, good.string(), false, {}, false, services, &none);
    EXPECT_EQ(none.count(), 0u);
    EXPECT_EQ(none.summary(), "");
}

// A system discovery told of each stored part stores its files in growing
// parts, in file-name order whatever the letter case, and says which part
// was the last; the catalogue holds each part when it is told.
TEST_F(FolderScanTest, SystemDiscoveryStoresInPartsInNameOrder)
{
    // The number in each part is the running total stored so far, not the size of that part; the
    // flag marks the last one.
    struct Case {
        std::size_t files;
        std::vector<std::pair<std::size_t, bool>> parts;
    };
    // The cases sit on either side of the first part's limit. Exactly kFirstStoredPart files give
    // one part that is already final, with no empty part after it; one more file forces a second
    // part, reported with the full total.
    const Case cases[] = {
        {1, {{1, true}}},
        {kFirstStoredPart, {{kFirstStoredPart, true}}},
        {kFirstStoredPart + 1, {{kFirstStoredPart, false}, {kFirstStoredPart + 1, true}}},
        {300, {{kFirstStoredPart, false}, {300, true}}},
    };
    for (const auto& c : cases) {
        // A catalogue of its own for each case.
        FontDatabase caseDb(makeTempDir("data"));
        ASSERT_TRUE(caseDb.initialize());
        FontCache caseCache(caseDb);
        const fs::path dir = makeTempDir("system");
        std::vector<std::string> names;
        for (std::size_t i = 0; i < c.files; ++i) {
            // Created out of name order, in both letter cases.
            std::string name(1, char((i % 2 ? 'A' : 'a') + (i * 7) % 26));
            // The number makes names unique, so sorting has no ties, and its fixed four digits
            // keep text order equal to numeric order. The first names are a1000.ttf, H1001.ttf and
            // o1002.ttf.
            name += std::to_string(1000 + i) + ".ttf";
            fs::create_hard_link(dejavu(), dir / name);
            names.push_back(name);
        }
        // Lower case is compared because plain byte order would put H1001.ttf before a1000.ttf,
        // and the expected split between parts would be wrong.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return Kernova::Text::lowerAscii(a) < Kernova::Text::lowerAscii(b);
        });
        DiscoveryServices system = services;
        system.cache = &caseCache;
        system.systemFontFolders = {dir.string()};
        system.userFontFolders = {};
        // Asks the database directly, so a record held just in memory would not count as stored.
        const auto stored = [&](const std::string& name) {
            return !caseDb.getFontsByPaths({(dir / name).string()}).empty();
        };
        std::vector<std::pair<std::size_t, bool>> told;
        system.onPartStored = [&](std::size_t count, bool finished) {
            told.emplace_back(count, finished);
            EXPECT_EQ(caseDb.getCatalogFontCount(), int64_t(count)) << c.files << " files: stored when told";
            // The part holds the first names, and not the next one.
            EXPECT_TRUE(stored(names[count - 1])) << c.files << " files";
            // The last part has no following name, so the index must be checked before it is used.
            if (count < names.size())
                EXPECT_FALSE(stored(names[count])) << c.files << " files";
        };
        EXPECT_EQ(discoverSystemFonts(nullptr, {}, false, system).size(), c.files);
        EXPECT_EQ(told, c.parts) << c.files << " files";
    }
}

// A discovery cancelled after its first part keeps that part stored and
// never says it finished.
TEST_F(FolderScanTest, CancelledPartedDiscoveryKeepsTheStoredParts)
{
    const fs::path dir = makeTempDir("system");
    // Twice the first part's size leaves files still to be stored when the flag is raised, so
    // stopping early makes a visible difference.
    for (std::size_t i = 0; i < 2 * kFirstStoredPart; ++i)
        fs::create_hard_link(dejavu(), dir / ("F" + std::to_string(1000 + i) + ".ttf"));
    DiscoveryServices system = services;
    system.systemFontFolders = {dir.string()};
    system.userFontFolders = {};
    std::atomic<bool> cancel{false};
    std::vector<std::pair<std::size_t, bool>> told;
    system.onPartStored = [&](std::size_t stored, bool finished) {
        told.emplace_back(stored, finished);
        // Raised inside the callback, after the first part is stored and before the next is
        // reported.
        cancel = true;
    };
    (void)discoverSystemFonts(&cancel, {}, false, system);
    EXPECT_EQ(told, (std::vector<std::pair<std::size_t, bool>>{{kFirstStoredPart, false}}));
    // Unlike the cancelled folder scan, which leaves no rows, discovery in parts keeps what it has
    // already reported.
    EXPECT_EQ(rowCount(), int64_t(kFirstStoredPart));
}
