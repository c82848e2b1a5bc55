/*
 * Runs the deep font health scan and keeps its outcome: the score, the corruption and duplicate
 * lists, the audit reports and the state saved between sessions. A scan starts in startDeepScan(),
 * does its work in runScanBody() on its own thread and ends in completeScan(), which a queued call
 * brings back to the controller's thread to swap in the lists, rescore and save. Restoring the
 * saved state has the same shape: a pool thread reads the file and a queued call applies it. The
 * score is derived from the lists and the scanned total, so these must be set before
 * recomputeHealthScore() runs. The library link may be replaced while a scan is running, so it is
 * fetched through library() and its mutex.
 */
#include "doctor/FontDoctorController.h"

#include "activation/FontActivator.h"
#include "db/CachedFontEntry.h"
#include "db/FontCache.h"
#include "db/FontDatabase.h"
#include "doctor/DoctorNotices.h"
#include "doctor/DoctorPaths.h"
#include "doctor/DoctorRecords.h"
#include "doctor/DoctorReports.h"
#include "fontfile/CollectionFaceParser.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/FontInfo.h"
#include "library/DirectoryWatcher.h"
#include "library/FileStamp.h"
#include "library/WindowsFontProtection.h"
#include "platform/AtomicFile.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "render/LayoutRasterizer.h"
#include "render/SpecimenDatabase.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <system_error>

using namespace Kernova;

namespace Kernova {

// Binds each service to the program's real stores. Nothing here calls the database, cache,
// specimen, watcher or protection accessors directly: the lambdas keep the accessors and call them
// when a service is used, because those stores may not be open yet.
DoctorServices DoctorServices::platformDefaults(const DoctorStores& stores)
{
    // A copy, so the lambdas below own their accessor and do not refer to `stores`, which may be
    // gone by the time they run.
    const std::function<FontDatabase&()> database = stores.database;
    DoctorServices services;
    services.library = std::make_shared<DataFolderDoctorLink>(Platform::defaultDataDirectory());
    services.catalogueRows = [database](std::vector<DbFontRecord>& rows) {
        return database().getFastCatalogSummary(-1, 0, rows);
    };
    services.writeClassifications = [database](const std::vector<ClassificationUpdate>& updates) {
        if (!database().updateFontClassificationBatch(updates))
            logWarn("Font doctor: the classifications handed to kept copies were not written.");
    };
    // The accessor is called on each query, so the protection list is not touched before the first
    // font is checked.
    services.isProtectedFont = [protection = stores.protection](const std::string& family, const std::string& path) {
        return protection().isProtected(family, path);
    };
    services.readVersion = [](const std::string& path) {
        FontInfo info;
        return parseFontFile(path, info) ? info.version : std::string();
    };
    // When no data directory can be had, stateFile stays empty; loading then resets the figures
    // and saving does nothing.
    const std::filesystem::path data = Platform::ensureDefaultDataDirectory();
    if (!data.empty())
        services.stateFile = data / "doctor_state.json";
    services.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    services.reveal = Platform::FileManagerReveal::desktop();
    services.pauseWatcher = [watcher = stores.watcher] { watcher().pause(); };
    services.resumeWatcher = [watcher = stores.watcher] { watcher().resume(); };
    // `rasterizer` is a reference member, so this takes the address of the rasteriser itself and
    // not of a field in `stores`; the pointer stays good after `stores` is gone.
    services.clearFaceCache = [rasterizer = &stores.rasterizer] { rasterizer->clearCache(); };
    services.activator = &stores.activator;
    services.removal = FontRemovalServices::platformDefaults(stores.activator, stores.database, stores.cache,
                                                             stores.families);
    // Shares the removal's own callback, so a file that is isolated and one sent to the Trash are
    // forgotten the same way. It must follow the assignment of `removal`, or an empty function
    // would be copied.
    services.forgetCatalogued = services.removal.forgetCatalogued;
    // Captures a copy of clearFaceCache, which therefore has to be assigned above. The engine
    // receives it as a callback, so cached faces can be dropped as part of the repair.
    services.repair = [release = services.clearFaceCache](const std::string& path) {
        return FontDoctorEngine::repairFont(path, true, release);
    };
    services.admitRestored = [database](const std::string& path) {
        // What discovery does with a file it meets: every face read, and the
        // file stored only when it has one.
        const std::optional<FileStamp> stamp = regularFileStamp(path);
        // Stays empty when the path has no stamp, as for a missing file, so such a path ends in
        // the `return false` below.
        std::vector<FontInfo> faces;
        try {
            if (stamp)
                parseFontFaces(path, FontInfo{}, faces);
        } catch (...) {
            // Faces gathered before the exception are dropped too, so a collection that was only
            // partly read is not stored.
            faces.clear();
        }
        if (faces.empty())
            return false;
        // One entry per face, all with the same file stamp: a collection with four faces gives
        // four entries of equal time and size. Faces are only parsed when there is a stamp, so
        // `stamp` holds a value here.
        std::vector<CachedFontEntry> entries;
        for (FontInfo& info : faces)
            entries.push_back(CachedFontEntry{std::move(info), stamp->lastWriteTime, stamp->fileSize});
        return database().putBatch(entries);
    };
    // The three stores are cleared independently. A failure in the database or the previews is
    // logged and the rest still runs, since the files have already been archived and a stale row
    // is the lesser harm.
    services.forgetArchived = [database, specimens = stores.specimens,
                               cache = stores.cache](const std::vector<std::string>& paths) {
        if (!database().removePaths(paths))
            logWarn("Font doctor: the library still lists archived fonts until its next scan.");
        if (!specimens().removeForFile(paths))
            logWarn("Archived fonts keep stale previews until the preview cache is cleared.");
        FontCache& metadata = cache();
        for (const std::string& path : paths)
            metadata.remove(path);
        // Saved once after the loop, not once per path.
        metadata.save();
    };
    return services;
}

}  // namespace Kernova

