// The library maintenance actions of the settings controller: they run off
// the GUI thread one after another, report through toasts, and never lose the
// library (reset and restore take a snapshot first).
#include "db/DatabaseSnapshots.h"
#include "db/FontDatabase.h"
#include "settings/FolderCatalogLink.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <QRegularExpression>
#include <QSignalSpy>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;

// Builds a minimal catalogue row for a path and family. The file name is what follows the last
// slash, so "/lib/A.ttf" gives "A.ttf"; a path without a slash is taken whole, because npos + 1
// wraps to 0. The size is set both in the entry and in its info, so keep the two equal. The move
// test further down uses this too.
CachedFontEntry row(const std::string& path, const std::string& family)
{
    CachedFontEntry e;
    e.info.filePath = path;
    e.info.fileName = path.substr(path.find_last_of('/') + 1);
    e.info.familyName = family;
    e.info.postscriptName = family + "-Regular";
    e.info.styleName = "Regular";
    e.info.format = "TTF";
    e.info.fileSize = 1000;
    e.lastWriteTime = 100;
    e.fileSize = 1000;
    return e;
}

TEST(SizeFormatting, KilobytesUpToOneMebibyteThenMegabytesWithOneDecimal)
{
    // The unit changes just above one mebibyte: 1048576 is still "1024 KB", while 1048577 is "1.0
    // MB". Kilobytes are cut off rather than rounded, so 1023 bytes show as "0 KB", and a negative
    // size is shown as zero. 1572864 / 1048576 gives the "1.5 MB".
    const struct {
        qint64 bytes;
        const char* shown;
    } cases[] = {
        {0, "0 KB"},          {-5, "0 KB"},         {1023, "0 KB"},       {1048576, "1024 KB"},
        {1048577, "1.0 MB"},  {1572864, "1.5 MB"},  {10485760, "10.0 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FontSettingsController::formatSize(c.bytes), QString::fromLatin1(c.shown)) << c.bytes;
}

// Gives each test its own two-row library in a temporary folder and a controller whose dialogs,
// database and folders are replaced through the seams. Tests set chosenFile or chosenFolder, call
// an action, then settle() before they look at the outcome.
class MaintenanceActionsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        dataDir = makeTempDir("maintdata");
        // Only the path is formed here; the "Backups" folder itself is not created.
        // ResetWithoutASnapshotChangesNothing relies on that to put a plain file in its place.
        snapshots = makeTempDir("maintsnap") / "Backups";
        db = std::make_unique<FontDatabase>(dataDir);
        ASSERT_TRUE(db->initialize());
        ASSERT_TRUE(db->putBatch({row("/lib/A.ttf", "Alpha"), row("/lib/B.ttf", "Beta")}));
        controller = makeController();
        FontSettingsController::MaintenanceSeams seams;
        // A plain pointer: the fixture keeps ownership, so the database has to outlive the
        // controller and its queued work.
        seams.database = db.get();
        seams.snapshotFolder = QString::fromStdString(snapshots.string());
        seams.googleCacheFolder = QString::fromStdString((dataDir / "GoogleFontsCache").string());
        seams.useSpecimenDatabase = false;
        // The pickers read the members when they are called, not when they are set up here, so a
        // test can change its answer between two actions. An empty string plays the cancelled
        // dialog.
        seams.pickFile = [this](const QString&, const QString&) { return chosenFile; };
        seams.pickFolder = [this](const QString&) { return chosenFolder; };
        seams.watchedFolderPaths = [] { return std::vector<std::string>{}; };
        controller->setMaintenanceSeams(std::move(seams));
    }

    // The order matters: queued work uses the database through the plain pointer, so the queue is
    // drained first, then the controller goes, and only then the database.
    void TearDown() override
    {
        controller->waitForMaintenance();
        controller.reset();
        db.reset();
        SettingsTest::TearDown();
    }

    // Waits until the queue is idle and its results have arrived.
    bool settle()
    {
        // Two steps are needed. The first blocks until the queued work is done; the second lets
        // this thread receive the results, which is what clears the busy flag. Checking toasts
        // after the first alone could miss the last one.
        controller->waitForMaintenance();
        return waitFor([this] { return !controller->maintenanceBusy(); }, 5000);
    }

    // Lists the folder anew on each call, so the number reflects what is on disk and not what the
    // controller reports.
    std::size_t snapshotCount() { return DatabaseSnapshots(*db, snapshots).list().size(); }

    fs::path dataDir;
    fs::path snapshots;
    std::unique_ptr<FontDatabase> db;
    std::unique_ptr<FontSettingsController> controller;
    QString chosenFile;
    QString chosenFolder;
};

