// FontSettingsController: comparing a cloud snapshot with the library and
// restoring it, and restoring the backup offered at first use. Downloaded
// archives are kept in a private folder, written whole then renamed, and
// read only through the backup reader; an apply checks the archive against
// the snapshot's checksum when the service gave one.
#include "settings/FontSettingsController.h"

#include "backup/BackupCatalogLink.h"
#include "backup/BackupContainer.h"
#include "backup/CloudReplies.h"
#include "backup/CloudRequests.h"
#include "backup/CloudService.h"
#include "backup/CloudTransferFolder.h"
#include "backup/LibraryBackupManager.h"
#include "backup/RestoreReportText.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "platform/Wording.h"
#include "settings/SettingsStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThreadPool>


using namespace Kernova::Backup;
using Kernova::Settings::SettingsStore;

namespace {

constexpr int kDiffTimeoutMs = 20000;
constexpr int kRestoreTimeoutMs = 30000;

// The one place that names the transfer folder. Writing, looking up, hashing and removing go
// through it, so the same file name means the same file in each of them.
std::filesystem::path transferFolderPath()
{
    return Kernova::Platform::cacheDirectory() / "cloud";
}

// Writes `bytes` whole under `name` in the transfer folder; a link or FIFO
// planted at the name is replaced, never followed.
bool writeTransferFile(const QString& name, const QByteArray& bytes)
{
    CloudTransferFolder folder(transferFolderPath());
    // The size is passed explicitly because an archive is binary: a zero byte inside it must not
    // end the text early.
    return folder.write(name.toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

bool holdsTransferFile(const QString& name)
{
    return CloudTransferFolder(transferFolderPath()).holds(name.toStdString());
}

// The SHA-256 of a transfer file read without following a link; empty when
// it cannot be read.
QString sha256OfTransferFile(const QString& name)
{
    CloudTransferFolder folder(transferFolderPath());
    // The limit is the one used for downloads, so an archive that was accepted from the service is
    // not too large to be checked here.
    const auto bytes = folder.read(name.toStdString(), kMaxBackupFileBytes);
    // The empty result cannot equal the checksum it is compared with, as applySnapshotRestore
    // compares only when one is known. An unreadable file is therefore refused and not let
    // through.
    if (!bytes)
        return {};
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(*bytes), QCryptographicHash::Sha256).toHex());
}

// The name is the link between comparing and applying: inspectSnapshotDiff writes under it and
// applySnapshotRestore looks for it. Snapshot 42 gives "kernova_diff_42.knbackup", and inspecting
// 42 again replaces that file. Change the pattern and archives saved earlier are no longer found.
QString diffFileName(int snapshotId)
{
    return QStringLiteral("kernova_diff_%1.knbackup").arg(snapshotId);
}

QStringList texts(const std::vector<std::string>& list)
{
    QStringList out;
    for (const std::string& s : list)
        out << QString::fromStdString(s);
    return out;
}

}  // namespace

// An empty result means that the folder could not be opened. Callers must test for it before using
// a path built from it.
QString FontSettingsController::cloudTransferFolder()
{
    // A real folder of ours, private: never a link someone placed there.
    const CloudTransferFolder folder(transferFolderPath());
    return folder.isOpen() ? QString::fromStdString(folder.path().string()) : QString();
}

