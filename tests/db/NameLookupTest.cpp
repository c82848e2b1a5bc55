// Finding library fonts by family and PostScript name.
#include "platform/SystemFontDirectories.h"
#include "platform/PathKey.h"
#include "tests/db/DbTestSupport.h"

#include <algorithm>
#include <set>

namespace Kernova::Test {
namespace {

// A font folder the operating system manages here, for fonts that must never
// count as the user's own.
std::string osFontFolder()
{
    const auto& dirs = Platform::systemFontDirectories();
    // An empty string means no folder was found. The tests assert against it first, because paths
    // built from it would begin at "/truetype" and lie outside the managed folders.
    return dirs.empty() ? std::string() : dirs.front();
}

// Overwrites both names after makeEntry, so a call without fullName stores an empty full name, and
// the lookup still has to return a non-empty one.
CachedFontEntry font(const std::string& path, const std::string& family, const std::string& postscript,
                     const std::string& fullName = {})
{
    auto e = makeEntry(path, family);
    e.info.postscriptName = postscript;
    e.info.fullName = fullName;
    return e;
}

// Drops order and duplicates. Comparing the size of this set with that of the match list is how a
// file returned twice is detected.
std::set<std::string> paths(const std::vector<FontNameMatch>& matches)
{
    std::set<std::string> out;
    for (const auto& m : matches)
        out.insert(m.filePath);
    return out;
}

class NameLookupTest : public DbTest {};

TEST_F(NameLookupTest, OsFontFoldersComeFromFontconfigWithoutTheHome)
{
    ASSERT_FALSE(osFontFolder().empty()) << "fontconfig reports no system font folder";
    for (const auto& dir : Platform::systemFontDirectories())
        EXPECT_FALSE(Platform::isSameOrInside(dir, std::getenv("HOME"))) << dir;
    EXPECT_TRUE(Platform::isOsManagedFontPath(osFontFolder() + "/truetype/x.ttf"));
    // The appended "2" names a sibling folder, as /usr/share/fonts2 beside /usr/share/fonts, so a
    // plain string prefix test would fail here.
    EXPECT_FALSE(Platform::isOsManagedFontPath(osFontFolder() + "2/x.ttf"));
    EXPECT_FALSE(Platform::isOsManagedFontPath(std::string(std::getenv("HOME")) + "/.fonts/x.ttf"));
}

TEST_F(NameLookupTest, TiersFindEverLooserMatches)
{
    const std::string os = osFontFolder();
    ASSERT_FALSE(os.empty());
    std::vector<CachedFontEntry> fonts;
    // Face 0 also has the full name "Roboto Bold", so a search for that text reaches it by family
    // and by full name; it must still appear once.
    for (int i = 0; i < 5; ++i)
        fonts.push_back(font("/lib/roboto/Roboto-" + std::to_string(i) + ".ttf", "Roboto",
                             "Roboto-S" + std::to_string(i), i == 0 ? "Roboto Bold" : ""));
    fonts.push_back(font("/lib/rc/RobotoCondensed-Bold.ttf", "Roboto Condensed", "RobotoCondensed-Bold",
                         "Roboto Bold"));
    // "Robot" is a prefix of "Roboto Bold" and would show up if the looser prefix tier ran after
    // the stricter ones had already found fonts.
    fonts.push_back(font("/lib/robot/Robot.ttf", "Robot", "Robot-Regular"));
    fonts.push_back(font(os + "/truetype/roboto/Roboto-Sys.ttf", "Roboto", "Roboto-Sys"));
    fonts.push_back(font("/lib/helvetica/Helvetica.ttf", "Helvetica", "Helvetica"));
    // This two-letter family is a prefix of "Helvetica Neue LT Std" too, yet the case below
    // expects Helvetica alone.
    fonts.push_back(font("/lib/he/He.ttf", "He", "HeX"));
    // The families of these three share nothing with the request, so the PostScript name has to
    // find them. Against the compact key RobotoBoldItalic, "Roboto" and "RobotoBold" are prefixes,
    // while "Roboto-Bold" is not because of its hyphen.
    fonts.push_back(font("/lib/ps/Roboto.ttf", "Ps One", "Roboto"));
    fonts.push_back(font("/lib/ps/RobotoBold.ttf", "Ps Two", "RobotoBold"));
    fonts.push_back(font("/lib/ps/Roboto-Bold.ttf", "Ps Three", "Roboto-Bold"));
    fonts.push_back(font("/lib/os/OpenSansCondensed.ttf", "OpenSansCondensed", "OSC-Regular"));
    for (int i = 0; i < 8; ++i)
        fonts.push_back(font("/lib/eight/E" + std::to_string(i) + ".ttf", "Eight", "Eight-" + std::to_string(i)));
    // Lies outside the system folders, so the isSystem flag alone has to keep it out of the
    // results.
    auto flagged = font("/lib/flagged/Roboto-Flagged.ttf", "Roboto", "Roboto-Flagged");
    flagged.info.isSystem = true;
    fonts.push_back(flagged);
    ASSERT_TRUE(db->putBatch(fonts));

    std::set<std::string> roboto;
    for (int i = 0; i < 5; ++i)
        roboto.insert("/lib/roboto/Roboto-" + std::to_string(i) + ".ttf");
    std::set<std::string> robotoAndFullName = roboto;
    robotoAndFullName.insert("/lib/rc/RobotoCondensed-Bold.ttf");

    struct Case {
        const char* name;
        std::string family;
        std::string postscript;
        // A limit of 0 yields no matches; it does not mean unlimited.
        int32_t limit;
        // Left empty where the count alone is checked: with eight equal candidates and a limit of
        // 3, the test does not fix which three come back.
        std::set<std::string> expected;
        std::size_t expectedCount;
    };
    const std::vector<Case> cases = {
        {"base family then full name, no loose tiers", "Roboto Bold", "", 10, robotoAndFullName, 6},
        {"limit stops after the first tier", "Eight", "", 3, {}, 3},
        {"stored family is a prefix of the request", "Helvetica Neue LT Std", "", 10,
         {"/lib/helvetica/Helvetica.ttf"}, 1},
        {"stored PostScript names that prefix the compact key", "", "Roboto-BoldItalic", 10,
         {"/lib/ps/Roboto.ttf", "/lib/ps/RobotoBold.ttf"}, 2},
        {"compact family as a prefix", "Open Sans", "", 10, {"/lib/os/OpenSansCondensed.ttf"}, 1},
        {"nothing at all", "Zzz", "", 10, {}, 0},
        {"no limit", "Roboto", "", 0, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto matches = db->findFontsByName(c.family, c.postscript, c.limit);
        EXPECT_EQ(matches.size(), c.expectedCount);
        EXPECT_EQ(paths(matches).size(), matches.size());  // each file once
        if (!c.expected.empty()) {
            EXPECT_EQ(paths(matches), c.expected);
        }
        for (const auto& m : matches) {
            EXPECT_EQ(m.filePath.find(os), std::string::npos);
            EXPECT_NE(m.filePath, "/lib/flagged/Roboto-Flagged.ttf");
            EXPECT_FALSE(m.styleName.empty());
            EXPECT_FALSE(m.fullName.empty());
        }
    }
    // The file whose full name is "Roboto Bold" comes from tier 3, listed once.
    const auto matches = db->findFontsByName("Roboto Bold", "", 10);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(matches[i].familyName, "Roboto");
    EXPECT_EQ(matches[5].filePath, "/lib/rc/RobotoCondensed-Bold.ttf");
    EXPECT_EQ(matches[5].styleName, "Regular");
}

TEST_F(NameLookupTest, UserLibraryCheckTriesFamilyThenRealPostscriptNames)
{
    const std::string os = osFontFolder();
    ASSERT_FALSE(os.empty());
    // Inter is the user's own font, Sys Only sits in a managed folder and must not count, and Odd
    // carries a bare style word as its PostScript name.
    ASSERT_TRUE(db->putBatch({font("/lib/inter/Inter.ttf", "Inter", "Inter-Regular"),
                              font(os + "/truetype/Sys.ttf", "Sys Only", "SysOnly-Regular"),
                              font("/lib/odd/Regular.ttf", "Odd", "Regular")}));
    struct Case {
        const char* postscript;
        const char* family;
        bool found;
        const char* path;
    };
    const std::vector<Case> cases = {
        {"", "inter", true, "/lib/inter/Inter.ttf"},
        {"INTER-REGULAR", "Missing", true, "/lib/inter/Inter.ttf"},
        {"SysOnly-Regular", "Sys Only", false, ""},
        {"Regular", "Missing", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.postscript) + "/" + c.family);
        // A sentinel value: the lookup must leave the output alone when it finds nothing.
        std::string out = "untouched";
        StatementTrace trace(db->catalogueHandle());
        EXPECT_EQ(db->checkUserLibraryFont(c.postscript, c.family, out), c.found);
        EXPECT_EQ(out, c.found ? std::string(c.path) : std::string("untouched"));
        // "Regular" is a stored PostScript name, so a false result could also come from later
        // filtering. The trace shows that the query was not sent at all.
        if (std::string(c.postscript) == "Regular") {
            EXPECT_EQ(trace.countStartingWith("SELECT file_path FROM fonts WHERE postscript_name"), 0);
        }
    }
}

TEST_F(NameLookupTest, ManualOverrideFindsTheFontByPostscriptOrFamilyAndStyle)
{
    auto bold = font("/lib/x/X-Bold.ttf", "X", "X-Bold");
    bold.info.styleName = "Bold";
    ASSERT_TRUE(db->putBatch({bold, font("/lib/x/X-Regular.ttf", "X", "X-Regular")}));
    ManualStyleOverride o;
    // No row has this PostScript name, so the match must come from family plus style; the style is
    // needed to choose between the two faces stored above.
    o.postscriptName = "Elsewhere-Bold";
    o.familyName = "X";
    o.styleName = "Bold";
    o.classification = 7;
    o.propWeight = 3;
    o.isMonospace = true;
    ASSERT_TRUE(db->applyManualStyleOverride(o));
    // Besides the three values given, the row is marked with category_source 1 and category_conf
    // 1.0. The joined text therefore reads class 7, weight 3, monospace 1, then those two.
    EXPECT_EQ(scalar("SELECT classification || ',' || prop_weight || ',' || is_monospace || ',' || category_source "
                     "|| ',' || category_conf FROM fonts WHERE file_path = '/lib/x/X-Bold.ttf';"),
              "7,3,1,1,1.0");
    o.familyName = "Nobody";
    EXPECT_FALSE(db->applyManualStyleOverride(o));
    EXPECT_EQ(count("SELECT COUNT(*) FROM fonts WHERE category_source = 1;"), 1);
}

}  // namespace
}  // namespace Kernova::Test
