// FontDatabase: the instance, the data folder, the connections, the schema
// and its migrations, and the configuration table.
#include "db/FontDatabase.h"
#include "db/FontSearchIndex.h"

#include "db/detail/SqlSupport.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"

#include <fstream>
#include <system_error>

namespace Kernova {

namespace fs = std::filesystem;
using detail::tryExec;

FontDatabase& FontDatabase::getInstance()
{
    static FontDatabase instance;
    return instance;
}

FontDatabase::FontDatabase(fs::path dataDirectory)
    : m_dataDirectory(std::move(dataDirectory)), m_connections(std::make_unique<Connections>())
{
}

FontDatabase::~FontDatabase()
{
    close();
}

// ---------------------------------------------------------------------------
// Data folder and storage location

std::string FontDatabase::getDefaultDataDirectory()
{
    const fs::path dir = Platform::ensureDefaultDataDirectory();
    return dir.empty() ? std::string(".") : dir.string();
}

namespace {

const char* const kStorageLocationFile = "storage_location.cfg";

std::string trimLine(const std::string& line)
{
    const char* ws = " \t\r\n";
    const auto begin = line.find_first_not_of(ws);
    if (begin == std::string::npos)
        return {};
    const auto end = line.find_last_not_of(ws);
    return line.substr(begin, end - begin + 1);
}

std::string joinPath(const std::string& folder, const char* name)
{
    return (fs::path(folder) / name).string();
}

}  // namespace

std::string FontDatabase::getDataDirectory()
{
    const std::string defaultDir = getDefaultDataDirectory();
    const fs::path cfg = fs::path(defaultDir) / kStorageLocationFile;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(cfg, ec)))
        return defaultDir;
    std::ifstream in(cfg, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line))
        return defaultDir;
    const std::string folder = trimLine(line);
    if (folder.empty())
        return defaultDir;
    if (fs::exists(fs::symlink_status(folder, ec)) && !ec)
        return folder;
    ec.clear();
    if (fs::create_directories(folder, ec) && !ec)
        return folder;
    return defaultDir;
}

std::string FontDatabase::getDatabasePath()
{
    return joinPath(getDataDirectory(), "font_cache.db");
}

std::string FontDatabase::getFingerprintDatabasePath()
{
    return joinPath(getDataDirectory(), "visual_fingerprints.db");
}

bool FontDatabase::isCustomDataDirectory()
{
    return getDataDirectory() != getDefaultDataDirectory();
}

void FontDatabase::writeStorageLocation(const std::string& folder)
{
    const std::string defaultDir = getDefaultDataDirectory();
    const fs::path cfg = fs::path(defaultDir) / kStorageLocationFile;
    std::error_code ec;
    if (!folder.empty() && folder != defaultDir) {
        fs::create_directories(folder, ec);
        // Written whole beside the old file and renamed over it, so a failed
        // write never leaves a half-written location behind.
        const fs::path temporary = cfg.string() + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out)
                return;
            out << folder << '\n';
            out.flush();
            if (!out) {
                out.close();
                fs::remove(temporary, ec);
                return;
            }
        }
        fs::rename(temporary, cfg, ec);
        if (ec)
            fs::remove(temporary, ec);
        return;
    }
    if (fs::exists(fs::symlink_status(cfg, ec)))
        fs::remove(cfg, ec);
}

std::string FontDatabase::dataDirectory() const
{
    if (m_dataDirectory.empty())
        return getDataDirectory();
    std::error_code ec;
    fs::create_directories(m_dataDirectory, ec);
    return m_dataDirectory.string();
}

std::string FontDatabase::catalogPath() const
{
    return joinPath(dataDirectory(), "font_cache.db");
}

std::string FontDatabase::fingerprintPath() const
{
    return joinPath(dataDirectory(), "visual_fingerprints.db");
}

// ---------------------------------------------------------------------------
// Connections and schema

bool FontDatabase::isInitialized() const
{
    std::lock_guard lock(m_catalogMutex);
    return m_initialized;
}

