// The update check, download and hand-over of the settings controller,
// against the loopback HTTPS server and the fixture test key.
#include "settings/FontSettingsController.h"
#include "settings/UpdateInfo.h"
#include "tests/google/LoopbackServer.h"
#include "tests/platform/UpdateTestSigning.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <filesystem>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sys/stat.h>

using namespace Kernova::Settings;
using Kernova::Test::LoopbackServer;
using Kernova::Test::Route;
using Kernova::Test::waitFor;
namespace fs = std::filesystem;

#ifndef KERNOVA_UPDATER
// Keeps the file compiling in a build that defines no updater path. The last test, which runs the
// real updater, is the one place that uses it.
#define KERNOVA_UPDATER ""
#endif

namespace {

TEST(UpdateVersions, ComparesNumericallyAndIgnoresSuffixes)
{
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    const Case cases[] = {
        {"1.2.10", "1.2.9", true},   {"1.2.3.0", "1.2.3", true}, {"1.4.0.1", "1.4", true},
        {"v2.0.0-beta", "2.0.0", false}, {"2.0.0-rc1", "2.0.0", false}, {"1.2", "1.2.0", false},
        {"1.4", "1.4.0.1", false},   {"1.2.9", "1.2.10", false}, {"V3", "2.9.9", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewerVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.newer) << c.a << " vs " << c.b;
}

TEST(UpdateInfoReply, ReadsTheKeysWithTheirFallbacks)
{
    // The version is the one required key. The package size gets a default text, while the other
    // fields checked here stay empty optionals, so the controller can tell a key that was not sent
    // from one that was.
    const auto only = parseUpdateInfo(R"({"version":"9.9.9"})");
    ASSERT_TRUE(only);
    EXPECT_EQ(only->packageSizeHuman, QStringLiteral("~10 MB"));
    EXPECT_FALSE(only->headline);
    EXPECT_FALSE(only->changelog);
    EXPECT_FALSE(only->packageSha256);
    EXPECT_FALSE(only->notice);

    // The changelog loses its number and its empty entry and the rest is trimmed, so four entries
    // become two. The installer hash drops its "sha256:" prefix and becomes upper case. A hash
    // text without such a run of digits is trimmed and kept, not treated as missing. With
    // selective_download_url empty, package_url supplies the address. A notice without a type is a
    // "promo", and a title that is no text becomes empty.
    const auto full = parseUpdateInfo(
        R"({"version":"2","changelog":["  first  ",3,"","plain"],"sha256":"sha256:)"
        R"(aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab","selective_sha256":" no run ",)"
        R"("package_url":"https://x/p","selective_download_url":"","notice":{"active":true,"title":5}})");
    ASSERT_TRUE(full);
    EXPECT_EQ(*full->changelog, (QStringList{QStringLiteral("first"), QStringLiteral("plain")}));
    EXPECT_EQ(*full->installerSha256, QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB"));
    EXPECT_EQ(*full->packageSha256, QStringLiteral("no run"));
    EXPECT_EQ(full->packageUrl, QStringLiteral("https://x/p"));
    EXPECT_TRUE(full->notice->active);
    EXPECT_EQ(full->notice->type, QStringLiteral("promo"));
    EXPECT_TRUE(full->notice->title.isEmpty());

    // Besides a version that is empty or no text, these cover an array around the object, a number
    // too large for a double, a byte that is not valid UTF-8 and an empty reply.
    for (const char* bad : {R"({"version":""})", R"([{"version":"1"}])", R"({"version":7})", "not json",
                            R"({"version":"1","n":1e400})", "{\"version\":\"1\xff\"}", ""})
        EXPECT_FALSE(parseUpdateInfo(bad)) << bad;
    // This is a valid document apart from its length: 2 << 20 is 2,097,152 bytes of padding, which
    // is over the size the parser accepts.
    EXPECT_FALSE(parseUpdateInfo("{\"version\":\"1\",\"x\":\"" + QByteArray(2 << 20, 'a') + "\"}"));
}

// Plain http is accepted for the loopback addresses of IPv4 and IPv6. The whole host has to match:
// 127.0.0.1.example merely begins like a loopback address and is an ordinary name that could lead
// anywhere.
TEST(UpdateAddresses, OnlyHttpsOrLoopbackHttp)
{
    EXPECT_TRUE(isAcceptableUpdateAddress(QUrl(QStringLiteral("https://updates.example/v"))));
    EXPECT_TRUE(isAcceptableUpdateAddress(QUrl(QStringLiteral("http://127.0.0.1:8080/v"))));
    EXPECT_TRUE(isAcceptableUpdateAddress(QUrl(QStringLiteral("http://[::1]:8080/v"))));
    EXPECT_FALSE(isAcceptableUpdateAddress(QUrl(QStringLiteral("http://updates.example/v"))));
    EXPECT_FALSE(isAcceptableUpdateAddress(QUrl(QStringLiteral("http://127.0.0.1.example/v"))));
    EXPECT_FALSE(isAcceptableUpdateAddress(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(isAcceptableUpdateAddress(QUrl(QStringLiteral("ftp://updates.example/v"))));
}

// Connects a controller to a TLS server on this machine and records what it would otherwise do to
// the system: programs started, addresses opened and requests to quit. The callbacks capture the
// fixture, so a controller must not outlive it; the tests keep theirs as locals.
class UpdateControllerTest : public Kernova::Test::SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The server's certificate has to be trusted before the first check, or the TLS handshake
        // fails and each check ends as an error.
        Kernova::Test::trustLoopbackCertificate();
        // The address already carries a query, so that a test can see it survive when the
        // controller adds its own parameter.
        qputenv("KERNOVA_UPDATE_URL", (m_server.base() + QStringLiteral("/version?channel=stable")).toUtf8());
        // Clears what an earlier test downloaded, because many checks below compare the complete
        // content of this folder.
        QDir(FontSettingsController::updatesFolder()).removeRecursively();
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so the address would otherwise still be
        // set for the tests that follow.
        qunsetenv("KERNOVA_UPDATE_URL");
        SettingsTest::TearDown();
    }

    // Returns a new controller on the fixture's settings. Calling it a second time within a test
    // acts as a restart of the program: what was stored is still there, what was held in memory is
    // not.
    std::unique_ptr<FontSettingsController> controller()
    {
        auto c = makeController();
        FontSettingsController::UpdateSeams seams;
        // Reports success without starting anything. Program and arguments go into one flat list,
        // with the program first.
        seams.startDetached = [this](const QString& program, const QStringList& args) {
            m_started.append(program);
            m_started.append(args);
            return true;
        };
        seams.openExternal = [this](const QUrl& url) { m_opened.append(url.toString()); };
        seams.quit = [this] { ++m_quits; };
        // Short enough that the stalled download, whose route waits 3000 ms, is given up quickly.
        seams.stallTimeout = std::chrono::milliseconds(400);
        c->setUpdateSeams(seams);
        return c;
    }

    // Replaces the reply for /version, so a test can change what the next check finds while the
    // controller stays the same.
    void serveInfo(const QJsonObject& info) { m_server.route(QStringLiteral("/version"), Route{200, QJsonDocument(info).toJson()}); }

    // Runs a manual check and waits for its end.
    bool check(FontSettingsController& c, bool manual = true)
    {
        // True means that the check has ended, not that it succeeded; callers look at the status
        // for that. The limit of 10 seconds leaves room for the slowest case, a check that gives
        // up after 8 seconds without data.
        c.checkForUpdates(manual);
        return waitFor([&] { return !c.isCheckingUpdate(); }, 10000);
    }

    // The hash is computed from the package, but the signature is passed in, so a test can pair a
    // correct hash with a wrong signature. The installer address uses the reserved .invalid
    // domain, which never resolves.
    QJsonObject packageInfo(const QByteArray& package, const QByteArray& signature)
    {
        return QJsonObject{
            {"version", "9.9.9"},
            {"selective_download_url", m_server.base() + QStringLiteral("/pkg")},
            {"selective_sha256", QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex())},
            {"selective_signature", QString::fromLatin1(signature.toBase64())},
            {"download_url", "https://example.invalid/installer"},
        };
    }

    // Hidden files are listed too, so a partial download under a dot name would be noticed. QDir
    // sorts by name by default, which lets callers compare against a fixed order.
    QStringList updatesFolderEntries() const
    {
        return QDir(FontSettingsController::updatesFolder()).entryList(QDir::Files | QDir::Hidden);
    }

    // TLS is needed for the redirect cases, which have to start on https in order to leave it.
    LoopbackServer m_server{LoopbackServer::Transport::Tls};
    QStringList m_started;
    QStringList m_opened;
    int m_quits = 0;
};

TEST_F(UpdateControllerTest, NewerVersionIsPublishedAndRemembered)
{
    auto c = controller();
    serveInfo(QJsonObject{{"version", "9.9.9"}, {"headline", "Big"}, {"changelog", QJsonArray{" a ", 1, "", "b"}},
                          {"package_size_human", "3 MB"}, {"notice", QJsonObject{{"active", true}, {"message", "hi"}}}});
    ASSERT_TRUE(check(*c));
    EXPECT_TRUE(c->updateAvailable());
    EXPECT_EQ(c->updateStatus(), QStringLiteral("Update Available (v9.9.9 is ready to download)"));
    EXPECT_EQ(c->updateChangelogList(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(c->serverNoticeActive());
    EXPECT_EQ(stored("Update/LatestVersion").toString(), QStringLiteral("9.9.9"));
    EXPECT_GT(stored("Update/LastCheckedEpoch").toLongLong(), 0);
    EXPECT_TRUE(m_toasts.contains(QStringLiteral("New update available: v9.9.9")));
    ASSERT_EQ(m_server.requests().size(), 1);
    // The configured query is kept, and the controller's own parameter is joined to it with an
    // ampersand rather than a second question mark.
    EXPECT_TRUE(m_server.requests()[0].startsWith(QStringLiteral("/version?channel=stable&_t="))) << m_server.requests()[0].toStdString();

    // A reply with only the version keeps the earlier headline, list and notice.
    serveInfo(QJsonObject{{"version", "9.9.9"}});
    // Headline, changelog and notice survive a reply that does not mention them. The package data
    // does not: the size was "3 MB" and falls back to "~10 MB", and no patch is offered, since
    // those describe the release just reported.
    ASSERT_TRUE(check(*c));
    EXPECT_EQ(c->updateHeadline(), QStringLiteral("Big"));
    EXPECT_EQ(c->updateChangelogList().size(), 2);
    EXPECT_EQ(c->selectivePatchSizeHuman(), QStringLiteral("~10 MB"));
    EXPECT_FALSE(c->hasSelectivePatch());
    EXPECT_TRUE(c->serverNoticeActive());

    // A restart finds the stored newer version without asking.
    auto again = controller();
    // No check is run on this controller; the version stored by the first one is enough to
    // announce the update.
    EXPECT_TRUE(again->updateAvailable());
    EXPECT_EQ(again->latestVersion(), QStringLiteral("9.9.9"));
}

// Several of these replies carry a version that would count as newer, so each must be refused for
// its form, its status or its delivery. The 500 reply, for example, has a perfectly good body.
TEST_F(UpdateControllerTest, FailedRepliesChangeNothingStored)
{
    const Route routes[] = {
        Route{200, R"({"version":""})"},
        Route{200, R"([{"version":"9.9.9"}])"},
        Route{200, "{\"version\":\"9.9.9\",\"x\":\"" + QByteArray(2 << 20, 'a') + "\"}"},
        Route{500, R"({"version":"9.9.9"})"},
        // A redirect away from https (to anything but loopback) is not followed.
        Route{302, R"({"version":"9.9.9"})", 0, false, false, QStringLiteral("http://example.invalid/version")},
        // No answer within the check's time (8 s without data).
        Route{200, R"({"version":"9.9.9"})", 9000},
    };
    for (const Route& r : routes) {
        // A new controller for each reply starts without the status of the previous failure, and
        // would show an update if an earlier reply had been stored after all.
        auto c = controller();
        m_toasts.clear();
        m_server.route(QStringLiteral("/version"), r);
        ASSERT_TRUE(check(*c));
        EXPECT_TRUE(c->updateStatus().startsWith(QStringLiteral("Check failed: "))) << c->updateStatus().toStdString();
        EXPECT_FALSE(c->updateAvailable());
        EXPECT_TRUE(m_toasts.contains(QStringLiteral("Unable to check for updates. Please check your internet connection.")));
        // The time of the last check stays unset, so a failed check does not hold back the next
        // automatic one.
        EXPECT_FALSE(stored("Update/LastCheckedEpoch").isValid());
    }
}

TEST_F(UpdateControllerTest, UnsafeOrMissingAddressesSendNothing)
{
    // A newer version is ready on the server, so a request that went out by mistake could be seen
    // in its log.
    serveInfo(QJsonObject{{"version", "9.9.9"}});
    struct Case {
        QByteArray env;
        QString status;
    };
    const Case cases[] = {
        {"http://updates.example/version", QStringLiteral("The update service address must use https")},
        {"file:///etc/passwd", QStringLiteral("The update service address must use https")},
        {"", QStringLiteral("No update service is configured.")},
    };
    for (const Case& k : cases) {
        // The empty entry stands for a variable that is not set at all.
        if (k.env.isEmpty())
            qunsetenv("KERNOVA_UPDATE_URL");
        else
            qputenv("KERNOVA_UPDATE_URL", k.env);
        auto c = controller();
        // Called directly and not through the waiting helper, because a refused address ends the
        // check before the call returns. Status and toast can be read at once.
        c->checkForUpdates(true);
        EXPECT_FALSE(c->isCheckingUpdate());
        EXPECT_TRUE(c->updateStatus().startsWith(k.status)) << c->updateStatus().toStdString();
        // Said as the failure it is, not with the success tick.
        EXPECT_EQ(c->toastMessage(), QStringLiteral("Check failed: ") + c->updateStatus());
        EXPECT_EQ(c->toastKind(), QStringLiteral("warning"));
    }
    EXPECT_TRUE(m_server.requests().isEmpty());
}

// "Download Page" is offered only for an installer page the program opens.
TEST_F(UpdateControllerTest, TheDownloadPageIsOfferedOnlyForAnAcceptableAddress)
{
    struct Case {
        const char* address;
        bool offered;
    };
    const Case cases[] = {{"https://example.invalid/setup", true}, {"http://example.invalid/setup", false},
                          {"", false}, {"javascript:alert(1)", false}};
    // The update itself is announced in each case. The address decides only whether the page is
    // offered, so a bad one must not hide the new version.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.address);
        serveInfo(QJsonObject{{"version", "9.9.9"}, {"download_url", k.address}});
        auto c = controller();
        ASSERT_TRUE(check(*c));
        EXPECT_TRUE(c->updateAvailable());
        EXPECT_EQ(c->updateDownloadPageAvailable(), k.offered);
    }
}

TEST_F(UpdateControllerTest, ThrottleAndInFlightChecksSendNothing)
{
    serveInfo(QJsonObject{{"version", "0.0.1"}});
    // Places the last check one minute in the past, before the controller exists. That is recent
    // enough for an automatic check to be skipped without a request.
    store("Update/LastCheckedEpoch", QDateTime::currentSecsSinceEpoch() - 60);
    auto c = controller();
    c->checkForUpdates(false);
    EXPECT_FALSE(c->isCheckingUpdate());
    EXPECT_TRUE(m_server.requests().isEmpty());

    // A manual check ignores that waiting time. The reply is held back for 300 ms so that the
    // first check is still running when the second call comes, and the second must join it rather
    // than send another request.
    m_server.route(QStringLiteral("/version"), Route{200, R"({"version":"0.0.1"})", 300});
    c->checkForUpdates(true);
    c->checkForUpdates(true);
    ASSERT_TRUE(waitFor([&] { return !c->isCheckingUpdate(); }, 10000));
    EXPECT_EQ(m_server.requests().size(), 1);
    EXPECT_TRUE(c->updateStatus().startsWith(QStringLiteral("You're up to date")));
}

// A package counts as ready only if it arrives whole and both its hash and its signature are
// right. Each failing case breaks one of these conditions and must leave no file behind.
TEST_F(UpdateControllerTest, DownloadIsReadyOnlyWhenHashAndSignatureHold)
{
    const QByteArray package = QByteArray("PK\x03\x04", 4) + QByteArray(200000, 'z');
    const QByteArray good = QByteArray::fromStdString(Kernova::Test::signUpdateBytes(package.toStdString()));
    // One changed bit gives a signature that fits no key, while the one made with the other key is
    // well formed but comes from the wrong signer. Both must fail although the hash is right.
    QByteArray flipped = good;
    flipped[3] = char(flipped[3] ^ 1);
    const QByteArray other = QByteArray::fromStdString(Kernova::Test::signUpdateBytes(package.toStdString(), "other"));

    struct Case {
        const char* what;
        QJsonObject info;
        Route route;
        bool ready;
    };
    // These start from a good description and spoil a single field, so the failure can be traced
    // to that field. The empty hash comes with a valid signature, which shows that a signature
    // alone is not enough.
    QJsonObject wrongSha = packageInfo(package, good);
    wrongSha["selective_sha256"] = QString(64, QLatin1Char('A'));
    QJsonObject noSha = packageInfo(package, good);
    noSha["selective_sha256"] = "";
    QJsonObject noSig = packageInfo(package, good);
    noSig.remove("selective_signature");
    // The good case runs first, so the failing cases after it also show that its finished files do
    // not stay in the folder when a later download fails.
    const Case cases[] = {
        {"good", packageInfo(package, good), Route{200, package}, true},
        {"sha mismatch", wrongSha, Route{200, package}, false},
        {"empty hash", noSha, Route{200, package}, false},
        {"no signature", noSig, Route{200, package}, false},
        {"bad signature", packageInfo(package, flipped), Route{200, package}, false},
        {"another key", packageInfo(package, other), Route{200, package}, false},
        {"truncated body", packageInfo(package, good), Route{200, package, 0, true}, false},
        {"stall", packageInfo(package, good), Route{200, package, 3000}, false},
        {"redirected off https", packageInfo(package, good),
         Route{302, package, 0, false, false, QStringLiteral("http://example.invalid/pkg")}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = controller();
        serveInfo(k.info);
        m_server.route(QStringLiteral("/pkg"), k.route);
        ASSERT_TRUE(check(*c));
        // The check has raised toasts of its own. Clearing them here lets the count of two below
        // cover the download alone.
        m_toasts.clear();
        c->startSelectiveUpdateDownload();
        // The flag is set before the call returns; otherwise the wait on the next line could end
        // before the download had begun.
        EXPECT_TRUE(c->isDownloadingUpdate());
        ASSERT_TRUE(waitFor([&] { return !c->isDownloadingUpdate(); }, 15000));
        EXPECT_EQ(c->isUpdateReadyToApply(), k.ready);
        const QString pkg = FontSettingsController::updatesFolder() + QStringLiteral("/Kernova_Patch.zip");
        if (k.ready) {
            EXPECT_EQ(updatesFolderEntries(), (QStringList{QStringLiteral("Kernova_Patch.zip"), QStringLiteral("Kernova_Patch.zip.sig")}));
            struct stat st{};
            // The folder holds a package that is about to be installed, so no one but its owner
            // may enter, read or change it: the permission bits must be exactly 0700.
            ASSERT_EQ(::stat(QFile::encodeName(FontSettingsController::updatesFolder()).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
            EXPECT_DOUBLE_EQ(c->updateDownloadProgress(), 100.0);
            EXPECT_TRUE(m_toasts.contains(QStringLiteral("Update v9.9.9 ready! Click Restart to apply.")));
            c->applyUpdateAndRestart();
        } else {
            EXPECT_TRUE(updatesFolderEntries().isEmpty()) << updatesFolderEntries().join(',').toStdString();
            EXPECT_EQ(m_toasts.size(), 2);  // the start and the failure
        }
    }
}

// A package over the cap is refused: announced larger than 512 MiB before
// its bytes come, or sent without a length past a (scaled) cap.
TEST_F(UpdateControllerTest, APackageOverTheCapIsRefused)
{
    const QByteArray package = QByteArray("PK\x03\x04", 4) + QByteArray(100000, 'z');
    const QByteArray signature = QByteArray::fromStdString(Kernova::Test::signUpdateBytes(package.toStdString()));
    // The header announces 536,870,913 bytes while the body has only 100,004. The refusal can
    // therefore come only from the announced length, not from counting what arrived.
    Route announced{200, package};
    announced.declaredLength = (qint64(512) << 20) + 1;
    // Without a length header the controller has to count the bytes as they come, so this route
    // tests the second way of noticing an oversized package.
    Route unannounced{200, package};
    unannounced.omitLength = true;
    struct Case {
        const char* what;
        qint64 cap;
        Route route;
        QString failure;  // empty: taken
    };
    // The cap is inclusive: 100,004 bytes pass a cap of 100,004 and fail one of 100,003. The cap
    // is scaled down so that the counting can be tested without sending 512 MiB.
    const Case cases[] = {
        {"announced one byte over 512 MiB", qint64(512) << 20, announced, QStringLiteral("the package is larger than 512 MiB")},
        {"no length, one byte over a scaled cap", package.size() - 1, unannounced,
         QStringLiteral("the package is larger than %1 bytes").arg(package.size() - 1)},
        {"no length, exactly the scaled cap", package.size(), unannounced, QString()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = controller();
        // This set carries its own stubs beside the cap, so that no program is started and no page
        // is opened here either.
        FontSettingsController::UpdateSeams seams;
        seams.startDetached = [](const QString&, const QStringList&) { return true; };
        seams.openExternal = [](const QUrl&) {};
        seams.quit = [] {};
        seams.maxPackageBytes = k.cap;
        c->setUpdateSeams(seams);
        serveInfo(packageInfo(package, signature));
        m_server.route(QStringLiteral("/pkg"), k.route);
        ASSERT_TRUE(check(*c));
        m_toasts.clear();
        c->startSelectiveUpdateDownload();
        ASSERT_TRUE(waitFor([&] { return !c->isDownloadingUpdate(); }, 15000));
        EXPECT_EQ(c->updateDownloadFailure(), k.failure);
        EXPECT_EQ(c->isUpdateReadyToApply(), k.failure.isEmpty());
        if (k.failure.isEmpty()) {
            EXPECT_EQ(updatesFolderEntries(), (QStringList{QStringLiteral("Kernova_Patch.zip"), QStringLiteral("Kernova_Patch.zip.sig")}));
            // The accepted package is given up and its files are removed by hand, so that a case
            // added after this one would begin with an empty folder.
            c->cancelUpdateDownload();
            QFile::remove(FontSettingsController::updatesFolder() + QStringLiteral("/Kernova_Patch.zip"));
            QFile::remove(FontSettingsController::updatesFolder() + QStringLiteral("/Kernova_Patch.zip.sig"));
        } else {
            EXPECT_TRUE(updatesFolderEntries().isEmpty()) << updatesFolderEntries().join(',').toStdString();
            EXPECT_TRUE(m_toasts.contains(QStringLiteral("Update download failed. Please try again.")));
        }
    }
}

TEST_F(UpdateControllerTest, CancelLeavesNothingAndNoPackageOpensTheInstallerPage)
{
    const QByteArray package(300000, 'p');
    auto c = controller();
    serveInfo(packageInfo(package, QByteArray::fromStdString(Kernova::Test::signUpdateBytes(package.toStdString()))));
    // The reply is held back for two seconds, which keeps the transfer open long enough to be
    // cancelled.
    m_server.route(QStringLiteral("/pkg"), Route{200, package, 2000});
    ASSERT_TRUE(check(*c));
    m_toasts.clear();
    c->startSelectiveUpdateDownload();
    // Waits until the server has seen the request. Cancelling earlier might stop a transfer that
    // had not yet begun and would test less.
    ASSERT_TRUE(waitFor([&] { return !m_server.requests().filter(QStringLiteral("/pkg")).isEmpty(); }, 5000));
    c->cancelUpdateDownload();
    EXPECT_FALSE(c->isDownloadingUpdate());
    // The aborted transfer has ended: what it posted, and its deletion, are
    // delivered now, and none of it may write a file or a toast.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(updatesFolderEntries().isEmpty());
    // Only the start was announced: a cancel by the user is no failure and gets no failure toast.
    EXPECT_EQ(m_toasts, QStringList{QStringLiteral("Starting update download in background...")});

    // This reply names an installer but no package. Starting the download then opens the installer
    // page with the expected hash added in upper case, and sends nothing to the server.
    serveInfo(QJsonObject{{"version", "9.9.9"}, {"download_url", "https://example.invalid/setup"}, {"sha256", QString(64, 'b')}});
    ASSERT_TRUE(check(*c));
    const int requestsBefore = m_server.requests().size();
    c->startSelectiveUpdateDownload();
    EXPECT_FALSE(c->isDownloadingUpdate());
    EXPECT_EQ(m_server.requests().size(), requestsBefore);
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened[0], QStringLiteral("https://example.invalid/setup?sha=") + QString(64, 'B'));
}

TEST_F(UpdateControllerTest, HandOverNeedsTheUpdaterBesideTheProgram)
{
    const QByteArray package(1000, 'q');
    auto c = controller();
    // Nothing has been downloaded yet, so this call must stop at the missing package and say so.
    c->applyUpdateAndRestart();
    EXPECT_TRUE(m_toasts.contains(QStringLiteral("Update package file not found. Please re-download.")));
    serveInfo(packageInfo(package, QByteArray::fromStdString(Kernova::Test::signUpdateBytes(package.toStdString()))));
    m_server.route(QStringLiteral("/pkg"), Route{200, package});
    ASSERT_TRUE(check(*c));
    c->startSelectiveUpdateDownload();
    ASSERT_TRUE(waitFor([&] { return !c->isDownloadingUpdate(); }, 10000));
    ASSERT_TRUE(c->isUpdateReadyToApply());
    // The test executable's folder holds no kernova-updater: nothing starts.
    c->applyUpdateAndRestart();
    EXPECT_TRUE(m_started.isEmpty());
    EXPECT_EQ(m_quits, 0);
    EXPECT_TRUE(m_toasts.contains(QStringLiteral("Update helper executable not found. Please run installer manually.")));
}

TEST_F(UpdateControllerTest, HandOverRunsTheRealUpdaterOnTheVerifiedPackage)
{
    // An install folder with the test-key updater and a program that leaves
    // a marker when started.
    const QString install = QString::fromStdString(fs::canonical(Kernova::Test::makeTempDir("install")).string());
    // The marker lies beside the install folder and not in it, so it stays apart from the files
    // the updater works on.
    const QString marker = install + QStringLiteral("/../relaunched");
    // QFile::copy keeps the permissions, so the copy can be run.
    ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(KERNOVA_UPDATER), install + QStringLiteral("/kernova-updater")));
    // The old program would write "old" to the marker. If the updater started it again without
    // replacing it, the last check would tell the two apart.
    Kernova::Test::writeTextFile((install + QStringLiteral("/kernova")).toStdString(),
                                 "#!/bin/sh\necho old > '" + marker.toStdString() + "'\n");
    // The script was written as an ordinary text file and needs the execute bit to count as a
    // program that can be started.
    fs::permissions((install + QStringLiteral("/kernova")).toStdString(), fs::perms(0755));

    // The package here is the new program itself, a script, and not an archive. That is why the
    // installed file is later compared with this text as a whole.
    const std::string program = "#!/bin/sh\necho \"new $*\" > '" + marker.toStdString() + "'\n";
    const QByteArray package = QByteArray::fromStdString(program);
    auto c = controller();
    FontSettingsController::UpdateSeams seams;
    int exitCode = -1;
    // Points the controller at the temporary install folder, so that it finds the updater copied
    // there instead of looking beside the test executable.
    seams.programDir = install;
    seams.startDetached = [&](const QString& updater, const QStringList& args) {
        // Keeps the arguments as the controller gave them, with the real process id, for the
        // checks below; only the copy that is run gets changed.
        m_started = QStringList{updater} + args;
        // This test process stays alive, so the updater is told not to wait for it.
        QStringList run = args;
        // Index 1 is the value that follows --pid.
        run[1] = QStringLiteral("0");
        // Waits for the updater to end, so the exit code is known and the files are in place by
        // the time applyUpdateAndRestart returns.
        exitCode = QProcess::execute(updater, run);
        return true;
    };
    seams.quit = [this] { ++m_quits; };
    c->setUpdateSeams(seams);
    serveInfo(packageInfo(package, QByteArray::fromStdString(Kernova::Test::signUpdateBytes(program))));
    m_server.route(QStringLiteral("/pkg"), Route{200, package});
    ASSERT_TRUE(check(*c));
    c->startSelectiveUpdateDownload();
    ASSERT_TRUE(waitFor([&] { return !c->isDownloadingUpdate(); }, 10000));
    ASSERT_TRUE(c->isUpdateReadyToApply());
    c->applyUpdateAndRestart();
    // Nine entries: the updater's path and four options with one value each. The checks that
    // follow take them apart by position.
    ASSERT_EQ(m_started.size(), 9);
    EXPECT_EQ(m_started.mid(1, 2), (QStringList{QStringLiteral("--pid"), QString::number(QCoreApplication::applicationPid())}));
    EXPECT_EQ(m_started.mid(3), (QStringList{QStringLiteral("--target-dir"), install, QStringLiteral("--package"),
                                              FontSettingsController::updatesFolder() + QStringLiteral("/Kernova_Patch.zip"),
                                              QStringLiteral("--relaunch"), QStringLiteral("kernova")}));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(m_quits, 1);
    // The installed program now has exactly the bytes of the package, and the updates folder is
    // empty, so neither the package nor its signature is left over.
    EXPECT_EQ(Kernova::Test::readTextFile((install + QStringLiteral("/kernova")).toStdString()), program);
    EXPECT_TRUE(updatesFolderEntries().isEmpty());
    // The relaunched program runs on its own and may write its marker after the updater has ended,
    // hence the wait. Searching backwards from position 0 tests whether the text begins with
    // "new"; the arguments may follow it.
    ASSERT_TRUE(waitFor([&] { return Kernova::Test::readTextFile(marker.toStdString()).rfind("new", 0) == 0; }, 5000));
}

}  // namespace
