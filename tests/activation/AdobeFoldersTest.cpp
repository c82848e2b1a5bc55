// The Adobe font folders: studio fonts switched between "Fonts" and
// "DisabledFonts", temporary copies, and what clean-up may delete.
#include "tests/activation/ActivationTestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

// A folder that does not exist gives an empty list, since the error code overload does not throw.
// The names are sorted because directory order is unspecified.
std::vector<std::string> filesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(AdobeFolders, CopyNameHashAndName)
{
    // The reference vector: the key of C:\Fonts\Foo-Bold.ttf on a
    // case-folding file system.
    EXPECT_EQ(FontActivator::copyNameHash("c:\\fonts\\foo-bold.ttf"), 0x5b5c13d6u);
    // The name is the prefix, the stem, the hash as eight hex digits and the extension, so fonts
    // with the same file name in different folders normally get different copies.
    EXPECT_EQ(FontActivator::composeCopyName("Foo-Bold", "c:\\fonts\\foo-bold.ttf", ".ttf"),
              "kn_temp_Foo-Bold_5b5c13d6.ttf");

    FakeEngine f(true);
    struct Case {
        const char* name;
        std::string file;
        bool cff;
        int faces;
        std::string extension;
    };
    // The extension follows the font data and not the file's own ending: CFF gives .otf,
    // everything else .ttf in lower case.
    const std::vector<Case> cases = {
        {"TrueType keeps .ttf", "Foo-Bold.TTF", false, 1, ".ttf"},
        {"CFF named .ttf becomes .otf", "Foo.ttf", true, 1, ".otf"},
        {"collection becomes .ttf", "Foo.ttc", false, 2, ".ttf"},
        {"other file type becomes .ttf", "Foo.dfont", false, 1, ".ttf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Repeats one face as often as the case asks; two faces are enough for the fake to report
        // a collection.
        std::vector<FakeFaceNames::Face> faces(c.faces, {u"Foo", u"Foo", c.cff});
        const std::string path = f.font(c.file, faces);
        const std::string stem = fs::path(path).stem().string();
        // The path serves as the hash key exactly as it stands, with its letter case kept, unlike
        // the folded key in the vector above.
        EXPECT_EQ(f.engine->temporaryCopyName(path), FontActivator::composeCopyName(stem, path, c.extension));
    }
}

TEST(AdobeFolders, StudioFontTest)
{
    FakeEngine f(true);
    const std::string fonts = f.adobeFonts().string();
    const std::string disabled = f.adobeDisabled().string();
    struct Case {
        std::string path;
        bool studio;
    };
    // Being inside either folder makes a studio font, and so does a name containing ".disabled"
    // anywhere else. A coresync folder is excluded even below Fonts, and a sibling folder such as
    // "Fonts2" does not count as inside.
    const std::vector<Case> cases = {
        {fonts + "/Foo.otf", true},
        {disabled + "/Foo.otf.disabled", true},
        {f.home.string() + "/appdata/Adobe/CoreSync/plugins/livetype/r/123.otf", false},
        {fonts + "/coresync/x.otf", false},
        {"/elsewhere/Foo.disabled.otf", true},
        {fonts + "2/Foo.otf", false},
        {"/elsewhere/Foo.otf", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.engine->isAdobeStudioFontPath(c.path), c.studio) << c.path;

    // Without an Adobe root even a path ending in ".disabled" is no studio font, although the same
    // path was one for the engine above.
    FakeEngine inert;
    EXPECT_FALSE(inert.engine->isAdobeStudioFontPath(disabled + "/Foo.otf.disabled"));
    EXPECT_EQ(inert.engine->getAdobeFontsDir(), "");
}

TEST(AdobeFolders, ToggleMovesBetweenTheFolders)
{
    FakeEngine f(true);
    const fs::path font = f.adobeFonts() / "Foo.otf";
    writeTextFile(font, "studio font");
    std::string newPath, error;

    // Passing false parks the font: the file moves to the other folder, gains the ".disabled"
    // ending, and its new path comes back through newPath.
    ASSERT_TRUE(f.engine->toggleAdobeStudioFont(font.string(), false, newPath, error)) << error;
    EXPECT_EQ(newPath, (f.adobeDisabled() / "Foo.otf.disabled").string());
    EXPECT_FALSE(fs::exists(font));
    // The same string is both input and output here, so the call has to work when its result
    // overwrites the path it was given.
    ASSERT_TRUE(f.engine->toggleAdobeStudioFont(newPath, false, newPath, error));  // already disabled
    EXPECT_EQ(newPath, (f.adobeDisabled() / "Foo.otf.disabled").string());

    ASSERT_TRUE(f.engine->toggleAdobeStudioFont(newPath, true, newPath, error));
    EXPECT_EQ(newPath, font.string());
    EXPECT_EQ(readTextFile(font), "studio font");
    // Disable, repeated disable and enable make three notices, so the repeat is reported to the
    // catalog although no file had to move.
    EXPECT_EQ(f.catalogMoves.size(), 3u);

    EXPECT_FALSE(f.engine->toggleAdobeStudioFont((f.adobeFonts() / "None.otf").string(), false, newPath, error));
    EXPECT_EQ(error, "Font file does not exist: " + (f.adobeFonts() / "None.otf").string());

    // Constructing another engine redirects the home of the whole process, so it comes after the
    // last use of the first one.
    FakeEngine inert;
    EXPECT_FALSE(inert.engine->toggleAdobeStudioFont(font.string(), false, newPath, error));
    EXPECT_EQ(error, "Could not locate Adobe Fonts directory.");
}

TEST(AdobeFolders, AFileInTheWayGoesToTheTrash)
{
    FakeEngine f(true);
    const fs::path font = f.adobeFonts() / "Bar.otf";
    // Both files lead to the same parked name, so the older one has to give way before the move
    // can succeed.
    writeTextFile(font, "enabled copy");
    writeTextFile(f.adobeDisabled() / "Bar.otf.disabled", "older disabled copy");
    std::string newPath, error;
    ASSERT_TRUE(f.engine->toggleAdobeStudioFont(font.string(), false, newPath, error)) << error;
    EXPECT_EQ(readTextFile(newPath), "enabled copy");
    bool trashed = false;
    // The name and subfolder a trashed file gets are left open here, so the search goes through
    // the whole trash and compares contents.
    for (const auto& e : fs::recursive_directory_iterator(f.home / "home/.local/share/Trash"))
        trashed = trashed || (e.is_regular_file() && readTextFile(e.path()) == "older disabled copy");
    EXPECT_TRUE(trashed);
}

TEST(AdobeFolders, ActivatingAndDeactivatingAStudioFont)
{
    FakeEngine f(true);
    const fs::path parked = f.adobeDisabled() / "Studio.otf.disabled";
    writeTextFile(parked, "studio");
    std::string error;
    // Activating a parked studio font moves it back to Fonts. From then on the engine knows it by
    // the enabled path, not by the path that was passed in.
    ASSERT_TRUE(f.engine->activateFont(parked.string(), error)) << error;
    const std::string enabled = (f.adobeFonts() / "Studio.otf").string();
    EXPECT_TRUE(fs::exists(enabled));
    EXPECT_TRUE(f.engine->isFontActive(enabled));
    EXPECT_TRUE(f.engine->persistedPathsSnapshot().count(enabled));
    EXPECT_TRUE(f.registry->values().empty());  // no value, no load for this branch
    EXPECT_EQ(f.table->loadCount(enabled), 0);

    ASSERT_TRUE(f.engine->deactivateFont(enabled, error));
    EXPECT_TRUE(fs::exists(parked));
    EXPECT_FALSE(f.engine->isFontActive(enabled));
}

TEST(AdobeFolders, SessionCopyIsMadeOnceAndRemovedWithTheFont)
{
    FakeEngine f(true);
    const std::string font = f.font("lib/Foo-Bold.ttf", {{u"Foo", u"Foo Bold", false}});
    const fs::path copy = f.adobeFonts() / f.engine->temporaryCopyName(font);
    // The engine reads the face names of the copy as well, and the fake knows only the paths
    // entered in it. The copy's name can be computed in advance, so its names are entered before
    // activation creates the file.
    f.faces->set(copy.string(), {{u"Foo", u"Foo Bold", false}});
    std::string error;
    ASSERT_TRUE(f.engine->activateFont(font, error));
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(f.table->loadCount(copy.string()), 1);
    const auto records = f.engine->temporaryFontsSnapshot();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.begin()->second.originalPath, font);
    EXPECT_TRUE(records.begin()->second.wasCopied);
    // The record reaches the disk during activation. It is the proof of ownership that clean-up
    // needs before it may delete the copy.
    EXPECT_NE(readTextFile(f.dataDir() / "temp_fonts.json").find(copy.string()), std::string::npos);
    // The value of the font's face now names the copy.
    EXPECT_EQ(f.registry->value("Foo Bold (TrueType)")->data, copy.string());

    // A second activation finds the recorded copy and uses it again, so the folder still holds one
    // file.
    ASSERT_TRUE(f.engine->activateFont(font, error));
    EXPECT_EQ(filesIn(f.adobeFonts()).size(), 1u);

    // A stray file with our prefix that no record names is not ours to delete.
    const fs::path stray = f.adobeFonts() / "kn_temp_Foo-Bold_00000000.ttf";
    writeTextFile(stray, "someone else's");
    ASSERT_TRUE(f.engine->deactivateFont(font, error));
    // Deactivation removes the file, its record, its registry value and its load together, leaving
    // only the stray file behind.
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(stray));
    EXPECT_TRUE(f.engine->temporaryFontsSnapshot().empty());
    EXPECT_TRUE(f.registry->values().empty());
    EXPECT_EQ(f.table->loadCount(copy.string()), 0);
}

