// The backup actions of the settings controller: export by the chosen name,
// one restore at a time, the report texts, relinking from a chosen folder,
// and the offer of the newest local backup.
#include "backup/BackupArchiveSearch.h"
#include "backup/BackupContainer.h"
#include "backup/RestoreReportText.h"
#include "library/CloudDrives.h"
#include "tests/backup/BackupTestSupport.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/time.h>

namespace {

using namespace Kernova;
using namespace Kernova::Test;
using nlohmann::json;

// Gives the backup actions a library of the test's own and answers in place of the file dialogs,
// so they run without a user. Results are read from m_toasts, from the controller's getters and
// from its signals.
class BackupActions : public SettingsTest {
protected:
    // Saving, opening and picking a folder all answer with `chosen`, whichever action is called.
    // The seams hold a plain pointer to lib's manager, so lib has to be declared before the
    // controller and outlive it.
    std::unique_ptr<FontSettingsController> controllerOver(BackupLibrary& lib, const QString& chosen)
    {
        auto c = makeController(36);
        FontSettingsController::BackupSeams seams;
        seams.manager = lib.manager.get();
        // Captured by copy, since the controller keeps these functions after the reference
        // parameter has ended.
        seams.saveFile = [chosen](const QString&, const QString&, const QString&) { return chosen; };
        seams.openFile = [chosen](const QString&, const QString&) { return chosen; };
        seams.pickFolder = [chosen](const QString&) { return chosen; };
        c->setBackupSeams(seams);
        return c;
    }
};

// The extension picks the format, whatever its letter case: "plain.JSON" is written as plain text,
// "packed.knbackup" as the container that starts with KNBK and a byte of 1.
TEST_F(BackupActions, ExportByTheChosenName)
{
    BackupLibrary lib;
    for (const char* name : {"plain.JSON", "packed.knbackup"}) {
        const QString path = QString::fromStdString((lib.root / name).string());
        auto c = controllerOver(lib, path);
        // Emptied so that the two toasts waited for belong to this export: one comes before the
        // outcome, the other is the outcome.
        m_toasts.clear();
        c->exportPortableBackup();
        ASSERT_TRUE(waitFor([&] { return m_toasts.size() >= 2; }, 10000));
        EXPECT_EQ(m_toasts.last(), QStringLiteral("Library backup exported: ") + name);
        const std::string bytes = readTextFile(path.toStdString());
        // rfind from position 0 can match at the front alone, so it works as a starts-with test.
        // Comparing it with the name demands the mark in one file and forbids it in the other.
        EXPECT_EQ(bytes.rfind("KNBK\x01", 0) == 0, std::string(name) == "packed.knbackup");
    }
    // A folder that does not exist: the reason follows the prefix.
    auto c = controllerOver(lib, QString::fromStdString((lib.root / "none/x.json").string()));
    // A failure is told in the same way as a success, as the second toast, so the wait is the
    // same.
    m_toasts.clear();
    c->exportPortableBackup();
    ASSERT_TRUE(waitFor([&] { return m_toasts.size() >= 2; }, 10000));
    EXPECT_TRUE(m_toasts.last().startsWith(QStringLiteral("Export failed: "))) << m_toasts.last().toStdString();
}

// Follows one report through its life: a restore fills it with a missing font, a relink moves that
// font to the connected ones, and a failed restore leaves it alone.
TEST_F(BackupActions, OneRestoreAtATimeAndTheReportSignal)
{
    BackupLibrary lib;
    // One collection with one font the library does not hold, which gives the 0 connected and 1
    // missing expected below.
    const json doc{{"collections", json::array({json{{"id", "c"},
                                                      {"name", "C"},
                                                      {"fonts", json::array({json{{"ps", "Gone"}, {"fam", "Gone"}}})}}})}};
    const std::string path = (lib.root / "b.json").string();
    writeTextFile(path, doc.dump());
    auto c = controllerOver(lib, QString::fromStdString(path));
    QSignalSpy restored(c.get(), &FontSettingsController::portableBackupRestored);
    c->restorePortableBackup();
    // The call returns while the restore is still under way, with the flag set already. That flag
    // turns the second call away at once; it is not queued.
    EXPECT_TRUE(c->isRestoring());
    m_toasts.clear();
    c->restorePortableBackup();
    EXPECT_EQ(m_toasts, QStringList{QStringLiteral("A library restore operation is already in progress.")});
    ASSERT_TRUE(waitFor([&] { return restored.count() == 1; }, 10000));
    EXPECT_FALSE(c->isRestoring());
    // The signal carries the fonts connected, the fonts missing and a text, in this order. The
    // first two are the numbers the toast names.
    EXPECT_EQ(restored.at(0).at(0).toInt(), 0);
    EXPECT_EQ(restored.at(0).at(1).toInt(), 1);
    EXPECT_FALSE(restored.at(0).at(2).toString().isEmpty());
    EXPECT_EQ(m_toasts.last(), QStringLiteral("Library restored: 0 fonts connected, 1 missing"));
    EXPECT_EQ(c->pendingRelinkCount(), 1);
    EXPECT_EQ(c->getLastRestoreReport().value(QStringLiteral("collectionsRestored")).toInt(), 1);
    ASSERT_EQ(c->getMissingFontsList().size(), 1);

    // The font's folder is chosen and catalogued.
    lib.addFont("/late/Gone.otf", "Gone", "", "Gone");
    m_toasts.clear();
    c->locateAndRegisterMissingFolder();
    EXPECT_EQ(m_toasts.last(), QStringLiteral("Registered folder and relinked 1 font!"));
    EXPECT_EQ(c->pendingRelinkCount(), 0);
    // The relink also corrects the kept report: fontsConnected goes from 0 to 1 and the missing
    // list empties, along with the count of pending relinks.
    EXPECT_EQ(c->getLastRestoreReport().value(QStringLiteral("fontsConnected")).toInt(), 1);
    EXPECT_TRUE(c->getMissingFontsList().isEmpty());

    // A failed restore keeps the last report.
    writeTextFile(path, R"({"collections":[{"name":5}]})");
    c->restorePortableBackup();
    ASSERT_TRUE(waitFor([&] { return !c->isRestoring(); }, 10000));
    EXPECT_TRUE(m_toasts.last().startsWith(QStringLiteral("Restore failed: Restore payload parse error: ")));
    EXPECT_EQ(c->getLastRestoreReport().value(QStringLiteral("collectionsRestored")).toInt(), 1);
}

// A controller the program handed no library to (as the view tests and the
// screenshot tool build one) reaches no other: each action says it is not
// available, the report is empty and nothing is restored or written.
TEST_F(BackupActions, WithoutALibraryEachActionSaysSo)
{
    // This library exists but is not handed over: seams.manager is left unset below. Its store can
    // then show at the end whether the controller reached it by another way.
    BackupLibrary lib;
    const std::string path = (lib.root / "b.json").string();
    writeTextFile(path, R"({"collections":[{"id":"c","name":"C"}]})");
    auto c = makeController(36);
    FontSettingsController::BackupSeams seams;
    seams.saveFile = [path](const QString&, const QString&, const QString&) { return QString::fromStdString(path); };
    seams.openFile = [path](const QString&, const QString&) { return QString::fromStdString(path); };
    seams.pickFolder = [&lib](const QString&) { return QString::fromStdString(lib.root.string()); };
    c->setBackupSeams(seams);
    // The save dialog answers with this very file, so its unchanged content at the end shows that
    // the refused export wrote nothing.
    const std::string before = readTextFile(path);

    m_toasts.clear();
    c->exportPortableBackup();
    EXPECT_EQ(m_toasts, QStringList{QStringLiteral("Export is not available: no library is open.")});
    c->restorePortableBackup();
    // The flag has to be clear after a refusal as well, because a flag left set would turn away
    // each later restore.
    ASSERT_TRUE(waitFor([&] { return !c->isRestoring(); }, 10000));
    EXPECT_EQ(m_toasts.last(), QStringLiteral("Restore failed: no library is open."));
    m_toasts.clear();
    c->locateAndRegisterMissingFolder();
    EXPECT_EQ(m_toasts, QStringList{QStringLiteral("Adding a folder is not available: no library is open.")});
    // With no library there is nothing to clear; the call must cope with that and the count stays
    // at 0.
    c->clearPendingRelinks();
    EXPECT_EQ(c->pendingRelinkCount(), 0);
    EXPECT_TRUE(c->getLastRestoreReport().value(QStringLiteral("success")).toBool() == false);
    EXPECT_TRUE(c->getMissingFontsList().isEmpty());
    EXPECT_EQ(readTextFile(path), before);
    // Had the restore reached lib, the file's collection "C" would be here.
    EXPECT_TRUE(lib.store->getCollections().empty());
}

TEST(BackupReportText, MissingListAndReportLines)
{
    // Filled by hand, with 7 mapped references but 5 connected fonts, so a line built from the
    // wrong field fails.
    Backup::RestoreReport r;
    r.totalMapped = 7;
    r.skippedCount = 3;
    r.fontsConnected = 5;
    r.fontsMissing = 3;
    r.syncedTags.push_back({"t", "Retro", 2, true});
    // The name falls back step by step: family and style if there are any, else the first field
    // ("PS-2"), else "Unknown Font". The bracket with collection, tags and favourite is left out
    // when it would be empty.
    r.skippedItems.push_back({"PS-1", "Brand", "Bold", "Work", {"Retro", "Old"}, true});
    r.skippedItems.push_back({"PS-2", "", "", "", {}, false});
    r.skippedItems.push_back({"", "", "", "", {}, false});
    const QVariantList missing = Backup::missingFontsList(r);
    EXPECT_EQ(Backup::missingFontsText(missing),
              QStringLiteral("Missing Fonts List (Kernova):\n----------------------------------------\n"
                             "1. Brand Bold (Collection: Work \u2022 Tags: Retro, Old \u2022 Favorite)\n"
                             "2. PS-2\n"
                             "3. Unknown Font\n"));
    EXPECT_TRUE(Backup::missingFontsText({}).isEmpty());
    const QStringList lines = Backup::restoreReportText(r).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), QString(50, QLatin1Char('=')));
    EXPECT_EQ(lines.value(3), QStringLiteral("Connected Fonts: 5")) << "distinct fonts, not references";
    EXPECT_EQ(lines.value(4), QStringLiteral("Missing Font Files: 3"));
    EXPECT_EQ(lines.value(7), QStringLiteral("  (None)"));
    EXPECT_EQ(lines.value(10), QStringLiteral("  - Retro (2 fonts) [Custom Tag]"));
    EXPECT_EQ(lines.value(20), QString(50, QLatin1Char('=')));
}