TEST_F(MaintenanceActionsTest, ASnapshotIsNamedInItsToastAndTheBusyFlagFollowsTheQueue)
{
    QSignalSpy busy(controller.get(), &FontSettingsController::maintenanceChanged);
    controller->createSnapshotBackup();
    // Checked right after the call, before this thread has handled any events: the flag and the
    // status text have to be set by the call itself, not by the work it queues.
    EXPECT_TRUE(controller->maintenanceBusy());
    EXPECT_EQ(controller->maintenanceStatusText(), QStringLiteral("Creating library backup..."));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(controller->maintenanceStatusText().isEmpty());
    // Fatal on purpose, since the lines below index into the list; the joined toasts show what
    // arrived instead.
    ASSERT_EQ(m_toasts.size(), 2) << m_toasts.join(" | ").toStdString();
    EXPECT_EQ(m_toasts[0], QStringLiteral("Creating library backup..."));
    EXPECT_TRUE(m_toasts[1].startsWith(QStringLiteral("Library backup created: kernova_backup_"))) << m_toasts[1].toStdString();
    EXPECT_EQ(snapshotCount(), 1u);
    // At least the rise and the fall of the busy flag. The same signal also announces new status
    // texts, so an exact count would be too strict.
    EXPECT_GE(busy.count(), 2);
}

TEST_F(MaintenanceActionsTest, RestoreOfATextFileFailsWithoutReloadAndACancelledDialogDoesNothing)
{
    QSignalSpy restored(controller.get(), &FontSettingsController::libraryRestored);
    // An empty choice is a cancelled dialog: nothing may be queued and no toast may appear, which
    // also lets the second half count its toasts from zero.
    chosenFile.clear();
    controller->restoreSnapshotBackup();
    EXPECT_FALSE(controller->maintenanceBusy());
    EXPECT_TRUE(m_toasts.isEmpty());

    // The name ends in .db but the content is plain text, so the restore has to fail on what the
    // file holds and not on its extension.
    const fs::path text = makeTempDir("maintchosen") / "notes.db";
    writeTextFile(text, "plain text\n");
    chosenFile = QString::fromStdString(text.string());
    controller->restoreSnapshotBackup();
    ASSERT_TRUE(settle());
    ASSERT_EQ(m_toasts.size(), 2);
    EXPECT_EQ(m_toasts[0], QStringLiteral("Restoring library from backup..."));
    EXPECT_TRUE(m_toasts[1].startsWith(QStringLiteral("Restore failed: "))) << m_toasts[1].toStdString();
    // A failed restore must not announce a restored library, and the two rows from SetUp must
    // still be there.
    EXPECT_EQ(restored.count(), 0);
    EXPECT_EQ(db->getCatalogFontCount(), 2);
}

TEST_F(MaintenanceActionsTest, ResetTakesASnapshotFirstAndNamesIt)
{
    // The spy sees whether the reset is announced; it must be exactly once, and only when the
    // library was really emptied.
    QSignalSpy reset(controller.get(), &FontSettingsController::databaseReset);
    controller->resetDatabase();
    ASSERT_TRUE(settle());
    // Fatal, because front() on the next line needs a non-empty list. With exactly one snapshot
    // there is also no doubt which one the toast should name.
    ASSERT_EQ(snapshotCount(), 1u);
    const auto snap = DatabaseSnapshots(*db, snapshots).list().front().path.filename().string();
    // Unlike a backup, a reset has no toast for its start: the single one reports the outcome and
    // carries the snapshot's file name.
    ASSERT_EQ(m_toasts.size(), 1);
    EXPECT_TRUE(m_toasts[0].contains(QString::fromStdString(snap))) << m_toasts[0].toStdString();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(db->getCatalogFontCount(), 0);
}

