// Unpacking font packages: what comes out of an archive, what is refused,
// and that nothing is written outside the target or left in the temporary
// folder.
#include "library/import/FontPackager.h"
#include "tests/library/importArchiveWriter.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Kernova::Test;
namespace fs = std::filesystem;

// Lists everything below a folder, subfolders included, as sorted relative paths. Sorting is
// needed because directory order is unspecified. A missing folder gives an empty list, so
// comparing with an empty list covers both "not created" and "created but empty".
std::vector<std::string> filesBelow(const fs::path& dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(dir, ec))
        return out;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it)
        out.push_back(fs::relative(it->path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

// Gives each test its own temporary folder and the bytes of two real fonts. Real ones are needed
// because a file that merely has a font's extension is not extracted.
class Packager : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = makeTempDir("pack");
        tmp = root / "tmp";
        fs::create_directories(tmp);
        // Sends the unpacker's temporary files to a folder that the test can inspect. The variable
        // belongs to the whole process, so TearDown has to take it back.
        qputenv("TMPDIR", QByteArray::fromStdString(tmp.string()));
        sans = fileBytes(fixturePath("fonts/DejaVuSans.ttf"));
        cantarell = fileBytes(fixturePath("fonts/Cantarell-Regular.otf"));
        // A fatal failure in SetUp keeps the test body from running, so an unreadable fixture is
        // reported here and not as a puzzling unpack error.
        ASSERT_FALSE(sans.empty());
        ASSERT_FALSE(cantarell.empty());
    }
    void TearDown() override { qunsetenv("TMPDIR"); }

    // Nothing but the parent "Kernova" folder stays in the temporary folder.
    void expectTemporaryFolderGone()
    {
        // The listing is recursive, so a leftover would show up as an extra "Kernova/..." entry
        // and fail the comparison. The "Kernova" folder itself has to exist.
        EXPECT_EQ(filesBelow(tmp), std::vector<std::string>{"Kernova"});
    }

    fs::path root;
    fs::path tmp;
    std::string sans;
    std::string cantarell;
};