// Moves the access and modification times of a file into the past. Files written by one test are
// moments apart, so a test about the newest one has to set their ages itself.
void touch(const std::string& path, int secondsAgo)
{
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= secondsAgo;
    // The first entry is the access time and the second the modification time; both get the same
    // age.
    times[1] = times[0];
    utimes(path.c_str(), times);
}

TEST(BackupOffers, NewestBackupOfThisAccount)
{
    const auto root = makeTempDir("offers");
    const std::string local = (root / "data/Kernova/Backups").string();
    const std::string dropbox = (root / "Dropbox").string();
    std::filesystem::create_directories(local);
    std::filesystem::create_directories(dropbox + "/Kernova_Backups");
    const std::string manifest = R"({"manifest":{"format":"kernova_portable_backup","deviceName":"Studio"},"collections":[1,2]})";
    writeTextFile(local + "/old.knbackup", Backup::packContainer(manifest));
    touch(local + "/old.knbackup", 600);
    // 2,500,000 bytes of valid JSON: the manifest and trailing blanks.
    std::string big = manifest;
    // resize() fills up with blanks, and JSON allows blanks after the value, so the document stays
    // readable at this size.
    big.resize(2500000, ' ');
    writeTextFile(dropbox + "/Kernova_Backups/new.json", big);
    touch(dropbox + "/Kernova_Backups/new.json", 300);
    // Newer, but not offered: another account's snapshot, a JSON without a
    // manifest, another program's document.
    writeTextFile(dropbox + "/archive_previous_user_other_ex_com_1.knbackup", Backup::packContainer(manifest));
    writeTextFile(dropbox + "/settings.json", R"({"theme":"dark"})");
    writeTextFile(dropbox + "/other.json", R"({"manifest":{"format":"something else"}})");
    const QStringList folders = Backup::backupSearchFolders(QString::fromStdString((root / "data").string()),
                                                            {CloudProviderInfo{1, "dropbox", "Dropbox",
                                                                               QString::fromStdString(dropbox), true}});
    // The three files written last carry the current time and would win by age. Each is passed
    // over for its own reason, so the choice falls between new.json, 300 seconds old, and
    // old.knbackup, 600 seconds old.
    Backup::ArchiveSearchResult result = Backup::findNewestBackupArchive(folders, QStringLiteral("me@ex.com"));
    ASSERT_EQ(result.outcome, Backup::ArchiveSearchResult::Outcome::Offer);
    EXPECT_EQ(result.offer.value(QStringLiteral("fileName")).toString(), QStringLiteral("new.json"));
    EXPECT_EQ(result.offer.value(QStringLiteral("deviceName")).toString(), QStringLiteral("Studio"));
    // The entries are counted without being understood: [1,2] holds no real collection and still
    // counts as 2.
    EXPECT_EQ(result.offer.value(QStringLiteral("collectionsCount")).toInt(), 2);

    // With no account set, a snapshot may be offered.
    result = Backup::findNewestBackupArchive(folders, QString());
    // Without an account to compare with, the snapshot's name no longer rules it out, and it is
    // newer than both backups with a set age.
    EXPECT_TRUE(result.offer.value(QStringLiteral("fileName")).toString().startsWith(QStringLiteral("archive_previous_user_")));

    // The units are powers of 1024: 2500000 / 1048576 is 2.38, shown with one decimal, and 30000 /
    // 1024 is 29.3, shown as a whole number.
    EXPECT_EQ(Backup::humanBackupSize(2500000), QStringLiteral("2.4 MB"));
    EXPECT_EQ(Backup::humanBackupSize(30000), QStringLiteral("29 KB"));

    // Nothing that is a backup: no offer.
    std::filesystem::remove_all(local);
    std::filesystem::remove_all(dropbox);
    std::filesystem::create_directories(dropbox);
    writeTextFile(dropbox + "/settings.json", R"({"theme":"dark"})");
    EXPECT_EQ(Backup::findNewestBackupArchive(folders, QString()).outcome,
              Backup::ArchiveSearchResult::Outcome::NoneFound);
}

}  // namespace

