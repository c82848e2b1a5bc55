#pragma once

// The search for the newest portable backup on this machine: the local
// snapshot folder and the Kernova folders of the cloud drives, newest file
// first. A file is offered only when it is a regular file within the size cap
// whose manifest says it is a Kernova portable backup, so no other JSON in a
// cloud-drive folder is ever offered.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

struct CloudProviderInfo;

namespace Kernova::Backup {

// The folders searched, in order: base + "/Kernova/Backups", then for each
// provider with a root: root + "/Kernova/Backups", root + "/Kernova_Backups"
// and the root itself.
QStringList backupSearchFolders(const QString& base, const QList<CloudProviderInfo>& providers);

// "29 KB" below 1048576 bytes, else "2.4 MB".
QString humanBackupSize(qint64 bytes);

struct ArchiveSearchResult {
    enum class Outcome { NoneFound, Unreadable, Offer };
    Outcome outcome = Outcome::NoneFound;
    QString path;
    QVariantMap offer;  // the local form of the offer
};

// Candidate files newest first (a later file replaces an earlier one only
// when strictly newer); another account's safety snapshots are passed over
// while `accountEmail` is set. The first candidate that is a backup becomes
// the offer. Reads files: run off the GUI thread.
ArchiveSearchResult findNewestBackupArchive(const QStringList& folders, const QString& accountEmail);

// The offer map of one backup file; false when it is not a Kernova backup.
bool inspectBackupArchive(const QString& path, QVariantMap& offer, bool& unreadable);

}  // namespace Kernova::Backup
