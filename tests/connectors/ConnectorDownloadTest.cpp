// Connector packages from the download server (signed) or the local
// folders, zip packages unpacked under the archive checks, and the copies
// kept of everything replaced in an application's folder.
#include "connectors/ConnectorInstall.h"
#include "connectors/ConnectorPackageDownload.h"
#include "connectors/HostConnectorController.h"
#include "library/import/ArchiveUnpacker.h"
#include "tests/connectors/ConnectorTestServices.h"

#include "tests/google/LoopbackServer.h"
#include "tests/library/importArchiveWriter.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

using namespace Kernova::Connectors;
using Kernova::Test::ArchiveItem;
using Kernova::Test::LoopbackServer;
using Kernova::Test::Route;

// Installs connector packages into a temporary Wine prefix and checks which source was used, what
// lands in the application's folders and what is kept of the files replaced. A fixture joins a
// loopback download server, a signing key, local packages and the controller, and puts host
// records into the controller directly so that no real application is needed. Tests place
// packages, start an installation, wait for the controller's background work and then compare
// files, messages and settings. The last test calls the archive unpacker alone, with small limits.
struct HostConnectorControllerProbe {
    static void setInstalledHosts(HostConnectorController& controller, const QVariantList& records)
    {
        controller.installedHostApps = records;
    }
};

namespace {

// An Ed25519 key pair made for the test run.
class SigningKey {
public:
    // Each object makes its own pair, so a signature from a second SigningKey cannot match the
    // public key the fixture stores.
    SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}
    QByteArray publicPem() const
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), m_key.get());
        char* data = nullptr;
        // The pointer leads into memory the BIO owns and has no closing zero, so the bytes are
        // copied by size before the BIO is freed on return.
        const long size = BIO_get_mem_data(bio.get(), &data);
        return QByteArray(data, int(size));
    }
    QByteArray sign(const QByteArray& bytes) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // No digest is named because Ed25519 does its own hashing; OpenSSL rejects a digest given
        // here.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get());
        // An Ed25519 signature is always 64 bytes. `length` goes in as the room available and
        // comes back as the bytes written.
        QByteArray signature(64, '\0');
        std::size_t length = 64;
        // The one-shot call is needed, as Ed25519 takes the whole message at once and has no
        // update and final steps.
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()));
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

Route answer(int status, const QByteArray& body)
{
    Route route;
    route.status = status;
    route.body = body;
    return route;
}

QVariantMap record(const QString& type, const QString& version, const QString& appDir, const QString& pluginDir)
{
    return {{"appType", type}, {"version", version}, {"appDir", appDir}, {"pluginDir", pluginDir}};
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // A missing file reads like an empty one, so comparing with expected bytes fails cleanly, but
    // a test for absence must use exists().
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves only this helper. The test is marked as failed, but its caller runs
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray zipBytes(const QString& path, const std::vector<ArchiveItem>& items,
                    Kernova::Test::ArchiveFormat format = Kernova::Test::ArchiveFormat::Zip)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    Kernova::Test::writeArchive(QFile::encodeName(path).toStdString(), items, format);
    // The archive stays on disk under `path` and its bytes are returned too: tests of the server
    // sign and serve the bytes, tests of a local package need only the file.
    return contentOf(path);
}

// Every file below `folder`, relative to it, sorted.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    // Hidden and system entries are included so that a stray dot file or dangling link cannot go
    // unnoticed. Folders themselves are not listed, and a folder that does not exist gives an
    // empty list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Bytes that do not compress, so a package stays above its size.
std::string noise(std::size_t size)
{
    std::string out(size, '\0');
    // The seed is fixed, so two calls with the same size give the same bytes and a test can
    // compare an installed file with a new noise(700). Repeated letters would compress to far less
    // and could put the zip under the 500-byte floor. The unsigned arithmetic wraps by definition.
    unsigned state = 12345;
    for (char& c : out) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 16);
    }
    return out;
}

QSettings settings()
{
    return QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova"));
}

