// LibraryBackupManager: opening a backup, merging it into the library, and
// attaching the fonts a restore left pending.
#include "backup/BackupContainer.h"
#include "backup/BackupJson.h"
#include "backup/BackupRecords.h"
#include "backup/BackupText.h"
#include "backup/FontLookupIndex.h"
#include "backup/GoogleCatalogIndex.h"
#include "backup/LibraryBackupManager.h"
#include "library/organisation/CollectionStore.h"
#include "library/organisation/LicenceDocument.h"
#include "db/FontDatabase.h"
#include "google/GoogleEndpoints.h"
#include "platform/AtomicFile.h"
#include "platform/Logger.h"
#include "platform/StepClock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSaveFile>
#include <QString>

#include <future>
#include <map>
#include <set>
#include <unordered_set>

namespace Kernova::Backup {

using nlohmann::json;

namespace {

// A state file as it was, to be put back byte for byte.
struct FileImage {
    std::filesystem::path path;
    bool existed = false;
    bool usable = false;  // read whole, or known to be missing
    std::string bytes;

    static FileImage take(const std::filesystem::path& path)
    {
        FileImage image;
        image.path = path;
        const Platform::FileContent content = Platform::readRegularFile(path, Platform::kMaxStateFileBytes);
        image.existed = content.status == Platform::ReadStatus::Ok;
        image.usable = image.existed || content.status == Platform::ReadStatus::Missing;
        if (image.existed)
            image.bytes = content.bytes;
        return image;
    }
    void putBack() const
    {
        std::error_code ec;
        if (existed)
            Platform::writeFileAtomically(path, bytes);
        else
            std::filesystem::remove(path, ec);
    }
};

// A tag's smart rules as the backup gives them, kept as written when they
// are a JSON object; any other text restores as no rules, and is logged.
std::string smartRulesOrEmpty(const std::string& rulesJson, const std::string& tagName)
{
    if (rulesJson.empty())
        return {};
    const json rules = json::parse(rulesJson, nullptr, false);
    if (!rules.is_discarded() && rules.is_object())
        return rulesJson;
    logWarn("LibraryBackupManager: the smart rules of the restored tag '" + tagName +
            "' are not a JSON object; the tag is restored without rules.");
    return {};
}

std::string skippedKey(const ReadReference& r)
{
    if (!r.ps.empty())
        return r.ps;
    if (!r.file.empty())
        return r.file;
    return r.fam;
}

// The key a Google reference is stored under. Only an address on the
// configured Google Fonts hosts is kept, since it is later downloaded.
std::string googleKey(const ReadReference& r, const Google::GoogleEndpoints& endpoints)
{
    if (!r.url.empty() && endpoints.isAllowed(QString::fromStdString(r.url)))
        return r.url;
    std::string key = "google:" + r.fam;
    if (!r.style.empty())
        key += " " + r.style;
    return key;
}

// The count key of a note: the family name, or the file name of the key
// without its extension, lower-cased.
std::string noteCountKey(const BackupNote& n)
{
    const std::string source = n.familyName.empty() ? n.fontKey : n.familyName;
    const std::string name = fileNameOf(source);
    if (name.empty())
        return toLowerAscii(source);
    return toLowerAscii(baseNameOf(name));
}

std::string isoNowUtc()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
}

}  // namespace

bool LibraryBackupManager::importBackup(const std::string& path, const RestoreOptions& options, RestoreReport& report,
                                        std::string& error, bool followLinks)
{
    Platform::StepClock clock;
    std::string bytes;
    switch (readBackupFile(path, bytes, followLinks)) {
    case BackupFileStatus::Ok:
        break;
    case BackupFileStatus::TooLarge:
        error = "The backup file is larger than 64 MiB: " + path;
        return false;
    case BackupFileStatus::NotRegular:
        error = "The backup is not a regular file: " + path;
        return false;
    default:
        error = "Cannot open backup file: " + path;
        return false;
    }
    std::string jsonText;
    if (unpackBackupBytes(bytes, jsonText) == ContainerStatus::Corrupted) {
        error = "Corrupted or invalid Kernova backup container.";
        return false;
    }
    bytes = std::string();
    clock.mark("file");
    const bool applied = applyBackupJson(jsonText, options, report, error);
    report.stepTimes = clock.text() + ", " + report.stepTimes;
    return applied;
}

