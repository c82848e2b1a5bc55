// Duplicate archiving and the deduplication jobs: progress, names, refusals,
// manifests, pause and cancel, partial runs and the one-cluster job.
#include "db/DbFontRecord.h"
#include "doctor/DuplicateArchive.h"
#include "platform/SystemFontDirectories.h"
#include "tests/doctor/DoctorControllerSupport.h"
#include "tests/doctor/FontSurgery.h"
#include "tests/support/Gate.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <nlohmann/json.hpp>

#include <chrono>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using FontDoctorEngine::archiveDuplicates;
using FontDoctorEngine::DuplicateBatchProgress;

// Tests duplicate archiving at two levels: archiveDuplicates called directly with the folders of
// an `Archive`, then the jobs of a FontDoctorController that a `DedupRig` starts from a saved
// state. In both, a file moves into the archive folder, the manifest gains an entry and a callback
// names the source, and the tests compare these results with each other. The jobs run on a thread
// of their own, so the tests wait for signals or conditions and hold a job at a chosen item with a
// gate. The helper below reads the log under XDG_STATE_HOME, which must be set by then.
std::string debugLog()
{
    return readTextFile(fs::path(std::getenv("XDG_STATE_HOME")) / "Kernova" / "debug.log");
}

// Gives one archive run its own temporary folder, so names and manifest entries of one case cannot
// reach the next. The forget callback holds `this`, so an Archive has to stay where it was built:
// a copy's callback would still fill the list of the first object.
struct Archive {
    fs::path root = makeTempDir("archive");
    fs::path fonts = root / "fonts";
    DuplicateArchiveServices services;
    std::vector<std::string> forgotten;

    Archive()
    {
        fs::create_directories(fonts);
        services.duplicatesFolder = (root / "Duplicates_Backup").string();
        services.forgetArchived = [this](const std::vector<std::string>& p) {
            forgotten.insert(forgotten.end(), p.begin(), p.end());
        };
    }
    std::string file(const std::string& name, const std::string& content = "font bytes")
    {
        writeTextFile(fonts / name, content);
        return (fonts / name).string();
    }
    fs::path manifestFile() const { return fs::path(services.duplicatesFolder) / kDuplicatesManifestName; }
    fs::path archiveFolder() const { return fs::path(services.duplicatesFolder) / kArchiveFolderName; }
};

TEST(ArchiveDuplicates, ReportsProgressEveryTwentyFiveItemsAndAtTheEnd)
{
    // The refused item is number 25, just where a report is due, to show what a refusal does to
    // the count and to the reports.
    for (const bool refuseAt25 : {false, true}) {
        Archive a;
        std::vector<DuplicateArchiveItem> items;
        for (int i = 1; i <= 60; ++i)
            items.push_back({i == 25 && refuseAt25 ? std::string("C:\\Windows\\Fonts\\arial.ttf")
                                                   : a.file("f" + std::to_string(i) + ".ttf"),
                             ""});
        std::vector<uint64_t> calls;
        std::vector<std::string> archived;
        const uint64_t count = archiveDuplicates(
            items, nullptr, [&](const DuplicateBatchProgress& p) { calls.push_back(p.processed); }, archived, a.services);
        // The refusal lowers the number archived to 59 but not the position in the batch: the
        // later reports still come at 50 and 60. The report due at 25 is left out because a
        // refused item makes none.
        EXPECT_EQ(count, refuseAt25 ? 59u : 60u);
        EXPECT_EQ(calls, refuseAt25 ? (std::vector<uint64_t>{50, 60}) : (std::vector<uint64_t>{25, 50, 60}));
        EXPECT_EQ(a.forgotten.size(), count);
    }
}

TEST(ArchiveDuplicates, NamesClashesAndGivesEachItemItsOwnId)
{
    Archive a;
    fs::create_directories(a.archiveFolder());
    // A file of the same name from an earlier run must survive, so the new `a.otf` has to be
    // stored as `a_dup1.otf`.
    writeTextFile(a.archiveFolder() / "a.otf", "earlier");
    std::vector<std::string> archived;
    ASSERT_EQ(archiveDuplicates({{a.file("a.otf"), ""}, {a.file("b.otf"), "Deduplicated by Font Doctor"}}, nullptr, {},
                                archived, a.services),
              2u);
    EXPECT_EQ(readTextFile(a.archiveFolder() / "a.otf"), "earlier");
    EXPECT_EQ(readTextFile(a.archiveFolder() / "a_dup1.otf"), "font bytes");
    const json m = json::parse(readTextFile(a.manifestFile()));
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0]["fileName"], "a.otf");
    EXPECT_EQ(m[0]["backupPath"], (a.archiveFolder() / "a_dup1.otf").string());
    // The first item gave an empty reason and gets the default text, while the second keeps its
    // own.
    EXPECT_EQ(m[0]["reason"], "User archived redundant duplicate clone");
    EXPECT_EQ(m[1]["reason"], "Deduplicated by Font Doctor");
    // Both entries carry the same timestamp, so the time alone cannot make the id; something else
    // has to tell the items apart.
    EXPECT_NE(m[0]["id"], m[1]["id"]);
    EXPECT_TRUE(m[0]["id"].get<std::string>().rfind("dup_", 0) == 0);
    EXPECT_EQ(m[0]["timestamp"], m[1]["timestamp"]);
    // The six fields are the five read in this test and `originalPath`.
    EXPECT_EQ(m[0].size(), 6u);
}