// A Wine prefix with Illustrator 2024, InDesign 2024 and CorelDRAW 2026 (user
// "alice"), the program's folder with local packages, and a loopback server.
struct InstallFixture {
    QTemporaryDir root;
    // The initialisers below build on the members above them, from `root` to `prefix` to the
    // application folders, so the order of declaration must stay.
    QString prefix = root.filePath(QStringLiteral("prefix"));
    QString aiApp = prefix + QStringLiteral("/drive_c/Program Files/Adobe/Adobe Illustrator 2024");
    QString aiPlugins = aiApp + QStringLiteral("/Plug-ins");
    QString idApp = prefix + QStringLiteral("/drive_c/Program Files/Adobe/Adobe InDesign 2024");
    QString idPlugins = idApp + QStringLiteral("/Plug-Ins");
    QString corelApp = prefix + QStringLiteral("/drive_c/Program Files/Corel/CorelDRAW Graphics Suite 2026");
    QString corelPlugins = corelApp + QStringLiteral("/Programs64/Addons/Kernova");
    QString corelUserAddons = prefix + QStringLiteral("/drive_c/users/alice/AppData/Roaming/Corel/"
                                                      "CorelDRAW Graphics Suite 2026/Addons/Kernova");
    QString program = root.filePath(QStringLiteral("program"));
    // This folder lies outside `root`, so the temporary directory does not clean it up; the
    // destructor removes it.
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                    + QStringLiteral("/Kernova/PluginCache");
    QString localAi = program + QStringLiteral("/Connectors/Illustrator/Kernova Connector 2024.aip");
    QString localIdZip = program + QStringLiteral("/Connectors/InDesign/Build/Kernova-InDesign-2024.zip");
    SigningKey key;
    LoopbackServer server;
    HostConnectorController controller{Kernova::Test::processHostServices()};
    QStringList toasts;
    const QVariantList hosts{record("ai", "2024", aiApp, aiPlugins), record("id", "2024", idApp, idPlugins),
                             record("corel", "2026", corelApp, corelPlugins)};

    InstallFixture()
    {
        for (const QString& folder : {aiPlugins, idPlugins, corelPlugins, prefix + "/drive_c/users/alice",
                                      prefix + "/drive_c/users/Public"})
            QDir().mkpath(folder);
        // With no prefixes to search, a scan cannot pick up applications installed on the machine
        // that runs the tests.
        controller.setWinePrefixSource([] { return QStringList(); });
        controller.setConnectorPackageFolders(program, QString());
        HostConnectorControllerProbe::setInstalledHosts(controller, hosts);
        // The controller exposes only its current message, so every change is collected. Tests
        // then look for their message anywhere in the list and do not depend on it being the last.
        QObject::connect(&controller, &HostConnectorController::toastChanged, &controller,
                         [this] { toasts << controller.toastMessageText(); });
        settings().setValue(QStringLiteral("hostConnectors/downloadBaseUrl"), server.base());
        settings().setValue(QStringLiteral("hostConnectors/packageSigningKey"), QString::fromLatin1(key.publicPem()));
        // A run that was cut short may have left entries here, and tests compare the whole list.
        settings().remove(QStringLiteral("hostConnectors/syncedFromServer"));
    }
    ~InstallFixture()
    {
        // The background work must end before the settings and the cache are removed, or a late
        // installation could write them again and use members already destroyed.
        controller.waitForConnectorInstall();
        controller.waitForInstalledHostScan();
        settings().remove(QStringLiteral("hostConnectors"));
        QDir(cache).removeRecursively();
    }

    void serve(const QString& path, const QByteArray& body, const QByteArray& signature)
    {
        server.route(path, answer(200, body));
        server.route(path + QStringLiteral(".sig"), answer(200, signature));
    }
    // Starts an installation and waits for its end.
    bool install(const QString& type, const QString& version, const QString& pluginDir)
    {
        // False here means the request was refused at once and nothing was started. Once started,
        // the return value tells only that the work ended in time; whether the package was
        // installed shows in the messages and the files.
        if (!controller.installConnector(type, version, pluginDir))
            return false;
        const bool ended = Kernova::Test::waitFor([&] { return !controller.isInstallingPluginFlag(); }, 20000);
        controller.waitForConnectorInstall();
        // An installation ends with a new scan of the installed applications,
        // which finds none in this fixture's empty prefix list: let it finish,
        // then put the fixture's applications back.
        const bool scanned = Kernova::Test::waitFor([&] { return !controller.isScanningHostsFlag(); }, 20000);
        // Needed for any later call on the same fixture: uninstalling after an installation, for
        // example, takes place with the records in the controller again.
        HostConnectorControllerProbe::setInstalledHosts(controller, hosts);
        return ended && scanned;
    }
    QStringList synced() { return settings().value(QStringLiteral("hostConnectors/syncedFromServer")).toStringList(); }
    QStringList backups(const QString& hostKey)
    {
        // One folder is expected per installation that replaced something, named by the host key,
        // a hyphen and a further part. With no backups folder the list is empty.
        return QDir(cache + QStringLiteral("/backups")).entryList({hostKey + QStringLiteral("-*")}, QDir::Dirs);
    }
};

