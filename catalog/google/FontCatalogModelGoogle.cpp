// The Google Fonts catalogue in the model: the rows of the catalogue
// document, switching the catalogue on and off, the online check, downloads
// started from the catalogue and the offline download of every family.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/PostToModel.h"

#include "catalog/google/CatalogGoogle.h"
#include "catalog/google/GoogleRows.h"
#include "db/FontDatabase.h"
#include "google/GoogleBatchDownload.h"
#include "google/GoogleCatalog.h"
#include "google/GoogleFontCache.h"
#include "google/GoogleFontResolver.h"
#include "google/GoogleOnlineSync.h"
#include "google/GoogleEndpoints.h"
#include "google/GoogleRowDownloads.h"
#include "google/OfflineState.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QReadLocker>
#include <QUrl>
#include <QWriteLocker>


namespace {

// isFile() follows the path to the disk, so a directory or a file that has since gone does not
// count.
bool isUsableFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The roles a view must read again once a row has a local file.
const QList<int> kDownloadRoles = {FontCatalogModel::IsDownloadedRole, FontCatalogModel::FilePathRole,
                                   FontCatalogModel::FileUrlRole, FontCatalogModel::StylesRole};

}  // namespace

// A copy of the held Google rows. Any thread.
QList<FontItem> FontCatalogModel::googleRowsSnapshot() const
{
    // QList shares its data until one side changes, so this copy is cheap, and the caller can use
    // it after the read handle has gone.
    auto lists = rowStore.read();
    return lists->googleRows;
}

// --- Loading and switching

void FontCatalogModel::loadGoogleFontsCatalog()
{
    // beginLoad() comes last because it sets the loading flag: it must be reached only when the
    // other tests have passed, or the flag would stay set with no load to clear it.
    if (!m_googleFontsEnabled || !rowStore.read()->googleRows.isEmpty() || !googleCatalog.beginLoad())
        return;
    emit isLoadingGoogleCatalogChanged();
    // The task may outlive the model, so it reaches the model only through this guarded pointer,
    // inside postToModel.
    const QPointer<FontCatalogModel> self(this);
    // The database handle is captured by value here, so the worker need not touch the model to
    // reach it.
    services.runTask([self, db = services.database] {
        Kernova::Google::GoogleCatalogLoad load = Kernova::Google::loadGoogleCatalog();
        // With no document opened, the loading state still has to end, or beginLoad() would refuse
        // every later attempt. The held rows stay as they are.
        if (!load.opened) {
            postToModel(self, [](FontCatalogModel* m) {
                m->googleCatalog.endLoad();
                emit m->isLoadingGoogleCatalogChanged();
            });
            return;
        }
        QList<FontItem> rows = googleCatalogRows(load.rows);
        // Families installed here are drawn and inspected from their own
        // files instead of being downloaded.
        if (db && !rows.isEmpty()) {
            // All names go into a single database query instead of one for each row.
            std::vector<std::string> families;
            families.reserve(static_cast<size_t>(rows.size()));
            for (const FontItem& row : rows)
                families.push_back(row.family.toStdString());
            const int given = useInstalledFiles(rows, db->getFontsByNames(families));
            if (given > 0)
                logInfo("Google Fonts catalog: " + std::to_string(given) + " styles are installed here and use their files.");
        }
        // mutable lets the rows be moved out of the capture; without it the capture would be const
        // and the whole list would be copied.
        postToModel(self, [rows = std::move(rows)](FontCatalogModel* m) mutable { m->applyGoogleCatalog(std::move(rows)); });
    });
}

// Takes the finished rows into the model. The rows go in first, then the indexes built from them,
// then the counts, and the view is refreshed last so that it reads the new state.
void FontCatalogModel::applyGoogleCatalog(QList<FontItem> loaded)
{
    googleCatalog.endLoad();
    emit isLoadingGoogleCatalogChanged();
    // The size has to be read before the list is moved away below.
    logInfo("Google Fonts catalog loaded: " + std::to_string(loaded.size()) + " families.");
    {
        // The inner scope gives up the write handle before the rebuilds, which work on the same
        // store.
        auto lists = rowStore.write();
        lists->googleRows = std::move(loaded);
    }
    rebuildGoogleIndexes();
    rebuildPathIndex();
    updateCategoryCounts(true);
    refreshViewAfterGoogleChange();
}