namespace {

// Answers every request with a JSON body (by path, else `body`) and keeps
// each whole request.
class JsonService {
public:
    // Lives in the test's own thread, so requests are answered while a test waits and lets events
    // run, and no lock is needed for the members.
    JsonService()
    {
        // Port 0 lets the system choose a free one. Tests read it through port() and store it as
        // the service's port, so runs side by side do not collide.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            // One buffer for each connection. The handler shares its ownership, so it lasts as
            // long as the socket's connection to that handler.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                // TCP may deliver a request in pieces. They are gathered until the head has ended
                // and the body has its announced length; without that an upload would be recorded
                // and answered half read.
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                qsizetype length = 0;
                for (const QByteArray& line : buffer->left(end).split('\n')) {
                    // The prefix has 15 characters. trimmed() takes off the blank after it and the
                    // carriage return left by splitting at the line feed. With no such header the
                    // length stays 0, as for a plain GET.
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                // The 4 is the blank line "\r\n\r\n" between head and body.
                if (buffer->size() < end + 4 + length)
                    return;
                heads.append(*buffer);
                // From "GET /api/v1/sync/list?email=... HTTP/1.1" this takes the second word and
                // cuts it at the question mark, which leaves "/api/v1/sync/list" as the key for
                // routes.
                const QByteArray path = buffer->split(' ').value(1).split('?').value(0);
                const QByteArray answer = routes.value(path, body);
                buffer->clear();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer);
                // Closes once the answer has been sent, as the header announced, so the next
                // request comes over a new connection with a buffer of its own.
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray body;
    QHash<QByteArray, QByteArray> routes;
    // In the order in which the requests were complete, so tests can tell by the index which came
    // first and by the size whether there was another.
    QList<QByteArray> heads;

private:
    // Declared last and therefore destroyed first: the server takes its sockets along while the
    // members their handlers use still exist.
    QTcpServer m_server;
};

// Takes the status through its stages: no backups, not synced, up to date, local changes, a failed
// check and switched off. Being up to date needs two stored values to match, the checksum of the
// cloud's archive and the fingerprint of the library.
TEST_F(BackupActions, CloudListGivesTheStatus)
{
    BackupLibrary lib;
    JsonService service;
    store("Service/Host", QStringLiteral("127.0.0.1"));
    store("Service/Port", service.port());
    store("Service/UseTls", false);
    // The request further down carries this address without the outer blanks.
    store("CloudSync/AccountEmail", QStringLiteral(" me@example.com "));
    store("CloudSync/LastSyncedChecksum", QStringLiteral("abcd"));
    auto c = controllerOver(lib, QString());
    // Plain http is accepted because the host is the loopback address; NoServiceMeansNothingIsSent
    // has the same setting refused for another host.
    EXPECT_EQ(c->cloudApiBaseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(service.port()));
    QSignalSpy status(c.get(), &FontSettingsController::cloudSyncStatusChanged);

    service.body = R"({"success":true,"backups":[]})";
    c->refreshCloudSnapshots();
    ASSERT_TRUE(waitFor([&] { return status.count() == 1; }, 10000));
    EXPECT_EQ(c->cloudStatusBadge(), QStringLiteral("NO BACKUPS"));
    ASSERT_EQ(service.heads.size(), 1);
    EXPECT_TRUE(service.heads[0].startsWith("GET /api/v1/sync/list?email=me@example.com&hwid="));
    EXPECT_TRUE(service.heads[0].contains("X-Kernova-Email: me@example.com\r\n"));

    // The checksum alone (as an offer once left it) is no sync from here:
    // the comparison claims nothing and takes no fingerprint over.
    service.body = R"({"success":true,"backups":[{"id":3,"device_name":"Studio","checksum_sha256":" ABCD "}]})";
    c->refreshCloudSnapshots();
    ASSERT_TRUE(waitFor([&] { return status.count() == 2; }, 10000));
    EXPECT_EQ(c->cloudSyncStatus(), QStringLiteral("IDLE"));
    EXPECT_EQ(c->cloudStatusBadge(), QStringLiteral("NOT SYNCED"));
    EXPECT_EQ(c->cloudPillState(), QStringLiteral("NOT SYNCED"));
    EXPECT_EQ(c->cloudSnapshotsList().size(), 1);
    // A fingerprint written here would make the next check claim that this library had been
    // synced.
    EXPECT_FALSE(stored("CloudSync/LastSyncedFingerprint").isValid());

    // With the sync recorded (as an upload does): up to date, then local
    // changes once the library changes.
    store("CloudSync/LastSyncedFingerprint", QString::fromStdString(lib.manager->computeLibraryFingerprint()));
    // The value was stored past the old controller, so a new one is built to read it. The
    // assignment destroys the old controller and with it what the first spy listened to, hence the
    // second spy.
    c = controllerOver(lib, QString());
    QSignalSpy statusAgain(c.get(), &FontSettingsController::cloudSyncStatusChanged);
    c->refreshCloudSnapshots();
    ASSERT_TRUE(waitFor([&] { return statusAgain.count() == 1; }, 10000));
    EXPECT_EQ(c->cloudSyncStatus(), QStringLiteral("UP_TO_DATE"));
    EXPECT_EQ(c->cloudPillState(), QStringLiteral("SYNCED"));
    (void)lib.store->mergeCollection("n", "New", "folder", "#ea580c", "");
    // The new collection changes the fingerprint while the cloud's checksum is still the stored
    // one, so it is this side that has moved on.
    c->refreshCloudSnapshots();
    ASSERT_TRUE(waitFor([&] { return statusAgain.count() == 2; }, 10000));
    EXPECT_EQ(c->cloudStatusBadge(), QStringLiteral("LOCAL CHANGES"));
    EXPECT_EQ(c->cloudPillState(), QStringLiteral("UPDATE"));

    service.body = R"({"success":false})";
    c->refreshCloudSnapshots();
    ASSERT_TRUE(waitFor([&] { return statusAgain.count() == 3; }, 10000));
    // An answer without success counts as a failed check and not as an empty cloud: the message
    // changes, the snapshot known before is kept.
    EXPECT_EQ(c->cloudStatusMessage(), QStringLiteral("Unable to check cloud snapshots."));
    EXPECT_EQ(c->cloudSnapshotsList().size(), 1);  // the list stays

    // Paused: the pill says so.
    c->setCloudSyncEnabled(false);
    EXPECT_EQ(c->cloudPillState(), QStringLiteral("OFF"));
}

// An offered backup is no sync: only its finished restore records one.
TEST_F(BackupActions, AnOfferIsRecordedAsASyncOnlyOnceRestored)
{
    BackupLibrary lib;
    JsonService service;
    service.routes.insert("/api/v1/sync/latest",
                          R"({"has_backup":true,"backup":{"id":7,"device_name":"Studio","checksum_sha256":"ABCD"}})");
    store("Service/Host", QStringLiteral("127.0.0.1"));
    store("Service/Port", service.port());
    store("Service/UseTls", false);
    store("CloudSync/AccountEmail", QStringLiteral("me@example.com"));
    auto c = controllerOver(lib, QString());
    QSignalSpy offers(c.get(), &FontSettingsController::firstLoginCloudBackupFound);
    c->checkCloudBackupAvailable(true);
    ASSERT_TRUE(waitFor([&] { return offers.count() == 1; }, 10000));
    // Had the offer written these, the next comparison would take a backup that was never restored
    // here for the state of this library.
    for (const char* key : {"CloudSync/LastSyncedChecksum", "CloudSync/LastSyncedTime", "CloudSync/LastSyncedDevice",
                            "CloudSync/LastSyncedFingerprint"})
        EXPECT_FALSE(stored(key).isValid()) << key;
    EXPECT_TRUE(c->lastCloudSyncTime().isEmpty());
}

TEST_F(BackupActions, NoServiceMeansNothingIsSent)
{
    BackupLibrary lib;
    store("CloudSync/AccountEmail", QStringLiteral("me@example.com"));
    store("Service/Host", QStringLiteral("sync.example.com"));
    store("Service/UseTls", false);  // identity data never over plain http
    auto c = controllerOver(lib, QString());
    // The host is not the loopback address and TLS is off, so the base URL stays empty, and with
    // it the service counts as not configured.
    EXPECT_TRUE(c->cloudApiBaseUrl().isEmpty());
    EXPECT_FALSE(c->cloudServiceConfigured());
    // Before and after a refresh: not set up, the switch left as stored.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(c->cloudSyncStatus(), QStringLiteral("NOT_CONFIGURED"));
        EXPECT_EQ(c->cloudPillState(), QStringLiteral("NOT SET UP"));
        EXPECT_TRUE(c->cloudStatusMessage().startsWith(QStringLiteral("No cloud service is configured.")));
        EXPECT_TRUE(c->cloudStatusBadge().isEmpty());
        c->refreshCloudSnapshots();
    }
    c->setCloudSyncEnabled(false);
    // The missing setup outranks the switch: with a service present, as in
    // CloudListGivesTheStatus, the same call gives "OFF".
    EXPECT_EQ(c->cloudPillState(), QStringLiteral("NOT SET UP"));
    EXPECT_FALSE(stored("CloudSync/LastSyncedChecksum").isValid());

