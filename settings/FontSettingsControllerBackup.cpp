// FontSettingsController: portable backups. Export and restore of the
// library organisation, the restore report for the views and the clipboard,
// fonts left pending by a restore, and the search for a local backup to
// offer.
#include "settings/FontSettingsController.h"

#include "backup/BackupArchiveSearch.h"
#include "backup/BackupCatalogLink.h"
#include "backup/BackupContainer.h"
#include "backup/LibraryBackupManager.h"
#include "backup/RestoreReportText.h"
#include "library/CloudDrives.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "platform/Wording.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

using Kernova::Backup::LibraryBackupManager;
using Kernova::Backup::RestoreOptions;
using Kernova::Backup::RestoreReport;

namespace {

// The dialog is built by hand instead of through the static helper so that a default suffix can be
// set: typing "fonts" gives "fonts.knbackup". A cancelled dialog returns an empty string, which
// exportPortableBackup takes as a quiet stop without a toast.
QString programSaveFile(const QString& title, const QString& filter, const QString& proposedName)
{
    QFileDialog dialog(nullptr, title, QDir::homePath() + QLatin1Char('/') + proposedName, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("knbackup"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString programOpenFile(const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(nullptr, title, QDir::homePath(), filter);
}

QString programPickFolder(const QString& title)
{
    return QFileDialog::getExistingDirectory(nullptr, title, QDir::homePath(), QFileDialog::ShowDirsOnly);
}

// findLocalBackupArchive calls this on its own thread before the search task starts, so the worker
// receives a finished list of folders and does not touch the locator itself.
QStringList programSearchFolders(CloudFolderLocator& cloudFolders)
{
    const QString base = QString::fromStdString(Kernova::Platform::userDataHome().string());
    return Kernova::Backup::backupSearchFolders(base, cloudFolders.listProviders());
}

// Turns the views' loose map into typed options. A key missing from the map takes its fallback, so
// the empty map passed by restorePortableBackup restores collections, tags, favorites, notes and
// style overrides but leaves the preferences alone. A key that is present wins, so restoreTags set
// to false keeps the tags out.
RestoreOptions optionsFromMap(const QVariantMap& map)
{
    RestoreOptions o;
    auto flag = [&map](const char* key, bool fallback) {
        const QString k = QString::fromLatin1(key);
        return map.contains(k) ? map.value(k).toBool() : fallback;
    };
    o.restoreCollections = flag("restoreCollections", true);
    o.restoreTags = flag("restoreTags", true);
    o.restoreFavorites = flag("restoreFavorites", true);
    o.restoreNotes = flag("restoreNotes", true);
    o.restoreStyleOverrides = flag("restoreStyleOverrides", true);
    o.restorePreferences = flag("restorePreferences", false);
    // Clearing cannot be asked for through the map; a key of that name would be ignored. Emptying
    // the library first is set in applySnapshotRestore, which builds its own options.
    o.clearLibraryFirst = false;
    return o;
}

}  // namespace

// The function members may be left empty: the dialogs and the folder search then fall back to the
// program* functions above. The manager has no such fallback; null means that no library is open.
// The pointer is copied into pool tasks, so the manager must outlive the tasks still running.
void FontSettingsController::setBackupSeams(BackupSeams seams)
{
    m_backup = std::move(seams);
}

// The link may be null. Code that reloads the library or watches a folder tests it first and goes
// on without it.
void FontSettingsController::setBackupCatalogLink(Kernova::Backup::BackupCatalogLink* link)
{
    m_backupLink = link;
}

LibraryBackupManager* FontSettingsController::backupManager() const
{
    return m_backup.manager;
}

// For actions the user started: a null result has already been logged and shown, so callers just
// return. The action opens both messages and must read as a subject: "Export" gives "Export is not
// available: no library is open."
LibraryBackupManager* FontSettingsController::backupManagerFor(const QString& action)
{
    if (!m_backup.manager) {
        logError(action.toStdString() + ": this window was given no library to back up.");
        triggerToast(action + QStringLiteral(" is not available: no library is open."));
    }
    return m_backup.manager;
}

// Without a library this gives a default report, so the views and the clipboard functions need no
// null case of their own.
RestoreReport FontSettingsController::lastRestoreReport() const
{
    return m_backup.manager ? m_backup.manager->lastRestoreReport() : RestoreReport{};
}

// Empty when no library is open. The value goes into the sync record after an upload or a cloud
// restore and is handed to decideCloudStatus when the snapshots are listed again.
QString FontSettingsController::libraryFingerprint() const
{
    return m_backup.manager ? QString::fromStdString(m_backup.manager->computeLibraryFingerprint()) : QString();
}

QString FontSettingsController::backupAccountEmail() const
{
    return m_cloud.accountEmail().trimmed();
}

int FontSettingsController::pendingRelinkCount() const
{
    return m_backup.manager ? m_backup.manager->pendingRelinkCount() : 0;
}

// Asks for the path first, then writes the archive on a pool thread and brings the outcome back
// through a queued call, because toasts belong on the controller's own thread. The library is
// looked up after the dialog, so with no library open the user sees the refusal once a path has
// been chosen.
void FontSettingsController::exportPortableBackup()
{
    const QString proposed = QStringLiteral("kernova_library_backup_") +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")) +
                             QStringLiteral(".knbackup");
    const QString title = QStringLiteral("Export Portable Library Backup");
    const QString filter = QStringLiteral("Kernova Portable Backup (*.knbackup);;JSON Document (*.json)");
    const QString path =
        m_backup.saveFile ? m_backup.saveFile(title, filter, proposed) : programSaveFile(title, filter, proposed);
    if (path.isEmpty())
        return;
    LibraryBackupManager* manager = backupManagerFor(QStringLiteral("Export"));
    if (!manager)
        return;
    triggerToast(QStringLiteral("Exporting library backup..."));
    QPointer<FontSettingsController> self(this);
    QThreadPool::globalInstance()->start([self, manager, path] {
        std::string error;
        // The chosen path decides the format, so the dialog's selected filter does not have to be
        // carried along.
        const bool ok = manager->exportBackup(path.toStdString(), error,
                                              Kernova::Backup::exportWantsContainer(path.toStdString()));
        const QString text = QString::fromStdString(error);
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self, ok, path, text] {
                    if (!self)
                        return;
                    // The manager's error may already carry the prefix. "Export failed: disk full"
                    // is shown as it is, while "disk full" gets the prefix added, so the words do
                    // not appear twice.
                    if (ok)
                        self->triggerToast(QStringLiteral("Library backup exported: ") + QFileInfo(path).fileName());
                    else
                        self->triggerToast(text.startsWith(QStringLiteral("Export failed: "))
                                               ? text
                                               : QStringLiteral("Export failed: ") + text);
                },
                Qt::QueuedConnection);
    });
}

// Restores with the default options. The running flag is raised here and lowered in
// finishPortableRestore, which startRestoreTask also calls when no library is open.
void FontSettingsController::restorePortableBackup()
{
    if (m_restore.running()) {
        triggerToast(QStringLiteral("A library restore operation is already in progress."));
        return;
    }
    const QString title = QStringLiteral("Select Kernova Backup to Restore");
    const QString filter = QStringLiteral("Kernova Portable Backup (*.knbackup *.json);;All Files (*)");
    const QString path = m_backup.openFile ? m_backup.openFile(title, filter) : programOpenFile(title, filter);
    // The flag is tested a second time because the file dialog runs its own event loop, and
    // another restore may have begun while it was open.
    if (path.isEmpty() || m_restore.running())
        return;
    // Raised before the task is started, since startRestoreTask does not do it. A caller that
    // forgot would let a second restore run beside the first.
    m_restore.setRunning(true);
    emit isRestoringChanged();
    triggerToast(QStringLiteral("Restoring library backup in background..."));
    startRestoreTask(path, {}, false);
}

// Expects the running flag to be raised already, as both branches of restoreFromCloudBackup do.
// The true argument sends the outcome to finishCloudArchiveRestore instead of
// finishPortableRestore.
void FontSettingsController::executeRestoreArchive(const QString& path, const QVariantMap& options)
{
    startRestoreTask(path, options, true);
}

// The shared worker half of a portable and a cloud restore. The cloud flag decides two things:
// whether the reader may follow a link at the path, and which finish function gets the result. The
// finish function runs on the controller's thread and lowers the running flag.
void FontSettingsController::startRestoreTask(const QString& path, const QVariantMap& options, bool cloud)
{
    LibraryBackupManager* manager = backupManager();
    // The finish function has to run here too. A bare return would leave the running flag raised,
    // and later restores would be refused as already in progress.
    if (!manager) {
        const QString error = QStringLiteral("no library is open.");
        logError("Restore: this window was given no library to restore into.");
        if (cloud)
            finishCloudArchiveRestore(false, {}, error);
        else
            finishPortableRestore(false, {}, error);
        return;
    }
    QPointer<FontSettingsController> self(this);
    // Converted before the task starts, so the worker carries a plain struct and not the views'
    // map.
    const RestoreOptions restoreOptions = optionsFromMap(options);
    QThreadPool::globalInstance()->start([self, manager, path, restoreOptions, cloud] {
        RestoreReport report;
        std::string error;
        // A cloud archive is the program's own transfer file: read without
        // following a link planted at its name.
        const bool ok = manager->importBackup(path.toStdString(), restoreOptions, report, error, !cloud);
        const QString text = QString::fromStdString(error);
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self, ok, report, text, cloud] {
                    if (!self)
                        return;
                    if (cloud)
                        self->finishCloudArchiveRestore(ok, report, text);
                    else
                        self->finishPortableRestore(ok, report, text);
                },
                Qt::QueuedConnection);
    });
}

