/*
 * Gives a font file a second name in the folder Drawvane scans, sharing its bytes by hard link
 * where possible. stageDrawvaneFont() turns down missing and system fonts, then settles on a name,
 * and placeFile() fills it. holdsSameFont() lets repeated calls end early: a font staged before is
 * recognised and its path returned.
 */
#include "connectors/DrawvaneFontStaging.h"

#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "platform/SystemFontDirectories.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace Kernova::Connectors {
namespace {

bool sameContent(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    // The sizes are equal by now, so both files run out together; reading 65536 bytes at a time
    // keeps large fonts out of memory.
    constexpr qint64 chunk = 1 << 16;
    while (!first.atEnd()) {
        if (first.read(chunk) != second.read(chunk))
            return false;
    }
    return true;
}

// The same file already: one inode, or a copy with the same bytes.
bool holdsSameFont(const QString& target, const QString& source)
{
    struct stat targetStat {};
    struct stat sourceStat {};
    if (::stat(QFile::encodeName(target).constData(), &targetStat) != 0
        || ::stat(QFile::encodeName(source).constData(), &sourceStat) != 0)
        return false;
    // An inode number is unique only within its device, so both must match.
    if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)
        return true;
    return targetStat.st_size == sourceStat.st_size && sameContent(target, source);
}

// A hard link, else a copy under a temporary name renamed into place.
bool placeFile(const QString& source, const QString& target)
{
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    const QString temporary = target + QStringLiteral(".kernova-part");
    // QFile::copy() refuses to overwrite, so a part file left by an interrupted run would block
    // later copies.
    QFile::remove(temporary);
    if (!QFile::copy(source, temporary))
        return false;
    // Both names are in one folder, so the rename is atomic and a scan sees no half-written font
    // under the final name.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

}  // namespace

QString drawvaneFontsFolder()
{
    return QString::fromStdString((Kernova::Platform::userDataHome() / "Drawvane/Fonts").string());
}

QString stageDrawvaneFont(const QString& filePath, const QString& fontsFolder)
{
    if (filePath.isEmpty() || fontsFolder.isEmpty())
        return {};
    const QFileInfo source(filePath);
    if (!source.isFile())
        return {};
    const QString canonical = source.canonicalFilePath();
    if (Kernova::Platform::isOsManagedFontPath(canonical.toStdString()))
        return {};
    if (!QDir().mkpath(fontsFolder))
        return {};
    QString target = QDir(fontsFolder).filePath(source.fileName());
    if (QFileInfo::exists(target)) {
        if (holdsSameFont(target, canonical))
            return target;
        // The hash is of the path, not the bytes, so the same source gets the same second name
        // each time: Sans.ttf becomes something like Sans-0a1b2c3d.ttf.
        const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
        const QString suffix = source.suffix();
        const QString name = source.completeBaseName() + QLatin1Char('-') + QString::fromLatin1(hash.left(8))
                             + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        target = QDir(fontsFolder).filePath(name);
        if (QFileInfo::exists(target)) {
            if (holdsSameFont(target, canonical))
                return target;
            // link() fails on an existing name, so the differing file has to go first.
            QFile::remove(target);
        }
    }
    if (!placeFile(canonical, target)) {
        logWarn("DrawvaneMCPClient: could not stage " + canonical.toStdString() + " for Drawvane");
        return {};
    }
    return target;
}

}  // namespace Kernova::Connectors
