// The engine on the real platform: fonts activated here are seen by a new
// process through fontconfig, with the registry values their faces give.
#include "tests/activation/ActivationTestSupport.h"

#include "activation/RemovedFileDeactivation.h"

#include "library/WindowsFontProtection.h"
#include "platform/JsonUserFontRegistry.h"
#include "platform/LinkedFontSessionTable.h"
#include "platform/SystemFontDirectories.h"

#include <gtest/gtest.h>


namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

struct RealEngine {
    fs::path root = makeTempDir("real");
    std::shared_ptr<Kernova::Platform::CountingFontChangeNotifier> notifier =
        std::make_shared<Kernova::Platform::CountingFontChangeNotifier>();
    std::unique_ptr<Kernova::FontBroadcaster> broadcaster;
    // The fixture shares the registry and the table with the engine, so a test can read the values
    // and link paths directly instead of through the engine.
    std::shared_ptr<Kernova::Platform::JsonUserFontRegistry> registry;
    std::shared_ptr<Kernova::Platform::LinkedFontSessionTable> table;
    std::unique_ptr<FontActivator> engine;

    RealEngine()
    {
        // Comes before any service is made, so that whatever they look up under the home folder
        // lands in this test's own root.
        redirectHome(root);
        broadcaster = std::make_unique<Kernova::FontBroadcaster>(nullptr, notifier);
        // Starts from the platform's full set and replaces single members; those not assigned
        // below stay as the platform gives them.
        Kernova::ActivationServices services = Kernova::ActivationServices::platformDefaults();
        registry = std::make_shared<Kernova::Platform::JsonUserFontRegistry>();
        table = std::make_shared<Kernova::Platform::LinkedFontSessionTable>();
        services.registry = registry;
        services.sessionTable = table;
        // A plain pointer: the fixture keeps ownership, so the broadcaster has to outlive the
        // engine.
        services.broadcaster = broadcaster.get();
        services.isProtectedFile = [](const std::string& path) {
            return WindowsFontProtection::instance().isProtectedFile(path);
        };
        engine = std::make_unique<FontActivator>(std::move(services));
    }
    ~RealEngine()
    {
        // The engine goes first because it still holds the raw pointer to the broadcaster.
        engine.reset();
        broadcaster.reset();
    }

    // Tests work on a copy because they delete or truncate it. copy_file throws when the target
    // exists, so a name can be used once per fixture.
    std::string copy(const std::string& fixture, const std::string& name)
    {
        const fs::path target = root / "library" / name;
        fs::create_directories(target.parent_path());
        fs::copy_file(fixturePath(fixture), target);
        return target.string();
    }

    // Matches the whole path exactly and keeps the registry's order, which the collection case
    // relies on when it compares two names.
    std::vector<std::string> valueNamesFor(const std::string& path) const
    {
        std::vector<std::string> names;
        for (const auto& v : registry->values())
            if (v.data == path)
                names.push_back(v.name);
        return names;
    }
};

// "file: family" lines of fc-list, run as a new process with the test's
// XDG folders, for the fonts in our managed folder.
std::string seenByOtherApplications()
{
    return fontsListedByFontconfig("/fonts/kernova-active/");
}

}  // namespace

TEST(FontActivationEndToEnd, ActivatedFontIsSeenByNewProcessesUntilDeactivated)
{
    RealEngine r;
    // The file name differs from the family name, so the "DejaVu Sans" expected below can only
    // come from the font's own data.
    const std::string font = r.copy("fonts/DejaVuSans.ttf", "Sans copy.ttf");
    std::string error;
    ASSERT_TRUE(r.engine->activateFont(font, error)) << error;
    const std::string link = r.table->linkPathFor(font).string();
    EXPECT_EQ(seenByOtherApplications(), link + ": DejaVu Sans\n");
    EXPECT_EQ(r.valueNamesFor(font), std::vector<std::string>{"DejaVu Sans (TrueType)"});
    EXPECT_TRUE(r.engine->getActiveFamilyNames().count("dejavu sans"));

    ASSERT_TRUE(r.engine->activateFont(font, error));  // loads again
    EXPECT_EQ(r.table->loadCount(font), 2);
    // One deactivation undoes both loads: the count goes from 2 to 0, not to 1.
    ASSERT_TRUE(r.engine->deactivateFont(font, error));
    EXPECT_EQ(seenByOtherApplications(), "");
    EXPECT_EQ(r.table->loadCount(font), 0);
    EXPECT_TRUE(r.registry->values().empty());
    EXPECT_TRUE(fs::exists(font));
    // The notice may arrive after the calls return, and several changes may share one, so the test
    // waits for at least one instead of an exact number.
    ASSERT_TRUE(waitUntil([&] { return r.notifier->count() >= 1; }));
}