bool LibraryBackupManager::applyBackupJson(const std::string& jsonText, const RestoreOptions& options,
                                           RestoreReport& report, std::string& error)
{
    std::lock_guard restoreLock(m_restoreMutex);
    if (m_releasing.valid())
        m_releasing.wait();
    report = RestoreReport{};
    auto fail = [&](const std::string& text) {
        error = text;
        report.error = text;
        report.success = false;
        logError("LibraryBackupManager::applyBackupJson: " + text);
        return false;
    };

    Platform::StepClock clock;
    // A document over the limits is refused before the catalogue is read.
    std::string detail;
    if (!checkBackupJsonLimits(jsonText, detail))
        return fail("Restore payload parse error: " + detail);
    clock.mark("limits");

    // The catalogue is read and its lookup tables are built while the
    // document is read: neither changes anything. One read of the catalogue
    // serves the tables and the pre-restore snapshot.
    std::vector<FontIdentity> identities;
    std::promise<bool> readPromise;
    std::future<bool> catalogue = readPromise.get_future();
    const std::vector<std::string> roots = m_store.getWatchedFolders();
    std::future<FontLookupIndex> tables = std::async(std::launch::async, [&] {
        bool read = false;
        try {
            read = m_db.getFontIdentities(identities);
        } catch (...) {
            readPromise.set_exception(std::current_exception());
            throw;
        }
        readPromise.set_value(read);
        return buildFontLookupIndex(identities, roots);
    });

    // 1. The whole document, read and type-checked before anything changes.
    json doc;
    if (!parseBackupJson(jsonText, doc, detail, true))
        return fail("Restore payload parse error: " + detail);
    loadGoogleCatalogIndex();
    BackupRecords records;
    if (!readBackupRecords(doc, &m_google, records, detail))
        return fail("Restore payload parse error: " + detail);
    doc = nullptr;
    clock.mark("read");

    // 2. The library as it is now, kept where the user can find it; written
    // while the lookup tables are finished.
    const bool catalogueRead = catalogue.get();
    std::string snapshotError;
    std::future<std::string> snapshot = std::async(std::launch::async, [&] {
        // Without a catalogue the snapshot reads it itself (and fails alike).
        return createPreRestoreSnapshot(snapshotError, catalogueRead ? &identities : nullptr);
    });
    // 3. The lookup tables over this machine's catalogue.
    FontLookupIndex index = tables.get();
    report.snapshotPath = snapshot.get();
    identities = {};
    if (report.snapshotPath.empty())
        return fail("The library could not be saved before restoring, so nothing was changed: " + snapshotError);
    if (!catalogueRead)
        return fail("The font catalogue could not be read, so nothing was changed.");
    clock.mark("snapshot and lookup tables");
    const Google::GoogleEndpoints endpoints = Google::GoogleEndpoints::current();

    // The two state files, to be put back if anything fails.
    m_store.flush();
    if (!std::filesystem::exists(m_store.configPath()) && !m_store.save())
        logWarn("LibraryBackupManager: the organisation file could not be written before the restore; a failed "
                "restore cannot put it back.");
    const FileImage configImage = FileImage::take(m_store.configPath());
    const std::filesystem::path licencePath = std::filesystem::path(m_db.dataDirectory()) / "font_licenses.json";
    const FileImage licenceImage = FileImage::take(licencePath);
    if (!configImage.usable || !licenceImage.usable)
        return fail("The library's state files could not be read, so nothing was changed.");
    auto putBackFiles = [&] {
        m_store.flush();
        configImage.putBack();
        if (!m_store.load())
            logError("LibraryBackupManager: the organisation file put back after a failed restore does not read.");
        licenceImage.putBack();
    };

    std::map<std::string, SkippedFontRecord> skipped;
    std::set<std::string> connected;
    std::vector<PendingRelink> relinks;
    // Places one reference: its key or local path, or empty when skipped.
    auto place = [&](const ReadReference& r, const char* targetType, const std::string& targetId,
                     const std::function<void(SkippedFontRecord&)>& mark) -> std::string {
        std::string key;
        if (r.isGoogle) {
            key = googleKey(r, endpoints);
        } else {
            key = resolveFontReference(index, {r.ps, r.fam, r.style, r.file, r.rel, r.cloudRel, r.path});
        }
        if (!key.empty()) {
            ++report.totalMapped;
            connected.insert(key);
            return key;
        }
        ++report.skippedCount;
        SkippedFontRecord& rec = skipped[skippedKey(r)];
        rec.postscriptName = r.ps;
        rec.familyName = r.fam.empty() ? r.ps : r.fam;
        rec.styleName = r.style;
        mark(rec);
        PendingRelink relink;
        relink.postscriptName = r.ps;
        relink.familyName = r.fam;
        relink.styleName = r.style;
        relink.targetType = targetType;
        relink.targetId = targetId;
        relinks.push_back(std::move(relink));
        return {};
    };

    std::string dbError;
    bool storeTouched = false;
    clock.mark("state files");
    const bool applied = m_db.runInTransaction(
        [&]() -> bool {
            // Relinks of earlier restores do not survive a new one.
            if (!m_db.clearPendingRelinks())
                return false;
            if (options.clearLibraryFirst) {
                for (const TagRecord& t : m_db.getAllTags()) {
                    if (!isSystemTagId(t.id) && !m_db.deleteTag(t.id))
                        return false;
                }
                storeTouched = true;
                m_store.clearLibrary();
            }

            if (options.restoreCollections && records.hasCollections) {
                // The collections are merged in one pass of the store, their
                // fonts looked up, then added in one more pass.
                std::vector<CollectionMerge> merges;
                merges.reserve(records.collections.size());
                for (const BackupCollection& c : records.collections)
                    merges.push_back({c.id, c.name, c.icon, c.color, c.parentId, c.clientName, c.isProjectSet});
                storeTouched = storeTouched || !merges.empty();
                const std::vector<std::string> ids = m_store.mergeCollections(merges);
                std::vector<std::pair<std::string, std::vector<std::string>>> additions;
                additions.reserve(records.collections.size());
                for (std::size_t i = 0; i < records.collections.size(); ++i) {
                    const BackupCollection& c = records.collections[i];
                    const std::string id = ids[i].empty() ? c.id : ids[i];
                    ++report.collectionsRestored;
                    int32_t placed = 0;
                    std::vector<std::string> keys;
                    for (const ReadReference& r : c.fonts) {
                        std::string key =
                            place(r, "collection", id, [&](SkippedFontRecord& rec) { rec.collection = c.name; });
                        if (!key.empty()) {
                            keys.push_back(std::move(key));
                            ++placed;
                        }
                    }
                    // Already members count as placed: the collection holds them either way.
                    if (!keys.empty())
                        additions.emplace_back(id, std::move(keys));
                    report.collectionFontsSynced += placed;
                    report.syncedCollections.push_back({id, c.name, placed});
                }
                (void)m_store.addFontsToCollections(additions);
            }

            if (options.restoreTags && records.hasTags) {
                for (const BackupTag& t : records.tags) {
                    if (t.id.empty())
                        continue;
                    TagRecord tag;
                    tag.id = t.id;
                    tag.name = t.name;
                    tag.parentId = t.parentId;
                    tag.color = t.color;
                    tag.icon = t.icon;
                    tag.isSmart = t.isSmart;
                    tag.rulesJson = smartRulesOrEmpty(t.rulesJson, t.name);
                    tag.createdAt = t.createdAt;
                    if (!m_db.saveTag(tag))
                        return false;
                    ++report.tagsRestored;
                    std::vector<std::string> keys;
                    for (const ReadReference& r : t.fonts) {
                        std::string key =
                            place(r, "tag", t.id, [&](SkippedFontRecord& rec) { rec.tags.push_back(t.name); });
                        if (!key.empty())
                            keys.push_back(std::move(key));
                    }
                    if (!keys.empty() && !m_db.batchAssignFontTags(t.id, keys, false, true))
                        return false;
                    const auto count = static_cast<int32_t>(keys.size());
                    report.tagFontsSynced += count;
                    report.syncedTags.push_back({t.id, t.name, count, t.isCustom});
                }
            }

            if (options.restoreFavorites && records.hasFavorites) {
                std::vector<std::string> keys;
                for (const ReadReference& r : records.favoriteFonts) {
                    std::string key = place(r, "favorite", "", [](SkippedFontRecord& rec) { rec.wasFavorite = true; });
                    if (!key.empty()) {
                        keys.push_back(std::move(key));
                        ++report.favoritesRestored;
                    }
                }
                if (!keys.empty()) {
                    storeTouched = true;
                    m_store.setFavorites(keys, true);
                }
                for (const std::string& family : records.favoriteFamilies) {
                    storeTouched = true;
                    m_store.addFavoriteFamily(family);
                    ++report.favoriteFamiliesRestored;
                }
            }

            if (!relinks.empty() && !m_db.savePendingRelinksBatch(relinks))
                return false;
            for (auto& [key, rec] : skipped) {
                report.skippedItems.push_back(rec);
                if (rec.wasFavorite)
                    ++report.favoritesAwaitingFiles;
            }
            report.fontsConnected = static_cast<int32_t>(connected.size());
            report.fontsMissing = static_cast<int32_t>(report.skippedItems.size());

            if (options.restoreNotes && records.hasNotes) {
                // A file that cannot be understood counts as empty (it is
                // kept aside by the document).
                LicenceDocument licences(licencePath);
                licences.load();
                std::set<std::string> noteKeys, licenceKeys;
                for (const BackupNote& n : records.notes) {
                    if (n.fontKey.empty())
                        continue;
                    const std::string found =
                        resolveFontReference(index, {n.postscriptName, n.familyName, "", n.fileName, "", "", n.fontKey});
                    FontNote note;
                    note.fontKey = found.empty() ? n.fontKey : found;
                    note.licenseCategory = n.licenseCategory;
                    note.customLicense = n.customLicense;
                    note.licenseUrl = n.licenseUrl;
                    note.notes = n.notes;
                    note.updatedAt = n.updatedAt;
                    if (!m_db.setFontNote(note))
                        return false;
                    if (!n.familyName.empty() && n.familyName != note.fontKey) {
                        note.fontKey = n.familyName;
                        if (!m_db.setFontNote(note))
                            return false;
                    }
                    QJsonObject record;
                    record.insert(QStringLiteral("tier"), QString::fromStdString(n.tier.empty() ? n.customLicense : n.tier));
                    record.insert(QStringLiteral("customBadge"), QString::fromStdString(n.customBadge));
                    record.insert(QStringLiteral("vendor"), QString::fromStdString(n.vendor));
                    record.insert(QStringLiteral("invoiceNo"), QString::fromStdString(n.invoiceNo));
                    record.insert(QStringLiteral("licenseUrl"), QString::fromStdString(n.licenseUrl));
                    record.insert(QStringLiteral("clientName"), QString::fromStdString(n.clientName));
                    record.insert(QStringLiteral("notes"), QString::fromStdString(n.notes));
                    record.insert(QStringLiteral("updatedAt"), static_cast<double>(n.updatedAt));
                    for (const std::string& key : {n.fontKey, found, n.familyName, n.postscriptName}) {
                        if (!key.empty())
                            licences.put(QString::fromStdString(key), QString(), record);
                    }
                    const std::string countKey = noteCountKey(n);
                    if (!n.notes.empty())
                        noteKeys.insert(countKey);
                    if (!n.tier.empty() || !n.customLicense.empty() || !n.customBadge.empty() || !n.vendor.empty() ||
                        !n.invoiceNo.empty() || !n.licenseUrl.empty() ||
                        (!n.licenseCategory.empty() && n.licenseCategory != "unknown"))
                        licenceKeys.insert(countKey);
                }
                if (!licences.save()) {
                    dbError = "the licence file could not be written";
                    return false;
                }
                report.notesRestored = static_cast<int32_t>(noteKeys.size());
                report.licensesRestored = static_cast<int32_t>(licenceKeys.size());
            }

            if (options.restoreStyleOverrides && records.hasStyleOverrides) {
                for (const BackupStyleOverride& s : records.styleOverrides) {
                    ManualStyleOverride o;
                    o.postscriptName = s.postscriptName;
                    o.familyName = s.familyName;
                    o.styleName = s.styleName;
                    o.classification = s.classification;
                    o.propWeight = s.propWeight;
                    o.propWidth = s.propWidth;
                    o.propXHeight = s.propXHeight;
                    o.propContrast = s.propContrast;
                    o.propCase = s.propCase;
                    o.isMonospace = s.isMonospace;
                    // False also when no font matches: not counted, not a fault.
                    if (m_db.applyManualStyleOverride(o))
                        ++report.styleOverridesRestored;
                }
            }

            if (options.restorePreferences && records.hasPreferences) {
                const BackupPreferenceValues& p = records.preferences;
                ConfigSettings s = m_store.getSettings();
                s.appTheme = p.appTheme.value_or(s.appTheme);
                s.defaultPreviewText = p.defaultPreviewText.value_or(s.defaultPreviewText);
                s.defaultPreviewSize = p.defaultPreviewSize.value_or(s.defaultPreviewSize);
                s.fontPreviewRenderMode = p.fontPreviewRenderMode.value_or(s.fontPreviewRenderMode);
                s.enablePreviewGradient = p.enablePreviewGradient.value_or(s.enablePreviewGradient);
                s.enableCardVirtualization = p.enableCardVirtualization.value_or(s.enableCardVirtualization);
                s.formatAlternativeHandling = p.formatAlternativeHandling.value_or(s.formatAlternativeHandling);
                s.autoFlagExactDuplicates = p.autoFlagExactDuplicates.value_or(s.autoFlagExactDuplicates);
                s.alwaysTreatVersionsDistinct = p.alwaysTreatVersionsDistinct.value_or(s.alwaysTreatVersionsDistinct);
                s.autoBackupBeforeRepair = p.autoBackupBeforeRepair.value_or(s.autoBackupBeforeRepair);
                s.autoQuarantineFatal = p.autoQuarantineFatal.value_or(s.autoQuarantineFatal);
                s.scanSubfolders = p.scanSubfolders.value_or(s.scanSubfolders);
                s.autoSyncAdobe = p.autoSyncAdobe.value_or(s.autoSyncAdobe);
                storeTouched = true;
                m_store.setSettings(s);
            }
            return true;
        },
        dbError);
    if (!applied) {
        putBackFiles();
        return fail("The restore could not be applied and the library was left as it was: " + dbError);
    }
    clock.mark("apply");
    if (storeTouched)
        m_store.flush();
    clock.mark("organisation file");

    // The skipped-fonts report.
    if (report.skippedCount > 0) {
        json file = json::object();
        file["timestamp"] = isoNowUtc();
        file["totalFontsMapped"] = report.totalMapped;
        file["skippedCount"] = report.skippedCount;
        json list = json::array();
        for (const SkippedFontRecord& r : report.skippedItems) {
            json e = json::object();
            e["postscriptName"] = r.postscriptName;
            e["familyName"] = r.familyName;
            e["styleName"] = r.styleName;
            e["originalCollection"] = r.collection;
            e["targetTags"] = r.tags;
            e["wasFavorite"] = r.wasFavorite;
            list.push_back(std::move(e));
        }
        file["skippedFonts"] = std::move(list);
        const std::string folder = m_store.getReportsDirectory();
        const std::string name =
            "skipped_sync_" + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")).toStdString() +
            ".json";
        const std::string path = folder + "/" + name;
        try {
            const std::string bytes = file.dump(2, ' ', false, json::error_handler_t::replace);
            if (Platform::writeFileAtomically(path, bytes))
                report.reportFilePath = path;
        } catch (const std::exception& e) {
            logWarn(std::string("LibraryBackupManager::applyBackupJson: the skipped-fonts report was not written: ") +
                    e.what());
        }
    }

    report.success = true;
    clock.mark("report");
    // Hundreds of thousands of strings are freed after the restore has
    // answered, not before.
    struct Held {
        FontLookupIndex index;
        BackupRecords records;
        std::set<std::string> connected;
        std::map<std::string, SkippedFontRecord> skipped;
        std::vector<PendingRelink> relinks;
    };
    auto held = std::make_unique<Held>(
        Held{std::move(index), std::move(records), std::move(connected), std::move(skipped), std::move(relinks)});
    m_releasing = std::async(std::launch::async, [held = std::move(held)]() mutable { held.reset(); });
    clock.mark("release");
    report.stepTimes = clock.text();
    {
        std::lock_guard lock(m_mutex);
        m_lastReport = report;
    }
    logInfo("LibraryBackupManager::applyBackupJson: restored " + std::to_string(report.totalMapped) + " fonts, " +
            std::to_string(report.skippedCount) + " missing (" + clock.text() + ")");
    return true;
}

