// FontSettingsController: the cloud library's read side. The service
// address, the account and the device id; the snapshot list with the cloud
// status; the newest backup offered at first use. Identity data goes only to
// the configured service over https (plain http to loopback alone, for
// tests) and never into the log at INFO.
#include "settings/FontSettingsController.h"

#include "backup/BackupText.h"
#include "backup/CloudReplies.h"
#include "backup/CloudRequests.h"
#include "backup/CloudService.h"
#include "backup/LibraryBackupManager.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "settings/SettingsStore.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

using namespace Kernova::Backup;
using Kernova::Settings::SettingsStore;

namespace {

constexpr int kListTimeoutMs = 10000;
constexpr int kLatestTimeoutMs = 10000;

}  // namespace

void FontSettingsController::initCloudState()
{
    const SettingsStore store;
    m_cloud.enabled = store.boolean("CloudSync/Enabled", true);
    m_cloud.accountEmail = store.text("CloudSync/AccountEmail", QString());
    m_cloud.lastTime = store.text("CloudSync/LastSyncedTime", QString());
    m_cloud.lastDevice = store.text("CloudSync/LastSyncedDevice", QString());
    m_cloud.checksum = store.text("CloudSync/LastSyncedChecksum", QString());
    m_cloud.fingerprint = store.text("CloudSync/LastSyncedFingerprint", QString());
    m_cloud.snapshotId = store.integer("CloudSync/LastSyncedSnapshotId", 0);
}

QString FontSettingsController::cloudApiBaseUrl() const
{
    return Kernova::Backup::cloudApiBaseUrl(CloudServiceAddress::fromSettings());
}

void FontSettingsController::setCloudStatus(const QString& status, const QString& badge, const QString& message)
{
    m_cloud.status = status;
    m_cloud.badge = badge;
    m_cloud.message = message;
}

void FontSettingsController::refreshCloudSnapshots()
{
    if (!m_cloud.enabled) {
        setCloudStatus(QStringLiteral("OFFLINE"), QStringLiteral("OFFLINE"),
                       QStringLiteral("Cloud synchronization is paused. Your font metadata stays 100% offline."));
        emit cloudSyncStatusChanged();
        return;
    }
    const QString email = m_cloud.accountEmail.trimmed();
    const QString base = cloudApiBaseUrl();
    if (email.isEmpty() || base.isEmpty()) {
        // No account, or no service configured: nothing is sent.
        setCloudStatus(QStringLiteral("IDLE"), QString(), QString());
        m_cloud.snapshots.clear();
        emit cloudSnapshotsListChanged();
        emit cloudSyncStatusChanged();
        return;
    }
    if (m_cloud.deviceId.isEmpty())
        m_cloud.deviceId = cloudDeviceId("/etc/machine-id", Kernova::Platform::defaultDataDirectory() / "device_id");
    logDebug("FontSettingsController: listing cloud snapshots for " + maskEmail(email.toStdString()));
    const CloudIdentity identity{email, m_cloud.deviceId, currentAppVersion()};
    QNetworkReply* reply =
        network()->get(cloudRequest(base, QStringLiteral("/api/v1/sync/list"), identity, true, kListTimeoutMs));
    QPointer<FontSettingsController> self(this);
    new BoundedReplyReader(reply, kMaxCloudJsonBytes, [self](QNetworkReply* r, const QByteArray& body, bool tooLarge) {
        if (!self)
            return;
        const SnapshotListReply list =
            r->error() == QNetworkReply::NoError && !tooLarge ? readSnapshotListReply(body) : SnapshotListReply{};
        if (!list.good) {
            self->setCloudStatus(QStringLiteral("IDLE"), QString(), QStringLiteral("Unable to check cloud snapshots."));
            emit self->cloudSyncStatusChanged();
            return;
        }
        self->m_cloud.snapshots = list.snapshots;
        emit self->cloudSnapshotsListChanged();
        if (list.snapshots.isEmpty()) {
            const CloudStatus s = decideCloudStatus({}, {}, {}, {}, {}, nullptr);
            self->setCloudStatus(s.code, s.badge, s.message);
            emit self->cloudSyncStatusChanged();
            return;
        }
        const QVariantMap newest = list.snapshots.first().toMap();
        const QString previousTime = self->m_cloud.lastTime;
        const QString previousDevice = self->m_cloud.lastDevice;
        self->m_cloud.lastTime = newest.value(QStringLiteral("timestampFormatted")).toString();
        self->m_cloud.lastDevice = newest.value(QStringLiteral("deviceName")).toString();
        emit self->lastCloudSyncTimeChanged();
        CloudSyncRecord record;
        record.checksum = self->m_cloud.checksum;
        record.fingerprint = self->m_cloud.fingerprint;
        record.snapshotId = self->m_cloud.snapshotId;
        const QString fingerprint = QString::fromStdString(self->backupManager().computeLibraryFingerprint());
        bool adopt = false;
        const CloudStatus s = decideCloudStatus(list.snapshots, record, previousTime, previousDevice, fingerprint, &adopt);
        if (adopt) {
            self->m_cloud.fingerprint = fingerprint;
            SettingsStore::write("CloudSync/LastSyncedFingerprint", fingerprint);
        }
        self->setCloudStatus(s.code, s.badge, s.message);
        emit self->cloudSyncStatusChanged();
    });
}

void FontSettingsController::checkCloudBackupAvailable(bool userTriggered)
{
    if (!m_cloud.enabled) {
        if (userTriggered)
            triggerToast(QStringLiteral("Cloud synchronization is currently turned off in Settings."));
        return;
    }
    const QString email = m_cloud.accountEmail.trimmed();
    const QString base = cloudApiBaseUrl();
    if (email.isEmpty() || base.isEmpty()) {
        findLocalBackupArchive(userTriggered);
        return;
    }
    if (m_cloud.deviceId.isEmpty())
        m_cloud.deviceId = cloudDeviceId("/etc/machine-id", Kernova::Platform::defaultDataDirectory() / "device_id");
    const CloudIdentity identity{email, m_cloud.deviceId, currentAppVersion()};
    QNetworkReply* reply =
        network()->get(cloudRequest(base, QStringLiteral("/api/v1/sync/latest"), identity, true, kLatestTimeoutMs));
    QPointer<FontSettingsController> self(this);
    new BoundedReplyReader(reply, kMaxCloudJsonBytes,
                           [self, userTriggered](QNetworkReply* r, const QByteArray& body, bool tooLarge) {
                               if (!self)
                                   return;
                               const LatestBackupReply latest = r->error() == QNetworkReply::NoError && !tooLarge
                                                                    ? readLatestBackupReply(body)
                                                                    : LatestBackupReply{};
                               if (!latest.hasOffer) {
                                   self->findLocalBackupArchive(userTriggered);
                                   return;
                               }
                               self->m_cloud.lastTime = latest.offer.value(QStringLiteral("timestampFormatted")).toString();
                               self->m_cloud.lastDevice = latest.offer.value(QStringLiteral("deviceName")).toString();
                               self->m_cloud.checksum = latest.checksum;
                               SettingsStore::write("CloudSync/LastSyncedTime", self->m_cloud.lastTime);
                               SettingsStore::write("CloudSync/LastSyncedDevice", self->m_cloud.lastDevice);
                               SettingsStore::write("CloudSync/LastSyncedChecksum", self->m_cloud.checksum);
                               emit self->lastCloudSyncTimeChanged();
                               self->m_pendingCloudBackup = latest.offer;
                               emit self->firstLoginCloudBackupFound(latest.offer);
                           });
}
