#include "DbTestSupport.h"

namespace Kernova::Test {
namespace {

class Removal : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db->setFingerprintFunction([](const std::vector<uint64_t>&, int32_t cp) {
            GlyphFingerprint f;
            f.codePoint = static_cast<int16_t>(cp);
            return f;
        });
    }
    void addFonts(const std::vector<std::string>& paths)
    {
        std::vector<CachedFontEntry> fonts;
        std::vector<FingerprintBatchEntry> prints;
        for (const auto& p : paths) {
            fonts.push_back(makeEntry(p, "F"));
            prints.push_back({std::vector<uint64_t>(64, 1), 65, p});
        }
        ASSERT_TRUE(db->putBatch(fonts));
        ASSERT_TRUE(db->putFingerprintBatch(prints));
    }
    int64_t fingerprintRows() { return count("SELECT count(*) FROM font_fingerprints;", db->fingerprintHandle()); }
};

TEST_F(Removal, SinglePathWithItsFingerprints)
{
    addFonts({"/d/a.ttf", "/d/b.ttf"});
    EXPECT_EQ(db->getFingerprintIndexedCount(), 2);
    EXPECT_TRUE(db->removePath("/d/a.ttf/"));
    EXPECT_EQ(db->getCatalogFontCount(), 1);
    EXPECT_EQ(fingerprintRows(), 1);
    EXPECT_EQ(db->getFingerprintIndexedCount(), 1);  // the cached count was invalidated
    EXPECT_TRUE(db->removePath("/never/there.ttf"));
    EXPECT_EQ(db->getCatalogFontCount(), 1);
}

TEST_F(Removal, ManyPathsInChunksOfThreeHundred)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 650; ++i)
        paths.push_back("/many/" + std::to_string(i) + ".ttf");
    addFonts(paths);
    addFonts({"/keep/x.ttf"});
    {
        StatementTrace catalogue(db->catalogueHandle());
        StatementTrace fingerprints(db->fingerprintHandle());
        EXPECT_TRUE(db->removePaths(paths));
        EXPECT_EQ(catalogue.countStartingWith("BEGIN"), 3);
        EXPECT_EQ(catalogue.countStartingWith("COMMIT"), 3);
        EXPECT_EQ(fingerprints.countStartingWith("BEGIN"), 3);
    }
    EXPECT_EQ(db->getCatalogFontCount(), 1);
    EXPECT_EQ(fingerprintRows(), 1);
    EXPECT_EQ(db->getFingerprintIndexedCount(), 1);
}

TEST_F(Removal, FolderPrefixTakesWholeComponentsOnly)
{
    addFonts({"/d/fonts/x.ttf", "/d/fonts/sub/y.otf", "/d/fontsextra/z.ttf", "/d/font.ttf", "/d/fonts",
              "/d/my_fonts/a.ttf", "/d/myXfonts/b.ttf"});
    EXPECT_TRUE(db->saveFolderState("/d/fontsextra", "fontsextra", "/d", 0));
    EXPECT_TRUE(db->saveFolderState("/d/fonts", "fonts", "/d", 5));
    EXPECT_TRUE(db->removePathsStartingWith("/d/fonts/"));
    auto remaining = db->getFontsFiltered({}, "");
    std::vector<std::string> paths;
    for (const auto& r : remaining)
        paths.push_back(r.filePath);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/d/font.ttf", "/d/fontsextra/z.ttf", "/d/myXfonts/b.ttf",
                                               "/d/my_fonts/a.ttf"}));
    EXPECT_EQ(fingerprintRows(), 4);
    EXPECT_EQ(db->getStoredFolderFontCount("/d/fontsextra"), 1);  // recounted afterwards
    EXPECT_EQ(db->getStoredFolderFontCount("/d/fonts"), 0);

    EXPECT_TRUE(db->removePathsStartingWith("/d/my_fonts"));
    EXPECT_EQ(db->getCatalogFontCount(), 3);
    EXPECT_EQ(db->getFontsByPaths({"/d/myXfonts/b.ttf"}).size(), 1u);

    EXPECT_TRUE(db->removePathsStartingWith("/"));
    EXPECT_EQ(db->getCatalogFontCount(), 0);
    EXPECT_EQ(fingerprintRows(), 0);
}

}  // namespace
}  // namespace Kernova::Test
