// Start-up restore, the session check, the clean-session unload, fonts
// adopted from other software, and the autostart entry.
#include "tests/activation/ActivationTestSupport.h"

#include "platform/BootClock.h"
#include "platform/JsonUserFontRegistry.h"
#include "platform/LinkedFontSessionTable.h"

#include <gtest/gtest.h>

#include <sstream>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

using Progress = std::vector<std::pair<int, int>>;

// The callback holds a reference, so the vector must outlive the restore that calls it. Each call
// appends one pair of done and total, which lets a test compare the whole sequence in order.
FontActivator::ProgressCallback recordInto(Progress& progress)
{
    return [&progress](int done, int total) { progress.emplace_back(done, total); };
}

// A second engine on the same session table and registry: the program
// started again within the same login session.
std::unique_ptr<FontActivator> restartedEngine(FakeEngine& f)
{
    // Table and registry are shared with the first engine, so fonts it loaded still count as
    // loaded here, as they would after only the program restarts. The broadcaster is passed as a
    // bare pointer owned by the FakeEngine, so that object must outlive the returned engine.
    Kernova::ActivationServices services;
    services.sessionTable = f.table;
    services.registry = f.registry;
    services.faces = f.faces;
    services.broadcaster = f.broadcaster.get();
    return std::make_unique<FontActivator>(std::move(services));
}

// Writes the session fingerprint by hand so that a test can choose which boot it claims to come
// from. The session flag is fixed to true, which leaves the anchor and the count as the only
// values a caller varies.
std::string fingerprintWithAnchor(uint64_t anchor, int count)
{
    return "{\"activeFontCount\": " + std::to_string(count) + ", \"bootAnchor\": " + std::to_string(anchor)
           + ", \"isSessionActive\": true}";
}

}  // namespace

TEST(StartupRestore, NothingToRestore)
{
    FakeEngine f;
    // The fingerprint claims one loaded font while no list of active fonts exists, so the restore
    // has to go by the list and drop the claim.
    writeTextFile(f.dataDir() / "gdi_session.json", fingerprintWithAnchor(1, 1));
    Progress progress;
    f.engine->restoreStartupFonts(recordInto(progress), false, true);
    // An empty restore still reports once, as 0 of 0, so a listener is not left without any
    // progress call.
    EXPECT_EQ(progress, (Progress{{0, 0}}));
    EXPECT_FALSE(fs::exists(f.dataDir() / "gdi_session.json"));
    // A request would be pending now (the restore ran on this thread).
    EXPECT_FALSE(f.broadcaster->hasPendingBroadcast());
    EXPECT_EQ(f.notifier->count(), 0);
}

TEST(StartupRestore, LoadsEveryListedFontAndForgetsMissingOnes)
{
    // The list holds three entries with three outcomes: A loads, Broken fails to activate, and
    // Gone was never created on disk.
    FakeEngine f;
    const std::string a = f.font("A.ttf", {{u"A", u"A", false}});
    const std::string broken = f.font("Broken.bad");
    const std::string gone = (f.home / "fonts/Gone.ttf").string();
    writeTextFile(f.dataDir() / "active_fonts.json", "[\"" + a + "\", \"" + broken + "\", \"" + gone + "\"]");
    Progress progress;
    f.engine->restoreStartupFonts(recordInto(progress), false, true);

    // Entries that fail move the progress on as well: it ends at 3 of 3 although only one font
    // became active.
    EXPECT_EQ(progress.front(), std::make_pair(0, 3));
    EXPECT_EQ(progress.back(), std::make_pair(3, 3));
    EXPECT_EQ(f.table->loadCount(a), 1);
    EXPECT_TRUE(f.engine->isFontActive(a));
    EXPECT_FALSE(f.engine->isFontActive(broken));
    EXPECT_FALSE(f.engine->isFontActive(gone));
    EXPECT_EQ(f.registry->value("A (TrueType)")->data, a);
    const std::string persisted = readTextFile(f.dataDir() / "active_fonts.json");
    EXPECT_EQ(persisted.find(gone), std::string::npos);  // gone for good
    EXPECT_NE(persisted.find(broken), std::string::npos);  // tried again next time
    // The fingerprint counts all three paths that were listed, not the one that loaded nor the two
    // that stay in the saved list.
    EXPECT_NE(readTextFile(f.dataDir() / "gdi_session.json").find("\"activeFontCount\": 3"), std::string::npos);
    // The notice goes out asynchronously, hence the wait. One notice covers the whole restore
    // rather than one per font.
    EXPECT_TRUE(waitUntil([&] { return f.notifier->count() == 1; }));
}