TEST_F(Packager, ArchivesOfFontsAndOtherFiles)
{
    // One archive and the exact files it must yield. An empty wanted list means every font in the
    // archive.
    struct Case {
        const char* name;
        std::vector<ArchiveItem> items;
        ArchiveFormat format;
        std::vector<std::string> wanted;
        std::vector<std::string> expectedFiles;  // in the target, sorted
    };
    // Folders inside the archive are dropped, so two entries named Font.ttf collide and the second
    // becomes "Font (2).ttf", which sorts first because a space comes before a dot. Wanted names
    // are compared by file name without regard to case: "some/where/dejavusans.TTF" selects
    // "a/DejaVuSans.ttf". In the last row Family.ttc fails by its extension although its bytes are
    // a font, and fake.ttf fails by its content although its name fits.
    const std::vector<Case> cases = {
        {"two fonts and a readme",
         {{"Pack/DejaVuSans.ttf", sans}, {"Pack/Cantarell-Regular.otf", cantarell}, {"Pack/README.txt", "hello"}},
         ArchiveFormat::Zip, {}, {"Cantarell-Regular.otf", "DejaVuSans.ttf"}},
        {"a gzip tar with a folder entry",
         {ArchiveItem::folder("Pack"), {"Pack/DejaVuSans.TTF", sans}},
         ArchiveFormat::TarGz, {}, {"DejaVuSans.TTF"}},
        {"the same name twice keeps both",
         {{"Font.ttf", sans}, {"sub/Font.ttf", cantarell}},
         ArchiveFormat::Zip, {}, {"Font (2).ttf", "Font.ttf"}},
        {"only the wanted names",
         {{"a/DejaVuSans.ttf", sans}, {"Cantarell-Regular.otf", cantarell}},
         ArchiveFormat::Zip, {"some/where/dejavusans.TTF"}, {"DejaVuSans.ttf"}},
        {"collections and files that only look like fonts stay inside",
         {{"Family.ttc", sans}, {"fake.ttf", "<html>not a font</html>"}, {"Real.woff2", "wOF2" + sans}},
         ArchiveFormat::Zip, {}, {"Real.woff2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = makeTempDir("case");
        // The file is called Pack.zip even when it holds a gzip tar, so the format has to be
        // recognised from the content and not from the name.
        const fs::path archive = dir / "Pack.zip";
        writeArchive(archive, c.items, c.format);
        // Neither level of this folder exists yet, so unpacking has to create both.
        const fs::path target = dir / "Target" / "Nested";
        std::vector<std::string> extracted;
        std::string error;
        ASSERT_TRUE(FontPackager().unpackPackage(archive.string(), target.string(), c.wanted, extracted, error))
            << error;
        EXPECT_TRUE(error.empty());
        EXPECT_EQ(filesBelow(target), c.expectedFiles);
        EXPECT_EQ(extracted.size(), c.expectedFiles.size());
        // The returned paths must lie directly in the target, with no folder of the archive
        // carried over.
        for (const std::string& file : extracted)
            EXPECT_EQ(fs::path(file).parent_path(), target);
        expectTemporaryFolderGone();
    }
    // The bytes are the archive's own.
    const fs::path dir = makeTempDir("bytes");
    writeArchive(dir / "p.zip", {{"x/DejaVuSans.ttf", sans}});
    std::vector<std::string> extracted;
    std::string error;
    ASSERT_TRUE(FontPackager().unpackPackage((dir / "p.zip").string(), (dir / "t").string(), {}, extracted, error));
    EXPECT_EQ(fileBytes(dir / "t" / "DejaVuSans.ttf"), sans);
}

TEST_F(Packager, AnExistingFileInTheTargetIsNeverReplaced)
{
    const fs::path dir = makeTempDir("clash");
    const fs::path target = dir / "Target";
    writeTextFile(target / "DejaVuSans.ttf", "the user's own file");
    writeTextFile(target / "DejaVuSans (2).ttf", "another of the user's files");
    // A dangling link: its target is never created, so a check that follows links would call this
    // name free, and writing to it would create elsewhere.ttf outside the target.
    fs::create_symlink(dir / "elsewhere.ttf", target / "DejaVuSans (3).ttf");
    writeArchive(dir / "p.zip", {{"DejaVuSans.ttf", sans}});

    std::vector<std::string> extracted;
    std::string error;
    ASSERT_TRUE(FontPackager().unpackPackage((dir / "p.zip").string(), target.string(), {}, extracted, error));
    // The plain name and "(2)" are files and "(3)" is the link, so the first free name is "(4)".
    EXPECT_EQ(extracted, std::vector<std::string>{(target / "DejaVuSans (4).ttf").string()});
    EXPECT_EQ(readTextFile(target / "DejaVuSans.ttf"), "the user's own file");
    EXPECT_EQ(readTextFile(target / "DejaVuSans (2).ttf"), "another of the user's files");
    EXPECT_FALSE(fs::exists(dir / "elsewhere.ttf")) << "a link in the target is not written through";
    EXPECT_EQ(fileBytes(target / "DejaVuSans (4).ttf"), sans);
}

TEST_F(Packager, HostileArchivesAreRefusedOrTheirEntriesSkipped)
{
    // Watched by the absolute-name and symbolic-link rows, which point into it. Anything written
    // through them would show up here.
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    const std::string absolute = (outside / "abs.ttf").string();
    // Twice the limit of 5000 and with no font among them, so the entry count must be what stops
    // the unpacker, ahead of the plain "no font files" error.
    std::vector<ArchiveItem> manyEntries;
    for (int i = 0; i < 10000; ++i)
        manyEntries.push_back({"f" + std::to_string(i) + ".txt", "x"});

    // errorPart may be any piece of the message, as it is searched for and not compared whole.
    struct Case {
        const char* name;
        std::vector<ArchiveItem> items;
        ArchiveFormat format;
        Kernova::UnpackLimits limits;
        std::string errorPart;  // the message says this
    };
    // Each of these changes one limit and leaves the others at their defaults, so a row can fail
    // only for the limit it is about. 1 << 20 bytes is the "1 MiB" that the messages quote.
    Kernova::UnpackLimits small;
    small.maxTotalBytes = 1 << 20;
    Kernova::UnpackLimits smallFile;
    smallFile.maxFileBytes = 1 << 20;
    Kernova::UnpackLimits expired;
    // A negative time is already over when the work starts, so the timeout is reached without any
    // waiting.
    expired.deadline = std::chrono::milliseconds(-1);
    // An entry with a bad name or a link is skipped, and since these archives hold no other font,
    // the call fails and the message gives the reason. Backslashes count as separators, so
    // "fonts\..\..\evil.ttf" climbs out just like its slash form. The zero-filled files compress
    // to very little, so the limits must be measured on expanded bytes.
    const std::vector<Case> cases = {
        {"a name that climbs out", {{"../evil.ttf", sans}}, ArchiveFormat::Zip, {},
         "'../evil.ttf': a path that leaves the archive's folder"},
        {"a name that climbs out with backslashes", {{"fonts\\..\\..\\evil.ttf", sans}}, ArchiveFormat::Zip, {},
         "a path that leaves the archive's folder"},
        {"an absolute name", {{absolute, sans}}, ArchiveFormat::Tar, {}, "': an absolute path"},
        {"a symbolic link", {ArchiveItem::symlink("link.ttf", (outside / "abs.ttf").string())},
         ArchiveFormat::Zip, {}, "'link.ttf': a symbolic link"},
        {"a hard link", {{"real.txt", "x"}, ArchiveItem::hardLink("hard.ttf", "real.txt")},
         ArchiveFormat::Tar, {}, "'hard.ttf': a hard link"},
        {"ten thousand entries", manyEntries, ArchiveFormat::Zip, {},
         "The archive holds more than 5000 entries; nothing was extracted."},
        {"a small archive that expands past the total cap",
         {{"DejaVuSans.ttf", sans}, ArchiveItem::zeroes("padding.txt", 8u << 20)}, ArchiveFormat::Zip,
         small, "The archive expands past the size limit (1 MiB in all); nothing was extracted."},
        {"one file past the per-file cap", {ArchiveItem::zeroes("big.ttf", 4u << 20)},
         ArchiveFormat::TarGz, smallFile, "expands past the size limit (1 MiB per file)"},
        {"the deadline", {{"DejaVuSans.ttf", sans}}, ArchiveFormat::Zip, expired, "Packaging operation timed out."},
        {"no fonts at all", {{"README.txt", "hi"}}, ArchiveFormat::Zip, {},
         "No font files could be extracted from package."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = makeTempDir("hostile");
        const fs::path archive = dir / "p.zip";
        writeArchive(archive, c.items, c.format);
        const fs::path target = dir / "Target";
        std::vector<std::string> extracted;
        std::string error;
        EXPECT_FALSE(FontPackager(c.limits).unpackPackage(archive.string(), target.string(), {}, extracted, error));
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        EXPECT_TRUE(extracted.empty());
        // The three listings cover the places where a stray file could land. From the target,
        // "../evil.ttf" would be dir/evil.ttf, which the second listing would show; that listing
        // also proves that the target folder was not created.
        EXPECT_EQ(filesBelow(target), std::vector<std::string>{}) << "nothing written to the target";
        EXPECT_EQ(filesBelow(dir), std::vector<std::string>{"p.zip"}) << "nor beside it";
        EXPECT_EQ(filesBelow(outside), std::vector<std::string>{}) << "nor outside";
        expectTemporaryFolderGone();
    }
}

// An entry name with a NUL byte refuses the archive: the reader would cut the
// name at the NUL and take "evil.ttf\0.txt" for a font.
TEST_F(Packager, AnEntryNameWithANulRefusesTheArchive)
{
    const fs::path dir = makeTempDir("nul");
    const fs::path archive = dir / "p.zip";
    // "X" holds the place of the NUL. Swapping one byte for another keeps every length and offset
    // in the zip valid, so the name is the only thing wrong with the archive.
    writeArchive(archive, {{"ok/DejaVuSans.ttf", sans}, {"evil.ttfX.txt", sans}});
    std::string bytes = fileBytes(archive);
    std::size_t patched = 0;
    // "evil.ttf" takes up offsets 0 to 7, so the X is at 8. A patched name no longer matches, so
    // searching again from the same position moves on to the next copy.
    for (std::size_t at = bytes.find("evil.ttfX.txt"); at != std::string::npos; at = bytes.find("evil.ttfX.txt", at)) {
        bytes[at + 8] = '\0';
        ++patched;
    }
    // If only one copy were patched, the two would disagree and the archive could be refused for
    // that reason instead.
    ASSERT_GE(patched, 2u) << "the name is in the entry's header and in the directory";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the archive is read again.
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;

    std::vector<std::string> extracted;
    std::string error;
    EXPECT_FALSE(FontPackager().unpackPackage(archive.string(), (dir / "t").string(), {}, extracted, error));
    EXPECT_EQ(error, "An entry name of the archive holds a NUL character; nothing was extracted.");
    EXPECT_TRUE(extracted.empty());
    EXPECT_EQ(filesBelow(dir / "t"), std::vector<std::string>{});
    // The in-memory route must refuse the same bytes with the same message as the route through a
    // file.
    const auto fromMemory = Kernova::unpackFontsFromMemory(bytes.data(), bytes.size(), dir, {}, {});
    EXPECT_FALSE(fromMemory.ok);
    EXPECT_EQ(fromMemory.error, error);
    expectTemporaryFolderGone();
}

TEST_F(Packager, SafeEntriesComeOutBesideSkippedOnes)
{
    const fs::path dir = makeTempDir("mixed");
    // A bad path only costs its own entry, unlike a NUL in a name, which refuses the whole
    // archive. One good font is enough for success.
    writeArchive(dir / "p.zip", {{"../evil.ttf", sans}, {"ok/DejaVuSans.ttf", sans}});
    std::vector<std::string> extracted;
    std::string error;
    ASSERT_TRUE(FontPackager().unpackPackage((dir / "p.zip").string(), (dir / "t").string(), {}, extracted, error));
    EXPECT_EQ(filesBelow(dir / "t"), std::vector<std::string>{"DejaVuSans.ttf"});
    // This is where "../evil.ttf" would land when resolved against the target dir/t.
    EXPECT_FALSE(fs::exists(dir / "evil.ttf"));
    expectTemporaryFolderGone();
}

TEST_F(Packager, MissingDamagedAndUnreadablePackages)
{
    const fs::path dir = makeTempDir("bad");
    struct Case {
        const char* name;
        fs::path package;
        std::string errorPart;
    };
    writeTextFile(dir / "notazip.zip", "plain words, not an archive");
    // These four bytes open a zip's local file header, so the file looks like a zip but has no
    // entry behind them. The row asks only that the message begins with "The ".
    writeTextFile(dir / "header.zip", "PK\x03\x04 and nothing after it");
    writeArchive(dir / "whole.zip", {{"DejaVuSans.ttf", sans}});
    const std::string whole = fileBytes(dir / "whole.zip");
    // Half of the file still starts as a valid zip but has lost its central directory, which is
    // stored at the end.
    writeTextFile(dir / "cut.zip", whole.substr(0, whole.size() / 2));
    const std::vector<Case> cases = {
        {"missing", dir / "gone.zip", "Package file not found: " + (dir / "gone.zip").string()},
        {"a folder", dir, "Package is not a regular file: "},
        {"not an archive", dir / "notazip.zip", "The file cannot be read as an archive"},
        {"only a header", dir / "header.zip", "The "},
        {"cut in half", dir / "cut.zip", "The archive is damaged: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "New" is not created here, so its absence afterwards shows that a failed unpack leaves
        // no empty target behind.
        const fs::path target = makeTempDir("target") / "New";
        std::vector<std::string> extracted;
        std::string error;
        EXPECT_FALSE(FontPackager().unpackPackage(c.package.string(), target.string(), {}, extracted, error));
        // rfind from position 0 can match only at the start, so this checks that the message
        // begins with errorPart. A mismatch gives npos, which is not 0.
        EXPECT_EQ(error.rfind(c.errorPart, 0), 0u) << error;
        EXPECT_FALSE(fs::exists(target)) << "the target is made only when fonts come out";
    }
}

TEST(PackagedEntryNames, UnsafeNamesAndFontExtensions)
{
    struct Case {
        const char* name;
        bool safe;
    };
    // Only a whole ".." component is unsafe, so "..a/b..ttf" passes while "a/../b.ttf" is refused
    // even though it stays inside the folder. Backslashes count as separators, and a drive prefix
    // such as "C:" is refused like an absolute path.
    for (const Case& c : std::vector<Case>{{"a/b.ttf", true},
                                           {"..a/b..ttf", true},
                                           {"", false},
                                           {"/etc/x.ttf", false},
                                           {"\\x.ttf", false},
                                           {"C:x.ttf", false},
                                           {"a/../b.ttf", false},
                                           {"..", false},
                                           {"a\\..", false}}) {
        SCOPED_TRACE(c.name);
        // The function returns a reason as text, and an empty one means that the name may be used.
        EXPECT_EQ(Kernova::unsafeEntryNameReason(c.name).empty(), c.safe);
    }
    EXPECT_TRUE(Kernova::isPackagedFontName("A.WOFF2"));
    EXPECT_FALSE(Kernova::isPackagedFontName("a.ttc"));
    // A name that is nothing but the extension is not a font file.
    EXPECT_FALSE(Kernova::isPackagedFontName(".ttf"));
    // Both kinds of slash separate folders, so the file name starts after the last of either.
    EXPECT_EQ(Kernova::entryFileName("a\\b/c.otf"), "c.otf");
}

}  // namespace
