// Watched folders in the catalogue: adding one (its files indexed with
// progress), removing one, the library and system rescans, the folder tree
// of the sidebar and the folder view.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/ToastKind.h"

#include "analysis/BackgroundJobQueue.h"
#include "catalog/model/FolderIndexedMessage.h"
#include "catalog/model/PostToModel.h"

#include "catalog/folders/FolderPaths.h"
#include "catalog/folders/FolderServices.h"
#include "catalog/folders/WatchedFolders.h"
#include "catalog/import/FolderMetadataImport.h"
#include "library/organisation/CollectionStore.h"
#include "db/FontDatabase.h"
#include "library/DirectoryWatcher.h"
#include "library/FontDiscovery.h"
#include "library/SkippedFiles.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"
#include "platform/Wording.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QWriteLocker>

#include <chrono>
#include <functional>

using namespace CatalogFolders;

namespace {


std::string utf8(const QString& s)
{
    return s.toStdString();
}

// A steady clock, so a change of the system time cannot stall or flood the progress messages. The
// value is good for differences, not as a date.
int64_t monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Kernova::DiscoveryServices discoveryFor(const CatalogFolderServices& s)
{
    return s.discovery ? *s.discovery : Kernova::discoveryServices();
}

// The watcher folders are added to and removed from; none where the model
// was given none.
DirectoryWatcher* watcherOf(const CatalogFolderServices& s)
{
    if (!s.watcher)
        logWarn("Folders: this catalogue has no folder watcher; the folder's changes are not followed.");
    return s.watcher;
}

}  // namespace

// The watcher, discovery services and folder picker the folder members
// use; the process-wide ones unless a test or the program sets its own
// (which must outlive the model).
void FontCatalogModel::setFolderServices(const CatalogFolderServices& s)
{
    folderState->setServices(s);
}

