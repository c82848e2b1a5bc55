// Connector plug-in installation: the version rule, the plug-in folder
// checked against the last scan, the signed download or the local package,
// and the unpacking and copying on a worker thread.
#include "connectors/HostConnectorController.h"
#include "platform/DataPaths.h"
#include "platform/ProgramSettings.h"

#include "connectors/ConnectorInstall.h"
#include "connectors/ConnectorPackageDownload.h"
#include "connectors/ConnectorPackages.h"
#include "connectors/InstalledHostScan.h"
#include "connectors/PeFileVersion.h"
#include "connectors/PeerText.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QThreadPool>

using namespace Kernova::Connectors;

// Replaces the default package folders for later installations. The separate flag lets empty
// folders count as a deliberate choice; without it they would look the same as folders never set.
// The values are read when the install task starts, so a running task keeps the folders it began
// with.
void HostConnectorController::setConnectorPackageFolders(const QString& appFolder, const QString& devFolder)
{
    m_packageAppFolder = appFolder;
    m_packageDevFolder = devFolder;
    m_packageFoldersSet = true;
}

// Blocks until the pool task has finished its file work. It does not cover the download that comes
// before the task, and the outcome is only queued at that point: a caller on the controller's
// thread sees the flags, toast and rescan after it returns to the event loop.
void HostConnectorController::waitForConnectorInstall()
{
    std::unique_lock lock(m_installMutex);
    m_installDone.wait(lock, [this] { return !m_installTaskRunning; });
}

// Checks the request, then starts the work and returns. True means only that an installation has
// begun; its outcome arrives later as a toast and through isInstallingPluginChanged. The path runs
// from the optional download to startConnectorInstallTask, and from there back to this thread.
bool HostConnectorController::installConnector(const QString& appType, const QString& version,
                                               const QString& installPath)
{
    if (!isSupportedConnectorVersion(appType, version)) {
        showNotificationToast(QStringLiteral("Version %1 of %2 is not supported.").arg(version, appType.toUpper()));
        return false;
    }
    // One installation at a time: the flag covers download and copying together, so a second
    // request is refused and not queued.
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
    // Only the closing step of startConnectorInstallTask lowers this flag again. An early return
    // added after this line would leave later installations refused.
    isInstallingPlugin = true;
    installingHostKey = connectorHostKey(appType, version);
    emit isInstallingPluginChanged();
    logInfo("HostConnectorController: Installing connector for " + appType.toStdString() + " " + version.toStdString()
            + " at " + escapePeerText(installPath.toStdString()));

    const QString cache = pluginCacheFolder();
    QDir().mkpath(cache);
    const QUrl base = connectorDownloadBase();
    if (base.isEmpty()) {
        logInfo("HostConnectorController: no download server is set");
        // The empty last argument tells the task that nothing was downloaded, so it looks for a
        // local package.
        startConnectorInstallTask(appType, version, installPath, check.appDir, QString());
        return true;
    }
    // The download runs on this thread's event loop; the copying follows on
    // the pool once it is over.
    const ConnectorPackage package = connectorPackage(appType, version);
    const QString cacheFile = cache + QLatin1Char('/') + package.cacheFileName;
    // The controller is the parent, so a download still open when the controller is destroyed goes
    // with it.
    auto* download = new ConnectorPackageDownload(base, package.downloadPath, cacheFile, connectorSigningKey(), this);
    connect(download, &ConnectorPackageDownload::finished, this,
            [this, download, appType, version, installPath, appDir = check.appDir, cacheFile](bool downloaded) {
                // deleteLater and not delete, because this code runs inside a signal of the very
                // object it disposes of.
                download->deleteLater();
                // A failed download does not end the installation: the empty file name sends the
                // task to the local packages.
                startConnectorInstallTask(appType, version, installPath, appDir, downloaded ? cacheFile : QString());
            });
    download->start();
    return true;
}

// Root of the installer's working data: downloaded packages, the folders for unpacking zip files,
// and the backups of replaced or removed plug-ins.
QString HostConnectorController::pluginCacheFolder()
{
    return QString::fromStdString((Kernova::Platform::programDataDirectory() / "PluginCache").string());
}

