// The program's activation engine as the composition root links it: its own
// binary, so that the link is the first thing that makes the engine, as in
// the program.
#include "activation/FontActivator.h"
#include "activation/FontBroadcaster.h"
#include "app/ActivationLink.h"
#include "db/CachedFontEntry.h"
#include "db/DbFontRecord.h"
#include "db/FontDatabase.h"
#include "library/WindowsFontProtection.h"
#include "platform/FontconfigFamilies.h"
#include "platform/LinkedFontSessionTable.h"
#include "tests/support/TestEnvironment.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(ActivationLink, TheProgramsEngineRefusesProtectedFontsAnnouncesAndTellsTheCatalogue)
{
    FontActivator& engine = Kernova::linkActivationEngine();
    ASSERT_EQ(&engine, &FontActivator::getInstance());

    // A Windows core font's file name outside the system's folders: only
    // the protected-font list refuses it, the platform alone would not.
    const fs::path fonts = Kernova::Test::makeTempDir("linked") / "fonts";
    fs::create_directories(fonts);
    const fs::path core = fonts / "arial.ttf";
    fs::copy_file(Kernova::Test::fixturePath("fonts/DejaVuSans.ttf"), core);
    ASSERT_TRUE(WindowsFontProtection::instance().isProtectedFile(core.string()));
    std::string error;
    EXPECT_FALSE(engine.deactivateFont(core.string(), error));
    EXPECT_EQ(error, "System fonts are protected and cannot be deactivated.");

    // A font the catalogue holds as a system font.
    Kernova::FontDatabase& db = Kernova::FontDatabase::getInstance();
    ASSERT_TRUE(db.initialize());
    const fs::path font = fonts / "Linked Sans.ttf";
    fs::copy_file(Kernova::Test::fixturePath("fonts/DejaVuSans.ttf"), font);
    Kernova::CachedFontEntry entry;
    entry.info.filePath = font.string();
    entry.info.familyName = "Linked Sans";
    entry.info.isSystem = true;
    ASSERT_TRUE(db.putBatch({entry}));

    // Its activation is announced through the program's broadcaster, whose
    // timer gathers the requests of the next moments.
    const auto* announcement = Kernova::FontBroadcaster::getInstance().findChild<QTimer*>();
    ASSERT_NE(announcement, nullptr);
    ASSERT_FALSE(announcement->isActive());
    error.clear();
    ASSERT_TRUE(engine.activateFont(font.string(), error)) << error;
    EXPECT_TRUE(announcement->isActive()) << "no font change announced";

    // Its deactivation tells the catalogue it is no longer a system font.
    ASSERT_TRUE(engine.deactivateFont(font.string(), error)) << error;
    const auto rows = db.getFontsByPaths({font.string()});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].isSystem);

    // Sent now, while the application object lives, as the program's quit
    // sends what is pending.
    Kernova::FontBroadcaster::getInstance().forceFlush();
}

TEST(ActivationLink, AnAnnouncedChangeRefreshesTheSessionsFontList)
{
    FontActivator& engine = Kernova::linkActivationEngine();
    auto& families = Kernova::Platform::FontconfigFamilies::instance();
    const std::vector<std::string> session{Kernova::Platform::LinkedFontSessionTable::defaultFolder().string()};
    families.markChanged();
    // The list has just been read; only the announcement makes it read again.
    ASSERT_TRUE(families.familyNamesIn(session).empty());

    const fs::path font = Kernova::Test::makeTempDir("announced") / "Announced.ttf";
    fs::copy_file(Kernova::Test::fixturePath("fonts/DejaVuSans.ttf"), font);
    std::string error;
    ASSERT_TRUE(engine.activateFont(font.string(), error)) << error;
    Kernova::FontBroadcaster::getInstance().forceFlush();
    EXPECT_EQ(families.familyNamesIn(session), std::vector<std::string>{"DejaVu Sans"})
        << "the announcement left the font list stale";

    ASSERT_TRUE(engine.deactivateFont(font.string(), error)) << error;
    Kernova::FontBroadcaster::getInstance().forceFlush();
    EXPECT_TRUE(families.familyNamesIn(session).empty());
}
