// The repair: what it changes, what it refuses, and that the font on disk is
// never left damaged or half-written by it.
#include "doctor/FontDoctorEngine.h"
#include "tests/doctor/DoctorTestSupport.h"
#include "tests/doctor/FontSurgery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The tests damage fixture fonts in a known way, write them to temporary folders, run repairFont
// and compare both the report and the bytes on disk with what the damage calls for. Checksums are
// worked out again here from the file rather than taken from the report. Where the repair must
// lack write permission or be killed, it runs in the helper program KERNOVA_DOCTOR_REPAIR_CHILD,
// since neither can be done to the test process itself. That spawn passes on environ, which POSIX
// leaves to the program to declare.
extern char** environ;

namespace Kernova::Test {
namespace {

using FontDoctorEngine::repairFont;
namespace fs = std::filesystem;


// Keeps the order of the actions, so a comparison checks the sequence of steps as well as their
// presence.
std::vector<std::string> actionCodes(const RepairReport& r)
{
    std::vector<std::string> codes;
    for (const auto& a : r.actions)
        codes.push_back(a.code);
    return codes;
}

// A font whose only fault is one changed byte in its post table.
Bytes checksumFaultOnly()
{
    FontDamage damage;
    // Byte 9 of post is the low byte of the underline position. Flipping its last bit leaves the
    // table readable while its recorded checksum no longer fits.
    damage.patch = [](Bytes& f, const FontLayout& l) { f[l.at("post").offset + 9] ^= 0x01; };
    return damagedFont(fixtureBytes(kTrueType), damage);
}

// Offsets 36 to 42 of head hold xMin, yMin, xMax and yMax. The x pair is reversed (500 to 100)
// while the y pair (-200 to 800) is in order, so a repair has to treat the axes separately. Table
// length is unchanged, so later tables keep their offsets.
Bytes invertedBox(const char* fixture = kTrueType)
{
    FontDamage damage;
    for (const auto& [tag, bytes] : tablesOf(fixtureBytes(fixture)))
        if (tag == "head") {
            Bytes head = bytes;
            setU16(head, 36, 500);
            setU16(head, 38, uint16_t(-200));
            setU16(head, 40, 100);
            setU16(head, 42, 800);
            damage.replace["head"] = head;
        }
    return damagedFont(fixtureBytes(fixture), damage);
}

// The font is alone in its folder, which lets tests count directory entries to find stray backups
// or temporary files.
fs::path placeFont(const std::string& folderPrefix, const std::string& name, const Bytes& bytes)
{
    const fs::path file = makeTempDir(folderPrefix) / name;
    writeBytes(file, bytes);
    return file;
}

// Every record of every face names its table's true checksum (head taken
// with its adjustment as zero).
void expectSoundChecksums(const Bytes& file)
{
    // A plain font has one table directory, at offset 0. A collection instead lists its face count
    // at offset 8 and the directory offsets from 12 on.
    std::vector<uint32_t> faces = {0};
    if (u32At(file, 0) == 0x74746366) {  // 'ttcf'
        faces.clear();
        for (uint32_t i = 0; i < u32At(file, 8); ++i)
            faces.push_back(u32At(file, 12 + 4 * i));
    }
    for (const uint32_t face : faces) {
        for (uint16_t i = 0; i < u16At(file, face + 4); ++i) {
            // Records start 12 bytes into the directory and take 16 bytes each: tag, checksum at
            // 4, offset at 8, length at 12. The third record of a plain font is thus at 12 + 32 =
            // 44.
            const std::size_t r = face + 12 + 16u * i;
            const std::string tag(file.begin() + long(r), file.begin() + long(r) + 4);
            const uint32_t offset = u32At(file, r + 8), length = u32At(file, r + 12);
            uint32_t sum = sumWords(file, offset, length);
            // The adjustment is a whole aligned word at offset 8 of head, so subtracting it modulo
            // 2^32 gives the same sum as reading it as zero.
            if (tag == "head")
                sum -= u32At(file, offset + 8);
            EXPECT_EQ(u32At(file, r + 4), sum) << "face at " << face << ", table " << tag;
        }
    }
}

TEST(Repair, InvertedBoxIsPutInOrderAndEveryChecksumRecomputed)
{
    const Bytes before = invertedBox();
    const fs::path file = placeFont("box", "box.ttf", before);
    const RepairReport r = repairFont(file.string());

    EXPECT_EQ(r.status, "HEALED_SUCCESSFULLY");
    EXPECT_EQ(r.healthScoreBefore, 85);
    EXPECT_EQ(r.healthScoreAfter, 100);
    EXPECT_EQ(r.familyName, "Kernova Colour");
    // Must stop the test on a mismatch, because the lines below index into actions.
    ASSERT_EQ(actionCodes(r), (std::vector<std::string>{"backup_created", "bbox_recomputed", "checksum_fixed"}));
    const std::string detail = r.actions[1].detail;
    EXPECT_EQ(detail, "Normalized 'head' bounding box to [100, -200] - [500, 800].");
    // Compares the start of the text alone, as the hexadecimal value after it depends on the
    // repaired bytes.
    EXPECT_EQ(r.actions[2].detail.rfind("Updated all table checksums and recalibrated 'head' checkSumAdjustment to 0x", 0),
              0u);

    const Bytes after = readBytes(file);
    ASSERT_EQ(after.size(), before.size());
    // The format requires a whole single font to sum to this constant. The head adjustment is the
    // constant minus the file's sum with that field at zero, so it has to be computed after every
    // other change.
    EXPECT_EQ(sumWords(after, 0, after.size()), 0xB1B0AFBAu);
    expectSoundChecksums(after);
    FontLayout layout;
    // Called for its layout, with no damage. The offsets fit the repaired file because invertedBox
    // replaced head with a table of equal length.
    damagedFont(fixtureBytes(kTrueType), {}, &layout);
    const std::size_t head = layout.at("head").offset;
    EXPECT_EQ(int16_t(u16At(after, head + 36)), 100);
    // u16At returns unsigned values, so -200 reads as 65336 until it is cast back to int16_t.
    EXPECT_EQ(int16_t(u16At(after, head + 38)), -200);
    EXPECT_EQ(int16_t(u16At(after, head + 40)), 500);
    EXPECT_EQ(int16_t(u16At(after, head + 42)), 800);

    EXPECT_TRUE(r.backupCreated);
    EXPECT_EQ(r.backupPath, file.string() + ".original.bak");
    EXPECT_EQ(readBytes(r.backupPath), before);
    EXPECT_EQ(r.messages.front(), "Font Doctor procedure completed. Health score elevated from 85% to 100%.");
    EXPECT_EQ(r.messages.back(), "✔ Recalculated SFNT Table Checksums: " + r.actions[2].detail);
    EXPECT_TRUE(oraclesAccept(file));
}

TEST(Repair, AChecksumFaultAloneGetsTheBackupAndTheChecksums)
{
    const Bytes before = checksumFaultOnly();
    const fs::path file = placeFont("sum", "sum.ttf", before);
    const RepairReport r = repairFont(file.string());
    EXPECT_EQ(actionCodes(r), (std::vector<std::string>{"backup_created", "checksum_fixed"}));
    EXPECT_EQ(r.status, "HEALED_SUCCESSFULLY");
    EXPECT_EQ(readBytes(r.backupPath), before);
    expectSoundChecksums(readBytes(file));
    EXPECT_TRUE(oraclesAccept(file));
    EXPECT_EQ(FontDoctorEngine::diagnose(file.string()).status, "HEALTHY");
}

TEST(Repair, PostScriptNamesKeepTheirLengthWithHyphensForProhibitedCharacters)
{
    FontDamage damage;
    // The order matters: string() below takes the record's index in this list, so 1 to 3 are
    // PostScript names (name ID 6) and 4 is a full name.
    damage.replace["name"] = nameTable({winName(1, u"Doctor Test"), winName(6, u"My Font(Bold)"),
                                        macName(6, "My Font(Bold)"), winName(6, u"A\u00E9\u4E00Z"),
                                        winName(4, u"Full (Name)")});
    const Bytes before = damagedFont(fixtureBytes(kTrueType), damage);
    const fs::path file = placeFont("psname", "ps.ttf", before);
    const RepairReport r = repairFont(file.string());
    ASSERT_EQ(actionCodes(r), (std::vector<std::string>{"backup_created", "psname_sanitized", "checksum_fixed"}));

    const Bytes after = readBytes(file);
    ASSERT_EQ(after.size(), before.size());
    FontLayout layout;
    // The same damage is applied again to learn the layout, since the new name table may move its
    // neighbours and the plain fixture's offsets could not be relied on.
    damagedFont(fixtureBytes(kTrueType), damage, &layout);
    const TableSpot name = layout.at("name");
    const std::size_t storage = name.offset + u16At(after, name.offset + 4);
    // Reads a record's length at offset 8 and its string offset at 10. The latter counts from the
    // storage area, whose own start is given at offset 4 of the name table.
    auto string = [&](int record) {
        const std::size_t rec = name.offset + 6 + 12u * record;
        const std::size_t at = storage + u16At(after, rec + 10);
        return Bytes(after.begin() + long(at), after.begin() + long(at + u16At(after, rec + 8)));
    };
    // Space and both brackets each turn into one hyphen, so 13 characters stay 13. Lengths and
    // offsets in the records therefore remain valid and no table has to move.
    EXPECT_EQ(string(1), utf16be(u"My-Font-Bold-"));
    const std::string mac = "My-Font-Bold-";
    EXPECT_EQ(string(2), Bytes(mac.begin(), mac.end()));
    // U+00E9 gives way to a hyphen while U+4E00 stays. The replacement works on whole 16-bit
    // units, so the string is still four units long.
    EXPECT_EQ(string(3), utf16be(u"A-\u4E00Z"));
    EXPECT_EQ(string(4), utf16be(u"Full (Name)"));  // only PostScript names change
    EXPECT_EQ(FontDoctorEngine::diagnose(file.string()).status, "HEALTHY");
    EXPECT_TRUE(oraclesAccept(file));
}

TEST(Repair, BackupTakesTheFirstFreeNumberedName)
{
    const fs::path file = placeFont("backups", "a.ttf", checksumFaultOnly());
    // The two older backups hold distinct texts, so overwriting or swapping either would show in
    // the checks below.
    writeTextFile(file.string() + ".original.bak", "older backup");
    writeTextFile(file.string() + ".original_1.bak", "older backup 1");
    const RepairReport r = repairFont(file.string());
    EXPECT_EQ(r.backupPath, file.string() + ".original_2.bak");
    EXPECT_EQ(readTextFile(file.string() + ".original.bak"), "older backup");
    EXPECT_EQ(readTextFile(file.string() + ".original_1.bak"), "older backup 1");
}

TEST(Repair, ReadOnlyFontIsRepairedWithOwnerWriteAddedAndBackupKeepsItsBits)
{
    const fs::path file = placeFont("mode", "ro.ttf", checksumFaultOnly());
    ::chmod(file.c_str(), 0444);
    const RepairReport r = repairFont(file.string());
    ASSERT_EQ(r.status, "HEALED_SUCCESSFULLY");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // 0444 with the owner's write bit 0200 added gives 0644. The mask drops the file type bits
    // that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(::stat(r.backupPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST(Repair, ALinkRepairsTheFileItPointsTo)
{
    const fs::path real = placeFont("link", "real.ttf", checksumFaultOnly());
    const fs::path link = real.parent_path() / "link.ttf";
    fs::create_symlink(real, link);
    const RepairReport r = repairFont(link.string());
    EXPECT_EQ(r.status, "HEALED_SUCCESSFULLY");
    // Renaming a repaired file onto the link's own path would turn the link into a regular file
    // and leave the real font damaged. The backup is likewise named after the target.
    EXPECT_TRUE(fs::is_symlink(link));
    expectSoundChecksums(readBytes(real));
    EXPECT_EQ(r.backupPath, real.string() + ".original.bak");
}

TEST(Repair, SharedCollectionTablesGetTheirNewChecksumInEveryFace)
{
    Bytes before = fixtureBytes("generated/collection.ttc");
    // The offset belongs to this fixture's layout and must be updated if the collection is
    // generated anew with its tables elsewhere.
    before[2896 + 9] ^= 0x01;  // post, shared by both faces
    const fs::path file = placeFont("ttc", "c.ttc", before);
    const RepairReport r = repairFont(file.string());
    ASSERT_EQ(r.status, "HEALED_SUCCESSFULLY");
    // Each face has its own directory record for the shared post table, so updating the first
    // face's record alone would fail here for the second.
    expectSoundChecksums(readBytes(file));
    EXPECT_TRUE(oraclesAccept(file));
}

FontDamage withoutHead()
{
    FontDamage damage;
    damage.drop = {"head"};
    return damage;
}

TEST(Repair, FilesThatNeedNoRepairOrCannotBeRepairedAreLeftAlone)
{
    struct Row {
        const char* name;
        Bytes bytes;
        const char* status;
        int scoreAfter;
        std::vector<std::string> messages;
    };
    // The 11-byte file is one byte short of the smallest header. The font without head keeps a
    // score of 20, so an aborted repair does not imply a score of zero.
    const Row rows[] = {
        {"healthy.ttf", fixtureBytes(kDejaVu), "NO_REPAIR_NEEDED", 100,
         {"Font is structurally healthy. No surgical auto-healing operations required."}},
        {"small.ttf", Bytes(11, 'x'), "UNRECOVERABLE_ABORTED", 0,
         {"Font Doctor halted healing procedure: Fatal unrecoverable pathology detected.",
          "🚨 Fatal SFNT Header Damage: File size is too small to contain an SFNT header (min 12 bytes). The binary "
          "signature or directory headers are severely corrupted or severed. Font cannot be mapped into SFNT tables.",
          "Prescription: Fatal corruption: File lacks recognizable OpenType/TrueType structure. Re-download is "
          "required."}},
        {"nohead.ttf", damagedFont(fixtureBytes(kTrueType), withoutHead()), "UNRECOVERABLE_ABORTED", 20,
         {"Font Doctor halted healing procedure: Fatal unrecoverable pathology detected.",
          "Prescription: Re-download source font."}},
    };
    for (const Row& row : rows) {
        const fs::path file = placeFont("alone", row.name, row.bytes);
        const RepairReport r = repairFont(file.string());
        EXPECT_EQ(r.status, row.status) << row.name;
        EXPECT_EQ(r.healthScoreAfter, row.scoreAfter) << row.name;
        EXPECT_EQ(r.messages, row.messages) << row.name;
        EXPECT_FALSE(r.backupCreated);
        EXPECT_EQ(readBytes(file), row.bytes) << row.name;
        // One entry means the font itself and nothing else: no backup and no temporary file.
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
            << row.name;
    }
}

TEST(Repair, AFileOver64MiBIsRefusedAndUntouched)
{
    const fs::path file = placeFont("huge", "huge.ttf", checksumFaultOnly());
    fs::resize_file(file, 70ull * 1024 * 1024);  // sparse
    // Diagnosis still accepts the enlarged file, so the refusal that follows comes from the size
    // limit of the repair's own read.
    ASSERT_EQ(FontDoctorEngine::diagnose(file.string()).status, "REPAIRABLE");
    const RepairReport r = repairFont(file.string());
    EXPECT_EQ(r.status, "UNRECOVERABLE_ABORTED");
    EXPECT_EQ(r.healthScoreAfter, 0);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].rfind("Failed to read font file during repair: The file is over 64 MiB", 0), 0u);
    EXPECT_EQ(fs::file_size(file), 70ull * 1024 * 1024);
    Bytes head = readBytes(file);
    // Cuts off the zeros added by resize_file, leaving the original bytes to compare.
    head.resize(checksumFaultOnly().size());
    EXPECT_EQ(head, checksumFaultOnly());
    EXPECT_FALSE(fs::exists(file.string() + ".original.bak"));
}

// A folder this process may not write: as root (which ignores permission
// bits) the repair runs in a child as the unprivileged user "nobody".
class RefusedWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be a writable array, because mkdtemp fills in the X characters in place.
        char tmpl[] = "/tmp/kernova-doctor-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        folder = tmpl;
        // mkdtemp creates the folder with mode 0700, which would keep "nobody" from reaching the
        // font. With 0755 that user can enter and read but not write.
        fs::permissions(folder, fs::perms(0755));
        file = folder / "locked.ttf";
        writeBytes(file, checksumFaultOnly());
        fs::permissions(file, fs::perms(0644));
        if (::geteuid() != 0)
            fs::permissions(folder, fs::perms(0555));
    }
    void TearDown() override
    {
        std::error_code ec;
        // Write permission has to come back first, or an ordinary user could not delete the
        // folder's contents. The error_code overloads keep a failure here from throwing.
        fs::permissions(folder, fs::perms(0755), ec);
        fs::remove_all(folder, ec);
    }
    std::string repairInChild(const std::string& options)
    {
        const std::string child = KERNOVA_DOCTOR_REPAIR_CHILD;
        // Supplementary groups are cleared as well, since one kept from root could still grant
        // access. The command is joined without quotes, so the paths must not contain spaces.
        const std::string asNobody = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups -- " : "";
        return runCommand(asNobody + child + " " + options + " " + file.string());
    }
    fs::path folder;
    fs::path file;
};

