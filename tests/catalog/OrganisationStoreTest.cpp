// The organisation store: config.json reading and writing, collections,
// favourites, path equality, the program's own folders, and writing safety.
#include "library/organisation/CollectionStore.h"
#include "platform/PathKey.h"
#include "tests/support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Kernova::Test::makeTempDir;
using Kernova::Test::readTextFile;
using Kernova::Test::writeTextFile;

namespace {

// Checks the organisation store from both sides: config.json is written by hand and loaded, or the
// store is changed and the file read back. Changes are made in memory and written later, so tests
// call flush or save before they look at the file or at completedWrites. Helpers cut records down
// to ids or names and parse the file, while the layout and number checks read its raw text,
// because parsing would hide both. Backup tests pass a capture from one store to another, and the
// last test reads what a killed child process left behind.
std::vector<std::string> ids(const std::vector<CollectionRecord>& list)
{
    std::vector<std::string> out;
    for (const auto& r : list)
        out.push_back(r.id);
    return out;
}

std::vector<std::string> names(const std::vector<CollectionRecord>& list)
{
    std::vector<std::string> out;
    for (const auto& r : list)
        out.push_back(r.name);
    return out;
}

// A text that does not parse, or whose root is not an object, gives an empty object, so a caller
// then sees missing keys instead of an error.
QJsonObject readJson(const fs::path& file)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(readTextFile(file))).object();
}

// The keys of every object in `text`, in the order they appear, per depth.
QStringList keysAtIndent(const QString& text, int spaces)
{
    QStringList keys;
    // Indentation stands in for depth. With 4 spaces the pattern wants a quote as the fifth
    // character of a line, so deeper lines, which have another space there, do not match. The
    // multiline option lets ^ match at every line start and not only at the start of the text.
    const QRegularExpression re(QStringLiteral("^ {%1}\"([^\"]+)\": ").arg(spaces), QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(text); it.hasNext();)
        keys << it.next().captured(1);
    return keys;
}

TEST(OrganisationStore, FirstStartListsTheDefaultsAndWritesNothingUntilAChange)
{
    const fs::path dir = makeTempDir("first");
    CollectionStore store(dir);
    // With no file to read, load returns false and still lists the defaults, so false alone does
    // not mean that something is broken.
    EXPECT_FALSE(store.load());
    EXPECT_EQ(ids(store.getCollections()), (std::vector<std::string>{"col_brand", "col_retro", "col_callig"}));
    EXPECT_TRUE(store.getWatchedFolders().empty());
    EXPECT_TRUE(store.getFavorites().empty());
    // A flush with nothing pending must not create the file.
    store.flush();
    EXPECT_FALSE(fs::exists(dir / "config.json"));
    EXPECT_EQ(store.completedWrites(), 0u);

    store.setFavorite("/fonts/a.ttf", true);
    store.flush();
    const QJsonObject saved = readJson(dir / "config.json");
    // One changed favourite writes the whole state, so the three defaults reach the file here for
    // the first time.
    EXPECT_EQ(saved["collections"].toArray().size(), 3);
    EXPECT_EQ(saved["favorites"].toArray(), QJsonArray({"/fonts/a.ttf"}));
}

TEST(OrganisationStore, SavedFileHasSortedKeysFourSpaceIndentAndBothFolderLists)
{
    const fs::path dir = makeTempDir("layout");
    CollectionStore store(dir);
    (void)store.load();
    store.addWatchedFolder("/home/u/Fonts");
    store.addWatchedFolder("/srv/Schriften/Ünïcode");
    store.createSubCollection("Child", "col_brand", "");
    store.setFamilyFavorite("Open Sans", {"/f/OpenSans.ttf"}, true);
    store.flush();

    const std::string bytes = readTextFile(dir / "config.json");
    const QString text = QString::fromStdString(bytes);
    EXPECT_EQ(keysAtIndent(text, 4), (QStringList{"collections", "favoriteFamilies", "favorites", "settings",
                                                  "syncedFolders", "watchedFolders", "windowPlacement"}));
    // Collection objects sit at 12 spaces; settings and placement at 8.
    const QStringList collectionKeys = keysAtIndent(text, 12);
    // Each collection is written with 13 keys, so the first 13 found at this depth belong to the
    // first collection.
    const QStringList oneCollection = collectionKeys.mid(0, 13);
    QStringList sorted = oneCollection;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(oneCollection, sorted);
    EXPECT_EQ(oneCollection.size(), 13);
    QStringList nested = keysAtIndent(text, 8);
    // 19 settings keys come first and then 5 placement keys, because "settings" sorts before
    // "windowPlacement". Each group is sorted within itself only, hence the two separate checks
    // below.
    EXPECT_EQ(nested.size(), 19 + 5);
    EXPECT_TRUE(std::is_sorted(nested.begin(), nested.begin() + 19));
    EXPECT_TRUE(std::is_sorted(nested.begin() + 19, nested.end()));
    EXPECT_NE(bytes.back(), '\n');
    EXPECT_NE(bytes.find("Ünïcode"), std::string::npos) << "non-ASCII text is written as UTF-8";

    const QJsonObject root = readJson(dir / "config.json");
    // The folder list is written twice, under both names, and the two copies must not drift apart.
    EXPECT_EQ(root["watchedFolders"], root["syncedFolders"]);
    EXPECT_EQ(root["syncedFolders"].toArray().size(), 2);
    // Family names are stored in lower case, which is what lets later lookups ignore case.
    EXPECT_EQ(root["favoriteFamilies"].toArray(), QJsonArray({"open sans"}));
    // Child comes fourth, after the three defaults. Having no rules, it is still written with an
    // empty object, not with null or a missing key.
    EXPECT_EQ(root["collections"].toArray()[3].toObject()["rules"], QJsonObject());
}

