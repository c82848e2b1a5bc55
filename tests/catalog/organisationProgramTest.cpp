// The real program on a catalogue of the machine's fonts, with a nested
// collection, a watched folder and user tags: the sidebar and the tag
// manager are drawn in both themes without a QML warning, and pictures of
// the screen are kept under the build folder for the reader.
#include "library/organisation/CollectionStore.h"
#include "db/FontDatabase.h"
#include "tests/catalog/DejaVuCatalogue.h"
#include "tests/catalog/ScreenGrab.h"
#include "tests/app/ProgramProcess.h"

#include <QImage>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Kernova::Test::Installation;

namespace {

using Kernova::Test::isUniform;

// Looked for word for word in the program's log. If the program's wording changes, the wait for it
// fails even though the window is up.
constexpr const char* kPresented = "Main application window presented to user smoothly.";
constexpr const char* kFonts = "/usr/share/fonts";

fs::path dataFolder()
{
    // XDG_DATA_HOME must be set before this runs: getenv returns null for a missing variable, and
    // a path cannot be built from null.
    return fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz";
}

// Every font file under /usr/share/fonts through the real parser; the number
// of files stored.
size_t catalogueSystemFonts(Kernova::FontDatabase& db, std::string& firstPath)
{
    const std::vector<Kernova::CachedFontEntry> entries = Kernova::Test::folderFontEntries(kFonts, true);
    // No fonts found and a failed write both give 0, and firstPath is then left as it was.
    if (entries.empty() || !db.putBatch(entries))
        return 0;
    firstPath = entries.front().info.filePath;
    return entries.size();
}

// Gives the id of the first collection with exactly this name, or an empty string when there is
// none. prepareLibrary uses it to find the parent for the next level, so the names it creates must
// differ.
std::string idNamed(const CollectionStore& store, const std::string& name)
{
    for (const CollectionRecord& c : store.getCollections())
        if (c.name == name)
            return c.id;
    return {};
}

// The data folder: the catalogue, "Brand" > "Sub" > "Print" with fonts in
// them, /usr/share/fonts watched, and three user tags.
bool prepareLibrary()
{
    fs::create_directories(dataFolder());
    std::string first;
    {
        // The database has a block of its own so that it is closed before the program opens the
        // same folder. The path in first is declared outside because the collections need it
        // afterwards.
        Kernova::FontDatabase db(dataFolder());
        if (!db.initialize() || catalogueSystemFonts(db, first) < 2)
            return false;
        for (const auto& [id, name, colour] : {std::tuple{"retro", "Retro", "#ef4444"},
                                               std::tuple{"body-text", "Body Text", "#10b981"},
                                               std::tuple{"display", "Display", "#3b82f6"}}) {
            Kernova::TagRecord tag;
            tag.id = id;
            tag.name = name;
            tag.color = colour;
            // The tag is saved before it is assigned, and a failed save skips the assignment. All
            // three tags go to the same font.
            if (!db.saveTag(tag) || !db.assignFontTag(first, id, true))
                return false;
        }
        db.close();
    }
    CollectionStore store(dataFolder());
    (void)store.load();
    store.createCollection("Brand", "folder", "#3b82f6");
    const std::string brand = idNamed(store, "Brand");
    store.createSubCollection("Sub", brand, "#10b981");
    const std::string sub = idNamed(store, "Sub");
    store.createSubCollection("Print", sub, "#f59e0b");
    (void)store.addFontsToCollection(brand, {first});
    (void)store.addFontsToCollection(sub, {first});
    store.addWatchedFolder(kFonts);
    store.flush();
    // The ids are tested only here. Without "Brand" the later calls would run with an empty parent
    // id, but the result would still be false.
    return !brand.empty() && !sub.empty() && !idNamed(store, "Print").empty();
}

TEST(OrganisationProgram, SidebarAndTagManagerInBothThemes)
{
    if (std::getenv("DISPLAY") == nullptr || !fs::exists(kFonts))
        GTEST_SKIP() << "needs a display and fonts under /usr/share/fonts";
    ASSERT_TRUE(prepareLibrary());

    struct Pass {
        const char* theme;
        bool tagManager;
        const char* picture;
    };
    const Pass passes[] = {
        {"light", false, "organisation-sidebar-light.png"},
        {"dark", false, "organisation-sidebar-dark.png"},
        {"light", true, "organisation-tag-manager-light.png"},
        {"dark", true, "organisation-tag-manager-dark.png"},
    };
    for (const Pass& pass : passes) {
        {
            // The block ends before the program starts, so the theme is already in the file when
            // the new process reads its settings.
            QSettings settings(Kernova::Test::programSettingsFile(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Theme/Mode"), QString::fromLatin1(pass.theme));
            settings.sync();
        }
        const Installation inst;
        const QStringList args = pass.tagManager ? QStringList{QStringLiteral("--tag-manager")} : QStringList{};
        // xcb is Qt's X11 platform, which is why the test is skipped without DISPLAY.
        const std::unique_ptr<QProcess> program = inst.start(args, "xcb");
        ASSERT_TRUE(program->waitForStarted(10000)) << pass.picture;
        ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
        ASSERT_TRUE(inst.waitForLog("[Catalog] Compact Index loaded")) << inst.log();

        const fs::path shot = fs::path(KERNOVA_SCREENSHOT_DIR) / pass.picture;
        fs::create_directories(shot.parent_path());
        // A picture of one colour means nothing was drawn. This is an EXPECT, so the program is
        // still asked to quit afterwards.
        EXPECT_FALSE(isUniform(Kernova::Test::grabSettledScreen(shot, 20000))) << pass.picture;
        // The program quits before its log is read, so warnings written while it shuts down count
        // too.
        Kernova::Test::quitAndExpectCleanExit(*program);
        const std::string log = inst.log();
        EXPECT_EQ(log.find("[QML WARN]"), std::string::npos) << pass.picture << "\n" << log;
        EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << pass.picture << "\n" << log;
    }
}

}  // namespace
