// The deep health scan over a catalogue of fixture fonts and damaged copies
// made here from them: progress, cancel, the records, clusters and the
// audit report.
#include "doctor/DeepScan.h"
#include "fontfile/FaceKey.h"
#include "tests/doctor/DoctorControllerSupport.h"
#include "tests/doctor/FontSurgery.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <memory>
#include <regex>

#include <sys/stat.h>
#include <unistd.h>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;

// The damage is built on top of what the caller passes in: other replacements and the patch
// survive, but a "head" entry of the caller's is overwritten. All other tables come from the plain
// fixture.
Bytes invertedBox(FontDamage damage = {})
{
    for (const auto& [tag, bytes] : tablesOf(fixtureBytes(kTrueType)))
        if (tag == "head") {
            Bytes head = bytes;
            // Offsets 36 to 42 of the head table hold xMin, yMin, xMax and yMax as signed 16-bit
            // values. Only the x pair is inverted, 500 against 100; the y pair, -200 to 800, is in
            // order.
            setU16(head, 36, 500);
            // The cast stores -200 in two's complement, as 65336 (0xFF38), which reads back as
            // -200 when taken as signed.
            setU16(head, 38, uint16_t(-200));
            setU16(head, 40, 100);
            setU16(head, 42, 800);
            damage.replace["head"] = head;
        }
    return damagedFont(fixtureBytes(kTrueType), damage);
}

FontDamage postByteFlipped()
{
    FontDamage damage;
    // Flips the lowest bit of one byte inside the post table. The table keeps its length and
    // place, so its bytes no longer sum to the checksum that the table directory holds.
    damage.patch = [](Bytes& f, const FontLayout& l) { f[l.at("post").offset + 9] ^= 0x01; };
    return damage;
}

// The row's modification time is whatever the caller gives, not the file's own, so a test decides
// which copy counts as the later one.
DbFontRecord rowFor(const fs::path& file, const std::string& family, int64_t mtime = 0)
{
    DbFontRecord r;
    r.filePath = file.string();
    r.familyName = family;
    r.styleName = "Regular";
    r.format = "TTF";
    r.version = "Version 1.000";
    // With an error code the size query does not throw on a missing file. It returns the all-ones
    // value, which becomes -1 here, so a row for a file that is not there can still be built.
    std::error_code ec;
    r.fileSize = int64_t(fs::file_size(file, ec));
    r.lastWriteTime = mtime;
    return r;
}

fs::path place(const fs::path& folder, const std::string& name, const Bytes& bytes)
{
    writeBytes(folder / name, bytes);
    return folder / name;
}

// Copies of one small font under `count` names (hard links: one file's bytes).
std::vector<DbFontRecord> linkedCatalogue(const fs::path& folder, int count)
{
    // The source file itself gets no row, so the catalogue has exactly `count` entries.
    const fs::path source = place(folder, "source.ttf", fixtureBytes(kTrueType));
    std::vector<DbFontRecord> rows;
    for (int i = 0; i < count; ++i) {
        const fs::path link = folder / ("font" + std::to_string(i) + ".ttf");
        fs::create_hard_link(source, link);
        // Each row has a family name of its own, so the rows do not share a name to be clustered
        // by.
        rows.push_back(rowFor(link, "Family " + std::to_string(i)));
    }
    return rows;
}

TEST(DeepScanBody, ReportsProgressAtTheFirstEveryHundredthAndTheLastFont)
{
    // A report falls on fonts 1, 101, 201 and so on, and on the last one. With 100 fonts the
    // second report is the last font, not a hundredth step; with a single font the first and the
    // last are the same and give one report, not two.
    for (const auto& [count, expected] : std::vector<std::pair<int, std::vector<int>>>{
             {250, {1, 101, 201, 250}}, {1, {1}}, {100, {1, 100}}}) {
        const fs::path folder = makeTempDir("progress");
        const auto rows = linkedCatalogue(folder, count);
        std::vector<int> done;
        DeepScanHooks hooks;
        hooks.progress = [&](int d, int total, const std::string& name) {
            EXPECT_EQ(total, count);
            // The count passed to the hook starts at 1 while the file names start at 0, so report
            // 101 must name font100.ttf. The name is the file's, not the family's.
            EXPECT_EQ(name, "font" + std::to_string(d - 1) + ".ttf");
            done.push_back(d);
        };
        const DeepScanResult result = runDeepScan(rows, hooks);
        EXPECT_EQ(done, expected) << count;
        EXPECT_EQ(result.visited, count);
        EXPECT_TRUE(result.corruptions.empty());
    }
}

