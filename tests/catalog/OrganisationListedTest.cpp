// The records of listed paths (favourites, collections): from the database,
// else parsed once per run, and the paths a collection view lists.
#include "library/organisation/CollectionStore.h"
#include "catalog/organisation/ListedFontRecords.h"
#include "db/FontDatabase.h"
#include "fontfile/FontInfo.h"
#include "tests/catalog/DejaVuCatalogue.h"
#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Takes one file from each source: the serif from the database, the sans parsed on demand and a
// path that does not exist.
TEST(ListedFontRecords, UnlistedFilesAreParsedOnceAndStored)
{
    const std::string sans = std::string(Kernova::Test::kDejaVuFolder) + "/DejaVuSans.ttf";
    const std::string serif = std::string(Kernova::Test::kDejaVuFolder) + "/DejaVuSerif.ttf";
    if (!std::filesystem::exists(sans) || !std::filesystem::exists(serif))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    Kernova::FontDatabase db(Kernova::Test::makeTempDir("listed"));
    ASSERT_TRUE(db.initialize());
    Kernova::CachedFontEntry held;
    ASSERT_TRUE(Kernova::parseFontFile(serif, held.info));
    held.lastWriteTime = 1;
    ASSERT_TRUE(db.putBatch({held}));

    std::vector<std::string> stored;
    // Only notes the path and writes nothing, so the sans file is still absent from the database
    // when that is checked further down.
    auto storeLater = [&](const Kernova::FontInfo& info) { stored.push_back(info.filePath); };
    const std::vector<std::string> paths = {serif, sans, "/no/such/font.ttf"};
    const auto first = recordsForListedPaths(db, paths, [] { return false; }, storeLater);
    // The results follow the order of the request, and the missing file is left out without an
    // error.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].filePath, serif);
    EXPECT_EQ(first[1].filePath, sans);
    EXPECT_EQ(first[1].familyName, "DejaVu Sans");
    // Only the sans was handed over: the serif was already stored, and the missing file gave
    // nothing to store.
    EXPECT_EQ(stored, (std::vector<std::string>{sans}));

    // The second load finds the parsed file in the run's cache.
    const auto second = recordsForListedPaths(db, paths, [] { return false; }, storeLater);
    EXPECT_EQ(second.size(), 2u);
    // Still one entry, so the cached record was not offered for storing a second time.
    EXPECT_EQ(stored.size(), 1u);

    // Stored, the file is a database row from then on.
    Kernova::FontInfo parsed;
    ASSERT_TRUE(Kernova::parseFontFile(sans, parsed));
    ASSERT_TRUE(db.getFontsByPaths({sans}).empty());
    storeUnlistedFont(db, parsed);
    EXPECT_EQ(db.getFontsByPaths({sans}).size(), 1u);

    // A cancelled load returns nothing at all, even though both fonts are in the database by now.
    EXPECT_TRUE(recordsForListedPaths(db, paths, [] { return true; }, storeLater).empty());
}

// The collection col_brand comes from load(). The child shares /a.ttf with it, and the fonts are
// added out of order.
TEST(ListedFontRecords, CollectionViewPathsAreSortedWithoutRepeats)
{
    CollectionStore store(Kernova::Test::makeTempDir("listed-store"));
    (void)store.load();
    store.createSubCollection("Child", "col_brand", "");
    const std::string child = store.getCollections().back().id;
    (void)store.addFontsToCollection("col_brand", {"/b.ttf", "/a.ttf"});
    (void)store.addFontsToCollection(child, {"/a.ttf", "/c.ttf"});
    // With the flag on, the subcollection's fonts join in and /a.ttf is still listed once; with it
    // off, only the collection's own fonts remain.
    EXPECT_EQ(collectionViewPathList(store, "col_brand", true), (std::vector<std::string>{"/a.ttf", "/b.ttf", "/c.ttf"}));
    EXPECT_EQ(collectionViewPathList(store, "col_brand", false), (std::vector<std::string>{"/a.ttf", "/b.ttf"}));
    // An unknown id gives an empty list.
    EXPECT_TRUE(collectionViewPathList(store, "missing", true).empty());
}

}  // namespace
