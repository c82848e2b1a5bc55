// The cloud service's replies read as hostile input, and the status decided
// from the newest snapshot.
#include "backup/CloudReplies.h"
#include "backup/CloudService.h"

#include <gtest/gtest.h>

namespace {

using namespace Kernova::Backup;

// Joins the three parts with bars so that one comparison covers them all and a failure prints them
// together. The expected texts in the tests use the same form.
QString status(const CloudStatus& s)
{
    return s.code + QLatin1Char('|') + s.badge + QLatin1Char('|') + s.message;
}

TEST(CloudReplies, SnapshotList)
{
    // An empty list is still a good reply, which is different from a failed one: it leads to the
    // NO BACKUPS status, not to an error.
    SnapshotListReply r = readSnapshotListReply(R"({"success":true,"backups":[]})");
    EXPECT_TRUE(r.good);
    EXPECT_TRUE(r.snapshots.isEmpty());
    EXPECT_EQ(status(decideCloudStatus(r.snapshots, {}, {}, {}, {})),
              "IDLE|NO BACKUPS|No snapshots found in cloud. Sync now to create your first backup.");

    // A refusal outweighs the data beside it: the entry with id 1 does not make this reply good.
    EXPECT_FALSE(readSnapshotListReply(R"({"success":false,"backups":[{"id":1}]})").good);
    EXPECT_FALSE(readSnapshotListReply("not json").good);
    EXPECT_FALSE(readSnapshotListReply(R"([1,2])").good);
    EXPECT_FALSE(readSnapshotListReply(QByteArray(kMaxCloudJsonBytes + 1, ' ')).good);

    // Three entries: an object with some fields of the wrong type, a bare number, and an object
    // with a fractional id. None is dropped, so the list keeps its length and unreadable fields
    // fall back to defaults.
    r = readSnapshotListReply(R"({"success":true,"backups":[
        {"id":7,"device_name":"Studio","checksum_sha256":"AB","collections_count":"many","size_human":5},
        5, {"id":2.5}]})");
    ASSERT_EQ(r.snapshots.size(), 3);
    const QVariantMap first = r.snapshots[0].toMap();
    EXPECT_EQ(first.value("id").toInt(), 7);
    EXPECT_EQ(first.value("deviceName").toString(), "Studio");
    EXPECT_EQ(first.value("collectionsCount").toInt(), 0);  // wrong type: default
    EXPECT_EQ(first.value("sizeHuman").toString(), "");
    // The badge follows the position in the list: the first entry is LATEST and the one after it
    // PREVIOUS, whatever their ids.
    EXPECT_EQ(first.value("badgeText").toString(), "LATEST");
    EXPECT_TRUE(first.value("isLatest").toBool());
    const QVariantMap second = r.snapshots[1].toMap();
    // This entry was the bare number 5, which has no fields at all, so the device name is the
    // default one.
    EXPECT_EQ(second.value("deviceName").toString(), "Cloud Workstation");
    EXPECT_EQ(second.value("badgeText").toString(), "PREVIOUS");
    EXPECT_EQ(r.snapshots[2].toMap().value("id").toInt(), 0);

    // A count or id is a number without a fraction that fits an int.
    const struct {
        const char* id;
        // Zero is what a refused value reads as. 3000000000 is refused because it is above
        // 2147483647, while -2147483648 just fits. That lowest value is written as a subtraction
        // because 2147483648 itself is not an int literal.
        int read;
    } ids[] = {{"7", 7}, {"7.0", 7}, {"7e0", 7}, {"7.5", 0}, {"\"7\"", 0}, {"true", 0},
               {"3000000000", 0}, {"-2147483648", -2147483647 - 1}, {"null", 0}};
    for (const auto& c : ids) {
        // The id goes into the JSON as raw text, so the row with its own quotes arrives as a
        // string and is refused, while 7.0 and 7e0 arrive as numbers equal to 7.
        const QByteArray body = QByteArray(R"({"success":true,"backups":[{"id":)") + c.id + "}]}";
        const SnapshotListReply one = readSnapshotListReply(body);
        ASSERT_EQ(one.snapshots.size(), 1) << c.id;
        EXPECT_EQ(one.snapshots[0].toMap().value("id").toInt(), c.read) << c.id;
    }

    // Builds 5000 empty objects, with a comma before each but the first. An overlong list is cut
    // to kMaxCloudSnapshots entries instead of being refused as a whole.
    QByteArray many = R"({"success":true,"backups":[)";
    for (int i = 0; i < 5000; ++i)
        many += (i ? ",{}" : "{}");
    many += "]}";
    EXPECT_EQ(readSnapshotListReply(many).snapshots.size(), kMaxCloudSnapshots);
}