TEST(DeepScanController, ACancelAfter250Of1000CompletesWithThoseFonts)
{
    DoctorRig rig;
    *rig.rows = linkedCatalogue(makeTempDir("thousand"), 1000);
    DoctorServices services = rig.services();
    // The hook is needed to construct the controller, yet has to call it. It therefore captures
    // this pointer by reference, and the pointer must be set before the scan starts.
    FontDoctorController* doctorPointer = nullptr;
    // The hook runs on the scan's thread. The blocking call holds that thread until the
    // controller's thread has run cancelScan, so font 251 cannot start before the cancel is in
    // place and the count is exactly 250. Called from the controller's own thread, the same
    // connection type would deadlock.
    services.scanAfterFont = [&doctorPointer](int visited) {
        if (visited == 250)
            QMetaObject::invokeMethod(doctorPointer, "cancelScan", Qt::BlockingQueuedConnection);
    };
    FontDoctorController doctor(services);
    doctorPointer = &doctor;
    QSignalSpy finished(&doctor, &FontDoctorController::scanFinished);
    doctor.startDeepScan();
    doctor.startDeepScan();  // ignored while the scan runs
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 60000));
    EXPECT_FALSE(doctor.isScanning());
    // A cancelled scan ends with the same wording as a full one, but counts the fonts visited, not
    // the 1000 in the catalogue.
    EXPECT_EQ(doctor.scanStatusText(), "Scan complete: 250 fonts audited (0 issues, 0 duplicates)");
    EXPECT_EQ(doctor.totalScannedFonts(), 250);
    // Progress ends at 100 although only a quarter of the catalogue was visited.
    EXPECT_EQ(doctor.scanProgress(), 100);
    ASSERT_EQ(doctor.reportsCount(), 1);
    const std::string report = readTextFile(doctor.reports()[0].toMap().value("filePath").toString().toStdString());
    EXPECT_NE(report.find("Total Scanned Fonts: 250\r\n"), std::string::npos);
    EXPECT_NE(doctor.lastCheckedText(), "Never");
    EXPECT_TRUE(fs::exists(rig.data / "doctor_state.json"));
}

