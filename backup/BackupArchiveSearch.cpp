/*
 * Lists the folders that may hold backups, gathers candidate files from them, sorts these by
 * modification time and opens them newest first until one proves to be a portable backup. The
 * proof is the content: a file is read under the size cap, unpacked and parsed, and the format
 * named in its manifest is compared, before the map describing it is filled. Nothing is kept
 * between calls. A read failure is remembered during the search only to tell "nothing found" from
 * "something could not be read".
 */
#include "backup/BackupArchiveSearch.h"

#include "backup/BackupContainer.h"
#include "backup/BackupJson.h"
#include "backup/BackupText.h"
#include "library/CloudDrives.h"
#include "platform/Logger.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace Kernova::Backup {

namespace {

// At most this many files are opened in one search.
constexpr int kMaxInspected = 20;

// A missing key or a value that is not an array counts as 0, so a partial document still gets its
// counts.
int arraySize(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_array() ? static_cast<int>(it->size()) : 0;
}

}  // namespace

QStringList backupSearchFolders(const QString& base, const QList<CloudProviderInfo>& providers)
{
    QStringList folders{base + QStringLiteral("/Kernova/Backups")};
    for (const CloudProviderInfo& p : providers) {
        // An empty root would give "/Kernova/Backups" at the top of the file system, and the bare
        // root would mean the current directory.
        if (p.rootPath.isEmpty())
            continue;
        // The order decides ties: of two files with equal times, the one from the earlier folder
        // is offered.
        folders << p.rootPath + QStringLiteral("/Kernova/Backups") << p.rootPath + QStringLiteral("/Kernova_Backups")
                << p.rootPath;
    }
    return folders;
}

QString humanBackupSize(qint64 bytes)
{
    // Integer division drops the remainder: 30000 bytes give "29 KB" and 1023 give "0 KB", while
    // 2500000 give "2.4 MB".
    if (bytes < 1048576)
        return QString::number(bytes / 1024) + QStringLiteral(" KB");
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

bool inspectBackupArchive(const QString& path, QVariantMap& offer, bool& unreadable)
{
    unreadable = false;
    std::string bytes;
    const BackupFileStatus status = readBackupFile(path.toStdString(), bytes);
    if (status == BackupFileStatus::Unreadable) {
        unreadable = true;
        return false;
    }
    // The file may have vanished or grown since it was listed; that counts as no backup, not as a
    // read failure.
    if (status != BackupFileStatus::Ok)
        return false;
    std::string jsonText;
    // Plain and unpacked results both go on, since `jsonText` holds the document either way.
    if (unpackBackupBytes(bytes, jsonText) == ContainerStatus::Corrupted)
        return false;
    nlohmann::json doc;
    std::string error;
    if (!parseBackupJson(jsonText, doc, error)) {
        logError("FontSettingsController: Failed to inspect candidate cloud backup " + path.toStdString() + ": " +
                 error);
        return false;
    }
    if (!doc.is_object())
        return false;
    const auto manifest = doc.find("manifest");
    if (manifest == doc.end() || !manifest->is_object())
        return false;
    const auto format = manifest->find("format");
    // The type is tested before get(), which throws on a value that is not a string.
    if (format == manifest->end() || !format->is_string() || format->get<std::string>() != "kernova_portable_backup")
        return false;

    const QFileInfo info(path);
    // Cleared only after the last check, so a refused file leaves the caller's map untouched.
    offer.clear();
    offer.insert(QStringLiteral("isRemoteCloud"), false);
    offer.insert(QStringLiteral("backupPath"), info.absoluteFilePath());
    offer.insert(QStringLiteral("fileName"), info.fileName());
    offer.insert(QStringLiteral("sizeHuman"), humanBackupSize(info.size()));
    QString device = QStringLiteral("Cloud Workstation");
    if (auto d = manifest->find("deviceName"); d != manifest->end() && d->is_string() && !d->get<std::string>().empty())
        device = QString::fromStdString(d->get<std::string>());
    offer.insert(QStringLiteral("deviceName"), device);
    QString stamp;
    // A string here is shown exactly as stored; the file's modification time stands in only when
    // the key is missing or not a string.
    if (auto iso = manifest->find("createdIso"); iso != manifest->end() && iso->is_string())
        stamp = QString::fromStdString(iso->get<std::string>());
    else
        stamp = info.lastModified().toLocalTime().toString(QStringLiteral("MMM d, yyyy h:mm ap"));
    offer.insert(QStringLiteral("timestampFormatted"), stamp);
    offer.insert(QStringLiteral("collectionsCount"), arraySize(doc, "collections"));
    offer.insert(QStringLiteral("tagsCount"), arraySize(doc, "tags"));
    int favorites = 0;
    // The favourites' list sits one level down, inside an object, unlike the other lists counted
    // here.
    if (auto f = doc.find("favorites"); f != doc.end() && f->is_object())
        favorites = arraySize(*f, "fonts");
    offer.insert(QStringLiteral("favoritesCount"), favorites);
    offer.insert(QStringLiteral("notesCount"), arraySize(doc, "fontNotes") + arraySize(doc, "fontLicenses"));
    offer.insert(QStringLiteral("styleOverridesCount"), arraySize(doc, "styleOverrides"));
    offer.insert(QStringLiteral("hasPreferences"), doc.contains("preferences"));
    return true;
}

ArchiveSearchResult findNewestBackupArchive(const QStringList& folders, const QString& accountEmail)
{
    const QString tag = QString::fromStdString(accountTag(accountEmail.toStdString()));
    struct Candidate {
        QString path;
        QDateTime modified;
    };
    std::vector<Candidate> candidates;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        // The listing does not descend into subfolders. It is left unsorted because the files of
        // all folders are sorted together below.
        const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.knbackup"), QStringLiteral("*.json")},
                                                      QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo& f : files) {
            // Dropping oversized files here keeps them from using up the limited number of
            // inspections.
            if (!f.isFile() || f.size() > static_cast<qint64>(kMaxBackupFileBytes))
                continue;
            if (f.fileName().startsWith(QStringLiteral("archive_previous_user_")) && !tag.isEmpty() &&
                !f.fileName().contains(tag))
                continue;
            candidates.push_back({f.absoluteFilePath(), f.lastModified()});
        }
    }
    // Newest first; on equal times the one found first stays first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.modified > b.modified; });
    ArchiveSearchResult result;
    bool anyUnreadable = false;
    int inspected = 0;
    for (const Candidate& c : candidates) {
        // Failed inspections count too, so the loop stops at the 21st candidate even if no offer
        // was found.
        if (++inspected > kMaxInspected)
            break;
        bool unreadable = false;
        QVariantMap offer;
        if (inspectBackupArchive(c.path, offer, unreadable)) {
            result.outcome = ArchiveSearchResult::Outcome::Offer;
            result.path = c.path;
            result.offer = offer;
            return result;
        }
        anyUnreadable = anyUnreadable || unreadable;
    }
    // Reached only without an offer; an unreadable newer file does not hide an older good one.
    if (anyUnreadable)
        result.outcome = ArchiveSearchResult::Outcome::Unreadable;
    return result;
}

}  // namespace Kernova::Backup
