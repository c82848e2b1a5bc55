// Finding the fonts a backup names on this machine.
#include "backup/FontLookupIndex.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

// The cases name only the clues they give, by designated initializers, and
// this compiler warns about every member left to its default.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace Kernova;
using namespace Kernova::Backup;

// One lookup: the clues a backup gives and the path they must lead to. An empty expected path
// means that no font may be found.
struct ResolutionCase {
    const char* what;
    ReferenceClues clues;
    std::string expected;
};

// Gives one clue at a time, so that a result can be traced to the rule that found it, and checks
// that a relative path cannot reach a file outside the font roots.
TEST(FontResolution, CluesFromTheMostSpecific)
{
    const auto root = Kernova::Test::makeTempDir("resolve");
    const auto fonts = root / "Type";
    std::filesystem::create_directories(fonts / "Brand");
    // A real font that no catalogue row names, so it can be found by looking on disk alone.
    std::filesystem::copy_file(Kernova::Test::fixturePath("fonts/DejaVuSans.ttf"), fonts / "Brand/A.ttf");
    Kernova::Test::writeTextFile(fonts / "notafont.ttf", "plain text, not a font");
    // A folder with a font's extension shows that the name is not enough: a regular file is
    // needed.
    std::filesystem::create_directories(fonts / "folder.ttf");
    std::filesystem::create_directories(root / "outside");
    // This is a valid font, so when the links below are refused it is for where they lead and not
    // for what the file holds.
    std::filesystem::copy_file(Kernova::Test::fixturePath("fonts/DejaVuSans.ttf"), root / "outside/secret.ttf");
    std::filesystem::create_symlink(root / "outside/secret.ttf", fonts / "link.ttf");
    std::filesystem::create_directory_symlink(root / "outside", fonts / "linkdir");

    const std::string other = (root / "Other").string();
    // The test creates none of these files: a match among the rows is answered from the row
    // itself, without the file being present.
    const std::vector<FontLookupRow> rows = {
        {other + "/Sub/Uncatalogued.otf", "Sub", "Regular"},
        {"/C/Fonts/x.otf", "X Family", "Regular"},
        {"/lib/OpenSans-Bold.ttf", "Open Sans", "Bold"},
        {"/lib/Open Sans Bold.ttf", "Open Sans Alt", "Bold"},
        {"/lib/Brand1.otf", "Brand", "Light"},
        {"/lib/Brand2.otf", "Brand", "Heavy"},
        {"/lib/Dropbox/Type/D.otf", "Dee", "Regular"},
    };
    // The first root has a closing slash and the second has none; both must work, and the expected
    // paths contain no doubled slash.
    const FontLookupIndex index = buildFontLookupIndex(rows, {fonts.string() + "/", other},
                                                       {{"OpenSans-Bold", "/lib/OpenSans-Bold.ttf"}});
    const FontLookupIndex noPs = buildFontLookupIndex(rows, {fonts.string()}, {});

    // For "D:/C/Fonts/x.otf" the drive is dropped and "/C/Fonts/x.otf" is found among the rows. A
    // style without a family finds nothing, although a Heavy font exists. Where a family is given
    // without a style, the first row of that family wins, here Brand1.
    const ResolutionCase cases[] = {
        {"rel on disk, not catalogued", {.rel = "Brand/A.ttf"}, fonts.string() + "/Brand/A.ttf"},
        {"rel catalogued under another root", {.rel = "Sub/Uncatalogued.otf"}, other + "/Sub/Uncatalogued.otf"},
        {"cloudRel in the catalogue", {.cloudRel = "Type/D.otf"}, "/lib/Dropbox/Type/D.otf"},
        {"driveless path", {.path = "D:/C/Fonts/x.otf"}, "/C/Fonts/x.otf"},
        {"PostScript name", {.ps = "OpenSans-Bold"}, "/lib/OpenSans-Bold.ttf"},
        {"family and style", {.fam = "Brand", .style = "Heavy"}, "/lib/Brand2.otf"},
        {"family's first font", {.fam = "Brand"}, "/lib/Brand1.otf"},
        {"empty family skips family and style", {.style = "Heavy"}, ""},
        {"nothing", {}, ""},
        {"climbs out", {.rel = "../../etc/passwd"}, ""},
        {"climbs out of a root", {.rel = "../outside/secret.ttf"}, ""},
        {"absolute", {.rel = "/etc/shadow"}, ""},
        {"absolute cloud", {.cloudRel = "/etc/shadow"}, ""},
        {"drive", {.rel = "C:/Windows/Fonts/arial.ttf"}, ""},
        {"link out of the root", {.rel = "link.ttf"}, ""},
        {"folder link out of the root", {.rel = "linkdir/secret.ttf"}, ""},
        {"a folder", {.rel = "folder.ttf"}, ""},
        {"not a font", {.rel = "notafont.ttf"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveFontReference(index, c.clues), c.expected) << c.what;

    // Without the PostScript map the file name decides.
    EXPECT_EQ(resolveFontReference(noPs, {.ps = "OpenSans-Bold"}), "/lib/OpenSans-Bold.ttf");
    // Both spellings are in the rows, and each name goes to the file whose name matches it
    // exactly.
    EXPECT_EQ(resolveFontReference(noPs, {.ps = "Open Sans Bold"}), "/lib/Open Sans Bold.ttf");
    // With no exact match left, spaces and dashes are disregarded, so "OpenSans-Bold" finds "Open
    // Sans Bold.ttf".
    const FontLookupIndex onlyAlt = buildFontLookupIndex({{"/lib/Open Sans Bold.ttf", "Alt", ""}}, {}, {});
    EXPECT_EQ(resolveFontReference(onlyAlt, {.ps = "OpenSans-Bold"}), "/lib/Open Sans Bold.ttf");
}

// Guards against comparing a root as a plain text prefix.
TEST(FontResolution, RootsCompareWholeFolderNames)
{
    // Cutting "/srv/Fonts" off "/srv/FontsOld/a.otf" as text would leave "Old/a.otf", the very
    // clue tried next, which must find nothing.
    const FontLookupIndex index =
        buildFontLookupIndex({{"/srv/FontsOld/a.otf", "A", ""}, {"/srv/Fonts/b.otf", "B", ""}}, {"/srv/Fonts"}, {});
    EXPECT_EQ(resolveFontReference(index, {.rel = "Old/a.otf"}), "");
    EXPECT_EQ(resolveFontReference(index, {.rel = "b.otf"}), "/srv/Fonts/b.otf");
}

}  // namespace
