// Connector packages: the versions admitted, the package names, and the
// plug-in folders that may be written or opened.
#include "connectors/ConnectorPackages.h"
#include "connectors/HostConnectorController.h"
#include "tests/connectors/ConnectorTestServices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QStandardPaths>
#include <QVariantMap>

#include "tests/support/WaitFor.h"

using namespace Kernova::Connectors;

// Exercises the connector package names, the plug-in folder checks and the controller's install
// and uninstall paths. The first tests call the free functions on hand-made scan records. The
// installation tests go through InstallFixture, which builds a throwaway application folder,
// plants a scan record in the controller and collects toasts and flag changes from its signals. An
// install goes on after the call that starts it returns, so a test calls finished() before it
// looks at files or toasts. Backups and trashed files land under the generic data location,
// outside the fixture's temporary root.
TEST(ConnectorPackages, VersionsAdmitted)
{
    struct Case {
        const char* type;
        const char* version;
        bool admitted;
    };
    // Admission depends on the pair, not on the version alone: 2025 passes for ai but not for ps,
    // and 2024 passes for ae but not for corel.
    const Case cases[] = {{"ai", "2025", true},  {"ai", "2022", false}, {"id", "2023", true},   {"ps", "2025", false},
                          {"ps", "2026", true},  {"corel", "2024", false}, {"corel", "2026", true}, {"ae", "2024", true},
                          {"figma", "2024", false}, {"ai", "", false}};
    for (const Case& c : cases)
        EXPECT_EQ(isSupportedConnectorVersion(c.type, c.version), c.admitted) << c.type << " " << c.version;
}

TEST(ConnectorPackages, NamesFollowTheTypeAndVersion)
{
    EXPECT_EQ(connectorHostKey("ai", "2024"), QStringLiteral("ai_2024"));
    const ConnectorPackage ai = connectorPackage("ai", "2024");
    // The download path is percent-encoded, so the space becomes %20, while the two file names
    // below keep a plain space.
    EXPECT_EQ(ai.downloadPath, QStringLiteral("/plugins/ai/Kernova%20Connector%202024.aip"));
    EXPECT_EQ(ai.cacheFileName, QStringLiteral("Kernova Connector 2024.aip"));
    EXPECT_EQ(ai.installedFile, QStringLiteral("Kernova Connector.aip"));
    // Unlike the ai file, the id file keeps the version in its installed name, dot included.
    EXPECT_EQ(connectorPackage("id", "21.4").installedFile, QStringLiteral("Kernova Connector ID 21.4.pln"));
    // CorelDRAW's package does not carry the version.
    EXPECT_EQ(connectorPackage("corel", "2024").downloadPath, QStringLiteral("/plugins/corel/Kernova-CorelDRAW-2026.zip"));
    // A type without a package is told by an empty installedFile, not by an error.
    EXPECT_TRUE(connectorPackage("figma", "1").installedFile.isEmpty());
}

namespace {

QVariantMap record(const QString& type, const QString& version, const QString& appDir, const QString& pluginDir)
{
    return {{"appType", type}, {"version", version}, {"appDir", appDir}, {"pluginDir", pluginDir}};
}

}  // namespace

