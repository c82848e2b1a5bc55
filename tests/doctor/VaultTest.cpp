// The quarantine vault: isolating, the manifest, restores that never
// replace a file and never write outside the user's own places.
#include "doctor/FileMoves.h"
#include "doctor/QuarantineVault.h"
#include "fontfile/CollectionFaceParser.h"
#include "fontfile/FontInfo.h"
#include "platform/FileTrash.h"
#include "tests/doctor/DoctorControllerSupport.h"
#include "tests/doctor/FontSurgery.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSignalSpy>

#include <nlohmann/json.hpp>

#include <map>
#include <thread>

#include <sys/stat.h>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A font cut inside its table directory: nothing can read it.
Bytes brokenFont()
{
    // The 60 bytes kept are the 12-byte sfnt header and three whole 16-byte table records, 12 + 3
    // * 16. The table data they point at is gone. Each call gives equal bytes, so a moved file can
    // be compared with a new call.
    Bytes b = fixtureBytes(kTrueType);
    b.resize(60);
    return b;
}

// Returns the whole log, so callers search for a message holding their own file's path.
// XDG_STATE_HOME must be set, as the result of getenv goes straight into the path.
std::string debugLog()
{
    return readTextFile(fs::path(std::getenv("XDG_STATE_HOME")) / "Kernova" / "debug.log");
}

// One test's folders and the services that point the engine at them. The quarantine folder is
// named but not created: some tests make it to plant files in it, others leave that to the engine.
// root must stay declared before fonts, which is built from it.
struct Vault {
    fs::path root = makeTempDir("vault");
    fs::path fonts = root / "fonts";
    QuarantineServices services;

    Vault()
    {
        fs::create_directories(fonts);
        services.quarantineFolder = (root / "Quarantine").string();
        services.managedFontsFolder = (root / "ManagedFonts").string();
        // A test of the text alone. The slash after the home folder matters: with /home/al as
        // home, /home/alice/c.ttf fails. Refusing "/." turns away hidden folders and ".." steps
        // alike.
        services.restoreTargetAllowed = [](const std::string& p) {
            const std::string home = std::getenv("HOME");
            return p.rfind(home + "/", 0) == 0 && p.find("/.") == std::string::npos;
        };
    }

    fs::path font(const std::string& name, const Bytes& bytes = brokenFont())
    {
        writeBytes(fonts / name, bytes);
        return fonts / name;
    }

    json manifest() const
    {
        // With exceptions off, text that does not parse gives a discarded value, for which
        // is_array() is false. Tests assert is_array() before they index or walk the result.
        return json::parse(readTextFile(fs::path(services.quarantineFolder) / kQuarantineManifestName), nullptr, false);
    }
};