// Stores and announces the folder on the calling thread, then reads it in a task that posts its
// outcome back to the model. An unreadable folder, a finished scan and an exception each post a
// message that closes the progress begun here; a cancelled task posts no outcome.
void FontCatalogModel::addWatchedFolder(const QString& path)
{
    const QString clean = cleanFolderPath(path);
    if (clean.isEmpty())
        return;
    const QString key = folderKey(clean);
    const QString name = folderDisplayName(clean);
    // A removal of the same folder may still be under way; its mark has to go, or the folder added
    // now would keep counting as being removed.
    folderState->clearRemovalPending(key);
    // Stored before the notifications, because a listener may read the list of watched folders as
    // soon as it hears them.
    organisationStore().addWatchedFolder(utf8(clean));
    notifyWatchedFoldersChanged();
    announceCollectionsChanged();
    const QString watching = QStringLiteral("Watching folder '%1'...").arg(name);
    logInfo(watching.toStdString());
    emit folderSyncToast(watching, QStringLiteral("folder"), ToastKind::success);

    progress.beginScan(name);
    emit ingestionChanged();

    // The task may outlive the model, so it holds a guarded pointer and reaches the model through
    // postToModel. The database and the store are captured as plain pointers and must stay alive
    // until the task ends.
    const QPointer<FontCatalogModel> self(this);
    const auto svc = folderState->services();
    const auto cancel = folderState->cancelFlag();
    Kernova::FontDatabase* db = services.database;
    CollectionStore* store = &organisationStore();
    services.runTask([self, svc, cancel, db, store, clean, name] {
        if (cancel->load())
            return;
        if (!QFileInfo(clean).isDir()) {
            // Kept in the list (it may be a volume that is not mounted now),
            // but the user learns that nothing could be read.
            logWarn("Watched folder cannot be read: " + utf8(clean));
            postToModel(self, [name](FontCatalogModel* m) {
                m->progress.abandonIngestion();
                emit m->ingestionChanged();
                emit m->folderSyncToast(QStringLiteral("Folder '%1' could not be read").arg(name),
                                        QStringLiteral("warning"), ToastKind::warning);
            });
            return;
        }
        // The watcher gets the folder before the scan starts, so the watch does not begin only
        // after files have already been read.
        if (DirectoryWatcher* watcher = watcherOf(*svc))
            watcher->addDirectory(utf8(clean));
        if (importFolderMetadata(*store, clean))
            postToModel(self, [](FontCatalogModel* m) { m->announceCollectionsChanged(); });
        logInfo("Stage 1 Ingestion: rapid metadata indexing for " + utf8(clean));
        try {
            // Progress reaches the GUI thread at most every 50 ms, and always
            // for the last file.
            auto lastPost = std::make_shared<std::atomic<int64_t>>(monotonicNs());
            auto progress = [self, cancel, lastPost](uint64_t done, uint64_t total, const std::string& file) {
                if (cancel->load())
                    return;
                const int64_t now = monotonicNs();
                // A total of 0 means the amount is not known, and then no call counts as the last
                // one.
                const bool last = total != 0 && done >= total;
                int64_t previous = lastPost->load();
                // After a post at 100 ms, a call at 149 ms is dropped and one at 150 ms goes
                // through. If several threads get this far with the same previous time, the
                // exchange lets one of them post and turns the others away.
                if (!last && (now - previous < 50'000'000 || !lastPost->compare_exchange_strong(previous, now)))
                    return;
                lastPost->store(now);
                const QString fileName = QFileInfo(QString::fromStdString(file)).fileName();
                postToModel(self, [done, total, fileName](FontCatalogModel* m) {
                    m->progress.indexed(static_cast<int>(done), static_cast<int>(total), fileName);
                    emit m->ingestionChanged();
                });
            };
            Kernova::SkippedFiles skipped;
            const auto records = Kernova::scanDirectoryForFonts(cancel.get(), utf8(clean), true, progress, false,
                                                                discoveryFor(*svc), &skipped);
            // After a cancel the records may be incomplete, so neither the count nor the outcome
            // is passed on.
            if (cancel->load())
                return;
            (void)db->syncFolderFontCount(utf8(clean));  // a display count; a failure is logged
            const int count = static_cast<int>(records.size());
            // The note must be left before the message is posted, since finishFolderAddition picks
            // it up under the same clean path.
            Kernova::leaveSkippedNote(clean, QString::fromStdString(skipped.summary()));
            postToModel(self, [count, clean, name](FontCatalogModel* m) { m->finishFolderAddition(count, clean, name); });
        } catch (const std::exception& e) {
            logError(std::string("Stage 1 Ingestion error: ") + e.what());
            postToModel(self, [name](FontCatalogModel* m) {
                m->progress.abandonIngestion();
                emit m->ingestionChanged();
                emit m->folderSyncToast(QStringLiteral("Folder '%1' could not be indexed").arg(name),
                                        QStringLiteral("warning"), ToastKind::failure);
            });
        }
    });
}

// Closes a successful addition on the model's side: the rows are loaded again, the sidebar is
// refreshed, and progress moves on from indexing to caching.
void FontCatalogModel::finishFolderAddition(int fontCount, const QString& cleanPath, const QString& displayName)
{
    const QString skippedNote = Kernova::takeSkippedNote(cleanPath);
    loadFromDatabase();
    updateCategoryCounts(false);  // the sidebar follows at once
    notifyWatchedFoldersChanged();
    const QString done = Kernova::folderIndexedMessage(fontCount, displayName, skippedNote);
    logInfo(done.toStdString());
    // Zero fonts alone is no warning, as the folder may simply hold none; it becomes one when
    // files were skipped and the note can say why.
    const bool nothingIndexed = fontCount == 0 && !skippedNote.isEmpty();
    emit folderSyncToast(done, nothingIndexed ? QStringLiteral("warning") : QStringLiteral("check"),
                         nothingIndexed ? ToastKind::warning : ToastKind::success);
    progress.beginCaching(fontCount);
    emit ingestionChanged();
    emit unclassifiedCountChanged();
    if (services.jobQueue)
        services.jobQueue->onSyncedFoldersChanged();
}

