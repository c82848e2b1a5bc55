/*
 * Collects the user's library into one JSON document, packs it and writes it to a file, and
 * compares a backup with the library on this machine. Exports and snapshots share one path:
 * writeBackupDocument builds the text, packBackupOf optionally compresses it, and writeBackupFile
 * puts it on disk. Library data comes from the database and the collection store, while the Google
 * index helps to name fonts. The manager's own mutex guards the snapshot folder and the last
 * restore report, not the library data. Failures come back as false or an empty path.
 */
#include "backup/LibraryBackupManager.h"

#include "backup/BackupContainer.h"
#include "backup/BackupJson.h"
#include "backup/BackupText.h"
#include "backup/FontReference.h"
#include "backup/GoogleCatalogIndex.h"
#include "library/organisation/CollectionStore.h"
#include "library/organisation/LicenceDocument.h"
#include "db/FontDatabase.h"
#include "platform/AsciiText.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QJsonObject>
#include <QSaveFile>
#include <QSysInfo>

#include <algorithm>
#include <future>
#include <map>
#include <unordered_map>

namespace Kernova::Backup {

using nlohmann::json;

namespace {

// The compression level of the copy of the library taken before a restore.
constexpr int kPreRestoreLevel = 1;

// A missing key and a value of another type both read as empty, so one odd field does not spoil
// the rest of its record.
std::string qtext(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString().toStdString() : std::string();
}

// The licence records of font_licenses.json as backup note entries, keyed
// by their record key. Read failures end the reading silently.
void addLicenceEntries(const std::filesystem::path& file, const ReferenceContext& context,
                       std::map<std::string, json>& notes)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return;
    LicenceDocument doc(file);
    if (!doc.load())
        return;
    const QJsonObject& records = doc.records();
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject r = it.value().toObject();
        const std::string key = it.key().toStdString();
        json e = json::object();
        static const char* const kTexts[] = {"notes", "tier", "customBadge", "vendor",
                                             "invoiceNo", "licenseUrl", "clientName"};
        // All seven texts are written, empty ones too, but a record in which every one of them is
        // empty adds no entry.
        bool any = false;
        for (const char* k : kTexts) {
            const std::string v = qtext(r, k);
            any = any || !v.empty();
            e[k] = v;
        }
        if (!any)
            continue;
        e["fontKey"] = key;
        const std::string tier = e["tier"].get<std::string>();
        // The tier wins over the badge: an empty tier with badge "Studio" gives "Studio", while
        // tier "Desktop" gives "Desktop" whatever the badge.
        e["customLicense"] = tier.empty() ? e["customBadge"].get<std::string>() : tier;
        const QJsonValue updated = r.value(QLatin1String("updatedAt"));
        e["updatedAt"] = updated.isDouble() ? static_cast<int64_t>(updated.toDouble()) : int64_t(0);
        // The context is keyed by forward-slash paths, so the key is converted for the lookup
        // only; fontKey keeps it as recorded. A key that is no known path goes out as the family
        // name.
        const auto found = context.paths.find(toForwardSlashes(key));
        if (found != context.paths.end()) {
            e["postscriptName"] = found->second.referenceName;
            e["familyName"] = found->second.familyName;
            e["fileName"] = found->second.fileName;
        } else {
            e["familyName"] = key;
        }
        notes[key] = std::move(e);
    }
}

std::string isoUtc(const QDateTime& time)
{
    // The Z in the pattern is plain text and converts nothing, so toUTC has to come first for the
    // mark to be true.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
}

std::string localStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")).toStdString();
}

}  // namespace

LibraryBackupManager::LibraryBackupManager(FontDatabase& database, CollectionStore& store,
                                           GoogleCatalogIndex& google)
    : m_db(database), m_store(store), m_google(google)
{
}

void LibraryBackupManager::setSnapshotDirectory(std::filesystem::path folder)
{
    std::lock_guard lock(m_mutex);
    m_snapshotDirectory = std::move(folder);
}