bool FontDatabase::catalogueReady() const
{
    return m_initialized && m_connections->catalog != nullptr;
}

bool FontDatabase::fingerprintReady() const
{
    return m_initialized && m_connections->fingerprint != nullptr;
}

sqlite3* FontDatabase::catalogueHandle()
{
    std::lock_guard lock(m_catalogMutex);
    return m_connections->catalog ? m_connections->catalog->getHandle() : nullptr;
}

sqlite3* FontDatabase::fingerprintHandle()
{
    std::lock_guard lock(m_fingerprintMutex);
    return m_connections->fingerprint ? m_connections->fingerprint->getHandle() : nullptr;
}

namespace {

const int kOpenFlags = SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX;

std::unique_ptr<SQLite::Database> openConnection(const std::string& path)
{
    auto db = std::make_unique<SQLite::Database>(path, kOpenFlags);
    sqlite3_extended_result_codes(db->getHandle(), 1);
    detail::registerCatalogueFunctions(db->getHandle());
    return db;
}

// Columns added to `fonts` after its first release, in order. On an
// up-to-date catalogue each ALTER fails with a duplicate column, as expected.
const char* const kFontColumnAdditions[] = {
    "ALTER TABLE fonts ADD COLUMN casing TEXT DEFAULT '';",
    "ALTER TABLE fonts ADD COLUMN classification INTEGER DEFAULT -1;",
    "ALTER TABLE fonts ADD COLUMN prop_weight INTEGER DEFAULT 1;",
    "ALTER TABLE fonts ADD COLUMN prop_width INTEGER DEFAULT 1;",
    "ALTER TABLE fonts ADD COLUMN prop_xheight INTEGER DEFAULT 1;",
    "ALTER TABLE fonts ADD COLUMN prop_contrast INTEGER DEFAULT 1;",
    "ALTER TABLE fonts ADD COLUMN prop_case INTEGER DEFAULT 0;",
    "ALTER TABLE fonts ADD COLUMN is_monospace INTEGER DEFAULT 0;",
    "ALTER TABLE fonts ADD COLUMN category_conf REAL DEFAULT 0.0;",
    "ALTER TABLE fonts ADD COLUMN category_source INTEGER DEFAULT 0;",
    "ALTER TABLE fonts ADD COLUMN is_system INTEGER DEFAULT 0;",
    "ALTER TABLE fonts ADD COLUMN is_protected INTEGER DEFAULT 0;",
};

const char* const kCreateAppConfig = "CREATE TABLE IF NOT EXISTS app_config (key TEXT PRIMARY KEY, value_json TEXT);";

const char* const kCatalogueSchema[] = {
    "CREATE INDEX IF NOT EXISTS idx_fonts_family ON fonts(family_name);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_family_nocase ON fonts(family_name COLLATE NOCASE);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_var_fam ON fonts(is_variable, family_name COLLATE NOCASE);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_col_fam ON fonts(is_color, family_name COLLATE NOCASE);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_class_fam ON fonts(classification, family_name COLLATE NOCASE);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_fmt_fam ON fonts(format, family_name COLLATE NOCASE);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_ps ON fonts(postscript_name);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_lookup ON fonts(file_path, last_write_time, file_size);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_classification ON fonts(classification);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_props ON fonts(prop_weight, prop_width, prop_case, is_monospace);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_system ON fonts(is_system);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_system_prot ON fonts(is_system, is_protected);",
    "CREATE TABLE IF NOT EXISTS folder_state (folder_path TEXT PRIMARY KEY, folder_name TEXT, parent_path TEXT, "
    "font_count INTEGER DEFAULT 0, last_sync_time INTEGER DEFAULT 0);",
    "CREATE INDEX IF NOT EXISTS idx_folder_state_parent ON folder_state(parent_path);",
    "CREATE TABLE IF NOT EXISTS operation_reports (id TEXT PRIMARY KEY, timestamp INTEGER, operation_type TEXT, "
    "folder_path TEXT, total_items INTEGER, resolved_items INTEGER, status TEXT, report_text TEXT, "
    "report_file_path TEXT);",
    "CREATE INDEX IF NOT EXISTS idx_reports_time ON operation_reports(timestamp DESC);",
    kCreateAppConfig,
    "CREATE TABLE IF NOT EXISTS font_notes (font_key TEXT PRIMARY KEY, license_category TEXT, custom_license TEXT, "
    "license_url TEXT, notes TEXT, updated_at INTEGER);",
    "CREATE TABLE IF NOT EXISTS font_usage (font_key TEXT PRIMARY KEY, use_count INTEGER DEFAULT 0, apply_count "
    "INTEGER DEFAULT 0, activate_count INTEGER DEFAULT 0, last_used_time INTEGER DEFAULT 0, last_activated_time "
    "INTEGER DEFAULT 0);",
    "CREATE INDEX IF NOT EXISTS idx_usage_recent ON font_usage(last_used_time DESC);",
    "CREATE INDEX IF NOT EXISTS idx_usage_most ON font_usage(use_count DESC);",
    "CREATE TABLE IF NOT EXISTS metadata_autocomplete (type TEXT NOT NULL, name TEXT NOT NULL, font_count INTEGER "
    "NOT NULL, PRIMARY KEY(type, name));",
    "CREATE INDEX IF NOT EXISTS idx_meta_auto_count ON metadata_autocomplete(type, font_count DESC);",
    "CREATE TABLE IF NOT EXISTS tags (id TEXT PRIMARY KEY, name TEXT NOT NULL, parent_id TEXT, color TEXT, icon "
    "TEXT, is_smart INTEGER DEFAULT 0, rules_json TEXT, created_at INTEGER);",
    "CREATE INDEX IF NOT EXISTS idx_tags_parent ON tags(parent_id);",
    "CREATE TABLE IF NOT EXISTS font_tags (font_path TEXT NOT NULL, tag_id TEXT NOT NULL, assigned_at INTEGER, "
    "is_manual INTEGER DEFAULT 0, PRIMARY KEY (font_path, tag_id));",
    nullptr,  // the guarded is_manual addition goes here
    "CREATE INDEX IF NOT EXISTS idx_font_tags_tag ON font_tags(tag_id);",
    "CREATE INDEX IF NOT EXISTS idx_font_tags_path ON font_tags(font_path);",
    "CREATE INDEX IF NOT EXISTS idx_font_tags_manual ON font_tags(is_manual);",
    "CREATE TABLE IF NOT EXISTS pending_sync_relink (postscript_name TEXT NOT NULL, family_name TEXT, style_name "
    "TEXT, target_type TEXT NOT NULL, target_id TEXT NOT NULL, created_at INTEGER, PRIMARY KEY (postscript_name, "
    "target_type, target_id));",
    "CREATE INDEX IF NOT EXISTS idx_relink_ps ON pending_sync_relink(postscript_name);",
};

// Runs a migration group: every statement in order, stopping at the first
// error, which is logged; the group's flag is its last statement, so a failed
// group is tried again at the next start.
bool runMigrationGroup(SQLite::Database& db, const char* name, std::initializer_list<const char*> statements)
{
    try {
        for (const char* sql : statements)
            db.exec(sql);
        return true;
    } catch (const std::exception& e) {
        logWarn(std::string("FontDatabase: migration ") + name + " skipped: " + e.what());
        return false;
    }
}

}  // namespace