TEST(ArchiveDuplicates, RefusesProtectedPlaces)
{
    const std::string home = std::getenv("HOME");
    // The two Windows paths name nothing on this system, so they can only be recognised by their
    // text.
    std::vector<std::string> refused = {"D:\\Fonts\\Users\\AppData\\x.ttf", "C:\\Windows\\Fonts\\arial.ttf"};
    writeTextFile(home + "/.local/share/fonts/x.ttf", "installed");
    refused.push_back(home + "/.local/share/fonts/x.ttf");
    // The list of system folders may be empty, and front() on an empty list is undefined.
    if (!Platform::systemFontDirectories().empty())
        refused.push_back(Platform::systemFontDirectories().front() + "/any.ttf");
    for (const std::string& path : refused) {
        Archive a;
        int calls = 0;
        std::vector<std::string> archived;
        EXPECT_EQ(archiveDuplicates({{path, ""}}, nullptr, [&](const DuplicateBatchProgress&) { ++calls; }, archived,
                                    a.services),
                  0u)
            << path;
        // The only item is also the last one, yet no closing report comes, as refused items make
        // none.
        EXPECT_EQ(calls, 0) << path;
        // A count of 0 would also result from a missing file, and most of these paths do not
        // exist. The log line with the path proves that the item was refused.
        EXPECT_NE(debugLog().find("FontDoctorEngine: Refused to archive protected system or AppData font: " + path),
                  std::string::npos);
        EXPECT_FALSE(fs::exists(a.manifestFile()));
    }
    EXPECT_EQ(readTextFile(home + "/.local/share/fonts/x.ttf"), "installed");
}

TEST(ArchiveDuplicates, ABatchThatArchivesNothingLeavesTheManifestAlone)
{
    // Two old manifests go through the same steps, one that parses and one that does not. Until
    // something is really archived, both must stay as they are to the byte.
    for (const std::string& old : {std::string("[{\"id\": \"dup_1_1\"}]"), std::string("{ not json")}) {
        Archive a;
        fs::create_directories(a.services.duplicatesFolder);
        writeTextFile(a.manifestFile(), old);
        std::vector<std::string> archived;
        EXPECT_EQ(archiveDuplicates({}, nullptr, {}, archived, a.services), 0u);
        // A source that is not there counts as nothing archived, just as the empty batch above
        // does.
        EXPECT_EQ(archiveDuplicates({{(a.fonts / "missing.ttf").string(), ""}}, nullptr, {}, archived, a.services), 0u);
        EXPECT_EQ(readTextFile(a.manifestFile()), old);
        EXPECT_TRUE(a.forgotten.empty());
        // A malformed manifest is kept aside before a batch that archives writes a new one.
        EXPECT_EQ(archiveDuplicates({{a.file("c.ttf"), ""}}, nullptr, {}, archived, a.services), 1u);
        const json m = json::parse(readTextFile(a.manifestFile()));
        // The readable manifest keeps its entry and gains one, giving 2; the malformed one is
        // replaced by a new list with 1.
        EXPECT_EQ(m.size(), old[0] == '[' ? 2u : 1u);
        int asides = 0;
        // Adding the comparison counts 1 for a file whose name starts with the manifest's name and
        // `.unreadable-`, and 0 for others.
        for (const auto& e : fs::directory_iterator(a.services.duplicatesFolder))
            asides += e.path().filename().string().rfind(std::string(kDuplicatesManifestName) + ".unreadable-", 0) == 0;
        EXPECT_EQ(asides, old[0] == '[' ? 0 : 1);
    }
}

