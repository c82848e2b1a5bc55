#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace Kernova::Platform {
struct MountEntry;
}

// Removable and network volumes are mounted below /media, /run/media or /mnt.
// A path there is on an available volume only while a mounted file system
// other than the root one covers it; every other path counts as available
// (whether it exists is a separate question). The volume test reads the
// mount table only and never touches the volume itself, so an absent
// network share costs no time-out. Safe on any thread.

// The mount points of the mounted file systems, as the system reports them.
QStringList currentMountPoints();
// The mount points of the file systems in a mount table (an automounter's
// placeholders left out).
QStringList mountPointsOf(const std::vector<Kernova::Platform::MountEntry>& table);

// False for an empty path and for a path on an unmounted volume.
bool isDriveAvailable(const QString& path);
bool isDriveAvailable(const QString& path, const QStringList& mountPoints);

// False when the path's volume is unavailable (without touching it) or the
// folder does not exist.
bool isFolderAvailable(const QString& path);
bool isFolderAvailable(const QString& path, const QStringList& mountPoints);

// True when `path` is `folder` or lies below it, compared by whole path
// components ("/fonts" does not hold "/fonts2/a.ttf").
bool isPathInFolder(const QString& path, const QString& folder);