TEST_F(RefusedWrite, NoBackupMeansNoRepair)
{
    const std::string out = repairInChild("");
    EXPECT_EQ(out.rfind("UNRECOVERABLE_ABORTED\tFailed to create a safety backup", 0), 0u) << out;
    EXPECT_EQ(readBytes(file), checksumFaultOnly());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(RefusedWrite, AFailedWriteLeavesTheOriginalByteIdentical)
{
    // Skipping the backup lets the repair get as far as the write. For an ordinary user the font
    // itself is still writable and the folder is locked, so the failure shows that the write needs
    // a new entry in the folder.
    const std::string out = repairInChild("--no-backup");
    EXPECT_EQ(out, "UNRECOVERABLE_ABORTED\tFailed to write repaired font back to disk. Permission denied or file in "
                   "use.\n");
    EXPECT_EQ(readBytes(file), checksumFaultOnly());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(RepairInterrupted, AKilledRepairLeavesTheOldOrTheRepairedFont)
{
    // The expected result of a whole repair, of a font large enough for the
    // kill to fall inside a write now and then.
    const Bytes damaged = invertedBox(kDejaVu);
    const fs::path probe = placeFont("killed-probe", "probe.ttf", damaged);
    // Relies on equal input giving equal output: these bytes serve as the expected result for
    // every file the child completes.
    ASSERT_EQ(repairFont(probe.string(), false).status, "HEALED_SUCCESSFULLY");
    const Bytes repaired = readBytes(probe);

    std::mt19937 random(20261217);
    for (int round = 0; round < 6; ++round) {
        const fs::path folder = makeTempDir("killed");
        std::vector<std::string> files;
        for (int i = 0; i < 12; ++i) {
            files.push_back((folder / ("f" + std::to_string(i) + ".ttf")).string());
            writeBytes(files.back(), damaged);
        }
        const std::string exe = KERNOVA_DOCTOR_REPAIR_CHILD;
        // The array holds bare pointers into exe and files, so both must stay alive and unchanged
        // until the spawn. That is why files is filled completely beforehand.
        std::vector<char*> argv = {const_cast<char*>(exe.c_str())};
        for (auto& f : files)
            argv.push_back(f.data());
        argv.push_back(nullptr);
        // The child reports each finished file on a pipe: once the first is
        // done its repairs are under way, and the kill falls among them.
        int report[2];
        // The child writes to report[1] as its standard output. The parent must close its own copy
        // after the spawn, or the read below would wait forever if the child died silently.
        ASSERT_EQ(::pipe(report), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, report[0]);
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(report[1]);
        char first = 0;
        // One byte is enough, since the child flushes after each file. If it exits without
        // printing, read returns 0 and the assertion fails.
        ASSERT_EQ(::read(report[0], &first, 1), 1);  // ends at the child's exit at the latest
        // Spreads the kill over the repairs still to come (choosing a moment,
        // not waiting for one): any moment must leave whole files.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        ::kill(child, SIGKILL);
        // SIGKILL cannot be caught, so the child gets no chance to tidy up. Waiting for it ensures
        // that no write is still going on when the files are read.
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(report[0]);
        for (const auto& f : files) {
            const Bytes now = readBytes(f);
            EXPECT_TRUE(now == damaged || now == repaired) << f << " has " << now.size() << " bytes";
        }
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // A backup is whole or not there at all; a temporary dot-file may be left behind.
            if (name.ends_with(".bak")) {
                // Each file is repaired once, so its backup must hold the damaged bytes, not the
                // repaired ones.
                EXPECT_EQ(readBytes(entry.path()), damaged) << name;
            } else if (name.rfind(".kernova-", 0) != 0) {
                EXPECT_TRUE(name.ends_with(".ttf")) << name;
            }
        }
    }
}

}  // namespace
}  // namespace Kernova::Test