FontDoctorController::FontDoctorController(DoctorServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    logInfo("FontDoctorController: Initialized with background heal worker.");
    // Started in the body, when all members are constructed, because the loop uses the heal mutex,
    // queue and condition at once.
    m_healWorker = std::thread([this] { healWorkerLoop(); });
    // `this` is the timer's context object, so a controller destroyed before the delay has passed
    // does not get the call. The default delay is 8000 ms.
    QTimer::singleShot(m_services.populationDelayMs, this, [this] { populateInitialVaultAndReports(); });
}

FontDoctorController::~FontDoctorController()
{
    // All stop flags are raised before the first join, so the threads wind down side by side
    // instead of one after the other.
    m_scanCancelRequested = true;
    m_dedupCancelRequested = true;
    m_groupCancel = true;  // a one-cluster job stops at its next file; what it moved stays recorded
    m_healCancelRequested = true;
    {
        // Set under the mutex so that the heal worker cannot test the flag, miss the notification
        // and then go to sleep for good.
        std::lock_guard lock(m_healMutex);
        m_healStopRequested = true;
    }
    m_healCondition.notify_all();
    if (m_services.resumeWatcher)
        m_services.resumeWatcher();
    if (m_healWorker.joinable())
        m_healWorker.join();
    if (m_scanThread.joinable())
        m_scanThread.join();
    if (m_dedupThread.joinable())
        m_dedupThread.join();
    if (m_groupThread.joinable())
        m_groupThread.join();
    // A state read still on the pool posts to this object; wait for it so
    // it never outlives the controller.
    m_stateLoad.waitForFinished();
}

void FontDoctorController::setLibraryLink(std::shared_ptr<DoctorLibraryLink> link)
{
    // A null link is ignored and the current one stays.
    if (!link)
        return;
    {
        std::lock_guard lock(m_libraryMutex);
        m_services.library = std::move(link);
    }
    // Emitted after the lock is released: a directly connected receiver that reads
    // duplicatesDirectory() takes the same non-recursive mutex through library() and would
    // deadlock.
    emit duplicatesDirectoryChanged();
}