TEST(DeepScanController, RecordsClustersAndTheExactReport)
{
    DoctorRig rig;
    const fs::path fonts = makeTempDir("library");
    const fs::path good = place(fonts, "good.ttf", fixtureBytes(kTrueType));
    const fs::path good2 = place(fonts, "good-copy.ttf", fixtureBytes(kTrueType));
    const fs::path box = place(fonts, "box.ttf", invertedBox());
    const fs::path both = place(fonts, "both.ttf", invertedBox(postByteFlipped()));
    const fs::path pipe = fonts / "pipe.ttf";
    // A FIFO has no bytes to read, and a plain blocking open for reading would wait for a writer
    // that never comes. The scan has to finish regardless and record the entry as a truncated
    // font.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The three excluded files carry an inverted box, so examining any of them would raise both
    // the scanned count and the issue count.
    const fs::path system = place(fonts, "system.ttf", invertedBox());
    const fs::path flagged = place(fonts, "flagged.ttf", invertedBox());
    // The row for this file carries neither flag; it is left out of the scan for its place under
    // the user's font folder alone.
    const fs::path userFonts = fs::path(std::getenv("HOME")) / ".fonts";
    fs::create_directories(userFonts);
    const fs::path installed = place(userFonts, "installed.ttf", invertedBox());

    // The row is made from a regular file and then pointed at the pipe, with a size set by hand,
    // so the catalogue claims 100 bytes that the pipe cannot deliver.
    DbFontRecord pipeRow = rowFor(good, "Pipe");
    pipeRow.filePath = pipe.string();
    pipeRow.fileSize = 100;
    DbFontRecord systemRow = rowFor(system, "Good", 9);
    systemRow.isSystem = true;
    DbFontRecord flaggedRow = rowFor(flagged, "Good", 9);
    flaggedRow.isProtected = true;
    *rig.rows = {rowFor(good, "Good", 1), rowFor(box, "Box"), systemRow, rowFor(both, "Both"), pipeRow,
                 rowFor(fonts / "gone.ttf", "Gone"), flaggedRow, rowFor(installed, "Good", 9),
                 rowFor(good2, "GOOD", 2)};

    FontDoctorController doctor(rig.services());
    QSignalSpy finished(&doctor, &FontDoctorController::scanFinished);
    doctor.startDeepScan();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 30000));

    EXPECT_EQ(doctor.totalScannedFonts(), 6);  // the missing file counts, the excluded rows do not
    // Nine rows less the system, protected and installed ones leave six. The three issues are the
    // box, the doubly damaged file and the pipe; the missing file is counted but gets no record.
    EXPECT_EQ(doctor.scanStatusText(), "Scan complete: 6 fonts audited (3 issues, 1 duplicate)");
    const QVariantList corruptions = doctor.corruptions();
    ASSERT_EQ(corruptions.size(), 3);
    const QVariantMap boxRecord = corruptions[0].toMap(), bothRecord = corruptions[1].toMap(),
                      pipeRecord = corruptions[2].toMap();
    EXPECT_EQ(boxRecord.value("issueCode").toString(), "ERR_INVERTED_BOUNDING_BOX");
    EXPECT_EQ(boxRecord.value("healthScore").toInt(), 65);
    EXPECT_EQ(boxRecord.value("clinicalStatus").toString(), "REPAIRABLE");
    EXPECT_TRUE(boxRecord.value("isRepairable").toBool());
    // This file has both an inverted box and a wrong checksum, yet yields one record, and the
    // checksum is the fault that is named.
    EXPECT_EQ(bothRecord.value("issueCode").toString(), "ERR_CHECKSUM_MISMATCH");
    EXPECT_TRUE(bothRecord.value("fullExplanation").toString().startsWith("Table 'post' checksum mismatch"))
        << bothRecord.value("fullExplanation").toString().toStdString();
    // Record indexes start at 0 while the report numbers its entries from 1, so this record
    // appears there as [2].
    EXPECT_EQ(bothRecord.value("index").toInt(), 1);
    EXPECT_EQ(pipeRecord.value("issueCode").toString(), "ERR_TRUNCATED_SFNT_HEADER");
    EXPECT_EQ(pipeRecord.value("healthScore").toInt(), 30);
    EXPECT_TRUE(pipeRecord.value("isFatal").toBool());
    EXPECT_EQ(pipeRecord.value("prescription").toString(),
              "Isolate to Quarantine Vault to prevent a font rasteriser crash.");

    const QVariantList duplicates = doctor.duplicates();
    // "Good" and "GOOD" fall into one cluster, so family names are compared without regard to
    // case. The report heads the cluster with the preferred copy's spelling, GOOD.
    ASSERT_EQ(duplicates.size(), 1);
    const QVariantMap cluster = duplicates[0].toMap();
    EXPECT_EQ(cluster.value("preferredPath").toString().toStdString(), good2.string());  // the later copy
    EXPECT_EQ(cluster.value("totalCopies").toInt(), 2);
    EXPECT_EQ(cluster.value("preferredVersion").toString(), "v1.000");
    const QVariantMap redundant = cluster.value("redundantList").toList().at(0).toMap();
    EXPECT_EQ(redundant.value("path").toString().toStdString(), good.string());
    EXPECT_EQ(redundant.value("fileName").toString(), "good.ttf");

    EXPECT_EQ(doctor.corruptCount(), 3);
    EXPECT_EQ(doctor.duplicateCount(), 1);
    EXPECT_EQ(doctor.overallHealthScore(), 0);  // (1 + 12) x 200 / 6 is past 100
    EXPECT_EQ(doctor.healthyCount(), 2);

    ASSERT_EQ(doctor.reportsCount(), 1);
    const QVariantMap reportRecord = doctor.reports()[0].toMap();
    EXPECT_EQ(reportRecord.value("opType").toString(), "Health Audit");
    const std::string report = readTextFile(reportRecord.value("filePath").toString().toStdString());
    std::smatch stamp;
    // The timestamp is the one part of the report that cannot be known beforehand. It is checked
    // for its shape here and then put into the expected text, so all the rest can be compared byte
    // for byte.
    ASSERT_TRUE(std::regex_search(report, stamp, std::regex("Audit Timestamp:     (\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\r\n")));
    const std::string eq(65, '='), dash(65, '-');
    // Lines end in CR LF and the dash in the title is written as its three UTF-8 bytes.
    // Corruptions and clusters are each numbered from 1, and a blank line follows each entry.
    const std::string expected =
        eq + "\r\n           Kernova \xE2\x80\x94 Health & Audit Report        \r\n" + eq + "\r\n\r\n"
        "Audit Timestamp:     " + stamp[1].str() + "\r\n"
        "Total Scanned Fonts: 6\r\nCorrupted / Flawed:  3\r\nDuplicate Clusters:  1\r\nQuarantined Files:   0\r\n\r\n"
        + dash + "\r\nFLAGGED CORRUPTIONS & PATHOLOGY:\r\n" + dash + "\r\n"
        "[1] Box Regular\r\n    Path:   " + box.string() + "\r\n    Issue:  ERR_INVERTED_BOUNDING_BOX - Inverted Font Bounding Box\r\n"
        "    Status: REPAIRABLE\r\n    Action: Execute Auto-Heal to recalibrate bounding box coordinates.\r\n\r\n"
        "[2] Both Regular\r\n    Path:   " + both.string() + "\r\n    Issue:  ERR_CHECKSUM_MISMATCH - SFNT Table Directory Checksum Mismatch\r\n"
        "    Status: REPAIRABLE\r\n    Action: Execute Auto-Heal & Recalibrate to restore standard OpenType compliance.\r\n\r\n"
        "[3] Pipe Regular\r\n    Path:   " + pipe.string() + "\r\n    Issue:  ERR_TRUNCATED_SFNT_HEADER - Empty or Severely Truncated Font Binary\r\n"
        "    Status: UNRECOVERABLE_FATAL\r\n    Action: Isolate to Quarantine Vault to prevent a font rasteriser crash.\r\n\r\n"
        + dash + "\r\nDUPLICATE CLUSTERS DETECTED:\r\n" + dash + "\r\n"
        "[1] GOOD Regular (2 copies)\r\n    Preferred: " + good2.string() + " (TTF)\r\n"
        "    Redundant: " + good.string() + " [Duplicate identical font clone]\r\n\r\n"
        + eq + "\r\nEnd of Audit Certification. Kernova Engine " + kAuditEngineTag + ".\r\n";
    EXPECT_EQ(report, expected);
}