std::filesystem::path LibraryBackupManager::snapshotDirectory() const
{
    {
        // The member is copied while the lock is held, since another thread may set the folder
        // meanwhile. An empty member means the default below.
        std::lock_guard lock(m_mutex);
        if (!m_snapshotDirectory.empty())
            return m_snapshotDirectory;
    }
    return Platform::programDataDirectory() / "Backups";
}

std::string LibraryBackupManager::getDeviceName()
{
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? std::string("Linux Workstation") : host.toStdString();
}

void LibraryBackupManager::loadGoogleCatalogIndex()
{
    m_google.ensureLoaded();
}

// The document is first written in its compact form; the pretty one is made by parsing that text
// and writing it again, so both have the same content. On failure `out` is left empty and `error`
// says why.
bool LibraryBackupManager::buildBackupJson(bool pretty, std::string& out, std::string& error)
{
    if (!writeBackupDocument(nullptr, out, error))
        return false;
    if (pretty) {
        try {
            out = writeBackupJson(json::parse(out), true);
        } catch (const std::exception& e) {
            out.clear();
            error = std::string("Export failed: ") + e.what();
            logError(error);
            return false;
        }
    }
    return true;
}

// `identities` may be null, in which case the catalogue is read here; rows handed in are left
// untouched. Exceptions from any step, the collections thread included, end in the one handler at
// the bottom, which empties `out`. `leftovers`, when given, is set on success only.
bool LibraryBackupManager::writeBackupDocument(const std::vector<FontIdentity>* identities, std::string& out,
                                               std::string& error, std::shared_ptr<void>* leftovers)
{
    try {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        json manifest = json::object();
        manifest["format"] = "kernova_portable_backup";
        manifest["version"] = "1.0";
        manifest["createdAt"] = static_cast<int64_t>(now.toSecsSinceEpoch());
        manifest["createdIso"] = isoUtc(now);
        manifest["deviceName"] = getDeviceName();
        manifest["appVersion"] = "1.0.0 (Build 522)";

        // One narrow read of the catalogue names every library file.
        std::vector<FontIdentity> read;
        if (!identities) {
            if (!m_db.getFontIdentities(read))
                throw std::runtime_error("the font catalogue could not be read");
            identities = &read;
        }
        // Must come before the references are made: a Google path the index does not know falls
        // back to names taken from its file name. A failed load does not stop the export.
        loadGoogleCatalogIndex();
        // A read made here is taken over; identities handed in are shared.
        ReferenceContext context =
            identities == &read ? makeReferenceContext(std::move(read), m_store.getWatchedFolders(), &m_google)
                                : makeReferenceContext(*identities, m_store.getWatchedFolders(), &m_google);
        // Runs on the collections thread and on this one at the same time. That works because it
        // only reads the context, and Google lookups take the index's own lock.
        auto references = [&context](const std::vector<std::string>& paths) {
            json list = json::array();
            for (const std::string& p : paths)
                list.push_back(makeFontReference(context, p));
            return list;
        };

        // Has to be declared before the future, as the context is: if something below throws, the
        // future's destructor waits for the thread, which may still be reading both.
        const std::vector<CollectionRecord> collectionRecords = m_store.getCollections();
        // The collections' references, most of the document, are built on a
        // thread of their own while the rest is read and built here.
        std::future<json> collectionsBuilt = std::async(std::launch::async, [&] {
            json collections = json::array();
            for (const CollectionRecord& c : collectionRecords) {
                json e = json::object();
                e["id"] = c.id;
                e["name"] = c.name;
                e["parentId"] = c.parentId;
                e["color"] = c.color;
                e["icon"] = c.icon;
                e["isActive"] = c.isActive;
                e["isSmart"] = c.isSmart;
                e["rulesJson"] = c.rules;
                e["isProjectSet"] = c.isProjectSet;
                e["clientName"] = c.clientName;
                e["lastActivatedAt"] = std::max<int64_t>(c.lastActivatedAt, 0);
                e["activationCount"] = std::max<int32_t>(c.activationCount, 0);
                e["fonts"] = references(c.fonts);
                collections.push_back(std::move(e));
            }
            return collections;
        });
        struct TagEntry {
            json members;
            std::vector<std::string> paths;
        };
        std::vector<TagEntry> tags;
        for (const TagRecord& t : m_db.getAllTags()) {
            // System tags are written only when they hold fonts; custom tags are written even when
            // empty.
            const bool system = isSystemTagId(t.id);
            std::vector<std::string> paths = m_db.getTagFontPaths(t.id, system);
            if (system && paths.empty())
                continue;
            json e = json::object();
            e["id"] = t.id;
            e["name"] = t.name;
            e["parentId"] = t.parentId;
            e["color"] = t.color;
            e["icon"] = t.icon;
            e["isSmart"] = t.isSmart;
            e["rulesJson"] = t.rulesJson;
            e["createdAt"] = t.createdAt;
            e["isSystemTag"] = system;
            e["isCustom"] = !system;
            tags.push_back({std::move(e), std::move(paths)});
        }

        const std::vector<std::string> favoriteFonts = m_store.getFavorites();
        json favorites = json::object();
        favorites["families"] = m_store.getFavoriteFamilies();

        // Ordered by key, so the notes of the same data come out in the same order each time, and
        // a key found in both sources gives one entry.
        std::map<std::string, json> noteTable;
        for (const auto& [key, n] : m_db.getAllFontNotes()) {
            json e = json::object();
            e["fontKey"] = n.fontKey;
            e["licenseCategory"] = n.licenseCategory;
            e["customLicense"] = n.customLicense;
            e["licenseUrl"] = n.licenseUrl;
            e["notes"] = n.notes;
            e["updatedAt"] = n.updatedAt;
            noteTable[key] = std::move(e);
        }
        // Runs after the database's notes are in the table, so a licence record replaces the note
        // of its key; the other way round the note would win. Notes for A and B with licence
        // records for B and C give three entries, B from the licence record.
        addLicenceEntries(std::filesystem::path(m_db.dataDirectory()) / "font_licenses.json", context, noteTable);
        json notes = json::array();
        for (auto& [key, e] : noteTable)
            notes.push_back(std::move(e));

        json overrides = json::array();
        for (const ManualStyleOverride& o : m_db.getAllManualStyleOverrides()) {
            json e = json::object();
            e["postscriptName"] = o.postscriptName;
            e["familyName"] = o.familyName;
            e["styleName"] = o.styleName;
            e["classification"] = o.classification;
            e["propWeight"] = o.propWeight;
            e["propWidth"] = o.propWidth;
            e["propXHeight"] = o.propXHeight;
            e["propContrast"] = o.propContrast;
            e["propCase"] = o.propCase;
            e["isMonospace"] = o.isMonospace;
            overrides.push_back(std::move(e));
        }

        const ConfigSettings s = m_store.getSettings();
        json prefs = json::object();
        prefs["appTheme"] = s.appTheme;
        prefs["defaultPreviewText"] = s.defaultPreviewText;
        prefs["defaultPreviewSize"] = s.defaultPreviewSize;
        prefs["fontPreviewRenderMode"] = s.fontPreviewRenderMode;
        prefs["enablePreviewGradient"] = s.enablePreviewGradient;
        prefs["enableCardVirtualization"] = s.enableCardVirtualization;
        prefs["formatAlternativeHandling"] = s.formatAlternativeHandling;
        prefs["autoFlagExactDuplicates"] = s.autoFlagExactDuplicates;
        prefs["alwaysTreatVersionsDistinct"] = s.alwaysTreatVersionsDistinct;
        prefs["autoBackupBeforeRepair"] = s.autoBackupBeforeRepair;
        prefs["autoQuarantineFatal"] = s.autoQuarantineFatal;
        prefs["scanSubfolders"] = s.scanSubfolders;
        prefs["autoSyncAdobe"] = s.autoSyncAdobe;

        // The numbers are those of what is written, not of the whole database: with three system
        // tags, one of them empty, and two custom tags, tagsCount is 4.
        json stats = json::object();
        stats["collectionsCount"] = collectionRecords.size();
        stats["tagsCount"] = tags.size();
        stats["favoritesCount"] = favoriteFonts.size();
        stats["favoriteFamiliesCount"] = favorites["families"].size();
        stats["notesCount"] = notes.size();
        stats["styleOverridesCount"] = overrides.size();
        manifest["stats"] = std::move(stats);

        favorites["fonts"] = references(favoriteFonts);
        json tagList = json::array();
        for (TagEntry& t : tags) {
            t.members["fonts"] = references(t.paths);
            tagList.push_back(std::move(t.members));
        }

        json document = json::object();
        // Waits for the thread and raises here whatever it threw. Nothing may change or move the
        // context before this point.
        document["collections"] = collectionsBuilt.get();
        document["favorites"] = std::move(favorites);
        document["fontNotes"] = std::move(notes);
        document["manifest"] = std::move(manifest);
        document["preferences"] = std::move(prefs);
        document["styleOverrides"] = std::move(overrides);
        document["tags"] = std::move(tagList);
        out = writeBackupJson(document, false);
        // The document and the context move into one object that the caller frees when it likes;
        // the type-erased pointer still runs the right destructor. This has to follow the writing
        // of the text, since the move takes their content away.
        if (leftovers) {
            struct Parts {
                json document;
                ReferenceContext context;
            };
            *leftovers = std::make_shared<Parts>(Parts{std::move(document), std::move(context)});
        }
        return true;
    } catch (const std::exception& e) {
        out.clear();
        error = std::string("Export failed: ") + e.what();
        logError(error);
        return false;
    }
}

