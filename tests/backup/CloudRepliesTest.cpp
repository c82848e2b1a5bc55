// The cloud service's replies read as hostile input, and the status decided
// from the newest snapshot.
#include "backup/CloudReplies.h"
#include "backup/CloudService.h"

#include <gtest/gtest.h>

namespace {

using namespace Kernova::Backup;

QString status(const CloudStatus& s)
{
    return s.code + QLatin1Char('|') + s.badge + QLatin1Char('|') + s.message;
}

TEST(CloudReplies, SnapshotList)
{
    SnapshotListReply r = readSnapshotListReply(R"({"success":true,"backups":[]})");
    EXPECT_TRUE(r.good);
    EXPECT_TRUE(r.snapshots.isEmpty());
    EXPECT_EQ(status(decideCloudStatus(r.snapshots, {}, {}, {}, {}, nullptr)),
              "IDLE|NO BACKUPS|No snapshots found in cloud. Sync now to create your first backup.");

    EXPECT_FALSE(readSnapshotListReply(R"({"success":false,"backups":[{"id":1}]})").good);
    EXPECT_FALSE(readSnapshotListReply("not json").good);
    EXPECT_FALSE(readSnapshotListReply(R"([1,2])").good);
    EXPECT_FALSE(readSnapshotListReply(QByteArray(kMaxCloudJsonBytes + 1, ' ')).good);

    r = readSnapshotListReply(R"({"success":true,"backups":[
        {"id":7,"device_name":"Studio","checksum_sha256":"AB","collections_count":"many","size_human":5},
        5, {"id":2.5}]})");
    ASSERT_EQ(r.snapshots.size(), 3);
    const QVariantMap first = r.snapshots[0].toMap();
    EXPECT_EQ(first.value("id").toInt(), 7);
    EXPECT_EQ(first.value("deviceName").toString(), "Studio");
    EXPECT_EQ(first.value("collectionsCount").toInt(), 0);  // wrong type: default
    EXPECT_EQ(first.value("sizeHuman").toString(), "");
    EXPECT_EQ(first.value("badgeText").toString(), "LATEST");
    EXPECT_TRUE(first.value("isLatest").toBool());
    const QVariantMap second = r.snapshots[1].toMap();
    EXPECT_EQ(second.value("deviceName").toString(), "Cloud Workstation");
    EXPECT_EQ(second.value("badgeText").toString(), "PREVIOUS");
    EXPECT_EQ(r.snapshots[2].toMap().value("id").toInt(), 0);

    QByteArray many = R"({"success":true,"backups":[)";
    for (int i = 0; i < 5000; ++i)
        many += (i ? ",{}" : "{}");
    many += "]}";
    EXPECT_EQ(readSnapshotListReply(many).snapshots.size(), kMaxCloudSnapshots);
}

TEST(CloudReplies, StatusDecision)
{
    auto list = [](const char* checksum, const char* device, const char* time) {
        QVariantMap m{{"id", 9}, {"checksumSha256", checksum}, {"deviceName", device}, {"timestampFormatted", time}};
        return QVariantList{m};
    };
    CloudSyncRecord synced;
    synced.checksum = "abc";
    synced.fingerprint = "fp1";
    bool adopt = true;
    EXPECT_EQ(decideCloudStatus(list("  ABC ", "Studio", ""), synced, {}, {}, "fp1", &adopt).code, "UP_TO_DATE");
    EXPECT_FALSE(adopt);
    EXPECT_EQ(status(decideCloudStatus(list("abc", "Studio", ""), synced, {}, {}, "fp2", nullptr)),
              "LOCAL_CHANGES|LOCAL CHANGES|You have local updates not yet backed up to cloud.");
    EXPECT_EQ(status(decideCloudStatus(list("def", "Laptop", ""), synced, {}, {}, "fp1", nullptr)),
              "CLOUD_UPDATE|CLOUD UPDATE AVAILABLE|Newer snapshot available from Laptop.");

    // Without checksums: the same device and minute, whatever the case of PM.
    CloudSyncRecord noChecksum;
    EXPECT_EQ(decideCloudStatus(list("", "Studio", "Mar 5, 2026 2:07 PM"), noChecksum, "Mar 5, 2026 2:07 pm", "Studio",
                                "fp", &adopt)
                  .code,
              "UP_TO_DATE");
    EXPECT_TRUE(adopt);  // the first good list remembers the fingerprint
    EXPECT_EQ(decideCloudStatus(list("", "Laptop", "Mar 5, 2026 2:07 PM"), noChecksum, "Mar 5, 2026 2:07 pm", "Studio",
                                "fp", nullptr)
                  .code,
              "CLOUD_UPDATE");
    CloudSyncRecord byId;
    byId.snapshotId = 9;
    EXPECT_EQ(decideCloudStatus(list("", "X", "t"), byId, {}, {}, "fp", nullptr).code, "UP_TO_DATE");
}

TEST(CloudReplies, NewestBackupAndUpload)
{
    EXPECT_FALSE(readLatestBackupReply(R"({"has_backup":false,"backup":{"id":1}})").hasOffer);
    EXPECT_FALSE(readLatestBackupReply(R"({"has_backup":true})").hasOffer);
    EXPECT_FALSE(readLatestBackupReply("<html>").hasOffer);
    const LatestBackupReply latest = readLatestBackupReply(
        R"({"has_backup":true,"backup":{"id":12,"device_name":"Studio","checksum_sha256":" ABCD ","has_preferences":true}})");
    ASSERT_TRUE(latest.hasOffer);
    EXPECT_EQ(latest.offer.value("fileName").toString(), "cloud_backup_12.knbackup");
    EXPECT_TRUE(latest.offer.value("isRemoteCloud").toBool());
    EXPECT_TRUE(latest.offer.value("hasPreferences").toBool());
    EXPECT_EQ(latest.checksum, "abcd");

    EXPECT_EQ(readUploadReply("not json").kind, UploadReply::Kind::NotJson);
    UploadReply up = readUploadReply(R"({"success":false})");
    EXPECT_EQ(up.kind, UploadReply::Kind::Refused);
    EXPECT_TRUE(up.message.isEmpty());
    up = readUploadReply(R"({"success":true})");
    EXPECT_EQ(up.kind, UploadReply::Kind::Stored);
    EXPECT_FALSE(up.hasBackup);
    up = readUploadReply(R"({"success":true,"backup":{"id":4,"checksum_sha256":"FF"}})");
    EXPECT_TRUE(up.hasBackup);
    EXPECT_EQ(up.snapshotId, 4);
    EXPECT_EQ(up.checksum, "ff");
}

}  // namespace