    // A service but no account: not set up either, and said so.
    store("Service/Host", QStringLiteral("127.0.0.1"));
    store("CloudSync/AccountEmail", QString());
    store("CloudSync/Enabled", true);
    c = controllerOver(lib, QString());
    EXPECT_TRUE(c->cloudServiceConfigured());
    EXPECT_EQ(c->cloudPillState(), QStringLiteral("NOT SET UP"));
    EXPECT_TRUE(c->cloudStatusMessage().startsWith(QStringLiteral("No cloud account is signed in.")));
}

}  // namespace

namespace {

TEST_F(BackupActions, PushSendsTheArchiveAndRemembersIt)
{
    BackupLibrary lib;
    (void)lib.store->mergeCollection("c", "Brand", "folder", "#ea580c", "");
    JsonService service;
    // The push answers with " EE " and the list with "ee". The checksum is stored trimmed and in
    // lower case, and the comparison with the list then comes out as up to date.
    service.routes.insert("/api/v1/sync/push", R"({"success":true,"backup":{"id":5,"checksum_sha256":" EE "}})");
    service.routes.insert("/api/v1/sync/list", R"({"success":true,"backups":[{"id":5,"checksum_sha256":"ee"}]})");
    store("Service/Host", QStringLiteral("127.0.0.1"));
    store("Service/Port", service.port());
    store("Service/UseTls", false);
    store("CloudSync/AccountEmail", QStringLiteral("me@example.com"));
    auto c = controllerOver(lib, QString());
    QSignalSpy status(c.get(), &FontSettingsController::cloudSyncStatusChanged);
    c->syncToCloud();
    // Set before syncToCloud returns. backupToCloud looks at the same state, so the two entry
    // points cannot run side by side.
    EXPECT_TRUE(c->isSyncingCloud());
    m_toasts.clear();
    c->backupToCloud();
    EXPECT_EQ(m_toasts.value(0), QStringLiteral("Cloud synchronization is already in progress."));
    // The push, then the list that follows it.
    ASSERT_TRUE(waitFor([&] { return !c->isSyncingCloud() && service.heads.size() >= 2 && !status.isEmpty() &&
                                     c->cloudSyncStatus() == QStringLiteral("UP_TO_DATE"); },
                        15000));
    EXPECT_EQ(c->cloudSyncStatus(), QStringLiteral("UP_TO_DATE"));
    EXPECT_TRUE(m_toasts.contains(QStringLiteral("Library successfully synced to Kernova Cloud!")));
    // Checksum and id are taken from the answer to the push, not worked out from the archive that
    // was sent: the service's "EE" is no real hash and is stored all the same.
    EXPECT_EQ(stored("CloudSync/LastSyncedChecksum").toString(), QStringLiteral("ee"));
    EXPECT_EQ(stored("CloudSync/LastSyncedSnapshotId").toInt(), 5);
    ASSERT_GE(service.heads.size(), 2);
    const QByteArray push = service.heads[0];
    EXPECT_TRUE(push.startsWith("POST /api/v1/sync/push HTTP/1.1"));
    EXPECT_TRUE(push.contains("X-Kernova-Email: me@example.com"));
    // The fields in their order, then the archive.
    qsizetype at = 0;
    // Each search starts at the last hit, so ASSERT_GT fails for a missing field, where indexOf
    // gives -1, as well as for one out of order. The last entry ties the file name to its field.
    for (const char* field : {"\"email\"", "\"hwid\"", "\"device_name\"", "\"app_version\"",
                              "\"collections_count\"", "\"tags_count\"", "\"favorites_count\"",
                              "\"notes_count\"", "\"style_overrides_count\"", "\"has_preferences\"",
                              "\"backup_file\"; filename=\"kernova_backup_"}) {
        const qsizetype next = push.indexOf(field, at);
        ASSERT_GT(next, at) << field;
        at = next;
    }
    // The container's first bytes must follow the header of the file field, so the archive itself
    // was sent and not merely its name.
    EXPECT_TRUE(push.indexOf("KNBK\x01", at) > at);
    EXPECT_TRUE(service.heads[1].startsWith("GET /api/v1/sync/list"));

    // A refusal without a message shows empty text; a body that is no JSON
    // shows the fixed failure.
    service.routes.insert("/api/v1/sync/push", R"({"success":false})");
    m_toasts.clear();
    c->backupToCloud();
    ASSERT_TRUE(waitFor([&] { return !c->isSyncingCloud(); }, 15000));
    EXPECT_EQ(m_toasts.last(), QString());
    service.routes.insert("/api/v1/sync/push", "<html>");
    c->backupToCloud();
    ASSERT_TRUE(waitFor([&] { return !c->isSyncingCloud(); }, 15000));
    EXPECT_EQ(m_toasts.last(), QStringLiteral("Cloud sync failed."));
}

}  // namespace