TEST(ArchiveDuplicates, CancellingWhilePausedEndsTheBatchThoughThePauseStays)
{
    Archive a;
    std::vector<DuplicateArchiveItem> items;
    for (int i = 0; i < 30; ++i)
        items.push_back({a.file("p" + std::to_string(i) + ".ttf"), ""});
    // The atomics are shared between the two threads while the batch runs. `archived` and `count`
    // are plain values written by the worker, so the test reads `count` only after join().
    std::atomic<bool> cancel{false}, pause{false}, reached{false}, ended{false};
    std::atomic<pid_t> workerThread{0};
    std::vector<std::string> archived;
    uint64_t count = 0;
    std::thread worker([&] {
        count = archiveDuplicates(
            items, &cancel, &pause,
            [&](const DuplicateBatchProgress& p) {
                // The callback runs inside the batch, so the pause is in force before item 26 is
                // begun and exactly 25 files are archived.
                if (p.processed == 25) {
                    pause = true;
                    // The thread id has to be taken in the worker itself, and before `reached` is
                    // set: the test reads it as soon as it sees that flag.
                    workerThread = ::gettid();
                    reached = true;
                }
            },
            archived, a.services);
        ended = true;
    });
    ASSERT_TRUE(waitFor([&] { return reached.load(); }, Kernova::Test::Limits::kHeldMs));
    // Past that item the batch does nothing but wait for the pause to end:
    // once its thread sleeps, it sleeps in the pause.
    const std::string stat = "/proc/self/task/" + std::to_string(workerThread.load()) + "/stat";
    ASSERT_TRUE(waitFor(
        [&] {
            const std::string line = readTextFile(stat);
            // The stat line reads like `123 (name) S ...`. The name may itself hold spaces or
            // brackets, so the search goes for the last `)`, and the state letter stands two
            // characters after it; S means sleeping.
            const size_t close = line.rfind(')');
            return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
        },
        Kernova::Test::Limits::kHeldMs));
    cancel = true;
    // The pause is never lifted: only the cancel can end the batch.
    const bool endedPaused = waitFor([&] { return ended.load(); }, Kernova::Test::Limits::kHeldMs);
    // Lifts the pause only after the outcome is recorded. If the cancel had not worked, join()
    // would otherwise wait forever instead of letting the check below fail.
    pause = false;
    worker.join();
    EXPECT_TRUE(endedPaused) << "the batch waited out its pause despite the cancel";
    // A cancelled batch still finishes its books: the 25 files moved have their manifest entries
    // and are reported as forgotten, and the rest stay in place.
    EXPECT_EQ(count, 25u);
    EXPECT_EQ(json::parse(readTextFile(a.manifestFile())).size(), 25u);
    EXPECT_EQ(a.forgotten.size(), 25u);
    EXPECT_TRUE(fs::exists(a.fonts / "p29.ttf"));
}

TEST(ArchiveDuplicates, ASourceThatCannotBeUnlinkedStaysWithItsCopyAndNoEntry)
{
    // Root ignores folder permissions, so the archive runs as nobody.
    if (::geteuid() != 0 || runCommand("command -v setpriv").empty())
        GTEST_SKIP() << "needs root and setpriv to run the archive as an unprivileged user";
    // mkdtemp writes the chosen name over the X's, so both templates must be arrays that can be
    // changed.
    char shared[] = "/tmp/kernova-unlink-XXXXXX";
    char archive[] = "/dev/shm/kernova-archive-XXXXXX";
    ASSERT_NE(::mkdtemp(shared), nullptr);
    // A rename cannot cross file systems, so the archive has to copy the file and then delete the
    // source, and only that path can leave both behind. The device numbers tell whether the two
    // folders really lie on different file systems.
    struct stat shm {}, tmp {};
    if (::mkdtemp(archive) == nullptr || ::stat(archive, &shm) != 0 || ::stat(shared, &tmp) != 0
        || shm.st_dev == tmp.st_dev) {
        fs::remove_all(shared);
        GTEST_SKIP() << "/dev/shm is not another file system here";
    }
    const fs::path folder = fs::path(shared) / "locked";
    fs::create_directories(folder);
    writeTextFile(folder / "x.ttf", "font bytes");
    fs::create_directories(fs::path(shared) / "state");
    fs::permissions(shared, fs::perms(0777));
    fs::permissions(fs::path(shared) / "state", fs::perms(0777));
    fs::permissions(folder / "x.ttf", fs::perms(0644));
    // Deleting a file needs write permission on its folder, not on the file. With 0555 on the
    // folder and 0644 on the file, the child can copy the source but cannot remove it. The folder
    // is locked after the file is in it.
    fs::permissions(folder, fs::perms(0555));
    fs::permissions(archive, fs::perms(0777));
    // The child gets a state folder that it may write as the unprivileged user. Its error output
    // is joined to the normal output because the messages are searched for in one string, and
    // --clear-groups drops groups that might still give access.
    const std::string out = runCommand(
        "XDG_STATE_HOME=" + std::string(shared) + "/state setpriv --reuid=65534 --regid=65534 --clear-groups -- "
        + std::string(KERNOVA_DOCTOR_ARCHIVE_CHILD) + " " + archive + " " + (folder / "x.ttf").string() + " 2>&1");
    EXPECT_NE(out.find("archived 0"), std::string::npos) << out;
    EXPECT_NE(out.find("FontDoctorEngine: Could not delete redundant duplicate source file (locked by system or host): "
                       + (folder / "x.ttf").string()),
              std::string::npos)
        << out;
    EXPECT_EQ(readTextFile(folder / "x.ttf"), "font bytes");
    EXPECT_EQ(readTextFile(fs::path(archive) / kArchiveFolderName / "x.ttf"), "font bytes");
    // The copy stays in the archive folder but is neither counted nor listed: a manifest entry
    // stands for a source that has really gone.
    EXPECT_FALSE(fs::exists(fs::path(archive) / kDuplicatesManifestName));
    fs::permissions(folder, fs::perms(0755));
    fs::remove_all(shared);
    fs::remove_all(archive);
}

// --- the jobs -----------------------------------------------------------------