// Downloads the snapshot, saves it under the name for its id, compares it with the library on a
// pool thread and publishes the result as a map. The file stays in the transfer folder afterwards,
// because applySnapshotRestore restores from it without downloading again.
void FontSettingsController::inspectSnapshotDiff(int snapshotId)
{
    if (!m_cloud.enabled()) {
        triggerToast(QStringLiteral("Turn on cloud synchronization to compare snapshots."));
        return;
    }
    const QString base = cloudApiBaseUrl();
    if (base.isEmpty()) {
        triggerToast(QStringLiteral("No cloud service is configured."));
        return;
    }
    m_cloud.setInspecting(true);
    emit isInspectingDiffChanged();
    triggerToast(QStringLiteral("Analyzing cloud snapshot differences..."));
    const CloudIdentity identity{m_cloud.accountEmail(), m_cloud.deviceId(), currentAppVersion()};
    QPointer<FontSettingsController> self(this);
    sendCloudRequest(*network(),
                     cloudRequest(base, QStringLiteral("/api/v1/sync/download/%1").arg(snapshotId), identity, true,
                                  kDiffTimeoutMs),
                     base, kMaxBackupFileBytes, [self, snapshotId](const CloudAnswer& answer) {
        if (!self)
            return;
        // The flag covers the download alone. It is lowered before the outcome is examined, so the
        // comparison on the pool thread runs with it already down.
        self->m_cloud.setInspecting(false);
        emit self->isInspectingDiffChanged();
        // Tested before the general failure so that the user reads the size limit and not an
        // unspecific error.
        if (answer.tooLarge) {
            self->triggerToast(QStringLiteral("Failed to fetch cloud snapshot: it is larger than 64 MiB."));
            return;
        }
        if (!answer.ok) {
            self->triggerToast(QStringLiteral("Failed to fetch cloud snapshot: ") + answer.error);
            return;
        }
        const QByteArray& body = answer.body;
        if (body.isEmpty()) {
            self->triggerToast(QStringLiteral("Cloud snapshot is empty."));
            return;
        }
        const QString folder = cloudTransferFolder();
        // With an empty folder this would give "/kernova_diff_42.knbackup", a path at the root.
        // The test of the folder below therefore has to come before the path is used.
        const QString path = folder + QLatin1Char('/') + diffFileName(snapshotId);
        if (folder.isEmpty() || !writeTransferFile(diffFileName(snapshotId), body)) {
            // Never compare (and later apply) an older archive of that id.
            if (!folder.isEmpty())
                CloudTransferFolder(transferFolderPath()).remove(diffFileName(snapshotId).toStdString());
            self->triggerToast(QStringLiteral("Could not parse cloud snapshot: the snapshot could not be saved."));
            return;
        }
        LibraryBackupManager* manager = self->backupManagerFor(QStringLiteral("Comparing with the cloud snapshot"));
        if (!manager)
            return;
        QThreadPool::globalInstance()->start([self, manager, path, snapshotId] {
            BackupDiffSummary summary;
            std::string error;
            const bool ok = manager->compareWithLibrary(path.toStdString(), summary, error, false);
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, ok, summary, error, path, snapshotId] {
                    if (!self)
                        return;
                    if (!ok) {
                        self->triggerToast(QStringLiteral("Could not parse cloud snapshot: ") +
                                           QString::fromStdString(error));
                        return;
                    }
                    // The views receive the comparison as one flat map. tempPath names the saved
                    // archive, and the counts and name lists come in local and remote pairs, with
                    // the shared names listed once.
                    QVariantMap diff;
                    diff.insert(QStringLiteral("snapshotId"), snapshotId);
                    diff.insert(QStringLiteral("tempPath"), path);
                    diff.insert(QStringLiteral("remoteDevice"), QString::fromStdString(summary.remoteDevice));
                    const QString created = QString::fromStdString(summary.remoteCreatedAt);
                    diff.insert(QStringLiteral("remoteCreatedAt"), formatCloudTimestamp(created, created));
                    diff.insert(QStringLiteral("localCollectionsCount"), summary.localCollectionsCount);
                    diff.insert(QStringLiteral("remoteCollectionsCount"), summary.remoteCollectionsCount);
                    diff.insert(QStringLiteral("localTagsCount"), summary.localTagsCount);
                    diff.insert(QStringLiteral("remoteTagsCount"), summary.remoteTagsCount);
                    diff.insert(QStringLiteral("localFavoritesCount"), summary.localFavoritesCount);
                    diff.insert(QStringLiteral("remoteFavoritesCount"), summary.remoteFavoritesCount);
                    diff.insert(QStringLiteral("localOnlyCollections"), texts(summary.localOnlyCollections));
                    diff.insert(QStringLiteral("remoteOnlyCollections"), texts(summary.remoteOnlyCollections));
                    diff.insert(QStringLiteral("commonCollections"), texts(summary.commonCollections));
                    diff.insert(QStringLiteral("localOnlyTags"), texts(summary.localOnlyTags));
                    diff.insert(QStringLiteral("remoteOnlyTags"), texts(summary.remoteOnlyTags));
                    diff.insert(QStringLiteral("commonTags"), texts(summary.commonTags));
                    const QVariantMap snapshot = self->m_cloud.snapshot(snapshotId);
                    // These extras come from the snapshot list and not from the archive. If the
                    // list does not hold this id, the three keys are missing from the map; if the
                    // entry lacks one of them, the key is inserted with an invalid value.
                    if (!snapshot.isEmpty()) {
                        for (const char* key : {"sizeHuman", "timestampFormatted", "checksumSha256"})
                            diff.insert(QLatin1String(key), snapshot.value(QLatin1String(key)));
                    }
                    // Stored before the signals, so that a view which reads the current comparison
                    // in answer to the first one already finds the new data.
                    self->m_cloud.setDiff(diff);
                    emit self->currentDiffDataChanged();
                    emit self->snapshotDiffReady(diff);
                },
                Qt::QueuedConnection);
        });
    });
}

