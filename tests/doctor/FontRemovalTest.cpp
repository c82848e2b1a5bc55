// Removing a font: deactivated, unregistered, unloaded from the session and
// sent to the Trash with its .trashinfo; a Trash that refuses leaves it.
#include "activation/FontActivator.h"
#include "db/FontCache.h"
#include "db/FontDatabase.h"
#include "doctor/FontRemoval.h"
#include "fontfile/FontFileParser.h"
#include "platform/FileTrash.h"
#include "platform/FontChangeNotifier.h"
#include "platform/JsonUserFontRegistry.h"
#include "platform/LinkedFontSessionTable.h"
#include "platform/SystemFontDirectories.h"
#include "tests/doctor/FontSurgery.h"

#include <gtest/gtest.h>

#include <QString>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;

// Deletes and unregisters a font file through the doctor engine and checks what remains in each
// place that knew of it. The rig copies DejaVu into a temporary folder and catalogues it in a real
// cache and database; services() then hands the engine the rig's own objects and callbacks. A test
// acts through the engine and reads the outcome from the rig's members, the Trash folder or the
// debug log. Some tests replace one service first, to force a refusal or count calls.
struct RemovalRig {
    // Members are initialised in declaration order, and font, registry and db build their paths
    // from root, so root has to stay first.
    fs::path root = makeTempDir("removal");
    fs::path font = root / "fonts" / "Removable.ttf";
    // The links go to the table's default folder, not below root, so a test asks linkPathFor where
    // to look.
    std::shared_ptr<Platform::LinkedFontSessionTable> table =
        std::make_shared<Platform::LinkedFontSessionTable>(Platform::LinkedFontSessionTable::defaultFolder(), false);
    std::shared_ptr<Platform::JsonUserFontRegistry> registry =
        std::make_shared<Platform::JsonUserFontRegistry>(root / "font_registry.json");
    std::shared_ptr<Platform::CountingFontChangeNotifier> notifier =
        std::make_shared<Platform::CountingFontChangeNotifier>();
    std::unique_ptr<FontActivator> activator;
    FontDatabase db{root / "db"};
    // Declared after db, so it is destroyed before the database it was built on.
    std::unique_ptr<FontCache> cache;

    RemovalRig()
    {
        // An output stream creates a file but not its folder, and writeBytes reports no failure,
        // so the folder has to be made first.
        fs::create_directories(font.parent_path());
        writeBytes(font, fixtureBytes(kDejaVu));
        ActivationServices services;
        services.sessionTable = table;
        services.registry = registry;
        services.faces = std::make_shared<FontFileFaceNameSource>();
        services.isOsManagedPath = [](const std::string& p) { return Platform::isOsManagedFontPath(p); };
        services.isProtectedFile = [](const std::string&) { return false; };
        activator = std::make_unique<FontActivator>(services);
        EXPECT_TRUE(db.initialize());
        cache = std::make_unique<FontCache>(db);
        FontInfo info;
        EXPECT_TRUE(parseFontFile(font.string(), info));
        info.filePath = font.string();
        cache->put(font.string(), 1, int64_t(fs::file_size(font)), info);
        cache->save();
    }

    // Each call returns a fresh set, so a test can swap one callback without changing another's.
    // The activator is a raw pointer and forgetCatalogued captures this, so the set must not
    // outlive the rig.
    FontRemovalServices services()
    {
        FontRemovalServices s;
        s.activator = activator.get();
        s.registry = registry;
        s.sessionTable = table;
        s.notifier = notifier;
        s.moveToTrash = [](const std::string& path, std::string& error) {
            return Platform::moveFileToTrash(QString::fromStdString(path), error);
        };
        s.forgetCatalogued = [this](const std::string& path) {
            cache->remove(path);
            EXPECT_TRUE(db.removePath(path));
            cache->save();
        };
        return s;
    }

    // Matches a value by its data, not its name, and byte for byte: a path that differs only in
    // case does not count.
    bool registryNames(const std::string& path)
    {
        for (const auto& v : registry->values())
            if (v.data == path)
                return true;
        return false;
    }
};