TEST(Quarantine, TakesTheNextFreeNameAndRecordsSixMembers)
{
    Vault v;
    fs::create_directories(v.services.quarantineFolder);
    // With a.ttf and a_q1.ttf taken, the search for a free name must go past its first suffix to
    // a_q2.ttf.
    writeTextFile(fs::path(v.services.quarantineFolder) / "a.ttf", "old");
    writeTextFile(fs::path(v.services.quarantineFolder) / "a_q1.ttf", "older");
    const fs::path source = v.font("a.ttf");
    std::string stored;
    ASSERT_TRUE(FontDoctorEngine::quarantineFontFile(source.string(), "ERR_SEVERED_TABLE", "Severed (ERR)", stored,
                                                     v.services));
    EXPECT_EQ(stored, (fs::path(v.services.quarantineFolder) / "a_q2.ttf").string());
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(readBytes(stored), brokenFont());
    EXPECT_EQ(readTextFile(fs::path(v.services.quarantineFolder) / "a.ttf"), "old");
    const json m = v.manifest();
    ASSERT_TRUE(m.is_array());
    ASSERT_EQ(m.size(), 1u);
    // Five members are checked by name below; the count also catches one added or dropped, such as
    // the full reason text.
    EXPECT_EQ(m[0].size(), 6u);
    EXPECT_EQ(m[0]["fileName"], "a.ttf");
    EXPECT_EQ(m[0]["quarantinedPath"], stored);
    EXPECT_EQ(m[0]["originalPath"], source.string());
    EXPECT_EQ(m[0]["reasonCode"], "ERR_SEVERED_TABLE");
    // The whole string must match and the day needs two digits: "Thu Jan 04 10:00:00 2024" fits,
    // the space-padded day of ctime() would not.
    EXPECT_TRUE(std::regex_match(m[0]["timestamp"].get<std::string>(),
                                 std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d \\d{4}")));
    EXPECT_NE(readTextFile(fs::path(v.services.quarantineFolder) / kQuarantineManifestName).find("\n  {"),
              std::string::npos);
}

TEST(Quarantine, RefusedCodesAndReadableFontsStayInPlace)
{
    Vault v;
    // These files hold the broken bytes, so their content would qualify them for the vault; the
    // code alone has to cause the refusal.
    for (const char* code : {"ERR_CHECKSUM_MISMATCH", "OK", "WEB_FONT", "ERR_FILE_UNREACHABLE"}) {
        const fs::path source = v.font(std::string(code) + ".ttf");
        std::string stored, why;
        EXPECT_FALSE(FontDoctorEngine::quarantineFontFile(source.string(), code, "x", stored, v.services, &why));
        EXPECT_TRUE(fs::exists(source)) << code;
        EXPECT_NE(debugLog().find("quarantineFontFile: Blocked attempt to quarantine non-fatal or unreachable item: "
                                  + source.string() + " (" + code + ")"),
                  std::string::npos);
        EXPECT_NE(why.find(code), std::string::npos);
    }
    // The reverse case: the code is one the other tests quarantine with, but the content can be
    // read. The engine must look into the file and not rely on the caller's code.
    const fs::path readable = v.font("readable.ttf", fixtureBytes(kDejaVu));
    std::string stored, why;
    EXPECT_FALSE(
        FontDoctorEngine::quarantineFontFile(readable.string(), "ERR_SEVERED_TABLE", "x", stored, v.services, &why));
    EXPECT_EQ(why, "Quarantine refused: the font is readable");
    EXPECT_TRUE(fs::exists(readable));
}

TEST(Quarantine, AnUnusableManifestIsKeptAsideAndANewArrayStarted)
{
    // Three texts that are no array: valid JSON of another type, an array cut short and an empty
    // file. Each pass has its own Vault, so the files set aside do not add up.
    for (const std::string& old : {std::string("{\"a\": 1}"), std::string("[{\"x\": "), std::string("")}) {
        Vault v;
        fs::create_directories(v.services.quarantineFolder);
        const fs::path manifest = fs::path(v.services.quarantineFolder) / kQuarantineManifestName;
        writeTextFile(manifest, old);
        std::string stored;
        ASSERT_TRUE(FontDoctorEngine::quarantineFontFile(v.font("b.ttf").string(), "ERR_SEVERED_TABLE", "x", stored,
                                                         v.services));
        const json m = v.manifest();
        ASSERT_TRUE(m.is_array()) << old;
        EXPECT_EQ(m.size(), 1u) << old;
        int asides = 0;
        for (const auto& entry : fs::directory_iterator(v.services.quarantineFolder))
            if (entry.path().filename().string().rfind(std::string(kQuarantineManifestName) + ".unreadable-", 0) == 0) {
                ++asides;
                EXPECT_EQ(readTextFile(entry.path()), old);
            }
        EXPECT_EQ(asides, 1) << old;
    }
}

TEST(Quarantine, ConcurrentQuarantinesLoseNoEntry)
{
    Vault v;
    std::vector<fs::path> first, second;
    for (int i = 0; i < 50; ++i) {
        // Different first letters keep the threads from competing for a file name. What they do
        // share is the manifest, which each call extends by one entry.
        first.push_back(v.font("g" + std::to_string(i) + ".ttf"));
        second.push_back(v.font("w" + std::to_string(i) + ".ttf"));
    }
    const auto run = [&v](const std::vector<fs::path>& files) {
        for (const auto& f : files) {
            std::string stored;
            EXPECT_TRUE(FontDoctorEngine::quarantineFontFile(f.string(), "ERR_SEVERED_TABLE", "x", stored, v.services));
        }
    };
    // The thread gets copies of run and second, but its copy of run still refers to v. The join
    // must come before the manifest is read and before v is destroyed.
    std::thread worker(run, second);
    run(first);
    worker.join();
    const json m = v.manifest();
    ASSERT_TRUE(m.is_array());
    // Two lists of 50 files give 100 entries. If two calls read the same old array and each wrote
    // it back with its own entry, one would vanish and the count would fall short.
    EXPECT_EQ(m.size(), 100u);
    // The count alone would accept a wrong path, so each .ttf file in the vault is also looked up
    // among the recorded ones.
    std::set<std::string> recorded;
    for (const auto& e : m)
        recorded.insert(e["quarantinedPath"].get<std::string>());
    for (const auto& entry : fs::directory_iterator(v.services.quarantineFolder))
        if (entry.path().extension() == ".ttf") {
            EXPECT_EQ(recorded.count(entry.path().string()), 1u) << entry.path();
        }
}

// One recorded origin and the place where the font should end up. The origin is a function because
// the home and temporary folders are known only at run time; toOrigin false means the managed
// folder.
struct RestoreCase {
    const char* name;
    std::function<std::string(const fs::path& home)> originalPath;  // empty: no manifest entry
    bool toOrigin;
};

TEST(Restore, GoesBackOnlyToASafeOriginElseToTheManagedFolder)
{
    const fs::path home = std::getenv("HOME");
    // Being under the home folder is not enough: the autostart entry, the installed fonts folder
    // and x/../c.ttf, which resolves to c.ttf directly in the home folder, are refused as origins
    // too.
    const RestoreCase cases[] = {
        {"own folder, gone meanwhile", [](const fs::path& h) { return (h / "Lost Fonts" / "c.ttf").string(); }, true},
        {"no entry", nullptr, false},
        {"system folder", [](const fs::path&) { return std::string("/etc/c.ttf"); }, false},
        {"autostart", [](const fs::path& h) { return (h / ".config" / "autostart" / "c.desktop").string(); }, false},
        {"relative", [](const fs::path&) { return std::string("../c.ttf"); }, false},
        {"dot dot", [](const fs::path& h) { return (h / "x" / ".." / "c.ttf").string(); }, false},
        {"installed fonts", [](const fs::path& h) { return (h / ".local" / "share" / "fonts" / "c.ttf").string(); },
         false},
        {"outside home", [](const fs::path&) { return makeTempDir("elsewhere").string() + "/c.ttf"; }, false},
    };
    for (const RestoreCase& c : cases) {
        // Through the controller, whose test of the target is the program's.
        DoctorRig rig;
        const fs::path vault = rig.data / "Quarantine";
        fs::create_directories(vault);
        // The vault name differs from the origin's. A font that goes back gets its old name c.ttf,
        // while the managed folder receives it as c_q1.ttf.
        const fs::path inVault = vault / "c_q1.ttf";
        writeBytes(inVault, brokenFont());
        std::string origin;
        // An empty function converts to false: no manifest is written, and the file alone must be
        // enough for the listing and the restore.
        if (c.originalPath) {
            origin = c.originalPath(home);
            // The recorded path is spelt with backslashes, so the entry is found only if both
            // separators count as equal. Otherwise the first case would have no known origin and
            // would end up in the managed folder.
            std::string backslashed = inVault.string();
            std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
            json m = json::array({{{"originalPath", origin}, {"quarantinedPath", backslashed},
                                   {"fileName", fs::path(origin).filename().string()}, {"reasonCode", "X"},
                                   {"fullReason", "x"}, {"timestamp", "Thu Jan 04 10:00:00 2024"}}});
            writeTextFile(vault / kQuarantineManifestName, m.dump(2));
        }
        FontDoctorController doctor(rig.services());
        doctor.refreshQuarantineVault();
        ASSERT_EQ(doctor.quarantinedCount(), 1) << c.name;
        ASSERT_TRUE(doctor.restoreQuarantinedFont(0)) << c.name;
        EXPECT_FALSE(fs::exists(inVault)) << c.name;
        const fs::path restored = c.toOrigin ? fs::path(origin) : rig.data / "ManagedFonts" / "c_q1.ttf";
        EXPECT_EQ(readBytes(restored), brokenFont()) << c.name;
        if (c.toOrigin) {
            fs::remove_all(home / "Lost Fonts");
        } else if (!origin.empty() && fs::path(origin).is_absolute()) {
            // weakly_canonical resolves ".." first. If x does not exist, asking for x/../c.ttf
            // directly would find nothing even with a c.ttf written to the home folder. The
            // relative origin is skipped, as its meaning depends on the working directory.
            EXPECT_FALSE(fs::exists(fs::weakly_canonical(origin))) << c.name;
        }
        if (c.originalPath) {
            // The entry goes whether the font returned to its origin or went to the managed
            // folder.
            EXPECT_EQ(readTextFile(vault / kQuarantineManifestName), "[]") << c.name;
        }
    }
}

TEST(Restore, AnOccupiedTargetFailsAndKeepsBothFilesAndTheEntry)
{
    Vault v;
    const fs::path source = v.font("d.ttf");
    std::string stored;
    ASSERT_TRUE(FontDoctorEngine::quarantineFontFile(source.string(), "ERR_SEVERED_TABLE", "x", stored, v.services));
    // The Vault's own rule admits only paths under the home folder. Allowing every target makes
    // the engine aim at the origin, so the occupied place decides the outcome and not the rule.
    v.services.restoreTargetAllowed = [](const std::string&) { return true; };
    writeTextFile(source, "a new file in its place");
    std::string restored;
    // A failed restore must change nothing: the new file keeps its text, the vault its copy and
    // the manifest its entry, so the restore can be tried again later.
    EXPECT_FALSE(FontDoctorEngine::restoreQuarantinedFile(stored, restored, v.services));
    EXPECT_EQ(readTextFile(source), "a new file in its place");
    EXPECT_EQ(readBytes(stored), brokenFont());
    EXPECT_EQ(v.manifest().size(), 1u);
    EXPECT_NE(debugLog().find("restoreQuarantinedFile: Could not restore " + stored + " to " + source.string()),
              std::string::npos);
}

TEST(Moves, AcrossFileSystemsTheCopyIsVerifiedAndTheSourceRemoved)
{
    struct stat shm {}, tmp {};
    const fs::path here = makeTempDir("xdev");
    // A rename cannot cross file systems. With equal device numbers the plain move would be enough
    // and the copy would go untested, so the test is skipped.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(here.c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "/dev/shm is not another file system here";
    Vault v;
    // mkdtemp writes the chosen name over the six X characters, so this must be a writable array,
    // and later uses of folder see the final name.
    char folder[] = "/dev/shm/kernova-vault-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    v.services.quarantineFolder = folder;
    const fs::path source = v.font("e.ttf");
    std::string stored;
    ASSERT_TRUE(FontDoctorEngine::quarantineFontFile(source.string(), "ERR_SEVERED_TABLE", "x", stored, v.services));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(readBytes(stored), brokenFont());
    int leftovers = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        leftovers += entry.path().string().find(".part-") != std::string::npos;
    EXPECT_EQ(leftovers, 0);
    fs::remove_all(folder);
}

TEST(Moves, NeverReplaceATarget)
{
    const fs::path dir = makeTempDir("noreplace");
    writeTextFile(dir / "a", "source");
    writeTextFile(dir / "b", "target");
    std::string error;
    EXPECT_EQ(moveFileNoReplace((dir / "a").string(), (dir / "b").string(), error), MoveResult::TargetExists);
    EXPECT_EQ(readTextFile(dir / "a"), "source");
    EXPECT_EQ(readTextFile(dir / "b"), "target");
    // The same source moves once the target name is free, which shows that the refusal before left
    // it usable.
    EXPECT_EQ(moveFileNoReplace((dir / "a").string(), (dir / "c").string(), error), MoveResult::Moved);
    EXPECT_EQ(readTextFile(dir / "c"), "source");
}

// The controller's side: toasts, records and the listing.
TEST(VaultController, IsolatesByIndexAndKeepsTheRecordOfARefusal)
{
    DoctorRig rig;
    const fs::path fonts = makeTempDir("vaultfonts");
    writeBytes(fonts / "dead.ttf", brokenFont());
    writeBytes(fonts / "fine.ttf", fixtureBytes(kDejaVu));
    const auto record = [](const fs::path& p, const char* code, bool fatal) {
        return QVariantMap{{"filePath", QString::fromStdString(p.string())}, {"family", "F"}, {"style", "Regular"},
                           {"issueCode", code}, {"issueTitle", "Title"}, {"isFatal", fatal}, {"isRepairable", !fatal}};
    };
    DoctorState state;
    state.totalScannedFonts = 10;
    // The positions matter to the calls below: 0 is a readable font under a fatal code, 1 the
    // broken font, 2 the readable font again under a code that is not fatal. Records 0 and 2 share
    // a path.
    state.corruptions = {record(fonts / "fine.ttf", "ERR_SEVERED_TABLE", true),
                         record(fonts / "dead.ttf", "ERR_SEVERED_TABLE", true),
                         record(fonts / "fine.ttf", "ERR_CHECKSUM_MISMATCH", false)};
    // The state is written before the controller exists, as its records are loaded from there.
    // They may arrive after the constructor returns, hence the wait of up to five seconds.
    ASSERT_TRUE(writeDoctorState(rig.data / "doctor_state.json", state));
    FontDoctorController doctor(rig.services(0));
    ASSERT_TRUE(waitFor([&] { return doctor.corruptions().size() == 3; }, 5000));
    QSignalSpy toasts(&doctor, &FontDoctorController::actionCompleted);

    EXPECT_FALSE(doctor.quarantineFontByPath(QString::fromStdString((fonts / "fine.ttf").string()), "Title"));
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_FALSE(toasts.at(0).at(1).toBool());
    EXPECT_EQ(doctor.corruptions().size(), 3);
    EXPECT_EQ(doctor.corruptions()[0].toMap().value("failReason").toString(), "Quarantine refused: the font is readable");

    EXPECT_TRUE(doctor.quarantineFont(1));
    EXPECT_EQ(toasts.at(1).at(0).toString(), "Font 'F Regular' successfully isolated to Quarantine Vault.");
    EXPECT_TRUE(toasts.at(1).at(1).toBool());
    // Taking out record 1 moves the checksum record from position 2 to 1. Its stored index must
    // follow, or a later call by index would reach the wrong record.
    ASSERT_EQ(doctor.corruptions().size(), 2);
    EXPECT_EQ(doctor.corruptions()[1].toMap().value("index").toInt(), 1);
    EXPECT_EQ(doctor.quarantinedCount(), 1);
    EXPECT_FALSE(fs::exists(fonts / "dead.ttf"));

    EXPECT_FALSE(doctor.quarantineFont(1));  // the checksum record: refused, kept, file in place
    EXPECT_EQ(doctor.corruptions().size(), 2);
    EXPECT_TRUE(fs::exists(fonts / "fine.ttf"));
    // Two records are left, so 0 and 1 are the valid indexes. Both calls fail without a toast: the
    // total of three is the refusal by path, the success and the refusal by index.
    EXPECT_FALSE(doctor.quarantineFont(-1));
    EXPECT_FALSE(doctor.quarantineFont(2));
    EXPECT_EQ(toasts.count(), 3);

    // Restore goes to the managed folder (the test home allows its own folder only through the link's checks).
    ASSERT_EQ(doctor.quarantineVault().size(), 1);
    // With dead.ttf these make four, whatever their extension, and the manifest is not counted.
    // The files are written behind the controller's back, so the listing needs a refresh.
    writeTextFile(rig.data / "Quarantine" / "x.corrupt", "x");
    writeTextFile(rig.data / "Quarantine" / "y.isolated", "y");
    writeTextFile(rig.data / "Quarantine" / "z.txt", "z");
    doctor.refreshQuarantineVault();
    EXPECT_EQ(doctor.quarantinedCount(), 4) << "every file isolated there can be restored or deleted";
    // The order of the listing is not assumed, so the index is looked up by file name.
    int deadIndex = -1;
    for (const QVariant& v : doctor.quarantineVault())
        if (v.toMap().value("fileName").toString() == "dead.ttf")
            deadIndex = v.toMap().value("index").toInt();
    ASSERT_GE(deadIndex, 0);
    EXPECT_TRUE(doctor.restoreQuarantinedFont(deadIndex));
    EXPECT_EQ(toasts.last().at(0).toString().toStdString(),
              "Restored 'dead.ttf' to " + (rig.data / "ManagedFonts").string()
                  + ". The library cannot read it, so it is not listed.");
    EXPECT_TRUE(fs::exists(rig.data / "ManagedFonts" / "dead.ttf"));  // its folder lies outside the home folder
    EXPECT_EQ(doctor.quarantinedCount(), 3);
    EXPECT_FALSE(doctor.restoreQuarantinedFont(5));
    EXPECT_FALSE(doctor.deleteQuarantinedFont(-1));
}

TEST(VaultController, DeleteSendsTheFileToTheTrashAndKeepsItsManifestEntry)
{
    DoctorRig rig;
    const fs::path vault = rig.data / "Quarantine";
    fs::create_directories(vault);
    writeBytes(vault / "h.ttf", brokenFont());
    writeTextFile(vault / kQuarantineManifestName, "[{\"quarantinedPath\": \"" + (vault / "h.ttf").string() + "\"}]");
    DoctorServices services = rig.services();
    // The platform's own trash is used here, so the file can be looked for in the trash folder
    // afterwards.
    services.removal.moveToTrash = [](const std::string& path, std::string& error) {
        return Platform::moveFileToTrash(QString::fromStdString(path), error);
    };
    FontDoctorController doctor(services);
    QSignalSpy toasts(&doctor, &FontDoctorController::actionCompleted);
    doctor.refreshQuarantineVault();
    ASSERT_EQ(doctor.quarantinedCount(), 1);
    EXPECT_TRUE(doctor.deleteQuarantinedFont(0));
    EXPECT_EQ(toasts.last().at(0).toString(), "Moved 'h.ttf' from Quarantine Vault to the Trash.");
    EXPECT_TRUE(toasts.last().at(1).toBool());
    EXPECT_FALSE(fs::exists(vault / "h.ttf"));
    EXPECT_EQ(doctor.quarantinedCount(), 0);
    // Unlike a restore, a deletion leaves the entry in place. The listing is empty all the same,
    // because the file itself has gone.
    EXPECT_NE(readTextFile(vault / kQuarantineManifestName).find("h.ttf"), std::string::npos);
    bool inTrash = false;
    // The trash may change a name that is already taken, so the first letter and the bytes
    // identify the file.
    for (const auto& e : fs::directory_iterator(fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files"))
        inTrash = inTrash || (e.path().filename().string().rfind("h", 0) == 0 && readBytes(e.path()) == brokenFont());
    EXPECT_TRUE(inTrash);
    EXPECT_FALSE(doctor.deleteQuarantinedFont(0));
}

// The fatal damage FreeType still opens, a healthy font and a collection
// header claiming more faces than any collection holds.
struct IsolationCase {
    const char* name;
    // Also the key that leads from a listed record back to its case, so it must be unique.
    const char* file;
    std::function<Bytes()> bytes;
    bool isolated;
};

Bytes dejaVuWith(FontDamage damage)
{
    return damagedFont(fixtureBytes(kDejaVu), damage);
}

std::vector<IsolationCase> isolationCases()
{
    return {
        {"GPOS past the end of the file", "gpos.ttf",
         [] {
             FontDamage d;
             // In a table record the offset follows the tag and the checksum, four bytes each,
             // hence + 8. Set to the file's size, it makes the table start where the file ends.
             d.patch = [](Bytes& f, const FontLayout& l) { setU32(f, l.at("GPOS").record + 8, uint32_t(f.size())); };
             return dejaVuWith(d);
         },
         true},
        {"loca cut to 10 bytes", "loca10.ttf",
         [] {
             FontDamage d;
             // Ten bytes hold five short entries or two long ones, while loca needs one entry more
             // than the font has glyphs.
             d.replace["loca"] = Bytes(10, 0);
             return dejaVuWith(d);
         },
         true},
        {"last loca entry past glyf", "locapast.ttf",
         [] {
             FontDamage d;
             d.patch = [](Bytes& f, const FontLayout& l) {
                 const TableSpot loca = l.at("loca");
                 // Byte 50 of head gives the loca format. Short entries store half the offset, so
                 // 0xFFF0 means byte 131040; long ones store it whole. The last entry marks the
                 // end of the last glyph.
                 if (u16At(f, l.at("head").offset + 50) == 0)
                     setU16(f, loca.offset + loca.length - 2, 0xFFF0);
                 else
                     setU32(f, loca.offset + loca.length - 4, 0x0FFFFFF0);
             };
             return dejaVuWith(d);
         },
         true},
        {"healthy", "healthy.ttf", [] { return fixtureBytes(kDejaVu); }, false},
        {"ttcf claiming 300 faces", "claims300.ttc",
         [] {
             Bytes b;
             for (char c : std::string("ttcf"))
                 b.push_back(uint8_t(c));
             putU32(b, 0x00010000);
             putU32(b, 300);
             // The 300 offsets take 1200 bytes after the 12-byte header. Each one is 1212, exactly
             // the file's size, so no face data stands behind them.
             for (int i = 0; i < 300; ++i)
                 putU32(b, 12 + 1200);
             return b;
         },
         true},
    };
}

// Fatal fonts are isolated, whatever FreeType makes of them, a collection
// among them; the vault lists each with the manifest's time, reason and
// origin, and a restore says "library" only when the library took the file.
TEST(VaultController, IsolatesFatalFontsAndRestoresThemHonestly)
{
    DoctorRig rig;
    // The folder lies under the home folder, so the fonts may return here and do not go to the
    // managed folder.
    const fs::path fonts = fs::path(std::getenv("HOME")) / "Vault Fonts";
    fs::create_directories(fonts);
    DoctorServices services = rig.services();
    auto offered = std::make_shared<std::map<std::string, bool>>();
    // Answers as the parser does, true only if at least one face was read, and notes the answer
    // under the file name for the checks below. The shared pointer lets copies of the callback
    // write to one map.
    services.admitRestored = [offered](const std::string& path) {
        std::vector<FontInfo> faces;
        parseFontFaces(path, FontInfo{}, faces);
        (*offered)[fs::path(path).filename().string()] = !faces.empty();
        return !faces.empty();
    };
    std::vector<std::string> added;
    // Captured by reference, so added must be declared before doctor, which is then destroyed
    // first.
    services.catalogueAdded = [&added](const std::vector<std::string>& paths) {
        added.insert(added.end(), paths.begin(), paths.end());
    };
    FontDoctorController doctor(services);
    QSignalSpy toasts(&doctor, &FontDoctorController::actionCompleted);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    const std::vector<IsolationCase> cases = isolationCases();
    for (const IsolationCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(fonts / c.file, c.bytes());
        fs::last_write_time(fonts / c.file, old);  // a move keeps it: the listing must not show it
        EXPECT_EQ(doctor.quarantineFontByPath(QString::fromStdString((fonts / c.file).string()),
                                              QString("Isolated by hand: ") + c.name),
                  c.isolated);
        EXPECT_EQ(fs::exists(fonts / c.file), !c.isolated);
        EXPECT_EQ(toasts.last().at(1).toBool(), c.isolated) << toasts.last().at(0).toString().toStdString();
    }
    // A file of any kind isolated there is listed, the vault's own files not.
    writeTextFile(rig.data / "Quarantine" / (std::string(kQuarantineManifestName) + ".unreadable-20240101T000000Z"),
                  "old");
    doctor.refreshQuarantineVault();
    // Four of the five cases are isolated; the healthy font stays in its folder and the old
    // manifest planted above is not listed.
    ASSERT_EQ(doctor.quarantinedCount(), 4);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // Midnight may pass between the isolation and this line, so yesterday's date is accepted too.
    const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    for (const QVariant& value : doctor.quarantineVault()) {
        const QVariantMap record = value.toMap();
        const std::string name = record.value("fileName").toString().toStdString();
        SCOPED_TRACE(name);
        const auto c =
            std::find_if(cases.begin(), cases.end(), [&name](const IsolationCase& k) { return name == k.file; });
        ASSERT_NE(c, cases.end());
        EXPECT_EQ(record.value("reason").toString(), QString("Isolated by hand: ") + c->name);
        EXPECT_EQ(record.value("originalPath").toString().toStdString(), (fonts / name).string());
        const QString date = record.value("dateQuarantined").toString();
        EXPECT_TRUE(date.startsWith(today) || date.startsWith(yesterday)) << date.toStdString();
    }
    // Each restore shortens the list, so index 0 is enough. The ASSERT on the restore matters:
    // after a failure the loop would keep meeting the same record.
    while (doctor.quarantinedCount() > 0) {
        const QVariantMap record = doctor.quarantineVault()[0].toMap();
        const std::string name = record.value("fileName").toString().toStdString();
        SCOPED_TRACE(name);
        ASSERT_TRUE(doctor.restoreQuarantinedFont(0));
        EXPECT_TRUE(fs::exists(fonts / name));
        ASSERT_EQ(offered->count(name), 1u);
        const QString toast = toasts.last().at(0).toString();
        // The expected wording follows the answer noted by the callback and not the table of
        // cases, because a damaged font may still yield faces.
        if (offered->at(name))
            EXPECT_EQ(toast, QString::fromStdString("Restored '" + name + "' to active library."));
        else
            EXPECT_EQ(toast, QString::fromStdString("Restored '" + name + "' to " + fonts.string()
                                                    + ". The library cannot read it, so it is not listed."));
    }
    EXPECT_EQ(offered->at("claims300.ttc"), false) << "the case the toast must not overclaim";
    // A font the library took is reported to the catalogue exactly once, a font it refused not at
    // all.
    for (const auto& [name, taken] : *offered)
        EXPECT_EQ(std::count(added.begin(), added.end(), (fonts / name).string()), taken ? 1 : 0) << name;
    fs::remove_all(fonts);
}

}  // namespace
}  // namespace Kernova::Test
