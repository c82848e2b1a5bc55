#include "backup/CloudReplies.h"

#include "backup/CloudService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace Kernova::Backup {

namespace {

bool readObject(const QByteArray& body, QJsonObject& out)
{
    if (body.size() > kMaxCloudJsonBytes)
        return false;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    out = doc.object();
    return true;
}

QString text(const QJsonObject& o, const char* key, const QString& fallback = {})
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : fallback;
}

// An integer member: a JSON number without a fraction that fits.
int integer(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    if (d != static_cast<double>(static_cast<qint64>(d)) || d < -2147483648.0 || d > 2147483647.0)
        return 0;
    return static_cast<int>(d);
}

bool flag(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isBool() && v.toBool();
}

QString timeText(const QJsonObject& o)
{
    return formatCloudTimestamp(text(o, "created_at"), text(o, "created_at_human"));
}

}  // namespace

QVariantMap cloudSnapshotFrom(const QVariant& entry, bool latest)
{
    const QJsonObject o = entry.toJsonObject();
    QVariantMap m;
    m.insert(QStringLiteral("id"), integer(o, "id"));
    m.insert(QStringLiteral("deviceName"), text(o, "device_name", QStringLiteral("Cloud Workstation")));
    m.insert(QStringLiteral("sizeHuman"), text(o, "size_human"));
    m.insert(QStringLiteral("timestampFormatted"), timeText(o));
    m.insert(QStringLiteral("collectionsCount"), integer(o, "collections_count"));
    m.insert(QStringLiteral("tagsCount"), integer(o, "tags_count"));
    m.insert(QStringLiteral("favoritesCount"), integer(o, "favorites_count"));
    m.insert(QStringLiteral("notesCount"), integer(o, "notes_count"));
    m.insert(QStringLiteral("checksumSha256"), text(o, "checksum_sha256"));
    m.insert(QStringLiteral("downloadUrl"), text(o, "download_url"));
    m.insert(QStringLiteral("isLatest"), latest);
    m.insert(QStringLiteral("badgeText"), latest ? QStringLiteral("LATEST") : QStringLiteral("PREVIOUS"));
    return m;
}

SnapshotListReply readSnapshotListReply(const QByteArray& body)
{
    SnapshotListReply reply;
    QJsonObject o;
    if (!readObject(body, o) || !flag(o, "success"))
        return reply;
    reply.good = true;
    const QJsonValue backups = o.value(QStringLiteral("backups"));
    if (!backups.isArray())
        return reply;
    const QJsonArray list = backups.toArray();
    const int n = std::min<int>(static_cast<int>(list.size()), kMaxCloudSnapshots);
    for (int i = 0; i < n; ++i) {
        // An element that is not an object gives a snapshot of defaults.
        const QJsonObject entry = list.at(i).isObject() ? list.at(i).toObject() : QJsonObject();
        reply.snapshots.append(cloudSnapshotFrom(QVariant(entry), i == 0));
    }
    return reply;
}

LatestBackupReply readLatestBackupReply(const QByteArray& body)
{
    LatestBackupReply reply;
    QJsonObject o;
    if (!readObject(body, o) || !flag(o, "has_backup") || !o.contains(QStringLiteral("backup")))
        return reply;
    reply.hasOffer = true;
    const QJsonObject b = o.value(QStringLiteral("backup")).toObject();
    const int id = integer(b, "id");
    QVariantMap m;
    m.insert(QStringLiteral("isRemoteCloud"), true);
    m.insert(QStringLiteral("backupId"), id);
    m.insert(QStringLiteral("downloadUrl"), text(b, "download_url"));
    m.insert(QStringLiteral("fileName"), QStringLiteral("cloud_backup_%1.knbackup").arg(id));
    m.insert(QStringLiteral("deviceName"), text(b, "device_name", QStringLiteral("Cloud Workstation")));
    m.insert(QStringLiteral("sizeHuman"), text(b, "size_human"));
    m.insert(QStringLiteral("timestampFormatted"), timeText(b));
    m.insert(QStringLiteral("collectionsCount"), integer(b, "collections_count"));
    m.insert(QStringLiteral("tagsCount"), integer(b, "tags_count"));
    m.insert(QStringLiteral("notesCount"), integer(b, "notes_count"));
    m.insert(QStringLiteral("favoritesCount"), integer(b, "favorites_count"));
    m.insert(QStringLiteral("styleOverridesCount"), integer(b, "style_overrides_count"));
    m.insert(QStringLiteral("hasPreferences"), flag(b, "has_preferences"));
    reply.offer = m;
    reply.checksum = text(b, "checksum_sha256").trimmed().toLower();
    return reply;
}

UploadReply readUploadReply(const QByteArray& body)
{
    UploadReply reply;
    QJsonObject o;
    if (!readObject(body, o))
        return reply;
    if (!flag(o, "success")) {
        reply.kind = UploadReply::Kind::Refused;
        reply.message = text(o, "message");
        return reply;
    }
    reply.kind = UploadReply::Kind::Stored;
    const QJsonValue backup = o.value(QStringLiteral("backup"));
    if (backup.isObject()) {
        reply.hasBackup = true;
        reply.snapshotId = integer(backup.toObject(), "id");
        reply.checksum = text(backup.toObject(), "checksum_sha256").trimmed().toLower();
    }
    return reply;
}

CloudStatus decideCloudStatus(const QVariantList& snapshots, const CloudSyncRecord& record,
                              const QString& previousTime, const QString& previousDevice, const QString& fingerprint)
{
    if (snapshots.isEmpty())
        return {QStringLiteral("IDLE"), QStringLiteral("NO BACKUPS"),
                QStringLiteral("No snapshots found in cloud. Sync now to create your first backup.")};
    const QVariantMap newest = snapshots.first().toMap();
    const int id = newest.value(QStringLiteral("id")).toInt();
    const QString checksum = newest.value(QStringLiteral("checksumSha256")).toString().trimmed().toLower();
    const QString device = newest.value(QStringLiteral("deviceName")).toString();
    const QString time = newest.value(QStringLiteral("timestampFormatted")).toString();
    const QString remembered = record.checksum.trimmed().toLower();
    bool lastSynced = false;
    if (!checksum.isEmpty() && !remembered.isEmpty())
        lastSynced = checksum == remembered;
    else
        lastSynced = (record.snapshotId > 0 && record.snapshotId == id) ||
                     (!previousTime.isEmpty() && device == previousDevice &&
                      time.compare(previousTime, Qt::CaseInsensitive) == 0);
    if (!lastSynced)
        return {QStringLiteral("CLOUD_UPDATE"), QStringLiteral("CLOUD UPDATE AVAILABLE"),
                QStringLiteral("Newer snapshot available from %1.").arg(device)};
    if (record.fingerprint.isEmpty())
        return {QStringLiteral("IDLE"), QStringLiteral("NOT SYNCED"),
                QStringLiteral("This library has not been synced from this computer yet.")};
    if (record.fingerprint == fingerprint)
        return {QStringLiteral("UP_TO_DATE"), QStringLiteral("UP TO DATE"),
                QStringLiteral("Local library is identical to cloud snapshot.")};
    return {QStringLiteral("LOCAL_CHANGES"), QStringLiteral("LOCAL CHANGES"),
            QStringLiteral("You have local updates not yet backed up to cloud.")};
}

}  // namespace Kernova::Backup
