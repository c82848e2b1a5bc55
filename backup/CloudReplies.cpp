/*
 * Turns the cloud service's reply bodies into plain structs and view maps, and derives the sync
 * status from them. Each reader first passes the body through readObject(), then takes members
 * through small typed accessors that fall back to a default instead of failing.
 * decideCloudStatus() works on the maps that readSnapshotListReply() builds, so the map keys are a
 * contract between the two.
 */
#include "backup/CloudReplies.h"

#include "backup/BackupJson.h"
#include "backup/CloudService.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Kernova::Backup {

namespace {

using Json = nlohmann::json;

// The body as an object, within the cap and the document limits.
bool readObject(const QByteArray& body, Json& out)
{
    // Tested before parsing, so an oversized body costs no parse. A body of exactly the cap still
    // passes.
    if (body.size() > kMaxCloudJsonBytes)
        return false;
    std::string error;
    return parseBackupJson(std::string_view(body.constData(), std::size_t(body.size())), out, error)
        && out.is_object();
}

const Json& member(const Json& o, const char* key)
{
    // One shared null value stands for every missing member. It fails all the type checks, so the
    // accessors reach their defaults without a separate test, and a reference to it stays valid. A
    // reference to a found member lives only as long as the parsed document.
    static const Json absent;
    if (!o.is_object())
        return absent;
    const auto it = o.find(key);
    return it == o.end() ? absent : *it;
}

QString text(const Json& o, const char* key, const QString& fallback = {})
{
    const Json& v = member(o, key);
    // The fallback covers a missing or mistyped member only; an empty string that is present is
    // kept.
    return v.is_string() ? QString::fromStdString(v.get_ref<const std::string&>()) : fallback;
}

// An integer member: a JSON number without a fraction that fits.
int integer(const Json& o, const char* key)
{
    const Json& v = member(o, key);
    if (!v.is_number())
        return 0;
    const double d = v.get<double>();
    // 12 and 12.0 both give 12, while 12.5 and 3000000000 give 0. Every 32-bit integer is exact in
    // a double, so the detour loses nothing. Callers cannot tell a refused number from a real 0.
    if (d != static_cast<double>(static_cast<qint64>(d)) || d < -2147483648.0 || d > 2147483647.0)
        return 0;
    return static_cast<int>(d);
}

bool flag(const Json& o, const char* key)
{
    const Json& v = member(o, key);
    return v.is_boolean() && v.get<bool>();
}

QString timeText(const Json& o)
{
    return formatCloudTimestamp(text(o, "created_at"), text(o, "created_at_human"));
}

// One entry of the snapshot list as the views show it; `latest` for the
// first entry. An entry that is not an object gives the defaults.
QVariantMap snapshotFrom(const Json& o, bool latest)
{
    QVariantMap m;
    // decideCloudStatus() reads "id", "deviceName", "timestampFormatted" and "checksumSha256" back
    // from this map, so these keys have to change in both places.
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

}  // namespace

SnapshotListReply readSnapshotListReply(const QByteArray& body)
{
    SnapshotListReply reply;
    Json o;
    if (!readObject(body, o) || !flag(o, "success"))
        return reply;
    // From here the reply counts as good. A missing "backups" list leaves an empty one, which
    // decideCloudStatus() reports as no backups.
    reply.good = true;
    const Json& backups = member(o, "backups");
    if (!backups.is_array())
        return reply;
    // Entries past the cap are dropped from the end of the list. The latest mark goes by position
    // alone, as the dates are not compared.
    const std::size_t n = std::min<std::size_t>(backups.size(), std::size_t(kMaxCloudSnapshots));
    for (std::size_t i = 0; i < n; ++i)
        reply.snapshots.append(snapshotFrom(backups[i], i == 0));
    return reply;
}

LatestBackupReply readLatestBackupReply(const QByteArray& body)
{
    LatestBackupReply reply;
    Json o;
    if (!readObject(body, o) || !flag(o, "has_backup") || !o.contains("backup"))
        return reply;
    reply.hasOffer = true;
    const Json& b = member(o, "backup");
    const int id = integer(b, "id");
    QVariantMap m;
    m.insert(QStringLiteral("isRemoteCloud"), true);
    // restoreDownloadAddress() takes "backupId" and "downloadUrl" from this map and builds an
    // address from the id when the given one is unusable.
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
    // Normalised because hex digests may differ in case or surrounding blanks while meaning the
    // same.
    reply.checksum = text(b, "checksum_sha256").trimmed().toLower();
    return reply;
}

// The outcome depends on how far the reading gets. An unreadable body keeps the initial NotJson,
// an object without "success" set to true is a refusal, and anything else is stored.
UploadReply readUploadReply(const QByteArray& body)
{
    UploadReply reply;
    Json o;
    if (!readObject(body, o))
        return reply;
    if (!flag(o, "success")) {
        reply.kind = UploadReply::Kind::Refused;
        reply.message = text(o, "message");
        return reply;
    }
    reply.kind = UploadReply::Kind::Stored;
    const Json& backup = member(o, "backup");
    // A stored reply may lack this object. The kind then stays Stored, with hasBackup false, id 0
    // and an empty checksum.
    if (backup.is_object()) {
        reply.hasBackup = true;
        reply.snapshotId = integer(backup, "id");
        reply.checksum = text(backup, "checksum_sha256").trimmed().toLower();
    }
    return reply;
}

CloudStatus decideCloudStatus(const QVariantList& snapshots, const CloudSyncRecord& record,
                              const QString& previousTime, const QString& previousDevice, const QString& fingerprint)
{
    // The order of the tests matters: first whether the cloud holds anything, then whether its
    // newest snapshot is the one last synced, and only then the local fingerprint.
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
    // When both checksums are known they decide alone: a remembered "ab" against "cd" is a
    // different snapshot even if both have id 7. Without one of them, a matching id above 0 is
    // enough, or else the same device and time. The empty-time test keeps two unknown times from
    // counting as a match.
    if (!checksum.isEmpty() && !remembered.isEmpty())
        lastSynced = checksum == remembered;
    else
        lastSynced = (record.snapshotId > 0 && record.snapshotId == id) ||
                     (!previousTime.isEmpty() && device == previousDevice &&
                      time.compare(previousTime, Qt::CaseInsensitive) == 0);
    if (!lastSynced)
        return {QStringLiteral("CLOUD_UPDATE"), QStringLiteral("CLOUD UPDATE AVAILABLE"),
                QStringLiteral("Newer snapshot available from %1.").arg(device)};
    // Must come before the comparison, or an empty remembered fingerprint could equal an empty
    // current one and pass for up to date.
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