// Skipping needs three things together: a fingerprint from this boot, fonts still present in the
// session table, and no force flag. Each of the last three cases breaks exactly one of them and
// must therefore load.
TEST(StartupRestore, SkipsLoadingOnlyWhenTheFontsAreStillLoaded)
{
    struct Case {
        const char* name;
        bool sameBoot;
        bool stillLoaded;
        bool force;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"restart of the program in the same session", true, true, false, false},
        {"same session, forced", true, true, true, true},
        {"after a reboot", false, true, false, true},
        {"same boot but the fonts were unloaded", true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine f;
        std::vector<std::string> fonts;
        std::string error;
        for (int i = 0; i < 12; ++i) {
            fonts.push_back(f.font("F" + std::to_string(i) + ".ttf"));
            ASSERT_TRUE(f.engine->activateFont(fonts.back(), error));
        }
        // In the same-boot cases the fingerprint stays as the first engine's activations left it.
        if (!c.sameBoot) {
            // An anchor 3,600,000 ms, or one hour, before the current one stands for an earlier
            // boot. The count of 12 is still right, so the anchor alone must cause the load.
            writeTextFile(f.dataDir() / "gdi_session.json",
                      fingerprintWithAnchor(Kernova::Platform::bootAnchorMs() - 3'600'000, 12));
        }
        if (!c.stillLoaded) {
            // Loads are counted per font, so one unload may not be enough; the loop repeats until
            // the table says there is nothing left to unload.
            for (const auto& font : fonts)
                while (f.table->unload(font)) {
                }
        }
        // The activations above already made load calls, so only calls beyond this number belong
        // to the restore.
        const int before = f.table->totalLoadCalls();
        auto restarted = restartedEngine(f);
        Progress progress;
        restarted->restoreStartupFonts(recordInto(progress), c.force, false);
        EXPECT_EQ(f.table->totalLoadCalls() > before, c.loads);
        for (const auto& font : fonts) {
            // Skipping the load must not skip the bookkeeping: the new engine has to know every
            // font as active in either case. The load count is a lower bound because a forced
            // restore may load a font that is already loaded.
            EXPECT_TRUE(restarted->isFontActive(font));
            EXPECT_GE(f.table->loadCount(font), 1);
        }
        // A skipped load jumps from 0 of 12 straight to 12 of 12, with no steps in between.
        if (!c.loads) {
            EXPECT_EQ(progress, (Progress{{0, 12}, {12, 12}}));
        }
    }
}

// Dropping the expired activation while the state is read can rewrite the fingerprint with the
// current boot's anchor. If the restore compared the fingerprint only after that, it would take
// the fonts for loaded although the table is empty. The old fingerprint therefore has to be judged
// as it was before the state was loaded.
TEST(StartupRestore, AFingerprintRewrittenWhileLoadingTheStateDoesNotSkipTheLoad)
{
    FakeEngine f;
    const std::string a = f.font("A.ttf");
    const std::string b = f.font("B.ttf");
    const std::string expired = f.font("Expired.ttf");
    std::string error;
    for (const auto& p : {a, b, expired})
        ASSERT_TRUE(f.engine->activateFont(p, error));
    // An expiry of 1 is one second into 1970, so this activation has run out whatever the clock
    // says.
    writeTextFile(f.dataDir() / "timed_activations.json",
              "[{\"expiresAt\": 1, \"filePath\": \"" + expired + "\", \"mode\": \"1h\"}]");
    // The machine rebooted: the session table is empty, the fingerprint old.
    for (const auto& p : {a, b, expired})
        while (f.table->unload(p)) {
        }
    writeTextFile(f.dataDir() / "gdi_session.json",
              fingerprintWithAnchor(Kernova::Platform::bootAnchorMs() - 3'600'000, 3));
    auto restarted = restartedEngine(f);
    // The empty callback also checks that a restore runs when nobody listens to its progress.
    restarted->restoreStartupFonts({}, false, false);
    EXPECT_EQ(f.table->loadCount(a), 1);
    EXPECT_EQ(f.table->loadCount(b), 1);
    EXPECT_FALSE(restarted->isFontActive(expired));
    EXPECT_EQ(readTextFile(f.dataDir() / "timed_activations.json"), "[]");
}

