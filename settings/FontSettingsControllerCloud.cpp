// FontSettingsController: the cloud library's read side. The service
// address, the account and the device id; the snapshot list with the cloud
// status; the newest backup offered at first use. Identity data goes only to
// the configured service over https (plain http to loopback alone, for
// tests) and never into the log at INFO.
#include "settings/FontSettingsController.h"

#include "backup/BackupContainer.h"
#include "backup/BackupText.h"
#include "backup/CloudReplies.h"
#include "backup/CloudRequests.h"
#include "backup/CloudService.h"
#include "backup/LibraryBackupManager.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "settings/SettingsStore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHttpMultiPart>
#include <QLocale>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThreadPool>

using namespace Kernova::Backup;
using Kernova::Settings::SettingsStore;

namespace {

// Both limits are 10 seconds, shorter than the push limit below, as these calls fetch small JSON
// replies and not archives.
constexpr int kListTimeoutMs = 10000;
constexpr int kLatestTimeoutMs = 10000;

const QString kNoServiceMessage = QStringLiteral(
    "No cloud service is configured. Your library stays on this computer; portable backups still work.");
const QString kNoAccountMessage =
    QStringLiteral("No cloud account is signed in. Your library stays on this computer.");
// Shared by the start-up state, a refresh while paused and the switch being turned off, so the
// status reads the same whichever of them set it.
const QString kPausedMessage =
    QStringLiteral("Cloud synchronization is paused. Your font metadata stays 100% offline.");

}  // namespace

// The tests run in order of importance: a missing service hides a missing account, and both hide a
// paused switch. If none applies, the status keeps the value it already had. Call this once per
// controller: a second call would connect the signals again, and each change would then be
// announced twice.
void FontSettingsController::initCloudState()
{
    // What the status says before any reply; "IDLE" claims nothing.
    if (cloudApiBaseUrl().isEmpty())
        m_cloud.setStatus(QStringLiteral("NOT_CONFIGURED"), QString(), kNoServiceMessage);
    else if (m_cloud.accountEmail().trimmed().isEmpty())
        m_cloud.setStatus(QStringLiteral("NOT_CONFIGURED"), QString(), kNoAccountMessage);
    else if (!m_cloud.enabled())
        m_cloud.setStatus(QStringLiteral("OFFLINE"), QStringLiteral("OFFLINE"), kPausedMessage);
    // Each state change of the switch or a push changes the header's pill.
    connect(this, &FontSettingsController::isSyncingCloudChanged, this, &FontSettingsController::cloudSyncStatusChanged);
    connect(this, &FontSettingsController::isCloudSyncEnabledChanged, this,
            &FontSettingsController::cloudSyncStatusChanged);
}

bool FontSettingsController::cloudServiceConfigured() const
{
    return !cloudApiBaseUrl().isEmpty();
}

// Worked out anew on each call and not cached, so a request uses the address as the settings give
// it at that moment. An empty result means that nothing may be sent, and callers test for it. The
// qualified name is needed, because a plain call would find this method itself.
QString FontSettingsController::cloudApiBaseUrl() const
{
    return Kernova::Backup::cloudApiBaseUrl(CloudServiceAddress::fromSettings());
}

