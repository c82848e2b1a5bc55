// The reports listing and the doctor's openers: only reports are opened,
// only existing paths revealed.
#include "tests/doctor/DoctorControllerSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <unistd.h>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;

// The tests fill the folders of a DoctorRig, call FontDoctorController, and check its report list
// or the paths that the rig recorded in opened and revealed. Listing needs a refreshReports() call
// after the folder changes. touch() writes six bytes and sets the modification time last, as a
// later write would change it. Failed assertions inside touch() end that function but not the
// calling test.
void touch(const fs::path& file, const QDateTime& when)
{
    writeTextFile(file, "report");
    QFile f(QString::fromStdString(file.string()));
    // ReadWrite leaves the content in place, whereas WriteOnly would truncate the file and spoil
    // the size checked later.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

TEST(Reports, ListsReportFilesNewestFirstWithTheirTypes)
{
    DoctorRig rig;
    const fs::path reports = rig.reportsFolder();
    const QDateTime base(QDate(2024, 1, 5), QTime(10, 0, 0));
    touch(reports / "Health_Audit_2024-01-05_10-00-00.txt", base);
    touch(reports / "notes.md", base.addSecs(20));
    touch(reports / "repair_dup.LOG", base.addSecs(10));  // same minute: exact times decide
    // The newest file of all, so it would head the list if its extension were accepted. The
    // directory folder.txt tests the opposite case: a fitting name that is not a file.
    touch(reports / "skipped_sync_x.json", base.addSecs(30));
    fs::create_directories(reports / "folder.txt");
    FontDoctorController doctor(rig.services());
    doctor.refreshReports();
    const QVariantList list = doctor.reports();
    // Five entries exist and three qualify. Sorted by time they are notes.md (+20 s),
    // repair_dup.LOG (+10 s) and the audit (+0 s), so the upper-case extension counts too.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(doctor.reportsCount(), 3);
    const QVariantMap notes = list[0].toMap(), repair = list[1].toMap(), audit = list[2].toMap();
    EXPECT_EQ(notes.value("title").toString(), "notes.md");
    EXPECT_EQ(notes.value("opType").toString(), "Operation Audit");
    EXPECT_EQ(notes.value("status").toString(), "ARCHIVED");
    EXPECT_EQ(repair.value("opType").toString(), "Healing Action");
    // The id is the file name without its extension, and index below is the position in the sorted
    // list.
    EXPECT_EQ(repair.value("id").toString(), "repair_dup");
    EXPECT_EQ(audit.value("index").toInt(), 2);
    EXPECT_EQ(audit.value("date").toString(), "2024-01-05 10:00");
    EXPECT_EQ(audit.value("fileSize").toString(), "6 B");
    EXPECT_EQ(audit.value("filePath").toString().toStdString(),
              (reports / "Health_Audit_2024-01-05_10-00-00.txt").string());

    fs::remove_all(reports);
    doctor.refreshReports();
    // A missing folder has to empty the list rather than leave the earlier entries standing.
    EXPECT_TRUE(doctor.reports().isEmpty());
}

TEST(Reports, OnlyReportsInsideTheReportsFolderAreOpened)
{
    DoctorRig rig;
    const fs::path reports = rig.reportsFolder();
    const fs::path outside = makeTempDir("outside");
    writeTextFile(reports / "a.txt", "x");
    writeTextFile(reports / "b.md", "x");
    writeTextFile(reports / "run.desktop", "[Desktop Entry]\nExec=true\n");
    writeTextFile(outside / "c.txt", "x");
    fs::create_symlink(outside / "c.txt", reports / "link.txt");
    // Both links have an acceptable name inside the folder. What decides is the resolved target:
    // link.txt leads outside, and disguised.txt leads to a .desktop file.
    fs::create_symlink(reports / "run.desktop", reports / "disguised.txt");
    FontDoctorController doctor(rig.services());
    // The last case climbs out with ".." and comes back in. It resolves to a.txt and is opened, so
    // a path is judged by where it ends, not by its spelling.
    const std::vector<std::pair<fs::path, bool>> cases = {
        {reports / "a.txt", true},         {reports / "b.md", true},
        {reports / "run.desktop", false},  {outside / "c.txt", false},
        {reports / "link.txt", false},     {reports / "disguised.txt", false},
        {reports / "missing.txt", false},  {reports / ".." / "Reports" / "a.txt", true},
    };
    for (const auto& [path, opens] : cases) {
        rig.opened->clear();
        doctor.openReportFile(QString::fromStdString(path.string()));
        EXPECT_EQ(rig.opened->size(), opens ? 1 : 0) << path;
    }
    rig.opened->clear();
    doctor.openReportFile("");
    EXPECT_TRUE(rig.opened->isEmpty());
}

TEST(Reports, FoldersOpenAndRevealOnlyExistingPaths)
{
    DoctorRig rig;
    FontDoctorController doctor(rig.services());
    doctor.openDuplicatesFolder();
    const fs::path archive = rig.data / "Duplicates_Backup" / "Individual_Archived";
    // No step in this test creates the archive folder, so opening it has to work even when nothing
    // has been archived yet.
    EXPECT_TRUE(fs::is_directory(archive));
    ASSERT_EQ(rig.opened->size(), 1);
    EXPECT_EQ(rig.opened->at(0).toStdString(), archive.string());
    doctor.openReportsFolder();
    doctor.openQuarantineFolder();
    // The record is not cleared between calls, so it now holds the duplicates, reports and
    // quarantine folders in call order.
    ASSERT_EQ(rig.opened->size(), 3);
    EXPECT_EQ(rig.opened->at(2).toStdString(), (rig.data / "Quarantine").string());

    const fs::path folder = makeTempDir("reveal");
    writeTextFile(folder / "a.ttf", "x");
    doctor.revealInExplorer(QString::fromStdString((folder / "a.ttf").string()));
    doctor.revealInExplorer(QString::fromStdString((folder / "deleted.ttf").string()));
    doctor.revealInExplorer(QString::fromStdString((folder / "gone" / "b.ttf").string()));
    doctor.revealInExplorer("");
    // Four calls leave two records. An existing file is selected, a deleted one falls back to its
    // parent folder, and a path whose parent is also gone is ignored, as is the empty string.
    ASSERT_EQ(rig.revealed->size(), 2);
    EXPECT_EQ(rig.revealed->at(0).toStdString(), "select:" + (folder / "a.ttf").string());
    EXPECT_EQ(rig.revealed->at(1).toStdString(), "folder:" + folder.string());
}

}  // namespace
}  // namespace Kernova::Test
