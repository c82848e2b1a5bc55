// The activation engine on in-memory fakes: refusals, the two path forms,
// registry values, deactivation and what it may touch.
#include "tests/activation/ActivationTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

// Exercises the activation engine against an in-memory session table, registry and face reader, so
// that every effect of a call can be counted. A test typically creates font files in a FakeEngine,
// calls activate or deactivate, and then compares the result and error text with the engine's
// snapshots, the load counts, the registry values and the state files. Activation adds a load and
// names a value for each face; deactivation has to take back exactly that and leave other files
// and other software's values alone. The last test builds a second engine on the same fakes to
// change its links while it is in use.
const std::string kSystemRefusal = "System fonts are already managed by the system and cannot be activated.";
const std::string kProtected = "System fonts are protected and cannot be deactivated.";
const std::string kLoadFailed = "Failed to activate font: the font could not be loaded.";

// Goes by the exact path in the value's data, not by its name, so a value of a like-named file in
// another folder is not returned. The order is the registry's.
std::vector<std::string> registryNamesFor(Kernova::Platform::UserFontRegistry& registry,
                                          const std::string& data)
{
    std::vector<std::string> names;
    for (const auto& v : registry.values())
        if (v.data == data)
            names.push_back(v.name);
    return names;
}

}  // namespace

