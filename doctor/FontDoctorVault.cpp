// The quarantine vault's side of the controller: isolating damaged fonts,
// the vault listing, restores and deletion to the Trash.
#include "doctor/DoctorPaths.h"
#include "doctor/DuplicateClusters.h"
#include "doctor/FontDoctorController.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"

#include <QDir>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <cstdlib>
#include <unordered_map>

using namespace Kernova;

namespace {

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

}  // namespace

// Built afresh for each engine call, so the folders follow the library as it is at that moment.
// Without a library both folder fields keep their defaults, and the restore check can then allow
// only paths under the home folder.
QuarantineServices FontDoctorController::quarantineServices() const
{
    QuarantineServices services;
    const auto link = library();
    if (link) {
        services.quarantineFolder = link->quarantineDirectory();
        services.managedFontsFolder = link->managedFontsDirectory();
    }
    services.activator = m_services.activator;
    services.forgetCatalogued = m_services.forgetCatalogued;
    // A restore writes only where the user keeps fonts: the home folder or a
    // library folder, outside every protected place and this program's own
    // storage. The manifest lies in a folder the user can point anywhere.
    services.restoreTargetAllowed = [link](const std::string& path) {
        // An unset or relative HOME counts as no home folder at all, which leaves only the watched
        // folders to allow a path.
        const char* home = std::getenv("HOME");
        bool inside = home != nullptr && home[0] == '/' && Platform::isSameOrInside(path, home);
        if (link && !inside)
            for (const std::string& folder : link->watchedFolders())
                inside = inside || (!folder.empty() && Platform::isSameOrInside(path, folder));
        // Lying inside an allowed folder is not enough, as either veto still refuses. A path under
        // the home folder that is also internal storage of the library is turned down here.
        return inside && !isProtectedDoctorPath(path) && !(link && link->isInternalStoragePath(path));
    };
    return services;
}

// Keeps each record's "index" equal to its position in the list, the number `quarantineFont`
// expects back. Removing entry 1 of four leaves records marked 0, 2, 3, which become 0, 1, 2.
void FontDoctorController::renumberCorruptions()
{
    for (int i = 0; i < m_corruptions.size(); ++i) {
        // `toMap` returns a copy, so the changed record has to be stored back into the list.
        QVariantMap record = m_corruptions[i].toMap();
        record.insert(QStringLiteral("index"), i);
        m_corruptions[i] = record;
    }
}

// A bad index or a protected path returns false with no signal and no change. Once the engine has
// been called, success and failure alike refresh the vault, save the state and emit
// `actionCompleted`.
bool FontDoctorController::quarantineFont(int index)
{
    if (index < 0 || index >= m_corruptions.size())
        return false;
    // This is a copy, so the values read from it stay usable after `removeAt` drops the entry.
    QVariantMap record = m_corruptions[index].toMap();
    const QString filePath = record.value(QStringLiteral("filePath")).toString();
    if (isProtectedDoctorPath(filePath))
        return false;
    const QString code = record.value(QStringLiteral("issueCode")).toString();
    const QString fullReason = record.value(QStringLiteral("issueTitle")).toString() + " (" + code + ")";
    const QString name =
        record.value(QStringLiteral("family")).toString() + " " + record.value(QStringLiteral("style")).toString();
    std::string destination, failReason;
    const bool ok = FontDoctorEngine::quarantineFontFile(filePath.toStdString(), code.toStdString(),
                                                         fullReason.toStdString(), destination, quarantineServices(),
                                                         &failReason);
    if (ok) {
        // The font has left its place, so its entry goes from the corruption list and its path
        // from the duplicate clusters too.
        m_corruptions.removeAt(index);
        dropFilesFromClusters({filePath.toStdString()});
        emit duplicatesChanged();
    } else {
        // The record stays, saying why the font is still there.
        record.insert(QStringLiteral("failReason"), QString::fromStdString(failReason));
        m_corruptions[index] = record;
    }
    // Has to come after the removal and before `corruptionsChanged`, or listeners would read
    // indexes that point one entry too far.
    renumberCorruptions();
    refreshQuarantineVault();
    recomputeHealthScore();
    refreshReports();
    saveStateToDisk();
    emit corruptionsChanged();
    emit actionCompleted(ok ? QStringLiteral("Font '%1' successfully isolated to Quarantine Vault.").arg(name)
                            : QStringLiteral("Could not isolate '%1' to Quarantine Vault: %2")
                                  .arg(name, QString::fromStdString(failReason)),
                         ok);
    return ok;
}

