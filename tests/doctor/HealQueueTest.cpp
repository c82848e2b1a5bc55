// The heal queue: one worker, results in batches, cancel, protected paths,
// and what a failure says.
#include "platform/SystemFontDirectories.h"
#include "tests/doctor/DoctorControllerSupport.h"
#include "tests/doctor/FontSurgery.h"
#include "tests/support/TestLimits.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "tests/doctor/DoctorTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Drives the doctor's controller through its heal queue and checks the records, files, counts and
// status text that result. Most tests use HealRig, which saves corruption records to a state file,
// lets the controller load them and answers each repair with a scripted status. A test queues
// paths, may hold the worker inside a repair, then waits for the completion text before it reads
// results. Two tests run the real repair instead: one in a child process that is killed half-way,
// started with the environment declared here, and one inside this process.
extern char** environ;
#include <condition_variable>
#include <mutex>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;

// The two flags choose the route in these tests: a repairable record goes to the repair, a fatal
// one may be isolated, and one that is neither stays where it is. The defaults describe a
// repairable font.
QVariantMap record(const std::string& path, bool repairable = true, bool fatal = false, const char* code = "ERR_X")
{
    return {{"filePath", QString::fromStdString(path)}, {"family", "Fam"}, {"style", "Bold"},
            {"isRepairable", repairable}, {"isFatal", fatal}, {"issueCode", code}, {"issueTitle", "Title"}};
}

// A controller whose corruptions come from a saved state, with a repair
// that the test scripts.
struct HealRig {
    DoctorRig rig;
    // Counts repairs that got past the hold, so it stays behind entered while one is held.
    std::atomic<int> repairs{0};
    std::atomic<int> pauses{0}, resumes{0};
    std::atomic<int> entered{0};  // repairs begun (a held one included)
    std::mutex mutex;
    std::condition_variable released;
    // Guarded by mutex; change it through setHold, which also wakes the worker.
    bool hold = false;
    // Filled under mutex by the repair callback. The tests read it without the lock, and only
    // after the queue has drained.
    std::vector<std::string> repaired;
    // Runs inside the repair with mutex held, so it must not call setHold, which locks the same
    // mutex. Tests replace it before they queue anything.
    std::function<std::string(const std::string&)> statusFor = [](const std::string&) {
        return std::string("HEALED_SUCCESSFULLY");
    };
    // Declared last and so destroyed first, because its callbacks use the mutex, counters and
    // lists above.
    std::unique_ptr<FontDoctorController> doctor;

    // The state file has to be written before the controller is built, since the controller takes
    // its records from there. Loading finishes later, so the constructor waits for the list to
    // reach its expected size; with no corruptions that wait passes at once.
    explicit HealRig(const QVariantList& corruptions, const QVariantList& duplicates = {})
    {
        DoctorState state;
        state.totalScannedFonts = 1000;
        state.corruptions = corruptions;
        state.duplicates = duplicates;
        EXPECT_TRUE(writeDoctorState(rig.data / "doctor_state.json", state));
        DoctorServices services = rig.services(0);
        services.pauseWatcher = [this] { ++pauses; };
        services.resumeWatcher = [this] { ++resumes; };
        services.repair = [this](const std::string& path) {
            // Raised before the lock is taken, so a test can tell that a repair has begun even
            // while it is held.
            ++entered;
            std::unique_lock lock(mutex);
            // The wait gives up the mutex while it sleeps, which lets setHold take it. With hold
            // false it returns immediately.
            released.wait(lock, [this] { return !hold; });
            ++repairs;
            repaired.push_back(path);
            RepairReport report;
            report.status = statusFor(path);
            if (report.status == "UNRECOVERABLE_ABORTED")
                report.messages.push_back("Cannot write the repaired font: read-only folder");
            return report;
        };
        doctor = std::make_unique<FontDoctorController>(services);
        EXPECT_TRUE(waitFor([&] { return doctor->corruptions().size() == corruptions.size(); }, 5000));
    }

    // The flag changes under the lock, so the worker cannot miss the change between testing it and
    // going to sleep. The notification comes after the inner block, when the woken worker can take
    // the mutex at once.
    void setHold(bool on)
    {
        {
            std::lock_guard lock(mutex);
            hold = on;
        }
        released.notify_all();
    }

