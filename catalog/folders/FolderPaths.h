#pragma once

// Folder names and checks shared by the watched-folder members: keys, display
// names, the tree's subfolder listings and whether a folder can be judged.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace CatalogFolders {

// The folder with "." and ".." resolved, repeated and trailing slashes
// removed ("/" stays "/").
QString cleanFolderPath(const QString& path);
// The key of a clean folder path (the platform's path key).
QString folderKey(const QString& cleanPath);
// The last component of the clean path, or the path itself for a root.
QString folderDisplayName(const QString& cleanPath);
// True when `key` lies below the other folder's key (whole components) and
// is not that folder itself.
bool isBelowFolder(const QString& key, const QString& otherKey);

// The folder exists as a directory and is not on a configured volume that is
// not mounted now.
bool isFolderAvailable(const QString& path);

// Subfolder names of a folder (directories only, hidden ones left out,
// sorted), shared by every tree build: a listing younger than 15 s is
// reused. Thread-safe.
QStringList cachedSubfolders(const QString& path, const QString& key, int64_t nowMs);
inline constexpr int64_t kSubfolderListingMaxAgeMs = 15000;

// Mount points the system is configured to mount (/etc/fstab) and those
// mounted now (/proc/self/mounts). A folder below a configured mount point
// that is not mounted shows the empty directory under it, never its files.
class VolumeTable {
public:
    static VolumeTable current();
    VolumeTable(const std::string& fstabText, const std::string& mountsText);

    bool isOnUnmountedVolume(const std::string& path) const;

private:
    std::vector<std::string> m_unmounted;
};

// Whether a catalogued file is confirmed gone: its folder of reference (the
// deepest of `roots` holding it, else its own folder) is present on a mounted
// volume and the file itself is reported missing. A file whose state cannot
// be told (no such folder, an unmounted volume, a permission or I/O error,
// a web or resource address) is never an orphan.
bool isConfirmedOrphan(const std::string& path, const std::vector<std::string>& roots, const VolumeTable& volumes);

}  // namespace CatalogFolders