// The running flag goes down before the outcome is looked at, so a failed restore can be tried
// again at once. On success the catalogue is told to reload before the signals go out, so that
// views answering them do not work from the old state.
void FontSettingsController::finishPortableRestore(bool ok, const RestoreReport& report, const QString& error)
{
    m_restore.setRunning(false);
    emit isRestoringChanged();
    if (!ok) {
        triggerToast(QStringLiteral("Restore failed: ") + error);
        return;
    }
    if (m_backupLink)
        m_backupLink->reloadLibrary();
    emit pendingRelinkCountChanged();
    emit portableBackupRestored(report.totalMapped, report.skippedCount, QString::fromStdString(report.reportFilePath));
    triggerToast(QStringLiteral("Library restored: ") + restoredFontsText(report));
}

QVariantMap FontSettingsController::getLastRestoreReport() const
{
    return Kernova::Backup::restoreReportMap(lastRestoreReport());
}

QVariantList FontSettingsController::getMissingFontsList() const
{
    return Kernova::Backup::missingFontsList(lastRestoreReport());
}

// Works from the last report whatever its state, so with no library open it copies the text made
// from a default report.
void FontSettingsController::copyRestoreReportToClipboard() const
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(Kernova::Backup::restoreReportText(lastRestoreReport()));
}