// Restores from the archive that inspectSnapshotDiff saved; nothing is downloaded, so this works
// without a connection. cleanReplace empties the library first, otherwise the snapshot is merged
// into it. The checks that can refuse come before the running flag is raised, so an early return
// has nothing to undo.
void FontSettingsController::applySnapshotRestore(int snapshotId, bool cleanReplace)
{
    if (m_restore.running()) {
        triggerToast(QStringLiteral("A library restore operation is already in progress."));
        return;
    }
    // The inspected archive, found by its name in the transfer folder (also
    // after a restart); a link at that name is not an archive.
    const QString folder = cloudTransferFolder();
    const QString path = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + diffFileName(snapshotId);
    if (path.isEmpty() || !holdsTransferFile(diffFileName(snapshotId))) {
        triggerToast(QStringLiteral("Snapshot archive not found. Please re-inspect."));
        return;
    }
    // The archive must be the snapshot the service describes, when it says.
    const QString expected = m_cloud.snapshot(snapshotId)
                                 .value(QStringLiteral("checksumSha256"))
                                 .toString()
                                 .trimmed()
                                 .toLower();
    // The listed checksum was trimmed and lowered above because toHex writes lowercase digits:
    // "AB12 " from the service then matches "ab12". If the snapshot is not in the current list
    // there is nothing to compare with, and the step is skipped.
    if (!expected.isEmpty() && sha256OfTransferFile(diffFileName(snapshotId)) != expected) {
        triggerToast(QStringLiteral("Cloud restore failed: the saved snapshot differs from the cloud's. Please "
                                    "re-inspect."));
        return;
    }
    LibraryBackupManager* manager = backupManagerFor(QStringLiteral("Cloud restore"));
    if (!manager)
        return;
    // This restore does not go through startRestoreTask, because its ending differs: it records a
    // snapshot id and names the mode in its toast. The flag is therefore lowered in the callback
    // below.
    m_restore.setRunning(true);
    emit isRestoringChanged();
    triggerToast(cleanReplace ? QStringLiteral("Applying clean mirror restore...")
                              : QStringLiteral("Applying additive merge restore..."));
    RestoreOptions options;
    // Preferences stay out even in a clean replace. The fields not set here keep the defaults of
    // RestoreOptions.
    options.restorePreferences = false;
    options.clearLibraryFirst = cleanReplace;
    QPointer<FontSettingsController> self(this);
    QThreadPool::globalInstance()->start([self, manager, path, options, cleanReplace, snapshotId] {
        RestoreReport report;
        std::string error;
        // The last argument matches what startRestoreTask passes for a cloud archive: the file is
        // read without following a link at its name.
        const bool ok = manager->importBackup(path.toStdString(), options, report, error, false);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, ok, report, error, cleanReplace, snapshotId] {
                if (!self)
                    return;
                self->m_restore.setRunning(false);
                emit self->isRestoringChanged();
                if (!ok) {
                    self->triggerToast(QStringLiteral("Cloud restore failed: ") + QString::fromStdString(error));
                    return;
                }
                // The reload comes before the signals below, so that views answering them do not
                // show the catalogue from before the restore.
                if (self->m_backupLink)
                    self->m_backupLink->reloadLibrary();
                emit self->pendingRelinkCountChanged();
                emit self->portableBackupRestored(report.totalMapped, report.skippedCount,
                                                  QString::fromStdString(report.reportFilePath));
                // Taken after the import, so that it describes the library as it now stands. One
                // taken earlier would make the next status check see local changes that are not
                // there.
                const QString fingerprint = self->libraryFingerprint();
                const QVariantMap snapshot = self->m_cloud.snapshot(snapshotId);
                // If the list no longer holds the snapshot, the recorded checksum is kept instead
                // of being blanked. A listed one is trimmed and lowered in the same way as for the
                // check before the restore.
                const QString checksum = snapshot.isEmpty()
                                             ? self->m_cloud.record().checksum
                                             : snapshot.value(QStringLiteral("checksumSha256")).toString().trimmed().toLower();
                self->m_cloud.recordRestore(checksum, fingerprint, snapshotId);
                self->m_cloud.setStatus(QStringLiteral("UP_TO_DATE"), QStringLiteral("UP TO DATE"),
                                        QStringLiteral("Local library is identical to cloud snapshot."));
                emit self->cloudSyncStatusChanged();
                self->triggerToast((cleanReplace ? QStringLiteral("Clean replace complete.")
                                                 : QStringLiteral("Additive merge complete.")) +
                                   QLatin1Char(' ') + restoredFontsText(report) + QLatin1Char('.'));
            },
            Qt::QueuedConnection);
    });
}