QVariantMap clusterRecord(const fs::path& preferred, const std::vector<fs::path>& redundant,
                          const QString& family = "Fam")
{
    // Builds a record in the shape of the saved duplicates list, so a test can present clusters
    // without scanning. The files named need not exist, which some tests use for a missing kept
    // copy.
    QVariantList list;
    for (const auto& p : redundant)
        list.append(QVariantMap{{"path", QString::fromStdString(p.string())},
                                {"fileName", QString::fromStdString(p.filename().string())},
                                {"format", "TTF"}, {"sizeFormatted", "1 KB"}, {"version", "v1.0"},
                                {"rawVersion", "Version 1.0"}, {"reason", "Duplicate identical font clone"}});
    // The kept copy is counted in `totalCopies` but not listed in `redundantList`, hence the + 1.
    // The records all start with groupIndex 0, so the rising indexes checked after a run come from
    // the controller.
    return {{"groupIndex", 0}, {"family", family}, {"style", "Regular"},
            {"totalCopies", int(redundant.size()) + 1}, {"preferredPath", QString::fromStdString(preferred.string())},
            {"preferredFormat", "TTF"}, {"preferredSize", "1 KB"}, {"preferredVersion", "v2.0"},
            {"preferredRawVersion", "Version 2.0"}, {"redundantList", list}};
}

// Owns a controller together with the files, hooks and records its job uses. Members are destroyed
// in reverse order, so `doctor` must stay the last one: the controller then joins its job while
// the gate, the callbacks and the folders still exist.
struct DedupRig {
    DoctorRig rig;
    fs::path fonts = makeTempDir("dupfonts");
    std::vector<std::vector<std::string>> removedBatches;
    int recounts = 0;
    std::function<void(uint64_t)> afterItem;
    // Called as the controller is torn down, once it has asked its jobs to
    // stop and before it joins them.
    std::function<void()> onTeardown;
    // Where a test holds the job after an item; opened before the
    // controller (and its job) is torn down.
    Kernova::Test::Gate held;
    std::unique_ptr<FontDoctorController> doctor;

    // Runs before a member is destroyed. A job still waiting at the gate would otherwise never
    // end, and the controller would wait for it.
    ~DedupRig() { held.open(); }

    fs::path file(const std::string& name)
    {
        fs::create_directories((fonts / name).parent_path());
        writeTextFile(fonts / name, "copy of " + name);
        return fonts / name;
    }

    void start(const QVariantList& clusters)
    {
        DoctorState state;
        state.totalScannedFonts = 100;
        state.duplicates = clusters;
        // The list has to be on disk before the controller is built, since that is where the
        // controller gets it from. The wait at the end covers the loading, which may finish later
        // than the constructor.
        EXPECT_TRUE(writeDoctorState(rig.data / "doctor_state.json", state));
        DoctorServices services = rig.services(0);
        // The service is handed over once, but `afterItem` is looked up at each call, so a test
        // can set it after start(). It runs on the job's thread and should only be changed while
        // no job runs.
        services.dedupAfterItem = [this](uint64_t n) {
            if (afterItem)
                afterItem(n);
        };
        // The capture copies the rig's own hook before the assignment replaces it, so the wrapper
        // can still call it. Since the wrapper runs whenever the watcher is resumed, a test sets
        // `onTeardown` only just before the teardown.
        services.resumeWatcher = [this, resume = services.resumeWatcher] {
            if (onTeardown)
                onTeardown();
            if (resume)
                resume();
        };
        doctor = std::make_unique<FontDoctorController>(services);
        // The list of a call is stored as one element, so a test can tell a single report of many
        // files from many reports.
        doctor->setCatalogueCallbacks([this](const std::vector<std::string>& r) { removedBatches.push_back(r); },
                                      [this] { ++recounts; });
        EXPECT_TRUE(waitFor([&] { return doctor->duplicates().size() == clusters.size(); }, 5000));
    }

    // A copy of a sound font: the deep scan clusters only fonts it finds sound.
    fs::path font(const std::string& name)
    {
        fs::create_directories((fonts / name).parent_path());
        writeBytes(fonts / name, fixtureBytes(kTrueType));
        return fonts / name;
    }

    fs::path archived(const std::string& name) const
    {
        return rig.data / "Duplicates_Backup" / kArchiveFolderName / name;
    }
};

TEST(Deduplication, ProgressFiguresAndUpdatesWhilePausedAreDropped)
{
    DedupRig d;
    d.start({});
    // 25 of 60 is 41.67 percent and shows as 41: the figure is cut, not rounded.
    d.doctor->applyDedupProgress(25, 60, "a.ttf");
    EXPECT_EQ(d.doctor->deduplicateProgress(), 41);
    EXPECT_EQ(d.doctor->deduplicateStatusText(), "Archiving duplicate fonts (25/60): a.ttf");
    d.doctor->applyDedupProgress(1, 1, "b.ttf");
    EXPECT_EQ(d.doctor->deduplicateProgress(), 100);
    // A total of 0 gives 0 percent instead of a division by zero.
    d.doctor->applyDedupProgress(0, 0, "c.ttf");
    EXPECT_EQ(d.doctor->deduplicateProgress(), 0);
}

