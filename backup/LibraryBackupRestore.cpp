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
#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/Logger.h"
#include "platform/StepClock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <memory>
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
        return Text::lowerAscii(source);
    return Text::lowerAscii(baseNameOf(name));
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

namespace {

// What a restore holds from reading the document until it has answered: the
// document's records, this machine's catalogue and the lookup tables over it,
// and what placing the references found. Freed on a thread of its own.
struct RestoreHoldings {
    std::vector<FontIdentity> identities;  // read by the catalogue thread
    FontLookupIndex index;
    BackupRecords records;
    // The library path of each local reference and note, in the order the
    // parts are applied (empty: no font found).
    std::vector<std::pair<const void*, std::string>> resolved;
    std::size_t nextResolved = 0;
    std::unordered_set<std::string> connected;
    std::map<std::string, SkippedFontRecord> skipped;
    std::vector<PendingRelink> relinks;
};

// One restore, stage by stage. A stage that fails has filled the report
// through fail() and returns false; nothing in the library changes before
// applyInOneTransaction(), and a failure there puts everything back.
class RestoreRun {
public:
    // The pre-restore snapshot in two halves: its bytes, over the catalogue
    // read here or over a read of its own when given none; then its file,
    // whose path it gives (empty with `error` on failure).
    struct SnapshotSteps {
        std::function<bool(const std::vector<FontIdentity>* identities, std::string& bytes, std::string& error,
                           std::shared_ptr<void>* leftovers)>
            pack;
        std::function<std::string(const std::string& bytes, std::string& error)> write;
    };

    RestoreRun(FontDatabase& db, CollectionStore& store, const RestoreOptions& options, RestoreReport& report)
        : m_db(db), m_store(store), m_options(options), m_report(report),
          m_held(std::make_unique<RestoreHoldings>())
    {
    }
    RestoreRun(const RestoreRun&) = delete;
    RestoreRun& operator=(const RestoreRun&) = delete;

    const std::string& error() const { return m_error; }

    // A document over the limits is refused before the catalogue is read.
    bool checkLimits(const std::string& jsonText)
    {
        std::string detail;
        if (!checkBackupJsonLimits(jsonText, detail))
            return fail("Restore payload parse error: " + detail);
        m_clock.mark("limits");
        return true;
    }

    // While the document is read, a thread reads the catalogue once and
    // builds the snapshot's bytes over it; neither changes anything, and
    // nothing is written before the document has been read whole.
    void startReadingCatalogue(SnapshotSteps steps)
    {
        m_snapshotSteps = std::move(steps);
        m_roots = m_store.getWatchedFolders();
        m_catalogueRead = m_readPromise.get_future();
        m_snapshot = m_snapshotPromise.get_future();
        m_catalogueThread = std::async(std::launch::async, [this] {
            bool read = false;
            try {
                read = m_db.getFontIdentities(m_held->identities);
            } catch (...) {
                m_readPromise.set_exception(std::current_exception());
                throw;
            }
            m_readPromise.set_value(read);
            PackedSnapshot out;
            std::shared_ptr<void> leftovers;
            try {
                // Without a catalogue the snapshot reads it itself (and fails alike).
                out.packed =
                    m_snapshotSteps.pack(read ? &m_held->identities : nullptr, out.bytes, out.error, &leftovers);
            } catch (...) {
                m_snapshotPromise.set_exception(std::current_exception());
                throw;
            }
            // The restore goes on while the document the bytes came from is freed.
            m_snapshotPromise.set_value(std::move(out));
            leftovers.reset();
        });
    }

    // The whole document, read and type-checked before anything changes.
    bool readDocument(const std::string& jsonText, GoogleCatalogIndex& google)
    {
        std::string detail;
        json doc;
        if (!parseBackupJson(jsonText, doc, detail, true))
            return fail("Restore payload parse error: " + detail);
        google.ensureLoaded();
        if (!readBackupRecords(doc, &google, m_held->records, detail))
            return fail("Restore payload parse error: " + detail);
        doc = nullptr;
        m_clock.mark("read");
        return true;
    }