// Lists the snapshots and derives the status from them. The outcome arrives later in the callback,
// so callers must not expect a fresh list on return. An unconfigured service and a paused switch
// are settled before anything is sent.
void FontSettingsController::refreshCloudSnapshots()
{
    const QString email = m_cloud.accountEmail().trimmed();
    const QString base = cloudApiBaseUrl();
    if (email.isEmpty() || base.isEmpty()) {
        // No account, or no service configured: nothing is sent.
        m_cloud.setStatus(QStringLiteral("NOT_CONFIGURED"), QString(), base.isEmpty() ? kNoServiceMessage : kNoAccountMessage);
        // The list is emptied so that snapshots of an earlier account or service do not stay on
        // view.
        m_cloud.setSnapshots({});
        emit cloudSnapshotsListChanged();
        emit cloudSyncStatusChanged();
        return;
    }
    // Unlike the unconfigured case above, a pause leaves the known snapshots in place and changes
    // just the status.
    if (!m_cloud.enabled()) {
        m_cloud.setStatus(QStringLiteral("OFFLINE"), QStringLiteral("OFFLINE"), kPausedMessage);
        emit cloudSyncStatusChanged();
        return;
    }
    logDebug("FontSettingsController: listing cloud snapshots for " + maskEmail(email.toStdString()));
    const CloudIdentity identity{email, m_cloud.deviceId(), currentAppVersion()};
    QPointer<FontSettingsController> self(this);
    sendCloudRequest(*network(), cloudRequest(base, QStringLiteral("/api/v1/sync/list"), identity, true, kListTimeoutMs),
                     base, kMaxCloudJsonBytes, [self](const CloudAnswer& answer) {
        if (!self)
            return;
        // A failed request becomes a default reply, so it shares the branch below with a body that
        // could not be understood.
        const SnapshotListReply list = answer.ok ? readSnapshotListReply(answer.body) : SnapshotListReply{};
        if (!list.good) {
            // The snapshots listed earlier are kept: a failed check says nothing about what the
            // service holds. The status drops back to "IDLE" so that an earlier "UP_TO_DATE" is
            // not repeated without proof.
            self->m_cloud.setStatus(QStringLiteral("IDLE"), QString(), QStringLiteral("Unable to check cloud snapshots."));
            emit self->cloudSyncStatusChanged();
            return;
        }
        self->m_cloud.setSnapshots(list.snapshots);
        emit self->cloudSnapshotsListChanged();
        if (list.snapshots.isEmpty()) {
            // With no snapshots there is nothing to compare with, so the empty arguments suffice
            // and the library's fingerprint is not computed.
            const CloudStatus s = decideCloudStatus({}, {}, {}, {}, {});
            self->m_cloud.setStatus(s.code, s.badge, s.message);
            emit self->cloudSyncStatusChanged();
            return;
        }
        // The first entry is taken as the newest, so this depends on the order in which the reply
        // lists the snapshots.
        const QVariantMap newest = list.snapshots.first().toMap();
        // Both values must be read before showLast replaces them with those of the newest
        // snapshot. Read afterwards, they would match that snapshot, and a push from another
        // device could not be told from our own.
        const QString previousTime = self->m_cloud.lastTime();
        const QString previousDevice = self->m_cloud.lastDevice();
        self->m_cloud.showLast(newest.value(QStringLiteral("timestampFormatted")).toString(),
                               newest.value(QStringLiteral("deviceName")).toString());
        emit self->lastCloudSyncTimeChanged();
        // The time and the device are left out of this record on purpose of the call below, which
        // takes the previous ones as separate arguments.
        CloudSyncRecord record;
        record.checksum = self->m_cloud.record().checksum;
        record.fingerprint = self->m_cloud.record().fingerprint;
        record.snapshotId = self->m_cloud.record().snapshotId;
        const QString fingerprint = self->libraryFingerprint();
        const CloudStatus s = decideCloudStatus(list.snapshots, record, previousTime, previousDevice, fingerprint);
        self->m_cloud.setStatus(s.code, s.badge, s.message);
        emit self->cloudSyncStatusChanged();
    });
}

// Asks the service for its newest backup and falls back to the archives on this computer when it
// has none to offer. With the switch off neither is searched. userTriggered decides whether a
// refusal or an empty result is told to the user, so an automatic check stays quiet.
void FontSettingsController::checkCloudBackupAvailable(bool userTriggered)
{
    if (!m_cloud.enabled()) {
        if (userTriggered)
            triggerToast(QStringLiteral("Cloud synchronization is currently turned off in Settings."));
        return;
    }
    const QString email = m_cloud.accountEmail().trimmed();
    const QString base = cloudApiBaseUrl();
    // Without an account or a service no request is made, but a local archive can still be
    // offered.
    if (email.isEmpty() || base.isEmpty()) {
        findLocalBackupArchive(userTriggered);
        return;
    }
    const CloudIdentity identity{email, m_cloud.deviceId(), currentAppVersion()};
    QPointer<FontSettingsController> self(this);
    sendCloudRequest(*network(),
                     cloudRequest(base, QStringLiteral("/api/v1/sync/latest"), identity, true, kLatestTimeoutMs), base,
                     kMaxCloudJsonBytes, [self, userTriggered](const CloudAnswer& answer) {
                               if (!self)
                                   return;
                               const LatestBackupReply latest =
                                   answer.ok ? readLatestBackupReply(answer.body) : LatestBackupReply{};
                               // This covers a service without a backup as well as a failed or
                               // unreadable answer, so being offline still leads to the local
                               // search.
                               if (!latest.hasOffer) {
                                   self->findLocalBackupArchive(userTriggered);
                                   return;
                               }
                               // An offer is not a sync: it is recorded as
                               // one only once its restore has finished.
                               self->m_restore.setOffer(latest.offer);
                               // Added after setOffer, to the stored offer alone; the map sent
                               // with the signal stays as the reply gave it.
                               // finishCloudArchiveRestore reads the checksum back when it records
                               // the sync.
                               self->m_restore.setOfferValue(QStringLiteral("checksumSha256"), latest.checksum);
                               emit self->firstLoginCloudBackupFound(latest.offer);
                           });
}

