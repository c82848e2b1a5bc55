#pragma once

#include "backup/CloudReplies.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace Kernova::Settings {

// What the program knows of the cloud library: the switch, the account, this
// computer's identity, the status the views show, the service's snapshots and
// what the last synchronisation left behind. The switch, the account and the
// record are kept in the settings store.
class CloudSyncState {
public:
    // Reads the stored switch, account and record.
    CloudSyncState();

    bool enabled() const { return m_enabled; }
    // Whether it changed; stored when it did.
    bool setEnabled(bool enabled);
    QString accountEmail() const { return m_accountEmail; }
    // This computer's identity towards the service, made on first use.
    QString deviceId();

    // The status code ("IDLE", "NOT_CONFIGURED", "OFFLINE", "UP_TO_DATE"...),
    // its badge and its message.
    QString status() const { return m_status; }
    QString badge() const { return m_badge; }
    QString message() const { return m_message; }
    void setStatus(const QString& status, const QString& badge, const QString& message);
    // The header's pill: "SYNCING", "NOT SET UP", "OFF", "UPDATE", "SYNCED"
    // or "NOT SYNCED".
    QString pillState() const;

    bool syncing() const { return m_syncing; }
    void setSyncing(bool syncing) { m_syncing = syncing; }
    bool inspecting() const { return m_inspecting; }
    void setInspecting(bool inspecting) { m_inspecting = inspecting; }
    QVariantMap diff() const { return m_diff; }
    void setDiff(const QVariantMap& diff) { m_diff = diff; }

    // The service's snapshots, newest first.
    QVariantList snapshots() const { return m_snapshots; }
    void setSnapshots(const QVariantList& snapshots) { m_snapshots = snapshots; }
    // The snapshot of that id; empty when the list has none.
    QVariantMap snapshot(int snapshotId) const;

    QString lastTime() const { return m_record.lastTime; }
    QString lastDevice() const { return m_record.lastDevice; }
    // Shown until the record's next write; not stored.
    void showLast(const QString& time, const QString& device);
    Kernova::Backup::CloudSyncRecord record() const { return m_record; }
    // A synchronisation finished: the whole record, stored.
    void recordSync(const Kernova::Backup::CloudSyncRecord& record);
    // A restore of one snapshot finished: its checksum, id and the library's
    // fingerprint, stored; the time and device stay.
    void recordRestore(const QString& checksum, const QString& fingerprint, int snapshotId);

private:
    bool m_enabled = true;
    QString m_accountEmail;
    QString m_deviceId;
    QString m_status = QStringLiteral("IDLE");
    QString m_badge;
    QString m_message;
    QVariantList m_snapshots;
    Kernova::Backup::CloudSyncRecord m_record;
    bool m_syncing = false;
    bool m_inspecting = false;
    QVariantMap m_diff;
};

}  // namespace Kernova::Settings