    // Needs both conditions. After a cancel isHealing is already false while a repair still runs,
    // and after an earlier drain the completion text may still be showing when a new path is
    // queued.
    bool drained(int ms = 10000)
    {
        return waitFor([&] { return !doctor->isHealing() && doctor->healStatusText() == "All queued repairs completed."; },
                       ms);
    }
};

TEST(HealQueue, APathQueuedTwiceIsRepairedOnceAndCanBeQueuedAgainAfter)
{
    const std::string path = (makeTempDir("twice") / "a.ttf").string();
    HealRig h({record(path)});
    // The hold keeps the first request unfinished while the second arrives; otherwise the first
    // could complete and the second would rightly be repaired again.
    h.setHold(true);
    h.doctor->enqueueHeal(QString::fromStdString(path));
    h.doctor->enqueueHeal(QString::fromStdString(path));
    EXPECT_TRUE(h.doctor->isHealing());
    h.setHold(false);
    ASSERT_TRUE(h.drained());
    EXPECT_EQ(h.repairs.load(), 1);
    EXPECT_TRUE(h.doctor->corruptions().isEmpty());
    // The record has gone by now, yet the path is accepted again, because only a pending path
    // counts as a duplicate.
    h.doctor->enqueueHeal(QString::fromStdString(path));
    ASSERT_TRUE(h.drained());
    EXPECT_EQ(h.repairs.load(), 2);
}

TEST(HealQueue, ResultsArriveInBatchesOfFifty)
{
    QVariantList records;
    QStringList paths;
    const fs::path dir = makeTempDir("many");
    for (int i = 0; i < 120; ++i) {
        const std::string path = (dir / ("f" + std::to_string(i) + ".ttf")).string();
        records.append(record(path));
        paths.append(QString::fromStdString(path));
    }
    HealRig h(records);
    std::vector<int> sizes;
    // Connected after the rig has loaded, so the signal for the initial list of 120 is not among
    // the sizes.
    QObject::connect(h.doctor.get(), &FontDoctorController::corruptionsChanged,
                     [&] { sizes.push_back(int(h.doctor->corruptions().size())); });
    h.setHold(true);
    h.doctor->autoHealAll();
    EXPECT_EQ(h.doctor->healStatusText(), "Queued 120 fonts for automated repair...");
    h.setHold(false);
    ASSERT_TRUE(h.drained());
    // Each size is what remains after a batch: 120 - 50 = 70, 70 - 50 = 20, and the last batch
    // carries the remaining 20.
    EXPECT_EQ(sizes, (std::vector<int>{70, 20, 0}));
    EXPECT_EQ(h.pauses.load(), 120);  // before each font
    EXPECT_EQ(h.resumes.load(), 1);   // once the queue drained
    EXPECT_EQ(h.doctor->corruptCount(), 0);
    EXPECT_EQ(h.doctor->healProgress(), 100);
}

TEST(HealQueue, ProtectedPathsNeverReachTheQueue)
{
    HealRig h({});
    // x.ttf is not created here, so the refusal rests on the path alone. Without a system font
    // folder the Windows path stands in, and the loop tries it twice.
    const std::string system = Platform::systemFontDirectories().empty()
                                   ? std::string("C:\\Windows\\Fonts\\arial.ttf")
                                   : Platform::systemFontDirectories().front() + "/x.ttf";
    for (const std::string& path : {system, std::string("C:\\Windows\\Fonts\\arial.ttf")}) {
        h.doctor->enqueueHeal(QString::fromStdString(path));
        EXPECT_FALSE(h.doctor->isHealing());
        const QVariantMap result = h.doctor->healFontWithResult(QString::fromStdString(path));
        EXPECT_FALSE(result.value("success").toBool());
        EXPECT_EQ(result.value("status").toString(), "PROTECTED");
        EXPECT_FALSE(h.doctor->healFontByPath(QString::fromStdString(path)));
    }
    const std::string log =
        readTextFile(fs::path(std::getenv("XDG_STATE_HOME")) / "Kernova" / "debug.log");
    EXPECT_NE(log.find("FontDoctorController: Refusing to enqueue protected system or AppData font: " + system),
              std::string::npos);
    EXPECT_EQ(h.repairs.load(), 0);
}