TEST(Deduplication, ACancelledRunKeepsTheClustersItDidNotResolve)
{
    DedupRig d;
    const fs::path keep1 = d.file("k1/A.ttf"), copy1 = d.file("c1/A.ttf");
    const fs::path keep2 = d.file("k2/B.ttf"), copy2 = d.file("c2/B.ttf");
    const fs::path keep3 = d.file("k3/C.ttf"), copy3 = d.file("c3/C.ttf");
    const fs::path copy4 = d.file("c4/D.ttf");
    // The kept copy of D is never written, so its cluster has to be passed over and `copy4` left
    // alone.
    d.start({clusterRecord(keep1, {copy1}, "A"), clusterRecord(keep2, {copy2}, "B"), clusterRecord(keep3, {copy3}, "C"),
             clusterRecord(d.fonts / "gone" / "D.ttf", {copy4}, "D")});
    FontDoctorController* doctor = d.doctor.get();
    // The hook runs on the job's thread, and the blocking call returns only once the controller's
    // thread has carried out the cancel. The job therefore sees it before its second item, and
    // exactly one file is archived. Called on the controller's own thread, this would deadlock.
    d.afterItem = [doctor](uint64_t n) {
        if (n == 1)
            QMetaObject::invokeMethod(doctor, "cancelDeduplication", Qt::BlockingQueuedConnection);
    };
    QSignalSpy toasts(doctor, &FontDoctorController::actionCompleted);
    QSignalSpy finished(doctor, &FontDoctorController::deduplicationFinished);
    doctor->deduplicateAll();
    EXPECT_TRUE(doctor->isDeduplicating());
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 10000));
    EXPECT_FALSE(doctor->isDeduplicating());
    // A cancel is said to be one, with what it did and what is left.
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(toasts.at(0).at(0).toString(),
              "Deduplication cancelled: 1 redundant file archived, 3 duplicate clusters left.");
    EXPECT_FALSE(toasts.at(0).at(1).toBool());
    // The arguments checked are the clusters at the start (4), the files archived (1), whether the
    // run was cancelled, and the clusters left (3). D counts among those left although its cluster
    // could not be resolved.
    EXPECT_EQ(finished.at(0).at(0).toInt(), 4);
    EXPECT_EQ(finished.at(0).at(1).toInt(), 1);
    EXPECT_TRUE(finished.at(0).at(3).toBool()) << "cancelled";
    EXPECT_EQ(finished.at(0).at(4).toInt(), 3) << "clusters left";
    const QVariantList left = doctor->duplicates();
    ASSERT_EQ(left.size(), 3);
    EXPECT_EQ(left[0].toMap().value("family").toString(), "B");
    EXPECT_EQ(left[2].toMap().value("family").toString(), "D");
    EXPECT_EQ(left[2].toMap().value("groupIndex").toInt(), 2);
    EXPECT_EQ(doctor->duplicateCount(), 3);
    EXPECT_FALSE(fs::exists(copy1));
    EXPECT_TRUE(fs::exists(d.archived("A.ttf")));
    EXPECT_TRUE(fs::exists(copy2) && fs::exists(copy4));
    // Only the file that really moved is reported to the catalogue, in one call, followed by one
    // recount.
    ASSERT_EQ(d.removedBatches.size(), 1u);
    EXPECT_EQ(d.removedBatches[0], std::vector<std::string>{copy1.string()});
    EXPECT_EQ(d.recounts, 1);
    // D is last in the list and the cancel came after A's copy, yet D's missing kept copy is
    // logged: that check does not wait for the cluster's turn at archiving.
    EXPECT_NE(debugLog().find("FontDoctor: Skipping duplicate cluster 'D' - preferred master font is missing on disk ("
                              + (d.fonts / "gone" / "D.ttf").string() + ")!"),
              std::string::npos);
}

TEST(Deduplication, AFullRunResolvesEveryClusterAndSucceeds)
{
    DedupRig d;
    const fs::path keep = d.file("k/E.ttf");
    std::vector<fs::path> copies;
    for (int i = 0; i < 30; ++i)
        copies.push_back(d.file("c" + std::to_string(i) + "/E.ttf"));
    d.start({clusterRecord(keep, copies, "E")});
    QSignalSpy toasts(d.doctor.get(), &FontDoctorController::actionCompleted);
    d.doctor->deduplicateAll();
    ASSERT_TRUE(waitFor([&] { return toasts.count() == 1; }, 10000));
    EXPECT_TRUE(toasts.at(0).at(1).toBool());
    EXPECT_TRUE(d.doctor->duplicates().isEmpty());
    for (const auto& c : copies)
        EXPECT_FALSE(fs::exists(c));
    EXPECT_TRUE(fs::exists(keep));
    // The 30 copies share the name `E.ttf`. The first keeps it and the others become `E_dup1.ttf`
    // to `E_dup29.ttf`, so the last name exists only if no number was skipped or used twice.
    EXPECT_TRUE(fs::exists(d.archived("E_dup29.ttf")));
    const json m = json::parse(readTextFile(d.rig.data / "Duplicates_Backup" / kDuplicatesManifestName));
    EXPECT_EQ(m.size(), 30u);
    EXPECT_EQ(m[0]["reason"], "Batch Deduplicated by Font Doctor");
}