namespace {

TEST_F(BackupActions, CloudSnapshotComparedAppliedAndOffered)
{
    BackupLibrary lib;
    // The remote collection refers to "A-Regular", so the restore has a font to connect.
    lib.addFont("/lib/A.otf", "A", "Regular", "A-Regular");
    (void)lib.store->mergeCollection("loc", "Local", "folder", "#ea580c", "");
    // Two tags that the clearing restore treats differently: "t-own" goes with the library's
    // content, "tag-serif" stays.
    TagRecord serif;
    serif.id = "tag-serif";
    serif.name = "Serif";
    EXPECT_TRUE(lib.db->saveTag(serif));
    EXPECT_TRUE(lib.db->assignFontTag("/lib/A.otf", "tag-serif", false));
    TagRecord own;
    own.id = "t-own";
    own.name = "Own";
    EXPECT_TRUE(lib.db->saveTag(own));
    const std::string packed = Backup::packContainer(R"({"manifest":{"deviceName":"Studio"},
        "collections":[{"id":"r","name":"Remote","fonts":[{"ps":"A-Regular"}]}]})");
    // The length is passed on explicitly because the container is binary; taken as a C string it
    // would end at the first zero byte.
    const QByteArray archive(packed.data(), static_cast<qsizetype>(packed.size()));
    const QByteArray sum = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex();
    JsonService service;
    service.routes.insert("/api/v1/sync/download/7", archive);
    // The list gives the checksum in upper case while `sum` is in lower case, so the restore goes
    // through only if the comparison ignores case.
    service.routes.insert("/api/v1/sync/list", R"({"success":true,"backups":[{"id":7,"checksum_sha256":")" + sum.toUpper() +
                                                   R"("}]})");
    service.routes.insert("/api/v1/sync/latest",
                          R"({"has_backup":true,"backup":{"id":7,"download_url":"http://evil.example:1/steal"}})");
    store("Service/Host", QStringLiteral("127.0.0.1"));
    store("Service/Port", service.port());
    store("Service/UseTls", false);
    store("CloudSync/AccountEmail", QStringLiteral("me@example.com"));

    auto c = controllerOver(lib, QString());
    QSignalSpy lists(c.get(), &FontSettingsController::cloudSnapshotsListChanged);
    // The list comes first so that the controller knows the checksum of snapshot 7 before an
    // archive is checked against it.
    c->refreshCloudSnapshots();
    ASSERT_TRUE(waitFor([&] { return lists.count() == 1; }, 10000));

    // A link planted at the download's name is replaced, never written through.
    const QString victim = QString::fromStdString((Kernova::Test::makeTempDir("victim") / "bashrc").string());
    Kernova::Test::writeTextFile(victim.toStdString(), "the user's own");
    const QString planted = FontSettingsController::cloudTransferFolder() + QStringLiteral("/kernova_diff_7.knbackup");
    // QFile::link does not replace an existing file, so one left by an earlier run has to go
    // first.
    QFile::remove(planted);
    ASSERT_TRUE(QFile::link(victim, planted));

    QSignalSpy diffs(c.get(), &FontSettingsController::snapshotDiffReady);
    c->inspectSnapshotDiff(7);
    ASSERT_TRUE(waitFor([&] { return diffs.count() == 1; }, 10000));
    // The other file keeps its text, so the download did not follow the link, and the name now
    // belongs to a file of its own.
    EXPECT_EQ(Kernova::Test::readTextFile(victim.toStdString()), "the user's own");
    EXPECT_FALSE(QFileInfo(planted).isSymLink());
    const QVariantMap diff = diffs.at(0).at(0).toMap();
    EXPECT_EQ(diff.value("localOnlyCollections").toStringList(), QStringList{"Local"});
    EXPECT_EQ(diff.value("remoteOnlyCollections").toStringList(), QStringList{"Remote"});
    EXPECT_EQ(diff.value("remoteDevice").toString(), QStringLiteral("Studio"));
    // The inspected archive is left in the transfer folder, where applySnapshotRestore picks it up
    // without another download.
    EXPECT_TRUE(diff.value("tempPath").toString().startsWith(FontSettingsController::cloudTransferFolder()));

    QSignalSpy restored(c.get(), &FontSettingsController::portableBackupRestored);
    // With true the library is replaced and not merged: "Local" goes, "Remote" is the one
    // collection left, and of the two tags "tag-serif" remains.
    c->applySnapshotRestore(7, true);
    ASSERT_TRUE(waitFor([&] { return restored.count() == 1; }, 10000));
    const auto collections = lib.store->getCollections();
    ASSERT_EQ(collections.size(), 1u);
    EXPECT_EQ(collections[0].name, "Remote");
    const auto tags = lib.db->getAllTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].id, "tag-serif");
    // Here a sync is recorded, with the id and the lower-case checksum, because the library now
    // holds what the snapshot holds.
    EXPECT_EQ(stored("CloudSync/LastSyncedSnapshotId").toInt(), 7);
    EXPECT_EQ(stored("CloudSync/LastSyncedChecksum").toByteArray(), sum);
    EXPECT_EQ(c->cloudSyncStatus(), QStringLiteral("UP_TO_DATE"));

    // After a restart the inspected archive is found by its name.
    auto again = controllerOver(lib, QString());
    QSignalSpy restoredAgain(again.get(), &FontSettingsController::portableBackupRestored);
    // The new controller knows nothing of the inspection; the name kernova_diff_7.knbackup leads
    // it to the file. No such file exists for 99, so that request is turned away at once.
    again->applySnapshotRestore(7, false);
    ASSERT_TRUE(waitFor([&] { return restoredAgain.count() == 1; }, 10000));
    m_toasts.clear();
    again->applySnapshotRestore(99, false);
    EXPECT_EQ(m_toasts.value(0), QStringLiteral("Snapshot archive not found. Please re-inspect."));

    // An archive that is not the listed snapshot is refused.
    const QString saved = FontSettingsController::cloudTransferFolder() + QStringLiteral("/kernova_diff_7.knbackup");
    // Opening for writing empties the file. The new content is a readable backup, so it is the
    // comparison with the listed checksum that refuses it and not the parser.
    QFile tamper(saved);
    ASSERT_TRUE(tamper.open(QIODevice::WriteOnly));
    tamper.write(R"({"collections":[{"name":"Planted"}]})");
    tamper.close();
    m_toasts.clear();
    c->applySnapshotRestore(7, false);
    EXPECT_TRUE(m_toasts.value(0).startsWith(QStringLiteral("Cloud restore failed: "))) << m_toasts.value(0).toStdString();
    // The refusal comes before a restore has begun, so the flag is free for the restore further
    // down.
    EXPECT_FALSE(c->isRestoring());

    // The offered backup: its foreign download address is not used.
    QSignalSpy offers(c.get(), &FontSettingsController::firstLoginCloudBackupFound);
    c->checkCloudBackupAvailable(true);
    ASSERT_TRUE(waitFor([&] { return offers.count() == 1; }, 10000));
    QSignalSpy restoredOffer(c.get(), &FontSettingsController::portableBackupRestored);
    m_toasts.clear();
    // With an empty argument the controller takes the backup it was just offered. The request then
    // goes to the configured service and is built from the id 7.
    c->restoreFromCloudBackup({});
    ASSERT_TRUE(waitFor([&] { return restoredOffer.count() == 1; }, 10000));
    EXPECT_TRUE(service.heads.last().startsWith("GET /api/v1/sync/download/7?email="));
    EXPECT_TRUE(m_toasts.last().startsWith(QStringLiteral("Cloud sync restored: 1 font connected")))
        << m_toasts.last().toStdString();
}

}  // namespace

