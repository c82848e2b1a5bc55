#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Putting a connector package into an application's plug-in folder without
// elevation (the folders lie in the user's own Wine prefixes). A file that
// would be replaced is moved to a backup folder first, never overwritten.
namespace Kernova::Connectors {

// The local packages tried for a type and version, in order: APP is the
// program's folder, DEV the development root (empty in release builds, so
// its candidates never exist); `inDesignFileVersion` is InDesign.exe's
// "major.minor" when known.
QStringList localPackageCandidates(const QString& appType, const QString& version, const QString& appFolder,
                                   const QString& devFolder, const QString& inDesignFileVersion = {});

struct PlainInstallResult {
    bool installed = false;
    QString installedPath;
    QString backupPath;  // where a replaced file went; empty when none
    QString error;
};

// Copies `package` to `pluginDir`/`installedFile` (through a temporary name
// and a rename). An existing different file there first moves to
// `backupRoot`/<hostKey>-<time>/.
PlainInstallResult installPlainPackage(const QString& package, const QString& pluginDir, const QString& installedFile,
                                       const QString& backupRoot, const QString& hostKey, const QDateTime& now);

// A zip package: unpacked under the archive unpacker's checks into the fresh
// folder `extractionDir` (removed and made again), then copied into
// `pluginDir`. "id": the whole content, and "Kernova Connector ID 21.4.pln"
// is taken out of `pluginDir` afterwards (into the backup folder); success is
// "Kernova Connector ID <version>.pln" or "Kernova Connector.pln" in place.
// "corel": the archive's "Kernova" folder (else its whole content) goes into
// `pluginDir` and into each of `corelAddonDirs`; success is
// "KernovaCorelConnector.dll" in one of them. Other types fail. A file that
// would be replaced moves first to `backupRoot`/<hostKey>-<time>/, under its
// path relative to the folder it was in.
PlainInstallResult installZipPackage(const QString& appType, const QString& version, const QString& package,
                                     const QString& pluginDir, const QString& extractionDir,
                                     const QStringList& corelAddonDirs, const QString& backupRoot,
                                     const QDateTime& now);

// CorelDRAW's per-user add-on folders ("…/AppData/Roaming/Corel/CorelDRAW
// Graphics Suite 2026/Addons/Kernova") of the users of the Wine prefix that
// holds `appDir`, "Public" left out; `existingOnly` keeps those that exist.
QStringList corelUserAddonFolders(const QString& appDir, bool existingOnly);

}  // namespace Kernova::Connectors