// The spaces are percent-encoded as in the request line: `%202024` is a space followed by 2024,
// which gives the same file name as the local package.
const QString kAiPath = QStringLiteral("/plugins/ai/Kernova%20Connector%202024.aip");

}  // namespace

TEST(ConnectorDownload, OnlyASignedPackageOfMoreThan500BytesIsTakenFromTheServer)
{
    struct Case {
        const char* name;
        int status;
        int size;
        enum { Good, OtherKey, Missing, NoKey } signature;
        bool fromServer;
        int delayMs = 0;
        enum { AsItIs, ToAnotherServer, AnnouncedOverTheCap } answer = AsItIs;
    };
    // The first two cases sit on either side of the size limit: 501 bytes are taken, 500 are not,
    // although both are correctly signed. Every later case has a body of 600 bytes and breaks one
    // other rule, so size cannot be the reason for its refusal.
    const Case cases[] = {
        {"501 bytes, signed", 200, 501, Case::Good, true},
        {"500 bytes, signed", 200, 500, Case::Good, false},
        {"not found", 404, 600, Case::Good, false},
        {"signed by another key", 200, 600, Case::OtherKey, false},
        {"no signature", 200, 600, Case::Missing, false},
        {"no key to check with", 200, 600, Case::NoKey, false},
        {"later than the time allowed", 200, 600, Case::Good, false, 7000},
        {"redirected to another server", 200, 600, Case::Good, false, 0, Case::ToAnotherServer},
        {"announced over the cap", 200, 600, Case::Good, false, 0, Case::AnnouncedOverTheCap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallFixture f;
        // At 15 bytes this is far below the 500-byte floor and it has no signature, so its
        // installation shows that both rules apply to downloads only.
        writeFile(f.localAi, "local connector");
        const QByteArray body(c.size, 's');
        SigningKey other;
        Route package = answer(c.status, body);
        package.delayMs = c.delayMs;
        LoopbackServer elsewhere;
        elsewhere.route(kAiPath, package);
        // The other server offers the same bytes with a valid signature, so only the redirect
        // itself can be the reason for refusing them.
        elsewhere.route(kAiPath + ".sig", answer(200, f.key.sign(body)));
        if (c.answer == Case::ToAnotherServer)
            package.redirectTo = elsewhere.base() + kAiPath;
        // The body stays at 600 bytes and only the announced length is one byte over the cap, so
        // the refusal has to rest on the announcement.
        if (c.answer == Case::AnnouncedOverTheCap)
            package.declaredLength = ConnectorPackageDownload::kMaximumPackageBytes + 1;
        f.server.route(kAiPath, package);
        if (c.signature != Case::Missing)
            f.server.route(kAiPath + ".sig", answer(200, (c.signature == Case::OtherKey ? other : f.key).sign(body)));
        // Must follow the fixture's constructor, which stores the key.
        if (c.signature == Case::NoKey)
            settings().remove(QStringLiteral("hostConnectors/packageSigningKey"));

        // Calls the controller directly and not through install(), because the second request
        // below has to arrive while the first is still running.
        ASSERT_TRUE(f.controller.installConnector("ai", "2024", f.aiPlugins));
        // One installation at a time, also while the download runs.
        EXPECT_FALSE(f.controller.installConnector("ai", "2024", f.aiPlugins));
        ASSERT_TRUE(Kernova::Test::waitFor([&] { return !f.controller.isInstallingPluginFlag(); }, 20000));
        f.controller.waitForConnectorInstall();

        // The package carries the year in its name, but the installed file does not, so a new
        // version replaces the one before it.
        const QByteArray installed = contentOf(f.aiPlugins + QStringLiteral("/Kernova Connector.aip"));
        const QStringList synced = f.synced();
        if (c.fromServer) {
            EXPECT_EQ(installed, body);
            EXPECT_EQ(synced, QStringList{"ai_2024"});
            EXPECT_TRUE(f.toasts.contains("Installed Kernova Connector for AI 2024 (Synced from server)"))
                << f.toasts.join('|').toStdString();
            const QList<Kernova::Test::RecordedRequest> requests = f.server.recordedRequests();
            ASSERT_FALSE(requests.isEmpty());
            // Only the start is compared, since the value after `?t=` changes between requests.
            // Together with the no-cache header it keeps a cache on the way from answering with an
            // old package.
            EXPECT_TRUE(requests.first().target.startsWith(kAiPath + "?t=")) << requests.first().target.toStdString();
            EXPECT_EQ(requests.first().headers.value("cache-control"), "no-cache, no-store, must-revalidate");
            EXPECT_EQ(requests.first().headers.value("user-agent"), "Kernova-Desktop/1.0");
        } else {
            EXPECT_EQ(installed, QByteArray("local connector"));
            EXPECT_TRUE(synced.isEmpty());
            EXPECT_TRUE(f.toasts.contains("Installed Kernova Connector for AI 2024 (Installed from local package)"))
                << f.toasts.join('|').toStdString();
            // A refused download is not kept.
            EXPECT_FALSE(QFileInfo::exists(f.cache + QStringLiteral("/Kernova Connector 2024.aip")));
        }
        // Without a key nothing could be verified, so the download must not even be tried.
        if (c.signature == Case::NoKey) {
            EXPECT_TRUE(f.server.requests().isEmpty());
        }
        // Holds for all cases, and in the redirect case it shows that the client did not follow
        // the redirect at all, not merely that it threw the result away.
        EXPECT_TRUE(elsewhere.requests().isEmpty());
    }
}

TEST(ConnectorDownload, AnInDesignZipIsUnpackedWithItsResourcesAndTheOldNameKeptAside)
{
    InstallFixture f;
    const QByteArray zip = zipBytes(f.root.filePath("id.zip"),
                                    {ArchiveItem("Kernova Connector ID 2024.pln", noise(700)),
                                     ArchiveItem::folder("(Kernova Connector ID 2024 Resources)/"),
                                     ArchiveItem("(Kernova Connector ID 2024 Resources)/manifest.json", "{}"),
                                     ArchiveItem("Kernova Connector ID 21.4.pln", "older")});
    // The server's folder is `ind`, while the application type in the records and in the backup
    // names is `id`.
    f.serve(QStringLiteral("/plugins/ind/Kernova-InDesign-2024.zip"), zip, f.key.sign(zip));
    // Three files stand for three fates: one under the old naming, one that the package overwrites
    // and one that belongs to somebody else and must be left alone.
    writeFile(f.idPlugins + QStringLiteral("/Kernova Connector ID 21.4.pln"), "installed long ago");
    writeFile(f.idPlugins + QStringLiteral("/Kernova Connector ID 2024.pln"), "previous build");
    writeFile(f.idPlugins + QStringLiteral("/Other.pln"), "someone else's");

    ASSERT_TRUE(f.install("id", "2024", f.idPlugins));
    EXPECT_TRUE(f.toasts.contains("Installed Kernova Connector for ID 2024 (Synced from server)"))
        << f.toasts.join('|').toStdString();
    EXPECT_EQ(filesBelow(f.idPlugins), (QStringList{"(Kernova Connector ID 2024 Resources)/manifest.json",
                                                    "Kernova Connector ID 2024.pln", "Other.pln"}));
    EXPECT_EQ(contentOf(f.idPlugins + "/Kernova Connector ID 2024.pln").toStdString(), noise(700));
    // A single backup folder holds everything that this installation moved out of the way.
    const QStringList kept = f.backups("id_2024");
    ASSERT_EQ(kept.size(), 1);
    const QString backup = f.cache + "/backups/" + kept[0];
    EXPECT_EQ(contentOf(backup + "/Kernova Connector ID 2024.pln"), QByteArray("previous build"));
    // The archive's own 21.4 file replaced the one installed, which was kept.
    EXPECT_EQ(contentOf(backup + "/Kernova Connector ID 21.4.pln"), QByteArray("older"));
    // The archive is unpacked in the cache first and copied from there; that working folder must
    // be gone at the end.
    EXPECT_FALSE(QFileInfo::exists(f.cache + QStringLiteral("/ext_id_2024")));
}

TEST(ConnectorDownload, AHostileZipIsRefusedWholeAndNothingLeavesItsFolder)
{
    struct Case {
        const char* name;
        std::vector<ArchiveItem> items;
        Kernova::Test::ArchiveFormat format = Kernova::Test::ArchiveFormat::Zip;
    };
    std::vector<ArchiveItem> many;
    for (int i = 0; i < 10000; ++i)
        many.emplace_back("f" + std::to_string(i), "");
    const ArchiveItem pln("Kernova Connector ID 2024.pln", "plug-in");
    // All cases but the one with 10,000 entries also contain a good plug-in file, and its absence
    // afterwards shows that one bad entry refuses the whole archive. The bomb's size is computed
    // as std::size_t because 2 << 30 does not fit a 32-bit int.
    const std::vector<Case> cases = {
        {"a climbing name", {pln, ArchiveItem("../x", "escaped")}},
        {"a climbing name inside", {pln, ArchiveItem("Res/../../x", "escaped")}},
        {"an absolute name", {pln, ArchiveItem("/tmp/kernova-connector-x", "escaped")}},
        {"a symbolic link", {ArchiveItem::symlink("link", "/tmp"), pln}},
        // A zip has no hard links; the reader takes a tar under the same name.
        {"a hard link", {pln, ArchiveItem::hardLink("hard", "Kernova Connector ID 2024.pln")},
         Kernova::Test::ArchiveFormat::Tar},
        {"10,000 entries", many},
        {"a 2 GiB bomb", {pln, ArchiveItem::zeroes("bomb.bin", std::size_t(2) << 30)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallFixture f;
        zipBytes(f.localIdZip, c.items, c.format);
        writeFile(f.idPlugins + QStringLiteral("/Kernova Connector ID 21.4.pln"), "kept");
        // With no server address the controller has to use the local package, which is the archive
        // under test.
        settings().remove(QStringLiteral("hostConnectors/downloadBaseUrl"));

        // True, because the installation did start. The refusal comes later, while unpacking, and
        // shows only in the message.
        ASSERT_TRUE(f.install("id", "2024", f.idPlugins));
        EXPECT_TRUE(f.toasts.contains("Failed to install connector. Check administrator permissions."))
            << f.toasts.join('|').toStdString();
        EXPECT_EQ(filesBelow(f.idPlugins), QStringList{"Kernova Connector ID 21.4.pln"});
        // Neither half-unpacked files nor a backup may remain: the archive is refused before
        // anything in the application's folder is touched.
        EXPECT_EQ(filesBelow(f.cache), QStringList{});
        EXPECT_EQ(filesBelow(f.prefix + "/drive_c/Program Files/Adobe"), QStringList{"Adobe InDesign 2024/Plug-Ins/Kernova Connector ID 21.4.pln"});
        EXPECT_FALSE(QFileInfo::exists("/tmp/kernova-connector-x"));
        // This is where `../x` would land if it were resolved against the folder of the zip, which
        // is Connectors/InDesign/Build.
        EXPECT_FALSE(QFileInfo::exists(f.program + "/Connectors/InDesign/x"));
    }
}

TEST(ConnectorDownload, CorelDrawTakesItsOnePackageIntoThePlugInAndTheUsersAddOnFolder)
{
    InstallFixture f;
    // The files lie in a `Kernova` folder inside the zip, and the target folders are themselves
    // named Kernova. That level must not appear twice, so the files are expected directly in the
    // target.
    const QByteArray zip = zipBytes(f.root.filePath("corel.zip"),
                                    {ArchiveItem("Kernova/KernovaCorelConnector.dll", noise(600)),
                                     ArchiveItem("Kernova/manifest.json", "{\"port\":48850}")});
    f.serve(QStringLiteral("/plugins/corel/Kernova-CorelDRAW-2026.zip"), zip, f.key.sign(zip));
    writeFile(f.corelUserAddons + QStringLiteral("/manifest.json"), "the user's older one");

    ASSERT_TRUE(f.install("corel", "2026", f.corelPlugins));
    EXPECT_TRUE(f.toasts.contains("Installed Kernova Connector for COREL 2026 (Synced from server)"))
        << f.toasts.join('|').toStdString();
    const QStringList expected{"KernovaCorelConnector.dll", "manifest.json"};
    EXPECT_EQ(filesBelow(f.corelPlugins), expected);
    EXPECT_EQ(filesBelow(f.corelUserAddons), expected);
    // Public has a folder under users like alice has, but it is not a person's profile and must
    // get no add-on.
    EXPECT_FALSE(QFileInfo::exists(f.prefix + "/drive_c/users/Public/AppData"));
    const QStringList kept = f.backups("corel_2026");
    ASSERT_EQ(kept.size(), 1);
    // Only the user's folder held a file beforehand. The plug-in folder was empty, so it adds
    // nothing to the backup.
    EXPECT_EQ(filesBelow(f.cache + "/backups/" + kept[0]), QStringList{"Addons-0/manifest.json"});
    EXPECT_EQ(f.synced(), QStringList{"corel_2026"});

    // Removing reports what really happened: both folders are gone.
    ASSERT_TRUE(f.controller.uninstallConnector("corel", "2026", f.corelPlugins));
    EXPECT_FALSE(QFileInfo::exists(f.corelPlugins));
    EXPECT_FALSE(QFileInfo::exists(f.corelUserAddons));
    EXPECT_TRUE(f.synced().isEmpty());
}

TEST(ConnectorDownload, AFolderOfAnotherTypesRecordIsRefused)
{
    InstallFixture f;
    // A usable local package is in place, so the refusals below cannot be put down to a missing
    // one.
    writeFile(f.localAi, "local connector");
    EXPECT_FALSE(f.controller.installConnector("ai", "2024", f.idPlugins));
    EXPECT_FALSE(f.controller.installConnector("id", "2024", f.aiPlugins));
    // Both calls are refused before any work begins, so the checks that follow need no wait.
    EXPECT_FALSE(f.controller.isInstallingPluginFlag());
    EXPECT_EQ(filesBelow(f.prefix), QStringList{});
    EXPECT_TRUE(f.server.requests().isEmpty());
}

TEST(ArchiveTree, FoldersAreKeptAndRefusalsLeaveNothing)
{
    QTemporaryDir root;
    const QString out = root.filePath("out");
    QDir().mkpath(out);
    Kernova::UnpackLimits limits;
    // Small limits keep the archives small: ten entries, and 1 MiB both for one file and for the
    // total.
    limits.maxEntries = 10;
    limits.maxFileBytes = 1 << 20;
    limits.maxTotalBytes = 1 << 20;

    zipBytes(root.filePath("good.zip"), {ArchiveItem("a/b/c.txt", "c"), ArchiveItem::folder("d/"),
                                         ArchiveItem("./e.txt", "e"), ArchiveItem("a\\f.txt", "f")});
    const Kernova::UnpackedTree tree =
        Kernova::unpackTreeFromFile(QFile::encodeName(root.filePath("good.zip")).toStdString(),
                                    QFile::encodeName(out).toStdString(), limits);
    ASSERT_TRUE(tree.ok) << tree.error;
    // Names come back cleaned and in archive order: `./e.txt` as `e.txt`, and `a\f.txt` with its
    // backslash read as a folder separator. The folder entry `d/` is not listed among the files,
    // but it is created.
    EXPECT_EQ(tree.files, (std::vector<std::string>{"a/b/c.txt", "e.txt", "a/f.txt"}));
    EXPECT_TRUE(QFileInfo(out + "/d").isDir());
    EXPECT_EQ(contentOf(out + "/a/f.txt"), QByteArray("f"));
    // The refusal cases check that the folder is empty, so the good archive's files have to go
    // first.
    QDir(out).removeRecursively();
    QDir().mkpath(out);

    struct Case {
        const char* name;
        std::vector<ArchiveItem> items;
    };
    // `a/x` and `a/./x` are the same path once cleaned, so the second counts as a duplicate. The
    // zeroes come to 2 MiB against a limit of 1 MiB, and 11 entries stand against a limit of ten.
    const std::vector<Case> cases = {
        {"a name given twice", {ArchiveItem("a/x", "1"), ArchiveItem("a/./x", "2")}},
        {"a file where a folder goes", {ArchiveItem("a", "1"), ArchiveItem("a/x", "2")}},
        {"past the total size", {ArchiveItem("a", "1"), ArchiveItem::zeroes("b", 2 << 20)}},
        {"too many entries", std::vector<ArchiveItem>(11, ArchiveItem("same", ""))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zipBytes(root.filePath("bad.zip"), c.items);
        const Kernova::UnpackedTree refused =
            Kernova::unpackTreeFromFile(QFile::encodeName(root.filePath("bad.zip")).toStdString(),
                                        QFile::encodeName(out).toStdString(), limits);
        EXPECT_FALSE(refused.ok);
        EXPECT_FALSE(refused.error.empty());
        // In the first three cases the first entry is acceptable by itself, so whatever was
        // written for it must be removed again. Leftover folders would fail this check as well as
        // files.
        EXPECT_TRUE(QDir(out).isEmpty());
    }
}