// Does the slow file work on the pool and reports back on the controller's thread. Folders, cache
// path and package description are worked out here and captured by value, so the worker does not
// read those members while this thread might change them.
void HostConnectorController::startConnectorInstallTask(const QString& appType, const QString& version,
                                                        const QString& installPath, const QString& appDir,
                                                        const QString& downloadedFile)
{
    const QString hostKey = connectorHostKey(appType, version);
    const QString appFolder = m_packageFoldersSet ? m_packageAppFolder : QCoreApplication::applicationDirPath();
    const QString devFolder = m_packageFoldersSet ? m_packageDevFolder : QString();
    const QString cache = pluginCacheFolder();
    const ConnectorPackage package = connectorPackage(appType, version);
    {
        const std::lock_guard lock(m_installMutex);
        // Set before the task is queued; if the worker set it, waitForConnectorInstall could
        // return while the task had not yet begun.
        m_installTaskRunning = true;
    }
    QThreadPool::globalInstance()->start([this, appType, version, installPath, appDir, downloadedFile, hostKey,
                                          appFolder, devFolder, cache, package] {
        QString source;
        // The file is looked for again even after a successful download, so one that has vanished
        // in the meantime leads to the local package.
        const bool downloaded = !downloadedFile.isEmpty() && QFileInfo(downloadedFile).isFile();
        if (downloaded) {
            source = downloadedFile;
        } else {
            logInfo("HostConnectorController: Using local installation package fallback...");
            QString fileVersion;
            // For InDesign the search also uses the version of the program itself, read from
            // InDesign.exe one level above the plug-in folder: .../InDesign/Plug-Ins leads to
            // .../InDesign/InDesign.exe, and a version of 20.1 gives "20.1". If it cannot be read,
            // the text stays empty and the search goes on without it.
            if (appType == QLatin1String("id")) {
                const auto pe = readPeFileVersionOfFile(
                    QFile::encodeName(QDir::cleanPath(installPath + QStringLiteral("/../InDesign.exe"))).toStdString());
                if (pe)
                    fileVersion = QStringLiteral("%1.%2").arg(pe->major).arg(pe->minor);
            }
            // The first existing file wins, so the order of the candidates is their priority. If
            // none exists, source stays empty and the closing step reports a missing package.
            for (const QString& candidate : localPackageCandidates(appType, version, appFolder, devFolder, fileVersion))
                if (QFileInfo(candidate).isFile()) {
                    source = candidate;
                    break;
                }
        }
        PlainInstallResult result;
        result.installedPath = QDir(installPath).filePath(package.installedFile);
        const QString backups = cache + QStringLiteral("/backups");
        // The file ending selects the method: a zip is unpacked through a folder of its own for
        // this host, any other file is copied under the installed name. Both receive the backup
        // folder for files they replace.
        if (source.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
            logInfo("HostConnectorController: Extracting zip package " + source.toStdString() + " to "
                    + installPath.toStdString());
            const QStringList addons =
                appType == QLatin1String("corel") ? corelUserAddonFolders(appDir, false) : QStringList();
            result = installZipPackage(appType, version, source, installPath,
                                       cache + QStringLiteral("/ext_") + hostKey, addons, backups,
                                       QDateTime::currentDateTime());
        } else if (!source.isEmpty()) {
            result = installPlainPackage(source, installPath, package.installedFile, backups, hostKey,
                                         QDateTime::currentDateTime());
        }
        // Queued because flags, signals, toasts and the host list belong to the controller's
        // thread. It is posted before the task is marked as finished, so whoever waits for the
        // task knows that the result is already in the queue.
        QMetaObject::invokeMethod(
            this,
            [this, appType, version, hostKey, source, downloaded, result] {
                // Lowered before the outcome is examined, so the early returns below also leave
                // the installer ready for the next request.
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
                    logInfo("HostConnectorController: kept the replaced plug-in files at "
                            + result.backupPath.toStdString());
                if (downloaded) {
                    // Only a downloaded package marks the host as synced. The whole set is written
                    // back, since the setting holds one list for all hosts.
                    syncedFromServer.insert(hostKey);
                    const QStringList synced(syncedFromServer.begin(), syncedFromServer.end());
                    Kernova::Platform::ProgramSettings()
                        .setValue(QStringLiteral("hostConnectors/syncedFromServer"), synced);
                    logInfo("HostConnectorController: Successfully installed connector (Synced from server) to "
                            + result.installedPath.toStdString());
                    showNotificationToast(QStringLiteral("Installed Kernova Connector for %1 %2 (Synced from server)")
                                              .arg(shownType, version));
                } else {
                    logInfo("HostConnectorController: Successfully installed connector (from local package) to "
                            + result.installedPath.toStdString());
                    showNotificationToast(
                        QStringLiteral("Installed Kernova Connector for %1 %2 (Installed from local package)")
                            .arg(shownType, version));
                }
                // The rescan comes last and only after success, because the failure branches
                // return earlier.
                scanInstalledHosts();
            },
            Qt::QueuedConnection);
        // The lock is held until the task ends. A waiter needs it to return, so it cannot leave
        // waitForConnectorInstall, and perhaps destroy the controller, before notify_all has run.
        const std::lock_guard lock(m_installMutex);
        m_installTaskRunning = false;
        m_installDone.notify_all();
    });
}