// One text for config.json and what a load makes of it. Where rewritten is false, the test also
// expects the file to keep exactly these bytes.
struct LoadCase {
    const char* name;
    std::string file;
    bool result;
    std::vector<std::string> collections;  // names after the load
    std::vector<std::string> folders;
    bool rewritten;  // the load itself scheduled a write
};

TEST(OrganisationStore, LoadReadsWhatItCanAndStopsAtAWrongType)
{
    // The third entry has text where a boolean belongs. The load stops there: the first two
    // collections stay, and the fourth is not reached although it is valid.
    const std::string third =
        R"({"collections":[{"id":"a","name":"One"},{"id":"b","name":"Two"},{"id":"c","name":"Three","isActive":"yes"},)"
        R"({"id":"d","name":"Four"}],"windowPlacement":{"x":5},"settings":{"appTheme":"dark"}})";
    // In the duplicates case the second "a" goes for its id and "ONE" for matching "One" at the
    // top level, whatever the case. "one" stays because its parent is "a", and the entry with an
    // empty name is dropped. That leaves two of five. In the last case the trailing slash makes no
    // new folder and the empty entry is dropped.
    const std::vector<LoadCase> cases = {
        {"empty object gives the defaults",
         "{}",
         true,
         {"Branding Fonts", "Vintage & Retro", "Handwritten & Calligraphy"},
         {},
         false},
        {"zero-length file", "", false, {}, {}, false},
        {"not JSON", "{\"collections\": [", false, {}, {}, false},
        {"wrong type in the third collection", third, false, {"One", "Two"}, {}, false},
        {"duplicate id and duplicate name under one parent",
         R"({"collections":[{"id":"a","name":"One"},{"id":"a","name":"Other"},{"id":"b","name":"ONE"},)"
         R"({"id":"c","name":"one","parentId":"a"},{"id":"e","name":""}]})",
         true,
         {"One", "one"},
         {},
         true},
        {"synced folders win even when empty",
         R"({"collections":[{"name":"X"}],"syncedFolders":[],"watchedFolders":["/w"]})",
         true,
         {"X"},
         {},
         false},
        {"watched folders read when synced folders are missing; same folder once",
         R"({"collections":[{"name":"X"}],"watchedFolders":["/w/Fonts","/w/Fonts/","","/w/fonts"]})",
         true,
         {"X"},
         Kernova::Platform::fileSystemFoldsCase() ? std::vector<std::string>{"/w/Fonts"}
                                                  : std::vector<std::string>{"/w/Fonts", "/w/fonts"},
         false},
    };
    for (const auto& c : cases) {
        const fs::path dir = makeTempDir("load");
        writeTextFile(dir / "config.json", c.file);
        CollectionStore store(dir);
        EXPECT_EQ(store.load(), c.result) << c.name;
        EXPECT_EQ(names(store.getCollections()), c.collections) << c.name;
        EXPECT_EQ(store.getWatchedFolders(), c.folders) << c.name;
        store.flush();
        // Only a load that dropped collections schedules a write, since what it holds then differs
        // from the file. A failed load must schedule none, or it would replace the user's file
        // with the part that was read.
        EXPECT_EQ(store.completedWrites(), c.rewritten ? 1u : 0u) << c.name;
        if (c.rewritten)
            EXPECT_EQ(readJson(dir / "config.json")["collections"].toArray().size(),
                      static_cast<qsizetype>(c.collections.size()))
                << c.name;
        else
            EXPECT_EQ(readTextFile(dir / "config.json"), c.file) << c.name << ": the file is untouched";
    }
}

TEST(OrganisationStore, WrongTypeLeavesPlacementAndSettingsAsTheyWere)
{
    const fs::path dir = makeTempDir("wrongtype");
    writeTextFile(dir / "config.json", R"({"collections":[{"name":"A"}],"settings":{"appTheme":"dark"}})");
    CollectionStore store(dir);
    ASSERT_TRUE(store.load());
    // The second load runs on this same store, so the theme read here is the value that must
    // survive it.
    ASSERT_EQ(store.getSettings().appTheme, "dark");
    writeTextFile(dir / "config.json",
                  R"({"collections":[{"name":"A"},{"name":"B"},{"name":"C","fonts":[1]}],"settings":{"appTheme":"x"}})");
    EXPECT_FALSE(store.load());
    // The collections are replaced by those read before the bad entry, A and B, while the settings
    // keep the values of the first load: neither the new "x" nor the default.
    EXPECT_EQ(names(store.getCollections()), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(store.getSettings().appTheme, "dark");
}

TEST(OrganisationStore, AnUnreadableFileIsKeptAsideAndLogged)
{
    const fs::path dir = makeTempDir("broken");
    const std::string garbage = "{\"favorites\": [\"/a.ttf\", ";
    writeTextFile(dir / "config.json", garbage);
    CollectionStore store(dir);
    EXPECT_FALSE(store.load());
    EXPECT_FALSE(store.load());  // a second load keeps no second copy
    std::vector<fs::path> aside;
    // rfind with position 0 can match only at the start of the name, so this is a prefix test;
    // what follows the prefix is left open.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("config.json.broken-", 0) == 0)
            aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readTextFile(aside[0]), garbage);

    // A change then replaces config.json, and the copy stays.
    store.setFavorite("/b.ttf", true);
    store.flush();
    // Only the new favourite is listed: nothing was taken from the half-written list in the broken
    // file.
    EXPECT_EQ(readJson(dir / "config.json")["favorites"].toArray(), QJsonArray({"/b.ttf"}));
    EXPECT_EQ(readTextFile(aside[0]), garbage);
}

