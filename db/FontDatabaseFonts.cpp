// FontDatabase: writing font rows, the single-record lookup and the import
// of the JSON cache of older versions.
#include "db/FontDatabase.h"

#include "db/FontDocument.h"
#include "db/PreparedRows.h"
#include "db/detail/SqlSupport.h"
#include "platform/Logger.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace Kernova {

namespace {

// A re-scan rewrites the whole row, but the style category and property
// buckets may hold a decision of the user (source 1) or of the classifier
// (any other non-zero source) that a file parse cannot know. Those columns
// keep their stored values unless the new row carries a decision of its own
// that may replace them: a user's decision is only replaced by another one.
#define KEEP_CLASSIFICATION                                                                                  \
    "(COALESCE(fonts.category_source, 0) != 0 AND (excluded.category_source = 0 OR "                          \
    "(fonts.category_source = 1 AND excluded.category_source != 1)))"
#define KEEP_OR_TAKE(column) \
    column " = CASE WHEN " KEEP_CLASSIFICATION " THEN fonts." column " ELSE excluded." column " END"

// The queried columns follow the document they come from (QueriedColumns.h).
const char* const kPutRow =
    "INSERT INTO fonts (file_path, family_name, postscript_name, format, is_variable, is_color, file_size, "
    "last_write_time, casing, metadata_json, classification, prop_weight, prop_width, prop_xheight, prop_contrast, "
    "prop_case, is_monospace, category_conf, category_source, is_system, is_protected, style_name, full_name, "
    "version, primary_script, scripts, license, license_category, source, foundry, vendor, designer, glyph_count) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?) "
    "ON CONFLICT(file_path) DO UPDATE SET family_name = excluded.family_name, postscript_name = "
    "excluded.postscript_name, format = excluded.format, is_variable = excluded.is_variable, is_color = "
    "excluded.is_color, file_size = excluded.file_size, last_write_time = excluded.last_write_time, casing = "
    "excluded.casing, metadata_json = excluded.metadata_json, is_system = excluded.is_system, is_protected = "
    "excluded.is_protected, style_name = excluded.style_name, full_name = excluded.full_name, version = "
    "excluded.version, primary_script = excluded.primary_script, scripts = excluded.scripts, license = "
    "excluded.license, license_category = excluded.license_category, source = excluded.source, foundry = "
    "excluded.foundry, vendor = NULL, designer = excluded.designer, glyph_count = excluded.glyph_count, " KEEP_OR_TAKE("classification") ", " KEEP_OR_TAKE("prop_weight") ", " KEEP_OR_TAKE(
        "prop_width") ", " KEEP_OR_TAKE("prop_xheight") ", " KEEP_OR_TAKE("prop_contrast") ", " KEEP_OR_TAKE("prop_case") ", " KEEP_OR_TAKE("is_monospace") ", " KEEP_OR_TAKE("category_conf") ", " KEEP_OR_TAKE("category_source") ";";

#undef KEEP_OR_TAKE
#undef KEEP_CLASSIFICATION

// From this many rows a batch leaves its checkpoint to the background.
constexpr std::size_t kBackgroundCheckpointRows = 2000;

void bindRow(SQLite::Statement& q, const PreparedRow& row, const CachedFontEntry& entry)
{
    const FontInfo& f = entry.info;
    q.bindNoCopy(1, row.key);
    q.bindNoCopy(2, row.familyName);
    q.bindNoCopy(3, row.postscriptName);
    q.bindNoCopy(4, row.format);
    q.bind(5, f.isVariable ? 1 : 0);
    q.bind(6, f.isColor ? 1 : 0);
    q.bind(7, entry.fileSize);
    q.bind(8, entry.lastWriteTime);
    q.bindNoCopy(9, row.casing);
    q.bindNoCopy(10, row.document);
    q.bind(11, f.classification);
    q.bind(12, f.propWeight);
    q.bind(13, f.propWidth);
    q.bind(14, f.propXHeight);
    q.bind(15, f.propContrast);
    q.bind(16, f.propCase);
    q.bind(17, f.isMonospace ? 1 : 0);
    q.bind(18, static_cast<double>(f.categoryConf));
    q.bind(19, f.categorySource);
    q.bind(20, f.isSystem ? 1 : 0);
    q.bind(21, f.isProtected ? 1 : 0);
    const QueriedValues& v = row.queried;
    q.bindNoCopy(22, v.styleName);
    q.bindNoCopy(23, v.fullName);
    q.bindNoCopy(24, v.version);
    q.bindNoCopy(25, v.primaryScript);
    q.bindNoCopy(26, v.scripts);
    q.bindNoCopy(27, v.license);
    q.bindNoCopy(28, v.licenseCategory);
    q.bindNoCopy(29, v.source);
    q.bindNoCopy(30, v.foundry);
    q.bindNoCopy(31, v.designer);
    q.bind(32, v.glyphCount);
}

}  // namespace

