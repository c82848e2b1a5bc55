/*
 * Puts connector files into a design program's plug-in folder, from a zip package or a single
 * file, and moves differing files already there into a timestamped backup folder. A file with the
 * same bytes is left alone; a new one is written beside its final name and renamed into place. For
 * a zip, the package is unpacked to a working folder, copyTree brings its files to each target,
 * and the disk is then checked for the main file. Failures come back as text in the result, and
 * steps already done are not undone. Two further functions only work out paths.
 */
#include "connectors/ConnectorInstall.h"

#include "connectors/ConnectorPackages.h"
#include "library/import/ArchiveUnpacker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace Kernova::Connectors {
namespace {

// A file that cannot be opened counts as different, so callers go on to replace it. Sizes are
// compared first, which settles most differences without reading; the contents then follow in
// blocks of 65536 bytes.
bool sameBytes(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    while (!first.atEnd())
        if (first.read(1 << 16) != second.read(1 << 16))
            return false;
    return true;
}

// Uses std::rename because on POSIX systems it replaces an existing target in one step, while
// QFile::rename refuses when the target exists. It fails between file systems, and callers that
// must cope with that have a copy as fallback.
bool renamePath(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The name is exact to the second, so two installs for the same host within one second share a
// folder.
QString backupFolderFor(const QString& backupRoot, const QString& hostKey, const QDateTime& now)
{
    return QDir(backupRoot).filePath(hostKey + QLatin1Char('-') + now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

// Moves `path` (a file or a folder) to `backupPath`, making its folders:
// a rename, else for a file a copy and a removal.
bool moveAside(const QString& path, const QString& backupPath)
{
    if (!QDir().mkpath(QFileInfo(backupPath).absolutePath()))
        return false;
    if (renamePath(path, backupPath))
        return true;
    const QFileInfo info(path);
    // The fallback serves regular files only. A folder or a link that cannot be renamed makes the
    // call fail and stays where it is. If the copy succeeds but the removal does not, the result
    // is also false, with the file then in both places.
    return info.isFile() && !info.isSymLink() && QFile::copy(path, backupPath) && QFile::remove(path);
}

// Makes the folders from `root` down to `folder` (inside it); none of them
// may be a link or a file.
bool makeRealFolders(const QString& root, const QString& folder)
{
    const QString relative = QDir(root).relativeFilePath(folder);
    QString at = root;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // relativeFilePath gives "." when the folder is the root itself, so a file at the top
        // level needs no folder made.
        if (part == QLatin1String("."))
            continue;
        at += QLatin1Char('/') + part;
        const QFileInfo info(at);
        // The link test stands apart from exists(), which follows links and is false for a
        // dangling one. Each level is checked before going deeper: for a/b under the root, first
        // a, then a/b. A link at a would otherwise lead the copy out of the target folder.
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            return false;
        if (!info.exists() && !QDir().mkdir(at))
            return false;
    }
    return true;
}

// Copies the files `files` (relative to `sourceDir`) into `targetDir`; an
// existing different file moves to `backupDir` first. Empty on success, else
// what failed.
QString copyTree(const QString& sourceDir, const QStringList& files, const QString& targetDir, const QString& backupDir,
                 bool* backedUp)
{
    const QFileInfo target(targetDir);
    if (target.isSymLink())
        return QStringLiteral("the folder is a link: ") + targetDir;
    if (target.exists() && !target.isDir()) {
        // A file where the folder belongs: kept, not deleted.
        if (!moveAside(targetDir, backupDir + QStringLiteral("/") + target.fileName()))
            return QStringLiteral("cannot move the file aside: ") + targetDir;
        *backedUp = true;
    }
    // Comes after the two checks above: mkpath would accept a link to a folder, and would fail on
    // a file of that name.
    if (!QDir().mkpath(targetDir))
        return QStringLiteral("cannot create ") + targetDir;
    for (const QString& relative : files) {
        const QString to = targetDir + QLatin1Char('/') + relative;
        const QString from = sourceDir + QLatin1Char('/') + relative;
        if (!makeRealFolders(targetDir, QFileInfo(to).absolutePath()))
            return QStringLiteral("cannot create the folder of ") + to;
        const QFileInfo existing(to);
        // exists() is false for a dangling link, hence the second test; such a link is moved aside
        // like any other existing entry.
        if (existing.exists() || existing.isSymLink()) {
            // An identical file needs neither a backup nor a write, so repeating the same install
            // changes nothing. A link is replaced even if its target has the same bytes.
            if (existing.isFile() && !existing.isSymLink() && sameBytes(to, from))
                continue;
            if (!moveAside(to, backupDir + QLatin1Char('/') + relative))
                return QStringLiteral("cannot move the existing ") + to + QStringLiteral(" aside");
            *backedUp = true;
        }
        // The copy goes to a name beside the target and is then renamed, so an interrupted copy
        // does not leave half a file under the real name. A leftover from an earlier run has to go
        // first, because QFile::copy does not overwrite.
        const QString temporary = to + QStringLiteral(".kernova-part");
        QFile::remove(temporary);
        if (!QFile::copy(from, temporary) || !renamePath(temporary, to)) {
            QFile::remove(temporary);
            return QStringLiteral("cannot copy ") + from + QStringLiteral(" to ") + to;
        }
    }
    return {};
}

}  // namespace

// Everything before the first "/drive_c/" is taken as the prefix: "/w/drive_c/Program Files/X"
// leads to "/w/drive_c/users". A path without that part gives an empty list. With existingOnly
// false the paths are returned whether or not the folders exist, so a caller can install into
// them.
QStringList corelUserAddonFolders(const QString& appDir, bool existingOnly)
{
    QStringList out;
    const int driveC = appDir.indexOf(QLatin1String("/drive_c/"));
    if (driveC < 0)
        return out;
    const QDir users(appDir.left(driveC) + QStringLiteral("/drive_c/users"));
    for (const QString& user : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (user == QLatin1String("Public"))
            continue;
        const QString folder = users.filePath(user)
                               + QStringLiteral("/AppData/Roaming/Corel/CorelDRAW Graphics Suite 2026/Addons/Kernova");
        if (!existingOnly || QFileInfo(folder).isDir())
            out << folder;
    }
    return out;
}

// Works in a fixed order: refuse unsupported types before touching the disk, unpack, copy, look
// for the main file, clean up. installedPath is filled in even on failure, so it names the
// expected place and proves nothing; installed becomes true only when no step failed.
PlainInstallResult installZipPackage(const QString& appType, const QString& version, const QString& package,
                                     const QString& pluginDir, const QString& extractionDir,
                                     const QStringList& corelAddonDirs, const QString& backupRoot,
                                     const QDateTime& now)
{
    PlainInstallResult result;
    const bool corel = appType == QLatin1String("corel");
    const bool inDesign = appType == QLatin1String("id");
    const QString installedFile = corel ? QStringLiteral("KernovaCorelConnector.dll")
                                        : QStringLiteral("Kernova Connector ID ") + version + QStringLiteral(".pln");
    result.installedPath = QDir(pluginDir).filePath(installedFile);
    if (!corel && !inDesign) {
        result.error = QStringLiteral("a zip package is not taken for ") + appType;
        return result;
    }
    // Emptied first, so that files from an earlier run do not mix with this package. The folder
    // must therefore belong to this function alone.
    QDir(extractionDir).removeRecursively();
    if (!QDir().mkpath(extractionDir)) {
        result.error = QStringLiteral("cannot create ") + extractionDir;
        return result;
    }
    // Restricts the folder to its owner before anything is unpacked into it.
    QFile::setPermissions(extractionDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    UnpackLimits limits;
    limits.maxEntries = 2000;
    // Shifting by 20 multiplies by 1048576, so the limits are 64 MiB for one file and 256 MiB in
    // total, next to 2000 entries and 10 seconds.
    limits.maxFileBytes = std::uint64_t(64) << 20;
    limits.maxTotalBytes = std::uint64_t(256) << 20;
    limits.deadline = std::chrono::milliseconds(10000);
    const UnpackedTree tree =
        unpackTreeFromFile(QFile::encodeName(package).toStdString(), QFile::encodeName(extractionDir).toStdString(), limits);
    if (!tree.ok) {
        QDir(extractionDir).removeRecursively();
        result.error = QStringLiteral("the package was refused: ") + QString::fromStdString(tree.error);
        return result;
    }
    QStringList files;
    for (const std::string& file : tree.files)
        files << QString::fromStdString(file);

    const QString backupDir = backupFolderFor(backupRoot, connectorHostKey(appType, version), now);
    bool backedUp = false;
    QString error;
    if (corel) {
        // The archive's "Kernova" folder is the add-on when it has one.
        QString source = extractionDir;
        if (QFileInfo(extractionDir + QStringLiteral("/Kernova")).isDir()) {
            source = extractionDir + QStringLiteral("/Kernova");
            QStringList inside;
            // The paths must become relative to the new source folder. "Kernova/" has 8
            // characters, so "Kernova/res/a.png" becomes "res/a.png"; files outside that folder
            // are not installed.
            for (const QString& file : files)
                if (file.startsWith(QLatin1String("Kernova/")))
                    inside << file.mid(8);
            files = inside;
        }
        // The same files go to the plug-in folder and to each add-on folder. Each target has its
        // own backup subfolder ("Plug-in", "Addons-0", "Addons-1"), since equal relative names
        // would otherwise collide.
        error = copyTree(source, files, pluginDir, backupDir + QStringLiteral("/Plug-in"), &backedUp);
        int index = 0;
        for (const QString& addon : corelAddonDirs) {
            if (!error.isEmpty())
                break;
            error = copyTree(source, files, addon, backupDir + QStringLiteral("/Addons-") + QString::number(index++),
                             &backedUp);
        }
        if (error.isEmpty()) {
            result.installed = QFileInfo(result.installedPath).isFile();
            // One target holding the DLL is enough, be it the plug-in folder or an add-on folder.
            for (const QString& addon : corelAddonDirs)
                result.installed = result.installed || QFileInfo(addon + QLatin1Char('/') + installedFile).isFile();
        }
    } else {
        error = copyTree(extractionDir, files, pluginDir, backupDir, &backedUp);
        // An older connector name the current one replaces.
        const QString stale = QDir(pluginDir).filePath(QStringLiteral("Kernova Connector ID 21.4.pln"));
        // Runs only after the new files are in place, so a failed copy leaves the older connector
        // alone. For version "21.4" both paths are equal and the file just installed must not be
        // moved away.
        if (error.isEmpty() && stale != result.installedPath && (QFileInfo::exists(stale) || QFileInfo(stale).isSymLink())) {
            if (moveAside(stale, backupDir + QStringLiteral("/Kernova Connector ID 21.4.pln")))
                backedUp = true;
            else
                error = QStringLiteral("cannot move ") + stale + QStringLiteral(" aside");
        }
        if (error.isEmpty())
            result.installed = QFileInfo(result.installedPath).isFile()
                               || QFileInfo(QDir(pluginDir).filePath(QStringLiteral("Kernova Connector.pln"))).isFile();
    }
    // Reached after success and after a failed copy alike, so the unpacked files do not stay
    // behind.
    QDir(extractionDir).removeRecursively();
    // Reported even when a later step failed, so the caller can still find the files that were
    // moved.
    if (backedUp)
        result.backupPath = backupDir;
    result.error = error;
    if (error.isEmpty() && !result.installed)
        result.error = QStringLiteral("the package holds no ") + installedFile;
    return result;
}

// Builds paths without looking at the disk, so the caller has to test them in order. An empty
// folder argument drops its entries, and an unknown appType gives an empty list.
QStringList localPackageCandidates(const QString& appType, const QString& version, const QString& appFolder,
                                   const QString& devFolder, const QString& inDesignFileVersion)
{
    QStringList out;
    const auto both = [&](const QString& appPart, const QString& devPart) {
        if (!appFolder.isEmpty())
            out << appFolder + appPart;
        if (!devFolder.isEmpty())
            out << devFolder + devPart;
    };
    if (appType == QLatin1String("ai")) {
        both(QStringLiteral("/Connectors/Illustrator/Kernova Connector ") + version + QStringLiteral(".aip"),
             QStringLiteral("/Connectors/Illustrator/Build/Kernova Connector ") + version + QStringLiteral(".aip"));
    } else if (appType == QLatin1String("ps")) {
        both(QStringLiteral("/Connectors/Photoshop/Kernova Connector PS ") + version + QStringLiteral(".8li"),
             QStringLiteral("/Connectors/Photoshop/Build/Kernova Connector PS ") + version + QStringLiteral(".8li"));
    } else if (appType == QLatin1String("ae")) {
        both(QStringLiteral("/Connectors/AfterEffects/Kernova Connector AE ") + version + QStringLiteral(".aex"),
             QStringLiteral("/Connectors/AfterEffects/Build/Kernova Connector AE ") + version + QStringLiteral(".aex"));
    } else if (appType == QLatin1String("id")) {
        QStringList versions;
        if (!inDesignFileVersion.isEmpty())
            versions << inDesignFileVersion;
        versions << version;
        // The file version's names come before those of the plain version, and for each the zip
        // comes before the .pln. With both folders and both versions given that makes 2 x 2 x 2 =
        // 8 paths; equal versions are listed twice.
        for (const QString& v : versions) {
            const QString zip = QStringLiteral("/Connectors/InDesign/Build/Kernova-InDesign-") + v + QStringLiteral(".zip");
            both(zip, zip);
            both(QStringLiteral("/Connectors/InDesign/Kernova Connector ID ") + v + QStringLiteral(".pln"),
                 QStringLiteral("/Connectors/InDesign/Build/Kernova Connector ID ") + v + QStringLiteral(".pln"));
        }
    } else if (appType == QLatin1String("corel")) {
        const QString zip = QStringLiteral("/Connectors/CorelDRAW/Build/Kernova-CorelDRAW-2026.zip");
        const QString dll = QStringLiteral("/Connectors/CorelDRAW/Build/KernovaCorelConnector.dll");
        // Unlike the other hosts, the development folder comes first here, and both zips come
        // before either DLL. The version argument plays no part.
        if (!devFolder.isEmpty())
            out << devFolder + zip;
        if (!appFolder.isEmpty())
            out << appFolder + zip;
        if (!devFolder.isEmpty())
            out << devFolder + dll;
        if (!appFolder.isEmpty())
            out << appFolder + dll;
    }
    return out;
}

// Checks the package before creating or moving anything, so a missing package leaves the present
// connector untouched. Later failures can leave the old file in the backup folder, and backupPath
// then tells where.
PlainInstallResult installPlainPackage(const QString& package, const QString& pluginDir, const QString& installedFile,
                                       const QString& backupRoot, const QString& hostKey, const QDateTime& now)
{
    PlainInstallResult result;
    result.installedPath = QDir(pluginDir).filePath(installedFile);
    if (!QFileInfo(package).isFile()) {
        result.error = QStringLiteral("no package at ") + package;
        return result;
    }
    if (!QDir().mkpath(pluginDir)) {
        result.error = QStringLiteral("cannot create ") + pluginDir;
        return result;
    }
    const QFileInfo existing(result.installedPath);
    if (existing.exists() || existing.isSymLink()) {
        if (existing.isFile() && !existing.isSymLink() && sameBytes(result.installedPath, package)) {
            // The same bytes are already there: success with an empty backupPath, as nothing was
            // moved.
            result.installed = true;
            return result;
        }
        const QString backups = backupFolderFor(backupRoot, hostKey, now);
        if (!QDir().mkpath(backups)) {
            result.error = QStringLiteral("cannot create the backup folder ") + backups;
            return result;
        }
        result.backupPath = QDir(backups).filePath(installedFile);
        if (!renamePath(result.installedPath, result.backupPath)) {
            // Another file system: copy, then remove the original.
            if (!existing.isFile() || !QFile::copy(result.installedPath, result.backupPath)
                || !QFile::remove(result.installedPath)) {
                result.error = QStringLiteral("cannot move the existing ") + result.installedPath + QStringLiteral(" aside");
                result.backupPath.clear();
                return result;
            }
        }
    }
    // Lies in the same folder as the target, which keeps the final rename within one file system.
    const QString temporary = result.installedPath + QStringLiteral(".kernova-part");
    QFile::remove(temporary);
    if (!QFile::copy(package, temporary) || !renamePath(temporary, result.installedPath)) {
        QFile::remove(temporary);
        result.error = QStringLiteral("cannot copy ") + package + QStringLiteral(" to ") + result.installedPath;
        return result;
    }
    result.installed = QFileInfo(result.installedPath).isFile();
    return result;
}

}  // namespace Kernova::Connectors
