// The design applications found in Wine prefixes: registry reader, PE
// version reader, the scan's phases and rules, and the controller's cache.
#include "connectors/HostConnectorController.h"
#include "connectors/InstalledHostScan.h"
#include "connectors/PeFileVersion.h"
#include "connectors/WinePrefix.h"
#include "connectors/WineRegistryFile.h"
#include "db/FontDatabase.h"
#include "tests/connectors/ConnectorTestServices.h"
#include "tests/connectors/FakeWinePrefix.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <functional>
#include <fstream>

namespace fs = std::filesystem;
using namespace Kernova::Connectors;
using Kernova::Test::FakeWinePrefix;

namespace {

// Registry files escape a backslash by doubling it, and the C++ literal doubles it again, so four
// here are one in the key. The open bracket and trailing separator let a test append a key name, a
// closing bracket and its values.
const std::string kAppPaths = "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\App Paths\\\\";
const std::string kUninstall = "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\";

// Runs one scan over a single prefix with an empty second place, so results come from the prefix
// and the given state alone. The scanner is gone on return; a test that also reads problems() has
// to build its own.
QVariantList scan(const FakeWinePrefix& prefix, InstalledHostScanState state = {})
{
    InstalledHostScan scanner(std::move(state), InstalledHostPlaces{{prefix.root()}, QString()});
    return scanner.run();
}

// Keeps the list's order, so comparing the result with an expected list checks sorting and
// duplicates as well as names.
QStringList namesOf(const QVariantList& list)
{
    QStringList names;
    for (const QVariant& record : list)
        names << record.toMap().value(QStringLiteral("appName")).toString();
    return names;
}

}  // namespace