bool FontDatabase::migrationFlagSet(const char* key)
{
    try {
        SQLite::Statement q(*m_connections->catalog, "SELECT value_json FROM app_config WHERE key = ?;");
        q.bind(1, key);
        if (!q.executeStep())
            return false;
        const std::string value = detail::text(q.getColumn(0));
        return value == "1" || value == "true";
    } catch (...) {
        return false;
    }
}

void FontDatabase::runMigrations()
{
    SQLite::Database& db = *m_connections->catalog;
    if (!migrationFlagSet("schema_flags_migrated_v1")) {
        tryExec(db,
                "UPDATE fonts SET is_system = 1 WHERE is_system = 0 AND (file_path LIKE '%windows/fonts%' OR "
                "file_path LIKE '%windows\\fonts%' OR file_path LIKE '%microsoft/windows/fonts%' OR file_path LIKE "
                "'%microsoft\\windows\\fonts%');");
        tryExec(db,
                "UPDATE fonts SET is_color = 1 WHERE is_color = 0 AND (file_path LIKE '%color%' OR file_path LIKE "
                "'%-svg%' OR file_path LIKE '%_svg%' OR family_name LIKE '%color%' OR family_name LIKE '%svg%' OR "
                "format = 'SVG');");
        tryExec(db, "INSERT OR REPLACE INTO app_config (key, value_json) VALUES ('schema_flags_migrated_v1', '1');");
    }
    if (!migrationFlagSet("path_slashes_migrated_v1")) {
        // Rows written before keys used '/' only. Where '\' is an ordinary
        // file-name character (it is not a separator for the key function),
        // rewriting it would rename real files' keys, so only the flag is set.
        const bool backslashSeparates = Platform::pathKey("a\\b") == "a/b";
        if (backslashSeparates)
            runMigrationGroup(db, "path_slashes_migrated_v1",
                              {"BEGIN TRANSACTION;",
                               "UPDATE fonts SET file_path = REPLACE(file_path, '\\', '/') WHERE INSTR(file_path, "
                               "'\\') > 0;",
                               "UPDATE folder_state SET folder_path = REPLACE(folder_path, '\\', '/') WHERE "
                               "INSTR(folder_path, '\\') > 0;",
                               "INSERT OR REPLACE INTO app_config (key, value_json) VALUES "
                               "('path_slashes_migrated_v1', '1');",
                               "COMMIT;"});
        else
            runMigrationGroup(db, "path_slashes_migrated_v1",
                              {"INSERT OR REPLACE INTO app_config (key, value_json) VALUES "
                               "('path_slashes_migrated_v1', '1');"});
        tryExec(db, "ROLLBACK;");  // leaves nothing open after a failed group
    }
    if (!migrationFlagSet("system_flags_cleaned_v1")) {
        runMigrationGroup(db, "system_flags_cleaned_v1",
                          {"BEGIN TRANSACTION;",
                           "UPDATE fonts SET is_system = 0 WHERE is_system = 1 AND (file_path NOT LIKE "
                           "'%windows/fonts%' AND file_path NOT LIKE '%windows\\fonts%' AND file_path NOT LIKE "
                           "'%microsoft/windows/fonts%' AND file_path NOT LIKE '%microsoft\\windows\\fonts%');",
                           "DELETE FROM app_config WHERE key = 'cached_catalog_stats';",
                           "INSERT OR REPLACE INTO app_config (key, value_json) VALUES ('system_flags_cleaned_v1', "
                           "'1');",
                           "COMMIT;"});
        tryExec(db, "ROLLBACK;");
    }
}