void FontDoctorController::setCatalogueCallbacks(std::function<void(const std::vector<std::string>&)> removed,
                                                 std::function<void()> recountUnclassified,
                                                 std::function<void(const std::vector<std::string>&)> added)
{
    // Each call replaces all three callbacks; a call that leaves out `added` clears the one set
    // before.
    m_services.catalogueRemoved = std::move(removed);
    m_services.refreshUnclassifiedCount = std::move(recountUnclassified);
    m_services.catalogueAdded = std::move(added);
}

std::shared_ptr<DoctorLibraryLink> FontDoctorController::library() const
{
    // Returns a shared copy, so the caller's link stays alive even if setLibraryLink() swaps it a
    // moment later.
    std::lock_guard lock(m_libraryMutex);
    return m_services.library;
}

QString FontDoctorController::duplicatesDirectory() const
{
    const auto link = library();
    return link ? QDir::toNativeSeparators(QString::fromStdString(link->duplicatesLocation())) : QString();
}

// --- state -----------------------------------------------------------------

QString FontDoctorController::doctorStatePath() const
{
    return QString::fromStdString(m_services.stateFile.string());
}

void FontDoctorController::populateInitialVaultAndReports()
{
    logInfo("FontDoctorController: Populating initial vault and reports in background...");
    // The vault and report lists are refreshed before this function returns; the saved state
    // arrives later, once its read is done and the event loop delivers it.
    refreshQuarantineVault();
    refreshReports();
    loadStateFromDiskAsync();
    logInfo("FontDoctorController: Initial vault and reports populated.");
}

void FontDoctorController::loadStateFromDiskAsync()
{
    if (m_services.stateFile.empty()) {
        resetHealthState();
        return;
    }
    if (m_stateLoad.isRunning())
        return;  // the read under way delivers the same file
    // Copied so the pool thread works on its own path and does not read m_services.
    const std::filesystem::path file = m_services.stateFile;
    m_stateLoad = QtConcurrent::run([this, file] {
        std::optional<DoctorState> state = readDoctorState(file);
        // The pool thread only reads the file. The members are changed in this queued call, which
        // Qt discards if the controller is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, state = std::move(state)] {
                if (state)
                    applyRestoredState(*state);
                else
                    resetHealthState();
            },
            Qt::QueuedConnection);
    });
}

void FontDoctorController::applyRestoredState(const DoctorState& state)
{
    m_lastCheckedText = state.lastCheckedText;
    m_overallHealthScore = state.overallHealthScore;
    m_totalScannedFonts = state.totalScannedFonts;
    m_healthyCount = state.healthyCount;
    m_corruptCount = state.corruptCount;
    m_duplicateCount = state.duplicateCount;
    m_corruptions = state.corruptions;
    m_duplicates = state.duplicates;
    // Replaces the restored score, healthy count and list counts with ones derived from the
    // restored lists, so a state file whose figures disagree with its lists cannot show the two
    // side by side.
    recomputeHealthScore();
    emit lastCheckedTextChanged();
    emit corruptionsChanged();
    emit duplicatesChanged();
    emit statsChanged();
    emit overallHealthScoreChanged();
    logInfo(QStringLiteral("FontDoctorController: Restored health state asynchronously from disk. Last Checked: %1, "
                           "Score: %2%, Corruptions: %3, Duplicates: %4")
                .arg(m_lastCheckedText)
                .arg(m_overallHealthScore)
                .arg(m_corruptions.size())
                .arg(m_duplicates.size())
                .toStdString());
}

void FontDoctorController::resetHealthState()
{
    m_totalScannedFonts = 0;
    m_healthyCount = 0;
    m_corruptCount = 0;
    m_duplicateCount = 0;
    m_overallHealthScore = 0;
    m_lastCheckedText = QStringLiteral("Never");
    emit lastCheckedTextChanged();
    emit statsChanged();
    emit overallHealthScoreChanged();
}