TEST(Deduplication, TheOneClusterJob)
{
    DedupRig d;
    const fs::path keepA = d.file("a1/A.ttf"), copyA = d.file("a2/A.ttf");
    const fs::path keepB = d.file("b1/B.ttf"), copyB = d.file("b2/B.ttf");
    const fs::path keepC = d.file("c1/C.ttf"), copyC = d.file("c2/C.ttf");
    const std::string home = std::getenv("HOME");
    writeTextFile(home + "/.fonts/P.ttf", "protected copy");
    // `Missing` names a kept copy that was never written, and shares its redundant file with B, so
    // archiving for it would also take B's copy.
    d.start({clusterRecord(keepA, {copyA}, "A"), clusterRecord(d.fonts / "none.ttf", {copyB}, "Missing"),
             clusterRecord(keepB, {copyB}, "B"), clusterRecord(keepC, {copyC}, "C")});
    FontDoctorController& doctor = *d.doctor;
    QSignalSpy toasts(&doctor, &FontDoctorController::actionCompleted);

    // A missing kept copy aborts.
    EXPECT_FALSE(doctor.deduplicateGroup(1));
    EXPECT_EQ(toasts.last().at(0).toString(), "Aborted: Preferred master font for 'Missing' is missing on disk. "
                                              "Redundant copies preserved to prevent data loss.");
    EXPECT_NE(debugLog().find("FontDoctor: Deduplication ABORTED for group 'Missing'."), std::string::npos);
    // -1 and 4 lie just outside the four clusters, at indexes 0 to 3, and are turned down.
    EXPECT_FALSE(doctor.deduplicateGroup(-1));
    EXPECT_FALSE(doctor.deduplicateGroup(4));

    // The chosen copy is kept, the former preferred one archived; while the
    // job runs, no other starts.
    ASSERT_TRUE(doctor.setPreferredDuplicate(0, 0));
    // The second index of setPreferredDuplicate counts within the redundant list. Choosing entry 0
    // swaps it with the kept copy, so the list still has one entry and index 1 is refused next.
    EXPECT_EQ(doctor.duplicates()[0].toMap().value("preferredPath").toString().toStdString(), copyA.string());
    EXPECT_FALSE(doctor.setPreferredDuplicate(0, 1));
    // Holds the job after its first file, so the attempts below surely meet a running job.
    d.afterItem = [&d](uint64_t) { d.held.pass(); };
    const int before = int(toasts.count());
    ASSERT_TRUE(doctor.deduplicateGroup(0));
    EXPECT_TRUE(doctor.isDeduplicating());
    EXPECT_FALSE(doctor.deduplicateGroup(2));
    doctor.deduplicateAll();
    // deduplicateAll returns nothing, so the unchanged number of messages is what shows that the
    // call did nothing.
    EXPECT_EQ(toasts.count(), before);
    d.held.open();
    ASSERT_TRUE(waitFor([&] { return !doctor.isDeduplicating(); }, 10000));
    EXPECT_EQ(toasts.last().at(0).toString(), "Deduplicated 'A'. 1 redundant file archived to Duplicates Vault.");
    EXPECT_TRUE(fs::exists(copyA));
    EXPECT_FALSE(fs::exists(keepA));
    const QVariantList left = doctor.duplicates();
    // A is gone and the three others move up; their indexes must match their places again, because
    // deduplicateGroup takes such an index.
    ASSERT_EQ(left.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(left[i].toMap().value("groupIndex").toInt(), i);
    d.afterItem = nullptr;
}

TEST(Deduplication, TheCompletionFindsItsClusterInAListReplacedMeanwhile)
{
    for (const bool stillListed : {true, false}) {
        DedupRig d;
        const fs::path keepA = d.file("a1/A.ttf"), copyA = d.file("a2/A.ttf");
        const fs::path keepB = d.file("b1/B.ttf"), copyB = d.file("b2/B.ttf");
        const fs::path keepC = d.file("c1/C.ttf"), copyC = d.file("c2/C.ttf");
        d.start({clusterRecord(keepA, {copyA}, "A"), clusterRecord(keepB, {copyB}, "B")});
        FontDoctorController& doctor = *d.doctor;
        // The replacement list: C first, then B (or C alone).
        DoctorState state;
        state.totalScannedFonts = 100;
        state.duplicates = {clusterRecord(keepC, {copyC}, "C")};
        if (stillListed)
            state.duplicates.append(clusterRecord(keepB, {copyB}, "B"));
        // Only the file changes here. The controller still holds A and B, so index 1 below means
        // B.
        ASSERT_TRUE(writeDoctorState(d.rig.data / "doctor_state.json", state));
        d.afterItem = [&d](uint64_t) { d.held.pass(); };
        ASSERT_TRUE(doctor.deduplicateGroup(1));  // B
        doctor.loadStateFromDiskAsync();
        // Loading is asynchronous, so the test waits until C leads the list. The job is still held
        // at the gate then, which puts the replacement in the middle of it.
        ASSERT_TRUE(waitFor([&] { return doctor.duplicates()[0].toMap().value("family").toString() == "C"; }, 5000));
        d.held.open();
        ASSERT_TRUE(waitFor([&] { return !doctor.isDeduplicating(); }, 10000));
        const QVariantList left = doctor.duplicates();
        // C must survive both ways. If B is listed again, the finished job has to remove that
        // entry; if C stands alone, it has to remove nothing, although it was started with index
        // 1.
        ASSERT_EQ(left.size(), 1) << stillListed;
        EXPECT_EQ(left[0].toMap().value("family").toString(), "C");
        EXPECT_FALSE(fs::exists(copyB));
        d.afterItem = nullptr;
    }
}

TEST(Deduplication, ADeepScanReplacingTheListMidJobLeavesTheRightClusterRemoved)
{
    for (const bool stillListed : {true, false}) {
        DedupRig d;
        const fs::path keepA = d.file("a1/A.ttf"), copyA = d.file("a2/A.ttf");
        // B and C are real fonts because the scan has to accept them. A is plain text and is not
        // among the rows, so it drops out with the old list.
        const fs::path keepB = d.font("b1/B.ttf"), copyB1 = d.font("b2/B.ttf"), copyB2 = d.font("b3/B.ttf");
        const fs::path keepC = d.font("c1/C.ttf"), copyC = d.font("c2/C.ttf");
        d.start({clusterRecord(keepA, {copyA}, "A"), clusterRecord(keepB, {copyB1, copyB2}, "B")});
        const auto row = [](const fs::path& p, const char* family, int64_t mtime) {
            DbFontRecord r;
            r.filePath = p.string();
            r.familyName = family;
            r.styleName = "Regular";
            r.format = "TTF";
            r.version = "Version 1.0";
            r.fileSize = 4096;
            // Size, version and format are equal for all rows, so the modification time picks the
            // kept copy: 9 ranks before 1.
            r.lastWriteTime = mtime;
            return r;
        };
        *d.rig.rows = {row(keepC, "C", 9), row(copyC, "C", 1)};
        if (stillListed) {
            d.rig.rows->push_back(row(keepB, "B", 9));
            // `copyB1` is left out of the rows because the job has already archived it when the
            // scan runs. B then still has two copies and remains a cluster.
            d.rig.rows->push_back(row(copyB2, "B", 1));
        }
        // Only the first file is held. Once the gate opens, the second copy goes through without
        // stopping.
        d.afterItem = [&d](uint64_t n) {
            if (n == 1)
                d.held.pass();
        };
        FontDoctorController& doctor = *d.doctor;
        QSignalSpy scanned(&doctor, &FontDoctorController::scanFinished);
        ASSERT_TRUE(doctor.deduplicateGroup(1));  // B, held after its first copy
        doctor.startDeepScan();
        ASSERT_TRUE(waitFor([&] { return scanned.count() == 1; }, 20000));
        // Confirms that the scan's list is in place before the job goes on: C with B, or C alone.
        // What is removed afterwards is therefore removed from the new list.
        ASSERT_EQ(doctor.duplicates().size(), stillListed ? 2 : 1);
        d.held.open();
        ASSERT_TRUE(waitFor([&] { return !doctor.isDeduplicating(); }, 10000));
        const QVariantList left = doctor.duplicates();
        ASSERT_EQ(left.size(), 1) << stillListed;
        EXPECT_EQ(left[0].toMap().value("family").toString(), "C");
        EXPECT_EQ(left[0].toMap().value("groupIndex").toInt(), 0);
        EXPECT_FALSE(fs::exists(copyB1));
        EXPECT_FALSE(fs::exists(copyB2));
        EXPECT_TRUE(fs::exists(keepB) && fs::exists(copyC));
        d.afterItem = nullptr;
    }
}

TEST(Deduplication, AKeptCopyThatLinksToARedundantCopyLeavesBoth)
{
    DedupRig d;
    const fs::path real = d.file("real/F.ttf");
    fs::create_directories(d.fonts / "link");
    // The kept copy is only a link to the redundant file. Archiving that file would leave the link
    // pointing at nothing, so neither may be touched.
    fs::create_symlink(real, d.fonts / "link" / "F.ttf");
    d.start({clusterRecord(d.fonts / "link" / "F.ttf", {real}, "F")});
    QSignalSpy toasts(d.doctor.get(), &FontDoctorController::actionCompleted);
    EXPECT_FALSE(d.doctor->deduplicateGroup(0));
    EXPECT_EQ(toasts.last().at(0).toString(), "No redundant user files found in this cluster.");
    d.doctor->deduplicateAll();
    // The first message came from the one-cluster attempt, so the second marks the end of the full
    // run.
    ASSERT_TRUE(waitFor([&] { return toasts.count() == 2; }, 10000));
    EXPECT_TRUE(fs::exists(real));
    EXPECT_TRUE(fs::exists(d.fonts / "link" / "F.ttf"));
    // Nothing was archived, so the cluster is not resolved and stays in the list.
    EXPECT_EQ(d.doctor->duplicates().size(), 1);
}

TEST(Deduplication, AThousandRedundantCopiesAreArchivedByteIdentical)
{
    DedupRig d;
    const std::string fixture = readTextFile(fixturePath("generated/colr-cpal.ttf"));
    QVariantList clusters;
    std::vector<fs::path> keeps, copies;
    for (int c = 0; c < 100; ++c) {
        const std::string family = "Fam" + std::to_string(c);
        const fs::path keep = d.fonts / ("keep" + std::to_string(c)) / (family + ".ttf");
        writeTextFile(keep, fixture);
        keeps.push_back(keep);
        std::vector<fs::path> redundant;
        // The ten copies of a family share one file name and differ only by folder, so the archive
        // must find ten free names in each of the 100 families.
        for (int k = 0; k < 10; ++k) {
            const fs::path copy = d.fonts / ("copy" + std::to_string(k)) / (family + ".ttf");
            writeTextFile(copy, fixture);
            redundant.push_back(copy);
            copies.push_back(copy);
        }
        clusters.append(clusterRecord(keep, redundant, QString::fromStdString(family)));
    }
    d.start(clusters);
    QSignalSpy finished(d.doctor.get(), &FontDoctorController::deduplicationFinished);
    d.doctor->deduplicateAll();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 60000));
    EXPECT_EQ(finished.at(0).at(1).toInt(), 1000);
    EXPECT_TRUE(d.doctor->duplicates().isEmpty());
    for (const auto& c : copies)
        ASSERT_FALSE(fs::exists(c)) << c;
    const json m = json::parse(readTextFile(d.rig.data / "Duplicates_Backup" / kDuplicatesManifestName));
    ASSERT_EQ(m.size(), 1000u);
    std::set<std::string> originals;
    for (const auto& e : m) {
        // Collected in a set, so its size of 1000 shows that no source was recorded twice, while
        // the loop compares each backup with the fixture.
        originals.insert(e["originalPath"].get<std::string>());
        ASSERT_EQ(readTextFile(e["backupPath"].get<std::string>()), fixture);
    }
    EXPECT_EQ(originals.size(), 1000u);
    // The sources of 100 clusters reach the catalogue in one call, not one call per cluster.
    ASSERT_EQ(d.removedBatches.size(), 1u);
    EXPECT_EQ(d.removedBatches[0].size(), 1000u);
    for (const auto& k : keeps)
        EXPECT_EQ(readTextFile(k), fixture);
}