TEST(HealQueue, FatalFontsAreIsolatedOrFailWithTheirReason)
{
    const fs::path dir = makeTempDir("fatal");
    Bytes cut = fixtureBytes(kTrueType);
    // The 60 bytes kept are the 12-byte header and three 16-byte directory records (12 + 3 * 16),
    // so no table data is left.
    cut.resize(60);
    writeBytes(dir / "severed.ttf", cut);
    writeBytes(dir / "unreachable.ttf", cut);
    writeBytes(dir / "neither.ttf", cut);
    writeBytes(dir / "norepair.ttf", cut);
    writeBytes(dir / "aborted.ttf", cut);
    HealRig h({record((dir / "severed.ttf").string(), false, true, "ERR_SEVERED_TABLE"),
               record((dir / "unreachable.ttf").string(), false, true, "ERR_FILE_UNREACHABLE"),
               record((dir / "neither.ttf").string(), false, false),
               record((dir / "norepair.ttf").string()), record((dir / "aborted.ttf").string())});
    // Only norepair.ttf and aborted.ttf are marked repairable, so only they get here.
    // NO_REPAIR_NEEDED counts as success and clears the record; the abort keeps it.
    h.statusFor = [](const std::string& p) {
        return std::string(p.find("norepair") != std::string::npos ? "NO_REPAIR_NEEDED" : "UNRECOVERABLE_ABORTED");
    };
    h.doctor->autoHealAll();
    ASSERT_TRUE(h.drained());
    const QVariantList left = h.doctor->corruptions();
    ASSERT_EQ(left.size(), 3);
    EXPECT_FALSE(fs::exists(dir / "severed.ttf"));
    EXPECT_TRUE(fs::exists(h.rig.data / "Quarantine" / "severed.ttf"));
    EXPECT_EQ(h.doctor->quarantinedCount(), 1);
    // The remaining records keep their order, so they can be addressed by position.
    const QVariantMap unreachable = left[0].toMap(), neither = left[1].toMap(), aborted = left[2].toMap();
    EXPECT_EQ(unreachable.value("healStatus").toString(), "FAILED");
    EXPECT_EQ(unreachable.value("failReason").toString(),
              "The issue ERR_FILE_UNREACHABLE can be neither repaired nor isolated");
    EXPECT_EQ(neither.value("failReason").toString(), "Neither repairable nor fatal: the file was left alone");
    EXPECT_TRUE(fs::exists(dir / "neither.ttf"));
    EXPECT_EQ(aborted.value("failReason").toString(), "Cannot write the repaired font: read-only folder");
    // Indexes are renumbered as records leave: this one began at 4 and moved to 2 when severed.ttf
    // and norepair.ttf went.
    EXPECT_EQ(aborted.value("index").toInt(), 2);
    EXPECT_EQ(h.repairs.load(), 2);
}

// A cluster of three copies of one face, kept copy first.
QVariantMap threeCopies(const fs::path& kept, const fs::path& second, const fs::path& third)
{
    const auto copy = [](const fs::path& p) {
        return QVariantMap{{"path", QString::fromStdString(p.string())},
                           {"fileName", QString::fromStdString(p.filename().string())}, {"format", "TTF"},
                           {"sizeFormatted", "1 KB"}, {"version", "v1.0"}, {"rawVersion", "Version 1.0"}};
    };
    // totalCopies includes the kept copy, so it is one more than the length of redundantList.
    return {{"groupIndex", 0}, {"family", "Fam"}, {"style", "Regular"}, {"totalCopies", 3},
            {"preferredPath", QString::fromStdString(kept.string())}, {"preferredFormat", "TTF"},
            {"preferredSize", "1 KB"}, {"preferredVersion", "v1.0"}, {"preferredRawVersion", "Version 1.0"},
            {"redundantList", QVariantList{copy(second), copy(third)}}};
}