bool FontCatalogModel::viewMergesGoogleRows() const
{
    return CatalogGoogle::viewMergesRows(viewState.filterMode(), viewState.asksForColour(),
                                         viewState.asksForVariable());
}

void FontCatalogModel::refreshViewAfterGoogleChange()
{
    // Reloads only when the view on show holds Google rows, and only once a load has been applied
    // or is under way. Before that there is no view to bring up to date.
    if ((viewState.filterMode() == 3 || viewMergesGoogleRows()) && (loads.anyLoadApplied() || progress.loading()))
        loadFromDatabase();
}

// The rows of the Google view: the held rows that match the search. In
// the Google view a load asks for the catalogue when none is held.
QList<FontItem> FontCatalogModel::googleViewRows()
{
    // A copy, so no read handle is held while the catalogue load below is started. When the list
    // is empty this call returns no rows; those of the new load reach the view later, through
    // applyGoogleCatalog.
    const QList<FontItem> held = rowStore.read()->googleRows;
    if (held.isEmpty())
        loadGoogleFontsCatalog();
    return CatalogGoogle::viewRows(held, viewState.searchQuery(), viewState.classificationFilter());
}

void FontCatalogModel::reloadGoogleFonts()
{
    if (!m_googleFontsEnabled)
        return;
    logInfo("Reloading Google Fonts catalog...");
    {
        // The rows and both indexes are emptied under one write handle, so no reader finds an
        // index pointing at rows that have gone. The empty list is also what lets
        // loadGoogleFontsCatalog go ahead.
        auto lists = rowStore.write();
        lists->googleRows.clear();
        lists->googlePathIndex.clear();
        lists->googleFamilyIndex.clear();
    }
    Kernova::Google::resetGoogleCatalogFamilies();
    loadGoogleFontsCatalog();
}

void FontCatalogModel::setGoogleFontsEnabled(bool enabled)
{
    if (enabled == m_googleFontsEnabled)
        return;
    // Set before the calls below, because loadGoogleFontsCatalog returns at once while this is
    // false.
    m_googleFontsEnabled = enabled;
    Kernova::Google::offlineState().reset();  // the switch is the user's way to try again
    if (enabled) {
        sidebarCounts.setGoogle(-1);  // unknown until the catalogue loads
        emit googleCountChanged();
        updateCategoryCounts(true);
        loadGoogleFontsCatalog();
        // A merged view is reloaded now, without waiting for the catalogue. applyGoogleCatalog
        // refreshes it again when the rows arrive.
        if (viewMergesGoogleRows() && (loads.anyLoadApplied() || progress.loading()))
            loadFromDatabase();
        return;
    }
    // The Google view is left first, as its rows are about to be cleared.
    if (viewState.filterMode() == 3)
        setFilterMode(0);
    sidebarCounts.setGoogle(0);
    emit googleCountChanged();
    {
        auto lists = rowStore.write();
        lists->googleRows.clear();
        lists->googlePathIndex.clear();
        lists->googleFamilyIndex.clear();
    }
    updateCategoryCounts(true);
    // Comes after the clearing, so the reloaded view no longer picks up Google rows.
    if (viewMergesGoogleRows() && (loads.anyLoadApplied() || progress.loading()))
        loadFromDatabase();
}

