#include "connectors/ConnectorInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace Kernova::Connectors {
namespace {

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

bool renamePath(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

}  // namespace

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
        for (const QString& v : versions) {
            const QString zip = QStringLiteral("/Connectors/InDesign/Build/Kernova-InDesign-") + v + QStringLiteral(".zip");
            both(zip, zip);
            both(QStringLiteral("/Connectors/InDesign/Kernova Connector ID ") + v + QStringLiteral(".pln"),
                 QStringLiteral("/Connectors/InDesign/Build/Kernova Connector ID ") + v + QStringLiteral(".pln"));
        }
    } else if (appType == QLatin1String("corel")) {
        const QString zip = QStringLiteral("/Connectors/CorelDRAW/Build/Kernova-CorelDRAW-2026.zip");
        const QString dll = QStringLiteral("/Connectors/CorelDRAW/Build/KernovaCorelConnector.dll");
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
            result.installed = true;
            return result;
        }
        const QString backups =
            QDir(backupRoot).filePath(hostKey + QLatin1Char('-') + now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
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
