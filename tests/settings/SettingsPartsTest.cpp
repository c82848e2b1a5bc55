// The settings controller's parts on their own, without a controller: what
// they keep across a restart and the rules they decide alone.
#include "settings/AccountSwitch.h"
#include "settings/CloudSyncState.h"
#include "settings/UpdateCheckState.h"
#include "tests/settings/SettingsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace Kernova::Settings;
using Kernova::Test::SettingsTest;

using SettingsParts = SettingsTest;

TEST_F(SettingsParts, ThePackageAddressIsMadeAbsoluteAndCarriesItsHash)
{
    struct Case {
        const char* name;
        QString packageUrl;
        QString sha;
        QString expected;
    };
    // Sixty-four characters, the length of a SHA-256 written in hex.
    const QString sha(64, 'A');
    // The hash is appended with "?" or, where the address already has a query, with "&": "
    // h.example/p.zip?v=2 " is trimmed, given https and ends in "?v=2&sha=...". A hash already in
    // the address wins over the one in the answer. A scheme is recognised in capitals and left as
    // written, and a blank address stays empty even when there is a hash.
    const std::vector<Case> cases{
        {"absolute", QStringLiteral("https://h.example/p.zip"), sha, QStringLiteral("https://h.example/p.zip?sha=") + sha},
        {"scheme-relative", QStringLiteral("//h.example/p.zip"), sha, QStringLiteral("https://h.example/p.zip?sha=") + sha},
        {"no scheme, with a query", QStringLiteral(" h.example/p.zip?v=2 "), sha,
         QStringLiteral("https://h.example/p.zip?v=2&sha=") + sha},
        {"hash already named", QStringLiteral("http://127.0.0.1:9/p?sha=CD"), sha, QStringLiteral("http://127.0.0.1:9/p?sha=CD")},
        {"no hash", QStringLiteral("HTTPS://h.example/p"), QString(), QStringLiteral("HTTPS://h.example/p")},
        {"no package", QStringLiteral("   "), sha, QString()},
    };
    for (const Case& c : cases) {
        // A new state for each case, because take() keeps what an answer leaves out and an earlier
        // hash could otherwise show up in a later case.
        UpdateCheckState state(QStringLiteral("1.0.0"));
        UpdateInfo info;
        info.version = QStringLiteral("2.0.0");
        info.packageUrl = c.packageUrl;
        // Without a hash the field is left unset, as in an answer that does not mention one.
        if (!c.sha.isEmpty())
            info.packageSha256 = c.sha;
        state.take(info);
        EXPECT_EQ(state.packageAddress(), c.expected) << c.name;
    }
}

TEST_F(SettingsParts, AnAnswerKeepsWhatItLeavesOutButNotAnotherPackagesSignature)
{
    UpdateCheckState state(QStringLiteral("1.0.0"));
    UpdateInfo first;
    first.version = QStringLiteral("2.0.0");
    first.packageUrl = QStringLiteral("https://h.example/p");
    first.packageSha256 = QString(64, 'A');
    first.installerSha256 = QString(64, 'B');
    first.packageSignature = QByteArray("sig");
    first.downloadUrl = QStringLiteral("https://h.example/setup?x=1");
    first.headline = QStringLiteral("Big");
    // take() returns whether the answer brought a notice, not whether it was accepted; the second
    // answer below returns true for that reason.
    EXPECT_FALSE(state.take(first)) << "no notice in the answer";

    // Names a newer version and another package, but leaves out the hashes, the headline and the
    // signature. The first two are carried over from the first answer, while the signature
    // belonged to the old package and is dropped.
    UpdateInfo second;
    second.version = QStringLiteral("2.0.1");
    second.packageUrl = QStringLiteral("https://h.example/q");
    second.downloadUrl = QStringLiteral("https://h.example/setup?x=1");
    ServerNotice notice;
    notice.active = true;
    second.notice = notice;
    EXPECT_TRUE(state.take(second));
    EXPECT_EQ(state.packageSha256(), QString(64, 'A'));
    EXPECT_EQ(state.headline(), QStringLiteral("Big"));
    EXPECT_TRUE(state.packageSignature().isEmpty());
    EXPECT_EQ(state.installerAddress(), QStringLiteral("https://h.example/setup?x=1&sha=") + QString(64, 'B'));
    EXPECT_TRUE(state.notice().active);

    // The check is remembered: the next start knows the newer version.
    const UpdateCheckState restarted(QStringLiteral("1.0.0"));
    EXPECT_TRUE(restarted.available());
    EXPECT_EQ(restarted.latestVersion(), QStringLiteral("2.0.1"));
    EXPECT_NE(restarted.lastCheckedTime(), QStringLiteral("Never checked"));
    // Availability is worked out against the running version: the same stored 2.0.1 is news to
    // 1.0.0 but not to 2.0.1 itself.
    EXPECT_FALSE(UpdateCheckState(QStringLiteral("2.0.1")).available());
}