    // While the snapshot is still being built: the lookup tables over the
    // catalogue, and the font each reference of the parts to apply names.
    // Only reads.
    void resolveReferences()
    {
        m_catalogueReadOk = m_catalogueRead.get();
        m_endpoints = Google::GoogleEndpoints::current();
        if (!m_catalogueReadOk)
            return;  // said once the snapshot has been tried
        m_held->index = buildFontLookupIndex(m_held->identities, m_roots);
        const BackupRecords& records = m_held->records;
        const auto resolve = [this](const ReadReference& r) {
            if (!r.isGoogle)
                m_held->resolved.emplace_back(&r, resolveFontReference(m_held->index, cluesOf(r)));
        };
        if (m_options.restoreCollections && records.hasCollections) {
            for (const BackupCollection& c : records.collections)
                std::for_each(c.fonts.begin(), c.fonts.end(), resolve);
        }
        if (m_options.restoreTags && records.hasTags) {
            for (const BackupTag& t : records.tags) {
                if (!t.id.empty())
                    std::for_each(t.fonts.begin(), t.fonts.end(), resolve);
            }
        }
        if (m_options.restoreFavorites && records.hasFavorites)
            std::for_each(records.favoriteFonts.begin(), records.favoriteFonts.end(), resolve);
        if (m_options.restoreNotes && records.hasNotes) {
            for (const BackupNote& n : records.notes) {
                if (!n.fontKey.empty())
                    m_held->resolved.emplace_back(&n, resolveFontReference(m_held->index, cluesOf(n)));
            }
        }
        m_clock.mark("lookup");
    }

    // The library as it is now, kept where the user can find it.
    bool saveLibrary()
    {
        PackedSnapshot snapshot = m_snapshot.get();
        if (snapshot.packed)
            m_report.snapshotPath = m_snapshotSteps.write(snapshot.bytes, snapshot.error);
        if (m_report.snapshotPath.empty())
            return fail("The library could not be saved before restoring, so nothing was changed: " + snapshot.error);
        if (!m_catalogueReadOk)
            return fail("The font catalogue could not be read, so nothing was changed.");
        m_clock.mark("snapshot");
        return true;
    }

    // The two state files, to be put back if anything fails.
    bool keepStateFiles()
    {
        m_store.flush();
        if (!std::filesystem::exists(m_store.configPath()) && !m_store.save())
            logWarn("LibraryBackupManager: the organisation file could not be written before the restore; a failed "
                    "restore cannot put it back.");
        m_configImage = FileImage::take(m_store.configPath());
        m_licencePath = std::filesystem::path(m_db.dataDirectory()) / "font_licenses.json";
        m_licenceImage = FileImage::take(m_licencePath);
        if (!m_configImage.usable || !m_licenceImage.usable)
            return fail("The library's state files could not be read, so nothing was changed.");
        m_clock.mark("state files");
        return true;
    }

    // The database part in one transaction, the organisation store and the
    // licence file beside it; all three as they were when it fails.
    bool applyInOneTransaction()
    {
        const bool applied = m_db.runInTransaction([this] { return applyEachPart(); }, m_dbError);
        if (!applied) {
            putBackStateFiles();
            return fail("The restore could not be applied and the library was left as it was: " + m_dbError);
        }
        m_clock.mark("apply");
        if (m_storeTouched)
            m_store.flush();
        m_clock.mark("organisation file");
        return true;
    }