// --- pushing the library -----------------------------------------------------------

namespace {

// 30 seconds against 10 for the listing calls, because the whole archive travels inside this
// request.
constexpr int kPushTimeoutMs = 30000;

// The name goes into the header without escaping, so pass plain literals free of quotes. The value
// travels in the part's body as UTF-8, where a device name with quotes or accents needs no
// escaping.
void addFormField(QHttpMultiPart* form, const char* name, const QString& value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(name)));
    part.setBody(value.toUtf8());
    form->append(part);
}

}  // namespace

// Stops without a signal or a toast when setEnabled returns false. Turning the switch on leaves
// the status to refreshCloudSnapshots, which may still find that the account or the service is
// missing; turning it off sets the status here.
void FontSettingsController::setCloudSyncEnabled(bool enabled)
{
    if (!m_cloud.setEnabled(enabled))
        return;
    emit isCloudSyncEnabledChanged();
    if (enabled) {
        triggerToast(QStringLiteral("Cloud Sync enabled. Refreshing snapshots..."));
        refreshCloudSnapshots();
        return;
    }
    // A missing service or account outranks the pause. Its message tells the user what to set up,
    // and "OFFLINE" would hide that.
    if (m_cloud.status() != QLatin1String("NOT_CONFIGURED"))
        m_cloud.setStatus(QStringLiteral("OFFLINE"), QStringLiteral("OFFLINE"), kPausedMessage);
    emit cloudSyncStatusChanged();
    triggerToast(QStringLiteral("Cloud Sync disabled. Your library is in 100% offline mode."));
}

// First half of a push: check, build the archive on a pool thread, then hand it to
// uploadBackupToCloud on the controller's thread. The syncing flag spans both halves. It is
// lowered when the build fails, when the address has gone by upload time, or when the service's
// answer arrives.
void FontSettingsController::backupToCloud()
{
    if (!m_cloud.enabled()) {
        triggerToast(QStringLiteral("Cloud synchronization is currently turned off in Settings."));
        return;
    }
    if (m_cloud.accountEmail().trimmed().isEmpty()) {
        triggerToast(QStringLiteral("Sign in to your Kernova account to sync your library to the cloud."));
        return;
    }
    if (cloudApiBaseUrl().isEmpty()) {
        triggerToast(QStringLiteral("No cloud service is configured."));
        return;
    }
    if (m_cloud.syncing()) {
        triggerToast(QStringLiteral("Cloud synchronization is already in progress."));
        return;
    }
    LibraryBackupManager* manager = backupManagerFor(QStringLiteral("Cloud backup"));
    if (!manager)
        return;
    // Raised after the last check that can refuse, so none of the returns above has to lower it
    // again.
    m_cloud.setSyncing(true);
    emit isSyncingCloudChanged();
    triggerToast(QStringLiteral("Preparing and exporting library backup..."));
    QPointer<FontSettingsController> self(this);
    QThreadPool::globalInstance()->start([self, manager] {
        // The archive is built in memory: no transfer file to plant or read
        // back.
        std::string json, error;
        const bool built = manager->buildBackupJson(false, json, error);
        QByteArray archive;
        LibraryCounts counts;
        if (built) {
            const std::string packed = packContainer(json);
            archive = QByteArray(packed.data(), static_cast<qsizetype>(packed.size()));
            // The counts travel as form fields next to the archive. After a failed build they keep
            // their defaults, which does no harm because the callback returns before using them.
            counts = manager->libraryCounts();
        }
        const QString text = QString::fromStdString(error);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, built, archive, counts, text] {
                if (!self)
                    return;
                // The upload is not reached on this path, so the flag has to be lowered here;
                // otherwise later pushes would be turned away as already in progress.
                if (!built) {
                    self->m_cloud.setSyncing(false);
                    emit self->isSyncingCloudChanged();
                    self->triggerToast(text);
                    return;
                }
                self->uploadBackupToCloud(archive, counts.collections, counts.tags, counts.favorites, counts.notes,
                                          counts.styleOverrides);
            },
            Qt::QueuedConnection);
    });
}