TEST(ConnectorPackages, APluginFolderMustBeTheScansOwn)
{
    QTemporaryDir root;
    const QString app = root.filePath(QStringLiteral("drive_c/Program Files/Adobe/Adobe Illustrator 2025"));
    const QString plugins = app + QStringLiteral("/Plug-ins");
    ASSERT_TRUE(QDir().mkpath(plugins));
    const QString outside = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString linkedApp = root.filePath(QStringLiteral("drive_c/Program Files/Linked"));
    ASSERT_TRUE(QDir().mkpath(linkedApp));
    // The record will name this link, so the request matches it as text; only resolving the link
    // shows that the folder lies outside the application.
    ASSERT_TRUE(QFile::link(outside, linkedApp + QStringLiteral("/Plug-ins")));
    const QString autostart = QDir::homePath() + QStringLiteral("/.config/autostart");

    // The last two records are bad on purpose: a request that equals a record's pluginDir must
    // still be refused when the folder is a link leading out or is not a plug-in folder.
    const QVariantList records = {record("ai", "2025", app, plugins),
                                  record("ps", "2024", linkedApp, linkedApp + QStringLiteral("/Plug-ins")),
                                  record("id", "2025", root.path(), autostart)};
    struct Case {
        const char* name;
        QString type, version, pluginDir;
        bool accepted;
    };
    // Each refused case breaks one condition. In the dotted path the two ".." steps climb from
    // Plug-ins past "Adobe Illustrator 2025" to "Adobe", so it ends in the sibling
    // "Adobe/Other/Plug-ins", although its text starts with the accepted folder.
    const std::vector<Case> cases = {
        {"the record's own", "ai", "2025", plugins, true},
        {"the same with a trailing slash", "ai", "2025", plugins + "/", true},
        {"another version", "ai", "2024", plugins, false},
        {"another type", "ps", "2025", plugins, false},
        {"not a plug-in folder", "id", "2025", autostart, false},
        {"a link out of the application", "ps", "2024", linkedApp + "/Plug-ins", false},
        {"dots leading elsewhere", "ai", "2025", plugins + "/../../Other/Plug-ins", false},
        {"empty", "ai", "2025", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PluginDirCheck check = checkPluginDir(records, c.type, c.version, c.pluginDir);
        // An empty reason is what marks acceptance, so a refusal must always carry a text.
        EXPECT_EQ(check.reason.isEmpty(), c.accepted) << check.reason.toStdString();
        if (c.accepted) {
            EXPECT_EQ(check.appDir, app);
        }
    }
}

TEST(ConnectorPackages, OnlyAScansPluginFolderIsOpened)
{
    QTemporaryDir root;
    const QString plugins = root.filePath(QStringLiteral("App/Plug-ins"));
    ASSERT_TRUE(QDir().mkpath(plugins + QStringLiteral("/Sub")));
    QFile file(plugins + QStringLiteral("/Kernova Connector.aip"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QVariantList records = {record("ai", "2025", root.filePath(QStringLiteral("App")), plugins)};

    // The function answers with canonical paths, so the expected values are resolved too;
    // otherwise a temporary directory reached through a link would fail the comparison.
    EXPECT_EQ(pluginFolderToOpen(records, plugins), QFileInfo(plugins).canonicalFilePath());
    // A file inside the plug-in folder gives the folder that holds it.
    EXPECT_EQ(pluginFolderToOpen(records, file.fileName()), QFileInfo(plugins).canonicalFilePath());
    EXPECT_EQ(pluginFolderToOpen(records, plugins + "/Sub"), QFileInfo(plugins + "/Sub").canonicalFilePath());
    EXPECT_TRUE(pluginFolderToOpen(records, plugins + "/missing").isEmpty());
    // A parent of the plug-in folder is refused: only the folder itself and what lies below it
    // count.
    EXPECT_TRUE(pluginFolderToOpen(records, root.path()).isEmpty());
    EXPECT_TRUE(pluginFolderToOpen(records, "").isEmpty());

    // With no scan, the controller opens nothing.
    HostConnectorController controller{Kernova::Test::processHostServices()};
    int opened = 0;
    // Stands in for the real opener and reports success, so the count alone tells whether the
    // controller tried to open anything.
    controller.setUrlOpener([&](const QUrl&) { return ++opened > 0; });
    controller.openPluginFolder(plugins);
    EXPECT_EQ(opened, 0);
}

// --- installation

struct HostConnectorControllerProbe {
    // Overwrites the controller's whole scan result, so a test decides which hosts count as
    // installed without running a scan.
    static void setInstalledHosts(HostConnectorController& controller, const QVariantList& records)
    {
        controller.installedHostApps = records;
    }
};

namespace {

// Members are initialised in declaration order and the paths are built from root, so root must
// stay first. It is also destroyed last, which keeps the temporary folder in place until the
// controller is gone.
struct InstallFixture {
    QTemporaryDir root;
    QString app = root.filePath(QStringLiteral("prefix/drive_c/Program Files/Adobe/Adobe Illustrator 2024"));
    QString plugins = app + QStringLiteral("/Plug-ins");
    QString program = root.filePath(QStringLiteral("program"));
    HostConnectorController controller{Kernova::Test::processHostServices()};
    QStringList toasts;
    int installingChanges = 0;

    InstallFixture()
    {
        QDir().mkpath(plugins);
        // Yields no prefixes, so the hosts under test come from the planted record and not from
        // Wine prefixes on the machine.
        controller.setWinePrefixSource([] { return QStringList(); });
        controller.setConnectorPackageFolders(program, QString());
        HostConnectorControllerProbe::setInstalledHosts(controller, {record("ai", "2024", app, plugins)});
        // The signal is taken without its text, so the message is read at each change and the list
        // keeps their order.
        QObject::connect(&controller, &HostConnectorController::toastChanged, &controller,
                         [this] { toasts << controller.toastMessageText(); });
        // Counts every change of the flag; a count of 0 after a refusal shows that no install was
        // even begun.
        QObject::connect(&controller, &HostConnectorController::isInstallingPluginChanged, &controller,
                         [this] { ++installingChanges; });
    }
    // Runs before any member is destroyed, so a host scan still under way ends while the
    // controller and the folders exist.
    ~InstallFixture() { controller.waitForInstalledHostScan(); }

    // Puts a package where an ai 2024 install looks below the program folder. ASSERT_TRUE leaves
    // only this helper, so after a failed open the calling test carries on with the failure
    // recorded.
    void writePackage(const QByteArray& bytes)
    {
        const QString path = program + QStringLiteral("/Connectors/Illustrator/Kernova Connector 2024.aip");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Waits for the install work first and then, for a bounded time, for the flag to fall. Callers
    // assert the result, because files and toasts are settled only after that.
    bool finished()
    {
        controller.waitForConnectorInstall();
        return Kernova::Test::waitFor([&] { return !controller.isInstallingPluginFlag(); }, 5000);
    }
};

// Gives an empty array both for an empty file and for one that cannot be opened, so compare it
// with non-empty content.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(ConnectorInstall, UnsupportedVersionsAreRefusedBeforeAnything)
{
    InstallFixture f;
    EXPECT_FALSE(f.controller.installConnector("ps", "2025", f.plugins));
    EXPECT_FALSE(f.controller.installConnector("corel", "2024", f.plugins));
    // The folder given belongs to the ai record, yet the toasts speak of the version: that check
    // comes before the folder check. Comparing the whole list also rules out a second toast per
    // refusal.
    EXPECT_EQ(f.toasts, (QStringList{"Version 2025 of PS is not supported.", "Version 2024 of COREL is not supported."}));
    EXPECT_EQ(f.installingChanges, 0);
}

TEST(ConnectorInstall, ALocalPackageReplacesAnOlderFileKeptAsBackup)
{
    InstallFixture f;
    f.writePackage("new connector");
    QFile old(f.plugins + QStringLiteral("/Kernova Connector.aip"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old connector");
    old.close();

    // True means only that the install has started; its outcome comes later as a toast.
    ASSERT_TRUE(f.controller.installConnector("ai", "2024", f.plugins));
    // The flag is already up when installConnector returns, which is what lets the second call
    // below be refused.
    EXPECT_TRUE(f.controller.isInstallingPluginFlag());
    EXPECT_EQ(f.controller.installingHostKeyText(), QStringLiteral("ai_2024"));
    // One at a time.
    EXPECT_FALSE(f.controller.installConnector("ai", "2024", f.plugins));
    ASSERT_TRUE(f.finished());
    EXPECT_EQ(contentOf(f.plugins + QStringLiteral("/Kernova Connector.aip")), QByteArray("new connector"));
    EXPECT_TRUE(f.toasts.contains("Installed Kernova Connector for AI 2024 (Installed from local package)"))
        << f.toasts.join('|').toStdString();
    const QString backups = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                            + QStringLiteral("/Kernova/PluginCache/backups");
    // A backup folder is named after the host key, a dash and a further part, hence the wildcard.
    // Exactly one is expected, so the backups are removed at the end to keep a later count right.
    const QStringList kept = QDir(backups).entryList({QStringLiteral("ai_2024-*")}, QDir::Dirs);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(contentOf(backups + "/" + kept[0] + QStringLiteral("/Kernova Connector.aip")), QByteArray("old connector"));
    QDir(backups).removeRecursively();
}

TEST(ConnectorInstall, FoldersNotOfTheScanAreRefusedAndAMissingPackageIsSaid)
{
    InstallFixture f;
    // With a package in place, the refusals below cannot be due to a missing one.
    f.writePackage("connector");
    const QString autostart = f.root.filePath(QStringLiteral("home/.config/autostart"));
    EXPECT_FALSE(f.controller.installConnector("ai", "2024", autostart));
    EXPECT_FALSE(f.controller.installConnector("id", "2024", f.plugins));
    // A refused folder must not be created on the way either.
    EXPECT_FALSE(QFileInfo::exists(autostart));
    EXPECT_EQ(f.installingChanges, 0);

    QFile::remove(f.program + QStringLiteral("/Connectors/Illustrator/Kernova Connector 2024.aip"));
    // The missing package is noticed only once the install is running, so the call still returns
    // true and the toast brings the failure.
    ASSERT_TRUE(f.controller.installConnector("ai", "2024", f.plugins));
    ASSERT_TRUE(f.finished());
    EXPECT_TRUE(f.toasts.contains("Connector package not found for AI 2024")) << f.toasts.join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.plugins + QStringLiteral("/Kernova Connector.aip")));
}

// Removal takes only the names the installer writes, never a user's own
// file that merely starts with "Kernova", and names the application.
TEST(ConnectorInstall, UninstallingTrashesOnlyTheInstallersFiles)
{
    // The first entry of removed must be a file that the case creates, since the checks below use
    // constFirst() on it.
    struct Case {
        const char* type;
        const char* appName;
        QStringList files;
        QStringList folders;
        QStringList removed;
    };
    const Case cases[] = {
        {"ai", "Adobe Illustrator 2024", {"Kernova Connector.aip", "KernovaNotes.aip", "Other.aip"}, {},
         {"Kernova Connector.aip"}},
        {"id", "Adobe InDesign 2024", {"Kernova Connector ID 2024.pln", "KernovaMyNotes.pln", "Kernova.pln"},
         {"(Kernova Connector ID 2024 Resources)", "Kernova Notes"},
         {"Kernova Connector ID 2024.pln", "(Kernova Connector ID 2024 Resources)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        InstallFixture f;
        QVariantMap host = record(c.type, "2024", f.app, f.plugins);
        host.insert("appName", c.appName);
        // Replaces the fixture's own record, so the id case reuses the same folder under another
        // type.
        HostConnectorControllerProbe::setInstalledHosts(f.controller, {host});
        for (const QString& name : c.files) {
            QFile file(f.plugins + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name.toUtf8());
        }
        for (const QString& name : c.folders)
            ASSERT_TRUE(QDir().mkpath(f.plugins + "/" + name));
        // A folder outside the scan is refused, and the next check shows that the refusal left the
        // real plug-in folder untouched.
        EXPECT_FALSE(
            f.controller.uninstallConnector(c.type, "2024", f.root.filePath(QStringLiteral("home/.config/autostart"))));
        EXPECT_TRUE(QFileInfo::exists(f.plugins + "/" + c.removed.constFirst()));

        ASSERT_TRUE(f.controller.uninstallConnector(c.type, "2024", f.plugins));
        EXPECT_TRUE(f.toasts.contains(QStringLiteral("Removed Kernova Connector from ") + c.appName))
            << f.toasts.join('|').toStdString();
        QStringList left = QDir(f.plugins).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        // What should remain is everything created minus removed; for ai that leaves
        // KernovaNotes.aip and Other.aip. Both lists are sorted because only their content
        // matters.
        QStringList expected = c.files + c.folders;
        for (const QString& name : c.removed)
            expected.removeAll(name);
        left.sort();
        expected.sort();
        EXPECT_EQ(left, expected);
        // Restorable: the Trash keeps each file with its origin.
        const QString trash =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
        // The Trash may hold entries from other cases, so all are searched for this fixture's
        // path, which its temporary root makes unique.
        const QStringList info = QDir(trash + "/info").entryList({"*.trashinfo"}, QDir::Files);
        bool recorded = false;
        for (const QString& entry : info)
            recorded = recorded
                       || contentOf(trash + "/info/" + entry)
                              .contains("Path=" + QFile::encodeName(f.plugins + "/" + c.removed.constFirst()));
        EXPECT_TRUE(recorded);
    }
}