TEST_F(MaintenanceActionsTest, ResetWithoutASnapshotChangesNothing)
{
    // A plain file sits where the snapshot folder belongs, so no snapshot can be written there.
    // The reset must then stop before it deletes anything: one failure toast, no databaseReset
    // signal and both rows kept.
    fs::create_directories(snapshots.parent_path());
    writeTextFile(snapshots, "a file where the snapshot folder should be");
    QSignalSpy reset(controller.get(), &FontSettingsController::databaseReset);
    controller->resetDatabase();
    ASSERT_TRUE(settle());
    ASSERT_EQ(m_toasts.size(), 1);
    EXPECT_TRUE(m_toasts[0].startsWith(QStringLiteral("Reset failed: "))) << m_toasts[0].toStdString();
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(db->getCatalogFontCount(), 2);
}

// "Optimize Library" is one step: one toast when it starts, one with its
// outcome (the synchronization's own toast was once taken for the result).
TEST_F(MaintenanceActionsTest, OptimizeSaysOnceItStartsAndOnceHowItEnded)
{
    controller->optimizeLibrary();
    // Compared before settle(), so the start toast has to come from the call itself. After
    // settling, the whole list is compared, which would expose an extra toast from a partial step.
    EXPECT_EQ(m_toasts, QStringList{QStringLiteral("Optimizing library...")});
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_toasts, (QStringList{QStringLiteral("Optimizing library..."),
                                     QStringLiteral("Library optimized: index synchronized and storage compacted.")}));
    // Closing the database under the controller makes the second run fail. The object stays alive,
    // so the controller's pointer remains valid; only the work on it cannot succeed.
    db->close();
    m_toasts.clear();
    controller->optimizeLibrary();
    ASSERT_TRUE(settle());
    ASSERT_EQ(m_toasts.size(), 2);
    EXPECT_TRUE(m_toasts.last().startsWith(QStringLiteral("Library optimization failed: ")))
        << m_toasts.last().toStdString();
}

// Rebuilding the previews while they are being cached is refused aloud.
TEST_F(MaintenanceActionsTest, RebuildingPreviewsDuringCachingIsRefusedAloud)
{
    // The warmup is only announced here, not run: this call puts the controller into its caching
    // state. The list then holds the refusal alone, so no rebuild was announced either, and the
    // finish call below takes the controller out of that state.
    controller->onWarmupStarted(10);
    controller->rebuildSpecimenCache();
    EXPECT_EQ(m_toasts, QStringList{QStringLiteral("Preview caching is already in progress.")});
    controller->onWarmupFinished(10);
}

TEST_F(MaintenanceActionsTest, TwoQuickRefreshesRunOnceAndToastTwice)
{
    QSignalSpy stats(controller.get(), &FontSettingsController::dbStatsChanged);
    controller->refreshDatabaseStats();
    controller->refreshDatabaseStats();
    // Each request gets its toast at once, even though both are answered by one run.
    EXPECT_EQ(m_toasts.size(), 2);
    // Waiting for the first signal is not enough to prove there is no second. The queue is
    // therefore drained and the posted events delivered before the count is compared with exactly
    // 1.
    ASSERT_TRUE(waitFor([&] { return stats.count() >= 1; }, 5000));
    // The queue is idle: whatever it sent this thread is delivered now.
    controller->waitForMaintenance();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(stats.count(), 1);
    EXPECT_EQ(controller->dbTotalFonts(), 2);
    EXPECT_EQ(controller->dbHealthStatus(), QStringLiteral("Healthy (Integrity Passed)"));
    EXPECT_EQ(controller->databaseDirectory(), QString::fromStdString(db->dataDirectory()));
    // This test puts nothing into the cache folder, and that reads as zero rather than as an
    // error.
    EXPECT_EQ(controller->googleFontsCacheSize(), QStringLiteral("0 KB"));
}

TEST_F(MaintenanceActionsTest, GoogleCacheClearCountsOnlyItsOwnFiles)
{
    // One file lies directly in the cache folder and one in a subfolder. Only the first is removed
    // and counted; the deeper one must survive, so the clearing does not descend into folders.
    writeTextFile(dataDir / "GoogleFontsCache" / "Roboto-Regular.ttf", "x");
    writeTextFile(dataDir / "GoogleFontsCache" / "sub" / "Deep.ttf", "x");
    controller->clearGoogleFontsCache();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_toasts.last(), QStringLiteral("Cleared cloud fonts cache: 1 files removed."));
    EXPECT_TRUE(fs::exists(dataDir / "GoogleFontsCache" / "sub" / "Deep.ttf"));
}