// --- Removing a folder

void FontCatalogModel::removeWatchedFolder(const QString& path)
{
    // The view and the tree react at once, while the store, the watcher and the database are dealt
    // with in a task. finishFolderRemoval ends the work in either outcome.
    const QString clean = cleanFolderPath(path);
    if (clean.isEmpty())
        return;
    const QString key = folderKey(clean);
    const QString name = folderDisplayName(clean);
    // The store lists the folder until the task has run; in the meantime this mark tells that it
    // is on its way out. It is set before the notification below, which has the tree rebuilt.
    folderState->markRemovalPending(key);
    // setActiveFolderPath keeps the path as it was given, so it is compared both as it stands and
    // cleaned: "/f/" is recognised as "/f".
    if (!viewState.activeFolderPath().isEmpty()
        && (viewState.activeFolderPath() == clean || cleanFolderPath(viewState.activeFolderPath()) == clean)) {
        // Both values are set before either signal, so a listener to the first does not find the
        // folder mode with an empty path.
        viewState.setActiveFolderPath({});
        viewState.setFilterMode(0);
        emit activeFolderPathChanged();
        emit filterModeChanged();
    }
    notifyWatchedFoldersChanged();
    const QString removedText = QStringLiteral("Removed '%1' from watched folders").arg(name);
    logInfo(removedText.toStdString());
    emit folderSyncToast(removedText, QStringLiteral("close"), ToastKind::failure);

    const QPointer<FontCatalogModel> self(this);
    const auto svc = folderState->services();
    CollectionStore* store = &organisationStore();
    Kernova::FontDatabase* db = services.database;
    services.runTask([self, svc, store, db, clean, key] {
        const std::string folder = utf8(clean);
        try {
            // This has to come before the loop over the watched folders. If the folder were still
            // listed, it would count as lying inside itself, enclosed would become true and its
            // fonts would stay in the catalogue.
            store->removeWatchedFolder(folder);
            if (DirectoryWatcher* watcher = watcherOf(*svc))
                watcher->removeDirectory(folder);
            // The throw leads to the handler below and skips the removal of the fonts.
            if (!db->removeFolderState(folder))
                throw std::runtime_error("the folder's count could not be removed");
            // Files that another watched folder still covers stay: one nested
            // inside this folder keeps its own, and one holding this folder
            // keeps them all.
            bool enclosed = false;
            std::vector<std::string> nested;
            for (const std::string& other : store->getWatchedFolders()) {
                const std::string otherClean = utf8(cleanFolderPath(QString::fromStdString(other)));
                if (otherClean.empty())
                    continue;
                // With "/f" watched, removing "/f/a" sets enclosed; with "/f/a" watched, removing
                // "/f" adds "/f/a" to nested. Unrelated folders do neither.
                if (Kernova::Platform::isSameOrInside(folder, otherClean))
                    enclosed = true;
                else if (Kernova::Platform::isSameOrInside(otherClean, folder))
                    nested.push_back(otherClean);
            }
            bool ok = true;
            // An enclosing folder takes precedence over nested ones, since it covers every file in
            // question. With neither present, one call can remove the whole subtree; otherwise the
            // paths are sorted out one by one.
            if (enclosed) {
                logInfo("removeWatchedFolder: '" + folder + "' lies in another watched folder; its fonts stay.");
            } else if (nested.empty()) {
                ok = db->removePathsStartingWith(folder);
            } else {
                std::vector<std::string> all;
                ok = db->getAllFontPaths(all);
                std::vector<std::string> doomed;
                // Removing "/f" while "/f/keep" is watched dooms "/f/a.ttf", spares
                // "/f/keep/b.ttf" and passes over "/g/c.ttf".
                for (std::string& p : all) {
                    if (!Kernova::Platform::isSameOrInside(p, folder))
                        continue;
                    bool kept = false;
                    for (const std::string& n : nested)
                        kept = kept || Kernova::Platform::isSameOrInside(p, n);
                    if (!kept)
                        doomed.push_back(std::move(p));
                }
                // If the paths could not be read, ok is already false and nothing is removed on
                // the strength of a partial list.
                ok = ok && db->removePaths(doomed);
                for (const std::string& n : nested)
                    (void)db->syncFolderFontCount(n);  // a display count; a failure is logged
            }
            if (!ok)
                throw std::runtime_error("the folder's fonts could not be removed from the catalogue");
        } catch (const std::exception& e) {
            // The failure goes no further than the log, so that the message below is still posted.
            logError(std::string("removeWatchedFolder background error: ") + e.what());
        }
        // Posted after a failure too; without it the folder would stay marked as being removed.
        postToModel(self, [key](FontCatalogModel* m) { m->finishFolderRemoval(key); });
    });
}