TEST(FontRemoval, SendsTheFileToTheTrashAndForgetsItEverywhere)
{
    RemovalRig rig;
    std::string error;
    // Activation gives the removal something to undo; the asserts that follow prove that the
    // registry value, link and database row exist, so their later absence means something.
    ASSERT_TRUE(rig.activator->activateFont(rig.font.string(), error)) << error;
    ASSERT_TRUE(rig.registryNames(rig.font.string()));
    const fs::path link = rig.table->linkPathFor(rig.font.string());
    ASSERT_TRUE(fs::is_symlink(link));
    ASSERT_EQ(rig.db.getFontsByPaths({rig.font.string()}).size(), 1u);

    const Bytes original = readBytes(rig.font);
    ASSERT_TRUE(FontDoctorEngine::deleteFontFile(rig.font.string(), rig.services()));

    EXPECT_FALSE(fs::exists(rig.font));
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    bool found = false;
    // The Trash may rename a file whose name is taken, so the match is on the start of the name
    // plus the full content.
    for (const auto& entry : fs::directory_iterator(trash / "files"))
        if (entry.path().filename().string().rfind("Removable", 0) == 0 && readBytes(entry.path()) == original) {
            found = true;
            const fs::path info = trash / "info" / (entry.path().filename().string() + ".trashinfo");
            ASSERT_TRUE(fs::exists(info));
            EXPECT_NE(readTextFile(info).find("Path="), std::string::npos);
        }
    EXPECT_TRUE(found);
    EXPECT_FALSE(rig.registryNames(rig.font.string()));
    // symlink_status looks at the link itself; a plain exists(link) follows it and would be false
    // for a dangling link too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_FALSE(rig.activator->isFontActive(rig.font.string()));
    EXPECT_TRUE(rig.db.getFontsByPaths({rig.font.string()}).empty());
    EXPECT_FALSE(rig.cache->isCached(rig.font.string()));
    EXPECT_GE(rig.notifier->count(), 1);
}

TEST(FontRemoval, ATrashThatRefusesLeavesTheFileAndFails)
{
    RemovalRig rig;
    FontRemovalServices services = rig.services();
    services.moveToTrash = [](const std::string&, std::string& error) {
        error = "the Trash is on another device";
        return false;
    };
    const Bytes original = readBytes(rig.font);
    EXPECT_FALSE(FontDoctorEngine::deleteFontFile(rig.font.string(), services));
    EXPECT_EQ(readBytes(rig.font), original);
    EXPECT_EQ(rig.db.getFontsByPaths({rig.font.string()}).size(), 1u);
    const std::string log = readTextFile(fs::path(std::getenv("XDG_STATE_HOME")) / "Kernova" / "debug.log");
    EXPECT_NE(log.find("Failed to delete font file: " + rig.font.string() + " (the Trash is on another device)"),
              std::string::npos);
}

TEST(FontRemoval, AMissingFileIsFalseAndTouchesNothing)
{
    RemovalRig rig;
    int trashCalls = 0;
    FontRemovalServices services = rig.services();
    // Counts the call and still reports success, so the false result cannot come from the Trash.
    services.moveToTrash = [&](const std::string&, std::string&) { return ++trashCalls, true; };
    EXPECT_FALSE(FontDoctorEngine::deleteFontFile((rig.root / "nothing.ttf").string(), services));
    EXPECT_EQ(trashCalls, 0);
    EXPECT_EQ(rig.notifier->count(), 0);
}

TEST(FontRemoval, UnregisterDropsOnlyValuesNamingExactlyThePathAndUnloadsAtMostFiveTimes)
{
    RemovalRig rig;
    const std::string path = rig.font.string();
    ASSERT_TRUE(rig.registry->writeOwnValue("Ours (TrueType)", path));
    ASSERT_TRUE(rig.registry->writeOwnValue("Other case (TrueType)", rig.root.string() + "/fonts/removable.ttf"));
    auto table = std::make_shared<Platform::InMemoryFontSessionTable>();
    for (int i = 0; i < 7; ++i)
        table->load(path);
    FontRemovalServices services = rig.services();
    services.sessionTable = table;
    FontDoctorEngine::unregisterFontFile(path, services);
    EXPECT_FALSE(rig.registryNames(path));
    EXPECT_TRUE(rig.registry->value("Other case (TrueType)").has_value());
    // Seven loads less the five permitted unloads leave two.
    EXPECT_EQ(table->loadCount(path), 2);
    EXPECT_EQ(rig.notifier->count(), 1);
}

}  // namespace
}  // namespace Kernova::Test