bool LibraryBackupManager::exportBackup(const std::string& path, std::string& error, bool compress)
{
    return exportBackupOf(nullptr, path, error, compress);
}

// Packing is finished before the file is opened, so a failed pack leaves an existing file at
// `path` alone.
bool LibraryBackupManager::exportBackupOf(const std::vector<FontIdentity>* identities, const std::string& path,
                                          std::string& error, bool compress, int level)
{
    std::string bytes;
    return packBackupOf(identities, bytes, error, compress, level, nullptr) && writeBackupFile(path, bytes, error);
}

// Without compression the JSON text itself is the result and `level` plays no part. `bytes` is
// emptied first, so earlier content cannot be taken for a result.
bool LibraryBackupManager::packBackupOf(const std::vector<FontIdentity>* identities, std::string& bytes,
                                        std::string& error, bool compress, int level, std::shared_ptr<void>* leftovers)
{
    bytes.clear();
    if (!compress)
        return writeBackupDocument(identities, bytes, error, leftovers);
    std::string text;
    if (!writeBackupDocument(identities, text, error, leftovers))
        return false;
    bytes = packContainer(text, level);
    // By now `leftovers` may already be set, although the call fails.
    if (bytes.size() <= 5) {  // the header alone: nothing was compressed
        error = "Export failed: the backup could not be compressed";
        logError("LibraryBackupManager::exportBackup: " + error);
        return false;
    }
    return true;
}