// Second half of a push. Expects the syncing flag to be raised and takes over lowering it. The
// form fields describe the archive and the device, the last part carries the archive itself, and
// the sync record is written once the service has accepted the upload.
void FontSettingsController::uploadBackupToCloud(const QByteArray& archive, int collectionsCount, int tagsCount,
                                                 int favoritesCount, int notesCount, int styleOverridesCount)
{
    const QString base = cloudApiBaseUrl();
    // Tested again because the settings may have changed while the archive was being built. The
    // flag is lowered without a toast.
    if (base.isEmpty()) {
        m_cloud.setSyncing(false);
        emit isSyncingCloudChanged();
        return;
    }
    const QString device = m_desktop.deviceName();
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    addFormField(form, "email", m_cloud.accountEmail().trimmed());
    addFormField(form, "hwid", m_cloud.deviceId().trimmed());
    addFormField(form, "device_name", device);
    addFormField(form, "app_version", currentAppVersion());
    addFormField(form, "collections_count", QString::number(collectionsCount));
    addFormField(form, "tags_count", QString::number(tagsCount));
    addFormField(form, "favorites_count", QString::number(favoritesCount));
    addFormField(form, "notes_count", QString::number(notesCount));
    addFormField(form, "style_overrides_count", QString::number(styleOverridesCount));
    addFormField(form, "has_preferences", QStringLiteral("1"));
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"backup_file\"; filename=\"kernova_backup_%1.knbackup\"")
                       .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"))));
    file.setBody(archive);
    form->append(file);
    triggerToast(QStringLiteral("Uploading backup to Kernova Cloud..."));
    const CloudIdentity identity{m_cloud.accountEmail(), m_cloud.deviceId(), currentAppVersion()};
    QNetworkRequest request = cloudRequest(base, QStringLiteral("/api/v1/sync/push"), identity, false, kPushTimeoutMs);
    request.setRawHeader("Accept", "application/json");
    // Computed over the packed bytes exactly as they are sent, not over the JSON inside, so that
    // it can be compared with a checksum of the uploaded file.
    const QString localChecksum =
        QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex());
    QPointer<FontSettingsController> self(this);
    // Qt reads the form while the upload runs, so the form must live as long as the reply. Making
    // the reply its parent ties the two together: deleting the reply deletes the form.
    const auto post = [form](QNetworkAccessManager& n, const QNetworkRequest& r) {
        QNetworkReply* reply = n.post(r, form);
        form->setParent(reply);
        return reply;
    };
    sendCloudRequest(
        *network(), request, base, kMaxCloudJsonBytes,
        [self, localChecksum, device, form = QPointer<QHttpMultiPart>(form)](const CloudAnswer& answer) {
            // A form without a parent was not handed to the post function above, so no reply will
            // delete it. A null pointer means that it has already gone with its reply. This stands
            // before the test of self so that the form is released even when the controller no
            // longer exists.
            if (form && !form->parent())
                form->deleteLater();  // refused before it was sent
            if (!self)
                return;
            // Lowered before the answer is examined, so none of the outcomes below can leave the
            // push marked as running.
            self->m_cloud.setSyncing(false);
            emit self->isSyncingCloudChanged();
            if (!answer.ok) {
                logError("FontSettingsController: Cloud sync upload failed: " + answer.error.toStdString());
                self->triggerToast(QStringLiteral("Cloud sync failed: ") + answer.error);
                return;
            }
            const UploadReply up = readUploadReply(answer.body);
            if (up.kind == UploadReply::Kind::NotJson) {
                self->triggerToast(QStringLiteral("Cloud sync failed."));
                return;
            }
            // A refusal shows the service's own message. A body that is not JSON has none to show,
            // hence the general text above.
            if (up.kind == UploadReply::Kind::Refused) {
                self->triggerToast(up.message);
                return;
            }
            // Starts from the stored record, so that a reply without backup details keeps the
            // earlier snapshot id instead of resetting it.
            CloudSyncRecord c = self->m_cloud.record();
            // The C locale keeps the month names in English, whatever language the system uses.
            c.lastTime = QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("MMM d, yyyy h:mm ap"));
            c.lastDevice = device;
            c.checksum = localChecksum;
            if (up.hasBackup) {
                c.snapshotId = up.snapshotId;
                // The service's checksum wins over the local one when it is given, since later
                // listings are compared by what the service reports. Without it the hash of the
                // sent bytes stays in the record.
                if (!up.checksum.isEmpty())
                    c.checksum = up.checksum;
            }
            c.fingerprint = self->libraryFingerprint();
            self->m_cloud.recordSync(c);
            self->m_cloud.setStatus(QStringLiteral("UP_TO_DATE"), QStringLiteral("UP TO DATE"),
                                    QStringLiteral("Local library is identical to cloud snapshot."));
            emit self->lastCloudSyncTimeChanged();
            emit self->cloudSyncStatusChanged();
            self->triggerToast(QStringLiteral("Library successfully synced to Kernova Cloud!"));
            // Comes last, after the record is stored, because the refresh compares the new list
            // with that record. It also sets the status once more when its reply arrives.
            self->refreshCloudSnapshots();
        },
        post);
}
