// Database backups carry the user's organisation, and a restore brings it
// back: collections with their nesting, favourites, folders and tags.
#include "library/organisation/CollectionStore.h"
#include "catalog/organisation/OrganisationBackup.h"
#include "db/FontDatabase.h"
#include "tests/support/TestEnvironment.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Fills the database and the store, backs up, wipes both and restores. Each check at the end reads
// something that was gone just before.
TEST(OrganisationBackup, ARestoreBringsCollectionsTagsAndFavouritesBack)
{
    const auto dataDir = Kernova::Test::makeTempDir("backup-db");
    Kernova::FontDatabase db(dataDir);
    ASSERT_TRUE(db.initialize());
    // The store has a folder of its own, apart from the database. Its contents can reach the
    // backup only through the hooks.
    CollectionStore store(Kernova::Test::makeTempDir("backup-store"));
    (void)store.load();
    // Has to come before the backup, which calls on the hooks to include the store; the restore
    // uses them to fill it again.
    installOrganisationBackupHooks(db, store);

    store.createCollection("Logos", "tag", "#112233");
    // Ids are made by the store, so they are read back from the collection just added, which
    // stands last in the list.
    const std::string logos = store.getCollections().back().id;
    store.createSubCollection("Print", logos, "");
    const std::string print = store.getCollections().back().id;
    (void)store.addFontsToCollection(print, {"/fonts/a.ttf", "/fonts/b.otf"});
    store.setFavorites({"/fonts/a.ttf", "/fonts/c.ttf"}, true);
    store.addWatchedFolder("/home/u/Fonts");
    Kernova::TagRecord tag;
    tag.id = "hand-drawn";
    tag.name = "Hand Drawn";
    ASSERT_TRUE(db.saveTag(tag));
    ASSERT_TRUE(db.assignFontTag("/fonts/a.ttf", "hand-drawn", true));

    const auto backup = Kernova::Test::makeTempDir("backup-file") / "catalogue.kbak";
    std::string error;
    ASSERT_TRUE(db.backupDatabase(backup.string(), error)) << error;

    // Everything changes after the backup.
    store.clearLibrary();
    store.removeWatchedFolder("/home/u/Fonts");
    ASSERT_TRUE(db.deleteTag("hand-drawn"));
    // Even the collections that load() supplied are gone, so the restore has to bring those back
    // too.
    ASSERT_TRUE(store.getCollections().empty());

    ASSERT_TRUE(db.restoreDatabaseFromFile(backup.string(), error)) << error;
    const auto collections = store.getCollections();
    std::vector<std::string> names;
    for (const auto& c : collections)
        names.push_back(c.name);
    // The first three were never created here; they come from load(). The order is compared as
    // well.
    EXPECT_EQ(names, (std::vector<std::string>{"Branding Fonts", "Vintage & Retro", "Handwritten & Calligraphy",
                                               "Logos", "Print"}));
    // Found under its old id. This must hold before the next lines dereference the result.
    ASSERT_TRUE(store.findCollection(print));
    EXPECT_EQ(store.findCollection(print)->parentId, logos);
    EXPECT_EQ(store.findCollection(print)->fonts, (std::vector<std::string>{"/fonts/a.ttf", "/fonts/b.otf"}));
    EXPECT_EQ(store.findCollection(logos)->color, "#112233");
    EXPECT_EQ(store.getFavorites(), (std::vector<std::string>{"/fonts/a.ttf", "/fonts/c.ttf"}));
    EXPECT_EQ(store.getWatchedFolders(), (std::vector<std::string>{"/home/u/Fonts"}));
    const auto tags = db.getAllTags();
    EXPECT_TRUE(std::any_of(tags.begin(), tags.end(), [](const auto& t) { return t.id == "hand-drawn"; }));
    // The link between font and tag is restored, not just the tag record.
    EXPECT_EQ(db.getTagFontPaths("hand-drawn", true), (std::vector<std::string>{"/fonts/a.ttf"}));
}

}  // namespace
