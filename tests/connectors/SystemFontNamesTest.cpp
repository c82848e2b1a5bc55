// The system's font names (parsing, folding, aliases) and the availability
// check, through the real fontconfig of the machine and of a private
// XDG_DATA_HOME.
#include "connectors/SystemFontNames.h"
#include "platform/FontconfigFamilies.h"
#include "platform/LinkedFontSessionTable.h"
#include "tests/connectors/ConnectorTestServices.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace Kernova::Connectors;

namespace {

// Starts from an empty set on each call, so comparing the result with a case's expected set also
// catches names that should not have been added. The literals are UTF-8, hence the explicit
// conversion for the full-width ones.
std::unordered_set<std::string> namesOf(const char* valueName)
{
    std::unordered_set<std::string> names;
    addRegistryFontValueNames(QString::fromUtf8(valueName), names);
    return names;
}

}  // namespace

TEST(SystemFontNames, ValueNamesAreSplitCutAndFolded)
{
    struct Case {
        const char* valueName;
        std::unordered_set<std::string> expected;
    };
    // The bracketed suffix is cut only when a name stands before it: "(TrueType)" alone survives
    // as "(truetype)", and "(A) B (TrueType)" loses just its last bracket. A full-width name
    // yields two entries, the lower-cased original and its half-width form. Pieces that are blank
    // between the separators add nothing.
    const Case cases[] = {
        {"MS Gothic & MS UI Gothic & MS PGothic (TrueType)", {"ms gothic", "ms ui gothic", "ms pgothic"}},
        {"  Arial Bold (TrueType) ", {"arial bold"}},
        {"(TrueType)", {"(truetype)"}},
        {"(A) B (TrueType)", {"(a) b"}},
        {"ＭＳ Ｇｏｔｈｉｃ", {"ｍｓ ｇｏｔｈｉｃ", "ms gothic"}},
        {" & &  ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(namesOf(c.valueName), c.expected) << c.valueName;

    // Three names go in and four Japanese spellings are added, so the size of 7 below also proves
    // that no other alias slipped in. MS Mincho's Japanese name must stay out because no Mincho
    // was in the set.
    std::unordered_set<std::string> names = namesOf("MS Gothic & MS UI Gothic & MS PGothic (TrueType)");
    addSystemFontAliases(names);
    for (const char* alias : {"ms ゴシック", "ｍｓ ゴシック", "ms pゴシック", "ｍｓ ｐゴシック"})
        EXPECT_EQ(names.count(alias), 1u) << alias;
    EXPECT_EQ(names.count("ms 明朝"), 0u);
    EXPECT_EQ(names.size(), 7u);
}

TEST(SystemFontNames, InstalledDejaVuIsASystemFontAndAvailable)
{
    if (!fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "no DejaVu fonts on this machine";
    EXPECT_TRUE(isWindowsSystemFontName("DejaVu Sans", Kernova::Platform::FontconfigFamilies::instance()));
    // Outer blanks, letter case and full-width letters must not matter: these lines reach the same
    // family as the exact spelling above. A blank name never matches.
    EXPECT_TRUE(isWindowsSystemFontName("  dejavu sans  ", Kernova::Platform::FontconfigFamilies::instance()));
    EXPECT_TRUE(isWindowsSystemFontName("ＤｅｊａＶｕ Ｓａｎｓ", Kernova::Platform::FontconfigFamilies::instance()));
    EXPECT_FALSE(isWindowsSystemFontName("", Kernova::Platform::FontconfigFamilies::instance()));
    EXPECT_FALSE(isWindowsSystemFontName("   ", Kernova::Platform::FontconfigFamilies::instance()));
    EXPECT_FALSE(isWindowsSystemFontName("Kernova Nonexistent Family", Kernova::Platform::FontconfigFamilies::instance()));
    // An installed system family satisfies a request for any style asked here, unlike the linked
    // font of the next test, which fails for Italic. A request naming neither family nor
    // PostScript name counts as available too.
    EXPECT_TRUE(isMissingFontAlreadyAvailable("DejaVu Sans", "", "Italic", Kernova::Test::processHostServices()));
    EXPECT_TRUE(isMissingFontAlreadyAvailable("", "", "Bold", Kernova::Test::processHostServices()));
    EXPECT_FALSE(isMissingFontAlreadyAvailable("Kernova Nonexistent Family", "KernovaNonexistent", "", Kernova::Test::processHostServices()));
}

TEST(SystemFontNames, AFontLinkedIntoTheSessionIsAvailableOnlyAsRegular)
{
    const fs::path font = Kernova::Test::fixturePath("fonts/Cantarell-Regular.otf");
    auto& families = Kernova::Platform::FontconfigFamilies::instance();
    // The families are marked as changed before asking, here and after every load or unload below,
    // so that the answers follow the fonts present now.
    families.markChanged();
    if (families.hasFamily("Cantarell"))
        GTEST_SKIP() << "Cantarell is installed on this machine";
    // The negative answer before loading shows that the positive ones further down come from the
    // session's link alone.
    EXPECT_FALSE(isMissingFontAlreadyAvailable("Cantarell", "", "", Kernova::Test::processHostServices()));

    Kernova::Platform::LinkedFontSessionTable session(Kernova::Platform::LinkedFontSessionTable::defaultFolder(), false);
    ASSERT_GT(session.load(font.string()), 0);
    families.markChanged();  // as the activation layer's change notice does
    EXPECT_TRUE(isMissingFontAlreadyAvailable("Cantarell", "", "", Kernova::Test::processHostServices()));
    EXPECT_TRUE(isMissingFontAlreadyAvailable("Cantarell", "", "Regular", Kernova::Test::processHostServices()));
    EXPECT_TRUE(isMissingFontAlreadyAvailable("", "Cantarell", "", Kernova::Test::processHostServices()));
    // Found by fontconfig, yet a face of another style is not proof.
    EXPECT_FALSE(isMissingFontAlreadyAvailable("Cantarell", "", "Italic", Kernova::Test::processHostServices()));
    EXPECT_FALSE(isWindowsSystemFontName("Cantarell", Kernova::Platform::FontconfigFamilies::instance()));  // not in the system's folders

    ASSERT_TRUE(session.unload(font.string()));
    families.markChanged();
    EXPECT_FALSE(isMissingFontAlreadyAvailable("Cantarell", "", "", Kernova::Test::processHostServices()));
}