namespace {

// Counts the files whose names start with the prefix of an account snapshot. With the error_code a
// folder that does not exist gives an empty walk, and so 0, where the other overload would throw.
int snapshotFiles(const std::filesystem::path& folder)
{
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        n += e.path().filename().string().rfind("archive_previous_user_", 0) == 0 ? 1 : 0;
    return n;
}

TEST_F(BackupActions, AccountSwitchArchivesBeforeAnyClearing)
{
    BackupLibrary lib;
    lib.addFont("/lib/A.otf", "A", "Regular", "A-Regular");
    TagRecord serif;
    serif.id = "tag-serif";
    serif.name = "Serif";
    EXPECT_TRUE(lib.db->saveTag(serif));
    TagRecord own;
    own.id = "t-own";
    own.name = "Own";
    EXPECT_TRUE(lib.db->saveTag(own));
    (void)lib.store->mergeCollection("c", "Mine", "folder", "#ea580c", "");

    // Stands in for the stored account. The seams refer to it, so it is declared before the
    // controllers that use them.
    QString last;
    auto c = controllerOver(lib, QString());
    FontSettingsController::BackupSeams seams;
    seams.manager = lib.manager.get();
    // No folders to search, which keeps the check for backups away from the real ones of the
    // machine.
    seams.searchFolders = [] { return QStringList(); };
    seams.readLastAccount = [&last] { return last; };
    seams.writeLastAccount = [&last](const QString& e) { last = e; };
    c->setBackupSeams(seams);
    QSignalSpy switched(c.get(), &FontSettingsController::accountSwitchDetected);

    // With no account known before, there is nothing to switch from: the address is recorded at
    // once, without its outer blanks.
    c->onAccountEmailChanged(QStringLiteral(" first@example.com "));
    EXPECT_EQ(last, QStringLiteral("first@example.com"));
    // The same address in other letter case is no switch, and neither is a blank one.
    c->onAccountEmailChanged(QStringLiteral("FIRST@example.com"));
    c->onAccountEmailChanged(QStringLiteral("   "));
    EXPECT_EQ(switched.count(), 0);

    c->onAccountEmailChanged(QStringLiteral("second@example.com"));
    // The signal names the old account first and the archive's path third, so the old library is
    // on disk before the user is asked anything.
    ASSERT_TRUE(waitFor([&] { return switched.count() == 1; }, 10000));
    EXPECT_EQ(switched.at(0).at(0).toString(), QStringLiteral("first@example.com"));
    EXPECT_FALSE(switched.at(0).at(2).toString().isEmpty());
    EXPECT_EQ(last, QStringLiteral("first@example.com"));  // unchanged until the choice
    // The same pending switch is announced again but uses the snapshot it already has; otherwise
    // each new sign-in would add another file.
    c->onAccountEmailChanged(QStringLiteral("second@example.com"));
    ASSERT_TRUE(waitFor([&] { return switched.count() == 2; }, 10000));
    EXPECT_EQ(snapshotFiles(lib.root / "Backups"), 1);  // one snapshot per pending switch

    // Three restarts before the user chooses: the same switch, the same
    // archive, no other.
    const QString archive = switched.at(0).at(2).toString();
    // Each controller starts without memory of the others, so the pending switch and its archive
    // have to come from the stored settings.
    for (int restart = 0; restart < 3; ++restart) {
        SCOPED_TRACE(restart);
        auto again = controllerOver(lib, QString());
        again->setBackupSeams(seams);
        QSignalSpy switchedAgain(again.get(), &FontSettingsController::accountSwitchDetected);
        again->onAccountEmailChanged(QStringLiteral("second@example.com"));
        ASSERT_TRUE(waitFor([&] { return switchedAgain.count() == 1; }, 10000));
        EXPECT_EQ(switchedAgain.at(0).at(2).toString(), archive);
        EXPECT_EQ(snapshotFiles(lib.root / "Backups"), 1);
    }

    // Choice 0 starts the new account with an empty library: the collections and the tag "t-own"
    // go, "tag-serif" stays, and the new address is recorded now that a choice was made.
    c->applyAccountSwitchChoice(0);
    EXPECT_FALSE(stored("CloudSync/PendingSwitchFrom").isValid()) << "the choice ends the pending switch";
    EXPECT_EQ(last, QStringLiteral("second@example.com"));
    EXPECT_TRUE(lib.store->getCollections().empty());
    const auto tags = lib.db->getAllTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].id, "tag-serif");

    // Choices 1 and 2 keep the library.
    (void)lib.store->mergeCollection("k", "Kept", "folder", "#ea580c", "");
    // The count stands at 2, so choice 1 brings it to 3 and choice 2 to 4. Each choice records its
    // address, which makes the next address a switch again.
    for (const int choice : {1, 2}) {
        c->onAccountEmailChanged(QStringLiteral("other%1@example.com").arg(choice));
        ASSERT_TRUE(waitFor([&] { return switched.count() == 2 + choice; }, 10000));
        c->applyAccountSwitchChoice(choice);
        EXPECT_EQ(last, QStringLiteral("other%1@example.com").arg(choice));
        EXPECT_EQ(lib.store->getCollections().size(), 1u);
    }

    // A snapshot that cannot be written: choice 0 clears nothing.
    writeTextFile(lib.root / "blocked", "a file, not a folder");
    lib.manager->setSnapshotDirectory(lib.root / "blocked" / "Backups");
    c->onAccountEmailChanged(QStringLiteral("third@example.com"));
    ASSERT_TRUE(waitFor([&] { return switched.count() == 5; }, 10000));
    // The switch is announced all the same, with an empty path, and the reason is kept in
    // accountSwitchArchiveError().
    EXPECT_TRUE(switched.at(4).at(2).toString().isEmpty());
    EXPECT_TRUE(c->accountSwitchArchiveError().startsWith(QStringLiteral("Cannot open output file for writing")))
        << c->accountSwitchArchiveError().toStdString();
    m_toasts.clear();
    // Clearing depends on an archive, so this choice ends with a toast: the collection "Kept" is
    // still there and the recorded account is still the one from choice 2.
    c->applyAccountSwitchChoice(0);
    ASSERT_TRUE(waitFor([&] { return !m_toasts.isEmpty(); }, 10000));
    EXPECT_TRUE(m_toasts.last().startsWith(QStringLiteral("The previous library could not be archived")));
    EXPECT_EQ(lib.store->getCollections().size(), 1u);
    EXPECT_EQ(last, QStringLiteral("other2@example.com"));
}

