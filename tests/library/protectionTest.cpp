// Protected system fonts: the family and file lists, the document they are
// read from, and the root-owned system folders.
#include "library/WindowsFontProtection.h"
#include "tests/support/TestEnvironment.h"

#include <QString>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace Kernova::Test;
namespace fs = std::filesystem;

// A file that the system's font package installs. The test needs it on disk, as it is copied and
// linked to below.
const std::string kSystemDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(Protection, FamiliesAndFiles)
{
    ASSERT_TRUE(fs::exists(kSystemDejaVu)) << "fonts-dejavu-core is one of the test packages";
    const fs::path home = makeTempDir("home");
    // Same name and same bytes as the system file. It must not be protected, which shows that the
    // folder decides here and neither the name nor the content.
    const fs::path userCopy = home / ".local/share/fonts/DejaVuSans.ttf";
    fs::create_directories(userCopy.parent_path());
    fs::copy_file(kSystemDejaVu, userCopy);
    // The link has a name that is on no list and lies outside the system folder, so it can be
    // protected only by following it to its target.
    const fs::path linkToSystem = home / "Linked.ttf";
    fs::create_symlink(kSystemDejaVu, linkToSystem);

    struct Case {
        const char* name;
        std::string family;
        std::string path;
        bool isProtected;
    };
    // A listed family also covers longer names, but only when a space follows: "Arial Narrow Bold"
    // is protected and "Arialic Hollow" is not. Rows with a path use the unlisted family "Mine",
    // so their result comes from the path alone. "/usr/share/fonts2" checks that the system folder
    // is matched as a whole folder and not as a text prefix.
    const std::vector<Case> cases = {
        {"a listed family in capitals with spaces around", "  SEGOE UI  ", "", true},
        {"a family of the document only", "Gill Sans Nova", "", true},
        {"a longer name after a listed family and a space", "Segoe UI Variable Display Semibold", "", true},
        {"a listed family as a word prefix", "Arial Narrow Bold", "", true},
        {"a listed family followed by letters", "Arialic Hollow", "", false},
        {"non-ASCII capitals are not folded", "\xC3\x84rial", "", false},
        {"nothing at all", "", "", false},
        {"only white space", " \t\r\n", "", false},
        {"a listed file name in any folder and case", "Mine", "/home/me/Fonts/ARIAL.TTF", true},
        {"a listed file name after backslashes", "Mine", "D:\\Fonts\\seguivar.ttf", true},
        {"a file of the system's fonts", "Mine", kSystemDejaVu, true},
        {"the same file in the user's own font folder", "Mine", userCopy.string(), false},
        {"a link into the system folder", "Mine", linkToSystem.string(), true},
        {"a folder that only starts like the system's", "Mine", "/usr/share/fonts2/x.ttf", false},
    };
    const auto& protection = WindowsFontProtection::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(protection.isProtected(c.family, c.path), c.isProtected);
        EXPECT_EQ(protection.isProtectedQString(QString::fromStdString(c.family), QString::fromStdString(c.path)),
                  c.isProtected);
        // Family rows have no path, and an empty path is never protected, so the check by file
        // alone would contradict the rows that expect true.
        if (!c.path.empty()) {
            EXPECT_EQ(protection.isProtectedFile(c.path), c.isProtected);
        }
    }
    EXPECT_FALSE(protection.isProtectedFile(""));
}

TEST(Protection, TheShippedDocumentAddsToTheBuiltInLists)
{
    // 142 families of the document and the six built-in ones it lacks; the
    // document's 403 files hold all 45 built-in ones.
    EXPECT_EQ(WindowsFontProtection::instance().familyCount(), 148u);
    EXPECT_EQ(WindowsFontProtection::instance().fileCount(), 403u);
    EXPECT_TRUE(WindowsFontProtection::instance().isProtectedFile("cascadiacode italic.ttf"));
}

TEST(Protection, DocumentsThatCannotBeReadLeaveTheListsAsTheyWere)
{
    const fs::path dir = makeTempDir("lists");
    // read is the expected return value, and the two numbers are the list sizes after loading.
    struct Case {
        const char* name;
        const char* text;
        bool read;
        std::size_t families;
        std::size_t files;
    };
    // Only text that does not parse makes the load fail; a trailing comma and a comment both count
    // as that. JSON of the wrong shape loads but adds nothing. In the mixed row the number and the
    // null are skipped, so one family and one file are added: 58 becomes 59 and 45 becomes 46.
    const std::vector<Case> cases = {
        {"not JSON", "{\"families\": [\"Foo\",]}", false, 58, 45},
        {"a comment", "// lists\n{\"families\": [\"Foo\"]}", false, 58, 45},
        {"members of the wrong type", "{\"families\": \"Foo\", \"files\": {}}", true, 58, 45},
        {"elements of the wrong type", "{\"families\": [1, \"  Foo Sans \", null], \"files\": [\"FOO.TTF\"]}", true, 59,
         46},
        {"not an object", "[\"Foo\"]", true, 58, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, since loading adds to the lists and a shared one would carry
        // "Foo Sans" into the next row.
        WindowsFontProtection protection{WindowsFontProtection::BuiltInOnly{}};
        ASSERT_EQ(protection.familyCount(), 58u);
        ASSERT_EQ(protection.fileCount(), 45u);
        writeTextFile(dir / "lists.json", c.text);
        EXPECT_EQ(protection.loadFromFile((dir / "lists.json").string()), c.read);
        EXPECT_EQ(protection.familyCount(), c.families);
        EXPECT_EQ(protection.fileCount(), c.files);
        // Only the mixed row reaches 59. Its entries "  Foo Sans " and "FOO.TTF" must be stored
        // trimmed and in lower case, and then match a longer family name and a file in any folder.
        if (c.families == 59) {
            EXPECT_TRUE(protection.isProtectedFamily("foo sans bold"));
            EXPECT_TRUE(protection.isProtectedFile("/x/foo.ttf"));
        }
    }
    WindowsFontProtection protection{WindowsFontProtection::BuiltInOnly{}};
    EXPECT_FALSE(protection.loadFromFile((dir / "missing.json").string()));
}

TEST(Protection, Keys)
{
    // Trims white space at both ends and lowers the letters, but keeps the space between the
    // words, which the match of longer family names relies on.
    EXPECT_EQ(WindowsFontProtection::normalizeKey(" \tArial Black\r\n"), "arial black");
    EXPECT_EQ(WindowsFontProtection::normalizeKey("   "), "");
    EXPECT_EQ(WindowsFontProtection::fileKey("C:\\Windows\\Fonts\\ARIAL.TTF"), "arial.ttf");
    // The folders are cut off first and the rest is then trimmed, so a space right after the last
    // slash goes too.
    EXPECT_EQ(WindowsFontProtection::fileKey("/a/b/ Segoe.ttf "), "segoe.ttf");
    EXPECT_EQ(WindowsFontProtection::fileKey("plain.ttf"), "plain.ttf");
    EXPECT_EQ(WindowsFontProtection::fileKey(""), "");
}

}  // namespace
