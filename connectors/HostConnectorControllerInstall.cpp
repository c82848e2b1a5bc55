// Connector plug-in installation: the version rule, the plug-in folder
// checked against the last scan, the local package, and the copy on a
// worker thread.
#include "connectors/HostConnectorController.h"

#include "connectors/ConnectorInstall.h"
#include "connectors/ConnectorPackages.h"
#include "connectors/PeerText.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QHash>
#include <QSettings>
#include <QThreadPool>

using namespace Kernova::Connectors;

void HostConnectorController::setConnectorPackageFolders(const QString& appFolder, const QString& devFolder)
{
    m_packageAppFolder = appFolder;
    m_packageDevFolder = devFolder;
    m_packageFoldersSet = true;
}

void HostConnectorController::waitForConnectorInstall()
{
    std::unique_lock lock(m_installMutex);
    m_installDone.wait(lock, [this] { return !m_installTaskRunning; });
}

bool HostConnectorController::installConnector(const QString& appType, const QString& version,
                                               const QString& installPath)
{
    if (!isSupportedConnectorVersion(appType, version)) {
        showNotificationToast(QStringLiteral("Version %1 of %2 is not supported.").arg(version, appType.toUpper()));
        return false;
    }
    if (isInstallingPlugin) {
        logWarn("HostConnectorController: an installation runs already; refused " + appType.toStdString() + " "
                + version.toStdString());
        return false;
    }
    // The folder comes from QML: only the plug-in folder of a detected
    // application of this type and version is written.
    const PluginDirCheck check = checkPluginDir(installedHostApps, appType, version, installPath);
    if (!check.reason.isEmpty()) {
        logWarn("HostConnectorController: installation refused: " + escapePeerText(check.reason.toStdString()));
        return false;
    }
    const QString hostKey = connectorHostKey(appType, version);
    isInstallingPlugin = true;
    installingHostKey = hostKey;
    emit isInstallingPluginChanged();
    logInfo("HostConnectorController: Installing connector for " + appType.toStdString() + " " + version.toStdString()
            + " at " + escapePeerText(installPath.toStdString()));

    const QString appFolder = m_packageFoldersSet ? m_packageAppFolder : QCoreApplication::applicationDirPath();
    const QString devFolder = m_packageFoldersSet ? m_packageDevFolder : QString();
    const QString cache =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Kernova/PluginCache");
    const ConnectorPackage package = connectorPackage(appType, version);
    {
        const std::lock_guard lock(m_installMutex);
        m_installTaskRunning = true;
    }
    QThreadPool::globalInstance()->start([this, appType, version, installPath, hostKey, appFolder, devFolder, cache,
                                          package] {
        QDir().mkpath(cache);
        // No download server is configured in this build: the local package.
        logInfo("HostConnectorController: Using local installation package fallback...");
        QString source;
        for (const QString& candidate : localPackageCandidates(appType, version, appFolder, devFolder))
            if (QFileInfo(candidate).isFile()) {
                source = candidate;
                break;
            }
        PlainInstallResult result;
        result.installedPath = QDir(installPath).filePath(package.installedFile);
        if (source.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
            result.error = QStringLiteral("zip packages are not unpacked yet");
        else if (!source.isEmpty())
            result = installPlainPackage(source, installPath, package.installedFile, cache + QStringLiteral("/backups"),
                                         hostKey, QDateTime::currentDateTime());
        QMetaObject::invokeMethod(
            this,
            [this, appType, version, source, result] {
                isInstallingPlugin = false;
                installingHostKey.clear();
                emit isInstallingPluginChanged();
                const QString shownType = appType.toUpper();
                if (source.isEmpty()) {
                    logError("HostConnectorController: No connector binary found for " + appType.toStdString() + " "
                             + version.toStdString());
                    showNotificationToast(QStringLiteral("Connector package not found for %1 %2").arg(shownType, version));
                    return;
                }
                if (!result.installed) {
                    logError("HostConnectorController: Failed to install connector to "
                             + result.installedPath.toStdString() + ": " + result.error.toStdString());
                    showNotificationToast(QStringLiteral("Failed to install connector. Check administrator permissions."));
                    return;
                }
                if (!result.backupPath.isEmpty())
                    logInfo("HostConnectorController: kept the replaced plug-in at " + result.backupPath.toStdString());
                logInfo("HostConnectorController: Successfully installed connector (from local package) to "
                        + result.installedPath.toStdString());
                showNotificationToast(QStringLiteral("Installed Kernova Connector for %1 %2 (Installed from local package)")
                                          .arg(shownType, version));
                scanInstalledHosts();
            },
            Qt::QueuedConnection);
        const std::lock_guard lock(m_installMutex);
        m_installTaskRunning = false;
        m_installDone.notify_all();
    });
    return true;
}

namespace {

// Moves a file or folder to the Trash, else into `backups`; true when it is
// gone from its place.
bool putAside(const QString& path, const QString& backups)
{
    QFile entry(path);
    if (entry.moveToTrash())
        return !QFileInfo::exists(path);
    if (!QDir().mkpath(backups))
        return false;
    const QString target = QDir(backups).filePath(QFileInfo(path).fileName());
    return QDir().rename(path, target) && !QFileInfo::exists(path);
}

// CorelDRAW's per-user add-on folders in the prefix that holds `appDir`.
QStringList corelUserAddonFolders(const QString& appDir)
{
    QStringList out;
    const int driveC = appDir.indexOf(QLatin1String("/drive_c/"));
    if (driveC < 0)
        return out;
    const QDir users(appDir.left(driveC) + QStringLiteral("/drive_c/users"));
    for (const QString& user : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (user == QLatin1String("Public"))
            continue;
        const QString folder = users.filePath(user)
                               + QStringLiteral("/AppData/Roaming/Corel/CorelDRAW Graphics Suite 2026/Addons/Kernova");
        if (QFileInfo(folder).isDir())
            out << folder;
    }
    return out;
}

}  // namespace

bool HostConnectorController::uninstallConnector(const QString& appType, const QString& version,
                                                 const QString& installPath)
{
    const PluginDirCheck check = checkPluginDir(installedHostApps, appType, version, installPath);
    if (!check.reason.isEmpty()) {
        logWarn("HostConnectorController: removal refused: " + escapePeerText(check.reason.toStdString()));
        return false;
    }
    logInfo("HostConnectorController: Uninstalling connector for " + appType.toStdString() + " at "
            + escapePeerText(installPath.toStdString()));
    const QString hostKey = connectorHostKey(appType, version);
    const QString backups = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                            + QStringLiteral("/Kernova/PluginCache/backups/") + hostKey + QLatin1Char('-')
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QStringList targets;
    if (appType == QLatin1String("corel")) {
        targets << corelUserAddonFolders(check.appDir);
        if (QFileInfo::exists(installPath))
            targets << QDir::cleanPath(installPath);
    } else {
        static const QHash<QString, QStringList> patterns = {
            {QStringLiteral("ai"), {QStringLiteral("Kernova Connector*.aip"), QStringLiteral("Kernova*.aip")}},
            {QStringLiteral("ps"), {QStringLiteral("Kernova Connector PS*.8li"), QStringLiteral("Kernova*.8li")}},
            {QStringLiteral("id"), {QStringLiteral("Kernova Connector*.pln"), QStringLiteral("Kernova*.pln")}},
            {QStringLiteral("ae"), {QStringLiteral("Kernova Connector*.aex"), QStringLiteral("Kernova*.aex")}},
        };
        const QDir folder(installPath);
        for (const QString& name : folder.entryList(patterns.value(appType), QDir::Files | QDir::System))
            targets << folder.filePath(name);
        const QString resources = folder.filePath(QStringLiteral("Kernova Connector Resources"));
        if (appType == QLatin1String("id") && !targets.isEmpty() && QFileInfo(resources).isDir())
            targets << resources;
    }
    if (targets.isEmpty()) {
        scanInstalledHosts();
        return true;
    }
    bool allGone = true;
    for (const QString& target : targets) {
        if (!putAside(target, backups)) {
            logWarn("HostConnectorController: could not remove " + target.toStdString());
            allGone = false;
        }
    }
    if (!allGone) {
        showNotificationToast(QStringLiteral("Failed to remove connector."));
        scanInstalledHosts();
        return false;
    }
    syncedFromServer.remove(hostKey);
    const QStringList synced(syncedFromServer.begin(), syncedFromServer.end());
    QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova"))
        .setValue(QStringLiteral("hostConnectors/syncedFromServer"), synced);
    showNotificationToast(QStringLiteral("Removed Kernova Connector from %1 %2").arg(appType.toUpper(), version));
    scanInstalledHosts();
    return true;
}