// Isolates a font by path, whether or not a diagnosis listed it. For a listed one `reason` is
// ignored, and the record's own title and code are used instead.
bool FontDoctorController::quarantineFontByPath(const QString& filePath, const QString& reason)
{
    if (isProtectedDoctorPath(filePath))
        return false;
    // Paths are compared as exact strings. The loop returns straight after the call because
    // `quarantineFont` may remove an entry from the list being walked.
    for (int i = 0; i < m_corruptions.size(); ++i)
        if (m_corruptions[i].toMap().value(QStringLiteral("filePath")).toString() == filePath)
            return quarantineFont(i);
    std::string destination, failReason;
    const bool ok = FontDoctorEngine::quarantineFontFile(filePath.toStdString(), "ERR_USER_ISOLATION",
                                                         reason.toStdString(), destination, quarantineServices(),
                                                         &failReason);
    if (ok) {
        dropFilesFromClusters({filePath.toStdString()});
        emit duplicatesChanged();
    }
    refreshQuarantineVault();
    recomputeHealthScore();
    saveStateToDisk();
    const QString name = fileNameOf(filePath);
    emit actionCompleted(ok ? QStringLiteral("Isolated '%1' to Quarantine Vault.").arg(name)
                            : QStringLiteral("Could not isolate '%1' to Quarantine Vault: %2")
                                  .arg(name, QString::fromStdString(failReason)),
                         ok);
    return ok;
}

// Rebuilds the listing from the files in the folder; the manifest only adds to them. A file
// without an entry still appears, with its modification time, a general reason and its present
// path as origin. With no library or folder the list becomes empty and the signals are still
// emitted.
void FontDoctorController::refreshQuarantineVault()
{
    QVariantList vault;
    const auto link = library();
    const std::string folderPath = link ? link->quarantineLocation() : std::string();
    const QString folder = QString::fromStdString(folderPath);
    const QDir dir(folder);
    // The empty test matters because a QDir made from an empty path means the working directory,
    // whose files would otherwise be listed as quarantined.
    if (!folder.isEmpty() && dir.exists()) {
        // The manifest says when, why and from where; the last entry for a
        // path is the one that put the file there.
        std::unordered_map<std::string, QuarantineRecord> recorded;
        // `std::move` is only a cast here, so the key is computed from an intact record before the
        // assignment empties it. The lookup below must use the same `vaultPathKey`.
        for (QuarantineRecord& record : readQuarantineManifest(folderPath))
            recorded[vaultPathKey(record.quarantinedPath)] = std::move(record);
        // Every file but the vault's own: a collection or a font of any
        // extension isolated there must be restorable and deletable.
        const QFileInfoList files =
            dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Time);
        // `QDir::Time` puts the most recently modified file first.
        for (const QFileInfo& info : files) {
            if (isVaultSideFile(info.fileName().toStdString()))
                continue;
            const QString path = QDir::fromNativeSeparators(info.absoluteFilePath());
            QString date = info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
            QString reason = QStringLiteral("Fatal structural SFNT corruption (Isolated from library)");
            QString origin = path;
            const auto entry = recorded.find(vaultPathKey(path.toStdString()));
            if (entry != recorded.end()) {
                // The C locale reads English day and month names whatever the user's language.
                // `simplified` trims the ends and reduces the double space before a one-digit day:
                // "Tue Mar  5 09:07:00 2024" parses and is shown as "2024-03-05 09:07". Text that
                // does not parse leaves the modification time in place.
                const QDateTime when = QLocale::c().toDateTime(
                    QString::fromStdString(entry->second.timestamp).simplified(), QStringLiteral("ddd MMM d hh:mm:ss yyyy"));
                if (when.isValid())
                    date = when.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
                // The full reason wins over the bare code; if both are empty, the general text
                // above stays.
                const std::string& why =
                    entry->second.fullReason.empty() ? entry->second.reasonCode : entry->second.fullReason;
                if (!why.empty())
                    reason = QString::fromStdString(why);
                if (!entry->second.originalPath.empty())
                    origin = QDir::fromNativeSeparators(QString::fromStdString(entry->second.originalPath));
            }
            // The index is the list size before the append, so skipped files leave no gaps. The
            // size is clamped at 0 because a negative value cast to unsigned would become
            // enormous.
            vault.append(QVariantMap{
                {QStringLiteral("index"), int(vault.size())},
                {QStringLiteral("fileName"), info.fileName()},
                {QStringLiteral("quarantinedPath"), path},
                {QStringLiteral("originalPath"), origin},
                {QStringLiteral("dateQuarantined"), date},
                {QStringLiteral("reason"), reason},
                {QStringLiteral("fileSize"),
                 QString::fromStdString(formatFileSize(uint64_t(std::max<qint64>(info.size(), 0))))},
            });
        }
    }
    // List and count are replaced together before either signal, so listeners see them agree.
    m_quarantineVault = vault;
    m_quarantinedCount = int(vault.size());
    emit quarantineVaultChanged();
    emit statsChanged();
}