void FontDoctorController::saveStateToDisk()
{
    // Without a state file, the session's figures live in memory only.
    if (m_services.stateFile.empty())
        return;
    DoctorState state;
    state.lastCheckedText = m_lastCheckedText;
    state.overallHealthScore = m_overallHealthScore;
    state.totalScannedFonts = m_totalScannedFonts;
    state.healthyCount = m_healthyCount;
    state.corruptCount = m_corruptCount;
    state.duplicateCount = m_duplicateCount;
    state.quarantinedCount = m_quarantinedCount.load();
    state.corruptions = m_corruptions;
    state.duplicates = m_duplicates;
    if (!writeDoctorState(m_services.stateFile, state)) {
        logWarn("FontDoctorController: Could not save the health state to " + m_services.stateFile.string());
        return;
    }
    logInfo("FontDoctorController: Saved health state to disk: " + std::to_string(m_corruptions.size())
            + " corruptions, " + std::to_string(m_duplicates.size()) + " duplicates");
}

bool FontDoctorController::actionNeeded() const
{
    // One matching record is enough. A record that lacks either key reads as false or as an empty
    // string and so does not count.
    for (const QVariant& value : m_corruptions) {
        const QVariantMap record = value.toMap();
        if (record.value(QStringLiteral("isFatal")).toBool()
            || record.value(QStringLiteral("healStatus")).toString() == QLatin1String("FAILED"))
            return true;
    }
    return false;
}

QString FontDoctorController::healthVerdict() const
{
    // The score weighs how many fonts are sound; a font that can be neither
    // healed nor left alone still needs the user, however high it is.
    if (actionNeeded() || m_overallHealthScore < 70)
        return QStringLiteral("Action Needed");
    // By example, with no fatal or failed record: 90 is "Optimal Health", 89 and 70 are "Minor
    // Flaws", 69 is "Action Needed". A score of 95 with one fatal record is still "Action Needed".
    return m_overallHealthScore >= 90 ? QStringLiteral("Optimal Health") : QStringLiteral("Minor Flaws");
}

void FontDoctorController::recomputeHealthScore()
{
    // The counts are list lengths, so duplicateCount counts clusters and not files: two clusters
    // with five spare copies between them count as 2.
    m_corruptCount = int(m_corruptions.size());
    m_duplicateCount = int(m_duplicates.size());
    const HealthFigures figures = computeHealthFigures(m_totalScannedFonts, m_corruptCount, m_duplicateCount);
    m_overallHealthScore = figures.score;
    m_healthyCount = figures.healthy;
    emit statsChanged();
    emit overallHealthScoreChanged();
}

// --- deep scan -------------------------------------------------------------

bool FontDoctorController::isExcludedFromScan(const DbFontRecord& row, const ProtectedDoctorPaths& protectedPaths) const
{
    // Runs on the scan thread through the `excluded` hook. The row's own flags come first, so the
    // protection list is asked only about fonts that nothing before it has ruled out.
    return row.isSystem || row.isProtected || protectedPaths.contains(row.filePath)
           || (m_services.isProtectedFont && m_services.isProtectedFont(row.familyName, row.filePath));
}

void FontDoctorController::startDeepScan()
{
    // exchange() tests and sets in one step, so a second call during a scan returns here and
    // leaves the running scan's progress alone.
    if (m_isScanning.exchange(true))
        return;
    m_scanCancelRequested = false;
    m_scanProgress = 0;
    m_scanStatusText = QStringLiteral("Initializing structural diagnostics...");
    emit isScanningChanged();
    emit scanProgressChanged();
    emit scanStatusTextChanged();
    // The previous thread has posted its result but is still joinable, and assigning over a
    // joinable std::thread ends the program. The wait is short, since m_isScanning only falls once
    // that thread has queued its last call.
    if (m_scanThread.joinable())
        m_scanThread.join();
    m_scanThread = std::thread([this] { runScanBody(); });
}

void FontDoctorController::cancelScan()
{
    if (!m_isScanning.load())
        return;
    // Only a request: isScanning stays true until completeScan() arrives with what was gathered so
    // far.
    m_scanCancelRequested = true;
    m_scanStatusText = QStringLiteral("Cancelling health scan...");
    emit scanStatusTextChanged();
}