// A fatal font FreeType still opens is isolated by the heal, and leaves the
// duplicate clusters it was in: the kept copy gives way to the next.
TEST(HealQueue, AnIsolatedCopyLeavesItsClusterAndTheCountsFollow)
{
    const fs::path dir = makeTempDir("isolate-copy");
    FontDamage gpos;
    // Points the GPOS directory record at the end of the file, so the whole table lies outside it
    // while the other tables stay readable.
    gpos.patch = [](Bytes& f, const FontLayout& l) { setU32(f, l.at("GPOS").record + 8, uint32_t(f.size())); };
    writeBytes(dir / "severed.ttf", damagedFont(fixtureBytes(kDejaVu), gpos));
    writeBytes(dir / "second.ttf", fixtureBytes(kDejaVu));
    writeBytes(dir / "third.ttf", fixtureBytes(kDejaVu));
    HealRig h({record((dir / "severed.ttf").string(), false, true, "ERR_SEVERED_TABLE")},
              {threeCopies(dir / "severed.ttf", dir / "second.ttf", dir / "third.ttf")});
    // Counts clusters, not files: three copies give 1, and so do the two that are left at the end.
    EXPECT_EQ(h.doctor->duplicateCount(), 1);
    QSignalSpy duplicatesChanged(h.doctor.get(), &FontDoctorController::duplicatesChanged);
    h.doctor->autoHealAll();
    ASSERT_TRUE(h.drained());
    EXPECT_TRUE(h.doctor->corruptions().isEmpty());
    EXPECT_FALSE(fs::exists(dir / "severed.ttf"));
    EXPECT_GE(duplicatesChanged.count(), 1);
    ASSERT_EQ(h.doctor->duplicates().size(), 1);
    const QVariantMap cluster = h.doctor->duplicates()[0].toMap();
    // second.ttf moves up from the redundant list to become the kept copy, which leaves third.ttf
    // as the only redundant one.
    EXPECT_EQ(cluster.value("preferredPath").toString().toStdString(), (dir / "second.ttf").string());
    EXPECT_EQ(cluster.value("totalCopies").toInt(), 2);
    ASSERT_EQ(cluster.value("redundantList").toList().size(), 1);
    EXPECT_EQ(h.doctor->duplicateCount(), 1);
}

// The verdict beside the score: a fatal record or a failed heal left means
// action is needed, however high the score.
TEST(HealQueue, AFatalOrFailedRecordLeftNeedsActionAtAnyScore)
{
    const fs::path dir = makeTempDir("verdict");
    writeTextFile(dir / "a.ttf", "x");
    struct Case {
        const char* name;
        QVariantMap record;
        bool heal;
        const char* verdict;
    };
    // The first and third cases use the same record; only the failed heal separates them, so it
    // alone must turn the verdict.
    const Case cases[] = {
        {"a repairable record", record((dir / "a.ttf").string()), false, "Optimal Health"},
        {"a fatal record", record((dir / "gone.ttf").string(), false, true, "ERR_FILE_UNREACHABLE"), false,
         "Action Needed"},
        {"a repair that failed", record((dir / "a.ttf").string()), true, "Action Needed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps a failed heal from colouring the next verdict. It reports
        // 1000 scanned fonts, so one record leaves the score at 90 or above.
        HealRig h({c.record});
        h.statusFor = [](const std::string&) { return std::string("UNRECOVERABLE_ABORTED"); };
        if (c.heal) {
            h.doctor->autoHealAll();
            ASSERT_TRUE(h.drained());
        }
        EXPECT_GE(h.doctor->overallHealthScore(), 90);
        EXPECT_EQ(h.doctor->healthVerdict(), c.verdict);
        EXPECT_EQ(h.doctor->actionNeeded(), std::string(c.verdict) == "Action Needed");
    }
}

TEST(HealQueue, CancelDuringARepairLetsThatFontFinish)
{
    const fs::path dir = makeTempDir("cancel");
    QVariantList records;
    for (int i = 0; i < 5; ++i)
        records.append(record((dir / ("c" + std::to_string(i) + ".ttf")).string()));
    HealRig h(records);
    h.setHold(true);
    h.doctor->autoHealAll();
    // Cancelling before the worker has entered a repair could empty the queue with nothing begun,
    // and the count of one below would not hold.
    ASSERT_TRUE(waitFor([&] { return h.entered.load() == 1; }, 5000));  // the first repair is held
    h.doctor->cancelHealing();
    EXPECT_EQ(h.doctor->healStatusText(), "Repair queue cancelled.");
    EXPECT_FALSE(h.doctor->isHealing());
    h.setHold(false);
    // The text still says cancelled until the held font's result arrives, so this waits for that
    // font even though isHealing is already false.
    ASSERT_TRUE(h.drained());
    EXPECT_EQ(h.repairs.load(), 1);
    EXPECT_EQ(h.doctor->corruptions().size(), 4);
}

TEST(HealQueue, APathWithoutARecordIsRepairedWithTheDefaults)
{
    const fs::path dir = makeTempDir("norecord");
    HealRig h({record((dir / "kept.ttf").string())});
    // other.ttf has no entry in the corruption list, and the record for kept.ttf must come through
    // untouched.
    h.doctor->enqueueHeal(QString::fromStdString((dir / "other.ttf").string()));
    ASSERT_TRUE(h.drained());
    EXPECT_EQ(h.repaired, std::vector<std::string>{(dir / "other.ttf").string()});
    EXPECT_EQ(h.doctor->corruptions().size(), 1);
}

TEST(HealQueue, AQueuedPathThatBecameALinkToASystemFontIsLeftAlone)
{
    std::string systemFont;
    // Looks for a real file, not a link, because a link inside the system folder could resolve to
    // somewhere outside it. The error-code overloads end the walk of an unreadable folder instead
    // of throwing.
    for (const std::string& folder : Platform::systemFontDirectories()) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
                systemFont = it->path().string();
                break;
            }
        if (!systemFont.empty())
            break;
    }
    if (systemFont.empty())
        GTEST_SKIP() << "no font file in the system font folders";
    const fs::path dir = makeTempDir("swap");
    writeTextFile(dir / "first.ttf", "x");
    writeTextFile(dir / "swapped.ttf", "x");
    HealRig h({record((dir / "first.ttf").string()), record((dir / "swapped.ttf").string())});
    h.setHold(true);
    h.doctor->autoHealAll();
    ASSERT_TRUE(waitFor([&] { return h.entered.load() == 1; }, 5000));  // "first" is held in its repair
    // Both paths were ordinary files when they were queued, so the swap can only be noticed when
    // the second one's turn comes. The file is removed first because create_symlink fails on a
    // name that exists.
    fs::remove(dir / "swapped.ttf");
    fs::create_symlink(systemFont, dir / "swapped.ttf");
    h.setHold(false);
    ASSERT_TRUE(h.drained());
    EXPECT_EQ(h.repaired, std::vector<std::string>{(dir / "first.ttf").string()});
    ASSERT_EQ(h.doctor->corruptions().size(), 1);
    EXPECT_EQ(h.doctor->corruptions()[0].toMap().value("failReason").toString(),
              "Protected: a system or user-installed font");
}