bool LibraryBackupManager::writeBackupFile(const std::string& path, const std::string& bytes, std::string& error)
{
    // QSaveFile writes to a temporary file and moves it over `path` on commit, so a write that
    // fails part way leaves an earlier backup there intact.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = "Cannot open output file for writing: " + path;
        return false;
    }
    const qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // The order of the two tests matters: a short write must not reach commit, which would put a
    // cut-off file in place.
    if (written != static_cast<qint64>(bytes.size()) || !file.commit()) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        error = "Export failed: " + (reason.empty() ? std::string("the file could not be written") : reason);
        logError("LibraryBackupManager::exportBackup: " + error);
        return false;
    }
    logInfo("LibraryBackupManager::exportBackup: Successfully saved to " + path);
    return true;
}

// With `packed` given, those bytes are written as they are; otherwise a fresh compressed backup is
// made. Returns the full path, or an empty string with `error` set.
std::string LibraryBackupManager::writeSnapshot(const std::string& fileName, std::string& error,
                                                const std::string* packed)
{
    const std::filesystem::path folder = snapshotDirectory();
    std::error_code ec;
    // The result is not looked at: an existing folder is fine, and one that cannot be made shows
    // up as a failed open in writeBackupFile.
    std::filesystem::create_directories(folder, ec);
    const std::string path = (folder / fileName).string();
    if (packed ? !writeBackupFile(path, *packed, error) : !exportBackupOf(nullptr, path, error, true))
        return {};
    return path;
}