TEST(AdobeFolders, AnUnrecordedFileAtTheCopysNameIsLeftAlone)
{
    FakeEngine f(true);
    const std::string font = f.font("lib/Baz.ttf", {}, "font bytes");
    const fs::path copy = f.adobeFonts() / f.engine->temporaryCopyName(font);
    writeTextFile(copy, "font bytes");  // same size, but nobody recorded it
    std::string copyPath, error;
    // Matching size and content are not enough to take the file over. Without a record the engine
    // neither uses it nor replaces it, and the call fails.
    EXPECT_FALSE(f.engine->activateIllustratorSessionCopy(font, copyPath, error, false));
    EXPECT_NE(error.find("Failed to create temporary session font in Adobe Fonts: "), std::string::npos);
    // Activation itself still succeeds; the copy is best effort.
    ASSERT_TRUE(f.engine->activateFont(font, error));
    // Deactivating everything must not remove the file either, even though it has exactly the name
    // of this font's copy.
    f.engine->deactivateAll();
    EXPECT_EQ(readTextFile(copy), "font bytes");
}

TEST(AdobeFolders, CleanUpAndPurgeDeleteOnlyRecordedCopies)
{
    FakeEngine f(true);
    const std::string a = f.font("lib/A.ttf");
    const std::string b = f.font("lib/B.otf", {{u"B", u"B", true}});
    std::string error;
    ASSERT_TRUE(f.engine->activateFont(a, error));
    ASSERT_TRUE(f.engine->activateFont(b, error));
    writeTextFile(f.adobeFonts() / "UserStudio.otf", "user's Adobe font");
    writeTextFile(f.adobeDisabled() / "Parked.otf.disabled", "user's parked font");
    writeTextFile(f.adobeFonts() / "temp_unrelated.ttf", "not ours");
    // A record that names a user file instead of one of our copies.
    auto records = f.engine->temporaryFontsSnapshot();
    TemporaryFontRecord forged;
    forged.activePath = (f.adobeFonts() / "UserStudio.otf").string();
    forged.originalPath = a;
    forged.wasCopied = true;
    records[forged.activePath] = forged;
    f.engine->setTemporaryFontsForTest(records);

    int removed = 0;
    ASSERT_TRUE(f.engine->purgeAdobeTemporaryFiles(removed, error));
    // The copies of A and B are the two files removed. The forged record is neither followed nor
    // counted, and the file with a similar temp_ prefix stays because nothing recorded it.
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(filesIn(f.adobeFonts()), (std::vector<std::string>{"UserStudio.otf", "temp_unrelated.ttf"}));
    EXPECT_EQ(filesIn(f.adobeDisabled()), std::vector<std::string>{"Parked.otf.disabled"});

    // The purge has already taken the copies, so clean-up finds nothing to delete. By this point
    // the record file is gone as well.
    f.engine->cleanupTemporarySessionFonts(removed);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(filesIn(f.adobeFonts()), (std::vector<std::string>{"UserStudio.otf", "temp_unrelated.ttf"}));
    EXPECT_FALSE(fs::exists(f.dataDir() / "temp_fonts.json"));

    FakeEngine inert;
    EXPECT_FALSE(inert.engine->purgeAdobeTemporaryFiles(removed, error));
    EXPECT_EQ(error, "Could not locate Adobe Fonts directory.");
}