int LibraryBackupManager::relinkPendingFonts(const std::string& sourceLabel)
{
    const std::vector<PendingRelink> relinks = m_db.getAllPendingRelinks();
    if (relinks.empty())
        return 0;
    std::vector<std::string> names;
    names.reserve(relinks.size());
    for (const PendingRelink& r : relinks)
        names.push_back(r.postscriptName);
    const auto psToPath = m_db.getPathsForPostscriptNames(names);
    // Grouped by target, so each collection, tag and the favourites change
    // once and the relinks placed leave the list in one transaction.
    std::map<std::string, std::vector<std::size_t>> byCollection, byTag;
    std::vector<std::size_t> favourites;
    std::vector<std::string> paths(relinks.size());
    std::unordered_set<std::string> stillPending;
    for (std::size_t i = 0; i < relinks.size(); ++i) {
        const PendingRelink& r = relinks[i];
        const auto it = psToPath.find(r.postscriptName);
        if (it == psToPath.end() || it->second.empty()) {
            stillPending.insert(r.postscriptName);
            continue;
        }
        paths[i] = it->second;
        if (r.targetType == "collection")
            byCollection[r.targetId].push_back(i);
        else if (r.targetType == "tag")
            byTag[r.targetId].push_back(i);
        else if (r.targetType == "favorite")
            favourites.push_back(i);
    }
    const auto pathsOf = [&paths](const std::vector<std::size_t>& indices) {
        std::vector<std::string> out;
        out.reserve(indices.size());
        for (std::size_t i : indices)
            out.push_back(paths[i]);
        return out;
    };
    std::vector<std::size_t> placed;
    for (const auto& [id, indices] : byCollection) {
        (void)m_store.addFontsToCollection(id, pathsOf(indices));
        placed.insert(placed.end(), indices.begin(), indices.end());
    }
    for (const auto& [id, indices] : byTag) {
        if (!m_db.batchAssignFontTags(id, pathsOf(indices), false, true)) {
            // Logged by the library; these relinks stay pending for the next try.
            for (std::size_t i : indices)
                stillPending.insert(relinks[i].postscriptName);
            continue;
        }
        placed.insert(placed.end(), indices.begin(), indices.end());
    }
    if (!favourites.empty()) {
        m_store.setFavorites(pathsOf(favourites), true);
        placed.insert(placed.end(), favourites.begin(), favourites.end());
    }
    std::string error;
    const bool removed = m_db.runInTransaction(
        [&] {
            for (std::size_t i : placed) {
                const PendingRelink& r = relinks[i];
                if (!m_db.removePendingRelink(r.postscriptName, r.targetType, r.targetId))
                    return false;
            }
            return true;
        },
        error);
    if (!removed)
        logWarn("LibraryBackupManager: relinked fonts stay listed as pending: " + error);
    std::vector<PendingRelink> placedRelinks;
    placedRelinks.reserve(placed.size());
    for (std::size_t i : placed)
        placedRelinks.push_back(relinks[i]);
    const int count = static_cast<int>(placed.size());
    logInfo("LibraryBackupManager::relinkPendingFonts: Relinked " + std::to_string(count) + " fonts from " +
            sourceLabel);
    if (count > 0)
        noteRelinksInReport(placedRelinks, stillPending);
    return count;
}