// Restores the offer kept in m_restore, which comes from one of two sources. An offer of the
// service is downloaded into the transfer folder first; one found on this computer is read where
// it lies. Both then go through executeRestoreArchive with the user's options and end in
// finishCloudArchiveRestore.
void FontSettingsController::restoreFromCloudBackup(const QVariantMap& selectiveOptions)
{
    if (m_restore.running()) {
        triggerToast(QStringLiteral("A library restore operation is already in progress."));
        return;
    }
    if (m_restore.offerIsRemote()) {
        const QString base = cloudApiBaseUrl();
        if (base.isEmpty()) {
            triggerToast(QStringLiteral("No cloud service is configured."));
            return;
        }
        // Raised before the download and not just before the import, so that no second restore can
        // begin while the archive is still on its way.
        m_restore.setRunning(true);
        emit isRestoringChanged();
        triggerToast(QStringLiteral("Downloading cloud backup from server..."));
        const CloudIdentity identity{m_cloud.accountEmail(), m_cloud.deviceId(), currentAppVersion()};
        QPointer<FontSettingsController> self(this);
        sendCloudRequest(*network(),
                         cloudRequest(restoreDownloadAddress(base, m_restore.offer()), identity, true,
                                      kRestoreTimeoutMs),
                         base, kMaxBackupFileBytes, [self, selectiveOptions](const CloudAnswer& answer) {
            if (!self)
                return;
            // Ends the restore on a failure before the import. Going through this helper keeps the
            // flag, the signal and the toast together, so a new failure case should return through
            // it as well.
            auto stop = [&](const QString& toast) {
                self->m_restore.setRunning(false);
                emit self->isRestoringChanged();
                self->triggerToast(toast);
            };
            if (answer.tooLarge)
                return stop(QStringLiteral("Download failed: the backup is larger than 64 MiB."));
            if (!answer.ok)
                return stop(QStringLiteral("Download failed: ") + answer.error);
            const QByteArray& body = answer.body;
            if (body.isEmpty())
                return stop(QStringLiteral("Downloaded cloud backup is empty."));
            const QString folder = cloudTransferFolder();
            // The name is fixed, so each download replaces the one before and these archives do
            // not pile up. The diff archives differ: they are kept by snapshot id.
            const QString path = folder + QStringLiteral("/kernova_cloud_restore.knbackup");
            if (folder.isEmpty() || !writeTransferFile(QStringLiteral("kernova_cloud_restore.knbackup"), body))
                return stop(QStringLiteral("Cannot write temporary restore file."));
            // The running flag stays raised on this path; finishCloudArchiveRestore lowers it once
            // the import has ended.
            self->executeRestoreArchive(path, selectiveOptions);
        });
        return;
    }
    const QString path = m_restore.offerValue(QStringLiteral("backupPath")).toString();
    // The archive may have been moved or deleted between the search and the user's answer. A
    // folder at that path is turned away too. The flag is not raised yet, so a plain return is
    // enough.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        triggerToast(QStringLiteral("Cloud backup archive not accessible."));
        return;
    }
    m_restore.setRunning(true);
    emit isRestoringChanged();
    triggerToast(QStringLiteral("Restoring cloud library backup in background..."));
    executeRestoreArchive(path, selectiveOptions);
}