// With 25 fonts the first, every even count and the last are reported, so the odd last step is not
// lost: 14 reports after the opening 0 of 25. With 9 fonts no step is left out.
TEST(StartupRestore, ProgressIsThinned)
{
    struct Case {
        int fonts;
        std::vector<int> reported;
    };
    const std::vector<Case> cases = {
        {25, {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 25}},
        {9, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fonts);
        FakeEngine f;
        std::string list = "[";
        // The comma goes before each entry except the first, since a trailing one would make the
        // JSON invalid.
        for (int i = 0; i < c.fonts; ++i)
            list += std::string(i ? "," : "") + "\"" + f.font("P" + std::to_string(i) + ".ttf") + "\"";
        writeTextFile(f.dataDir() / "active_fonts.json", list + "]");
        Progress progress;
        f.engine->restoreStartupFonts(recordInto(progress), false, false);
        Progress expected{{0, c.fonts}};
        for (int i : c.reported)
            expected.emplace_back(i, c.fonts);
        EXPECT_EQ(progress, expected);
    }
}

TEST(StartupRestore, AdoptedFontsAreKeptApartFromTheBulkUnloads)
{
    FakeEngine f;
    const std::string ours = f.font("Ours.ttf", {{u"Ours", u"Ours", false}});
    const std::string theirs = f.font("Theirs.ttf");
    // A registry value the engine did not write, together with the load below, makes this font
    // look like one installed by other software.
    f.registry->addForeignValue("Theirs (TrueType)", theirs);
    ASSERT_TRUE(f.table->load(theirs));  // loaded by the other software
    std::string error;
    ASSERT_TRUE(f.engine->activateFont(ours, error));
    f.engine->syncFromUserRegistry();
    // Our own font is in the registry too, but only the foreign one is adopted. The bulk unloads
    // below rely on this set to tell the two apart.
    EXPECT_EQ(f.engine->adoptedKeysSnapshot(), std::unordered_set<std::string>{theirs});

    // Unloading the session must leave the saved list alone, so that the next start can bring the
    // fonts back. The text is kept here to compare it byte for byte afterwards.
    const std::string activeBefore = readTextFile(f.dataDir() / "active_fonts.json");
    f.engine->unloadAllSessionFonts();
    EXPECT_EQ(f.table->loadCount(ours), 0);
    EXPECT_EQ(f.table->loadCount(theirs), 1);
    EXPECT_TRUE(f.engine->isFontActive(theirs));
    EXPECT_FALSE(f.engine->isFontActive(ours));
    EXPECT_FALSE(fs::exists(f.dataDir() / "gdi_session.json"));
    EXPECT_EQ(readTextFile(f.dataDir() / "active_fonts.json"), activeBefore);
    // Our registry value goes with the unload while the foreign one stays, since it belongs to the
    // other software.
    ASSERT_EQ(f.registry->values().size(), 1u);
    EXPECT_EQ(f.registry->values()[0].data, theirs);

    // Activated again so that deactivateAll has a font of ours to remove beside the adopted one.
    ASSERT_TRUE(f.engine->activateFont(ours, error));
    f.engine->deactivateAll();
    EXPECT_EQ(f.table->loadCount(theirs), 1);
    EXPECT_TRUE(f.engine->isFontActive(theirs));
    EXPECT_EQ(f.engine->getActiveFonts(), std::vector<std::string>{theirs});
}

TEST(StartupRestore, ActiveFontListHasOneFormPerFontAndNoSystemFonts)
{
    FakeEngine f;
    f.osManagedFolders.push_back((f.home / "fonts/sys").string());
    // Five paths go in and two come out. The two spellings of A.ttf count as one font, and S.ttf
    // and arial.ttf are dropped as system fonts. The .lnk file is kept although it lies in the
    // same Windows folder as arial.ttf.
    f.engine->setPersistedPathsForTest({"/f/A.ttf", "/f/A.ttf/", (f.home / "fonts/sys/S.ttf").string(),
                                        "/mnt/c/Windows/Fonts/arial.ttf", "/mnt/c/Windows/Fonts/x.lnk"});
    const auto active = f.engine->getActiveFonts();
    EXPECT_EQ(active.size(), 2u);
    EXPECT_EQ(std::count(active.begin(), active.end(), "/mnt/c/Windows/Fonts/x.lnk"), 1);
}