TEST(FontActivatorActivate, RefusesWithTheReasonAndChangesNothing)
{
    struct Case {
        const char* name;
        std::function<std::string(FakeEngine&)> setUp;  // returns the path to activate
        std::function<std::string(const std::string&)> expectedError;
    };
    const std::vector<Case> cases = {
        {"windows font folder on a mounted partition",
         [](FakeEngine& f) { return f.font("mnt/c/Windows/Fonts/arial.ttf"); },
         [](const std::string&) { return kSystemRefusal; }},
        {"lower-case windows font folder",
         [](FakeEngine& f) { return f.font("mnt/c/windows/fonts/arial.ttf"); },
         [](const std::string&) { return kSystemRefusal; }},
        {"system font folder of this platform",
         [](FakeEngine& f) {
             const std::string p = f.font("sys/share/fonts/dejavu/A.ttf");
             // font() creates files under home/fonts, so the folder has to be named from there. It
             // is two levels above the font, which shows that subfolders are covered as well.
             f.osManagedFolders.push_back((f.home / "fonts/sys/share/fonts").string());
             return p;
         },
         [](const std::string&) { return kSystemRefusal; }},
        {"protected system font",
         [](FakeEngine& f) {
             const std::string p = f.font("Protected.ttf");
             f.protectedFiles.push_back(p);
             return p;
         },
         [](const std::string&) { return kSystemRefusal; }},
        {"missing file",
         [](FakeEngine& f) { return (f.home / "fonts/Missing.ttf").string(); },
         [](const std::string& p) { return "Font file does not exist on disk: " + p; }},
        {"file the session table refuses",
         [](FakeEngine& f) { return f.font("Broken.bad"); },
         [](const std::string&) { return kLoadFailed; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so a folder or file protected in one case does not reach the next.
        FakeEngine f;
        const std::string path = c.setUp(f);
        std::string error;
        EXPECT_FALSE(f.engine->activateFont(path, error));
        EXPECT_EQ(error, c.expectedError(path));
        // A refusal must leave no trace in any place an activation writes to: active keys, saved
        // paths, registry, session table and state file. The file must not even be created with an
        // empty list.
        EXPECT_TRUE(f.engine->activeKeysSnapshot().empty());
        EXPECT_TRUE(f.engine->persistedPathsSnapshot().empty());
        EXPECT_TRUE(f.registry->values().empty());
        EXPECT_EQ(f.table->loadCount(path), 0);
        EXPECT_FALSE(fs::exists(f.dataDir() / "active_fonts.json"));
    }
}

TEST(FontActivatorActivate, RecordsBothFormsRegistryValuesAndState)
{
    FakeEngine f;
    // The face gives the family Foo and the full name Foo Bold. The value name is the full name
    // plus the kind, and false gives "(TrueType)", hence "Foo Bold (TrueType)".
    const std::string path = f.font("Sub/Foo-Bold.TTF", {{u"Foo", u"Foo Bold", false}});
    std::string error;
    ASSERT_TRUE(f.engine->activateFont(path, error)) << error;
    // On this file system the path is its own key (case kept, '/' kept).
    EXPECT_EQ(f.engine->activeKeysSnapshot(), std::unordered_set<std::string>{path});
    EXPECT_TRUE(f.engine->isFontActive(path));
    // Trailing separators are dropped before the lookup, so this reaches the key without them.
    EXPECT_TRUE(f.engine->isFontActive(path + "//"));
    EXPECT_FALSE(f.engine->isFontActive(f.home.string() + "/fonts/Sub/foo-bold.ttf"));
    EXPECT_EQ(f.table->loadCount(path), 1);

    EXPECT_EQ(registryNamesFor(*f.registry, path), std::vector<std::string>{"Foo Bold (TrueType)"});
    // The engine keeps the names it wrote under the path's key, in UTF-16, while the registry
    // hands them out as plain strings.
    EXPECT_EQ(f.engine->registryNamesSnapshot().at(path),
              std::vector<std::u16string>{u"Foo Bold (TrueType)"});
    // Families and stems are held in lower case: Foo becomes "foo", and Foo-Bold.TTF becomes
    // "foo-bold". The path above keeps its case.
    EXPECT_TRUE(f.engine->getActiveFamilyNames().count("foo"));
    EXPECT_TRUE(f.engine->getActiveFileStems().count("foo-bold"));
    EXPECT_EQ(f.engine->persistedPathsSnapshot(), std::unordered_set<std::string>{path});

    // A caller holding the key with a trailing separator reaches the same font.
    ASSERT_TRUE(f.engine->deactivateFont(path + "/", error));
    EXPECT_EQ(f.table->loadCount(path), 0);
    EXPECT_TRUE(f.registry->values().empty());
}

TEST(FontActivatorActivate, WritesOneValuePerFaceOfACollection)
{
    FakeEngine f;
    // The first face has no family, so the engine has to look further for one. The second carries
    // the flag true and gets "(OpenType)", which shows that the kind is chosen per face and not by
    // the .ttc extension.
    const std::string path = f.font("Set.ttc", {{u"", u"Set A", false}, {u"Set", u"Set B", true},
                                                {u"Other", u"Set C", false}});
    std::string error;
    ASSERT_TRUE(f.engine->activateFont(path, error));
    EXPECT_EQ(registryNamesFor(*f.registry, path),
              (std::vector<std::string>{"Set A (TrueType)", "Set B (OpenType)", "Set C (TrueType)"}));
    EXPECT_TRUE(f.engine->getActiveFamilyNames().count("set"));  // first non-empty family
}

TEST(FontActivatorActivate, ActivatingAgainLoadsAgainAndReportsAFileThatHasGone)
{
    FakeEngine f;
    const std::string path = f.font("A.ttf");
    std::string error;
    ASSERT_TRUE(f.engine->activateFont(path, error));
    ASSERT_TRUE(f.engine->activateFont(path, error));
    EXPECT_EQ(f.table->loadCount(path), 2);
    // The second activation adds a load but writes the same value name, so the registry still
    // holds one entry.
    EXPECT_EQ(f.registry->values().size(), 1u);

    fs::remove(path);
    EXPECT_FALSE(f.engine->activateFont(path, error));
    // The text is the load failure, not the "does not exist on disk" message that a first
    // activation of a missing file gives.
    EXPECT_EQ(error, kLoadFailed);
}

TEST(FontActivatorActivate, PathsThatDifferOnlyInLetterCaseAreTwoFonts)
{
    FakeEngine f;
    // Needs a file system that tells letter case apart; elsewhere these two names would be one
    // file.
    const std::string upper = f.font("Case/A.ttf", {{u"Upper", u"Upper", false}});
    const std::string lower = f.font("Case/a.ttf", {{u"Lower", u"Lower", false}});
    std::string error;
    ASSERT_TRUE(f.engine->activateFont(upper, error));
    EXPECT_FALSE(f.engine->isFontActive(lower));
    ASSERT_TRUE(f.engine->activateFont(lower, error));
    EXPECT_EQ(f.table->loadCount(lower), 1);  // a load of its own, not a re-activation
    EXPECT_EQ(f.engine->getActiveFonts().size(), 2u);

    ASSERT_TRUE(f.engine->deactivateFont(lower, error));
    EXPECT_TRUE(f.engine->isFontActive(upper));
    EXPECT_EQ(f.table->loadCount(upper), 1);
    EXPECT_EQ(registryNamesFor(*f.registry, upper), std::vector<std::string>{"Upper (TrueType)"});
    EXPECT_TRUE(registryNamesFor(*f.registry, lower).empty());
}

TEST(FontActivatorActivate, EnsureLoadedAndFamilyRegistration)
{
    FakeEngine f;
    EXPECT_FALSE(f.engine->ensureFontLoaded(""));
    EXPECT_FALSE(f.engine->ensureFontLoaded((f.home / "none.ttf").string()));
    // An empty path and a missing file are both turned away before the session table is asked.
    EXPECT_EQ(f.table->totalLoadCalls(), 0);
    const std::string path = f.font("E.ttf");
    EXPECT_TRUE(f.engine->ensureFontLoaded(path));
    // Loading a font this way does not make it active; only activateFont records that.
    EXPECT_FALSE(f.engine->isFontActive(path));

    // An empty family is ignored, which is why the set below holds one name, in lower case.
    f.engine->registerActiveFamily("");
    f.engine->registerActiveFamily("Roboto Slab");
    EXPECT_EQ(f.engine->getActiveFamilyNames(), std::unordered_set<std::string>{"roboto slab"});
}

TEST(FontActivatorDeactivate, RemovesEveryLoadAndOnlyItsOwnValues)
{
    FakeEngine f;
    const std::string path = f.font("Lib/Arial.ttf", {{u"Arial", u"Arial", false}});
    // Same stem in another folder and another letter case: a match by stem alone would confuse it
    // with the font deactivated below.
    const std::string elsewhere = f.font("Other/arial.TTF", {{u"Arial", u"Arial Other", false}});
    // Other software's value for a file of the same stem.
    f.registry->addForeignValue("Arial Other (TrueType)", elsewhere);
    std::string error;
    ASSERT_TRUE(f.engine->activateFont(path, error));
    ASSERT_TRUE(f.engine->activateFont(path, error));
    // A third load that comes from outside activateFont. Deactivation must remove this one too:
    // two activations plus this make 3, and afterwards the count is 0.
    ASSERT_TRUE(f.engine->ensureFontLoaded(path));
    ASSERT_EQ(f.table->loadCount(path), 3);
    // Loaded directly in the table, without the engine, as another program's load would be.
    ASSERT_TRUE(f.table->load(elsewhere));

    std::string deactivated;
    f.engine->setDeactivationCallback([&](const std::string& p) { deactivated = p; });
    ASSERT_TRUE(f.engine->deactivateFont(path, error));
    EXPECT_EQ(f.table->loadCount(path), 0);
    EXPECT_FALSE(f.engine->isFontActive(path));
    EXPECT_TRUE(registryNamesFor(*f.registry, path).empty());
    // Same stem is not the same file: its value and its load stay.
    EXPECT_EQ(registryNamesFor(*f.registry, elsewhere), std::vector<std::string>{"Arial Other (TrueType)"});
    EXPECT_EQ(f.table->loadCount(elsewhere), 1);
    EXPECT_EQ(f.registry->values().size(), 1u);
    EXPECT_EQ(deactivated, path);
    // The hook that clears system flags runs once for the one deactivation, with the same path the
    // callback receives.
    EXPECT_EQ(f.clearedFlags, std::vector<std::string>{path});
    EXPECT_TRUE(f.engine->persistedPathsSnapshot().empty());
}

TEST(FontActivatorDeactivate, KeepsAValueOfTheSameNameThatNamesAnotherFile)
{
    FakeEngine f;
    const std::string first = f.font("v1/Foo.ttf", {{u"Foo", u"Foo", false}});
    const std::string second = f.font("v2/Foo.ttf", {{u"Foo", u"Foo", false}});
    std::string error;
    ASSERT_TRUE(f.engine->activateFont(first, error));
    ASSERT_TRUE(f.engine->activateFont(second, error));  // the value now names the second file
    // The engine still remembers this name for the first file, but the value's data now names the
    // second. Removing it by name alone would take the second font's value away.
    ASSERT_TRUE(f.engine->deactivateFont(first, error));
    // Stops the test if the value is gone, since the next line dereferences it.
    ASSERT_TRUE(f.registry->value("Foo (TrueType)"));
    EXPECT_EQ(f.registry->value("Foo (TrueType)")->data, second);
}

TEST(FontActivatorDeactivate, NeverDeletesTheUsersFontFile)
{
    FakeEngine f;
    // A font the user installed for themselves.
    const fs::path userFont = f.home / "home/.local/share/fonts/Mine.ttf";
    writeTextFile(userFont, "font");
    // This file lies outside the folder font() writes to, so the file and its face are both set up
    // by hand.
    f.faces->set(userFont.string(), {{u"Mine", u"Mine", false}});
    std::string error;
    ASSERT_TRUE(f.engine->activateFont(userFont.string(), error));
    ASSERT_TRUE(f.engine->deactivateFont(userFont.string(), error));
    EXPECT_TRUE(fs::exists(userFont));
    EXPECT_FALSE(f.engine->isFontActive(userFont.string()));
}

TEST(FontActivatorDeactivate, RefusesSystemFontsButNotShortcuts)
{
    struct Case {
        const char* name;
        std::string relative;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"windows font folder", "mnt/c/Windows/Fonts/arial.ttf", true},
        {"shortcut in the windows font folder", "mnt/c/Windows/Fonts/arial.lnk", false},
        {"system font folder", "sys/fonts/A.ttf", true},
        {"protected file", "Protected.ttf", true},
        {"ordinary file that is not active", "Plain.ttf", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine f;
        // The folder and the protected file are set for every case; only a case whose own path
        // falls under them is affected.
        f.osManagedFolders.push_back((f.home / "fonts/sys/fonts").string());
        const std::string path = f.font(c.relative);
        f.protectedFiles.push_back((f.home / "fonts/Protected.ttf").string());
        std::string error;
        EXPECT_EQ(f.engine->deactivateFont(path, error), !c.refused);
        // Where deactivation is allowed, the error stays empty even though nothing was active. The
        // shortcut is let through by its .lnk ending, while arial.ttf in the same folder is
        // refused.
        EXPECT_EQ(error, c.refused ? kProtected : "");
    }
}

TEST(FontActivatorDeactivate, AllLeavesOtherSoftwaresValuesAndCallsBack)
{
    FakeEngine f;
    const std::string a = f.font("A.ttf", {{u"A", u"A", false}});
    const std::string b = f.font("B.otf", {{u"B", u"B", true}});
    const std::string foreign = f.font("Foreign.ttf", {{u"F", u"F", false}});
    f.registry->addForeignValue("F (TrueType)", foreign);
    std::string error;
    ASSERT_TRUE(f.engine->activateFont(a, error));
    ASSERT_TRUE(f.engine->activateFont(b, error));
    // Checked beforehand, so that its absence after deactivateAll shows a removal and not a file
    // that was never written.
    ASSERT_TRUE(fs::exists(f.dataDir() / "gdi_session.json"));
    std::vector<std::string> calls;
    f.engine->setDeactivationCallback([&](const std::string& p) { calls.push_back(p); });

    f.engine->deactivateAll();
    EXPECT_EQ(f.table->loadCount(a), 0);
    EXPECT_EQ(f.table->loadCount(b), 0);
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(f.registry->values().size(), 1u);
    EXPECT_EQ(f.registry->values()[0].data, foreign);
    EXPECT_FALSE(fs::exists(f.dataDir() / "gdi_session.json"));
    // The two state files end differently: the session file is deleted, while the list of active
    // fonts stays, as an empty array.
    EXPECT_EQ(readTextFile(f.dataDir() / "active_fonts.json"), "[]");
    // One call with an empty string stands for all the fonts, instead of one call for each path.
    EXPECT_EQ(calls, std::vector<std::string>{""});
    EXPECT_TRUE(waitUntil([&] { return f.notifier->count() == 1; }));
}

TEST(FontActivatorRegistrySync, AdoptsExistingFilesWithFamilyAndStem)
{
    FakeEngine f;
    const std::string b = f.font("D/B.otf");
    f.osManagedFolders.push_back((f.home / "fonts/sys").string());
    const std::string system = f.font("sys/S.ttf");
    // Of these four values only this one is adopted. The others are passed over: a bare file name
    // without a folder, a file that does not exist, and a file in a system folder.
    f.registry->addForeignValue("B Bold (OpenType)", b);
    f.registry->addForeignValue("Bare (TrueType)", "Bare.ttf");
    f.registry->addForeignValue("Gone (TrueType)", (f.home / "gone.ttf").string());
    f.registry->addForeignValue("System (TrueType)", system);
    f.engine->syncFromUserRegistry();
    EXPECT_EQ(f.engine->activeKeysSnapshot(), std::unordered_set<std::string>{b});
    // The family is taken from the value's name without its kind and in lower case: "B Bold
    // (OpenType)" gives "b bold". The stem comes from the file name.
    EXPECT_EQ(f.engine->getActiveFamilyNames(), std::unordered_set<std::string>{"b bold"});
    EXPECT_EQ(f.engine->getActiveFileStems(), std::unordered_set<std::string>{"b"});
}

// The program's engine is made on the platform's services alone and joined
// to the program afterwards: what it was linked to is what it uses.
TEST(FontActivatorLinks, AnEngineLinkedAfterItWasMadeAnnouncesAndProtectsThroughItsLinks)
{
    FakeEngine f;
    // The broadcaster, the protection rule and the flag hook are left unset, so the engine starts
    // out announcing and protecting nothing.
    Kernova::ActivationServices platform;
    platform.sessionTable = f.table;
    platform.registry = f.registry;
    platform.faces = f.faces;
    FontActivator engine(platform);
    const std::string kept = f.font("Kept.ttf");
    const std::string other = f.font("Other.ttf");
    std::string error;
    ASSERT_TRUE(engine.activateFont(kept, error)) << error;
    ASSERT_TRUE(engine.deactivateFont(kept, error)) << "unlinked, nothing is protected: " << error;

    std::vector<std::string> cleared;
    Kernova::ActivationLinks links;
    links.broadcaster = f.broadcaster.get();
    links.isProtectedFile = [&kept](const std::string& path) { return path == kept; };
    links.clearSystemFlags = [&cleared](const std::string& path) { cleared.push_back(path); };
    engine.link(links);

    // The same font was activated and deactivated freely above; only the link has changed since.
    EXPECT_FALSE(engine.activateFont(kept, error));
    EXPECT_EQ(error, kSystemRefusal);
    error.clear();
    ASSERT_TRUE(engine.activateFont(other, error)) << error;
    ASSERT_TRUE(engine.deactivateFont(other, error)) << error;
    // Holds the second font alone, because the first one was deactivated before the hook was
    // linked.
    EXPECT_EQ(cleared, std::vector<std::string>({other}));
    EXPECT_TRUE(waitUntil([&] { return f.notifier->count() > 0; }))
        << "the linked broadcaster announces the changes";

    // Linked to nothing again, the engine tells nobody.
    engine.link({});
    // Sends what is still pending from the linked time, so that the number read next is a settled
    // baseline.
    f.broadcaster->forceFlush();
    const int announced = f.notifier->count();
    // Works again because the protection rule went away with the other links.
    ASSERT_TRUE(engine.activateFont(kept, error)) << error;
    ASSERT_TRUE(engine.deactivateFont(kept, error)) << error;
    // A notice requested by mistake could still be pending; flushing makes it show in the count.
    f.broadcaster->forceFlush();
    EXPECT_EQ(f.notifier->count(), announced);
    EXPECT_EQ(cleared.size(), 1u);
}
