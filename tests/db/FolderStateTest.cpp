/*
 * Checks the font counts stored per folder: how they are made, adjusted, trusted and removed. A
 * count comes from the catalogue's paths through syncFolderFontCount() or
 * resyncFolderFontCounts(), or is changed by a delta in updateFolderFontCount().
 * getStoredFolderFontCount() reads it back, with -1 for a folder that has no row. The tests share
 * the fixture's eight fonts, so the expected numbers depend on its paths.
 */
#include "DbTestSupport.h"

namespace Kernova::Test {
namespace {

class FolderState : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The paths are near misses of one another: fontsx extends fonts without a slash, while
        // my_fonts and 100% contain the LIKE wildcards _ and %, which would also match myXfonts
        // and 1000.
        ASSERT_TRUE(db->putBatch({makeEntry("/c/fonts/a.ttf", "A"), makeEntry("/c/fonts/sub/b.ttf", "B"),
                                  makeEntry("/c/fontsx/c.ttf", "C"), makeEntry("/c/my_fonts/d.ttf", "D"),
                                  makeEntry("/c/myXfonts/e.ttf", "E"), makeEntry("/c/myXfonts/f.ttf", "F"),
                                  makeEntry("/c/100%/g.ttf", "G"), makeEntry("/c/1000/h.ttf", "H")}));
    }
    std::string folderColumn(const std::string& column, const std::string& key)
    {
        return scalar("SELECT " + column + " FROM folder_state WHERE folder_path = '" + key + "';");
    }
};

TEST_F(FolderState, FullCountMatchesWholeComponentsOnly)
{
    struct Case {
        const char* folder;
        int count;
    };
    // /c/font matches no whole component, so its count is stored as 0, not left missing. /C/fonts
    // also gives 0, so matching is case sensitive.
    for (const Case c : {Case{"/c/fonts", 2}, Case{"/c/fonts/", 2}, Case{"/c/fonts/sub", 1}, Case{"/c/my_fonts", 1},
                         Case{"/c/myXfonts", 2}, Case{"/c/100%", 1}, Case{"/c/font", 0}, Case{"/c", 8},
                         Case{"/", 8}, Case{"/C/fonts", 0}}) {
        SCOPED_TRACE(c.folder);
        EXPECT_TRUE(db->syncFolderFontCount(c.folder));
        EXPECT_EQ(db->getStoredFolderFontCount(c.folder), c.count);
    }
    EXPECT_TRUE(db->syncFolderFontCount("/c/fonts/Display/"));
    EXPECT_EQ(folderColumn("folder_name", "/c/fonts/Display"), "Display");
    EXPECT_EQ(folderColumn("parent_path", "/c/fonts/Display"), "/c/fonts");
}

TEST_F(FolderState, ResyncCountsAFolderAndItsSubfolderButNotASibling)
{
    // The wrong value 99 would expose a folder that the recount passed over, including the empty
    // one, which must fall to 0.
    EXPECT_TRUE(db->saveFolderState("/c/fonts", "fonts", "/c", 99));
    EXPECT_TRUE(db->saveFolderState("/c/fonts/sub", "sub", "/c/fonts", 99));
    EXPECT_TRUE(db->saveFolderState("/c/fontsx", "fontsx", "/c", 99));
    EXPECT_TRUE(db->saveFolderState("/c/my_fonts", "my_fonts", "/c", 99));
    EXPECT_TRUE(db->saveFolderState("/c/empty", "empty", "/c", 99));
    EXPECT_TRUE(db->resyncFolderFontCounts());
    struct Case {
        const char* folder;
        int count;
    };
    for (const Case c : {Case{"/c/fonts", 2}, Case{"/c/fonts/sub", 1}, Case{"/c/fontsx", 1}, Case{"/c/my_fonts", 1},
                         Case{"/c/empty", 0}})
        EXPECT_EQ(db->getStoredFolderFontCount(c.folder), c.count) << c.folder;
}

TEST_F(FolderState, DeltasReadsAndRemoval)
{
    EXPECT_TRUE(db->saveFolderState("/c/fonts", "fonts", "/c", 3));
    // 3 - 5 is held at 0, so adding 4 then gives 4 and not 2.
    EXPECT_TRUE(db->updateFolderFontCount("/c/fonts", -5));
    EXPECT_EQ(db->getStoredFolderFontCount("/c/fonts"), 0);
    EXPECT_TRUE(db->updateFolderFontCount("/c/fonts", 4));
    EXPECT_EQ(db->getStoredFolderFontCount("/c/fonts"), 4);
    EXPECT_TRUE(db->updateFolderFontCount("/c/myXfonts", 1));  // no row yet: a full count creates it
    EXPECT_EQ(db->getStoredFolderFontCount("/c/myXfonts"), 2);

    // 7 differs from the true count of 2, so the result tells which of them was used.
    EXPECT_TRUE(db->saveFolderState("/c/fonts", "fonts", "/c", 7));
    EXPECT_EQ(db->getFontCountForFolder("/c/fonts", false), 7);  // stored count trusted
    EXPECT_EQ(db->getFontCountForFolder("/c/fonts", true), 2);
    EXPECT_TRUE(db->saveFolderState("/c/fonts/sub", "sub", "/c/fonts", 0));
    EXPECT_EQ(db->getFontCountForFolder("/c/fonts/sub", false), 1);  // zero is recounted
    EXPECT_EQ(db->getFontCountForFolder("", false), 0);
    EXPECT_EQ(db->getStoredFolderFontCount(""), -1);
    EXPECT_EQ(db->getStoredFolderFontCount("/never"), -1);

    EXPECT_TRUE(db->saveFolderState("/c/fontsx", "fontsx", "/c", 1));
    EXPECT_TRUE(db->saveFolderState("/c/my_fonts", "my_fonts", "/c", 1));
    EXPECT_TRUE(db->saveFolderState("/c/myXfonts/in", "in", "/c/myXfonts", 1));
    EXPECT_TRUE(db->removeFolderState("/c/fonts/"));
    EXPECT_EQ(db->getStoredFolderFontCount("/c/fonts"), -1);
    EXPECT_EQ(db->getStoredFolderFontCount("/c/fonts/sub"), -1);
    EXPECT_EQ(db->getStoredFolderFontCount("/c/fontsx"), 1);
    // Taken as a LIKE pattern, my_fonts/ would also cover myXfonts/in, so that row must survive.
    EXPECT_TRUE(db->removeFolderState("/c/my_fonts"));
    EXPECT_EQ(db->getStoredFolderFontCount("/c/myXfonts/in"), 1);
    EXPECT_EQ(db->getStoredFolderFontCount("/c/myXfonts"), 2);
}

}  // namespace
}  // namespace Kernova::Test
