// The real program on a display, started with --doctor over a watched folder
// of healthy fonts, three damaged copies (a table checksum, an inverted
// bounding box, glyph outlines cut short) and two copies of one font. The
// deep scan runs from the view; every tab and the deduplication dialogs are
// photographed in both themes; then the flow: isolating the cut font and
// restoring it, Auto-Heal, Deduplicate All, and the audit report opened
// through the desktop opener (a stub on PATH that records what it gets).
// The pictures are kept in the build folder for the reader; QML warnings
// fail the run. A fourth damaged copy lies in a folder no one may write
// to, so its repair fails and shows as FAILED with the system's reason.
#include "tests/app/ProgramScreens.h"
#include "tests/doctor/FontSurgery.h"

#include "library/organisation/CollectionStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";
constexpr const char* kScanned = "FontDoctorController: Deep health scan completed successfully.";

Bytes invertedBox()
{
    FontDamage damage;
    for (const auto& [tag, bytes] : tablesOf(fixtureBytes(kTrueType)))
        if (tag == "head") {
            Bytes head = bytes;
            setU16(head, 36, 500);
            setU16(head, 38, uint16_t(-200));
            setU16(head, 40, 100);
            setU16(head, 42, 800);
            damage.replace["head"] = head;
        }
    return damagedFont(fixtureBytes(kTrueType), damage);
}

Bytes checksumMismatch()
{
    FontDamage damage;
    damage.patch = [](Bytes& f, const FontLayout& l) { f[l.at("post").offset + 9] ^= 0x01; };
    return damagedFont(fixtureBytes(kTrueType), damage);
}

// The glyf table cut off in its middle, with everything after it: the
// outlines end early and the file ends there.
Bytes glyfCutShort()
{
    FontLayout layout;
    damagedFont(fixtureBytes(kDejaVu), {}, &layout);
    FontDamage damage;
    damage.cutAt = layout["glyf"].offset + layout["glyf"].length / 2;
    return damagedFont(fixtureBytes(kDejaVu), damage);
}

// A folder nobody may write to: read-only for an unprivileged run; for a
// run as root, which ignores permissions, the folder is made immutable
// instead (chattr +i), which refuses root too. Undone when it goes.
class LockedFolder {
public:
    explicit LockedFolder(fs::path folder) : m_folder(std::move(folder)) {}
    ~LockedFolder() { unlock(); }
    bool lock()
    {
        if (::geteuid() != 0) {
            fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
            m_mode = Mode::ReadOnly;
            return true;
        }
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), QString::fromStdString(m_folder.string())})
            != 0)
            return false;
        m_mode = Mode::Immutable;
        return true;
    }
    void unlock()
    {
        if (m_mode == Mode::Immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), QString::fromStdString(m_folder.string())});
        else if (m_mode == Mode::ReadOnly)
            fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::replace);
        m_mode = Mode::Open;
    }

private:
    enum class Mode { Open, ReadOnly, Immutable };
    fs::path m_folder;
    Mode m_mode = Mode::Open;
};

struct Library {
    fs::path folder;
    fs::path checksum, box, truncated, copyA, copyB;
    fs::path locked;  // a repairable font in a folder no one may write to
};