// A document whose known members have the wrong type is kept aside like one
// that does not parse, so the first change cannot write over it.
TEST(OrganisationStore, KnownMembersOfTheWrongTypeKeepTheDocumentAside)
{
    // Most of these parse as JSON, so a parse check alone would let them through, and the members
    // that could not be read would be lost at the next write.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"root array", R"([{"name":"One"}])"},
        {"collections as an object", R"({"collections":{"name":"One"}})"},
        {"collections as a string", R"({"collections":"One"})"},
        {"fonts as a string", R"({"collections":[{"name":"One","fonts":"/a.ttf"}]})"},
        {"settings as an array", R"({"collections":[{"name":"One"}],"settings":[1]})"},
        {"synced folders as an object", R"({"syncedFolders":{"a":"/w"}})"},
        {"favourites as a string", R"({"favorites":"/a.ttf"})"},
        {"byte-order mark", "\xEF\xBB\xBF{\"collections\":[{\"name\":\"One\"}]}"},
    };
    for (const auto& [name, bytes] : cases) {
        const fs::path dir = makeTempDir("members");
        writeTextFile(dir / "config.json", bytes);
        CollectionStore store(dir);
        EXPECT_FALSE(store.load()) << name;
        std::vector<fs::path> aside;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("config.json.broken-", 0) == 0)
                aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u) << name;
        // This change makes the flush replace config.json, after which the copy is the only place
        // that still holds the original bytes. It must therefore exist before any change, which
        // the assertion above checks.
        store.createCollection("New", "folder", "#000000");
        store.flush();
        EXPECT_EQ(readTextFile(aside[0]), bytes) << name << ": the user's document is kept whole";
    }
}

// config.json as a link to a file elsewhere: the save replaces the link with
// a regular file in the data folder and leaves the old target as it was.
TEST(OrganisationStore, ASaveNeverWritesThroughALink)
{
    const fs::path dir = makeTempDir("linked");
    const fs::path elsewhere = makeTempDir("elsewhere") / "theirs.json";
    const std::string theirs = R"({"collections":[{"id":"a","name":"Theirs"}]})";
    writeTextFile(elsewhere, theirs);
    fs::create_symlink(elsewhere, dir / "config.json");
    CollectionStore store(dir);
    // Reading does follow the link, so the store starts out with the collection of the other file.
    ASSERT_TRUE(store.load());
    store.createCollection("Ours", "folder", "#000000");
    store.flush();
    // A save that opened config.json in place would write through the link into theirs.json. The
    // checks together require a new file put in the place of the link, with the target left alone.
    EXPECT_FALSE(fs::is_symlink(dir / "config.json"));
    EXPECT_TRUE(fs::is_regular_file(dir / "config.json"));
    EXPECT_EQ(readTextFile(elsewhere), theirs) << "the link's target is untouched";
    EXPECT_NE(readTextFile(dir / "config.json").find("Ours"), std::string::npos);
}

// Pseudo-file systems are never watched; the root folder only when the user
// picks it, not from a state file or a backup.
TEST(OrganisationStore, PseudoFileSystemsAreNeverWatchedFolders)
{
    const fs::path dir = makeTempDir("pseudo");
    const fs::path real = makeTempDir("real-fonts");
    // Seven entries, of which one is a real folder. They cover the mount points themselves,
    // folders below them, a trailing slash and the root.
    writeTextFile(dir / "config.json", R"({"syncedFolders":["/proc","/sys/kernel","/dev","/","/proc/self/","/dev/shm",")"
                                           + real.string() + R"("]})");
    CollectionStore store(dir);
    (void)store.load();
    EXPECT_EQ(store.getWatchedFolders(), std::vector<std::string>{real.string()});
    store.addWatchedFolder("/proc/1");
    store.addWatchedFolder("/sys");
    EXPECT_EQ(store.getWatchedFolders(), std::vector<std::string>{real.string()});
    store.addWatchedFolder("/");
    EXPECT_EQ(store.getWatchedFolders(), (std::vector<std::string>{real.string(), "/"})) << "the user's own choice";
    // A restore replaces the whole list. The "/" that was added by hand goes with the old list,
    // and the "/" in the backup is not accepted in its place.
    ASSERT_TRUE(store.restoreFromBackup("", "", R"(["/proc","/",")" + real.string() + R"("])", ""));
    EXPECT_EQ(store.getWatchedFolders(), std::vector<std::string>{real.string()});
}