void FontSettingsController::copyMissingFontsToClipboard() const
{
    // An empty text leaves the clipboard as it is, so whatever the user copied before is not
    // wiped.
    const QString text = Kernova::Backup::missingFontsText(getMissingFontsList());
    if (text.isEmpty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// Adds a folder and relinks pending fonts twice: at once, against what is already catalogued, and
// again when the link reports that the folder was taken in. With 5 fonts pending of which 2 are
// already known, the first toast reports 2 and a later one can report the other 3.
void FontSettingsController::locateAndRegisterMissingFolder()
{
    const QString title = QStringLiteral("Select Folder Containing Fonts to Register in Folders TROVE");
    const QString folder = m_backup.pickFolder ? m_backup.pickFolder(title) : programPickFolder(title);
    if (folder.isEmpty())
        return;
    LibraryBackupManager* manager = backupManagerFor(QStringLiteral("Adding a folder"));
    if (!manager)
        return;
    // Comes before reloadFolders, so that the reloaded list can include the new folder.
    manager->watchFolder(folder.toStdString());
    reloadFolders();
    const std::string label = folder.toStdString();
    if (m_backupLink) {
        // Most fonts are catalogued only after the folder's scan: relink
        // again once it has been taken in.
        QPointer<FontSettingsController> self(this);
        m_backupLink->watchFolder(folder, [self, manager, label] {
            if (!self)
                return;
            const int late = manager->relinkPendingFonts(label);
            emit self->pendingRelinkCountChanged();
            // A second pass that finds nothing stays silent, because the first pass has already
            // told the user that the folder was added. The count signal above goes out either way.
            if (late > 0) {
                if (self->m_backupLink)
                    self->m_backupLink->reloadLibrary();
                self->triggerToast(QStringLiteral("Registered folder and relinked %1!")
                                       .arg(Kernova::Platform::counted(late, QStringLiteral("font"))));
            }
        });
    }
    // Does not wait for the scan requested above. Without a link this is the one relinking pass
    // the folder gets here.
    const int count = manager->relinkPendingFonts(label);
    emit pendingRelinkCountChanged();
    // Zero is no failure: the folder is registered, but nothing pending matched yet. The toast
    // shows the last part of the path, so "/srv/type/Fonts" appears as "Fonts".
    if (count <= 0) {
        triggerToast(QStringLiteral("Folder added to Folders TROVE: ") + QDir(folder).dirName());
        return;
    }
    if (m_backupLink)
        m_backupLink->reloadLibrary();
    triggerToast(QStringLiteral("Registered folder and relinked %1!")
                     .arg(Kernova::Platform::counted(count, QStringLiteral("font"))));
}

// The signal and the toast go out even without a library; pendingRelinkCount answers 0 in that
// case, so the views still end up right.
void FontSettingsController::clearPendingRelinks()
{
    if (m_backup.manager)
        m_backup.manager->clearPendingRelinks();
    emit pendingRelinkCountChanged();
    triggerToast(QStringLiteral("Unlinked font reminders cleared."));
}

// Looks for an archive on this computer, as the fallback of checkCloudBackupAvailable. The folders
// and the address are read before the task starts, so the worker searches with its own copies and
// not with the controller's members.
void FontSettingsController::findLocalBackupArchive(bool userTriggered)
{
    const QStringList folders = m_backup.searchFolders ? m_backup.searchFolders() : programSearchFolders(m_services.cloudFolders());
    const QString email = backupAccountEmail();
    QPointer<FontSettingsController> self(this);
    QThreadPool::globalInstance()->start([self, folders, email, userTriggered] {
        const Kernova::Backup::ArchiveSearchResult result = Kernova::Backup::findNewestBackupArchive(folders, email);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, result, userTriggered] {
                if (!self)
                    return;
                using Outcome = Kernova::Backup::ArchiveSearchResult::Outcome;
                if (result.outcome == Outcome::Offer) {
                    logInfo("FontSettingsController: A backup archive of this account was found and is offered.");
                    // Stored before the signal, because restoreFromCloudBackup reads the offer
                    // from m_restore and not from the map that the views receive.
                    self->m_restore.setOffer(result.offer);
                    emit self->firstLoginCloudBackupFound(result.offer);
                } else if (userTriggered) {
                    // An empty result is reported to a user who asked for the search; an automatic
                    // check ends without a toast. A found archive is announced in both cases.
                    self->triggerToast(result.outcome == Outcome::Unreadable
                                           ? QStringLiteral("No readable cloud backup found.")
                                           : QStringLiteral("No cloud backups found for your account."));
                }
            },
            Qt::QueuedConnection);
    });
}
