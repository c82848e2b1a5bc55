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