TEST_F(MaintenanceActionsTest, WarmupProgressTextsAndTheirPercent)
{
    QSignalSpy warming(controller.get(), &FontSettingsController::isWarmingUpChanged);
    controller->onWarmupStarted(40);
    EXPECT_TRUE(controller->isWarmingUp());
    EXPECT_EQ(controller->warmupStatusText(), QStringLiteral("Caching previews: 0 / 40..."));
    controller->onWarmupProgress(10, 40);
    // 10 of 40 is 10 * 100 / 40 = 25 percent.
    EXPECT_EQ(controller->warmupStatusText(), QStringLiteral("Caching previews: 10 / 40 (25%)"));
    // A total of zero must not lead to a division by zero; the percentage is then shown as 0.
    controller->onWarmupProgress(3, 0);
    EXPECT_EQ(controller->warmupStatusText(), QStringLiteral("Caching previews: 3 / 0 (0%)"));
    // The finishing count replaces both numbers: after 3 / 0 above, current and total are both 37,
    // whatever total was announced at the start.
    controller->onWarmupFinished(37);
    EXPECT_FALSE(controller->isWarmingUp());
    EXPECT_EQ(controller->warmupCurrent(), 37);
    EXPECT_EQ(controller->warmupTotal(), 37);
    EXPECT_EQ(controller->warmupStatusText(), QStringLiteral("Pre-warmed 37 previews."));
    // One change when caching starts and one when it ends; the progress calls in between do not
    // signal this property.
    EXPECT_EQ(warming.count(), 2);
}

TEST(WatchedFolderEntry, NamesCountsAndTheSyncFlag)
{
    const struct {
        const char* path;
        // The stored count has 64 bits, while the map hands out an int. 5000000000 does not fit
        // and is held at the largest int instead of wrapping round.
        std::int64_t stored;
        const char* name;
        int count;
    } cases[] = {
        {"/", 4, "/", 4},                              // a root is named by its whole path
        {"/srv/Fonts/Serif", 12, "Serif", 12},
        {"/srv/Fonts/Serif/", 12, "Serif", 12},       // a trailing separator does not hide the name
        {"/srv/Fonts/Mono", -1, "Mono", 0},           // a count that could not be read shows 0
        {"/srv/Fonts/Big", 5000000000LL, "Big", std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Both flag values are run for each row, so an entry that always reported the same value
        // would fail.
        for (const bool sync : {true, false}) {
            const QVariantMap e = FontSettingsController::watchedFolderEntry(QString::fromUtf8(c.path), c.stored, sync);
            // The path is passed on exactly as given, so "/srv/Fonts/Serif/" keeps its trailing
            // separator and only the display name drops it.
            EXPECT_EQ(e.value("path").toString(), QString::fromUtf8(c.path));
            EXPECT_EQ(e.value("name").toString(), QString::fromUtf8(c.name));
            EXPECT_EQ(e.value("count").toInt(), c.count);
            EXPECT_EQ(e.value("autoSync").toBool(), sync);
        }
    }
}

// The catalogue's side of the folder actions, recorded.
class RecordingFolderLink : public Kernova::Settings::FolderCatalogLink {
public:
    // Each call becomes one line of text, so a test can compare which calls came, with what path
    // and in what order, against a single list.
    void addWatchedFolder(const QString& path) override { calls << "add " + path; }
    void removeWatchedFolder(const QString& path) override { calls << "remove " + path; }
    void rescanLibrary() override { calls << "rescan"; }
    void followFolderChanges(bool following) override { calls << (following ? "follow" : "stop following"); }
    QStringList calls;
};

TEST_F(MaintenanceActionsTest, TheFolderListFollowsTheStoreAndTwoQuickReloadsRunOnce)
{
    // This set of seams is built from scratch, so the database has to be named again; the
    // fixture's own set knows no watched folders.
    FontSettingsController::MaintenanceSeams seams;
    seams.database = db.get();
    seams.useSpecimenDatabase = false;
    seams.pickFolder = [this](const QString&) { return chosenFolder; };
    // Counts how often the folder list is really read. That separates one shared run from two runs
    // that merely signal once.
    int listings = 0;
    seams.watchedFolderPaths = [&listings] {
        ++listings;
        return std::vector<std::string>{"/", "/lib"};
    };
    controller->setMaintenanceSeams(std::move(seams));
    QSignalSpy changed(controller.get(), &FontSettingsController::watchedFoldersChanged);
    controller->reloadFolders();
    controller->reloadFolders();
    ASSERT_TRUE(waitFor([&] { return changed.count() >= 1; }, 5000));
    // Drains the queue and delivers its events, so a second run from the double reload would show
    // in the counts below.
    controller->waitForMaintenance();
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(listings, 1);
    const QVariantList list = controller->watchedFolders();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toMap().value("name").toString(), QStringLiteral("/"));
    EXPECT_EQ(list[1].toMap().value("name").toString(), QStringLiteral("lib"));
    EXPECT_EQ(list[1].toMap().value("count").toInt(), 2);  // the two fonts under /lib
    // The flag comes from the controller's setting and is the same for the whole list; it is not
    // stored per folder here.
    EXPECT_EQ(list[1].toMap().value("autoSync").toBool(), controller->autoSyncFolders());

    // A later reload runs again.
    controller->reloadFolders();
    // The spy was not cleared, so its count goes on from 1 and the second reload brings it to 2.
    ASSERT_TRUE(waitFor([&] { return changed.count() >= 2; }, 5000));
    EXPECT_EQ(listings, 2);
}