// The mark is cleared before the notifications, so the tree is built from what the store now
// holds. After a failed removal that can still include the folder.
void FontCatalogModel::finishFolderRemoval(const QString& key)
{
    folderState->clearRemovalPending(key);
    announceCollectionsChanged();
    notifyWatchedFoldersChanged();
    updateCategoryCounts(false);
    loadFromDatabase();
}

// --- Rescans

void FontCatalogModel::rescanLibrary()
{
    // Library and system scans share this claim, so one of them at a time can run. Once it is
    // taken, finishLibraryScan has to follow, because that is where it is released.
    if (!folderState->beginScan()) {
        emit folderSyncToast(QStringLiteral("A library scan is already running"), QStringLiteral("info"), ToastKind::info);
        return;
    }
    // Background analysis waits until the scanned catalogue is loaded again.
    if (services.jobQueue)
        services.jobQueue->pauseForExternalTask();
    setIsLoading(true);
    emit folderSyncToast(QStringLiteral("Rescanning the library..."), QStringLiteral("info"), ToastKind::info);
    const QPointer<FontCatalogModel> self(this);
    const auto svc = folderState->services();
    const auto cancel = folderState->cancelFlag();
    CollectionStore* store = &organisationStore();
    // A cancel cuts the work short but does not skip the message at the end: the scan claim, the
    // paused job queue and the reload all depend on it.
    services.runTask([self, svc, cancel, store] {
        logInfo("Full library rescan initiated (System Fonts + Adobe Fonts + Watched Folders)...");
        int found = 0;
        std::string failure;
        try {
            // Fetched once, so the three kinds of scan in this run work with the same services.
            const Kernova::DiscoveryServices discovery = discoveryFor(*svc);
            found += static_cast<int>(Kernova::discoverSystemFonts(cancel.get(), {}, false, discovery).size());
            found += static_cast<int>(Kernova::scanAdobeFonts(cancel.get(), {}, false, discovery).size());
            for (const std::string& folder : store->getWatchedFolders()) {
                // Checked before each folder, so a cancel does not start the next one; what was
                // found so far still counts.
                if (cancel->load())
                    break;
                found += static_cast<int>(
                    Kernova::scanDirectoryForFonts(cancel.get(), folder, true, {}, false, discovery).size());
            }
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            // Anything thrown must end here, or finishLibraryScan would not be posted and the job
            // queue would stay paused.
            failure = "unknown error";
        }
        // The reload shows whatever was stored before a failure.
        postToModel(self, [found, failure](FontCatalogModel* m) {
            // The failure is reported before the finish, which reloads the catalogue in both
            // cases.
            if (!failure.empty())
                m->reportScanFailure(false, failure);
            m->finishLibraryScan(false, found);
        });
    });
    announceCollectionsChanged();
    notifyWatchedFoldersChanged();
}

// Claims the scan and then runs two separate steps: the announcement, which emits signals and
// touches the loading state, and the scan itself, which can be started from another thread.
void FontCatalogModel::scanSystemFonts()
{
    if (!folderState->beginScan()) {
        emit folderSyncToast(QStringLiteral("A library scan is already running"), QStringLiteral("info"), ToastKind::info);
        return;
    }
    announceSystemScan();
    runSystemScan();
}

