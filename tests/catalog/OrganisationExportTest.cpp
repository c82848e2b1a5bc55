// Dragging a collection out: a tree of hard-linked font files in a private
// temporary folder, with safe folder names and numbered clashes.
#include "catalog/organisation/CollectionExport.h"
#include "library/organisation/CollectionStore.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Two paths with the same inode on one filesystem are the same file, which is how the tests tell a
// hard link from a copy. A path that cannot be read gives 0, so a missing link does not match an
// existing source.
ino_t inodeOf(const fs::path& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(CollectionExport, FolderNamesAreSanitised)
{
    // Separators, wildcards, colons and tabs each become an underscore, and outer spaces are cut.
    // A name with nothing left becomes "Collection". ".." alone would mean the parent folder, so
    // its dots are replaced; inside "a_.._b" they are harmless text and stay.
    const std::vector<std::pair<QString, QString>> cases = {
        {"Logos: 2024/Print", "Logos_ 2024_Print"}, {"?*", "__"},         {"   ", "Collection"},
        {"..", "__"},                               {"a\\..\\b", "a_.._b"}, {"Tab\there", "Tab_here"},
        {"  Plain  ", "Plain"},
    };
    for (const auto& [name, folder] : cases)
        EXPECT_EQ(sanitizeCollectionFolderName(name), folder) << name.toStdString();
}

// The tree number is the subcollections plus the collection itself, so 2 shows as 3. Without fonts
// the label says "Empty Folder" and leaves the tree out.
TEST(CollectionExport, LabelsCountFontsAndTreeDepth)
{
    EXPECT_EQ(collectionDragLabel("Name", 0, 2), "Name (Empty Folder)");
    EXPECT_EQ(collectionDragLabel("Name", 1, 0), "Name (1 Font)");
    EXPECT_EQ(collectionDragLabel("Name", 2, 0), "Name (2 Fonts)");
    EXPECT_EQ(collectionDragLabel("Name", 2, 2), "Name (2 Fonts, 3 Tree)");
}

TEST(CollectionExport, ATwoLevelCollectionBecomesANestedTreeOfLinks)
{
    const fs::path sources = Kernova::Test::makeTempDir("export-src");
    // Three files share the name Name.ttf but lie in different folders, so clashes arise only once
    // they are exported.
    for (const char* f : {"one/Name.ttf", "two/Name.ttf", "three/Name.ttf", "Deep.otf"})
        Kernova::Test::writeTextFile(sources / f, std::string("font data of ") + f);

    CollectionStore store(Kernova::Test::makeTempDir("export-store"));
    (void)store.load();
    store.createCollection("Top: Brand/Work", "folder", "");
    const std::string top = store.getCollections().back().id;
    store.createSubCollection("..", top, "");
    const std::string child = store.getCollections().back().id;
    store.createSubCollection("Grand?", child, "");
    const std::string grand = store.getCollections().back().id;
    store.createSubCollection("Loop", "", "");
    const std::string loop = store.getCollections().back().id;
    // Exported at the end, where it must yield no subcollections and must not recurse.
    store.reparentCollection(loop, loop);  // its own parent: never its own child

    (void)store.addFontsToCollection(top, {(sources / "one/Name.ttf").string(), (sources / "two/Name.ttf").string(),
                                     "https://fonts.gstatic.com/s/x/Remote.ttf", "/missing/file.ttf"});
    (void)store.addFontsToCollection(grand, {(sources / "three/Name.ttf").string(), (sources / "Deep.otf").string(),
                                       sources.string()});

    CollectionExporter exporter(store);
    const CollectionExporter::Result r = exporter.exportCollection(top);
    ASSERT_TRUE(r.found);
    const QString root = exporter.exportRoot();
    ASSERT_FALSE(root.isEmpty());
    EXPECT_EQ(QFileInfo(root).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther), 0)
        << "the export folder is private";
    const fs::path tree = (root + "/Top_ Brand_Work").toStdString();
    EXPECT_EQ(r.topFolder.toStdString(), tree.string());
    // Two files from the top and two from the grandchild. The web address, the missing file and
    // the folder are passed over without failing the export.
    EXPECT_EQ(r.exportedFileCount, 4);
    // Child and grandchild. The child holds no fonts, yet it counts and gets its folder.
    EXPECT_EQ(r.subCollectionCount, 2);
    EXPECT_EQ(collectionDragLabel("Top", r.exportedFileCount, r.subCollectionCount), "Top (4 Fonts, 3 Tree)");

    // The two same-named files of the top collection (order not fixed).
    const ino_t a = inodeOf(tree / "Name.ttf");
    const ino_t b = inodeOf(tree / "Name_1.ttf");
    // Compared as a set, since either source may get the plain name and the other the number. Hard
    // links cannot cross filesystems, so this relies on the sources and the export folder sharing
    // one.
    const std::set<ino_t> expected = {inodeOf(sources / "one/Name.ttf"), inodeOf(sources / "two/Name.ttf")};
    EXPECT_EQ((std::set<ino_t>{a, b}), expected) << "hard links to the sources";
    // Clashes are numbered within a folder: the third Name.ttf keeps its plain name here.
    EXPECT_TRUE(fs::is_regular_file(tree / "__" / "Grand_" / "Name.ttf"));
    EXPECT_EQ(inodeOf(tree / "__" / "Grand_" / "Deep.otf"), inodeOf(sources / "Deep.otf"));
    EXPECT_FALSE(fs::exists(tree / "__" / "Grand_" / "export-src")) << "folders are not members";

    // A second export replaces the first.
    CollectionExporter::Result second = exporter.exportCollection(loop);
    // Paths from an earlier result are valid only until the next export, which removes the old
    // root.
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_EQ(second.subCollectionCount, 0);
    EXPECT_EQ(second.exportedFileCount, 0);
    EXPECT_FALSE(exporter.exportCollection("no-such-id").found);
}

}  // namespace
