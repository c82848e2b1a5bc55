/*
 * Turns folder paths into clean paths, keys and display names, and judges from the disk and the
 * mount tables whether a folder or a file is really there. Callers clean a path first and derive
 * its key from the result, since keys are what comparisons and the listing cache work on. That
 * cache is the one piece of shared state and is guarded by its own mutex. The checks lean towards
 * doubt: what cannot be confirmed as gone is not reported as gone.
 */
#include "catalog/folders/FolderPaths.h"

#include "fontfile/FaceKey.h"

#include "platform/MountTable.h"
#include "platform/PathKey.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace CatalogFolders {

namespace {

struct Listing {
    QStringList names;
    int64_t timeMs = 0;
};

QMutex g_listingMutex;
QHash<QString, Listing> g_listings;

std::string readWholeFile(const char* path)
{
    // A file that cannot be opened yields an empty text. Without a readable fstab there are then
    // no configured volumes, and none counts as unmounted.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool isDirectory(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a directory counts as one; any failure counts as
    // no directory.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    // "/a/b.ttf" gives "/a" and "/b.ttf" gives "/", where a plain substr would give an empty text.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

QString cleanFolderPath(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return {};
    return QDir::cleanPath(trimmed);
}

QString folderKey(const QString& cleanPath)
{
    return QString::fromStdString(Kernova::Platform::pathKey(cleanPath.toStdString()));
}

QString folderDisplayName(const QString& cleanPath)
{
    const QString name = QDir(cleanPath).dirName();
    return name.isEmpty() || cleanPath == QLatin1String("/") ? cleanPath : name;
}

bool isBelowFolder(const QString& key, const QString& otherKey)
{
    if (otherKey.isEmpty() || key == otherKey)
        return false;
    return Kernova::Platform::isSameOrInside(key.toStdString(), otherKey.toStdString());
}

bool isFolderAvailable(const QString& path)
{
    const std::string p = path.toStdString();
    // The directory is tested first, so the mount tables are read only for a path that exists.
    return isDirectory(p) && !VolumeTable::current().isOnUnmountedVolume(p);
}

QStringList cachedSubfolders(const QString& path, const QString& key, int64_t nowMs)
{
    {
        // The lock is dropped before the disk is read, so a slow folder does not hold up other
        // threads. Two threads may then list the same folder at once, and the later insert stays.
        // A listing taken at 10000 serves until 24999 and is read again at 25000.
        QMutexLocker lock(&g_listingMutex);
        const auto it = g_listings.constFind(key);
        if (it != g_listings.constEnd() && nowMs - it->timeMs < kSubfolderListingMaxAgeMs)
            return it->names;
    }
    const QStringList names =
        QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    QMutexLocker lock(&g_listingMutex);
    g_listings.insert(key, Listing{names, nowMs});
    return names;
}

VolumeTable VolumeTable::current()
{
    return VolumeTable(readWholeFile("/etc/fstab"), readWholeFile("/proc/self/mounts"));
}

VolumeTable::VolumeTable(const std::string& fstabText, const std::string& mountsText)
{
    using Kernova::Platform::MountEntry;
    const std::vector<MountEntry> mounted = Kernova::Platform::mountTable(mountsText);
    for (const MountEntry& configured : Kernova::Platform::mountTable(fstabText)) {
        const std::string& point = configured.point;
        // The root is left out: everything lies below it, so counting it as unmounted would put
        // every path in doubt.
        if (point == "/")
            continue;
        bool isMounted = false;
        for (const MountEntry& m : mounted)
            isMounted = isMounted || Kernova::Platform::pathKey(m.point) == Kernova::Platform::pathKey(point);
        if (!isMounted)
            m_unmounted.push_back(point);
    }
}

bool VolumeTable::isOnUnmountedVolume(const std::string& path) const
{
    for (const std::string& point : m_unmounted)
        if (Kernova::Platform::isSameOrInside(path, point))
            return true;
    return false;
}

bool isConfirmedOrphan(const std::string& path, const std::vector<std::string>& roots, const VolumeTable& volumes)
{
    // The length test also keeps path[0] from being read on an empty text.
    if (path.size() < 2 || path[0] != '/')
        return false;  // web and resource addresses, relative paths
    std::string base;
    // Of several roots holding the file the longest wins: "/f" and "/f/g" give "/f/g" for
    // "/f/g/a.ttf".
    for (const std::string& root : roots)
        if (Kernova::Platform::isSameOrInside(path, root) && root.size() > base.size() && path != root)
            base = root;
    if (base.empty())
        base = parentOf(path);
    // The folder is judged before the file, because a file missing from an absent folder or volume
    // proves nothing.
    if (base.empty() || volumes.isOnUnmountedVolume(base) || !isDirectory(base))
        return false;
    // A collection face's key names its file.
    struct stat st {};
    if (::stat(Kernova::faceKeyPath(path).c_str(), &st) == 0)
        return false;
    // errno still belongs to the stat above, so no other call may be put in between. ENOTDIR means
    // that a part of the path is no longer a directory, which also rules the file out.
    return errno == ENOENT || errno == ENOTDIR;
}

}  // namespace CatalogFolders