// What the views and the background jobs learn when a system scan begins.
void FontCatalogModel::announceSystemScan()
{
    // Background analysis waits until the scanned catalogue is loaded again.
    if (services.jobQueue)
        services.jobQueue->pauseForExternalTask();
    setIsLoading(true);
    emit folderSyncToast(QStringLiteral("Scanning system fonts..."), QStringLiteral("info"), ToastKind::info);
}

// The scan itself, once beginScan has claimed it; from any thread.
void FontCatalogModel::runSystemScan()
{
    // The scan is not claimed here. finishLibraryScan releases the claim at the end, so a caller
    // without one would release a claim held by another scan.
    const QPointer<FontCatalogModel> self(this);
    const auto svc = folderState->services();
    const auto cancel = folderState->cancelFlag();
    services.runTask([self, svc, cancel] {
        logInfo("Scanning system fonts and Adobe fonts into local SQLite database...");
        int found = 0;
        std::string failure;
        try {
            const Kernova::DiscoveryServices discovery = discoveryFor(*svc);
            found += static_cast<int>(Kernova::discoverSystemFonts(cancel.get(), {}, false, discovery).size());
            found += static_cast<int>(Kernova::scanAdobeFonts(cancel.get(), {}, false, discovery).size());
        } catch (const std::exception& e) {
            // Kept as text because the exception object is gone by the time the posted message
            // runs.
            failure = e.what();
        } catch (...) {
            failure = "unknown error";
        }
        // The reload shows whatever was stored before a failure.
        postToModel(self, [found, failure](FontCatalogModel* m) {
            if (!failure.empty())
                m->reportScanFailure(true, failure);
            m->finishLibraryScan(true, found);
        });
    });
}

// A rescan or system scan that threw: logged and told to the user (the
// reload that follows shows what was stored before the failure).
void FontCatalogModel::reportScanFailure(bool systemOnly, const std::string& error)
{
    logError(std::string(systemOnly ? "System font scan" : "Library rescan") + " failed: " + error);
    emit folderSyncToast(systemOnly ? QStringLiteral("The system font scan failed: %1").arg(QString::fromStdString(error))
                                    : QStringLiteral("The library rescan failed: %1").arg(QString::fromStdString(error)),
                         QStringLiteral("warning"), ToastKind::failure);
}

// Ends either kind of scan and must run once for each successful beginScan. The claim is released
// first, then the rows are loaded again, and only after that call does the job queue resume.
void FontCatalogModel::finishLibraryScan(bool systemOnly, int fontCount)
{
    folderState->endScan();
    if (systemOnly) {
        // The held system rows date from before the scan and have to go before the reload, or the
        // system view could be served from them. The block also ends the write access before
        // loadFromDatabase is called.
        auto lists = rowStore.write();
        lists->cachedSystemRows.clear();
    }
    // Logged before the reload starts, so the reload's own lines follow it.
    const QString found = Kernova::Platform::counted(fontCount, QStringLiteral("font"));
    const QString done = systemOnly ? QStringLiteral("System fonts scanned: %1 found").arg(found)
                                    : QStringLiteral("Library rescanned: %1 found").arg(found);
    logInfo(done.toStdString());
    loadFromDatabase();
    // Matches the pause made when the scan began, under the same test for a model without a queue.
    if (services.jobQueue)
        services.jobQueue->resumeAfterExternalTask();
    if (!systemOnly)
        updateCategoryCounts(false);
    emit folderSyncToast(done, QStringLiteral("check"), ToastKind::success);
}

// The condition of the folder view (mode 8): files below activeFolderPath.
bool FontCatalogModel::isFolderScanRunning() const
{
    // True from beginScan until finishLibraryScan; indexing a newly added folder does not count,
    // as addWatchedFolder makes no claim.
    return folderState->isScanning();
}