TEST(AdobeFolders, LegacyDisabledFolderIsMigratedWithoutReplacingAnything)
{
    FakeEngine f(true);
    writeTextFile(f.adobeFonts() / "_disabled/Old.otf", "old");
    // The parked folder already holds a font of this name, so this one stays where it is and
    // neither file is lost.
    writeTextFile(f.adobeFonts() / "_disabled/Taken.otf", "legacy taken");
    writeTextFile(f.adobeDisabled() / "Taken.otf.disabled", "already parked");
    // A disabled file lying directly in Fonts is moved too. It keeps its name, whereas Old.otf
    // gains the ending and becomes Old.otf.disabled.
    writeTextFile(f.adobeFonts() / "Loose.otf.disabled", "loose");
    f.engine->migrateLegacyDisabledFonts();
    EXPECT_EQ(readTextFile(f.adobeDisabled() / "Old.otf.disabled"), "old");
    EXPECT_EQ(readTextFile(f.adobeDisabled() / "Taken.otf.disabled"), "already parked");
    EXPECT_EQ(readTextFile(f.adobeFonts() / "_disabled/Taken.otf"), "legacy taken");
    EXPECT_EQ(readTextFile(f.adobeDisabled() / "Loose.otf.disabled"), "loose");
}

TEST(AdobeFolders, InertWithoutARoot)
{
    FakeEngine f;
    const std::string font = f.font("lib/A.ttf");
    std::string error;
    // Activation works without the Adobe folders: it makes no copy and no record, and it does not
    // create the missing folder.
    ASSERT_TRUE(f.engine->activateFont(font, error));
    EXPECT_TRUE(f.engine->temporaryFontsSnapshot().empty());
    EXPECT_FALSE(fs::exists(f.home / "appdata"));
}