std::string LibraryBackupManager::createSafetySnapshot(const std::string& previousEmail)
{
    std::string error;
    return createSafetySnapshot(previousEmail, error);
}

std::string LibraryBackupManager::createSafetySnapshot(const std::string& previousEmail, std::string& error)
{
    std::string tag = accountTag(previousEmail);
    // Keeps the file name complete when no tag can be made from the account: it then starts with
    // "archive_previous_user_unknown_user_", followed by the time.
    if (tag.empty())
        tag = "unknown_user";
    const std::string path = writeSnapshot("archive_previous_user_" + tag + "_" + localStamp() + ".knbackup", error);
    if (path.empty()) {
        logError("LibraryBackupManager::createSafetySnapshot: Failed to create safety snapshot: " + error);
        return {};
    }
    // The account is masked: the log is no place for e-mail addresses.
    logInfo("LibraryBackupManager::createSafetySnapshot: Created safety snapshot for previous user " +
            maskEmail(previousEmail) + " at " + path);
    return path;
}

// Joins the two halves below. Packing has to come before the restore changes anything, or the copy
// would show the new state; the writing can follow later, as it needs only the bytes.
std::string LibraryBackupManager::createPreRestoreSnapshot(std::string& error)
{
    std::string bytes;
    if (!packPreRestoreSnapshot(nullptr, bytes, error, nullptr))
        return {};
    return writePreRestoreSnapshot(bytes, error);
}

bool LibraryBackupManager::packPreRestoreSnapshot(const std::vector<FontIdentity>* identities, std::string& bytes,
                                                  std::string& error, std::shared_ptr<void>* leftovers)
{
    // The user waits for the restore behind this copy, which stays on this
    // machine: it is compressed at level 1 (read back as any container; at
    // level 9 this step took as long as the rest of the restore).
    return packBackupOf(identities, bytes, error, true, kPreRestoreLevel, leftovers);
}

std::string LibraryBackupManager::writePreRestoreSnapshot(const std::string& bytes, std::string& error)
{
    return writeSnapshot("before_restore_" + localStamp() + ".knbackup", error, &bytes);
}

// Empties the library in two stages: custom tags and pending relinks in a single database
// transaction, then the collection store. The store is reached only when the first stage
// succeeded, so a failed delete leaves collections and favourites in place. System tags stay.
bool LibraryBackupManager::clearLibrary()
{
    std::string error;
    const bool cleared = m_db.runInTransaction(
        [&] {
            for (const TagRecord& t : m_db.getAllTags()) {
                if (!isSystemTagId(t.id) && !m_db.deleteTag(t.id))
                    return false;
            }
            return m_db.clearPendingRelinks();
        },
        error);
    if (!cleared) {
        logError("LibraryBackupManager::clearLibrary: the custom tags could not be removed: " + error);
        return false;
    }
    m_store.clearLibrary();
    logInfo("LibraryBackupManager::clearLibrary: Cleared user local library collections, custom tags, and "
            "favorites.");
    return true;
}