bool FontDatabase::putBatch(const std::vector<CachedFontEntry>& entries)
{
    if (entries.empty())
        return true;
    // The write order is worked out before the lock; the rows are built
    // alongside the write.
    PreparedRowStream stream(entries);
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    SQLite::Database& db = *m_connections->catalog;
    // A large batch's commit does not fold its log back into the catalogue
    // itself (copying and syncing it takes about as long as the write): the
    // background checkpoint does, while readers already see the new rows.
    const bool large = entries.size() >= kBackgroundCheckpointRows;
    if (large)
        detail::tryExec(db, "PRAGMA wal_autocheckpoint = 0;", "putBatch");
    const bool written = detail::runLoggedTransaction(db, "putBatch", [&] {
        SQLite::Statement q(db, kPutRow);
        stream.writeAll([&](const PreparedRow& row, const CachedFontEntry& entry) {
            if (row.key.empty())
                return;
            bindRow(q, row, entry);
            q.exec();
            q.reset();
        });
    });
    if (large)
        detail::tryExec(db, "PRAGMA wal_autocheckpoint = 1000;", "putBatch");
    if (!written)
        return false;
    markSuggestionsStale();
    checkpointIfWalLarge();
    return true;
}

bool FontDatabase::putFont(const std::string& /*path*/, int64_t lastWriteTime, int64_t fileSize,
                           const FontInfo& info)
{
    // The row's key comes from the record's own filePath.
    return putBatch({CachedFontEntry{info, lastWriteTime, fileSize}});
}

bool FontDatabase::getFont(const std::string& path, int64_t lastWriteTime, int64_t fileSize, FontInfo& out)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    bool found = false;
    try {
        SQLite::Database& db = *m_connections->catalog;
        // The row first, then its document by incremental reading, whose
        // length is known before a byte of it is read: an oversized document
        // is a miss without being loaded.
        SQLite::Statement q(db,
                            "SELECT rowid FROM fonts WHERE file_path = ? AND last_write_time = ? AND file_size = ? "
                            "AND typeof(metadata_json) IN ('text', 'blob');");
        q.bind(1, normalizePath(path));
        q.bind(2, lastWriteTime);
        q.bind(3, fileSize);
        while (q.executeStep()) {
            sqlite3_blob* blob = nullptr;
            if (sqlite3_blob_open(db.getHandle(), "main", "fonts", "metadata_json", q.getColumn(0).getInt64(), 0,
                                  &blob) != SQLITE_OK) {
                const std::string message = sqlite3_errmsg(db.getHandle());
                sqlite3_blob_close(blob);
                logWarn("FontDatabase: stored document of " + path + " could not be read (" + message +
                        "); the file is read again");
                continue;
            }
            std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> guard(blob, &sqlite3_blob_close);
            const int bytes = sqlite3_blob_bytes(blob);
            if (bytes <= 0)
                continue;
            if (std::size_t(bytes) > detail::kMaxDocumentBytes) {
                logWarn("FontDatabase: stored document of " + path + " holds " + std::to_string(bytes) +
                        " bytes, more than a font's document may; the file is read again");
                continue;
            }
            std::string document(std::size_t(bytes), '\0');
            if (sqlite3_blob_read(blob, document.data(), bytes, 0) != SQLITE_OK) {
                logWarn("FontDatabase: stored document of " + path + " could not be read (" +
                        std::string(sqlite3_errmsg(db.getHandle())) + "); the file is read again");
                continue;
            }
            try {
                // A document that does not read back counts as a miss: the
                // caller parses the file again.
                CachedFontEntry entry = fontEntryFromJson(nlohmann::json::parse(document, nullptr, true, false));
                // The document holds the path as cleaned UTF-8; a file name
                // that is not UTF-8 keeps the caller's exact bytes.
                if (normalizePath(entry.info.filePath) != normalizePath(path))
                    entry.info.filePath = path;
                out = std::move(entry.info);
                found = true;
            } catch (const std::exception& e) {
                logWarn("FontDatabase: stored document of " + path + " does not read back (" + e.what() +
                        "); the file is read again");
            }
        }
    } catch (const std::exception& e) {
        detail::logFailure("getFont", e);
        return false;
    }
    return found;
}

bool FontDatabase::migrateLegacyJsonCache(const std::string& jsonPath)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    logInfo("Migrating legacy font cache JSON into SQLite: " + jsonPath);
    try {
        std::vector<CachedFontEntry> entries;
        {
            std::ifstream in(jsonPath, std::ios::binary);
            if (!in)
                return false;
            const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
            if (!document.is_array()) {
                logWarn("Legacy font cache JSON corrupted or not an array. Skipping migration.");
                return false;
            }
            entries.reserve(document.size());
            for (const auto& element : document) {
                CachedFontEntry entry = fontEntryFromJson(element);
                if (!entry.info.filePath.empty())
                    entries.push_back(std::move(entry));
            }
        }
        const bool written = putBatch(entries);
        if (written) {
            logInfo("Auto-migrated " + std::to_string(entries.size()) + " fonts into SQLite font_cache.db!");
            std::error_code ec;
            std::filesystem::rename(jsonPath, jsonPath + ".migrated", ec);
            if (!ec)
                logInfo("Renamed legacy JSON cache to font_cache.json.migrated");
        }
        return written;
    } catch (const std::exception& e) {
        logError(std::string("Exception migrating legacy font cache JSON: ") + e.what());
        return false;
    }
}

}  // namespace Kernova