TEST(StartupRestore, RealFontsComeBackAfterAReboot)
{
    const fs::path root = makeTempDir("reboot");
    // Must come before any engine or default folder is used, because their paths are derived from
    // the home set here.
    redirectHome(root);
    const fs::path font = root / "library/Sans.ttf";
    fs::create_directories(font.parent_path());
    fs::copy_file(fixturePath("fonts/DejaVuSans.ttf"), font);
    // Every engine gets new table and registry objects, so the second one can learn about the font
    // only from what the first left on disk.
    auto engineOn = [](Kernova::FontBroadcaster* broadcaster) {
        Kernova::ActivationServices services = Kernova::ActivationServices::platformDefaults();
        services.sessionTable = std::make_shared<Kernova::Platform::LinkedFontSessionTable>();
        services.registry = std::make_shared<Kernova::Platform::JsonUserFontRegistry>();
        services.broadcaster = broadcaster;
        return std::make_unique<FontActivator>(std::move(services));
    };
    auto notifier = std::make_shared<Kernova::Platform::CountingFontChangeNotifier>();
    Kernova::FontBroadcaster broadcaster(nullptr, notifier);
    std::string error;
    {
        // The inner scope destroys the first engine before the reboot is staged, so it cannot
        // write state afterwards.
        auto first = engineOn(&broadcaster);
        ASSERT_TRUE(first->activateFont(font.string(), error)) << error;
    }
    // A reboot: the session's links are gone and the fingerprint is old.
    fs::remove_all(Kernova::Platform::LinkedFontSessionTable::defaultFolder());
    writeTextFile(root / "home/.local/share/Kernova/ViroRizoduz/gdi_session.json",
              fingerprintWithAnchor(Kernova::Platform::bootAnchorMs() - 3'600'000, 1));
    auto second = engineOn(&broadcaster);
    second->restoreStartupFonts({}, false, true);
    // fc-list runs as a separate process, so it shows what other programs would see and not what
    // the engine believes.
    std::istringstream listed(runCommand("fc-list : file family"));
    std::string seen;
    // Only lines from the program's own link folder count, because the machine may have DejaVu
    // Sans installed and would then pass the check without any restore.
    for (std::string line; std::getline(listed, line);)
        if (line.find("kernova-active") != std::string::npos)
            seen += line;
    EXPECT_NE(seen.find("DejaVu Sans"), std::string::npos) << seen;
    EXPECT_TRUE(second->isFontActive(font.string()));
}

TEST(StartupEntry, WrittenAndRemovedWithAnEscapedExecLine)
{
    struct Case {
        std::string program;
        std::string exec;
    };
    // A path is escaped twice: for the quoted argument, then for the desktop file's string value.
    // A quote, dollar sign or backtick thus gets two backslashes in front, and one backslash
    // becomes two and then four. A percent sign is doubled because it would otherwise start a
    // field code. A space needs nothing beyond the quotes.
    const std::vector<Case> cases = {
        {"/opt/kernova/kernova", "Exec=\"/opt/kernova/kernova\" --startup"},
        {"/home/u/My Apps/kernova", "Exec=\"/home/u/My Apps/kernova\" --startup"},
        {"/home/u/\"quoted\" $dir/`k`/kernova",
         "Exec=\"/home/u/\\\\\"quoted\\\\\" \\\\$dir/\\\\`k\\\\`/kernova\" --startup"},
        {"/home/u/back\\slash/100%/kernova", "Exec=\"/home/u/back\\\\\\\\slash/100%%/kernova\" --startup"},
    };
    const fs::path root = makeTempDir("autostart");
    redirectHome(root);
    const fs::path entry = root / "home/.config/autostart/kernova.desktop";
    // Stops the test before anything is written if the entry would land outside the temporary
    // home.
    ASSERT_EQ(FontActivator::startupEntryPath(), entry.string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        ASSERT_TRUE(FontActivator::registerStartupEntry(true, c.program));
        EXPECT_TRUE(FontActivator::isStartupEntryRegistered());
        const std::string text = readTextFile(entry);
        // The line breaks on both sides demand the whole line, so extra text before or after the
        // command fails too.
        EXPECT_NE(text.find("\n" + c.exec + "\n"), std::string::npos) << text;
        EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
        ASSERT_TRUE(FontActivator::registerStartupEntry(false, c.program));
        EXPECT_FALSE(fs::exists(entry));
    }
    EXPECT_TRUE(FontActivator::registerWindowsStartupHelper(false));  // nothing to remove
    ASSERT_TRUE(FontActivator::registerWindowsStartupHelper(true));
    // No program path was passed, so the entry must name the running executable, here the test
    // binary itself.
    EXPECT_NE(readTextFile(entry).find("test_activation\" --startup"), std::string::npos);
    ASSERT_TRUE(FontActivator::registerWindowsStartupHelper(false));
}