TEST_F(MaintenanceActionsTest, FolderActionsReachTheCatalogueAndSaySo)
{
    // Lives on the test's stack while the controller belongs to the fixture and outlasts the test
    // body. That is why the link is taken back at the end.
    RecordingFolderLink link;
    controller->setFolderCatalogLink(&link);
    struct Case {
        const char* name;
        std::function<void()> act;
        QStringList calls;
        QString toast;  // empty: none from the settings
    };
    // The cases share one controller and depend on their order. The second "auto-scan off" is
    // silent only because the first already turned it off, and "auto-scan on" is a change only
    // after that. A rescan of a single folder reaches the catalogue as another add of the same
    // path, and a removal leaves the settings without a toast.
    const std::vector<Case> cases = {
        {"a cancelled pick", [&] { chosenFolder.clear(); controller->pickAndAddFolder(); }, {}, {}},
        {"a picked folder", [&] { chosenFolder = "/srv/New Fonts"; controller->pickAndAddFolder(); },
         {"add /srv/New Fonts"}, "Added watched folder: /srv/New Fonts"},
        {"a removal", [&] { controller->removeFolder("/srv/Old"); }, {"remove /srv/Old"}, {}},
        {"a rescan of one folder", [&] { controller->rescanFolder("/srv/Fonts"); }, {"add /srv/Fonts"},
         "Rescanning folder: /srv/Fonts"},
        {"a rescan of all", [&] { controller->rescanAllFolders(); }, {"rescan"},
         "Initiating full catalog scan across all watched folders..."},
        {"auto-scan off", [&] { controller->setAutoSyncFolders(false); }, {"stop following"},
         "Automatic folder synchronization disabled"},
        {"auto-scan off again", [&] { controller->setAutoSyncFolders(false); }, {}, {}},
        {"auto-scan on", [&] { controller->setAutoSyncFolders(true); }, {"follow"},
         "Automatic folder synchronization enabled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both records are emptied before the action, so each comparison covers that case alone.
        link.calls.clear();
        m_toasts.clear();
        c.act();
        // Calls and toasts are compared before settle(), so they have to happen within the action
        // itself. Settling afterwards keeps queued work of one case from running into the next.
        EXPECT_EQ(link.calls, c.calls);
        EXPECT_EQ(m_toasts, c.toast.isEmpty() ? QStringList{} : QStringList{c.toast});
        ASSERT_TRUE(settle());
    }
    controller->setFolderCatalogLink(nullptr);
}

TEST_F(MaintenanceActionsTest, AMoveToTheCurrentFolderIsRefusedWithTheReason)
{
    chosenFolder.clear();
    controller->pickCustomDatabaseDirectory();
    EXPECT_FALSE(controller->maintenanceBusy());
    // The static call names the process-wide library's folder, not this fixture's dataDir; that is
    // the one a move compares its target with.
    chosenFolder = QString::fromStdString(FontDatabase::getDataDirectory());
    controller->pickCustomDatabaseDirectory();
    ASSERT_TRUE(settle());
    // One toast in all: the cancelled pick before it left none, and the refusal is not preceded by
    // a start message.
    ASSERT_EQ(m_toasts.size(), 1);
    EXPECT_EQ(m_toasts[0],
              QStringLiteral("Could not move database: Target directory is identical to current directory."));
}

}  // namespace
}  // namespace Kernova::Test