// The last restore's report follows the relinks: their references count as
// placed (in their collection's and tag's figures too), and a font none of
// whose references still waits is connected.
void LibraryBackupManager::noteRelinksInReport(const std::vector<PendingRelink>& placed,
                                               const std::unordered_set<std::string>& stillPending)
{
    std::lock_guard lock(m_mutex);
    RestoreReport& r = m_lastReport;
    if (!r.success)
        return;
    std::unordered_set<std::string> relinked;
    for (const PendingRelink& p : placed) {
        relinked.insert(p.postscriptName);
        ++r.totalMapped;
        r.skippedCount = std::max(0, r.skippedCount - 1);
        if (p.targetType == "collection") {
            ++r.collectionFontsSynced;
            for (SyncedCollectionSummary& c : r.syncedCollections)
                if (c.id == p.targetId)
                    ++c.fontCount;
        } else if (p.targetType == "tag") {
            ++r.tagFontsSynced;
            for (SyncedTagSummary& t : r.syncedTags)
                if (t.id == p.targetId)
                    ++t.fontCount;
        }
    }
    std::erase_if(r.skippedItems, [&](const SkippedFontRecord& item) {
        if (item.postscriptName.empty() || !relinked.contains(item.postscriptName) ||
            stillPending.contains(item.postscriptName))
            return false;
        ++r.fontsConnected;
        --r.fontsMissing;
        if (item.wasFavorite) {
            --r.favoritesAwaitingFiles;
            ++r.favoritesRestored;
        }
        return true;
    });
}

void LibraryBackupManager::watchFolder(const std::string& folder)
{
    m_store.addWatchedFolder(folder);
}

void LibraryBackupManager::clearPendingRelinks()
{
    if (!m_db.clearPendingRelinks())
        logError("LibraryBackupManager::clearPendingRelinks: the pending relinks could not be cleared.");
}

int LibraryBackupManager::pendingRelinkCount()
{
    return std::max(0, m_db.getPendingRelinkCount());
}

}  // namespace Kernova::Backup