// A file deleted from the disk (the watcher saw it, or an uninstall is about
// to trash it) loses its activation: no link is left for other applications,
// the state file forgets it, the other active font stays, and one font-change
// notice covers the change.
TEST(FontActivationEndToEnd, ARemovedFileIsDeactivated)
{
    RealEngine r;
    const std::string gone = r.copy("fonts/DejaVuSans.ttf", "Gone.ttf");
    const std::string kept = r.copy("fonts/DejaVuSansMono-Bold.ttf", "Kept.ttf");
    const std::string inactive = r.copy("fonts/Cantarell-Regular.otf", "Inactive.otf");
    std::string error;
    ASSERT_TRUE(r.engine->activateFont(gone, error)) << error;
    ASSERT_TRUE(r.engine->activateFont(kept, error)) << error;
    const std::string goneLink = r.table->linkPathFor(gone).string();
    const std::string keptLink = r.table->linkPathFor(kept).string();
    // The activations' notice has been sent and nothing more is pending.
    ASSERT_TRUE(waitUntil([&] { return !r.broadcaster->hasPendingBroadcast(); }));
    // Taken only once nothing is pending; a late notice from the activations would otherwise be
    // counted as the removal's.
    const int noticesBefore = r.notifier->count();
    ASSERT_GE(noticesBefore, 1);

    // The file goes before the engine is told, so deactivation has to manage with the path alone
    // and cannot read the font again.
    fs::remove(gone);
    EXPECT_EQ(Kernova::deactivateRemovedFiles(*r.engine, {gone, inactive}), 1);
    // symlink_status looks at the link itself. Plain exists() follows it and would also say false
    // for a dangling link left behind, which is the failure looked for here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(goneLink)));
    EXPECT_TRUE(fs::exists(keptLink));
    EXPECT_EQ(seenByOtherApplications(), keptLink + ": DejaVu Sans Mono\n");
    EXPECT_EQ(r.engine->getActiveFonts(), std::vector<std::string>{kept});
    EXPECT_EQ(readTextFile(FontActivator::getActiveFontsPath()).find("Gone.ttf"), std::string::npos);
    EXPECT_NE(readTextFile(FontActivator::getActiveFontsPath()).find("Kept.ttf"), std::string::npos);
    EXPECT_TRUE(r.valueNamesFor(gone).empty());
    ASSERT_TRUE(waitUntil([&] { return !r.broadcaster->hasPendingBroadcast(); }));
    EXPECT_EQ(r.notifier->count(), noticesBefore + 1);
    // Naming the same file again finds nothing active, so the result is 0.
    EXPECT_EQ(Kernova::deactivateRemovedFiles(*r.engine, {gone}), 0);
}

TEST(FontActivationEndToEnd, RegistryValueNamesFollowTheFaces)
{
    // The values are compared in order, one for each face, and the family is in lower case, as the
    // engine keeps it.
    struct Case {
        const char* name;
        std::string fixture;
        std::string fileName;
        std::vector<std::string> values;
        std::string family;
        std::vector<std::string> listed;  // families fc-list shows
    };
    const std::vector<Case> cases = {
        {"TrueType", "fonts/DejaVuSansMono-Bold.ttf", "Mono.ttf", {"DejaVu Sans Mono Bold (TrueType)"},
         "dejavu sans mono", {"DejaVu Sans Mono"}},
        {"CFF OpenType", "fonts/Cantarell-Regular.otf", "Cantarell.otf", {"Cantarell Regular (OpenType)"},
         "cantarell", {"Cantarell"}},
        {"collection",
         "generated/collection.ttc",
         "Two.ttc",
         {"Kernova Collection One Regular (TrueType)", "Kernova Collection Two Bold (TrueType)"},
         "kernova collection one", {"Kernova Collection One", "Kernova Collection Two"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine and home for each case, so the check for an empty registry at the end
        // covers this case's font alone.
        RealEngine r;
        const std::string font = r.copy(c.fixture, c.fileName);
        std::string error;
        ASSERT_TRUE(r.engine->activateFont(font, error)) << error;
        EXPECT_EQ(r.valueNamesFor(font), c.values);
        EXPECT_TRUE(r.engine->getActiveFamilyNames().count(c.family));
        const std::string seen = seenByOtherApplications();
        // The search text runs from the colon to the line end, so a family matches only as a
        // whole: ": DejaVu Sans" plus a newline is not found in a "DejaVu Sans Mono" line.
        for (const auto& family : c.listed)
            EXPECT_NE(seen.find(": " + family + "\n"), std::string::npos) << seen;
        ASSERT_TRUE(r.engine->deactivateFont(font, error));
        EXPECT_TRUE(r.registry->values().empty());
    }
}

TEST(FontActivationEndToEnd, TruncatedFileIsRefusedAndNothingIsLinked)
{
    RealEngine r;
    const std::string font = r.copy("fonts/DejaVuSans.ttf", "Cut.ttf");
    // Half the file keeps the font header and table directory at its start, so the file exists and
    // looks like a font but its data is cut short. The expected text is therefore the load failure
    // and not the missing-file message.
    fs::resize_file(font, fs::file_size(font) / 2);
    std::string error;
    EXPECT_FALSE(r.engine->activateFont(font, error));
    EXPECT_EQ(error, "Failed to activate font: the font could not be loaded.");
    EXPECT_FALSE(fs::exists(fs::symlink_status(r.table->linkPathFor(font))));
    EXPECT_EQ(seenByOtherApplications(), "");
    EXPECT_TRUE(r.registry->values().empty());
    EXPECT_FALSE(r.engine->isFontActive(font));
}

TEST(FontActivationEndToEnd, SystemFontsAreRefusedBothWays)
{
    RealEngine r;
    const std::string system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The refusals below mean something only if the platform counts this path as its own, so the
    // test stops here if it does not.
    ASSERT_TRUE(Kernova::Platform::isOsManagedFontPath(system));
    EXPECT_TRUE(WindowsFontProtection::instance().isProtectedFile(system));
    std::string error;
    EXPECT_FALSE(r.engine->activateFont(system, error));
    EXPECT_EQ(error, "System fonts are already managed by the system and cannot be activated.");
    error.clear();
    EXPECT_FALSE(r.engine->deactivateFont(system, error));
    EXPECT_EQ(error, "System fonts are protected and cannot be deactivated.");
}