// A custom vault folder is used only when it is absolute and on real storage,
// and nothing is created until a caller asks for the folder to use it.
TEST(OrganisationStore, CustomVaultFoldersAreAbsoluteRealAndMadeOnlyWhenUsed)
{
    const fs::path dir = makeTempDir("vault-custom");
    const fs::path outside = makeTempDir("vault-outside");
    // Three settings for three outcomes: an absolute folder that does not exist yet, a relative
    // path, and a path on a pseudo-file system.
    writeTextFile(dir / "config.json", R"({"settings":{"customQuarantineDir":")" + (outside / "q").string()
                                           + R"(","customDuplicatesDir":"relative-dups","customReportsDir":"/proc/self"}})");
    CollectionStore store(dir);
    ASSERT_TRUE(store.load());
    // The lookups have to come before the directory getters below, because a getter creates its
    // folder and the checks that nothing exists would then fail.
    EXPECT_FALSE(store.isInternalStoragePath((outside / "elsewhere.ttf").string()));
    EXPECT_TRUE(store.isInternalStoragePath((outside / "q" / "a.ttf").string()));
    EXPECT_FALSE(fs::exists(outside / "q")) << "looking a path up creates nothing";
    EXPECT_FALSE(fs::exists(dir / "Quarantine"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative-dups"));

    EXPECT_EQ(fs::path(store.getQuarantineDirectory()), outside / "q");
    EXPECT_TRUE(fs::is_directory(outside / "q")) << "made when used";
    // A custom folder that cannot be used is no error: the getter falls back to the default folder
    // inside the data folder.
    EXPECT_EQ(fs::path(store.getDuplicatesDirectory()), dir / "Duplicates_Backup") << "a relative folder is not used";
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative-dups"));
    EXPECT_EQ(fs::path(store.getReportsDirectory()), dir / "Reports") << "/proc is not storage";
}

TEST(OrganisationStore, RulesAndSettingsRoundTrip)
{
    const fs::path dir = makeTempDir("rules");
    writeTextFile(dir / "config.json",
                  R"({"collections":[{"name":"Obj","rules":{"b":1,"a":[true],"w":3.14}},{"name":"None"}],)"
                  R"("settings":{"defaultPreviewSize":48},"windowPlacement":{"width":900}})");
    CollectionStore store(dir);
    ASSERT_TRUE(store.load());
    const auto list = store.getCollections();
    ASSERT_EQ(list.size(), 2u);
    // Rules are kept as compact text with their keys in ascending order: b, a, w in the file
    // become a, b, w here.
    EXPECT_EQ(list[0].rules, R"({"a":[true],"b":1,"w":3.14})");
    // What the file leaves out is filled with defaults, here the folder icon and below the light
    // theme, next to the preview size that was given.
    EXPECT_EQ(list[0].icon, "folder");
    EXPECT_EQ(store.getSettings().defaultPreviewSize, 48);
    EXPECT_EQ(store.getSettings().appTheme, "light");
    // save writes before it returns, so no flush is needed before the file is read.
    ASSERT_TRUE(store.save());
    const std::string text = readTextFile(dir / "config.json");
    // The digits are looked up in the raw text, because 3.14 and 3.1400000000000001 parse to the
    // same double and a JSON comparison could not tell them apart.
    EXPECT_NE(text.find("3.14"), std::string::npos);
    EXPECT_EQ(text.find("3.1400000000000001"), std::string::npos) << "no number changes its digits";
    const QJsonArray saved = readJson(dir / "config.json")["collections"].toArray();
    EXPECT_EQ(saved[0].toObject()["rules"].toObject()["b"].toInt(), 1);
    EXPECT_EQ(saved[1].toObject()["rules"], QJsonObject());
    EXPECT_EQ(readJson(dir / "config.json")["windowPlacement"].toObject()["width"].toInt(), 900);
}

// Smart rules keep every value as written through a load, a save and a
// load again, and through the database backup's copy of the collections
// (their keys in ascending order, as in every object of the file): Qt's
// reader and writer once turned 1.0 into 1, long integers into doubles and
// -0.0 into 0.
TEST(OrganisationStore, RulesKeepEveryNumberAsWritten)
{
    struct Case {
        const char* name;
        const char* rules;  // as written in config.json
        const char* kept;   // as kept, and written back
    };
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; through a double
    // it would come back as 9007199254740992. The 30-digit number does not fit 64 bits either.
    // Spaces between tokens go and object keys are sorted, but arrays keep their order and numbers
    // their spelling, so 7.5E2 stays 7.5E2.
    const Case cases[] = {
        {"a whole float", R"({"min": 1.0})", R"({"min":1.0})"},
        {"a decimal", R"({"w":3.14})", R"({"w":3.14})"},
        {"a large exponent", R"({"w":1e300})", R"({"w":1e300})"},
        {"negative zero", R"({"w":-0.0})", R"({"w":-0.0})"},
        {"an integer past a double's digits", R"({"id":9007199254740993})", R"({"id":9007199254740993})"},
        {"an integer past 64 bits", R"({"id":123456789012345678901234567890})", R"({"id":123456789012345678901234567890})"},
        {"nested", R"({"match":"all","rules":[{"field":"weight","between":[400.0,7.5E2]},{"any":[{"x":-0.0},true,null]}]})",
         R"({"match":"all","rules":[{"between":[400.0,7.5E2],"field":"weight"},{"any":[{"x":-0.0},true,null]}]})"},
        {"a string holding an object", R"("{\"min\": 2.50}")", R"({"min":2.50})"},
        {"text that reads like the writer's slots", R"({"name":"kernova-rules-0-0"})", R"({"name":"kernova-rules-0-0"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = makeTempDir("verbatim");
        writeTextFile(dir / "config.json", std::string(R"({"collections":[{"name":"Plain"},{"name":"Smart","isSmart":true,"rules":)")
                                               + c.rules + "}]}");
        {
            // The inner scope ends the first store before the file is read, so the second store
            // can learn the rules from the file alone.
            CollectionStore store(dir);
            ASSERT_TRUE(store.load());
            ASSERT_EQ(store.getCollections().size(), 2u);
            EXPECT_EQ(store.getCollections()[1].rules, c.kept);
            // A collection without rules holds an empty string in memory, although the file gets
            // an empty object for it.
            EXPECT_EQ(store.getCollections()[0].rules, "");
            ASSERT_TRUE(store.save());
        }
        const std::string saved = readTextFile(dir / "config.json");
        // The raw text is searched, since reading the number back through Qt could change it and
        // hide the difference this test is about.
        EXPECT_NE(saved.find(std::string("\"rules\": ") + c.kept), std::string::npos) << saved;
        ASSERT_FALSE(readJson(dir / "config.json").isEmpty()) << "the file stays JSON: " << saved;
        EXPECT_EQ(readJson(dir / "config.json")["collections"].toArray()[0].toObject()["rules"], QJsonObject());

        CollectionStore again(dir);
        ASSERT_TRUE(again.load());
        EXPECT_EQ(again.getCollections()[1].rules, c.kept);
        std::string collections, favorites, folders, settings;
        again.captureBackup(collections, favorites, folders, settings);
        // The backup text has no space after the colon, while config.json has one, so the two
        // searches differ by that space.
        EXPECT_NE(collections.find(std::string("\"rules\":") + c.kept), std::string::npos) << collections;
        const fs::path other = makeTempDir("verbatim-restored");
        CollectionStore restored(other);
        ASSERT_TRUE(restored.restoreFromBackup(collections, favorites, folders, settings));
        ASSERT_EQ(restored.getCollections().size(), 2u);
        EXPECT_EQ(restored.getCollections()[1].rules, c.kept);
    }
}

// Smart rules are an object, or a string that holds one; anything else loads
// as empty rules, and the file as it was is kept aside before it is written.
TEST(OrganisationStore, RulesThatAreNotAnObjectLoadEmptyAndTheFileIsKeptAside)
{
    struct Case {
        const char* name;
        const char* rules;     // JSON text of the value
        const char* loaded;    // the rules kept
        bool keptAside;
    };
    // Null counts as having no rules and not as a wrong value, so it loads empty without a copy
    // being kept. The other values that load empty would be lost at the next write, which is why
    // their file is kept aside.
    const Case cases[] = {
        {"an object", R"({"match":"all"})", R"({"match":"all"})", false},
        {"a string holding an object", R"("{\"match\":\"any\",\"min\":2.5}")", R"({"match":"any","min":2.5})", false},
        {"null", "null", "", false},
        {"a string holding no JSON", R"("{not json")", "", true},
        {"a string holding an array", R"("[1,2]")", "", true},
        {"a number", "3.14", "", true},
        {"an array", "[1]", "", true},
        {"true", "true", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = makeTempDir("badrules");
        const std::string original =
            std::string(R"({"collections":[{"name":"Smart","isSmart":true,"rules":)") + c.rules + "}]}";
        writeTextFile(dir / "config.json", original);
        CollectionStore store(dir);
        // Bad rules do not stop the load: the collection is still listed and the result stays
        // true, unlike a wrong type in a member such as fonts.
        ASSERT_TRUE(store.load());
        ASSERT_EQ(store.getCollections().size(), 1u);
        EXPECT_EQ(store.getCollections()[0].rules, c.loaded);
        int aside = 0;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("config.json.broken-", 0) == 0) {
                ++aside;
                // The copy must hold the bytes as they were, not the store's rewritten form with
                // the rules already emptied.
                EXPECT_EQ(readTextFile(e.path()), original);
            }
        EXPECT_EQ(aside, c.keptAside ? 1 : 0);
    }
}

TEST(OrganisationStore, PathsEqualFollowsThePlatformPathKey)
{
    const bool folds = Kernova::Platform::fileSystemFoldsCase();
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // An empty path equals nothing, not even another empty path. A file in the GoogleFontsCache
    // folder equals the fonts.gstatic.com address with the same file name, whereas two ordinary
    // folders holding the same file name stay different. Case and backslashes matter unless the
    // platform folds case.
    const std::vector<Case> cases = {
        {"/fonts/A.ttf", "/fonts/A.ttf", true},
        {"/fonts/dir/", "/fonts/dir", true},
        {"/fonts//", "/fonts", true},
        {"/fonts/A.ttf", "/fonts/a.ttf", folds},
        {"C:\\Fonts\\a.ttf", "C:/Fonts/a.ttf", folds},
        {"", "", false},
        {"", "/fonts/a.ttf", false},
        {"/home/u/.cache/GoogleFontsCache/Roboto-Regular.ttf",
         "https://fonts.gstatic.com/s/roboto/v30/Roboto-Regular.ttf", true},
        {"/a/Roboto-Regular.ttf", "/b/Roboto-Regular.ttf", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pathsEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        // Each pair is listed in one order only, so it is also compared the other way round to
        // show that the result does not depend on the order.
        EXPECT_EQ(pathsEqual(c.b, c.a), c.equal) << c.b << " vs " << c.a;
    }
}

TEST(OrganisationStore, CollectionIdsAreUniqueWithinOneTick)
{
    CollectionStore store(makeTempDir("ids"));
    (void)store.load();
    // The loop is fast enough for many ids to fall into one clock tick. It alternates between the
    // two ways to create a collection, so their ids must not clash with each other either.
    for (int i = 0; i < 40; ++i) {
        store.createCollection("Top " + std::to_string(i), "folder", "");
        store.createSubCollection("Sub " + std::to_string(i), "col_brand", "");
    }
    std::vector<std::string> all = ids(store.getCollections());
    // 3 defaults and 40 rounds of two collections: 3 + 80 = 83.
    EXPECT_EQ(all.size(), 83u);
    // Sorting puts equal ids next to each other, so adjacent_find sees a repeat wherever it was
    // created.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(OrganisationStore, CreatingAndDeletingCollections)
{
    CollectionStore store(makeTempDir("tree"));
    (void)store.load();
    store.createCollection("branding FONTS", "tag", "");  // same name, other case: refused
    EXPECT_EQ(store.getCollections().size(), 3u);
    store.createSubCollection("A", "col_brand", "#000000");
    // A new collection is appended, so the last record is the one just made; its generated id can
    // be had no other way here.
    const std::string a = store.getCollections().back().id;
    store.createSubCollection("B", a, "");
    const std::string b = store.getCollections().back().id;
    store.createSubCollection("a", "col_brand", "");  // same sibling name: hidden
    // 3 defaults, A and B. The second "a" is refused because it differs from its sibling A only in
    // case.
    EXPECT_EQ(store.getCollections().size(), 5u);
    // B was created with an empty colour and got the default one.
    EXPECT_EQ(store.findCollection(b)->color, "#ea580c");

    struct Case {
        const char* name;
        bool cascade;
        std::vector<std::string> left;
        std::string parentOfB;
    };
    // Cascading takes col_brand, A and B. Without it only the direct child moves: A becomes a
    // top-level collection and B stays under A, so the tree below the deleted collection keeps its
    // shape.
    const std::vector<Case> cases = {
        {"cascade", true, {"col_retro", "col_callig"}, ""},
        {"no cascade", false, {"col_retro", "col_callig", a, b}, a},
    };
    for (const auto& c : cases) {
        // Each case works on its own store. mergeCollection keeps the id it is given, so A and B
        // have the same ids here as in the first store and the expected lists can name them.
        CollectionStore copy(makeTempDir("tree-del"));
        (void)copy.load();
        (void)copy.mergeCollection(a, "A", "", "", "col_brand");
        (void)copy.mergeCollection(b, "B", "", "", a);
        copy.deleteCollection("col_brand", c.cascade);
        EXPECT_EQ(ids(copy.getCollections()), c.left) << c.name;
        if (!c.cascade) {
            EXPECT_EQ(copy.findCollection(a)->parentId, "") << c.name;
            EXPECT_EQ(copy.findCollection(b)->parentId, c.parentOfB) << c.name;
        }
    }

    // The id is unknown, but the name matches an existing collection when case is ignored, so the
    // id of that collection is returned and the caller must go on with it instead of its own.
    EXPECT_EQ(store.mergeCollection("nope", "VINTAGE & retro", "", "", ""), "col_retro");
    // An empty name cannot be merged; the empty id returned says so.
    EXPECT_EQ(store.mergeCollection("x", "", "", "", ""), "");
}

TEST(OrganisationStore, MembersUseLooseOrFullPathEquality)
{
    CollectionStore store(makeTempDir("members"));
    (void)store.load();
    store.addFontToCollection("col_brand", "/f/a.ttf");
    store.addFontToCollection("col_brand", "/f/a.ttf/");  // loose equality keeps the trailing slash
    EXPECT_EQ(store.findCollection("col_brand")->fonts.size(), 2u);
    // Adding several at once compares full paths: the trailing slash makes no second file, the
    // empty path is skipped and the repeated b.ttf counts once, so five entries add two.
    EXPECT_EQ(store.addFontsToCollection("col_retro", {"/f/a.ttf", "/f/a.ttf/", "", "/f/b.ttf", "/f/b.ttf"}), 2);
    // Removal compares full paths too, so a single path takes out both entries that the single
    // adds left behind.
    EXPECT_EQ(store.removeFontsFromCollection("col_brand", {"/f/a.ttf"}), 2);
    EXPECT_EQ(store.addFontsToCollection("missing", {"/f/a.ttf"}), 0);
}

TEST(OrganisationStore, FavouritesAndFamilies)
{
    CollectionStore store(makeTempDir("fav"));
    (void)store.load();
    store.setFavorites({"/f/1.ttf", "/f/2.ttf", "/f/3.ttf"}, true);
    store.toggleFavorite("/f/9.ttf");
    // Toggling an absent path twice leaves the list as it was.
    store.toggleFavorite("/f/9.ttf");
    EXPECT_EQ(store.getFavorites(), (std::vector<std::string>{"/f/1.ttf", "/f/2.ttf", "/f/3.ttf"}));
    // Switching a favourite off and on again appends it, so 2.ttf moves behind 3.ttf: the order is
    // that of the latest addition.
    store.toggleFavorite("/f/2.ttf");
    store.toggleFavorite("/f/2.ttf");
    EXPECT_EQ(store.getFavorites(), (std::vector<std::string>{"/f/1.ttf", "/f/3.ttf", "/f/2.ttf"}));
    EXPECT_TRUE(store.isFavorite("/f/3.ttf/"));

    store.setFamilyFavorite("Open Sans", {"/f/OpenSans-Regular.ttf", "/f/OpenSans-Bold.ttf"}, true);
    // The FAMILY: prefix makes the entry name a family, not a file. Once the family is cleared
    // below, nothing of it is left among the paths.
    store.setFavorite("FAMILY:open sans", true);
    EXPECT_TRUE(store.isFamilyFavorite("OPEN SANS"));
    // The family is found whatever the case of its name, and its files go whatever order they are
    // given in. The list is then back to what it was before the family was added.
    store.setFamilyFavorite("open SANS", {"/f/OpenSans-Bold.ttf", "/f/OpenSans-Regular.ttf"}, false);
    EXPECT_FALSE(store.isFamilyFavorite("Open Sans"));
    EXPECT_EQ(store.getFavorites(), (std::vector<std::string>{"/f/1.ttf", "/f/3.ttf", "/f/2.ttf"}));
}

TEST(OrganisationStore, ABurstOfFavouritesIsWrittenOnce)
{
    const fs::path dir = makeTempDir("burst");
    CollectionStore store(dir);
    (void)store.load();
    for (int i = 0; i < 5000; ++i)
        store.setFavorite("/fonts/f" + std::to_string(i) + ".ttf", true);
    store.flush();
    // The 5000 changes are merged: what is written is the final state, once, and not one file per
    // change.
    EXPECT_EQ(store.completedWrites(), 1u);
    EXPECT_EQ(readJson(dir / "config.json")["favorites"].toArray().size(), 5000);
}

TEST(OrganisationStore, VaultFoldersAndInternalPaths)
{
    const fs::path dir = makeTempDir("vault");
    CollectionStore store(dir);
    (void)store.load();
    for (const auto& [folder, name] : std::vector<std::pair<std::string, std::string>>{
             {store.getManagedFontsDirectory(), "ManagedFonts"},
             {store.getQuarantineDirectory(), "Quarantine"},
             {store.getReportsDirectory(), "Reports"},
             {store.getDuplicatesDirectory(), "Duplicates_Backup"}}) {
        // Asking for a folder is also what creates it, so the call in the table above has to come
        // before the is_directory check.
        EXPECT_EQ(fs::path(folder), dir / name);
        EXPECT_TRUE(fs::is_directory(folder)) << name;
    }

    const fs::path custom = makeTempDir("custom-quarantine");
    // Settings are read, changed and set back as a whole, so the other preferences keep their
    // values.
    ConfigSettings s = store.getSettings();
    s.customQuarantineDir = custom.string();
    store.setSettings(s);
    writeTextFile(dir / "afile", "x");
    store.setCustomDuplicatesDir((dir / "afile").string());  // a file: the default is used
    EXPECT_EQ(fs::path(store.getDuplicatesDirectory()), dir / "Duplicates_Backup");

    struct Case {
        std::string path;
        bool internal;
    };
    // Some paths are internal by name alone: the Duplicates_Backup folder and the .original.bak
    // ending count even under /data, outside this store. The folder whose name is the custom one
    // followed by "2" shares its leading text but not the whole component, so it is not internal.
    const std::vector<Case> cases = {
        {"/data/Duplicates_Backup/a.ttf", true},
        {"/data/fonts/a.ttf.original.bak", true},
        {(custom / "x.ttf").string(), true},
        {custom.string() + "2/x.ttf", false},
        {(dir / "Reports" / "r.json").string(), true},
        {"/data/fonts/a.ttf", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store.isInternalStoragePath(c.path), c.internal) << c.path;
}

TEST(OrganisationStore, RestoreFromBackup)
{
    const fs::path dir = makeTempDir("restore");
    CollectionStore store(dir);
    (void)store.load();
    // Gives the store a favourite, a family and a folder of its own, so that the restore has
    // something to replace.
    store.setFamilyFavorite("Family", {"/f/old.ttf"}, true);
    store.addWatchedFolder("/old");

    EXPECT_TRUE(store.restoreFromBackup(
        R"([{"id":"r1","name":"Restored","fontFilePaths":["/f/a.ttf"],"fonts":["/f/ignored.ttf"]},)"
        R"({"id":"r2","name":"Child","parentId":"r1","fonts":["/f/b.ttf"]}])",
        "[]", R"(["/new"])", R"({"defaultPreviewSize":20,"appTheme":"dark"})"));
    const auto list = store.getCollections();
    ASSERT_EQ(list.size(), 2u);
    // The first entry has both members, and fontFilePaths wins; the second has only fonts, which
    // is then read.
    EXPECT_EQ(list[0].fonts, (std::vector<std::string>{"/f/a.ttf"}));
    EXPECT_EQ(list[1].fonts, (std::vector<std::string>{"/f/b.ttf"}));
    EXPECT_EQ(list[1].parentId, "r1");
    // An empty array is a value and clears the list, and the families go with the paths. An empty
    // string, as passed further down, leaves its part alone.
    EXPECT_TRUE(store.getFavorites().empty());
    EXPECT_TRUE(store.getFavoriteFamilies().empty());
    EXPECT_EQ(store.getWatchedFolders(), (std::vector<std::string>{"/new"}));
    EXPECT_EQ(store.getSettings().defaultPreviewSize, 20);
    EXPECT_EQ(store.getSettings().appTheme, "dark") << "every preference of the backup is restored";
    // Read without a flush: the restore has written the file by the time it returns.
    EXPECT_EQ(readJson(dir / "config.json")["syncedFolders"].toArray(), QJsonArray({"/new"}));

    // A block that does not parse stops there; earlier blocks stay applied.
    EXPECT_FALSE(store.restoreFromBackup("", R"(["/f/x.ttf"])", "[not json", ""));
    // The empty collections block is skipped, the favourites are applied, and the folder block
    // fails to parse, so the folders keep "/new".
    EXPECT_EQ(store.getFavorites(), (std::vector<std::string>{"/f/x.ttf"}));
    EXPECT_EQ(store.getWatchedFolders(), (std::vector<std::string>{"/new"}));
    // A value of another kind leaves its block alone.
    EXPECT_TRUE(store.restoreFromBackup("{}", "", "", ""));
    // "{}" parses but is not an array. The call succeeds and both collections stay, where an empty
    // array would have been a list to restore.
    EXPECT_EQ(store.getCollections().size(), 2u);
}

// A capture restored into another store gives the same organisation: every
// collection field (smart rules, project data, activation history, nesting),
// the favourite paths and families, the folders and every preference. Only
// the account e-mail stays the receiving computer's.
TEST(OrganisationStore, ABackupRoundTripKeepsEverything)
{
    const fs::path from = makeTempDir("roundtrip-from");
    const fs::path folder = makeTempDir("roundtrip-folder");
    writeTextFile(from / "config.json", R"({
        "collections": [
            {"id": "c1", "name": "Smart", "icon": "bolt", "color": "#112233", "fonts": ["/f/a.ttf"],
             "isActive": true, "isSmart": true, "rules": {"match": "all", "rules": [{"field": "family"}]},
             "isProjectSet": true, "clientName": "ACME", "lastActivatedAt": 1700000000123,
             "activationCount": 7, "parentId": ""},
            {"id": "c2", "name": "Child", "icon": "folder", "color": "#445566", "fonts": ["/f/b.ttf", "/f/c.ttf"],
             "parentId": "c1"}],
        "favorites": ["/f/a.ttf", "/f/d.ttf"],
        "favoriteFamilies": ["dejavu sans", "inter"],
        "syncedFolders": [")" + folder.string() + R"("],
        "settings": {"customManagedDir": "/m", "formatAlternativeHandling": "prefer_otf",
                     "autoSyncAdobe": false, "defaultPreviewText": "Quiz", "defaultPreviewSize": 44,
                     "fontPreviewRenderMode": "glyph", "enablePreviewGradient": false,
                     "enableCardVirtualization": false, "appTheme": "dark",
                     "lastLoggedInUserEmail": "old@example.com"}})");
    CollectionStore source(from);
    ASSERT_TRUE(source.load());
    // Fields that the hand-written text leaves out are added by this save, so the file compared at
    // the end has the same members as the restored one.
    ASSERT_TRUE(source.save());  // the store's own form, to compare with
    std::string collections, favorites, folders, settings;
    source.captureBackup(collections, favorites, folders, settings);
    EXPECT_EQ(settings.find("old@example.com"), std::string::npos) << "the account e-mail is not in the backup";

    const fs::path to = makeTempDir("roundtrip-to");
    CollectionStore target(to);
    (void)target.load();
    // The target gets an address of its own before the restore, so the result can tell a kept
    // address from one that was cleared or overwritten.
    ConfigSettings own = target.getSettings();
    own.lastLoggedInUserEmail = "new@example.com";
    target.setSettings(own);
    ASSERT_TRUE(target.restoreFromBackup(collections, favorites, folders, settings));
    // Both files are read next, so nothing may still be waiting to be written on either side.
    source.flush();
    target.flush();

    QJsonObject expected = readJson(from / "config.json");
    QJsonObject restored = readJson(to / "config.json");
    for (const char* key : {"collections", "favorites", "syncedFolders"})
        EXPECT_EQ(restored[key], expected[key]) << key;
    // The order in which families are written is not part of the check, so they are sorted before
    // they are compared.
    auto sortedFamilies = [](const QJsonObject& root) {
        QStringList families;
        for (const QJsonValue& v : root["favoriteFamilies"].toArray())
            families << v.toString();
        families.sort();
        return families;
    };
    EXPECT_EQ(sortedFamilies(restored), (QStringList{"dejavu sans", "inter"}));
    QJsonObject expectedSettings = expected["settings"].toObject();
    QJsonObject restoredSettings = restored["settings"].toObject();
    // take returns the member and removes it. With the address gone from both objects, the
    // remaining settings can be compared as a whole, and a preference added later is covered
    // without a change here.
    EXPECT_EQ(restoredSettings.take("lastLoggedInUserEmail").toString(), "new@example.com");
    expectedSettings.remove("lastLoggedInUserEmail");
    EXPECT_EQ(restoredSettings, expectedSettings);
    EXPECT_TRUE(target.isFamilyFavorite("DejaVu Sans"));

    // A backup written before the families were kept (favourites as a plain
    // array of paths) still restores its paths.
    ASSERT_TRUE(target.restoreFromBackup("", R"(["/f/z.ttf"])", "", ""));
    EXPECT_EQ(target.getFavorites(), (std::vector<std::string>{"/f/z.ttf"}));
    // The older form names no families, so the ones held until now are cleared and not carried
    // over next to the restored paths.
    EXPECT_TRUE(target.getFavoriteFamilies().empty());
    // Families of the wrong type refuse the block.
    EXPECT_FALSE(target.restoreFromBackup("", R"({"favorites":[],"favoriteFamilies":[1]})", "", ""));
}

// A process killed while it rewrites config.json again and again leaves one
// whole version of the file behind.
TEST(OrganisationStore, AProcessKilledWhileSavingLeavesAWholeFile)
{
    const fs::path dir = makeTempDir("killed");
    QProcess child;
    // The child is a separate program that gets the folder as its argument and saves in an endless
    // loop, so it ends only by being killed.
    child.start(QString::fromLocal8Bit(KERNOVA_SAVE_LOOP), {QString::fromStdString(dir.string())});
    ASSERT_TRUE(child.waitForStarted(10000));
    int writes = 0;
    // The child prints one newline after each successful save, so newlines count writes. Twenty of
    // them put both versions in the file several times over before the kill. Ten seconds of
    // silence also end the loop, and the assertion below then fails.
    while (writes < 20 && child.waitForReadyRead(10000))
        writes += static_cast<int>(child.readAll().count('\n'));
    ASSERT_GE(writes, 20);
    // kill gives the child no chance to finish a write or tidy up, so it may stop at any point of
    // a save. Waiting for its end afterwards makes sure that nothing writes while the store loads.
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));

    CollectionStore store(dir);
    ASSERT_TRUE(store.load()) << "the file parses after the kill";
    const auto favorites = store.getFavorites();
    // Each version holds 2000 favourites; a shorter list would mean that the file was cut off or
    // caught between clearing and refilling.
    ASSERT_EQ(favorites.size(), 2000u);
    // The paths start with "/a/" or "/b/", so the character at index 1 names the version, and all
    // of them must agree with the first.
    const char generation = favorites.front()[1];
    EXPECT_TRUE(std::all_of(favorites.begin(), favorites.end(), [&](const std::string& f) { return f[1] == generation; }))
        << "one whole version, not a mix of two";
}

}  // namespace