namespace Kernova::Test {
namespace {

// The process-wide library moved to another folder and back, through the
// controller, as the Storage tab does it.
TEST_F(SettingsTest, TheLibraryMovesToAnotherFolderAndBack)
{
    // The move concerns the process-wide library, so this test uses the shared instance and not a
    // database of its own. It must leave it back in its first folder and closed.
    FontDatabase& live = FontDatabase::getInstance();
    ASSERT_TRUE(live.initialize());
    std::vector<CachedFontEntry> rows;
    // Each row has its own path and family, so none replaces another and the count of 3000 after
    // each move shows that no row was lost.
    for (int i = 0; i < 3000; ++i)
        rows.push_back(row("/lib/F" + std::to_string(i) + ".ttf", "Family " + std::to_string(i)));
    ASSERT_TRUE(live.putBatch(rows));
    // Remembered before anything moves: it is where the old copy must stay, and where the reset at
    // the end must lead back to.
    const std::string before = FontDatabase::getDataDirectory();
    const QString target = QString::fromStdString((makeTempDir("movedlibrary") / "Library").string());

    auto controller = makeController();
    FontSettingsController::MaintenanceSeams seams;
    seams.useSpecimenDatabase = false;
    seams.pickFolder = [&](const QString&) { return target; };
    controller->setMaintenanceSeams(std::move(seams));

    // The strip's texts while the move runs: the copied bytes, up to all.
    QStringList strip;
    // Records the status text at each change while the move runs. The controller is also the
    // context object, so the connection ends with it.
    QObject::connect(controller.get(), &FontSettingsController::maintenanceChanged, controller.get(),
                     [&] { strip << controller->maintenanceStatusText(); });
    controller->pickCustomDatabaseDirectory();
    EXPECT_TRUE(controller->maintenanceBusy());
    controller->waitForMaintenance();
    ASSERT_TRUE(waitFor([&] { return !controller->maintenanceBusy(); }, 5000));
    const QStringList progress = strip.filter(QRegularExpression(QStringLiteral("^Moving library: \\d+ of \\d+ MB$")));
    ASSERT_FALSE(progress.isEmpty()) << strip.join(" | ").toStdString();
    // The last progress text must have equal numbers, as in "Moving library: 2 of 2 MB": the
    // progress has to reach the full size and not stop short of it.
    const QRegularExpressionMatch last =
        QRegularExpression(QStringLiteral("^Moving library: (\\d+) of (\\d+) MB$")).match(progress.last());
    EXPECT_EQ(last.captured(1), last.captured(2)) << progress.last().toStdString();
    ASSERT_FALSE(m_toasts.isEmpty());
    // The move copies: the toast and the tab name the folder the old copy stays in.
    EXPECT_EQ(m_toasts.last(), QStringLiteral("Database storage moved to: ") + target +
                                   QStringLiteral(". The previous copy stays in ") + QString::fromStdString(before) +
                                   QStringLiteral(" until you remove it."));
    EXPECT_EQ(controller->previousStorageFolder(), QString::fromStdString(before));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(before) / "font_cache.db"));
    EXPECT_EQ(QString::fromStdString(FontDatabase::getDataDirectory()), target);
    EXPECT_TRUE(FontDatabase::isCustomDataDirectory());
    EXPECT_EQ(live.getCatalogFontCount(), 3000);
    // The controller's own flag is waited for, because it can follow later than the static answer
    // checked above.
    ASSERT_TRUE(waitFor([&] { return controller->isCustomDatabaseLocation(); }, 5000));

    controller->resetDatabaseDirectoryToDefault();
    controller->waitForMaintenance();
    ASSERT_TRUE(waitFor([&] { return !controller->maintenanceBusy(); }, 5000));
    // Only the beginning is compared: it names the folder just left, since the way back copies as
    // well and leaves a second copy there.
    EXPECT_TRUE(m_toasts.last().startsWith(QStringLiteral("Database storage reset to default data folder. The "
                                                          "previous copy stays in ") + target))
        << m_toasts.last().toStdString();
    // Holds only because the test started in the default folder, so "default" and "before" are the
    // same place.
    EXPECT_EQ(FontDatabase::getDataDirectory(), before);
    EXPECT_EQ(live.getCatalogFontCount(), 3000);
    // Work queued after the move may still use the shared library, so the queue is drained before
    // it is closed.
    controller->waitForMaintenance();
    live.close();
}

}  // namespace
}  // namespace Kernova::Test
