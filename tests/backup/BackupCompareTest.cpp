// A backup compared with the local library, from a file or from bytes.
#include "backup/BackupContainer.h"
#include "tests/backup/BackupTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Kernova;
using namespace Kernova::Test;

// Compares backups with a local library and checks the summary that comes back. Each test builds
// its own BackupLibrary, fills it through the store and database, then passes compareWithLibrary
// either the backup's text or the path of a file holding it. The first test covers matching and
// counting, the second sparse manifests and input that must fail with a set message. The sorted
// helper takes its list by value, so the caller's list keeps its order.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TEST(BackupCompare, CollectionsTagsAndFavourites)
{
    BackupLibrary lib;
    (void)lib.store->mergeCollection("l1", "Local Only", "folder", "#ea580c", "");
    (void)lib.store->mergeCollection("l2", "Shared", "folder", "#ea580c", "");
    TagRecord tag;
    tag.id = "t-mine";
    tag.name = "Mine";
    EXPECT_TRUE(lib.db->saveTag(tag));
    lib.store->setFavorite("/f/a.otf", true);
    // Names match without regard to case, and the nameless {} is not counted, so four collections
    // come to two: Brand and shared.
    const std::string doc = R"({"manifest":{"deviceName":"Studio","createdIso":"2026-03-01T14:05:09Z"},
        "collections":[{"name":"Brand"},{"name":"brand"},{"name":"shared"},{}],
        "tags":[{"id":"tag-serif","name":"Serif"},{"id":"t2","name":"Theirs"},{"id":"t3","name":"mine"}],
        "favorites":{"families":["a","b","c"]}})";
    Backup::BackupDiffSummary s;
    std::string error;
    ASSERT_TRUE(lib.manager->compareWithLibrary(doc, s, error)) << error;
    EXPECT_EQ(s.remoteDevice, "Studio");
    EXPECT_EQ(s.remoteCreatedAt, "2026-03-01T14:05:09Z");
    EXPECT_EQ(s.remoteCollectionsCount, 2);  // Brand and brand are one
    EXPECT_EQ(s.localCollectionsCount, 2);
    EXPECT_EQ(s.localOnlyCollections, std::vector<std::string>{"Local Only"});
    // A match is reported in the local spelling: the backup says "shared", the library "Shared".
    EXPECT_EQ(s.commonCollections, std::vector<std::string>{"Shared"});
    EXPECT_EQ(s.remoteOnlyCollections.size(), 1u);
    // Three tags are listed but two counted, because the one with the id tag-serif is left out.
    EXPECT_EQ(s.remoteTagsCount, 2);
    EXPECT_EQ(s.commonTags, std::vector<std::string>{"Mine"});
    EXPECT_EQ(s.remoteOnlyTags, std::vector<std::string>{"Theirs"});
    EXPECT_EQ(s.localFavoritesCount, 1);
    EXPECT_EQ(s.remoteFavoritesCount, 3);

    // The same from a container file.
    const std::string path = (lib.root / "diff.knbackup").string();
    writeTextFile(path, Backup::packContainer(doc));
    Backup::BackupDiffSummary fromFile;
    ASSERT_TRUE(lib.manager->compareWithLibrary(path, fromFile, error)) << error;
    EXPECT_EQ(sorted(fromFile.remoteOnlyTags), sorted(s.remoteOnlyTags));
    EXPECT_EQ(fromFile.remoteCollectionsCount, 2);
}

TEST(BackupCompare, ManifestsAndFaults)
{
    BackupLibrary lib;
    (void)lib.store->mergeCollection("l1", "Local", "folder", "#ea580c", "");
    Backup::BackupDiffSummary s;
    std::string error;
    // A root that is an array still parses. It counts as a backup with nothing in it, so the local
    // collection is local only.
    ASSERT_TRUE(lib.manager->compareWithLibrary("[1,2]", s, error));
    EXPECT_EQ(s.remoteDevice, "");
    EXPECT_EQ(s.remoteCollectionsCount, 0);
    EXPECT_EQ(s.localOnlyCollections, std::vector<std::string>{"Local"});
    // A manifest without a deviceName gets a fallback name, whereas above, with no manifest at
    // all, the name stayed empty. Time 0 is the Unix epoch, hence 1970.
    ASSERT_TRUE(lib.manager->compareWithLibrary(R"({"manifest":{"createdAt":0}})", s, error));
    EXPECT_EQ(s.remoteDevice, "Cloud Workstation");
    EXPECT_NE(s.remoteCreatedAt.find("1970"), std::string::npos) << s.remoteCreatedAt;

    // An entry of the wrong type fails the whole comparison; it is not skipped like the empty
    // object in the first test.
    EXPECT_FALSE(lib.manager->compareWithLibrary(R"({"collections":[5]})", s, error));
    EXPECT_EQ(error.rfind("Diff parse error: ", 0), 0u) << error;
    EXPECT_FALSE(lib.manager->compareWithLibrary(R"({"collections":[{"name":7}]})", s, error));
    EXPECT_EQ(error.rfind("Diff parse error: ", 0), 0u) << error;
    EXPECT_FALSE(lib.manager->compareWithLibrary(std::string("KNBK\x01garbage", 12), s, error));
    EXPECT_EQ(error, "Corrupted compressed payload");
    const std::string path = (lib.root / "bad.knbackup").string();
    // The explicit length of 16 is needed because the literal holds zero bytes, which would
    // otherwise end the string after KNBK and the version byte.
    writeTextFile(path, std::string("KNBK\x01\x00\x00\x00\x10garbage", 16));
    EXPECT_FALSE(lib.manager->compareWithLibrary(path, s, error));
    EXPECT_EQ(error, "Corrupted compressed backup container");
}

}  // namespace