TEST(WineRegistryFile, ReadsKeysValuesAndEscapes)
{
    // The text mixes plain strings with forms the reader has to step over. The hex value runs onto
    // a second line through its trailing backslash, and Str2 after it shows that parsing picks up
    // again at the right place.
    const WineRegistryFile file = WineRegistryFile::parse(
        "WINE REGISTRY Version 2\n#arch=win64\n"
        "[Software\\\\A\\\\B] 1700000000\n#time=1d\n@=\"C:\\\\Program Files\\\\x\"\n"
        "\"Quote\"=\"say \\\"hi\\\"\"\n\"Wide\"=\"caf\\xe9 \\x4e2d\"\n\"Num\"=dword:00000001\n"
        "\"Bin\"=hex:01,02,\\\n  03\n\"Str2\"=str(2):\"%ProgramFiles%\"\n"
        "[Software\\\\A\\\\C\\\\D]\n\"X\"=\"1\"\n[broken\n\"Y\"=\"orphan\"\n");
    // The lookup uses lower case for a key written in mixed case, and the empty name asks for the
    // key's default value, written as @ in the file.
    EXPECT_EQ(file.value("software\\a\\b", ""), "C:\\Program Files\\x");
    EXPECT_EQ(file.value("Software\\A\\B", "quote"), "say \"hi\"");
    // The escapes hold code points in hex, one with two digits and one with four. Both come back
    // as UTF-8: e9 becomes the bytes c3 a9, and 4e2d becomes e4 b8 ad.
    EXPECT_EQ(file.value("Software\\A\\B", "Wide"), "caf\xc3\xa9 \xe4\xb8\xad");
    // A dword or binary value reads as an empty string, the same answer as for a missing value, so
    // callers can't tell these cases apart.
    EXPECT_EQ(file.value("Software\\A\\B", "Num"), "");
    EXPECT_EQ(file.value("Software\\A\\B", "Bin"), "");
    EXPECT_EQ(file.value("Software\\A\\B", "Str2"), "%ProgramFiles%");
    // C has no key line of its own and is known only through C\D, yet it counts as a direct child.
    // D, one level deeper, is not listed.
    EXPECT_EQ(file.subkeys("Software\\A"), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(file.value("Software\\A\\C\\D", "Y"), "");  // after an unreadable key line
}

TEST(WineRegistryFile, RefusesFilesOverTheLimit)
{
    const fs::path dir = Kernova::Test::makeTempDir("reg-limit");
    const fs::path big = dir / "system.reg";
    {
        std::ofstream out(big, std::ios::binary);
        out << "WINE REGISTRY Version 2\n";
    }
    // Growing the file by its size alone avoids writing 100 MiB of text. The header line stays
    // valid, so size is the reason for the refusal, and the message has to name the 64 MiB limit.
    fs::resize_file(big, 100LL * 1024 * 1024);
    std::string error;
    EXPECT_FALSE(WineRegistryFile::load(big.string(), &error).has_value());
    EXPECT_NE(error.find("64 MiB"), std::string::npos) << error;
}

TEST(PeFileVersion, ReadsTheFixedFileVersionAndRejectsDamage)
{
    const std::string pe = Kernova::Test::minimalPeWithVersion(21, 4);
    // The span only borrows the bytes of pe, which has to stay alive and unchanged while the span
    // is used, including by the truncation loop at the end.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(pe.data()), pe.size());
    const auto version = readPeFileVersion(bytes);
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->major, 21);
    EXPECT_EQ(version->minor, 4);

    struct Damage {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    // Each entry changes one byte of a valid image. The resource directory starts at 0x200, its
    // data entry at 0x248 and the version block at 0x258. In that block the value length is at 2
    // and the fixed info at 40; with its 52 bytes it ends at 92, the bound of the truncation loop
    // below. At 0x3D and 0x248 + 5 the second byte of a little-endian number is hit, so 0x7F adds
    // 0x7F00 to an offset or a size.
    const Damage damages[] = {
        {"no MZ", 0, 'X'},
        {"PE header past the end", 0x3D, 0x7F},
        {"resource type not RT_VERSION", 0x200 + 16, 15},
        {"fixed-info signature", 0x258 + 40, 0},
        {"version value too short", 0x258 + 2, 10},
        {"data entry outside the section", 0x248 + 5, 0x7F},
    };
    for (const Damage& damage : damages) {
        // A fresh copy for every entry keeps the damages apart; otherwise one earlier fault could
        // hide that a later check is missing.
        std::string broken = pe;
        broken[damage.at] = static_cast<char>(damage.value);
        const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(broken.data()), broken.size());
        EXPECT_FALSE(readPeFileVersion(view).has_value()) << damage.what;
    }
    // Cut anywhere before the end of the version data.
    for (std::size_t length = 0; length < 0x258 + 92; length += 7)
        EXPECT_FALSE(readPeFileVersion(bytes.first(length)).has_value()) << length;
}

TEST(WinePrefix, FindsPrefixesOnceAndTranslatesThroughDosdevices)
{
    const fs::path home = Kernova::Test::makeTempDir("prefix-home");
    const FakeWinePrefix wine(home / ".wine");
    const FakeWinePrefix bottle(home / ".local/share/bottles/bottles/Design");
    const FakeWinePrefix extra(home / "elsewhere/prefix");
    // A plain folder in a place that is searched for prefixes must not be reported, which the
    // count of three below depends on.
    fs::create_directories(home / ".local/share/wineprefixes/not-a-prefix");
    fs::create_directory_symlink("/", home / ".wine/dosdevices/z:");

    // The default prefix is reachable both from the home folder and as the explicitly named second
    // argument, while the third argument adds one outside the usual places.
    const QStringList found = WinePrefix::findPrefixes(QString::fromStdString(home.string()),
                                                       QString::fromStdString((home / ".wine").string()),
                                                       {QString::fromStdString((home / "elsewhere/prefix").string())});
    ASSERT_EQ(found.size(), 3);  // ~/.wine named twice counts once
    EXPECT_TRUE(found[0].endsWith(QLatin1String("/.wine")));
    EXPECT_TRUE(found[1].endsWith(QLatin1String("/Design")));

    const WinePrefix prefix(found[0]);
    // linuxPath("") ends in a slash that the drive root lacks, hence the chopped character. The z:
    // link is resolved to its target, so the second root is the whole file system.
    EXPECT_EQ(prefix.driveRoots(), (QStringList{wine.linuxPath("").chopped(1), QStringLiteral("/")}));
    EXPECT_EQ(prefix.translate(QStringLiteral("C:\\Program Files\\Adobe")), wine.linuxPath("Program Files/Adobe"));
    // Lower-case drive letters and forward slashes are accepted too.
    EXPECT_EQ(prefix.translate(QStringLiteral("z:/etc")), QStringLiteral("/etc"));
    // Climbing above the drive's root gives an empty string instead of a path outside the drive.
    // Network paths and unmapped drive letters get the same answer.
    EXPECT_EQ(prefix.translate(QStringLiteral("C:\\..\\..\\etc")), QString());
    EXPECT_EQ(prefix.translate(QStringLiteral("\\\\server\\share")), QString());
    EXPECT_EQ(prefix.translate(QStringLiteral("Q:\\nowhere")), QString());
    EXPECT_EQ(prefix.userHomes().size(), 1);
}