// The watched folder and its catalogue. A damaged copy the parser refuses is
// stored with the names of the font it was made from, as a catalogue that
// saw it before the damage would hold it.
Library prepareLibrary()
{
    Library lib;
    lib.folder = makeTempDir("doctor-watched");
    std::vector<std::pair<fs::path, std::string>> files;  // file, the sound font it comes from
    for (const char* f : {"fonts/DejaVuSans.ttf", "fonts/Cantarell-Regular.otf"}) {
        files.push_back({lib.folder / fs::path(f).filename(), f});
        fs::copy_file(fixturePath(f), files.back().first);
    }
    lib.checksum = lib.folder / "Checksum-Regular.ttf";
    writeBytes(lib.checksum, checksumMismatch());
    lib.box = lib.folder / "Box-Regular.ttf";
    writeBytes(lib.box, invertedBox());
    lib.truncated = lib.folder / "Truncated-Regular.ttf";
    writeBytes(lib.truncated, glyfCutShort());
    files.push_back({lib.checksum, kTrueType});
    files.push_back({lib.box, kTrueType});
    files.push_back({lib.truncated, kDejaVu});
    const fs::path lockedFolder = makeTempDir("doctor-locked");
    lib.locked = lockedFolder / "Locked-Regular.ttf";
    writeBytes(lib.locked, invertedBox());
    files.push_back({lib.locked, kTrueType});
    lib.copyA = lib.folder / "Mono-Bold.ttf";
    lib.copyB = lib.folder / "Mono-Bold copy.ttf";
    for (const fs::path& copy : {lib.copyA, lib.copyB}) {
        fs::copy_file(fixturePath("fonts/DejaVuSansMono-Bold.ttf"), copy);
        files.push_back({copy, "fonts/DejaVuSansMono-Bold.ttf"});
    }

    fs::create_directories(catalogueFolder());
    Kernova::FontDatabase db(catalogueFolder());
    EXPECT_TRUE(db.initialize());
    std::vector<Kernova::CachedFontEntry> entries;
    for (const auto& [file, source] : files) {
        Kernova::CachedFontEntry e;
        if (!Kernova::parseFontFile(file.string(), e.info)) {
            EXPECT_TRUE(Kernova::parseFontFile(fixturePath(source).string(), e.info)) << source;
            e.info.filePath = file.string();
        }
        e.fileSize = static_cast<int64_t>(fs::file_size(file));
        e.lastWriteTime = 1;
        entries.push_back(std::move(e));
    }
    EXPECT_TRUE(db.putBatch(entries));
    db.close();
    CollectionStore store(catalogueFolder());
    (void)store.load();  // no organisation file yet: the defaults
    store.addWatchedFolder(lib.folder.string());

    EXPECT_TRUE(store.save());
    return lib;
}