void FontCatalogModel::syncGoogleFontsOnline()
{
    logInfo("Starting background Google Fonts online synchronization from "
            + QUrl(Kernova::Google::GoogleEndpoints::current().metadataBase).host().toStdString() + "...");
    const QPointer<FontCatalogModel> self(this);
    // A plain pointer into googleCatalog is enough here: its destructor waits for the pool's tasks
    // before the flag goes.
    const std::atomic<bool>* abort = googleCatalog.abortFlag();
    googleCatalog.run([self, abort] {
        const Kernova::Google::MetadataCheckResult result = Kernova::Google::checkGoogleMetadataOnline(abort);
        // Any other outcome ends quietly and leaves the held rows as they are. Only a completed
        // sync is worth dropping them and loading again.
        if (result.outcome != Kernova::Google::MetadataCheck::Synced)
            return;
        postToModel(self, [](FontCatalogModel* m) { m->reloadGoogleFonts(); });
    });
}

// --- Download state

void FontCatalogModel::notifyDownloadStarted(const QString& family)
{
    // Posted instead of done in place, so that a caller on a worker thread does not touch the
    // unlocked download state.
    postToModel(QPointer<FontCatalogModel>(this), [family](FontCatalogModel* m) {
        m->googleCatalog.downloadStarted(family);
        emit m->downloadStateChanged();
    });
}

void FontCatalogModel::notifyDownloadFinished(const QString& family, bool success)
{
    postToModel(QPointer<FontCatalogModel>(this), [family, success](FontCatalogModel* m) {
        // The state is settled before the signals, so a slot reading it sees the download as
        // ended.
        m->googleCatalog.downloadFinished();
        emit m->downloadStateChanged();
        emit m->downloadFinished(family, success);
        emit m->fontDownloadedToast(Kernova::Google::downloadFinishedToast(family, success), success);
    });
}

void FontCatalogModel::notifyDownloadFailed(int row, const QString& familyName)
{
    postToModel(QPointer<FontCatalogModel>(this), [row, familyName](FontCatalogModel* m) {
        // Reports the row first, then goes through the common ending, which clears the download
        // state and shows the toast for a failure.
        emit m->fontDownloadFailed(row, familyName);
        m->notifyDownloadFinished(familyName, false);
    });
}

// --- Downloads from the catalogue

void FontCatalogModel::downloadFontForInspection(int row)
{
    // The row is copied out and the read handle dropped, because the calls below ask for a write
    // handle on the same store.
    FontItem item;
    {
        auto lists = rowStore.read();
        if (row < 0 || row >= lists->rows.size() || !lists->rows.at(row).isGoogle)
            return;
        item = lists->rows.at(row);
    }
    // A file already present is used without any network work. The row is pointed at it and the
    // end is reported as for a real download, so listeners need no separate case.
    const QString found =
        Kernova::Google::existingRowFile(item.localPath, item.filePath, item.remoteUrl, item.family, item.subfamily);
    if (!found.isEmpty()) {
        applyGoogleFontDownloaded(item.family, row, found, item.subfamily);
        notifyDownloadFinished(item.family, true);
        return;
    }
    if (item.isDownloaded)
        return;
    notifyDownloadStarted(item.family);
    const QPointer<FontCatalogModel> self(this);
    const std::atomic<bool>* abort = googleCatalog.abortFlag();
    // The capture takes just the strings the transfer needs. The family travels with the row
    // number, since the list may have changed by the time the file arrives.
    googleCatalog.run([self, abort, row, family = item.family, url = item.filePath, alternate = item.remoteUrl,
                   style = item.subfamily] {
        QString path = Kernova::Google::resolveFontPath(url, alternate, family, style, abort);
        // An unusable result is turned into an empty path, so the model side has one test for
        // failure. The check reads the disk, so it is done here on the worker.
        if (!isUsableFile(path))
            path.clear();
        postToModel(self, [row, family, style, path](FontCatalogModel* m) {
            if (path.isEmpty()) {
                m->notifyDownloadFailed(row, family);
                return;
            }
            // The row gets its file before the end is announced, so whoever reacts to the signal
            // finds the path in place.
            m->applyGoogleFontDownloaded(family, row, path, style);
            m->notifyDownloadFinished(family, true);
        });
    });
}