TEST(HealQueue, GroupAndIndexCallsAddressTheCorruptionList)
{
    const fs::path dir = makeTempDir("group");
    HealRig h({record((dir / "0.ttf").string()), record((dir / "1.ttf").string()), record((dir / "2.ttf").string())});
    // Valid indexes here are 0 to 2, so -1 and 3 lie just outside either end and must start
    // nothing.
    h.doctor->enqueueHealGroup(-1);
    h.doctor->enqueueHealGroup(3);
    EXPECT_FALSE(h.doctor->isHealing());
    EXPECT_FALSE(h.doctor->healFont(3));
    h.doctor->enqueueHealGroup(2);
    ASSERT_TRUE(h.drained());
    EXPECT_EQ(h.repaired, std::vector<std::string>{(dir / "2.ttf").string()});
}

// An inverted bounding box: repairable, and the repair rewrites the file.
Bytes invertedBoxFont()
{
    FontDamage damage;
    for (const auto& [tag, bytes] : tablesOf(fixtureBytes(kDejaVu)))
        if (tag == "head") {
            Bytes head = bytes;
            // Offsets 36, 38, 40 and 42 of head hold xMin, yMin, xMax and yMax. Here xMin 500
            // exceeds xMax 100, while the vertical range from -200 to 800 is in order.
            setU16(head, 36, 500);
            // The field is a signed 16-bit number, so -200 is stored as its two's complement bits,
            // 0xFF38.
            setU16(head, 38, uint16_t(-200));
            setU16(head, 40, 100);
            setU16(head, 42, 800);
            // Replacing the table, rather than patching the finished file, gets its checksum
            // computed over the new bytes, so the box is the only damage.
            damage.replace["head"] = head;
        }
    return damagedFont(fixtureBytes(kDejaVu), damage);
}

