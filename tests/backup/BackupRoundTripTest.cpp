// A library moved to another data folder with its fonts under another
// path: everything comes back, and a font missing at first attaches once
// its folder is catalogued.
#include "tests/backup/BackupTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using namespace Kernova;
using namespace Kernova::Test;

// The test runs in two halves: library a is filled and exported to one file, then library b
// imports it while lacking one of the four fonts. What could not be placed at import must still be
// waiting when that font turns up.
TEST(BackupRoundTrip, EveryMembershipComesBackUnderTheNewPaths)
{
    BackupLibrary a("machineA");
    const std::string aFonts = (a.root / "Fonts").string();
    a.store->addWatchedFolder(aFonts);
    // Late goes through the same collection, tag and favourite steps as the others in library a,
    // but is not added to library b before the import, so its memberships have no font to attach
    // to at first.
    const char* names[] = {"Alpha", "Beta", "Gamma", "Late"};
    for (const char* n : names)
        a.addFont(aFonts + "/Brand/" + n + ".otf", std::string("Fam ") + n, "Regular", std::string(n) + "-Regular");
    (void)a.store->mergeCollection("col_brand", "Brand", "star", "#111111", "");
    a.store->setCollectionProject("col_brand", "Client Co", true);
    for (const char* n : names)
        a.store->addFontToCollection("col_brand", aFonts + "/Brand/" + n + ".otf");
    TagRecord tag;
    tag.id = "tag-custom";
    tag.name = "Custom";
    EXPECT_TRUE(a.db->saveTag(tag));
    EXPECT_TRUE(a.db->assignFontTag(aFonts + "/Brand/Beta.otf", "tag-custom", true));
    EXPECT_TRUE(a.db->assignFontTag(aFonts + "/Brand/Late.otf", "tag-custom", true));
    TagRecord serif;
    serif.id = "tag-serif";
    serif.name = "Serif";
    EXPECT_TRUE(a.db->saveTag(serif));
    EXPECT_TRUE(a.db->assignFontTag(aFonts + "/Brand/Gamma.otf", "tag-serif", true));
    EXPECT_TRUE(a.db->assignFontTag(aFonts + "/Brand/Alpha.otf", "tag-serif", false));  // automatic: not carried
    a.store->setFavorite(aFonts + "/Brand/Alpha.otf", true);
    a.store->setFavorite(aFonts + "/Brand/Late.otf", true);
    a.store->addFavoriteFamily("Fam Alpha");
    const std::string file = (a.root / "lib.knbackup").string();
    std::string error;
    ASSERT_TRUE(a.manager->exportBackup(file, error, true)) << error;

    // Library b has its own root and keeps its fonts under Type instead of Fonts, so no absolute
    // path from library a exists here. Family, style, PostScript name and the part below the
    // watched folder stay the same, for example Brand/Alpha.otf.
    BackupLibrary b("machineB");
    const std::string bType = (b.root / "Type").string();
    b.store->addWatchedFolder(bType);
    for (const char* n : {"Alpha", "Beta", "Gamma"})
        b.addFont(bType + "/Brand/" + n + ".otf", std::string("Fam ") + n, "Regular", std::string(n) + "-Regular");
    Backup::RestoreReport report;
    ASSERT_TRUE(b.manager->importBackup(file, {}, report, error)) << error;
    EXPECT_EQ(report.skippedCount, 3);  // Late: collection, tag, favourite
    const auto brand = b.store->findCollection("col_brand");
    ASSERT_TRUE(brand);
    // The vectors are compared element by element, so the collection must also keep the order in
    // which fonts were added, with Late simply left out.
    EXPECT_EQ(brand->fonts, (std::vector<std::string>{bType + "/Brand/Alpha.otf", bType + "/Brand/Beta.otf",
                                                      bType + "/Brand/Gamma.otf"}));
    EXPECT_EQ(brand->icon, "star");
    EXPECT_TRUE(brand->isProjectSet);
    EXPECT_EQ(brand->clientName, "Client Co");
    EXPECT_EQ(b.db->getTagFontPaths("tag-custom", false), std::vector<std::string>{bType + "/Brand/Beta.otf"});
    EXPECT_EQ(b.db->getTagFontPaths("tag-serif", false), std::vector<std::string>{bType + "/Brand/Gamma.otf"});
    EXPECT_TRUE(b.store->isFavorite(bType + "/Brand/Alpha.otf"));
    // The family was added as "Fam Alpha" and is expected in lower case, so family favourites are
    // compared without regard to case.
    EXPECT_EQ(b.store->getFavoriteFamilies(), std::vector<std::string>{"fam alpha"});

    // The late font's folder is added and catalogued.
    b.addFont(bType + "/Later/Late.otf", "Fam Late", "Regular", "Late-Regular");
    // Late now sits in Later, not Brand, so its old relative path cannot be what finds it. The
    // result 3 is the same three memberships that the import counted as skipped.
    EXPECT_EQ(b.manager->relinkPendingFonts(bType + "/Later"), 3);
    EXPECT_EQ(b.store->findCollection("col_brand")->fonts.size(), 4u);
    EXPECT_TRUE(b.store->isFavorite(bType + "/Later/Late.otf"));
    // Sorted first because the order in which the tag's paths come back is not part of what is
    // checked.
    auto custom = b.db->getTagFontPaths("tag-custom", false);
    std::sort(custom.begin(), custom.end());
    EXPECT_EQ(custom, (std::vector<std::string>{bType + "/Brand/Beta.otf", bType + "/Later/Late.otf"}));
}

}  // namespace