// What counts as a copy: a damaged file is never one (so it is never kept
// over a sound one), and paths that lead to one file are one copy.
struct CopyCase {
    const char* name;
    // Writes the files and gives the catalogue rows.
    std::function<std::vector<DbFontRecord>(const fs::path& folder)> make;
    // An empty list means that the scan must report no cluster at all.
    std::vector<std::vector<std::string>> clusters;  // file names, kept copy first
};

TEST(DeepScanBody, DamagedCopiesAndSameFilePathsMakeNoCluster)
{
    const std::vector<CopyCase> cases = {
        {"healthy copy and a copy zero-padded to 70 MiB",
         [](const fs::path& f) {
             const fs::path healthy = place(f, "healthy.ttf", fixtureBytes(kTrueType));
             const fs::path padded = place(f, "padded.ttf", fixtureBytes(kTrueType));
             // Growing the file fills it with zeros, so the font at its start is intact and only
             // the tail is wrong. The row is made afterwards and so holds the padded size. Its
             // later time would make it the preferred copy if it were accepted.
             fs::resize_file(padded, 70ull << 20);
             return std::vector<DbFontRecord>{rowFor(healthy, "Same", 1), rowFor(padded, "Same", 2)};
         },
         {}},
        {"a link and its target",
         [](const fs::path& f) {
             const fs::path target = place(f, "target.ttf", fixtureBytes(kTrueType));
             // The link's row has the later time, so a scan that took the two paths for two files
             // would keep the link and call its target redundant.
             fs::create_symlink(target, f / "link.ttf");
             return std::vector<DbFontRecord>{rowFor(f / "link.ttf", "Same", 5), rowFor(target, "Same", 1)};
         },
         {}},
        {"two hard links",
         [](const fs::path& f) {
             const fs::path a = place(f, "a.ttf", fixtureBytes(kTrueType));
             // Neither name points to the other, so resolving links does not show that they are
             // one file; the identity of the file itself has to be compared.
             fs::create_hard_link(a, f / "b.ttf");
             return std::vector<DbFontRecord>{rowFor(a, "Same"), rowFor(f / "b.ttf", "Same")};
         },
         {}},
        {"two real copies",
         [](const fs::path& f) {
             // The counterpart to the cases above: equal bytes in two separate files do form a
             // cluster, with the later copy, b.ttf, first.
             const fs::path a = place(f, "a.ttf", fixtureBytes(kTrueType));
             const fs::path b = place(f, "b.ttf", fixtureBytes(kTrueType));
             return std::vector<DbFontRecord>{rowFor(a, "Same", 1), rowFor(b, "Same", 2)};
         },
         {{"b.ttf", "a.ttf"}}},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = makeTempDir("copies");
        // The hooks are left empty, so the scan must also run with no callbacks set.
        const DeepScanResult result = runDeepScan(c.make(folder), {});
        std::vector<std::vector<std::string>> clusters;
        for (const DuplicateCluster& cluster : result.clusters) {
            clusters.emplace_back();
            for (const DbFontRecord& copy : cluster.copies)
                clusters.back().push_back(fs::path(copy.filePath).filename().string());
        }
        EXPECT_EQ(clusters, c.clusters);
    }
}