// Ends a restore of either kind of offer, on the controller's thread. It is also reached without
// an import when no library is open, and ok is false then. The flag is lowered first, so that a
// failed attempt can be repeated.
void FontSettingsController::finishCloudArchiveRestore(bool ok, const RestoreReport& report, const QString& error)
{
    m_restore.setRunning(false);
    emit isRestoringChanged();
    if (!ok) {
        triggerToast(QStringLiteral("Cloud restore failed: ") + error);
        return;
    }
    if (m_backupLink)
        m_backupLink->reloadLibrary();
    emit pendingRelinkCountChanged();
    emit portableBackupRestored(report.totalMapped, report.skippedCount, QString::fromStdString(report.reportFilePath));
    // A finished restore of the service's offer is a sync with that backup.
    if (m_restore.offerIsRemote()) {
        // Filled entirely from the offer, so nothing of an earlier sync survives; an upload, in
        // contrast, starts from the stored record. A missing backupId becomes 0. An archive found
        // on this computer skips this block and leaves the record and the status alone.
        CloudSyncRecord c;
        c.checksum = m_restore.offerValue(QStringLiteral("checksumSha256")).toString();
        c.fingerprint = libraryFingerprint();
        c.snapshotId = m_restore.offerValue(QStringLiteral("backupId")).toInt();
        c.lastTime = m_restore.offerValue(QStringLiteral("timestampFormatted")).toString();
        c.lastDevice = m_restore.offerValue(QStringLiteral("deviceName")).toString();
        // The record is stored before the signals, so that views which read the last sync time in
        // answer find the new one.
        m_cloud.recordSync(c);
        emit lastCloudSyncTimeChanged();
        m_cloud.setStatus(QStringLiteral("UP_TO_DATE"), QStringLiteral("UP TO DATE"),
                          QStringLiteral("Local library is identical to cloud snapshot."));
        emit cloudSyncStatusChanged();
    }
    triggerToast(QStringLiteral("Cloud sync restored: ") + restoredFontsText(report));
}

void FontSettingsController::skipCloudBackup()
{
    // Drops the offer without touching the library or the list of snapshots. The backup itself is
    // not deleted, so a later checkCloudBackupAvailable can offer it again.
    m_restore.clearOffer();
    triggerToast(QStringLiteral("Starting fresh with clean library for ") + m_cloud.accountEmail());
}