// A stand-in for the desktop opener, first on PATH: it records its arguments.
fs::path stubDesktopOpener()
{
    const fs::path bin = makeTempDir("opener-bin");
    const fs::path record = bin / "opened.txt";
    const fs::path script = bin / "xdg-open";
    writeTextFile(script, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + record.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    const std::string path = bin.string() + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    return record;
}

QJsonObject doctorState()
{
    QFile file(QString::fromStdString((catalogueFolder() / "doctor_state.json").string()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

struct Point {
    const char* env;
    int x;
    int y;
};

// Where the view's controls sit on a 1920 x 1080 screen with the window at
// its default place and size; each can be moved through its variable.
constexpr Point kRunDeepScan{"KERNOVA_DOCTOR_SCAN_POINT", 1437, 129};
constexpr Point kTabs[4] = {{"KERNOVA_DOCTOR_TAB0_POINT", 392, 320},
                            {"KERNOVA_DOCTOR_TAB1_POINT", 589, 320},
                            {"KERNOVA_DOCTOR_TAB2_POINT", 769, 320},
                            {"KERNOVA_DOCTOR_TAB3_POINT", 938, 320}};
constexpr Point kDeduplicateAll{"KERNOVA_DOCTOR_DEDUP_ALL_POINT", 1556, 367};
constexpr Point kConfirmCancel{"KERNOVA_DOCTOR_CONFIRM_CANCEL_POINT", 1022, 650};
constexpr Point kStartDeduplication{"KERNOVA_DOCTOR_START_DEDUP_POINT", 1130, 650};
constexpr Point kResultDone{"KERNOVA_DOCTOR_RESULT_DONE_POINT", 1171, 636};
constexpr Point kAutoHeal{"KERNOVA_DOCTOR_AUTO_HEAL_POINT", 1274, 129};
// The issue groups: each header 56 px high, 12 px apart, the first at 351.
constexpr Point kFirstGroupHeader{"KERNOVA_DOCTOR_GROUP1_POINT", 307, 377};
constexpr Point kSecondGroupHeaderFolded{"KERNOVA_DOCTOR_GROUP2_POINT", 307, 447};
constexpr Point kThirdGroupIsolateFolded{"KERNOVA_DOCTOR_ISOLATE_POINT", 1569, 515};
constexpr Point kRestoreFirst{"KERNOVA_DOCTOR_RESTORE_POINT", 1494, 443};
constexpr Point kViewFirstReport{"KERNOVA_DOCTOR_VIEW_REPORT_POINT", 1552, 422};

bool click(const Point& p) { return clickAt(p.env, p.x, p.y); }

QImage shoot(const std::string& name) { return settledScreen(fs::path(KERNOVA_SCREENSHOT_DIR) / name); }


QJsonObject corruptionFor(const fs::path& file)
{
    for (const QJsonValue& v : doctorState().value(QStringLiteral("corruptions")).toArray())
        if (v.toObject().value(QStringLiteral("filePath")).toString().toStdString() == file.string())
            return v.toObject();
    return {};
}

int corruptionCount() { return doctorState().value(QStringLiteral("corruptions")).toArray().size(); }

bool hasCorruptionFor(const fs::path& file)
{
    for (const QJsonValue& v : doctorState().value(QStringLiteral("corruptions")).toArray())
        if (v.toObject().value(QStringLiteral("filePath")).toString().toStdString() == file.string())
            return true;
    return false;
}

// Every tab, then the deduplication confirmation (cancelled), as `theme`.
void photographTabs(const std::string& theme)
{
    for (int tab = 0; tab < 4; ++tab) {
        ASSERT_TRUE(click(kTabs[tab]));
        EXPECT_FALSE(isUniform(shoot("doctor-tab" + std::to_string(tab) + "-" + theme + ".png")));
    }
    ASSERT_TRUE(click(kTabs[1]));
    ASSERT_TRUE(click(kDeduplicateAll));
    EXPECT_FALSE(isUniform(shoot("doctor-dedup-confirm-" + theme + ".png")));
    ASSERT_TRUE(click(kConfirmCancel));
}

TEST(DoctorProgram, ScanTabsAndTheRepairFlowInBothThemes)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    const Library lib = prepareLibrary();
    LockedFolder locked(lib.locked.parent_path());
    ASSERT_TRUE(locked.lock()) << "chattr +i is refused here";
    const fs::path opened = stubDesktopOpener();

    // Light: the scan from the view, every tab and the confirmation.
    setSetting("Theme/Mode", "light");
    {
        const Installation inst;
        const std::unique_ptr<QProcess> program = inst.start({QStringLiteral("--doctor")}, "xcb");
        ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
        EXPECT_FALSE(isUniform(shoot("doctor-never-scanned-light.png")));
        ASSERT_TRUE(click(kRunDeepScan));
        ASSERT_TRUE(inst.waitForLog(kScanned, 0)) << inst.log();
        EXPECT_TRUE(waitFor([] { return corruptionCount() == 4; }, 10000)) << corruptionCount();
        EXPECT_TRUE(hasCorruptionFor(lib.checksum));
        EXPECT_TRUE(hasCorruptionFor(lib.box));
        EXPECT_TRUE(hasCorruptionFor(lib.truncated));
        photographTabs("light");
        quitAndExpectCleanExit(*program);
        expectCleanProgramLog(inst.log());
    }

    // Dark: the state comes back from disk; the tabs again, then the flow.
    setSetting("Theme/Mode", "dark");
    const Installation inst;
    const std::unique_ptr<QProcess> program = inst.start({QStringLiteral("--doctor")}, "xcb");
    ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("FontDoctorController: Restored health state", 0)) << inst.log();
    photographTabs("dark");

    // Isolate the cut font from its group (the third: the two groups above
    // it are folded first); it shows in the vault as "ISO", and Restore
    // returns the file to its folder.
    ASSERT_TRUE(click(kTabs[0]));
    ASSERT_TRUE(click(kFirstGroupHeader));
    ASSERT_TRUE(click(kSecondGroupHeaderFolded));
    shoot("doctor-groups-folded-dark.png");
    const size_t beforeIsolate = inst.log().size();
    ASSERT_TRUE(click(kThirdGroupIsolateFolded));
    EXPECT_TRUE(waitFor([&] { return !fs::exists(lib.truncated); }, 15000)) << inst.log();
    EXPECT_TRUE(inst.waitForLog("quarantineFontFile: Isolated " + lib.truncated.string(), beforeIsolate))
        << inst.log();
    EXPECT_TRUE(waitFor([&] { return !hasCorruptionFor(lib.truncated); }, 10000));
    ASSERT_TRUE(click(kTabs[2]));
    shoot("doctor-vault-isolated-dark.png");
    ASSERT_TRUE(click(kRestoreFirst));
    EXPECT_TRUE(waitFor([&] { return fs::exists(lib.truncated); }, 15000)) << inst.log();
    shoot("doctor-vault-restored-dark.png");

    // Auto-Heal: the two repairable fonts are mended and leave the issues
    // tab; the one in the locked folder stays, marked FAILED with the
    // system's own reason.
    ASSERT_TRUE(click(kTabs[0]));
    ASSERT_TRUE(click(kAutoHeal));
    EXPECT_TRUE(waitFor([&] { return !hasCorruptionFor(lib.checksum) && !hasCorruptionFor(lib.box); }, 60000))
        << inst.log();
    EXPECT_TRUE(fs::exists(lib.checksum) && fs::exists(lib.box));
    EXPECT_TRUE(waitFor([&] { return corruptionFor(lib.locked).value(QStringLiteral("healStatus")).toString() == "FAILED"; },
                        15000))
        << QJsonDocument(corruptionFor(lib.locked)).toJson().toStdString();
    const QString reason = corruptionFor(lib.locked).value(QStringLiteral("failReason")).toString();
    EXPECT_TRUE(reason.contains(QStringLiteral("ermission")) || reason.contains(QStringLiteral("not permitted")))
        << reason.toStdString();
    shoot("doctor-after-heal-dark.png");

    // Deduplicate All: one of the two copies goes to the archive.
    ASSERT_TRUE(click(kTabs[1]));
    ASSERT_TRUE(click(kDeduplicateAll));
    ASSERT_TRUE(click(kStartDeduplication));
    // Three clusters by name: the two copies, the two damaged copies of one
    // font, and the cut font beside the font it was made from.
    ASSERT_TRUE(inst.waitForLog("FontDoctorController: Deduplication completed.", 0)) << inst.log();
    EXPECT_NE(fs::exists(lib.copyA), fs::exists(lib.copyB)) << "exactly one copy stays";
    const fs::path archive = catalogueFolder() / "Duplicates_Backup" / "Individual_Archived";
    EXPECT_TRUE(fs::exists(archive / lib.copyA.filename()) || fs::exists(archive / lib.copyB.filename()));
    EXPECT_FALSE(isUniform(shoot("doctor-dedup-result-dark.png")));
    ASSERT_TRUE(click(kResultDone));

    // The reports tab opens the audit through the desktop opener.
    ASSERT_TRUE(click(kTabs[3]));
    shoot("doctor-reports-dark.png");
    ASSERT_TRUE(click(kViewFirstReport));
    EXPECT_TRUE(waitFor([&] { return readTextFile(opened).find("Health_Audit_") != std::string::npos; }, 15000))
        << readTextFile(opened);
    quitAndExpectCleanExit(*program);
    expectCleanProgramLog(inst.log());
}

// Fatally damaged fonts FreeType still opens, and a collection header that
// claims 300 faces, beside a healthy font: the scan lists them and reads
// Action Needed whatever the score; Auto-Heal isolates all four (none is
// left FAILED) and the vault lists each, in both themes.
TEST(DoctorProgram, FatalFontsAreIsolatedAndListedInTheVault)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    const fs::path folder = makeTempDir("doctor-fatal");
    std::vector<fs::path> fatal;
    auto damaged = [&](const char* name, FontDamage damage) {
        fatal.push_back(folder / name);
        writeBytes(fatal.back(), damagedFont(fixtureBytes(kDejaVu), damage));
    };
    FontDamage gpos;
    gpos.patch = [](Bytes& f, const FontLayout& l) { setU32(f, l.at("GPOS").record + 8, uint32_t(f.size())); };
    damaged("Gpos-Regular.ttf", gpos);
    FontDamage shortLoca;
    shortLoca.replace["loca"] = Bytes(10, 0);
    damaged("Loca-Regular.ttf", shortLoca);
    FontDamage locaPast;
    locaPast.patch = [](Bytes& f, const FontLayout& l) {
        const TableSpot loca = l.at("loca");
        if (u16At(f, l.at("head").offset + 50) == 0)
            setU16(f, loca.offset + loca.length - 2, 0xFFF0);
        else
            setU32(f, loca.offset + loca.length - 4, 0x0FFFFFF0);
    };
    damaged("LocaPast-Regular.ttf", locaPast);
    Bytes claims;
    for (char c : std::string("ttcf"))
        claims.push_back(uint8_t(c));
    putU32(claims, 0x00010000);
    putU32(claims, 300);
    for (int i = 0; i < 300; ++i)
        putU32(claims, 12 + 1200);
    fatal.push_back(folder / "Claims300.ttc");
    writeBytes(fatal.back(), claims);
    const fs::path healthy = folder / "DejaVuSans.ttf";
    fs::copy_file(fixturePath(kDejaVu), healthy);

    // A catalogue of its own: the run's data folder may hold another test's.
    fs::remove_all(catalogueFolder());
    // The catalogue holds each file under the sound font's names, as one
    // that saw them before the damage would.
    fs::create_directories(catalogueFolder());
    {
        Kernova::FontDatabase db(catalogueFolder());
        ASSERT_TRUE(db.initialize());
        std::vector<Kernova::CachedFontEntry> entries;
        std::vector<fs::path> all = fatal;
        all.push_back(healthy);
        for (const fs::path& file : all) {
            Kernova::CachedFontEntry e;
            ASSERT_TRUE(Kernova::parseFontFile(fixturePath(kDejaVu).string(), e.info));
            e.info.filePath = file.string();
            e.fileSize = static_cast<int64_t>(fs::file_size(file));
            e.lastWriteTime = 1;
            entries.push_back(std::move(e));
        }
        ASSERT_TRUE(db.putBatch(entries));
        db.close();
        CollectionStore store(catalogueFolder());
        (void)store.load();
        store.addWatchedFolder(folder.string());
        ASSERT_TRUE(store.save());
    }

    setSetting("Theme/Mode", "light");
    {
        const Installation inst;
        const std::unique_ptr<QProcess> program = inst.start({QStringLiteral("--doctor")}, "xcb");
        ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
        shoot("doctor-fatal-never-scanned-light.png");  // and the view is still
        ASSERT_TRUE(click(kRunDeepScan));
        ASSERT_TRUE(inst.waitForLog(kScanned, 0)) << inst.log();
        for (const fs::path& file : fatal)
            EXPECT_TRUE(waitFor([&] { return hasCorruptionFor(file); }, 10000)) << file;
        EXPECT_FALSE(hasCorruptionFor(healthy));
        EXPECT_FALSE(isUniform(shoot("doctor-fatal-issues-light.png")));
        ASSERT_TRUE(click(kAutoHeal));
        EXPECT_TRUE(waitFor(
            [&] { return std::none_of(fatal.begin(), fatal.end(), [](const fs::path& f) { return fs::exists(f); }); },
            60000))
            << inst.log();
        EXPECT_TRUE(waitFor([&] { return corruptionCount() == 0; }, 15000))
            << QJsonDocument(doctorState()).toJson().toStdString();
        EXPECT_TRUE(fs::exists(healthy));
        for (const fs::path& file : fatal)
            EXPECT_TRUE(fs::exists(catalogueFolder() / "Quarantine" / file.filename())) << file;
        ASSERT_TRUE(click(kTabs[2]));
        EXPECT_FALSE(isUniform(shoot("doctor-fatal-vault-light.png")));
        quitAndExpectCleanExit(*program);
        expectCleanProgramLog(inst.log());
    }
    // The vault again after a restart, dark.
    setSetting("Theme/Mode", "dark");
    const Installation inst;
    const std::unique_ptr<QProcess> program = inst.start({QStringLiteral("--doctor")}, "xcb");
    ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("FontDoctorController: Restored health state", 0)) << inst.log();
    shoot("doctor-fatal-issues-dark.png");
    ASSERT_TRUE(click(kTabs[2]));
    EXPECT_FALSE(isUniform(shoot("doctor-fatal-vault-dark.png")));
    quitAndExpectCleanExit(*program);
    expectCleanProgramLog(inst.log());
}

}  // namespace
