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

}  // namespace Kernova::Connectors