TEST(InstalledHostScan, FindsIllustratorThroughAppPathsOnce)
{
    const FakeWinePrefix prefix(Kernova::Test::makeTempDir("ai-paths") / "pfx");
    const std::string app = "Program Files/Adobe/Adobe Illustrator 2025";
    prefix.folder(app + "/Plug-ins");
    prefix.file(app + "/Support Files/Contents/Windows/Illustrator.exe");
    // Both entries lead to the same application, and so does its folder under Program Files. The
    // first value wraps the path in quotes and names a program three folders below the application
    // folder, so the scan has to strip the quotes and climb up before it can recognise the
    // duplicate.
    prefix.setSystemRegistry(
        kAppPaths + "Illustrator.exe]\n@=\"\\\"C:\\\\Program Files\\\\Adobe\\\\Adobe Illustrator 2025\\\\Support "
                    "Files\\\\Contents\\\\Windows\\\\Illustrator.exe\\\"\"\n\n"
        + kUninstall + "AI2025]\n\"DisplayName\"=\"Adobe Illustrator 2025\"\n"
                       "\"InstallLocation\"=\"C:\\\\Program Files\\\\Adobe\\\\Adobe Illustrator 2025\"\n");

    const QVariantList list = scan(prefix);
    ASSERT_EQ(list.size(), 1);
    const QVariantMap record = list[0].toMap();
    EXPECT_EQ(record.value("appType").toString(), "ai");
    EXPECT_EQ(record.value("appName").toString(), "Adobe Illustrator 2025");
    EXPECT_EQ(record.value("version").toString(), "2025");
    EXPECT_EQ(record.value("appDir").toString(), prefix.linuxPath(app));
    EXPECT_EQ(record.value("pluginDir").toString(), prefix.linuxPath(app + "/Plug-ins"));
    // The plug-in folder exists but holds no connector file, and the folder alone doesn't count as
    // installed.
    EXPECT_FALSE(record.value("isInstalled").toBool());
    EXPECT_EQ(record.value("iconCode").toString(), "Ai");
    EXPECT_EQ(record.value("accentColor").toString(), "#ff9a00");
    // Eight text fields and four flags make up a record. A field added to the records has to be
    // counted here.
    EXPECT_EQ(record.keys().size(), 12);
}