    void writeSkippedFontsReport()
    {
        if (m_report.skippedCount > 0) {
            json file = json::object();
            file["timestamp"] = isoNowUtc();
            file["totalFontsMapped"] = m_report.totalMapped;
            file["skippedCount"] = m_report.skippedCount;
            json list = json::array();
            for (const SkippedFontRecord& r : m_report.skippedItems) {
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
                "skipped_sync_" +
                QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")).toStdString() + ".json";
            const std::string path = folder + "/" + name;
            try {
                const std::string bytes = file.dump(2, ' ', false, json::error_handler_t::replace);
                if (Platform::writeFileAtomically(path, bytes))
                    m_report.reportFilePath = path;
            } catch (const std::exception& e) {
                logWarn(std::string("LibraryBackupManager::applyBackupJson: the skipped-fonts report was not "
                                    "written: ") +
                        e.what());
            }
        }
        m_report.success = true;
        m_clock.mark("report");
    }

    // Hundreds of thousands of strings are freed after the restore has
    // answered, not before.
    void releaseOnThread(std::future<void>& releasing)
    {
        releasing = std::async(std::launch::async, [held = std::move(m_held)]() mutable { held.reset(); });
        m_clock.mark("release");
        m_report.stepTimes = m_clock.text();
    }

    const std::string& stepTimes() const { return m_clock.text(); }

private:
    bool fail(const std::string& text)
    {
        m_error = text;
        m_report.error = text;
        m_report.success = false;
        logError("LibraryBackupManager::applyBackupJson: " + text);
        return false;
    }

    void putBackStateFiles()
    {
        m_store.flush();
        m_configImage.putBack();
        if (!m_store.load())
            logError("LibraryBackupManager: the organisation file put back after a failed restore does not read.");
        m_licenceImage.putBack();
    }

    // Inside the transaction: false rolls the database back.
    bool applyEachPart()
    {
        // Relinks of earlier restores do not survive a new one.
        if (!m_db.clearPendingRelinks())
            return false;
        if (m_options.clearLibraryFirst && !clearLibrary())
            return false;
        const BackupRecords& records = m_held->records;
        if (m_options.restoreCollections && records.hasCollections)
            restoreCollections();
        if (m_options.restoreTags && records.hasTags && !restoreTags())
            return false;
        if (m_options.restoreFavorites && records.hasFavorites)
            restoreFavourites();
        if (!keepPendingRelinks())
            return false;
        if (m_options.restoreNotes && records.hasNotes && !restoreNotesAndLicences())
            return false;
        if (m_options.restoreStyleOverrides && records.hasStyleOverrides)
            restoreStyleOverrides();
        if (m_options.restorePreferences && records.hasPreferences)
            restorePreferences();
        return true;
    }

    // Places one reference: its key or local path, or empty when skipped.
    std::string place(const ReadReference& r, const char* targetType, const std::string& targetId,
                      const std::function<void(SkippedFontRecord&)>& mark)
    {
        std::string key;
        if (r.isGoogle) {
            key = googleKey(r, m_endpoints);
        } else {
            key = resolvedPath(r);
        }
        if (!key.empty()) {
            ++m_report.totalMapped;
            m_held->connected.insert(key);
            return key;
        }
        ++m_report.skippedCount;
        SkippedFontRecord& rec = m_held->skipped[skippedKey(r)];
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
        m_held->relinks.push_back(std::move(relink));
        return {};
    }

    bool clearLibrary()
    {
        for (const TagRecord& t : m_db.getAllTags()) {
            if (!isSystemTagId(t.id) && !m_db.deleteTag(t.id))
                return false;
        }
        m_storeTouched = true;
        m_store.clearLibrary();
        return true;
    }

    // The collections are merged in one pass of the store, their fonts
    // looked up, then added in one more pass.
    void restoreCollections()
    {
        const std::vector<BackupCollection>& collections = m_held->records.collections;
        std::vector<CollectionMerge> merges;
        merges.reserve(collections.size());
        for (const BackupCollection& c : collections)
            merges.push_back({c.id, c.name, c.icon, c.color, c.parentId, c.clientName, c.isProjectSet});
        m_storeTouched = m_storeTouched || !merges.empty();
        const std::vector<std::string> ids = m_store.mergeCollections(merges);
        std::vector<std::pair<std::string, std::vector<std::string>>> additions;
        additions.reserve(collections.size());
        for (std::size_t i = 0; i < collections.size(); ++i) {
            const BackupCollection& c = collections[i];
            const std::string id = ids[i].empty() ? c.id : ids[i];
            ++m_report.collectionsRestored;
            int32_t placed = 0;
            std::vector<std::string> keys;
            for (const ReadReference& r : c.fonts) {
                std::string key = place(r, "collection", id, [&](SkippedFontRecord& rec) { rec.collection = c.name; });
                if (!key.empty()) {
                    keys.push_back(std::move(key));
                    ++placed;
                }
            }
            // Already members count as placed: the collection holds them either way.
            if (!keys.empty())
                additions.emplace_back(id, std::move(keys));
            m_report.collectionFontsSynced += placed;
            m_report.syncedCollections.push_back({id, c.name, placed});
        }
        (void)m_store.addFontsToCollections(additions);
    }

    bool restoreTags()
    {
        for (const BackupTag& t : m_held->records.tags) {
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
            ++m_report.tagsRestored;
            std::vector<std::string> keys;
            for (const ReadReference& r : t.fonts) {
                std::string key = place(r, "tag", t.id, [&](SkippedFontRecord& rec) { rec.tags.push_back(t.name); });
                if (!key.empty())
                    keys.push_back(std::move(key));
            }
            if (!keys.empty() && !m_db.batchAssignFontTags(t.id, keys, false, true))
                return false;
            const auto count = static_cast<int32_t>(keys.size());
            m_report.tagFontsSynced += count;
            m_report.syncedTags.push_back({t.id, t.name, count, t.isCustom});
        }
        return true;
    }

    void restoreFavourites()
    {
        const BackupRecords& records = m_held->records;
        std::vector<std::string> keys;
        for (const ReadReference& r : records.favoriteFonts) {
            std::string key = place(r, "favorite", "", [](SkippedFontRecord& rec) { rec.wasFavorite = true; });
            if (!key.empty()) {
                keys.push_back(std::move(key));
                ++m_report.favoritesRestored;
            }
        }
        if (!keys.empty()) {
            m_storeTouched = true;
            m_store.setFavorites(keys, true);
        }
        for (const std::string& family : records.favoriteFamilies) {
            m_storeTouched = true;
            m_store.addFavoriteFamily(family);
            ++m_report.favoriteFamiliesRestored;
        }
    }

    // The references no font matched wait for their fonts; the report
    // lists them.
    bool keepPendingRelinks()
    {
        if (!m_held->relinks.empty() && !m_db.savePendingRelinksBatch(m_held->relinks))
            return false;
        for (auto& [key, rec] : m_held->skipped) {
            m_report.skippedItems.push_back(rec);
            if (rec.wasFavorite)
                ++m_report.favoritesAwaitingFiles;
        }
        m_report.fontsConnected = static_cast<int32_t>(m_held->connected.size());
        m_report.fontsMissing = static_cast<int32_t>(m_report.skippedItems.size());
        return true;
    }

    bool restoreNotesAndLicences()
    {
        // A file that cannot be understood counts as empty (it is kept aside
        // by the document).
        LicenceDocument licences(m_licencePath);
        licences.load();
        std::set<std::string> noteKeys, licenceKeys;
        for (const BackupNote& n : m_held->records.notes) {
            if (n.fontKey.empty())
                continue;
            const std::string found = resolvedPath(n);
            if (!saveNote(n, found))
                return false;
            // Under each distinct key, two keys to a call: the record is
            // normalised once per call.
            const QJsonObject record = licenceRecordOf(n);
            QString keys[4];
            int count = 0;
            for (const std::string* key : {&n.fontKey, &found, &n.familyName, &n.postscriptName}) {
                if (key->empty())
                    continue;
                const QString text = QString::fromStdString(*key);
                if (std::find(keys, keys + count, text) == keys + count)
                    keys[count++] = text;
            }
            for (int i = 0; i < count; i += 2)
                licences.put(keys[i], i + 1 < count ? keys[i + 1] : QString(), record);
            const std::string countKey = noteCountKey(n);
            if (!n.notes.empty())
                noteKeys.insert(countKey);
            if (!n.tier.empty() || !n.customLicense.empty() || !n.customBadge.empty() || !n.vendor.empty() ||
                !n.invoiceNo.empty() || !n.licenseUrl.empty() ||
                (!n.licenseCategory.empty() && n.licenseCategory != "unknown"))
                licenceKeys.insert(countKey);
        }
        if (!licences.save()) {
            m_dbError = "the licence file could not be written";
            return false;
        }
        m_report.notesRestored = static_cast<int32_t>(noteKeys.size());
        m_report.licensesRestored = static_cast<int32_t>(licenceKeys.size());
        return true;
    }

    // The note under the font found (else the backup's key), and under the
    // family name too when that differs.
    bool saveNote(const BackupNote& n, const std::string& found)
    {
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
        return true;
    }

    static QJsonObject licenceRecordOf(const BackupNote& n)
    {
        QJsonObject record;
        record.insert(QStringLiteral("tier"), QString::fromStdString(n.tier.empty() ? n.customLicense : n.tier));
        record.insert(QStringLiteral("customBadge"), QString::fromStdString(n.customBadge));
        record.insert(QStringLiteral("vendor"), QString::fromStdString(n.vendor));
        record.insert(QStringLiteral("invoiceNo"), QString::fromStdString(n.invoiceNo));
        record.insert(QStringLiteral("licenseUrl"), QString::fromStdString(n.licenseUrl));
        record.insert(QStringLiteral("clientName"), QString::fromStdString(n.clientName));
        record.insert(QStringLiteral("notes"), QString::fromStdString(n.notes));
        record.insert(QStringLiteral("updatedAt"), static_cast<double>(n.updatedAt));
        return record;
    }

    void restoreStyleOverrides()
    {
        for (const BackupStyleOverride& s : m_held->records.styleOverrides) {
            ManualStyleOverride o;
            o.postscriptName = s.postscriptName;
            o.familyName = s.familyName;
            o.styleName = s.styleName;
            copyClassification(o, s);
            // False also when no font matches: not counted, not a fault.
            if (m_db.applyManualStyleOverride(o))
                ++m_report.styleOverridesRestored;
        }
    }

    void restorePreferences()
    {
        const BackupPreferenceValues& p = m_held->records.preferences;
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
        m_storeTouched = true;
        m_store.setSettings(s);
    }

    FontDatabase& m_db;
    CollectionStore& m_store;
    const RestoreOptions& m_options;
    RestoreReport& m_report;
    Platform::StepClock m_clock;
    std::string m_error;
    std::unique_ptr<RestoreHoldings> m_held;
    Google::GoogleEndpoints m_endpoints;
    FileImage m_configImage;
    FileImage m_licenceImage;
    std::filesystem::path m_licencePath;
    std::string m_dbError;
    bool m_storeTouched = false;
    static ReferenceClues cluesOf(const ReadReference& r)
    {
        return {r.ps, r.fam, r.style, r.file, r.rel, r.cloudRel, r.path};
    }
    static ReferenceClues cluesOf(const BackupNote& n)
    {
        return {n.postscriptName, n.familyName, "", n.fileName, "", "", n.fontKey};
    }

    // The path resolveReferences() found for `item`; looked up now when it
    // was not resolved there.
    template <typename Item>
    std::string resolvedPath(const Item& item)
    {
        std::vector<std::pair<const void*, std::string>>& resolved = m_held->resolved;
        std::size_t& next = m_held->nextResolved;
        if (next < resolved.size() && resolved[next].first == &item)
            return std::move(resolved[next++].second);
        return resolveFontReference(m_held->index, cluesOf(item));
    }

    // What the catalogue thread gives back.
    struct PackedSnapshot {
        bool packed = false;
        std::string bytes;
        std::string error;
    };
    bool m_catalogueReadOk = false;
    // Declared last so that the catalogue thread, which uses them, is joined
    // first when a restore ends early.
    SnapshotSteps m_snapshotSteps;
    std::vector<std::string> m_roots;
    std::promise<bool> m_readPromise;
    std::future<bool> m_catalogueRead;
    std::promise<PackedSnapshot> m_snapshotPromise;
    std::future<PackedSnapshot> m_snapshot;
    std::future<void> m_catalogueThread;
};

}  // namespace

bool LibraryBackupManager::applyBackupJson(const std::string& jsonText, const RestoreOptions& options,
                                           RestoreReport& report, std::string& error)
{
    std::lock_guard restoreLock(m_restoreMutex);
    if (m_releasing.valid())
        m_releasing.wait();
    report = RestoreReport{};
    RestoreRun run(m_db, m_store, options, report);
    if (!run.checkLimits(jsonText)) {
        error = run.error();
        return false;
    }
    run.startReadingCatalogue(
        {[this](const std::vector<FontIdentity>* identities, std::string& bytes, std::string& snapshotError,
                std::shared_ptr<void>* leftovers) {
             return packPreRestoreSnapshot(identities, bytes, snapshotError, leftovers);
         },
         [this](const std::string& bytes, std::string& snapshotError) {
             return writePreRestoreSnapshot(bytes, snapshotError);
         }});
    if (!run.readDocument(jsonText, m_google)) {
        error = run.error();
        return false;
    }
    run.resolveReferences();
    if (!run.saveLibrary() || !run.keepStateFiles() || !run.applyInOneTransaction()) {
        error = run.error();
        return false;
    }
    run.writeSkippedFontsReport();
    run.releaseOnThread(m_releasing);
    {
        std::lock_guard lock(m_mutex);
        m_lastReport = report;
    }
    logInfo("LibraryBackupManager::applyBackupJson: restored " + std::to_string(report.totalMapped) + " fonts, " +
            std::to_string(report.skippedCount) + " missing (" + run.stepTimes() + ")");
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