namespace {

// Moves a file or folder to the Trash, else into `backups`; true when it is
// gone from its place.
bool putAside(const QString& path, const QString& backups)
{
    QFile entry(path);
    // The check uses the original path, since moveToTrash can change the name the QFile object
    // holds. Success counts only when nothing is left there.
    if (entry.moveToTrash())
        return !QFileInfo::exists(path);
    // The backup folder is created only when the Trash has refused an entry, so a removal that
    // went wholly to the Trash leaves no empty folder.
    if (!QDir().mkpath(backups))
        return false;
    const QString target = QDir(backups).filePath(QFileInfo(path).fileName());
    return QDir().rename(path, target) && !QFileInfo::exists(path);
}

}  // namespace

// Runs entirely on the calling thread. It applies the same folder check as the installation,
// collects the targets, and puts them aside one by one without deleting outright. True is also
// returned when there was nothing to remove.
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
    // Host key and a time stamp to the second keep the backups of separate removals apart, so
    // entries of the same name do not collide.
    const QString backups = pluginCacheFolder() + QStringLiteral("/backups/") + hostKey + QLatin1Char('-')
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QStringList targets;
    if (appType == QLatin1String("corel")) {
        targets << corelUserAddonFolders(check.appDir, true);
        // The plug-in folder itself may be absent while user add-on folders still exist, so each
        // is collected on its own.
        if (QFileInfo::exists(installPath))
            targets << QDir::cleanPath(installPath);
    } else {
        // Only the names the installer writes: a user's own file that merely
        // starts with "Kernova" (KernovaMyNotes.pln) is never taken.
        static const QHash<QString, QStringList> patterns = {
            {QStringLiteral("ai"), {QStringLiteral("Kernova Connector.aip"), QStringLiteral("Kernova Connector *.aip")}},
            {QStringLiteral("ps"),
             {QStringLiteral("Kernova Connector PS.8li"), QStringLiteral("Kernova Connector PS *.8li")}},
            {QStringLiteral("id"), {QStringLiteral("Kernova Connector.pln"), QStringLiteral("Kernova Connector ID *.pln")}},
            {QStringLiteral("ae"), {QStringLiteral("Kernova Connector.aex"), QStringLiteral("Kernova Connector AE *.aex")}},
        };
        const QDir folder(installPath);
        for (const QString& name : folder.entryList(patterns.value(appType), QDir::Files | QDir::System))
            targets << folder.filePath(name);
        // The resource folders are taken only along with a plug-in file found above. For version
        // 2025 the second name is "(Kernova Connector ID 2025 Resources)".
        if (appType == QLatin1String("id") && !targets.isEmpty())
            for (const QString& resources :
                 {QStringLiteral("Kernova Connector Resources"),
                  QStringLiteral("(Kernova Connector ID ") + version + QStringLiteral(" Resources)")})
                if (QFileInfo(folder.filePath(resources)).isDir())
                    targets << folder.filePath(resources);
    }
    if (targets.isEmpty()) {
        scanInstalledHosts();
        return true;
    }
    // One failure does not stop the loop: the remaining targets are still put aside, and the
    // result is reported as failed at the end.
    bool allGone = true;
    for (const QString& target : targets) {
        if (!putAside(target, backups)) {
            logWarn("HostConnectorController: could not remove " + target.toStdString());
            allGone = false;
        }
    }
    // After a partial removal the synced mark stays, and the rescan shows what is still in place.
    if (!allGone) {
        showNotificationToast(QStringLiteral("Failed to remove connector."));
        scanInstalledHosts();
        return false;
    }
    syncedFromServer.remove(hostKey);
    const QStringList synced(syncedFromServer.begin(), syncedFromServer.end());
    Kernova::Platform::ProgramSettings()
        .setValue(QStringLiteral("hostConnectors/syncedFromServer"), synced);
    // The toast names the application as the list shows it.
    QString appName = appType.toUpper() + QLatin1Char(' ') + version;
    for (const QVariant& value : installedHostApps) {
        const QVariantMap record = value.toMap();
        if (record.value(QStringLiteral("appType")).toString() == appType
            && record.value(QStringLiteral("version")).toString() == version
            && !record.value(QStringLiteral("appName")).toString().isEmpty()) {
            appName = record.value(QStringLiteral("appName")).toString();
            break;
        }
    }
    showNotificationToast(QStringLiteral("Removed Kernova Connector from %1").arg(escapePeerText(appName)));
    scanInstalledHosts();
    return true;
}

QString HostConnectorController::hostSearchHint()
{
    return InstalledHostScan::searchHint();
}
