#pragma once

// The cloud library service's replies, read as hostile input: bodies are
// capped, the list is capped, every member is type-checked and takes its
// default otherwise. And the status the views show, decided from the newest
// snapshot and the remembered last synchronisation.

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace Kernova::Backup {

inline constexpr qint64 kMaxCloudJsonBytes = 4 * 1024 * 1024;
inline constexpr int kMaxCloudSnapshots = 1000;

struct SnapshotListReply {
    bool good = false;      // a JSON object (within the cap) with "success" true
    QVariantList snapshots; // newest first, at most kMaxCloudSnapshots
};
SnapshotListReply readSnapshotListReply(const QByteArray& body);

struct LatestBackupReply {
    bool hasOffer = false;  // "has_backup" true and a "backup" member
    QVariantMap offer;      // the remote form of the offer
    QString checksum;       // "checksum_sha256", trimmed and lower-cased
};
LatestBackupReply readLatestBackupReply(const QByteArray& body);

struct UploadReply {
    enum class Kind { Stored, Refused, NotJson };
    Kind kind = Kind::NotJson;
    QString message;        // the service's words for a refusal (may be empty)
    bool hasBackup = false; // the stored snapshot's "id" and checksum came back
    int snapshotId = 0;
    QString checksum;
};
UploadReply readUploadReply(const QByteArray& body);

// What the last synchronisation left behind.
struct CloudSyncRecord {
    QString lastTime;
    QString lastDevice;
    QString checksum;
    QString fingerprint;
    int snapshotId = 0;
};

struct CloudStatus {
    QString code;
    QString badge;
    QString message;
};

// The status after a good list reply. `previousTime` and `previousDevice`
// are the remembered time and device before the reply; `fingerprint` is the
// library's fingerprint now. Up to date needs both the snapshot last synced
// and the library's fingerprint at that sync: only an upload or a finished
// restore records them, so without a remembered fingerprint the library is
// not yet synced from here.
CloudStatus decideCloudStatus(const QVariantList& snapshots, const CloudSyncRecord& record,
                              const QString& previousTime, const QString& previousDevice, const QString& fingerprint);

}  // namespace Kernova::Backup