TEST(InstalledHostScan, RulesOfTheHostTable)
{
    struct Case {
        const char* what;
        // A setup can fill the prefix, the scan state or both before the scan runs.
        std::function<void(const FakeWinePrefix&, InstalledHostScanState&)> setup;
        QStringList expected;
    };
    const Case cases[] = {
        {"Photoshop 2025 is never listed, 2024 and 2026 are",
         [](const FakeWinePrefix& p, InstalledHostScanState&) {
             // The folders are made in ascending order, while the expected list has the newest
             // year first and leaves out the middle one.
             for (const char* year : {"2024", "2025", "2026"})
                 p.folder(std::string("Program Files/Adobe/Adobe Photoshop ") + year);
         },
         {"Adobe Photoshop 2026", "Adobe Photoshop 2024"}},
        {"a folder without a year",
         [](const FakeWinePrefix& p, InstalledHostScanState&) { p.folder("Program Files/Adobe/Adobe Illustrator CC"); },
         {}},
        {"Photoshop Elements in the uninstall entries",
         [](const FakeWinePrefix& p, InstalledHostScanState&) {
             // The folder really exists and the registry points to it, so the empty result comes
             // from the product rule and not from a missing path.
             p.folder("Elements/Photoshop Elements 2024");
             p.setSystemRegistry(kUninstall + "PSE]\n\"DisplayName\"=\"Photoshop Elements 2024\"\n"
                                              "\"InstallLocation\"=\"C:\\\\Elements\\\\Photoshop Elements 2024\"\n");
         },
         {}},
        {"uninstall entry found through its icon, listed under its own name",
         [](const FakeWinePrefix& p, InstalledHostScanState&) {
             // The entry has no InstallLocation, so the folder must come from DisplayIcon, after
             // removing the quotes and the ",0" icon index. It sits in the user's registry, which
             // shows that this file is read as well as the system one.
             p.file("Tools/InDesign 2024/InDesign.exe");
             p.setUserRegistry(kUninstall + "ID]\n\"DisplayName\"=\"InDesign 2024 (Trial)\"\n"
                                            "\"DisplayIcon\"=\"\\\"C:\\\\Tools\\\\InDesign 2024\\\\InDesign.exe\\\",0\"\n");
         },
         {"InDesign 2024 (Trial)"}},
        {"CorelDRAW edition 27 is 2026, 26 is not accepted",
         [](const FakeWinePrefix& p, InstalledHostScanState&) {
             // The edition number in the folder name is turned into a year for display: 27 is
             // listed as 2026.
             p.folder("Program Files/Corel/CorelDRAW Graphics Suite 27/Programs64/Addons");
             p.folder("Program Files/Corel/CorelDRAW Graphics Suite 26");
         },
         {"CorelDRAW Graphics Suite 2026"}},
        {"Affinity running without a folder",
         [](const FakeWinePrefix&, InstalledHostScanState& s) { s.affinityRunning = true; },
         {"Serif Affinity Suite 3.x"}},
        {"Affinity 2 in the user's packages",
         [](const FakeWinePrefix& p, InstalledHostScanState&) {
             // The version comes from the digit in the package folder's name, so this is listed as
             // 2.x, while a running application without a folder is listed as 3.x.
             p.folder("users/kim/AppData/Local/Packages/SerifEuropeLtd.AffinityDesigner2.x");
         },
         {"Serif Affinity Suite 2.x"}},
        {"order across types and years",
         [](const FakeWinePrefix& p, InstalledHostScanState& s) {
             // The folders are created out of order on purpose. Type decides first and the newer
             // year second: both years of the first type come before a 2026 entry of the next
             // type. The connected flag alone is enough to list the entry without a folder.
             p.folder("Program Files/Corel/CorelDRAW Graphics Suite 27");
             p.folder("Program Files/Adobe/Adobe InDesign 2024");
             p.folder("Program Files/Adobe/Adobe Photoshop 2026");
             p.folder("Program Files/Adobe/Adobe Illustrator 2025");
             p.folder("Program Files/Adobe/Adobe Illustrator 2026");
             p.folder("users/kim/AppData/Local/Drawvane");
             s.affinityConnected = true;
         },
         {"Adobe Illustrator 2026", "Adobe Illustrator 2025", "Adobe Photoshop 2026", "Adobe InDesign 2024",
          "Serif Affinity Suite 3.x", "Drawvane", "CorelDRAW Graphics Suite 2026"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        // The running index gives each case its own prefix folder, so nothing set up for one case
        // can show up in the next.
        const FakeWinePrefix prefix(Kernova::Test::makeTempDir("rules") / ("p" + std::to_string(index++)));
        InstalledHostScanState state;
        c.setup(prefix, state);
        EXPECT_EQ(namesOf(scan(prefix, state)), c.expected) << c.what;
    }
}

TEST(InstalledHostScan, AYearInThePrefixsOwnPathGivesNoVersion)
{
    // The user names bottles freely; only the path inside the prefix counts.
    const FakeWinePrefix prefix(Kernova::Test::makeTempDir("years") / "Design 2024");
    // The application folder has no year, but the prefix folder above it ends in 2024. Taking the
    // year from the full Linux path would list this as a 2024 installation.
    prefix.folder("Program Files/Adobe/Adobe Illustrator CC/Plug-ins");
    EXPECT_TRUE(scan(prefix).isEmpty());
}

TEST(InstalledHostScan, CorelAddOnOfTheUserAndANativeDrawvane)
{
    const fs::path dir = Kernova::Test::makeTempDir("corel-drawvane");
    const FakeWinePrefix prefix(dir / "pfx");
    prefix.folder("Program Files/Corel/CorelDRAW Graphics Suite 27/Programs64/Addons");
    InstalledHostScan first({}, InstalledHostPlaces{{prefix.root()}, QString()});
    QVariantList list = first.run();
    ASSERT_EQ(list.size(), 1);
    EXPECT_FALSE(list[0].toMap().value("isInstalled").toBool());
    // The reported folder is the connector's own subfolder of Addons, given even though it doesn't
    // exist yet.
    EXPECT_EQ(list[0].toMap().value("pluginDir").toString(),
              prefix.linuxPath("Program Files/Corel/CorelDRAW Graphics Suite 27/Programs64/Addons/Kernova"));

    // The per-user folder is named by year and the program folder by edition, so the scan must
    // match 2026 with 27 to see that the connector is installed.
    prefix.file("users/kim/AppData/Roaming/Corel/CorelDRAW Graphics Suite 2026/Addons/Kernova/KernovaCorelConnector.dll");
    fs::create_directories(dir / "data/Drawvane");
    InstalledHostScanState state;
    // A known client with a version gives the entry its name, "Drawvane 1.4", but does not make it
    // connected, as the isConnected check below shows.
    state.hasDrawvaneClient = true;
    state.drawvaneControllerVersion = QStringLiteral("1.4");
    InstalledHostScan second(state, InstalledHostPlaces{{prefix.root()}, QString::fromStdString((dir / "data/Drawvane").string())});
    list = second.run();
    // The native entry sorts ahead of the one from the prefix, which is why index 0 and index 1
    // are read as they are below.
    ASSERT_EQ(list.size(), 2);
    const QVariantMap drawvane = list[0].toMap();
    EXPECT_EQ(drawvane.value("appName").toString(), "Drawvane 1.4");
    EXPECT_EQ(drawvane.value("appDir").toString(), QString::fromStdString((dir / "data/Drawvane").string()));
    EXPECT_FALSE(drawvane.value("isConnected").toBool());
    EXPECT_TRUE(list[1].toMap().value("isInstalled").toBool());
}

TEST(InstalledHostScan, RunningAffinityWithoutAFolderIsAPlaceholder)
{
    const FakeWinePrefix prefix(Kernova::Test::makeTempDir("affinity") / "pfx");
    InstalledHostScanState state;
    state.affinityRunning = true;
    // The two lookups use different keys: the synced set combines type and version, while
    // automatic activation is stored by type alone.
    state.syncedFromServer.insert(QStringLiteral("affinity_3.x"));
    state.autoActivate.insert(QStringLiteral("affinity"), true);
    const QVariantList list = scan(prefix, state);
    ASSERT_EQ(list.size(), 1);
    const QVariantMap record = list[0].toMap();
    // With no folder to report, both path fields carry display text, so code that uses them as
    // paths must expect values that are not paths.
    EXPECT_EQ(record.value("appDir").toString(), "Affinity");
    EXPECT_EQ(record.value("pluginDir").toString(), "Direct font synchronization & missing font inspector");
    EXPECT_TRUE(record.value("isConnected").toBool());
    // Installed is true here although the prefix contains no connector file; for this entry the
    // flag does not depend on a file being found.
    EXPECT_TRUE(record.value("isInstalled").toBool());
    EXPECT_TRUE(record.value("isSyncedFromServer").toBool());
    EXPECT_TRUE(record.value("autoActivate").toBool());
}

TEST(InstalledHostScan, InDesignFileVersionAndConnectorFiles)
{
    const FakeWinePrefix prefix(Kernova::Test::makeTempDir("id-version") / "pfx");
    const std::string id = "Program Files/Adobe/Adobe InDesign 2025";
    // The folder gives the year 2025 and the program file gives 21.4. The name shows both, and the
    // connector file is matched by 21.4 instead of the year.
    prefix.file(id + "/InDesign.exe", Kernova::Test::minimalPeWithVersion(21, 4));
    prefix.file(id + "/Plug-Ins/Kernova Connector ID 21.4.pln");
    const std::string ai = "Program Files/Adobe/Adobe Illustrator 2025";
    prefix.folder(ai + "/Plug-ins");

    QVariantList list = scan(prefix);
    ASSERT_EQ(list.size(), 2);
    // This is the other application, which sorts first. It has no connector yet, so a file found
    // for one host must not mark the other.
    EXPECT_FALSE(list[0].toMap().value("isInstalled").toBool());
    const QVariantMap inDesign = list[1].toMap();
    EXPECT_EQ(inDesign.value("appName").toString(), "Adobe InDesign 2025 (v21.4)");
    EXPECT_EQ(inDesign.value("detailedVersion").toString(), "21.4");
    EXPECT_TRUE(inDesign.value("isInstalled").toBool());

    // The installer's names count; a user's own "Kernova…" file does not.
    for (const auto& [name, installed] : std::vector<std::pair<const char*, bool>>{
             {"Kernova Connector 2025.aip", true}, {"KernovaX.aip", false}}) {
        // The file is written and removed within each round and the prefix scanned anew, so the
        // second name is judged without the first one present.
        const fs::path file = prefix.path() / "drive_c" / ai / "Plug-ins" / name;
        Kernova::Test::writeTextFile(file, "x");
        EXPECT_EQ(scan(prefix)[0].toMap().value("isInstalled").toBool(), installed) << name;
        fs::remove(file);
    }
    // Both files are gone by now, so the direct check has to report that nothing is there even
    // though the folder still exists.
    EXPECT_FALSE(InstalledHostScan::pluginFilePresent(prefix.linuxPath(ai + "/Plug-ins"), "Kernova Connector", ".aip",
                                                      "2025"));
}

TEST(InstalledHostScan, OversizedRegistryIsRefusedAndRootDriveEnds)
{
    const FakeWinePrefix prefix(Kernova::Test::makeTempDir("big-reg") / "pfx");
    // Resizing needs an existing file, so the prefix must already have been laid out with its
    // system.reg.
    fs::resize_file(prefix.path() / "system.reg", 100LL * 1024 * 1024);
    // This drive makes the whole file system reachable from the prefix. The scan has to finish all
    // the same, and must not list the application a second time through the longer path.
    fs::create_directory_symlink("/", prefix.path() / "dosdevices/z:");
    prefix.folder("Program Files/Adobe/Adobe Photoshop 2024");
    InstalledHostScan scanner({}, InstalledHostPlaces{{prefix.root()}, QString()});
    // A refused registry file costs only the entries it would have supplied; the search through
    // the folders still finds the application, and the refusal is kept as a problem.
    EXPECT_EQ(namesOf(scanner.run()), QStringList{"Adobe Photoshop 2024"});
    ASSERT_EQ(scanner.problems().size(), 1);
    EXPECT_TRUE(scanner.problems()[0].contains("64 MiB"));
}

TEST(InstalledHostsController, ScansOnceCachesAndDropsMalformedEntries)
{
    Kernova::FontDatabase& database = Kernova::FontDatabase::getInstance();
    // The database is a single instance shared by the process, so an earlier test may already have
    // opened it.
    ASSERT_TRUE(database.isInitialized() || database.initialize()) << database.openError();
    const FakeWinePrefix prefix(Kernova::Test::makeTempDir("ctl") / "pfx");
    prefix.folder("Program Files/Adobe/Adobe Illustrator 2025");
    // Clears what earlier tests may have cached; otherwise an old list could be mistaken for the
    // result of this scan.
    ASSERT_TRUE(database.saveAppConfig("cached_installed_hosts", ""));

    {
        // The block ends the controller's life before the next one is built, so the later one can
        // know the list only through the database.
        HostConnectorController controller{Kernova::Test::processHostServices()};
        // The source captures prefix by reference, which works because prefix is declared outside
        // the block and outlives the controller.
        controller.setWinePrefixSource([&] { return QStringList{prefix.root()}; });
        QSignalSpy started(&controller, &HostConnectorController::scanningHostsChanged);
        controller.scanInstalledHosts();
        controller.scanInstalledHosts();  // ignored while the first runs
        // The scan finishes in the background, so its result may be read only after the flag has
        // gone back to false.
        ASSERT_TRUE(Kernova::Test::waitFor([&] { return !controller.isScanningHostsFlag(); }, 10000));
        EXPECT_EQ(started.count(), 2);  // on and off once
        EXPECT_EQ(namesOf(controller.installedHostAppsList()), QStringList{"Adobe Illustrator 2025"});

        // An empty scan keeps the cached list.
        controller.setWinePrefixSource([] { return QStringList{}; });
        controller.scanInstalledHosts();
        ASSERT_TRUE(Kernova::Test::waitFor([&] { return !controller.isScanningHostsFlag(); }, 10000));
        // The empty result replaces the list in memory but not the saved one, which the restarted
        // controller below still loads.
        EXPECT_TRUE(controller.installedHostAppsList().isEmpty());
    }
    {
        HostConnectorController restarted{Kernova::Test::processHostServices()};
        EXPECT_EQ(namesOf(restarted.installedHostAppsList()), QStringList{"Adobe Illustrator 2025"});
    }

    const std::string cached = database.getAppConfig("cached_installed_hosts");
    // Needed before substr(1) below, which throws on an empty string.
    ASSERT_FALSE(cached.empty());
    // Puts four bad entries in front of the saved one by dropping the opening bracket of the
    // cached array and supplying a new one. The first two have all eight text fields but the types
    // ae and figma, the third has a number as its name and lacks fields, and the fourth isn't an
    // object. Only the real entry may survive, so one bad entry must not cost the whole list.
    const std::string extra =
        R"([{"appType":"ae","appName":"After Effects","version":"2025","detailedVersion":"","appDir":"a","pluginDir":"b","iconCode":"Ae","accentColor":"#000"},)"
        R"({"appType":"figma","appName":"Figma","version":"","detailedVersion":"","appDir":"a","pluginDir":"c","iconCode":"Fi","accentColor":"#000"},)"
        R"({"appType":"ps","appName":7,"version":"2024"},"text",)"
        + cached.substr(1);
    ASSERT_TRUE(database.saveAppConfig("cached_installed_hosts", extra));
    {
        HostConnectorController restarted{Kernova::Test::processHostServices()};
        EXPECT_EQ(namesOf(restarted.installedHostAppsList()), QStringList{"Adobe Illustrator 2025"});
    }
    // Unlike a single bad entry, text that can't be parsed at all leaves nothing to keep, and the
    // controller starts with an empty list.
    ASSERT_TRUE(database.saveAppConfig("cached_installed_hosts", "{not json"));
    {
        HostConnectorController restarted{Kernova::Test::processHostServices()};
        EXPECT_TRUE(restarted.installedHostAppsList().isEmpty());
    }
}