TEST_F(SettingsParts, APendingAccountSwitchOutlivesARestartUntilTheChoice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString archive = dir.filePath(QStringLiteral("previous.knbackup"));
    {
        // This object ends with the block, so the one created afterwards can know the switch only
        // from the store.
        AccountSwitch pending;
        EXPECT_FALSE(pending.isPending());
        pending.begin(QStringLiteral("old@example.com"), QStringLiteral("new@example.com"));
        pending.startArchive();
        // Neither a path nor a reason: the state supplies a general error text, so that a failure
        // is not left without words.
        pending.archiveDone(QString(), QString());
        EXPECT_EQ(pending.archiveError(), QStringLiteral("The archive could not be written."));
        EXPECT_FALSE(pending.isArchived());
        // The file has to exist, since isArchived() looks at the disk and not only at the
        // remembered path.
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        pending.startArchive();
        // A path means success, so the error text given with it is ignored and the earlier one is
        // cleared.
        pending.archiveDone(archive, QStringLiteral("ignored once written"));
        EXPECT_TRUE(pending.archiveError().isEmpty());
    }
    AccountSwitch restarted;
    ASSERT_TRUE(restarted.isPending());
    // The letter case of the addresses does not matter, but their direction does: the same pair
    // reversed is not this switch.
    EXPECT_TRUE(restarted.isSwitch(QStringLiteral("OLD@example.com"), QStringLiteral("New@Example.com")));
    EXPECT_FALSE(restarted.isSwitch(QStringLiteral("new@example.com"), QStringLiteral("old@example.com")));
    EXPECT_TRUE(restarted.isArchived());
    EXPECT_TRUE(restarted.takeStartCheck());
    EXPECT_FALSE(restarted.takeStartCheck()) << "the account is checked once a run";
    QFile::remove(archive);
    EXPECT_FALSE(restarted.isArchived()) << "an archive removed since is not one";

    restarted.clear();
    EXPECT_FALSE(AccountSwitch().isPending());
    EXPECT_FALSE(stored("CloudSync/PendingSwitchArchive").isValid());

    // Half a switch in the store is none.
    store("CloudSync/PendingSwitchFrom", QStringLiteral("old@example.com"));
    // Only the old address is stored, without the new one, so there is no pair to decide about.
    EXPECT_FALSE(AccountSwitch().isPending());
}

TEST_F(SettingsParts, ARestoreRecordsItsSnapshotAndKeepsTheLastSyncTime)
{
    {
        CloudSyncState cloud;
        Kernova::Backup::CloudSyncRecord record;
        record.lastTime = QStringLiteral("Jan 1, 2026 10:00 am");
        record.lastDevice = QStringLiteral("desk");
        record.checksum = QStringLiteral("c1");
        record.fingerprint = QStringLiteral("f1");
        record.snapshotId = 3;
        cloud.recordSync(record);
        // Changes only what is shown in this run. The device reads "elsewhere" until the restart,
        // which brings back the recorded "desk".
        cloud.showLast(QStringLiteral("shown only"), QStringLiteral("elsewhere"));
        // Replaces the checksum, the fingerprint and the snapshot number 3 by 7, and leaves the
        // recorded time and device alone.
        cloud.recordRestore(QStringLiteral("c2"), QStringLiteral("f2"), 7);
        EXPECT_EQ(cloud.lastDevice(), QStringLiteral("elsewhere"));
    }
    const CloudSyncState restarted;
    EXPECT_EQ(restarted.lastTime(), QStringLiteral("Jan 1, 2026 10:00 am"));
    EXPECT_EQ(restarted.lastDevice(), QStringLiteral("desk"));
    EXPECT_EQ(restarted.record().checksum, QStringLiteral("c2"));
    EXPECT_EQ(restarted.record().fingerprint, QStringLiteral("f2"));
    EXPECT_EQ(restarted.record().snapshotId, 7);
}

TEST_F(SettingsParts, TheCloudPillFollowsTheStatus)
{
    struct Case {
        const char* status;
        bool enabled;
        bool syncing;
        const char* pill;
    };
    // The table also fixes which rule comes first. A running sync hides the status;
    // "NOT_CONFIGURED" is shown as "NOT SET UP" even though the switch is off; after that, being
    // off hides "UP_TO_DATE". Changes on either side give the same "UPDATE".
    const std::vector<Case> cases{
        {"UP_TO_DATE", true, true, "SYNCING"},      {"NOT_CONFIGURED", false, false, "NOT SET UP"},
        {"UP_TO_DATE", false, false, "OFF"},        {"LOCAL_CHANGES", true, false, "UPDATE"},
        {"CLOUD_UPDATE", true, false, "UPDATE"},    {"UP_TO_DATE", true, false, "SYNCED"},
        {"IDLE", true, false, "NOT SYNCED"},
    };
    for (const Case& c : cases) {
        CloudSyncState cloud;
        cloud.setEnabled(c.enabled);
        cloud.setSyncing(c.syncing);
        cloud.setStatus(QString::fromLatin1(c.status), QString(), QString());
        EXPECT_EQ(cloud.pillState(), QString::fromLatin1(c.pill)) << c.status << " enabled " << c.enabled;
    }
}

}  // namespace