// Finds the row to retry from a number that may be out of date and a family that may be empty,
// then hands it to downloadFontForInspection. The number wins while its row still has that family,
// ignoring case.
void FontCatalogModel::retryDownloadFont(int row, const QString& family)
{
    int target = -1;
    QString targetFamily;
    bool google = false;
    FontItem item;
    {
        auto lists = rowStore.read();
        // Captures the read handle by reference, so it may be called only inside this block.
        const auto firstOfFamily = [&]() {
            for (int i = 0; i < lists->rows.size(); ++i) {
                if (lists->rows.at(i).family.compare(family, Qt::CaseInsensitive) == 0)
                    return i;
            }
            return -1;
        };
        const bool inRange = row >= 0 && row < lists->rows.size();
        // A number outside the list leaves only the family to go by; with no family either, there
        // is no target.
        if (!inRange)
            target = family.isEmpty() ? -1 : firstOfFamily();
        else if (family.isEmpty() || lists->rows.at(row).family.compare(family, Qt::CaseInsensitive) == 0)
            target = row;
        else {
            // The list has changed since the number was taken. Asked for row 7 and "Lato" when row
            // 7 now shows "Roboto", this picks the first "Lato" row, say 2. If there is none, it
            // settles for row 7.
            target = firstOfFamily();
            if (target < 0)
                target = row;
        }
        if (target >= 0) {
            item = lists->rows.at(target);
            google = item.isGoogle;
            targetFamily = item.family;
        }
    }
    if (target < 0) {
        logWarn(QStringLiteral("retryDownloadFont: Target row %1 / family '%2' not found in filtered list")
                       .arg(row)
                       .arg(family)
                       .toStdString());
        return;
    }
    if (!google)
        return;
    logInfo(QStringLiteral("FontCatalogModel: Retrying download for '%1' (row %2)").arg(targetFamily).arg(target).toStdString());
    // Comes before the new attempt, so that it does not start with the earlier failures still on
    // record.
    Kernova::Google::forgetFailuresForRetry(item.filePath, item.remoteUrl, item.family);
    downloadFontForInspection(target);
}

// A file of `family` arrived: the style named `style` (the row's own
// style when empty) points at it. `row` finds the family when it is empty.
void FontCatalogModel::postGoogleFontDownloaded(const QString& family, int row, const QString& localPath,
                                                const QString& style)
{
    // With neither a family nor a row there is nothing to find the style by.
    if (family.isEmpty() && row < 0)
        return;
    postToModel(QPointer<FontCatalogModel>(this), [family, row, localPath, style](FontCatalogModel* m) {
        m->applyGoogleFontDownloaded(family, row, localPath, style);
    });
}

void FontCatalogModel::postGoogleFontDownloadedRow(int row, const QString& localPath)
{
    // The empty family makes the row number decide which family is meant.
    postGoogleFontDownloaded(QString(), row, localPath);
}

void FontCatalogModel::applyGoogleFontDownloaded(const QString& family, int row, const QString& localPath,
                                                 const QString& style)
{
    // The write handle is a temporary that ends with this statement, so it is gone before the
    // signals below, whose slots may read the rows at once.
    const QList<int> changed = markDownloadedInLists(*rowStore.write(), family, row, localPath, style);
    for (int i : changed)
        emit dataChanged(index(i), index(i), kDownloadRoles);
    // The indexes are rebuilt only when some row changed, which spares the work when a file
    // matches nothing on show.
    if (!changed.isEmpty())
        rebuildGoogleIndexes();
}

// --- The offline download of every family