// `source` is either the path of a backup file or the backup's content itself. The library is only
// read. On failure the answer is false with `error` set and the summary in its initial state, not
// a half-filled one.
bool LibraryBackupManager::compareWithLibrary(const std::string& source, BackupDiffSummary& summary,
                                              std::string& error, bool followLinks)
{
    summary = BackupDiffSummary{};
    std::string jsonText;
    std::string bytes;
    std::error_code ec;
    // Only a short text without a null byte that names something on disk is taken as a path; a
    // long payload never reaches the file system call. Without `followLinks` the link itself is
    // tested, so a link to nowhere counts as a file here and is left to readBackupFile to judge.
    const bool isFile = source.size() < 4096 && !source.empty() && source.find('\0') == std::string::npos &&
                        (followLinks ? std::filesystem::exists(source, ec)
                                     : std::filesystem::exists(std::filesystem::symlink_status(source, ec)));
    if (isFile) {
        if (readBackupFile(source, bytes, followLinks) != BackupFileStatus::Ok) {
            error = "Corrupted compressed backup container";
            return false;
        }
        if (unpackBackupBytes(bytes, jsonText) == ContainerStatus::Corrupted) {
            error = "Corrupted compressed backup container";
            return false;
        }
    } else if (unpackBackupBytes(source, jsonText) == ContainerStatus::Corrupted) {
        error = "Corrupted compressed payload";
        return false;
    }
    json doc;
    std::string parseError;
    if (!parseBackupJson(jsonText, doc, parseError)) {
        error = "Diff parse error: " + parseError;
        return false;
    }
    try {
        auto textOf = [](const json& o, const char* key) {
            const auto it = o.find(key);
            return it == o.end() ? std::string() : it->get<std::string>();
        };
        // A document that is not an object fails this test and the similar ones below, and so
        // counts as an empty backup: all local names end up as local-only.
        if (doc.is_object()) {
            if (auto m = doc.find("manifest"); m != doc.end() && m->is_object()) {
                const auto dn = m->find("deviceName");
                summary.remoteDevice = dn == m->end() ? "Cloud Workstation" : dn->get<std::string>();
                // The ready-made text is preferred; seconds since the epoch are the fallback, also
                // when createdIso is null, and they are shown in local time.
                if (auto iso = m->find("createdIso"); iso != m->end() && !iso->is_null()) {
                    summary.remoteCreatedAt = iso->get<std::string>();
                } else if (auto at = m->find("createdAt"); at != m->end()) {
                    summary.remoteCreatedAt = QDateTime::fromSecsSinceEpoch(at->get<int64_t>())
                                                  .toLocalTime()
                                                  .toString(QStringLiteral("MMM d, yyyy h:mm ap"))
                                                  .toStdString();
                }
            }
        }
        // Keys are compared, names are reported: local "Logos" and "Web" against remote "logos"
        // and "Print" give "Logos" as common, "Web" as local-only and "Print" as remote-only. A
        // common name keeps the local spelling. The lists follow the order of the hash tables and
        // are not sorted.
        auto split = [](const std::unordered_map<std::string, std::string>& local,
                        const std::unordered_map<std::string, std::string>& remote, std::vector<std::string>& localOnly,
                        std::vector<std::string>& common, std::vector<std::string>& remoteOnly) {
            for (const auto& [key, name] : local)
                (remote.count(key) ? common : localOnly).push_back(name);
            for (const auto& [key, name] : remote) {
                if (!local.count(key))
                    remoteOnly.push_back(name);
            }
        };
        // Lower-cased names are the keys, so names that differ only in ASCII case share one slot,
        // and the counts below are of distinct names: "Web" and "web" make 1.
        std::unordered_map<std::string, std::string> localCollections, remoteCollections;
        for (const CollectionRecord& c : m_store.getCollections())
            localCollections[Text::lowerAscii(c.name)] = c.name;
        if (doc.is_object()) {
            if (auto cs = doc.find("collections"); cs != doc.end() && cs->is_array()) {
                for (const json& c : *cs) {
                    if (!c.is_object())
                        throw json::type_error::create(302, "a collection must be an object", nullptr);
                    const std::string name = textOf(c, "name");
                    if (!name.empty())
                        remoteCollections[Text::lowerAscii(name)] = name;
                }
            }
        }
        summary.localCollectionsCount = static_cast<int32_t>(localCollections.size());
        summary.remoteCollectionsCount = static_cast<int32_t>(remoteCollections.size());
        split(localCollections, remoteCollections, summary.localOnlyCollections, summary.commonCollections,
              summary.remoteOnlyCollections);

        std::unordered_map<std::string, std::string> localTags, remoteTags;
        for (const TagRecord& t : m_db.getAllTags()) {
            if (!isSystemTagId(t.id))
                localTags[Text::lowerAscii(t.name)] = t.name;
        }
        if (doc.is_object()) {
            if (auto ts = doc.find("tags"); ts != doc.end() && ts->is_array()) {
                for (const json& t : *ts) {
                    if (!t.is_object())
                        throw json::type_error::create(302, "a tag must be an object", nullptr);
                    const std::string id = textOf(t, "id");
                    const std::string name = textOf(t, "name");
                    if (!isSystemTagId(id) && !name.empty())
                        remoteTags[Text::lowerAscii(name)] = name;
                }
            }
        }
        summary.localTagsCount = static_cast<int32_t>(localTags.size());
        summary.remoteTagsCount = static_cast<int32_t>(remoteTags.size());
        split(localTags, remoteTags, summary.localOnlyTags, summary.commonTags, summary.remoteOnlyTags);

        summary.localFavoritesCount = static_cast<int32_t>(m_store.getFavorites().size());
        if (doc.is_object()) {
            if (auto f = doc.find("favorites"); f != doc.end() && f->is_object()) {
                // An array of fonts decides even when it is empty; the families are counted only
                // when there is no such array.
                if (auto fonts = f->find("fonts"); fonts != f->end() && fonts->is_array())
                    summary.remoteFavoritesCount = static_cast<int32_t>(fonts->size());
                else if (auto fams = f->find("families"); fams != f->end() && fams->is_array())
                    summary.remoteFavoritesCount = static_cast<int32_t>(fams->size());
            }
        }
    } catch (const std::exception& e) {
        summary = BackupDiffSummary{};
        error = std::string("Diff parse error: ") + e.what();
        return false;
    }
    return true;
}