// Without its own place for the account e-mail, the controller keeps it in
// the organisation store's preferences; a value an earlier version left in
// the settings store is still read, and dropped once the new place holds one.
TEST_F(BackupActions, TheAccountEmailMovesFromTheSettingsStoreToTheOrganisationStore)
{
    BackupLibrary lib;
    auto c = controllerOver(lib, QString());
    // readLastAccount and writeLastAccount are left unset here, so the controller falls back on
    // its own places for the address.
    FontSettingsController::BackupSeams seams;
    seams.manager = lib.manager.get();
    seams.searchFolders = [] { return QStringList(); };
    c->setBackupSeams(seams);
    QSignalSpy switched(c.get(), &FontSettingsController::accountSwitchDetected);
    // Within this test the name hides the fixture's store() function. The instance is shared by
    // the whole process, so its address is cleared first; one left there would be read in place of
    // the older record.
    CollectionStore& store = CollectionStore::instance();
    ConfigSettings settings = store.getSettings();
    settings.lastLoggedInUserEmail.clear();
    store.setSettings(settings);
    {
        // In a block of its own, with sync(), so that the value is written and this object is gone
        // before the controller looks for it.
        QSettings legacy(QStringLiteral("Kernova"), QStringLiteral("Kernova"));
        legacy.setValue(QStringLiteral("CloudSync/LastLoggedInUserEmail"), QStringLiteral("legacy@example.com"));
        legacy.sync();
    }

    // The older record is compared like a current one, ignoring blanks and letter case, so this is
    // the same account.
    c->onAccountEmailChanged(QStringLiteral(" LEGACY@example.com"));
    EXPECT_EQ(switched.count(), 0) << "the earlier version's record still counts";

    c->onAccountEmailChanged(QStringLiteral("second@example.com"));
    ASSERT_TRUE(waitFor([&] { return switched.count() == 1; }, 10000));
    EXPECT_EQ(switched.at(0).at(0).toString(), QStringLiteral("legacy@example.com"));
    // Choice 1 keeps the library and writes the address to the new place; the old key is dropped
    // with that.
    c->applyAccountSwitchChoice(1);
    EXPECT_EQ(store.getSettings().lastLoggedInUserEmail, "second@example.com");
    // Puts what the store holds in memory into its file, so that the file can be read right after
    // it.
    store.flush();
    EXPECT_NE(readTextFile(store.configPath()).find("second@example.com"), std::string::npos);
    EXPECT_FALSE(QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova"))
                     .contains(QStringLiteral("CloudSync/LastLoggedInUserEmail")));
    // The address now comes from the new place and is compared in the same way, so the count stays
    // at the one switch from before.
    c->onAccountEmailChanged(QStringLiteral("Second@Example.com"));
    EXPECT_EQ(switched.count(), 1);
}

}  // namespace