// Each face of a collection is clustered under its own key, the file is
// examined once, and the redundant collection is moved once, whole.
TEST(DeepScanController, LaterCollectionFacesClusterAndTheRedundantFileMovesOnce)
{
    DoctorRig rig;
    const fs::path fonts = makeTempDir("collections");
    const fs::path kept = place(fonts, "a.ttc", fixtureBytes("generated/collection.ttc"));
    const fs::path other = place(fonts, "b.ttc", fixtureBytes("generated/collection.ttc"));
    const fs::path partly = place(fonts, "c.ttc", fixtureBytes("generated/collection.ttc"));
    for (int face = 0; face < 3; ++face) {
        const std::string family = "Face " + std::to_string(face);
        for (const fs::path& file : {kept, other}) {
            // The kept collection has the later time for each face, so all three clusters must
            // prefer the same file. Otherwise one file could be preferred in one cluster and
            // redundant in another.
            DbFontRecord row = rowFor(file, family, file == kept ? 2 : 1);
            row.filePath = makeFaceKey(file.string(), uint32_t(face));
            rig.rows->push_back(row);
        }
    }
    // A collection only one face of which is a copy stays where it is.
    DbFontRecord partlyRow = rowFor(partly, "Face 0", 0);
    // This row keeps the plain path without a face key and joins the "Face 0" cluster, which then
    // has three copies. The second row gives the same file a face with a family name that nothing
    // else shares.
    rig.rows->push_back(partlyRow);
    partlyRow.filePath = makeFaceKey(partly.string(), 1);
    partlyRow.familyName = "Its own face";
    rig.rows->push_back(partlyRow);

    FontDoctorController doctor(rig.services());
    QSignalSpy finished(&doctor, &FontDoctorController::scanFinished);
    doctor.startDeepScan();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 30000));
    EXPECT_EQ(doctor.corruptions().size(), 0);
    ASSERT_EQ(doctor.duplicates().size(), 3);
    for (const QVariant& value : doctor.duplicates()) {
        const QVariantMap cluster = value.toMap();
        EXPECT_TRUE(cluster.value("preferredPath").toString().startsWith(QString::fromStdString(kept.string())));
    }

    QSignalSpy deduplicated(&doctor, &FontDoctorController::deduplicationFinished);
    doctor.deduplicateAll();
    ASSERT_TRUE(waitFor([&] { return deduplicated.count() == 1; }, 30000));
    // The second argument is the number of files moved. The file b.ttc is redundant in three
    // clusters, yet counts as one move.
    EXPECT_EQ(deduplicated.at(0).at(1).toInt(), 1) << "the collection moved once, whole";
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(other));
    EXPECT_TRUE(fs::exists(partly)) << "its own face is no copy";
    // The clusters of faces 1 and 2 vanish with b.ttc. That of face 0 stays, since c.ttc is still
    // a redundant copy there although it was not moved.
    ASSERT_EQ(doctor.duplicates().size(), 1);
    const QVariantList left = doctor.duplicates()[0].toMap().value("redundantList").toList();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].toMap().value("path").toString().toStdString(), partly.string());
}