void FontCatalogModel::startBatchGoogleFontsDownload()
{
    // Refuses a second batch while one runs; on success it has also cleared the cancel flag that
    // the task below is given.
    if (!googleCatalog.beginBatch())
        return;
    emit batchDownloadGoogleChanged();

    // The families still to fetch, one task per row, for its own style.
    QList<Kernova::Google::GoogleBatchTask> tasks;
    // Tells two kinds of empty task list apart: rows are held and all are downloaded, or no rows
    // are held at all.
    bool haveRows = false;
    {
        auto lists = rowStore.read();
        haveRows = !lists->googleRows.isEmpty();
        for (const FontItem& row : lists->googleRows) {
            if (row.isGoogle && !row.isDownloaded)
                tasks.append({row.family, row.filePath, row.remoteUrl, row.subfamily});
        }
    }
    const QPointer<FontCatalogModel> self(this);
    // Both flags live in googleCatalog, which waits for this task before they go. The first stops
    // just the batch, the second all transfers.
    std::atomic<bool>* cancel = &googleCatalog.batchCancelFlag();
    const std::atomic<bool>* abort = googleCatalog.abortFlag();
    // mutable, because the task list may be filled inside the task when it arrives empty.
    googleCatalog.run([self, cancel, abort, tasks, haveRows]() mutable {
        using namespace Kernova::Google;
        ensureCacheDirectory();
        if (tasks.isEmpty() && haveRows) {
            // Every held row is downloaded already.
            postToModel(self, [](FontCatalogModel* m) {
                m->googleCatalog.batchFinished(true);
                emit m->batchDownloadGoogleChanged();
                emit m->fontDownloadedToast(QStringLiteral("All Google Fonts are already cached locally."), true);
            });
            return;
        }
        // Reached with no rows held, for example when the catalogue has not been loaded yet. The
        // tasks then come from the document itself.
        if (tasks.isEmpty())
            tasks = batchTasksFromCatalogDocument();
        GoogleBatchCallbacks callbacks;
        // Serves both cached and newly fetched files, since either way the row needs its path. Row
        // -1 leaves the family and style to find it, as the batch knows no row numbers. Task and
        // path are copied into the posted call, which must not depend on the callback's arguments.
        const auto marked = [self](const GoogleBatchTask& task, const QString& path) {
            postToModel(self, [task, path](FontCatalogModel* m) {
                m->applyGoogleFontDownloaded(task.family, -1, path, task.style);
            });
        };
        callbacks.onCached = marked;
        callbacks.onDownloaded = marked;
        callbacks.onPrepared = [self](int total, const QString& text) {
            postToModel(self, [total, text](FontCatalogModel* m) {
                m->googleCatalog.batchPrepared(total, text);
                emit m->batchDownloadGoogleProgressChanged();
            });
        };
        // The third-party order of arguments is kept but the second is dropped: the total shown is
        // the one batchPrepared stored.
        callbacks.onProgress = [self](int handled, int, double progress, const QString& text) {
            postToModel(self, [handled, progress, text](FontCatalogModel* m) {
                m->googleCatalog.batchProgressed(handled, progress, text);
                emit m->batchDownloadGoogleProgressChanged();
            });
        };
        // Holds this pool thread until the batch ends, leaving the others for single downloads.
        // The callbacks above are called from the run, which is why each one posts to the model.
        const GoogleBatchResult result = runGoogleBatchDownload(tasks, *cancel, callbacks, abort);
        postToModel(self, [result](FontCatalogModel* m) {
            // For these two outcomes the last status text stays on show; for the others it is
            // cleared.
            m->googleCatalog.batchFinished(result.outcome == GoogleBatchOutcome::AllCached
                                           || result.outcome == GoogleBatchOutcome::CatalogueUnreadable);
            emit m->batchDownloadGoogleChanged();
            emit m->batchDownloadGoogleProgressChanged();
            emit m->fontDownloadedToast(result.message, result.success);
        });
    });
}

void FontCatalogModel::cancelBatchGoogleFontsDownload()
{
    // The signal is sent only when a batch was running, as nothing changes otherwise. The text is
    // new at once, while the run itself ends later.
    if (googleCatalog.cancelBatch())
        emit batchDownloadGoogleProgressChanged();
}

void FontCatalogModel::specimenDownloadFinished(const QString& family, bool success)
{
    notifyDownloadFinished(family, success);
}

void FontCatalogModel::specimenFileDownloaded(const QString& family, int row, const QString& localPath,
                                              const QString& style)
{
    // Takes the posting route, so the rows are changed by the model's own call and not directly by
    // the caller.
    postGoogleFontDownloaded(family, row, localPath, style);
}