// Up to date only when the newest snapshot is the one last synced and the
// library's fingerprint was recorded at that sync and is the same now; no
// fingerprint is taken over from a mere comparison.
TEST(CloudReplies, StatusDecision)
{
    // Makes a list of one snapshot whose id is always 9, so only a record holding snapshot id 9
    // can match by id.
    auto list = [](const char* checksum, const char* device, const char* time) {
        QVariantMap m{{"id", 9}, {"checksumSha256", checksum}, {"deviceName", device}, {"timestampFormatted", time}};
        return QVariantList{m};
    };
    // An empty fingerprint stands for a library with no sync recorded from this computer.
    const auto record = [](const char* checksum, const char* fingerprint, int id) {
        CloudSyncRecord r;
        r.checksum = checksum;
        r.fingerprint = fingerprint;
        r.snapshotId = id;
        return r;
    };
    const QString notSynced = "IDLE|NOT SYNCED|This library has not been synced from this computer yet.";
    struct Case {
        const char* name;
        QVariantList snapshots;
        CloudSyncRecord record;
        QString previousTime, previousDevice, fingerprint;
        QString expected;  // code|badge|message, or the code alone
    };
    // The first four rows turn on the checksum: "  ABC " matches "abc", so spaces at the ends and
    // letter case do not count, and a match without a recorded fingerprint is still not synced.
    // The next three have no checksum and go by time and device: 2:07 PM equals 2:07 pm, but
    // Laptop instead of Studio makes it a cloud update. In the last row only the id, 9 on both
    // sides, links the snapshot to the record.
    const std::vector<Case> cases = {
        {"the checksum synced, the library unchanged", list("  ABC ", "Studio", ""), record("abc", "fp1", 0), {}, {},
         "fp1", "UP_TO_DATE"},
        {"the checksum synced, the library changed", list("abc", "Studio", ""), record("abc", "fp1", 0), {}, {}, "fp2",
         "LOCAL_CHANGES|LOCAL CHANGES|You have local updates not yet backed up to cloud."},
        {"another checksum", list("def", "Laptop", ""), record("abc", "fp1", 0), {}, {}, "fp1",
         "CLOUD_UPDATE|CLOUD UPDATE AVAILABLE|Newer snapshot available from Laptop."},
        {"a checksum remembered from an offer, no sync recorded", list("abc", "Studio", ""), record("abc", "", 0), {},
         {}, "fp1", notSynced},
        {"same device and minute, whatever the case of PM", list("", "Studio", "Mar 5, 2026 2:07 PM"),
         record("", "fp", 0), "Mar 5, 2026 2:07 pm", "Studio", "fp", "UP_TO_DATE"},
        {"same minute, never synced from here", list("", "Studio", "Mar 5, 2026 2:07 PM"), record("", "", 0),
         "Mar 5, 2026 2:07 pm", "Studio", "fp", notSynced},
        {"same minute, another device", list("", "Laptop", "Mar 5, 2026 2:07 PM"), record("", "", 0),
         "Mar 5, 2026 2:07 pm", "Studio", "fp", "CLOUD_UPDATE"},
        {"the snapshot id synced", list("", "X", "t"), record("", "fp", 9), {}, {}, "fp", "UP_TO_DATE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CloudStatus got = decideCloudStatus(c.snapshots, c.record, c.previousTime, c.previousDevice, c.fingerprint);
        // An expected text with a bar is checked in full. Without one only the code is compared,
        // so those rows leave badge and message unchecked.
        EXPECT_EQ(c.expected.contains('|') ? status(got) : got.code, c.expected);
    }
}

TEST(CloudReplies, NewestBackupAndUpload)
{
    // An offer needs both the flag and the backup object: the first reply has only the object, the
    // second only the flag.
    EXPECT_FALSE(readLatestBackupReply(R"({"has_backup":false,"backup":{"id":1}})").hasOffer);
    EXPECT_FALSE(readLatestBackupReply(R"({"has_backup":true})").hasOffer);
    EXPECT_FALSE(readLatestBackupReply("<html>").hasOffer);
    const LatestBackupReply latest = readLatestBackupReply(
        R"({"has_backup":true,"backup":{"id":12,"device_name":"Studio","checksum_sha256":" ABCD ","has_preferences":true}})");
    ASSERT_TRUE(latest.hasOffer);
    // The file name is made from the id, here 12, since the reply itself carries no name.
    EXPECT_EQ(latest.offer.value("fileName").toString(), "cloud_backup_12.knbackup");
    EXPECT_TRUE(latest.offer.value("isRemoteCloud").toBool());
    EXPECT_TRUE(latest.offer.value("hasPreferences").toBool());
    // The checksum " ABCD " is trimmed and put in lower case, so it can be compared with a stored
    // one directly.
    EXPECT_EQ(latest.checksum, "abcd");

    // The three kinds keep an unreadable answer, a refusal by the service and a stored upload
    // apart. A refusal without a reason leaves the message empty, so a caller needs its own text
    // for that case.
    EXPECT_EQ(readUploadReply("not json").kind, UploadReply::Kind::NotJson);
    UploadReply up = readUploadReply(R"({"success":false})");
    EXPECT_EQ(up.kind, UploadReply::Kind::Refused);
    EXPECT_TRUE(up.message.isEmpty());
    up = readUploadReply(R"({"success":true})");
    EXPECT_EQ(up.kind, UploadReply::Kind::Stored);
    // An upload can be stored without details of the snapshot, so hasBackup has to be checked
    // before the id and checksum are used.
    EXPECT_FALSE(up.hasBackup);
    up = readUploadReply(R"({"success":true,"backup":{"id":4,"checksum_sha256":"FF"}})");
    EXPECT_TRUE(up.hasBackup);
    EXPECT_EQ(up.snapshotId, 4);
    EXPECT_EQ(up.checksum, "ff");
}

}  // namespace
