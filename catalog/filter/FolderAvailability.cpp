#include "catalog/filter/FolderAvailability.h"

#include "platform/MountTable.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The folder below which `path` would be a removable volume's, or empty.
QString removableBase(const QString& path)
{
    for (const char* base : {"/run/media", "/media", "/mnt"}) {
        if (isPathInFolder(path, QLatin1String(base)))
            return QString::fromLatin1(base);
    }
    return {};
}

}  // namespace

bool isPathInFolder(const QString& path, const QString& folder)
{
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    if (f == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == f || (path.startsWith(f) && path.size() > f.size() && path.at(f.size()) == QLatin1Char('/'));
}

QStringList currentMountPoints()
{
    return mountPointsOf(Kernova::Platform::mountedNow());
}

QStringList mountPointsOf(const std::vector<Kernova::Platform::MountEntry>& table)
{
    QStringList points;
    for (const Kernova::Platform::MountEntry& mount : table) {
        // An automounter's entry stands for a share that may not be mounted;
        // the share, once mounted, has an entry of its own.
        if (mount.type != "autofs")
            points.append(QString::fromStdString(mount.point));
    }
    return points;
}

bool isDriveAvailable(const QString& path, const QStringList& mountPoints)
{
    if (path.isEmpty())
        return false;
    if (!path.startsWith(QLatin1Char('/')))
        return true;  // relative paths and web addresses are not on a volume
    const QString clean = QDir::cleanPath(path);
    const QString base = removableBase(clean);
    if (base.isEmpty() || clean == base)
        return true;
    for (const QString& point : mountPoints) {
        // The base folder itself may be a mount of the root disk's kind
        // (a tmpfs /media); only a file system mounted below it is a volume.
        if (point.size() > base.size() && isPathInFolder(point, base) && isPathInFolder(clean, point))
            return true;
    }
    // Not covered by a mounted volume. /run/media/<user> only holds the
    // user's volumes and is no volume itself.
    return base == QLatin1String("/run/media") && !clean.mid(base.size() + 1).contains(QLatin1Char('/'));
}

bool isDriveAvailable(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (removableBase(QDir::cleanPath(path)).isEmpty())
        return true;
    return isDriveAvailable(path, currentMountPoints());
}

bool isFolderAvailable(const QString& path, const QStringList& mountPoints)
{
    return isDriveAvailable(path, mountPoints) && QFileInfo(path).isDir();
}

bool isFolderAvailable(const QString& path)
{
    return isDriveAvailable(path) && QFileInfo(path).isDir();
}