TEST(Deduplication, TheFolderPickerCancelledChangesNothing)
{
    DedupRig d;
    d.start({});
    QSignalSpy changed(d.doctor.get(), &FontDoctorController::duplicatesDirectoryChanged);
    const QString current = d.doctor->duplicatesDirectory();
    // A cancelled choice returns the folder already in use and sends no signal.
    EXPECT_EQ(d.doctor->chooseCustomDuplicatesFolder(), current);
    EXPECT_EQ(changed.count(), 0);
    const QString custom = QString::fromStdString(makeTempDir("custom").string());
    d.doctor->setDuplicatesDirectory(custom);
    // A real change is seen by the same spy, so the 0 above was not due to a signal that never
    // arrives.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(d.doctor->duplicatesDirectory(), custom);
}

TEST(Deduplication, DestroyingTheControllerDuringAOneClusterJobJoinsIt)
{
    DedupRig d;
    const fs::path keep = d.file("k/G.ttf"), copy = d.file("c/G.ttf");
    d.start({clusterRecord(keep, {copy}, "G")});
    // The job is held after its file until the teardown has asked it to
    // stop: the teardown lands while it runs, whatever the machine's speed.
    Kernova::Test::Gate reached;
    // The hook first tells the test that the file is done and then waits, so the teardown begins
    // at a known point of the job.
    d.afterItem = [&](uint64_t) {
        reached.open();
        d.held.pass();
    };
    ASSERT_TRUE(d.doctor->deduplicateGroup(0));
    ASSERT_TRUE(reached.pass());
    // The gate is opened from inside the teardown, after the request to stop. Opened earlier, the
    // job could end by itself and the join would go untested.
    d.onTeardown = [&] { d.held.open(); };
    // Returns only when the job has ended, which makes it sound to look at the files and clear the
    // hooks afterwards.
    d.doctor.reset();
    d.onTeardown = nullptr;
    // Delivers events still waiting in the queue now that the controller is gone; they must not
    // reach for it.
    QCoreApplication::processEvents();
    // The job stopped at a file boundary: the copy is in one place, whole.
    EXPECT_NE(fs::exists(d.archived("G.ttf")), fs::exists(copy));
    EXPECT_TRUE(fs::exists(keep));
    d.afterItem = nullptr;
}

}  // namespace
}  // namespace Kernova::Test
