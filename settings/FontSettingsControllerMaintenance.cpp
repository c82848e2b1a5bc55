// FontSettingsController: library maintenance. Statistics of the database and
// caches, and the actions that compact, reset, move, snapshot and restore the
// library or clear its caches. Every action that touches database or cache
// files runs on one serial queue off the GUI thread, so a snapshot, restore,
// vacuum, reset and move never overlap; each reports back with a toast.
#include "settings/FontSettingsController.h"

#include "db/DatabaseSnapshots.h"
#include "db/FontDatabase.h"
#include "db/StorageMove.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "render/FontColorImageProvider.h"
#include "render/SpecimenDatabase.h"
#include "render/SpecimenWarmupWorker.h"
#include "activation/FontActivator.h"
#include "settings/GoogleCacheFiles.h"
#include "settings/FolderCatalogLink.h"
#include "library/organisation/CollectionStore.h"

#include <stdexcept>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QThreadPool>

#include <limits>
#include <malloc.h>

using Kernova::DatabaseSnapshots;
using Kernova::FontDatabase;

namespace {

// One statistics refresh at a time in the whole process; requests meanwhile
// are dropped.
std::atomic<bool> s_statsRefreshing{false};
// The same for the watched-folder list.
std::atomic<bool> s_foldersRefreshing{false};

// One set of figures, filled on the queue and handed to the GUI thread by value, so the two
// threads never share an instance. The initial values are what the views show before the first
// refresh, and the preview figures keep them when the specimen database is not in use.
struct DbStatsValues {
    QString dbPath;
    QString dbFileSize = QStringLiteral("0 KB");
    int dbTotalFonts = 0;
    int dbTotalReports = 0;
    QString dbJournalMode;
    QString dbHealthStatus;
    QString databaseDirectory;
    bool isCustomDatabaseLocation = false;
    QString diskSpecimenCacheSize = QStringLiteral("0 KB");
    int diskSpecimenCount = 0;
    QString googleFontsCacheSize = QStringLiteral("0 KB");
    int googleFontsCacheCount = 0;
};

// Narrows a 64-bit count to the int the properties use, without wrapping: -1 gives 0, and
// 3000000000 gives 2147483647.
int clampCount(std::int64_t n)
{
    if (n < 0)
        return 0;
    return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(n);
}

// A cancelled dialog returns an empty string, which the callers take as "do nothing".
QString folderDialog(const QString& title)
{
    return QFileDialog::getExistingDirectory(nullptr, title, QString(),
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

QString fileDialog(const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(nullptr, title, QString(), filter);
}

}  // namespace

// The maintenance part's state: what the actions reach, the serial queue, the
// actions in flight and the figures and texts the views show. The queue's
// tasks read only the seams (set before any task runs); everything else
// belongs to the GUI thread.
class FontSettingsController::Maintenance {
public:
    explicit Maintenance(SettingsServices services) : m_services(std::move(services))
    {
        // The single thread is what makes the queue serial and keeps tasks in the order they were
        // queued at equal priority. With a second one, a snapshot could run during a vacuum.
        m_queue.setMaxThreadCount(1);
        // A negative timeout keeps the thread alive between tasks instead of ending it when idle.
        m_queue.setExpiryTimeout(-1);
        // Fills in the default dialogs and clock, so pickFolder, pickFile and now can be called
        // without a check even if no seams are ever set.
        setSeams({});
    }
    ~Maintenance()
    {
        // Waits while the members still exist, because running tasks read the seams and services
        // through a pointer to this object.
        m_queue.waitForDone();
        // A refresh whose result can no longer arrive gives up the flag.
        if (m_refreshing)
            s_statsRefreshing = false;
        if (m_listingFolders)
            s_foldersRefreshing = false;
    }

    // --- what the actions reach (the queue's tasks read these) ---
    const MaintenanceSeams& seams() const { return m_seams; }
    // Empty dialogs and clock take the program's own.
    void setSeams(MaintenanceSeams seams)
    {
        if (!seams.pickFolder)
            seams.pickFolder = folderDialog;
        if (!seams.pickFile)
            seams.pickFile = fileDialog;
        if (!seams.now)
            seams.now = [] { return std::time(nullptr); };
        // Replaces the whole set: a field left empty by the caller does not keep its earlier
        // value.
        m_seams = std::move(seams);
    }
    // The replacement database from the seams goes first. Actions ask through this method each
    // time and so work on the same database as the statistics.
    FontDatabase& database() const { return m_seams.database ? *m_seams.database : m_services.database(); }
    SpecimenDatabase& specimens() const { return m_services.specimens(); }
    std::string snapshotFolder() const
    {
        // The class name is needed: a plain snapshotFolder() would find this method and call
        // itself.
        return (m_seams.snapshotFolder.isEmpty() ? FontSettingsController::snapshotFolder() : m_seams.snapshotFolder)
            .toStdString();
    }
    std::string googleCacheFolder() const
    {
        if (!m_seams.googleCacheFolder.isEmpty())
            return m_seams.googleCacheFolder.toStdString();
        // The default is built from the database's data directory at each call, not stored, so it
        // follows whatever folder the database reports at that moment.
        return database().dataDirectory() + "/GoogleFontsCache";
    }
    std::vector<std::string> watchedFolderPaths() const
    {
        // A seam replaces the stored list completely; the two are not merged.
        return m_seams.watchedFolderPaths ? m_seams.watchedFolderPaths()
                                         : m_services.organisation().getWatchedFolders();
    }

    // --- the serial queue ---
    void run(std::function<void()> task) { m_queue.start(std::move(task)); }
    void waitForDone() { m_queue.waitForDone(); }

    // --- actions queued or running, and what the strip says of them ---
    void begin(const QString& status)
    {
        // Actions are counted because several can wait in the queue at once. Called on the GUI
        // thread before the task is queued, and matched by one end() when its result has been
        // handled.
        ++m_pending;
        m_status = status;
    }
    void end()
    {
        // With two actions queued, the first end() brings the count from 2 to 1 and leaves the
        // text standing; the second brings it to 0 and clears it.
        if (--m_pending == 0)
            m_status.clear();
    }
    bool busy() const { return m_pending > 0; }
    QString status() const { return m_status; }
    // A running action's progress; false when none runs any more.
    bool showProgress(const QString& text)
    {
        // Progress arrives as a posted event. Text for an action that is no longer pending must
        // not appear in the strip, since no end() would follow to clear it.
        if (m_pending == 0)
            return false;
        m_status = text;
        return true;
    }

    // --- the statistics and the watched-folder list, one refresh of each at
    // a time in the process ---
    bool takeStatsRefresh()
    {
        // Taking the flag and testing it are one atomic step, so two controllers cannot both start
        // a refresh. The member set afterwards records that this object is the one to release it,
        // in statsArrived or in the destructor.
        if (s_statsRefreshing.exchange(true))
            return false;
        m_refreshing = true;
        return true;
    }
    void statsArrived(const DbStatsValues& stats)
    {
        // Released when the result reaches the GUI thread, not when the task ends, so a new
        // refresh cannot start while figures are still on their way.
        s_statsRefreshing = false;
        m_refreshing = false;
        m_stats = stats;
    }
    const DbStatsValues& stats() const { return m_stats; }
    bool takeFolderListing()
    {
        // Works like takeStatsRefresh but with its own flag, so a listing and a statistics refresh
        // do not block each other.
        if (s_foldersRefreshing.exchange(true))
            return false;
        m_listingFolders = true;
        return true;
    }
    void foldersListed(const QVariantList& folders)
    {
        s_foldersRefreshing = false;
        m_listingFolders = false;
        m_watchedFolders = folders;
    }
    // One map per watched folder (watchedFolderEntry).
    QVariantList watchedFolders() const { return m_watchedFolders; }

    // What the last storage move copied from.
    QString previousFolder() const { return m_previousFolder; }
    void setPreviousFolder(const QString& folder) { m_previousFolder = folder; }

    // --- the preview warm-up ---
    bool warming() const { return m_warming; }
    int warmCurrent() const { return m_warmCurrent; }
    int warmTotal() const { return m_warmTotal; }
    QString warmText() const { return m_warmText; }
    void warmupStarted(int total)
    {
        m_warming = true;
        m_warmCurrent = 0;
        m_warmTotal = total;
        m_warmText = QStringLiteral("Caching previews: 0 / %1...").arg(total);
    }
    // Whether the warm-up was not known to run before.
    bool warmupProgress(int current, int total)
    {
        // Progress can come in without a start having been seen, for instance when the worker was
        // already running as its signals were connected. The caller then has to announce the
        // running state too.
        const bool started = !m_warming;
        m_warming = true;
        m_warmCurrent = current;
        m_warmTotal = total;
        // Multiplied in 64 bits, since current * 100 would overflow an int from 21474837 on. For
        // 37 of 120 this is 3700 / 120 = 30 percent, cut off; a total of 0 gives 0 instead of a
        // division by zero.
        const qint64 percent = total > 0 ? static_cast<qint64>(current) * 100 / total : 0;
        m_warmText = QStringLiteral("Caching previews: %1 / %2 (%3%)").arg(current).arg(total).arg(percent);
        return started;
    }
    void warmupFinished(int total)
    {
        m_warming = false;
        // Current is set to the total so that a progress bar ends full even if the last step was
        // not reported.
        m_warmCurrent = total;
        m_warmTotal = total;
        m_warmText = QStringLiteral("Pre-warmed %1 previews.").arg(total);
    }

private:
    QThreadPool m_queue;
    SettingsServices m_services;
    MaintenanceSeams m_seams;
    // Empty until a storage move has succeeded in this session.
    QString m_previousFolder;
    // A plain int is enough: begin, end and showProgress run on the GUI thread, and the queue's
    // tasks do not touch it.
    int m_pending = 0;
    bool m_refreshing = false;      // this object holds the statistics flag
    bool m_listingFolders = false;  // this object holds the folder-list flag
    QString m_status;
    DbStatsValues m_stats;
    QVariantList m_watchedFolders;
    bool m_warming = false;
    int m_warmCurrent = 0;
    int m_warmTotal = 0;
    QString m_warmText;
};

FontSettingsController::Maintenance& FontSettingsController::maintenance() const
{
    // Created on first use, with a copy of the services. The creation is not guarded by a lock, so
    // the first call belongs on the GUI thread; runMaintenance and the reload methods call this
    // before they queue their task.
    if (!m_maintenance)
        m_maintenance = std::make_shared<Maintenance>(m_services);
    return *m_maintenance;
}

void FontSettingsController::setMaintenanceSeams(MaintenanceSeams seams)
{
    maintenance().setSeams(std::move(seams));
}

void FontSettingsController::waitForMaintenance()
{
    // Waits for the tasks only. Their results are posted events, so the figures, toasts and busy
    // state change once the event loop has run.
    maintenance().waitForDone();
}

// These getters return what the last finished refresh or action left behind and do not query the
// database, so views can bind to them without waiting. New values need reloadDbStats,
// reloadFolders or an action, each of which signals when its result has arrived.
QString FontSettingsController::dbPath() const { return maintenance().stats().dbPath; }
QString FontSettingsController::dbFileSize() const { return maintenance().stats().dbFileSize; }
int FontSettingsController::dbTotalFonts() const { return maintenance().stats().dbTotalFonts; }
int FontSettingsController::dbTotalReports() const { return maintenance().stats().dbTotalReports; }
QString FontSettingsController::dbJournalMode() const { return maintenance().stats().dbJournalMode; }
QString FontSettingsController::dbHealthStatus() const { return maintenance().stats().dbHealthStatus; }
QString FontSettingsController::databaseDirectory() const { return maintenance().stats().databaseDirectory; }
QString FontSettingsController::previousStorageFolder() const { return maintenance().previousFolder(); }
bool FontSettingsController::isCustomDatabaseLocation() const { return maintenance().stats().isCustomDatabaseLocation; }
QString FontSettingsController::diskSpecimenCacheSize() const { return maintenance().stats().diskSpecimenCacheSize; }
int FontSettingsController::diskSpecimenCount() const { return maintenance().stats().diskSpecimenCount; }
QString FontSettingsController::googleFontsCacheSize() const { return maintenance().stats().googleFontsCacheSize; }
int FontSettingsController::googleFontsCacheCount() const { return maintenance().stats().googleFontsCacheCount; }
bool FontSettingsController::maintenanceBusy() const { return maintenance().busy(); }
QString FontSettingsController::maintenanceStatusText() const { return maintenance().status(); }
QVariantList FontSettingsController::watchedFolders() const { return maintenance().watchedFolders(); }

QString FontSettingsController::formatSize(qint64 bytes)
{
    if (bytes < 0)
        bytes = 0;
    // Up to and including one megabyte the size is given in whole kilobytes, cut off: 1023 bytes
    // give "0 KB" and 1048576 bytes give "1024 KB". Above that it has one decimal, so 1572864
    // bytes give "1.5 MB".
    if (bytes <= 1048576)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / 1048576.0, 0, 'f', 1);
}

QString FontSettingsController::snapshotFolder()
{
    // Based on the default data directory, not the current one, so snapshots stay in one place
    // when the library is moved.
    return QString::fromStdString((Kernova::Platform::defaultDataDirectory() / "Backups").string());
}

// --- the queue --------------------------------------------------------------

void FontSettingsController::runMaintenance(const QString& status,
                                            std::function<std::function<void()>(Maintenance&)> work)
{
    // Actions come in two halves. The work runs on the queue and may block; the function it
    // returns runs later on the GUI thread, where it may show toasts, emit signals and start
    // reloads. What the second half needs must be captured by value, because the first half's
    // locals are gone by then.
    Maintenance& m = maintenance();
    m.begin(status);
    emit maintenanceChanged();
    // The queue is drained before the controller's members go, so the task
    // may post to the controller for as long as it runs; a result that
    // arrives after the controller is gone is dropped with its events.
    m.run([this, mp = &m, status, work = std::move(work)] {
        std::function<void()> done;
        try {
            done = work(*mp);
        } catch (const std::exception& e) {
            // An exception must not leave the pool thread, as that would end the program. It
            // becomes the action's result instead: a step that throws yields a toast made of its
            // status text, " failed: " and the reason. The reason is copied here since e does not
            // outlive the handler.
            const QString why = QString::fromUtf8(e.what());
            logError("Maintenance step failed: " + status.toStdString() + ": " + e.what());
            done = [this, status, why] { triggerToast(status + QStringLiteral(" failed: ") + why); };
        }
        // Posted after a failure too, so that each begin() gets its end() and the busy state
        // cannot stick.
        QMetaObject::invokeMethod(
            this,
            [this, done = std::move(done)] {
                // Work with nothing to report may return an empty function.
                if (done)
                    done();
                // Ended after the result was handled, so the action still counts as busy while its
                // closing steps run.
                maintenance().end();
                emit maintenanceChanged();
            },
            Qt::QueuedConnection);
    });
}

// --- statistics --------------------------------------------------------------

void FontSettingsController::reloadDbStats()
{
    Maintenance& m = maintenance();
    // The flag must be taken before queueing; once the task is queued, its posted result gives it
    // back.
    if (!m.takeStatsRefresh())
        return;
    // On the same queue as the actions, so the figures are never read in the middle of a vacuum,
    // reset or move. Actions call this from their second half and thereby get the state after
    // their work.
    m.run([this, mp = &m] {
        DbStatsValues v;
        FontDatabase& db = mp->database();
        const Kernova::DatabaseStats s = db.getStorageStats(false);
        v.dbPath = QString::fromStdString(s.dbPath);
        v.dbFileSize = formatSize(s.sizeBytes);
        v.dbTotalFonts = clampCount(s.totalFonts);
        v.dbTotalReports = clampCount(s.totalReports);
        // An empty journal mode is shown as WAL.
        v.dbJournalMode = s.journalMode.empty() ? QStringLiteral("WAL") : QString::fromStdString(s.journalMode);
        v.dbHealthStatus = s.healthy ? QStringLiteral("Healthy (Integrity Passed)") : QStringLiteral("Degraded");
        v.databaseDirectory = QString::fromStdString(db.dataDirectory());
        // The custom location is a setting of the program's own database and says nothing about a
        // replacement from the seams, which is reported as not custom.
        v.isCustomDatabaseLocation = mp->seams().database ? false : FontDatabase::isCustomDataDirectory();
        if (mp->seams().useSpecimenDatabase) {
            auto& specimens = mp->specimens();
            v.diskSpecimenCacheSize = formatSize(specimens.totalBytes());
            // Counts pass through clampCount because the properties are ints.
            v.diskSpecimenCount = clampCount(specimens.count());
        }
        const auto google = Kernova::Settings::measureCacheFolder(mp->googleCacheFolder());
        v.googleFontsCacheSize = formatSize(google.bytes);
        v.googleFontsCacheCount = clampCount(google.files);
        QMetaObject::invokeMethod(
            this,
            [this, v] {
                maintenance().statsArrived(v);
                emit dbStatsChanged();
            },
            Qt::QueuedConnection);
    });
}

void FontSettingsController::refreshDatabaseStats()
{
    reloadDbStats();
    triggerToast(QStringLiteral("Database statistics refreshed successfully"));
}

// --- actions -------------------------------------------------------------------

void FontSettingsController::checkpointWal()
{
    runMaintenance(QStringLiteral("Synchronizing library index..."), [this](Maintenance& m) {
        m.database().checkpointWal(true);
        // The specimen database is a separate store and needs its own checkpoint. Throwing hands
        // the message to runMaintenance, which shows the toast; the reload below is then skipped.
        if (m.seams().useSpecimenDatabase && !m.specimens().checkpoint(true))
            throw std::runtime_error("the preview cache could not be synchronized");
        return std::function<void()>([this] {
            reloadDbStats();
            triggerToast(QStringLiteral("Library index synchronized."));
        });
    });
}

// One start and one outcome: the index is synchronized and the storage
// compacted in one step, so the first toast is not taken for the result.
void FontSettingsController::optimizeLibrary()
{
    triggerToast(QStringLiteral("Optimizing library..."));
    runMaintenance(QStringLiteral("Optimizing library..."), [this](Maintenance& m) {
        // The log is folded in before the vacuum, so the storage is compacted with the pending
        // changes already in it.
        m.database().checkpointWal(true);
        std::string error;
        bool ok = m.database().vacuumDatabase(error);
        // Reached only if the vacuum succeeded, so its error text is never overwritten. A failed
        // preview checkpoint makes the whole action fail, although the library itself has been
        // compacted by then.
        if (ok && m.seams().useSpecimenDatabase && !m.specimens().checkpoint(true)) {
            ok = false;
            error = "the preview cache could not be synchronized";
        }
        return std::function<void()>([this, ok, error] {
            reloadDbStats();
            triggerToast(ok ? QStringLiteral("Library optimized: index synchronized and storage compacted.")
                            : QStringLiteral("Library optimization failed: ") + QString::fromStdString(error));
        });
    });
}

void FontSettingsController::vacuumDatabase()
{
    triggerToast(QStringLiteral("Optimizing library storage..."));
    runMaintenance(QStringLiteral("Optimizing library storage..."), [this](Maintenance& m) {
        std::string error;
        // The outcome travels in ok and error, not as an exception, so the statistics are reloaded
        // after a failure as well.
        const bool ok = m.database().vacuumDatabase(error);
        return std::function<void()>([this, ok, error] {
            reloadDbStats();
            triggerToast(ok ? QStringLiteral("Library storage optimized successfully.")
                            : QStringLiteral("Storage optimization failed: ") + QString::fromStdString(error));
        });
    });
}

// The view asks first and names what is lost; here the library is only reset
// once a snapshot of it has been written.
void FontSettingsController::resetDatabase()
{
    runMaintenance(QStringLiteral("Resetting library..."), [this](Maintenance& m) {
        // Built inside the task for this one action, from the database and folder the seams name
        // now.
        DatabaseSnapshots snapshots(m.database(), m.snapshotFolder());
        std::filesystem::path written;
        std::string error;
        // The guard of the whole action: without a written snapshot the task returns here and the
        // library is left untouched.
        if (!snapshots.create(m.seams().now(), written, error)) {
            logError("Reset refused: no snapshot could be taken: " + error);
            return std::function<void()>([this, error] {
                triggerToast(QStringLiteral("Reset failed: no snapshot of the library could be taken first (") +
                             QString::fromStdString(error) + QStringLiteral(")"));
            });
        }
        // Runs directly after the snapshot in the same task, so no other queued action can change
        // the library between the two.
        const bool ok = m.database().resetDatabase(error);
        const QString name = QString::fromStdString(written.filename().string());
        return std::function<void()>([this, ok, error, name] {
            // After a failed reset neither the lists are reloaded nor databaseReset is sent, so
            // listeners do not drop what they show.
            if (!ok) {
                triggerToast(QStringLiteral("Reset failed: ") + QString::fromStdString(error));
                return;
            }
            reloadDbStats();
            reloadFolders();
            emit databaseReset();
            triggerToast(QStringLiteral("Database reset to factory defaults (snapshot kept: %1)").arg(name));
        });
    });
}

namespace {

QString megabytes(std::uint64_t bytes)
{
    // Half a megabyte is added so that the division rounds to the nearest: 1572864 bytes (1.5 MB)
    // become 2, and 1572863 become 1. The fixed English locale groups the digits with commas,
    // whatever the system language.
    return QLocale(QLocale::English).toString(static_cast<qulonglong>((bytes + 524288) / 1048576));
}

}  // namespace

void FontSettingsController::moveStorage(const QString& target, bool toDefault)
{
    const QString label = toDefault ? QStringLiteral("Moving library to the default folder...")
                                    : QStringLiteral("Moving library to %1...").arg(target);
    // Read before the move is queued, because afterwards the same call returns the new folder. The
    // closing toast names it as the place of the remaining copy.
    const QString from = QString::fromStdString(FontDatabase::getDataDirectory());
    runMaintenance(label, [this, target, toDefault, from](Maintenance& m) {
        std::string error;
        const std::string folder = target.toStdString();
        // Progress: the bytes copied so far, posted to the strip whenever
        // the whole megabytes change.
        std::uint64_t shown = std::numeric_limits<std::uint64_t>::max();
        // Runs on the queue's thread during the copy, so it may only post to the GUI. The
        // reference to shown holds because that variable lives in the task for as long as the copy
        // runs. Its start value is one no megabyte count can reach, so the first call is reported
        // even at 0 MB.
        const auto progress = [this, &shown](std::uint64_t copied, std::uint64_t total) {
            // The same rounding as in megabytes(), so an update is posted exactly when the number
            // in the text would differ. Without this filter each copied block could put an event
            // in the GUI's queue.
            const std::uint64_t mb = (copied + 524288) / 1048576;
            if (mb == shown)
                return;
            shown = mb;
            const QString text =
                QStringLiteral("Moving library: %1 of %2 MB").arg(megabytes(copied), megabytes(total));
            QMetaObject::invokeMethod(
                this,
                [this, text] {
                    if (maintenance().showProgress(text))
                        emit maintenanceChanged();
                },
                Qt::QueuedConnection);
        };
        bool ok = Kernova::moveStorageLocation(m.database(), folder, error, progress);
        // The move only counts when the program now reads the new folder:
        // a location file that could not be written leaves it on the old one.
        std::error_code ec;
        // equivalent compares the folders themselves, not their spelling, so a link or a different
        // notation of the same folder still counts. With the error code it does not throw; a
        // folder that cannot be examined gives false and is treated as not moved.
        if (ok && !std::filesystem::equivalent(FontDatabase::getDataDirectory(), folder, ec)) {
            ok = false;
            error = "the new location could not be recorded; the library stays where it was.";
            logError("Storage move: " + error);
        }
        if (ok && m.seams().useSpecimenDatabase) {
            auto& specimens = m.specimens();
            // Closed and opened again only once the move is confirmed; after a failed move the
            // preview store simply stays open as it was.
            specimens.shutdown();
            specimens.initialize();
        }
        return std::function<void()>([this, ok, error, target, toDefault, from] {
            if (ok) {
                // The move copies: the old files stay until the user removes them.
                maintenance().setPreviousFolder(from);
                emit maintenanceChanged();
                reloadDbStats();
                reloadFolders();
                triggerToast((toDefault ? QStringLiteral("Database storage reset to default data folder.")
                                        : QStringLiteral("Database storage moved to: ") + target + QLatin1Char('.')) +
                             QStringLiteral(" The previous copy stays in ") + from +
                             QStringLiteral(" until you remove it."));
            } else {
                triggerToast((toDefault ? QStringLiteral("Failed to reset database directory: ")
                                        : QStringLiteral("Could not move database: ")) +
                             QString::fromStdString(error));
            }
        });
    });
}

void FontSettingsController::pickCustomDatabaseDirectory()
{
    // The dialog blocks here on the GUI thread, before anything is queued, so a cancelled choice
    // leaves no trace in the busy state.
    const QString folder = maintenance().seams().pickFolder(QStringLiteral("Select Custom Database Storage Folder"));
    if (folder.isEmpty())
        return;
    // cleanPath removes doubled and trailing separators, so the label and the toast show a tidy
    // folder name.
    moveStorage(QDir::cleanPath(folder), false);
}

void FontSettingsController::resetDatabaseDirectoryToDefault()
{
    // A return to the default is an ordinary move: the files are copied there and the previous
    // copy remains. The flag changes only the wording.
    moveStorage(QString::fromStdString(FontDatabase::getDefaultDataDirectory()), true);
}

void FontSettingsController::clearDiskSpecimenCache()
{
    // The pictures in memory go first, so that views do not keep being served from them after the
    // stored ones are gone.
    if (m_imageProvider)
        m_imageProvider->clearAllCaches();
    triggerToast(QStringLiteral("Clearing preview cache..."));
    runMaintenance(QStringLiteral("Clearing preview cache..."), [this](Maintenance& m) {
        // Without the specimen database there is nothing stored to empty, and the action counts as
        // done.
        if (m.seams().useSpecimenDatabase && !m.specimens().clearCache())
            throw std::runtime_error("the preview cache could not be emptied");
        return std::function<void()>([this] {
            reloadDbStats();
            triggerToast(QStringLiteral("Preview cache cleared successfully."));
        });
    });
}

void FontSettingsController::clearGoogleFontsCache()
{
    triggerToast(QStringLiteral("Clearing cloud fonts cache..."));
    runMaintenance(QStringLiteral("Clearing cloud fonts cache..."), [this](Maintenance& m) {
        // Returns how many files were removed, which the toast reports; the sizes on show come
        // from the reload that follows.
        const std::int64_t removed = Kernova::Settings::clearCacheFolder(m.googleCacheFolder());
        return std::function<void()>([this, removed] {
            reloadDbStats();
            triggerToast(QStringLiteral("Cleared cloud fonts cache: %1 files removed.").arg(removed));
        });
    });
}

// --- snapshots -------------------------------------------------------------------

void FontSettingsController::createSnapshotBackup()
{
    triggerToast(QStringLiteral("Creating library backup..."));
    runMaintenance(QStringLiteral("Creating library backup..."), [this](Maintenance& m) {
        DatabaseSnapshots snapshots(m.database(), m.snapshotFolder());
        std::filesystem::path written;
        std::string error;
        // The time comes from the clock in the seams, so a replaced clock also governs the
        // snapshots.
        const bool ok = snapshots.create(m.seams().now(), written, error);
        // Only the file name goes into the toast; on failure it is not used and the error text
        // takes its place.
        const QString name = QString::fromStdString(written.filename().string());
        return std::function<void()>([this, ok, error, name] {
            reloadDbStats();
            triggerToast(ok ? QStringLiteral("Library backup created: ") + name
                            : QStringLiteral("Backup creation failed: ") + QString::fromStdString(error));
        });
    });
}

void FontSettingsController::restoreSnapshotBackup()
{
    const QString chosen = maintenance().seams().pickFile(
        QStringLiteral("Select Database Snapshot to Restore"),
        QStringLiteral("Kernova Database (*.db);;All Files (*)"));
    if (chosen.isEmpty())
        return;
    triggerToast(QStringLiteral("Restoring library from backup..."));
    runMaintenance(QStringLiteral("Restoring library from backup..."), [this, chosen](Maintenance& m) {
        DatabaseSnapshots snapshots(m.database(), m.snapshotFolder());
        std::filesystem::path safety;
        std::string error;
        // Runs on the serial queue, so no checkpoint, vacuum or move from here has the database in
        // use at the same time.
        const bool ok = snapshots.restore(chosen.toStdString(), m.seams().now(), safety, error);
        return std::function<void()>([this, ok, error] {
            // Reloaded after a failure too, so the views show what the database holds now.
            // libraryRestored is sent only on success.
            reloadDbStats();
            reloadFolders();
            if (ok) {
                emit libraryRestored();
                triggerToast(QStringLiteral("Library restored successfully!"));
            } else {
                triggerToast(QStringLiteral("Restore failed: ") + QString::fromStdString(error));
            }
        });
    });
}

// --- preview warm-up ---------------------------------------------------------------

bool FontSettingsController::isWarmingUp() const { return maintenance().warming(); }
int FontSettingsController::warmupCurrent() const { return maintenance().warmCurrent(); }
int FontSettingsController::warmupTotal() const { return maintenance().warmTotal(); }
QString FontSettingsController::warmupStatusText() const { return maintenance().warmText(); }

void FontSettingsController::connectWarmupWorker()
{
    if (!m_warmupWorker)
        return;
    // Queued connections bring the worker's signals to the controller's thread, where the warm-up
    // state may be changed without a lock. They are not marked unique, so calling this twice for
    // one worker would run each handler twice.
    connect(m_warmupWorker, &Kernova::SpecimenWarmupWorker::warmupStarted, this,
            &FontSettingsController::onWarmupStarted, Qt::QueuedConnection);
    connect(m_warmupWorker, &Kernova::SpecimenWarmupWorker::warmupProgress, this,
            &FontSettingsController::onWarmupProgress, Qt::QueuedConnection);
    connect(m_warmupWorker, &Kernova::SpecimenWarmupWorker::warmupFinished, this,
            &FontSettingsController::onWarmupFinished, Qt::QueuedConnection);
}

void FontSettingsController::onWarmupStarted(int total)
{
    maintenance().warmupStarted(total);
    emit isWarmingUpChanged();
    emit warmupProgressChanged();
}

void FontSettingsController::onWarmupProgress(int current, int total)
{
    // The running state is announced only when this progress report is the first sign of it;
    // otherwise each step would make the views re-evaluate it for nothing.
    if (maintenance().warmupProgress(current, total))
        emit isWarmingUpChanged();
    emit warmupProgressChanged();
}

void FontSettingsController::onWarmupFinished(int total)
{
    maintenance().warmupFinished(total);
    emit isWarmingUpChanged();
    emit warmupProgressChanged();
    // The warm-up may have added previews to the disk cache, so its size and count are read again.
    reloadDbStats();
}

// --- memory and temporary fonts ------------------------------------------------------

void FontSettingsController::clearMemoryCache()
{
    // Frees the pictures held in memory only; the stored previews are the task of
    // clearDiskSpecimenCache. It precedes the trim, which can return only what has been freed.
    if (m_imageProvider)
        m_imageProvider->clearAllCaches();
    // Hands freed heap pages back to the system.
    malloc_trim(0);
    triggerToast(QStringLiteral("Cleared in-memory specimen raster cache and temporary buffers"));
}

void FontSettingsController::purgeTemporaryFonts()
{
    runMaintenance(QStringLiteral("Removing temporary session fonts..."), [this](Maintenance&) {
        int removed = 0;
        // A false result can still come with some fonts removed, so it is logged and the toast
        // gives the number that were.
        const bool ok = m_services.activator().cleanupTemporarySessionFonts(removed);
        if (!ok)
            logWarn("Some temporary session fonts could not be removed.");
        return std::function<void()>([this, removed] {
            triggerToast(QStringLiteral("Cleaned up %1 temporary session font(s)").arg(removed));
        });
    });
}

// --- watched folders -------------------------------------------------------------------

QVariantMap FontSettingsController::watchedFolderEntry(const QString& path, std::int64_t storedCount, bool autoSync)
{
    // The cleaned path serves only to find the name: "/fonts/Serif/" ends in a separator and would
    // have an empty file name, while the cleaned form gives "Serif". The entry keeps the path as
    // stored, so that it still matches when the view passes it back to removeFolder.
    const QString cleaned = QDir::cleanPath(path);
    // Empty for the root folder, which has no last part; the entry then uses the path itself as
    // its name.
    const QString last = QFileInfo(cleaned).fileName();
    return QVariantMap{
        {QStringLiteral("path"), path},
        {QStringLiteral("name"), last.isEmpty() ? path : last},
        {QStringLiteral("count"), clampCount(storedCount)},
        {QStringLiteral("autoSync"), autoSync},
    };
}

void FontSettingsController::reloadFolders()
{
    Maintenance& m = maintenance();
    if (!m.takeFolderListing())
        return;
    // Read here and passed by value, because the setting belongs to the GUI thread and the task
    // must not reach for it.
    const bool autoSync = autoSyncFolders();
    m.run([this, mp = &m, autoSync] {
        const std::vector<std::string> paths = mp->watchedFolderPaths();
        QVariantList list;
        // The counts need one query per folder, which is why the list is built on the queue and
        // handed over whole.
        for (const auto& path : paths)
            list.append(watchedFolderEntry(QString::fromStdString(path),
                                           mp->database().getFontCountForFolder(path, false), autoSync));
        QMetaObject::invokeMethod(
            this,
            [this, list] {
                maintenance().foldersListed(list);
                emit watchedFoldersChanged();
            },
            Qt::QueuedConnection);
    });
}

void FontSettingsController::pickAndAddFolder()
{
    const QString folder = maintenance().seams().pickFolder(QStringLiteral("Select Folder to Watch & Sync"));
    // Covers the cancelled dialog and a name of blanks only; otherwise the folder is registered
    // exactly as returned, untrimmed.
    if (folder.trimmed().isEmpty())
        return;
    // With a catalogue link the folder is registered through it; without one it is only entered in
    // the stored list.
    if (m_folderLink)
        m_folderLink->addWatchedFolder(folder);
    else
        m_services.organisation().addWatchedFolder(folder.toStdString());
    reloadFolders();
    triggerToast(QStringLiteral("Added watched folder: ") + folder);
}

void FontSettingsController::removeFolder(const QString& path)
{
    if (m_folderLink) {
        // The catalogue reports the removal with its own toast.
        m_folderLink->removeWatchedFolder(path);
        // Both reloads are needed: the folder leaves the list, and the font totals can change with
        // it.
        reloadFolders();
        reloadDbStats();
        return;
    }
    // Without the link both halves are done here: the folder leaves the stored list, then its
    // fonts leave the database. If the second fails it is logged, and the reloads below show what
    // is really left.
    m_services.organisation().removeWatchedFolder(path.toStdString());
    if (!maintenance().database().removePathsStartingWith(path.toStdString()))
        logError("Settings: could not remove the fonts of the watched folder " + path.toStdString());
    reloadFolders();
    reloadDbStats();
    triggerToast(QStringLiteral("Removed watched folder: ") + path);
}

void FontSettingsController::rescanFolder(const QString& path)
{
    triggerToast(QStringLiteral("Rescanning folder: ") + path);
    // Registering a folder that is already watched rescans it.
    if (m_folderLink)
        m_folderLink->addWatchedFolder(path);
    // The list is reloaded for its font counts; the folder itself was watched before and stays so.
    reloadFolders();
    reloadDbStats();
}

void FontSettingsController::rescanAllFolders()
{
    triggerToast(QStringLiteral("Initiating full catalog scan across all watched folders..."));
    // One call covers the whole library, so the folders are not registered again one by one as in
    // rescanFolder.
    if (m_folderLink)
        m_folderLink->rescanLibrary();
    reloadFolders();
    reloadDbStats();
}