// Reads each list in full to take its size. Tags include the system ones here, unlike
// localTagsCount in compareWithLibrary.
LibraryCounts LibraryBackupManager::libraryCounts()
{
    LibraryCounts counts;
    counts.collections = static_cast<int>(m_store.getCollections().size());
    counts.tags = static_cast<int>(m_db.getAllTags().size());
    counts.favorites = static_cast<int>(m_store.getFavorites().size());
    counts.notes = static_cast<int>(m_db.getAllFontNotes().size());
    counts.styleOverrides = static_cast<int>(m_db.getAllManualStyleOverrides().size());
    return counts;
}

// Hashes a short text of the library's shape. One collection with three fonts, one custom tag and
// two favourites give "C:c1:Logos:3;T:t1:Print;F:2;". Notes, colours and the fonts' paths have no
// part in it, so changing only those leaves the fingerprint as it was.
std::string LibraryBackupManager::computeLibraryFingerprint()
{
    std::vector<CollectionRecord> collections = m_store.getCollections();
    // Sorting by name makes the result independent of the order the store returns, except among
    // equal names, whose order stable_sort keeps.
    std::stable_sort(collections.begin(), collections.end(),
                     [](const CollectionRecord& a, const CollectionRecord& b) { return a.name < b.name; });
    std::vector<TagRecord> tags = m_db.getAllTags();
    std::stable_sort(tags.begin(), tags.end(), [](const TagRecord& a, const TagRecord& b) { return a.name < b.name; });
    std::string text;
    for (const CollectionRecord& c : collections)
        text += "C:" + c.id + ":" + c.name + ":" + std::to_string(c.fonts.size()) + ";";
    for (const TagRecord& t : tags) {
        if (!isSystemTagId(t.id))
            text += "T:" + t.id + ":" + t.name + ";";
    }
    text += "F:" + std::to_string(m_store.getFavorites().size()) + ";";
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

RestoreReport LibraryBackupManager::lastRestoreReport() const
{
    // Copied under the lock, so the caller's report does not change when another one is stored.
    std::lock_guard lock(m_mutex);
    return m_lastReport;
}

}  // namespace Kernova::Backup