void FontDoctorController::runScanBody()
{
    std::vector<DbFontRecord> rows;
    if (m_services.catalogueRows && !m_services.catalogueRows(rows)) {
        logError("FontDoctorController: The catalogue could not be read; the scan audits no fonts.");
        // Rows delivered before the failure are dropped, so the scan does not pass off part of the
        // catalogue as the whole.
        rows.clear();
    }
    DeepScanHooks hooks;
    const ProtectedDoctorPaths protectedPaths;
    // Borrows the local protectedPaths by reference, so the hooks must not be used after this
    // function returns.
    hooks.excluded = [this, &protectedPaths](const DbFontRecord& row) { return isExcludedFromScan(row, protectedPaths); };
    hooks.cancel = &m_scanCancelRequested;
    hooks.progress = [this](int done, int total, const std::string& fileName) {
        // Widened to 64 bits before multiplying, as `done * 100` would overflow an int above about
        // 21 million. The division rounds down: 2 of 3 gives 66.
        const int percent = int(int64_t(done) * 100 / total);
        // The file name is filled in last, so a name that itself contains "%1" is not taken for a
        // placeholder.
        const QString text =
            QStringLiteral("Auditing (%1/%2): %3").arg(done).arg(total).arg(QString::fromStdString(fileName));
        // The percentage and text are computed here and captured by value; the members the
        // interface reads are written only on the controller's own thread.
        QMetaObject::invokeMethod(
            this,
            [this, percent, text] {
                m_scanProgress = percent;
                m_scanStatusText = text;
                emit scanProgressChanged();
                emit scanStatusTextChanged();
            },
            Qt::QueuedConnection);
    };
    hooks.afterFont = m_services.scanAfterFont;
    hooks.readVersion = m_services.readVersion;
    hooks.writeClassifications = m_services.writeClassifications;
    DeepScanResult result = runDeepScan(rows, hooks);

    // The report of what was gathered, cancelled or not.
    if (const auto link = library()) {
        const std::string folder = link->reportsDirectory();
        if (!folder.empty()) {
            const QDateTime now = QDateTime::currentDateTime();
            const std::string text =
                auditReportText(result, m_quarantinedCount.load(), now.toString(Qt::ISODate).toStdString());
            const std::filesystem::path file =
                std::filesystem::path(folder)
                / ("Health_Audit_" + now.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss")).toStdString() + ".txt");
            // A failed report is only logged; the scan's result is still delivered below.
            if (!Platform::writeFileAtomically(file, text))
                logWarn("FontDoctorController: Could not write the audit report " + file.string());
        }
    }
    // Posted after the report is written, so the refreshReports() call in completeScan() finds the
    // new file. The lambda is `mutable` so that the result can be moved on instead of copied.
    QMetaObject::invokeMethod(
        this, [this, result = std::move(result)]() mutable { completeScan(std::move(result)); },
        Qt::QueuedConnection);
}

void FontDoctorController::completeScan(DeepScanResult result)
{
    QVariantList corruptions;
    // Each record is given its position in the list: the size before appending, so the first gets
    // 0.
    for (const CorruptionEntry& entry : result.corruptions)
        corruptions.append(corruptionRecord(entry, int(corruptions.size())));
    QVariantList duplicates;
    for (const DuplicateCluster& cluster : result.clusters)
        duplicates.append(duplicateClusterRecord(cluster, int(duplicates.size())));
    {
        // The lists and the total they are scored against are replaced together under the lock.
        // The signals wait until it is released.
        std::lock_guard lock(m_duplicatesMutex);
        m_corruptions = corruptions;
        m_duplicates = duplicates;
        m_totalScannedFonts = result.visited;
    }
    m_scanProgress = 100;
    m_scanStatusText = scanCompleteText(int(result.visited), int(m_corruptions.size()), int(m_duplicates.size()));
    // Cleared before isScanningChanged is emitted, so a receiver that reads the property sees
    // false and may start a new scan.
    m_isScanning = false;
    m_lastCheckedText = QDateTime::currentDateTime().toString(QStringLiteral("dd MMM yyyy, hh:mm"));
    emit lastCheckedTextChanged();
    // Needs the lists and total set above, and must come before saveStateToDisk(), which writes
    // the score and counts as they stand.
    recomputeHealthScore();
    refreshReports();
    saveStateToDisk();
    emit isScanningChanged();
    emit scanProgressChanged();
    emit scanStatusTextChanged();
    emit corruptionsChanged();
    emit duplicatesChanged();
    // Emitted after the change signals, so receivers find the lists, score and reports already up
    // to date.
    emit scanFinished(m_overallHealthScore, m_corruptCount);
    logInfo("FontDoctorController: Deep health scan completed successfully.");
}

// --- reports and folders ---------------------------------------------------

void FontDoctorController::refreshReports()
{
    QVariantList reports;
    if (const auto link = library())
        for (const ReportFile& file : listReportFiles(QString::fromStdString(link->reportsLocation())))
            reports.append(reportRecord(file, int(reports.size())));
    // Without a link the list is empty, and it still replaces the old one, so no report of an
    // earlier folder lingers.
    m_reports = reports;
    m_reportsCount = int(m_reports.size());
    emit reportsChanged();
    emit statsChanged();
}

void FontDoctorController::openReportFile(const QString& filePath)
{
    if (filePath.isEmpty())
        return;
    const auto link = library();
    const QString folder = link ? QString::fromStdString(link->reportsLocation()) : QString();
    // Only a report is handed to the desktop's opener, which would run a
    // launcher or a script as readily as it shows a text.
    if (!isOpenableReport(filePath, folder)) {
        logWarn("FontDoctorController: Not opening " + filePath.toStdString() + ": not a report of the reports folder");
        return;
    }
    // The canonical path has symbolic links and ".." resolved, so the opener is given the file's
    // real location.
    if (m_services.openUrl)
        m_services.openUrl(QUrl::fromLocalFile(QFileInfo(filePath).canonicalFilePath()));
}

void FontDoctorController::openFolder(const std::string& folder)
{
    // Only an existing directory goes on to the opener; an empty path, a missing folder or a plain
    // file is dropped silently.
    if (folder.empty() || !QFileInfo(QString::fromStdString(folder)).isDir())
        return;
    if (m_services.openUrl)
        m_services.openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

void FontDoctorController::openReportsFolder()
{
    if (const auto link = library())
        openFolder(link->reportsDirectory());  // asked for by the user: made when missing
}

void FontDoctorController::openQuarantineFolder()
{
    if (const auto link = library())
        openFolder(link->quarantineDirectory());
}

void FontDoctorController::openDuplicatesFolder()
{
    const auto link = library();
    if (!link)
        return;
    const std::string root = link->duplicatesDirectory();
    if (root.empty())
        return;
    const std::filesystem::path archive = std::filesystem::path(root) / "Individual_Archived";
    std::error_code ec;
    // The error code keeps this from throwing. If the folder could not be made, openFolder() finds
    // no directory and opens nothing.
    std::filesystem::create_directories(archive, ec);
    openFolder(archive.string());
}

void FontDoctorController::revealInExplorer(const QString& filePath)
{
    if (filePath.isEmpty())
        return;
    // Paths shown to the user may carry native separators, as duplicatesDirectory() returns them;
    // Qt's file classes expect forward slashes.
    const QString path = QDir::fromNativeSeparators(filePath);
    const QFileInfo info(path);
    if (info.exists()) {
        if (m_services.reveal.showItems)
            m_services.reveal.reveal(info.absoluteFilePath());
        return;
    }
    // The file has left its place, for instance archived or isolated since the list was drawn, so
    // its former folder is opened instead: for a missing /fonts/a.ttf that is /fonts. Nothing
    // happens when the folder is gone too.
    if (info.absoluteDir().exists() && m_services.reveal.openFolder)
        m_services.reveal.openFolder(QUrl::fromLocalFile(info.absolutePath()));
}
