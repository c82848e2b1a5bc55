/*
 * Holds the cloud library's state for the views and writes the lasting part of it to the settings
 * store. The constructor loads the switch, the account and the last sync record; setEnabled(),
 * recordSync() and recordRestore() later write their own keys through. Status, snapshots, diff and
 * the busy flags are plain memory and start afresh with each object. pillState() condenses the
 * busy flag, the status code and the switch into one label.
 */
#include "settings/CloudSyncState.h"

#include "backup/CloudService.h"
#include "platform/DataPaths.h"
#include "settings/SettingsStore.h"

namespace Kernova::Settings {

namespace {
constexpr const char* kEnabledKey = "CloudSync/Enabled";
constexpr const char* kTimeKey = "CloudSync/LastSyncedTime";
constexpr const char* kDeviceKey = "CloudSync/LastSyncedDevice";
constexpr const char* kChecksumKey = "CloudSync/LastSyncedChecksum";
constexpr const char* kFingerprintKey = "CloudSync/LastSyncedFingerprint";
constexpr const char* kSnapshotIdKey = "CloudSync/LastSyncedSnapshotId";
}  // namespace

CloudSyncState::CloudSyncState()
{
    const SettingsStore store;
    // Synchronisation counts as enabled until a choice has been stored.
    m_enabled = store.boolean(kEnabledKey, true);
    // Read once here; no method changes it, so an address stored later shows up only in a new
    // object.
    m_accountEmail = store.text("CloudSync/AccountEmail", QString());
    m_record.lastTime = store.text(kTimeKey, QString());
    m_record.lastDevice = store.text(kDeviceKey, QString());
    m_record.checksum = store.text(kChecksumKey, QString());
    m_record.fingerprint = store.text(kFingerprintKey, QString());
    m_record.snapshotId = store.integer(kSnapshotIdKey, 0);
}

bool CloudSyncState::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return false;
    m_enabled = enabled;
    SettingsStore::write(kEnabledKey, enabled);
    return true;
}

QString CloudSyncState::deviceId()
{
    // Worked out on the first call and then reused; an empty result is not kept as final, and the
    // next call asks again.
    if (m_deviceId.isEmpty())
        m_deviceId = Kernova::Backup::cloudDeviceId("/etc/machine-id", Kernova::Platform::defaultDataDirectory() / "device_id");
    return m_deviceId;
}

void CloudSyncState::setStatus(const QString& status, const QString& badge, const QString& message)
{
    m_status = status;
    m_badge = badge;
    m_message = message;
}

// The order of the tests sets the priority. A running sync hides everything else, and a missing
// setup is named before the switch: NOT_CONFIGURED with sync disabled gives "NOT SET UP", while
// LOCAL_CHANGES with sync disabled gives "OFF".
QString CloudSyncState::pillState() const
{
    if (m_syncing)
        return QStringLiteral("SYNCING");
    if (m_status == QLatin1String("NOT_CONFIGURED"))
        return QStringLiteral("NOT SET UP");
    if (!m_enabled)
        return QStringLiteral("OFF");
    if (m_status == QLatin1String("LOCAL_CHANGES") || m_status == QLatin1String("CLOUD_UPDATE"))
        return QStringLiteral("UPDATE");
    if (m_status == QLatin1String("UP_TO_DATE"))
        return QStringLiteral("SYNCED");
    // Takes the remaining codes, among them the initial "IDLE" and "OFFLINE".
    return QStringLiteral("NOT SYNCED");
}

QVariantMap CloudSyncState::snapshot(int snapshotId) const
{
    for (const QVariant& entry : m_snapshots) {
        const QVariantMap map = entry.toMap();
        // The first match wins. An entry without a numeric id reads as 0.
        if (map.value(QStringLiteral("id")).toInt() == snapshotId)
            return map;
    }
    return {};
}

// Changes the record in memory only, so record() returns these values too, while a restart brings
// back the stored ones.
void CloudSyncState::showLast(const QString& time, const QString& device)
{
    m_record.lastTime = time;
    m_record.lastDevice = device;
}

void CloudSyncState::recordSync(const Kernova::Backup::CloudSyncRecord& record)
{
    m_record = record;
    SettingsStore::write(kTimeKey, m_record.lastTime);
    SettingsStore::write(kDeviceKey, m_record.lastDevice);
    SettingsStore::write(kChecksumKey, m_record.checksum);
    SettingsStore::write(kFingerprintKey, m_record.fingerprint);
    SettingsStore::write(kSnapshotIdKey, m_record.snapshotId);
}

// Time and device are neither changed nor written, so values set by showLast() stay visible after
// a restore and still do not reach the store.
void CloudSyncState::recordRestore(const QString& checksum, const QString& fingerprint, int snapshotId)
{
    m_record.checksum = checksum;
    m_record.fingerprint = fingerprint;
    m_record.snapshotId = snapshotId;
    SettingsStore::write(kChecksumKey, checksum);
    SettingsStore::write(kFingerprintKey, fingerprint);
    SettingsStore::write(kSnapshotIdKey, snapshotId);
}

}  // namespace Kernova::Settings