// The return value tells whether the file was put back, not whether the library took it: a
// restored file that is not admitted still gives true, with its own message.
bool FontDoctorController::restoreQuarantinedFont(int index)
{
    if (index < 0 || index >= m_quarantineVault.size())
        return false;
    // Read before the refresh below, which rebuilds the list and may give this index to another
    // file.
    const QString path = m_quarantineVault[index].toMap().value(QStringLiteral("quarantinedPath")).toString();
    std::string restored;
    const bool ok = FontDoctorEngine::restoreQuarantinedFile(path.toStdString(), restored, quarantineServices());
    // The file is offered to the library as discovery would offer it; only
    // a file the library takes is said to be back in it.
    const bool taken = ok && m_services.admitRestored && m_services.admitRestored(restored);
    // Only an admitted file is catalogued. A missing `admitRestored` callback counts as not
    // admitted.
    if (taken && m_services.catalogueAdded)
        m_services.catalogueAdded({restored});
    refreshQuarantineVault();
    const QString name = fileNameOf(path);
    // Used only in the last message, where the restore succeeded and `restored` names the new
    // file.
    const QString place = QDir::toNativeSeparators(QFileInfo(QString::fromStdString(restored)).absolutePath());
    QString message;
    if (!ok)
        message = QStringLiteral("Could not restore '%1': its place is taken or cannot be written.").arg(name);
    else if (taken)
        message = QStringLiteral("Restored '%1' to active library.").arg(name);
    else
        message = QStringLiteral("Restored '%1' to %2. The library cannot read it, so it is not listed.").arg(name, place);
    emit actionCompleted(message, ok);
    return ok;
}

// `index` is a position in the current listing, so an index kept from before a refresh may name a
// different file.
bool FontDoctorController::deleteQuarantinedFont(int index)
{
    if (index < 0 || index >= m_quarantineVault.size())
        return false;
    const QString path = m_quarantineVault[index].toMap().value(QStringLiteral("quarantinedPath")).toString();
    const bool ok = FontDoctorEngine::deleteFontFile(path.toStdString(), m_services.removal);
    // Runs after a failure as well, so the listing again shows what the folder really holds.
    refreshQuarantineVault();
    emit actionCompleted(ok ? QStringLiteral("Moved '%1' from Quarantine Vault to the Trash.").arg(fileNameOf(path))
                            : QStringLiteral("Could not move '%1' to the Trash.").arg(fileNameOf(path)),
                         ok);
    return ok;
}