TEST(HealQueue, AHealKilledHalfWayLeavesEveryFontWholeAndEveryBackupIntact)
{
    const Bytes damaged = invertedBoxFont();
    const fs::path probe = makeTempDir("probe") / "probe.ttf";
    writeBytes(probe, damaged);
    // Repairing one copy here yields the exact bytes expected of each healed font, since all 200
    // files start from the same damaged content.
    ASSERT_EQ(FontDoctorEngine::repairFont(probe.string(), false).status, "HEALED_SUCCESSFULLY");
    const Bytes repaired = readBytes(probe);
    ASSERT_TRUE(otsAccepts(probe));

    const fs::path root = makeTempDir("killedheal");
    const fs::path fonts = root / "fonts";
    fs::create_directories(fonts);
    DoctorState state;
    state.totalScannedFonts = 200;
    std::vector<fs::path> files;
    for (int i = 0; i < 200; ++i) {
        files.push_back(fonts / ("h" + std::to_string(i) + ".ttf"));
        writeBytes(files.back(), damaged);
        state.corruptions.append(record(files.back().string()));
    }
    ASSERT_TRUE(writeDoctorState(root / "state.json", state));

    const std::string exe = KERNOVA_DOCTOR_HEAL_CHILD;
    // Named strings keep the text alive for the pointers in argv, which has to end with a null
    // pointer.
    const std::string stateArg = (root / "state.json").string(), dataArg = (root / "data").string();
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(stateArg.c_str()),
                    const_cast<char*>(dataArg.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    // Each backup marks a font the child has reached, so their number shows its progress from
    // outside.
    const auto backups = [&] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(fonts))
            n += entry.path().string().ends_with(".original.bak");
        return n;
    };
    // The kill lands once half the backups are on disk; the files the child
    // makes are all there is to watch.
    pollUntil([&] { return backups() >= 100; }, std::chrono::milliseconds(Limits::kWorkMs));
    ::kill(child, SIGKILL);
    // Once the child has been waited for it can write nothing more, so the counts and comparisons
    // below see settled files.
    int status = 0;
    ::waitpid(child, &status, 0);
    // Counted again because the child may have made more backups between the last poll and the
    // kill.
    const int made = backups();
    EXPECT_GE(made, 100);
    EXPECT_LT(made, 200) << "the kill came after the whole heal";

    int whole = 0, healed = 0;
    for (const auto& f : files) {
        const Bytes now = readBytes(f);
        // Adds 1 when the file still has its damaged bytes; whole here means untouched, not sound.
        whole += now == damaged;
        healed += now == repaired;
        EXPECT_TRUE(now == damaged || now == repaired) << f << " has " << now.size() << " bytes";
        const fs::path backup = f.string() + ".original.bak";
        // A font the child did not reach has no backup. One that exists must hold the complete
        // damaged bytes, whether or not its font was already replaced.
        if (fs::exists(backup)) {
            EXPECT_EQ(readBytes(backup), damaged) << backup;
        }
    }
    // Both kinds have to be present, or the kill did not fall in the middle of the heal.
    EXPECT_GT(healed, 0);
    EXPECT_GT(whole, 0);
}

TEST(HealQueue, RepairedFontsPassTheSanitiser)
{
    const fs::path dir = makeTempDir("sanitised");
    FontDamage checksum;
    // Flips the lowest bit of one byte in post after the checksums were written, so the table no
    // longer matches its directory record.
    checksum.patch = [](Bytes& f, const FontLayout& l) { f[l.at("post").offset + 9] ^= 0x01; };
    writeBytes(dir / "box.ttf", invertedBoxFont());
    writeBytes(dir / "sum.ttf", damagedFont(fixtureBytes(kDejaVu), checksum));
    // Uses DoctorRig directly because HealRig would put its scripted repair in place of the real
    // one.
    DoctorRig rig;
    DoctorState state;
    state.totalScannedFonts = 2;
    state.corruptions = {record((dir / "box.ttf").string()), record((dir / "sum.ttf").string())};
    ASSERT_TRUE(writeDoctorState(rig.data / "doctor_state.json", state));
    DoctorServices services = rig.services(0);
    services.repair = [](const std::string& path) { return FontDoctorEngine::repairFont(path, true); };
    FontDoctorController doctor(services);
    ASSERT_TRUE(waitFor([&] { return doctor.corruptions().size() == 2; }, 5000));
    doctor.autoHealAll();
    ASSERT_TRUE(waitFor([&] { return !doctor.isHealing() && doctor.healStatusText() == "All queued repairs completed."; },
                        20000));
    EXPECT_TRUE(doctor.corruptions().isEmpty());
    EXPECT_TRUE(otsAccepts(dir / "box.ttf"));
    EXPECT_TRUE(otsAccepts(dir / "sum.ttf"));
    EXPECT_EQ(FontDoctorEngine::diagnose((dir / "sum.ttf").string()).status, "HEALTHY");
}

}  // namespace
}  // namespace Kernova::Test