void FontCatalogModel::pickAndAddFolder()
{
    const auto& picker = folderState->services()->pickFolder;
    // A model without a picker says so in a message instead of calling an empty function, which
    // would throw.
    if (!picker) {
        emit folderSyncToast(QStringLiteral("Choosing a folder is not available here"), QStringLiteral("info"),
                             ToastKind::info);
        return;
    }
    const QString chosen = picker(QStringLiteral("Select Font Folder to Sync"));
    // An empty answer means that the user chose nothing, and the catalogue is left alone.
    if (!chosen.isEmpty())
        addWatchedFolder(chosen);
}

// --- The folder view

void FontCatalogModel::setActiveFolderPath(const QString& path)
{
    // The path is stored without being cleaned, so code that compares it with a watched folder has
    // to clean it first.
    const QString native = QDir::toNativeSeparators(path);
    if (native.isEmpty()) {
        // Leaving the folder view.
        if (!viewState.activeFolderPath().isEmpty()) {
            // Only the path is reset; the filter mode stays as it is, so moving to another view is
            // up to the caller.
            viewState.setActiveFolderPath({});
            emit activeFolderPathChanged();
        }
        return;
    }
    // The same path is ignored only while the folder view is showing. Coming back to it from
    // another view has to go through the steps below, though the path has not changed.
    if (native == viewState.activeFolderPath() && viewState.filterMode() == 8)
        return;
    viewState.setActiveFolderPath(native);
    // Read before the mode is overwritten on the next line; afterwards the comparison would always
    // say that nothing changed.
    const bool modeChanged = viewState.filterMode() != 8;
    viewState.setFilterMode(8);
    // A folder and a collection are not active together, so the collection is dropped before the
    // signals and the reload.
    setActiveCollectionId(QString());
    emit activeFolderPathChanged();
    if (modeChanged)
        emit filterModeChanged();
    refreshHydrationInputs();
    emit hasActiveFiltersChanged();
    loadFromDatabase();
    notifyWatchedFoldersChanged();
    const QPointer<FontCatalogModel> self(this);
    Kernova::FontDatabase* db = services.database;
    // Counting is left to a task so that the view opens without waiting for it. The tree is
    // announced once above with the count it has, and again when the new one is stored.
    services.runTask([self, db, folder = utf8(cleanFolderPath(native))] {
        (void)db->syncFolderFontCount(folder);  // a display count; a failure is logged
        postToModel(self, [](FontCatalogModel* m) { m->notifyWatchedFoldersChanged(); });
    });
}

// --- The folder tree

void FontCatalogModel::toggleFolderExpansion(const QString& path)
{
    // The state is kept under the key of the clean path, so "/a/b" and "/a/b/" open and close as
    // one folder. isFolderExpanded derives its key in the same way and must go on doing so.
    const QString key = folderKey(cleanFolderPath(path));
    if (key.isEmpty())
        return;
    folderState->toggleExpansion(key);
    notifyWatchedFoldersChanged();
}

bool FontCatalogModel::isFolderExpanded(const QString& path) const
{
    return folderState->isExpanded(folderKey(cleanFolderPath(path)));
}

// Marks the folder tree for rebuilding, then announces the change. The
// tree is marked first because QML bindings hear a signal before any
// other receiver and read the tree at once.
void FontCatalogModel::notifyWatchedFoldersChanged()
{
    // Marking is all that happens here; the tree is built when someone asks for it through
    // watchedFolders or refreshWatchedFoldersCache.
    folderState->markTreeStale();
    emit watchedFoldersChanged();
}

QVariantList FontCatalogModel::watchedFolders() const
{
    // The folders are read from the store at each call, so a change there must be followed by
    // notifyWatchedFoldersChanged for the tree to be marked as out of date.
    return folderState->tree(organisationStore().getWatchedFolders(), *services.database);
}

// Builds and keeps the folder tree; safe from any thread.
void FontCatalogModel::refreshWatchedFoldersCache()
{
    folderState->refreshTree(organisationStore().getWatchedFolders(), *services.database);
}