void FontDatabase::separateLegacyFingerprints()
{
    SQLite::Database& db = *m_connections->catalog;
    int64_t legacyTables = 0;
    try {
        SQLite::Statement q(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='font_fingerprints';");
        if (q.executeStep())
            legacyTables = q.getColumn(0).getInt64();
    } catch (...) {
        legacyTables = 0;
    }
    if (legacyTables <= 0)
        return;
    const std::string target = fingerprintPath();
    logInfo("Detected legacy font_fingerprints in font_cache.db. Initiating separation to " + target);
    try {
        SQLite::Statement attach(db, "ATTACH DATABASE ? AS fp_target;");
        attach.bind(1, target);
        attach.exec();
        db.exec("CREATE TABLE IF NOT EXISTS fp_target.font_fingerprints (file_path TEXT NOT NULL, code_point INTEGER "
                "NOT NULL, bitmask BLOB NOT NULL, created_at INTEGER, PRIMARY KEY (file_path, code_point));");
        db.exec("INSERT OR IGNORE INTO fp_target.font_fingerprints (file_path, code_point, bitmask, created_at) "
                "SELECT file_path, code_point, bitmask, created_at FROM main.font_fingerprints;");
        db.exec("CREATE INDEX IF NOT EXISTS fp_target.idx_fingerprint_cp ON font_fingerprints(code_point);");
        db.exec("DETACH DATABASE fp_target;");
        db.exec("DROP INDEX IF EXISTS idx_fingerprint_lookup;");
        db.exec("DROP INDEX IF EXISTS idx_fingerprint_cp;");
        db.exec("DROP TABLE IF EXISTS font_fingerprints;");
        logInfo("Visual fingerprints migrated successfully. Reclaiming font_cache.db disk space via VACUUM...");
        db.exec("VACUUM;");
        logInfo("font_cache.db compacted successfully.");
    } catch (const std::exception& e) {
        logWarn(std::string("Fingerprint database migration notice: ") + e.what());
        // The attach may not have happened; a failing detach must not stop
        // the catalogue from opening.
        tryExec(db, "DETACH DATABASE fp_target;");
    }
}

void FontDatabase::openFingerprintStore()
{
    const std::string path = fingerprintPath();
    std::lock_guard fpLock(m_fingerprintMutex);
    m_indexedCountValid = false;
    try {
        m_connections->fingerprint.reset();
        m_connections->fingerprint = openConnection(path);
        SQLite::Database& fp = *m_connections->fingerprint;
        fp.exec("PRAGMA journal_mode = WAL;");
        fp.exec("PRAGMA synchronous = NORMAL;");
        fp.exec("PRAGMA busy_timeout = 5000;");
        fp.exec("PRAGMA mmap_size = 536870912;");
        fp.exec("PRAGMA cache_size = -64000;");
        fp.exec("PRAGMA temp_store = MEMORY;");
        int64_t oldLayout = 0;
        try {
            SQLite::Statement q(fp, "SELECT COUNT(*) FROM pragma_table_info('font_fingerprints') WHERE name='file_path';");
            if (q.executeStep())
                oldLayout = q.getColumn(0).getInt64();
        } catch (...) {
            oldLayout = 0;
        }
        if (oldLayout > 0) {
            // Rows of the older layout are not converted; those fonts are
            // fingerprinted again.
            logInfo("Upgrading visual_fingerprints.db to Compact Clustered Schema v2...");
            if (tryExec(fp, "DROP INDEX IF EXISTS idx_fingerprint_cp;") &&
                tryExec(fp, "DROP TABLE IF EXISTS font_fingerprints;"))
                tryExec(fp, "VACUUM;");
        }
        fp.exec("CREATE TABLE IF NOT EXISTS fp_paths (font_id INTEGER PRIMARY KEY AUTOINCREMENT, file_path TEXT UNIQUE "
                "NOT NULL);");
        fp.exec("CREATE TABLE IF NOT EXISTS font_fingerprints (code_point INTEGER NOT NULL, font_id INTEGER NOT NULL, "
                "bitmask BLOB NOT NULL, PRIMARY KEY (code_point, font_id)) WITHOUT ROWID;");
        logInfo("Dedicated visual_fingerprints.db initialized (Compact Schema v2): " + path);
    } catch (const std::exception& e) {
        logError(std::string("Failed to initialize visual_fingerprints.db: ") + e.what());
        m_connections->fingerprint.reset();
    }
}

bool FontDatabase::openCatalogue()
{
    const std::string path = catalogPath();
    logInfo("Initializing SQLite database with WAL Mode: " + path);
    m_connections->catalog.reset();
    if (m_searchIndex)
        m_searchIndex->clear();
    m_connections->catalog = openConnection(path);
    SQLite::Database& db = *m_connections->catalog;
    db.exec("PRAGMA journal_mode = WAL;");
    db.exec("PRAGMA synchronous = NORMAL;");
    db.exec("PRAGMA busy_timeout = 5000;");
    db.exec("PRAGMA cache_size = -6000;");
    db.exec("PRAGMA temp_store = MEMORY;");
    db.exec("CREATE TABLE IF NOT EXISTS fonts (file_path TEXT PRIMARY KEY, family_name TEXT, postscript_name TEXT, "
            "format TEXT, is_variable INTEGER, is_color INTEGER, file_size INTEGER, last_write_time INTEGER, casing "
            "TEXT DEFAULT '', metadata_json TEXT);");
    for (const char* sql : kFontColumnAdditions)
        tryExec(db, sql);
    db.exec(kCreateAppConfig);
    for (const char* sql : kCatalogueSchema) {
        if (sql == nullptr)
            tryExec(db, "ALTER TABLE font_tags ADD COLUMN is_manual INTEGER DEFAULT 0;");
        else
            db.exec(sql);
    }
    // The one-shot migrations run once every table exists, so that each
    // completes (and records its flag) on the first start.
    runMigrations();
    separateLegacyFingerprints();
    return true;
}

bool FontDatabase::initialize()
{
    std::lock_guard lock(m_catalogMutex);
    if (m_initialized && m_connections->catalog)
        return true;
    try {
        openCatalogue();
        openFingerprintStore();
        // Rows may have changed since the stored suggestions were built.
        m_suggestionsStale = true;
        m_initialized = true;
        logInfo("SQLite FontDatabase initialized successfully with WAL Mode.");
    } catch (const SQLite::Exception& e) {
        logError(std::string("SQLite initialization error: ") + e.what() + " (code: " +
                 std::to_string(e.getExtendedErrorCode()) + ")");
        return false;
    } catch (const std::exception& e) {
        logError(std::string("Exception initializing SQLite database: ") + e.what());
        return false;
    } catch (...) {
        logError("Unknown exception initializing SQLite database.");
        return false;
    }

    // Filling an empty catalogue from an older version's JSON cache, and the
    // first build of the suggestion table: each logs its own failure and
    // never keeps the database from opening.
    try {
        int64_t count = getCatalogFontCount();
        const fs::path legacy = fs::path(catalogPath()).parent_path() / "font_cache.json";
        std::error_code ec;
        if (count == 0 && fs::exists(legacy, ec)) {
            logInfo("Empty SQLite database detected with existing legacy font_cache.json. Starting auto-migration...");
            migrateLegacyJsonCache(legacy.string());
            count = getCatalogFontCount();
        }
        if (count > 0) {
            int64_t suggestions = 0;
            try {
                SQLite::Statement q(*m_connections->catalog, "SELECT COUNT(*) FROM metadata_autocomplete;");
                if (q.executeStep())
                    suggestions = q.getColumn(0).getInt64();
            } catch (...) {
                suggestions = 0;
            }
            if (suggestions == 0) {
                logInfo("Building initial metadata_autocomplete cache for " + std::to_string(count) + " fonts...");
                rebuildMetadataAutocomplete();
            }
        }
    } catch (const std::exception& e) {
        logWarn(std::string("FontDatabase: start-up import skipped: ") + e.what());
    }
    return true;
}

void FontDatabase::close()
{
    std::lock_guard lock(m_catalogMutex);
    if (m_initialized) {
        m_initialized = false;
        {
            std::lock_guard fpLock(m_fingerprintMutex);
            m_indexedCountValid = false;
        }
        checkpointWal(true);
    }
    try {
        m_connections->catalog.reset();
    } catch (...) {
    }
    std::lock_guard fpLock(m_fingerprintMutex);
    try {
        m_connections->fingerprint.reset();
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Path keys and configuration

std::string FontDatabase::normalizePath(const std::string& path)
{
    return Platform::pathKey(path);
}

std::string FontDatabase::getAppConfig(const std::string& key)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return {};
    try {
        SQLite::Statement q(*m_connections->catalog, "SELECT value_json FROM app_config WHERE key = ?;");
        q.bind(1, key);
        if (q.executeStep())
            return detail::text(q.getColumn(0));
    } catch (...) {
    }
    return {};
}

bool FontDatabase::saveAppConfig(const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    try {
        SQLite::Statement q(*m_connections->catalog,
                            "INSERT OR REPLACE INTO app_config (key, value_json) VALUES (?, ?);");
        q.bind(1, key);
        q.bind(2, value);
        q.exec();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace Kernova