TEST(DeepScanController, AnEmptyCatalogueGivesZeroCountsAndAFullScore)
{
    DoctorRig rig;
    FontDoctorController doctor(rig.services());
    QSignalSpy finished(&doctor, &FontDoctorController::scanFinished);
    doctor.startDeepScan();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 10000));
    EXPECT_EQ(doctor.scanStatusText(), "Scan complete: 0 fonts audited (0 issues, 0 duplicates)");
    // The signal's first argument is the health score. The penalty is divided by the number of
    // scanned fonts, so a count of zero needs a result of its own, which is 100.
    EXPECT_EQ(finished.at(0).at(0).toInt(), 100);
    // A scan of nothing still writes its report.
    EXPECT_EQ(doctor.reportsCount(), 1);
}

TEST(DeepScanController, DestroyingTheControllerDuringAScanJoinsIt)
{
    DoctorRig rig;
    *rig.rows = linkedCatalogue(makeTempDir("teardown"), 400);
    // The scan's thread reads the catalogue first; an object of that thread
    // notes when the thread has ended (thread-local objects are destroyed
    // as their thread exits, before a join of it returns).
    struct EndOfThread {
        // The flag is shared, so it stays valid for both the test and the thread, whichever lets
        // go of it last.
        std::shared_ptr<std::atomic<bool>> ended;
        ~EndOfThread() { ended->store(true); }
    };
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto entered = std::make_shared<std::atomic<bool>>(false);
    DoctorServices services = rig.services();
    services.catalogueRows = [rows = rig.rows, ended, entered](std::vector<DbFontRecord>& out) {
        // Constructed once per thread, on the first call, and directly in place: a temporary would
        // set the flag early in its own destructor.
        thread_local EndOfThread mark{ended};
        // Set after the mark exists. Once the test sees this flag, the end of the thread is sure
        // to be noted; in the other order the controller could be destroyed first.
        entered->store(true);
        out = *rows;
        return true;
    };
    auto doctor = std::make_unique<FontDoctorController>(services);
    doctor->startDeepScan();
    EXPECT_TRUE(doctor->isScanning());
    // Without this wait the controller could be destroyed before the thread has made its mark, and
    // the check on `ended` would then fail for the wrong reason.
    ASSERT_TRUE(waitFor([&] { return entered->load(); }, 30000)) << "the scan never read the catalogue";
    doctor.reset();  // cancels and joins; the queued completion is dropped with the object
    EXPECT_TRUE(ended->load()) << "the scan's thread outlived its controller";
    // Runs whatever is still queued on this thread, so a completion that outlived the controller
    // would be delivered here, within the test.
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace Kernova::Test
