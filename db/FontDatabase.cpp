// FontDatabase: the instance, the data folder, the connections, the schema
// and its migrations, and the configuration table.
#include "db/FontDatabase.h"
#include "db/FontSearchIndex.h"
#include "db/QueriedColumns.h"
#include "db/WalCheckpointer.h"

#include "db/detail/SqlSupport.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>

namespace Kernova {

namespace fs = std::filesystem;
using detail::tryExec;

FontDatabase& FontDatabase::getInstance()
{
    static FontDatabase instance;
    return instance;
}

FontDatabase::FontDatabase(fs::path dataDirectory)
    : m_dataDirectory(std::move(dataDirectory)), m_connections(std::make_unique<Connections>()),
      m_walCheckpointer(std::make_unique<WalCheckpointer>(kWalCheckpointThresholdBytes)), m_clock(&detail::nowSeconds)
{
}

void FontDatabase::setClock(Clock clock)
{
    std::scoped_lock lock(m_catalogMutex, m_fingerprintMutex);
    m_clock = clock ? std::move(clock) : Clock(&detail::nowSeconds);
}

int64_t FontDatabase::now() const
{
    return m_clock();
}

FontDatabase::~FontDatabase()
{
    close();
}

// ---------------------------------------------------------------------------
// Data folder and storage location

std::string FontDatabase::getDefaultDataDirectory()
{
    // Created when missing; when it cannot be, it is still the folder named
    // here, and opening the databases there fails with the reason. The
    // working folder is never used in its place.
    Platform::ensureDefaultDataDirectory();
    return Platform::defaultDataDirectory().string();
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
    detail::requireCatalogueFunctions(*db);
    return db;
}

struct ColumnAddition {
    const char* column;
    const char* sql;
};

// Columns added to `fonts` after its first release, in order.
const ColumnAddition kFontColumnAdditions[] = {
    {"casing", "ALTER TABLE fonts ADD COLUMN casing TEXT DEFAULT '';"},
    {"classification", "ALTER TABLE fonts ADD COLUMN classification INTEGER DEFAULT -1;"},
    {"prop_weight", "ALTER TABLE fonts ADD COLUMN prop_weight INTEGER DEFAULT 1;"},
    {"prop_width", "ALTER TABLE fonts ADD COLUMN prop_width INTEGER DEFAULT 1;"},
    {"prop_xheight", "ALTER TABLE fonts ADD COLUMN prop_xheight INTEGER DEFAULT 1;"},
    {"prop_contrast", "ALTER TABLE fonts ADD COLUMN prop_contrast INTEGER DEFAULT 1;"},
    {"prop_case", "ALTER TABLE fonts ADD COLUMN prop_case INTEGER DEFAULT 0;"},
    {"is_monospace", "ALTER TABLE fonts ADD COLUMN is_monospace INTEGER DEFAULT 0;"},
    {"category_conf", "ALTER TABLE fonts ADD COLUMN category_conf REAL DEFAULT 0.0;"},
    {"category_source", "ALTER TABLE fonts ADD COLUMN category_source INTEGER DEFAULT 0;"},
    {"is_system", "ALTER TABLE fonts ADD COLUMN is_system INTEGER DEFAULT 0;"},
    {"is_protected", "ALTER TABLE fonts ADD COLUMN is_protected INTEGER DEFAULT 0;"},
};

const ColumnAddition kFontTagsManual = {"is_manual", "ALTER TABLE font_tags ADD COLUMN is_manual INTEGER DEFAULT 0;"};

bool hasColumn(SQLite::Database& db, const char* table, const char* column)
{
    SQLite::Statement q(db, "SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?;");
    q.bind(1, table);
    q.bind(2, column);
    return q.executeStep() && q.getColumn(0).getInt64() > 0;
}

// Adds a column that an older file lacks. A column that is already there is
// left alone; any other failure raises.
void addColumnIfMissing(SQLite::Database& db, const char* table, const ColumnAddition& addition)
{
    if (!hasColumn(db, table, addition.column))
        db.exec(addition.sql);
}

// A file that is not a database or whose pages are damaged.
bool isDamage(const SQLite::Exception& e)
{
    const int primary = e.getErrorCode() & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

const char* const kCreateAppConfig = "CREATE TABLE IF NOT EXISTS app_config (key TEXT PRIMARY KEY, value_json TEXT);";

const char* const kCatalogueSchema[] = {
    "CREATE INDEX IF NOT EXISTS idx_fonts_family ON fonts(family_name);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_family_nocase ON fonts(family_name COLLATE NOCASE);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_var_fam ON fonts(is_variable, family_name COLLATE NOCASE);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_col_fam ON fonts(is_color, family_name COLLATE NOCASE);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_class_fam ON fonts(classification, family_name COLLATE NOCASE);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_fmt_fam ON fonts(format, family_name COLLATE NOCASE);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_ps ON fonts(postscript_name);",
    "CREATE INDEX IF NOT EXISTS idx_fonts_ps_nocase ON fonts(postscript_name COLLATE NOCASE);",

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

bool flagValueSet(const std::string& value)
{
    return value == "1" || value == "true";
}

// Runs one migration: its statements and then its flag, in one transaction,
// so the flag is recorded exactly when every statement took effect. A failed
// migration leaves the catalogue as it was and is tried again at the next
// start; damage raises, for the caller to set the file aside.
bool runMigration(SQLite::Database& db, const char* flag, std::initializer_list<const char*> statements)
{
    try {
        detail::Transaction tx(db);
        for (const char* sql : statements)
            db.exec(sql);
        SQLite::Statement record(db, "INSERT OR REPLACE INTO app_config (key, value_json) VALUES (?, '1');");
        record.bind(1, flag);
        record.exec();
        tx.commit();
        return true;
    } catch (const SQLite::Exception& e) {
        detail::logFailure((std::string("migration ") + flag).c_str(), e);
        if (isDamage(e))
            throw;
        return false;
    } catch (const std::exception& e) {
        detail::logFailure((std::string("migration ") + flag).c_str(), e);
        return false;
    }
}

}  // namespace

bool FontDatabase::migrationFlagSet(const char* key)
{
    // A failed read raises: a migration must not run again over a flag that
    // could not be read, nor be skipped because of it.
    SQLite::Statement q(*m_connections->catalog, "SELECT value_json FROM app_config WHERE key = ?;");
    q.bind(1, key);
    return q.executeStep() && flagValueSet(detail::text(q.getColumn(0)));
}

std::vector<std::string> FontDatabase::runMigrations()
{
    SQLite::Database& db = *m_connections->catalog;
    std::vector<std::string> failed;
    auto run = [&](const char* flag, std::initializer_list<const char*> statements) {
        if (!migrationFlagSet(flag) && !runMigration(db, flag, statements))
            failed.emplace_back(flag);
    };
    run("schema_flags_migrated_v1",
        {"UPDATE fonts SET is_system = 1 WHERE is_system = 0 AND (file_path LIKE '%windows/fonts%' OR "
         "file_path LIKE '%windows\\fonts%' OR file_path LIKE '%microsoft/windows/fonts%' OR file_path LIKE "
         "'%microsoft\\windows\\fonts%');",
         "UPDATE fonts SET is_color = 1 WHERE is_color = 0 AND (file_path LIKE '%color%' OR file_path LIKE "
         "'%-svg%' OR file_path LIKE '%_svg%' OR family_name LIKE '%color%' OR family_name LIKE '%svg%' OR "
         "format = 'SVG');"});
    // Rows written before keys used '/' only. Where '\' is an ordinary
    // file-name character (it is not a separator for the key function),
    // rewriting it would rename real files' keys, so only the flag is set.
    if (Platform::pathKey("a\\b") == "a/b")
        run("path_slashes_migrated_v1",
            {"UPDATE fonts SET file_path = REPLACE(file_path, '\\', '/') WHERE INSTR(file_path, '\\') > 0;",
             "UPDATE folder_state SET folder_path = REPLACE(folder_path, '\\', '/') WHERE "
             "INSTR(folder_path, '\\') > 0;"});
    else
        run("path_slashes_migrated_v1", {});
    run("system_flags_cleaned_v1",
        {"UPDATE fonts SET is_system = 0 WHERE is_system = 1 AND (file_path NOT LIKE "
         "'%windows/fonts%' AND file_path NOT LIKE '%windows\\fonts%' AND file_path NOT LIKE "
         "'%microsoft/windows/fonts%' AND file_path NOT LIKE '%microsoft\\windows\\fonts%');",
         "DELETE FROM app_config WHERE key = 'cached_catalog_stats';"});
    // Each result carries the classifier generation that decided it, so a
    // pass stopped halfway leaves the fonts it did decided. Results stored
    // before are of no known generation (0) and are decided once more.
    if (hasColumn(db, "fonts", "classifier_version"))
        run("classifier_version_v1", {});
    else
        run("classifier_version_v1", {"ALTER TABLE fonts ADD COLUMN classifier_version INTEGER DEFAULT 0;"});
    // Fonts under the GUST Font License (TeX Gyre, Latin Modern) name it in
    // their copyright line; the classifier now reads it as open source, and
    // the class stored with such a font is brought in line without a rescan.
    // Google rows are open source already; Adobe rows stay commercial. In a
    // catalogue that has the queried columns already, the class's column
    // follows; one that has them not yet makes them from the documents.
#define GUST_LICENCE_ROWS                                                                                        \
    " WHERE CASE WHEN json_valid(metadata_json) THEN COALESCE(json_extract(metadata_json, '$.source'), '') NOT IN " \
    "('adobe', 'google') AND COALESCE(json_extract(metadata_json, '$.licenseCategory'), '') != 'opensource' "      \
    "AND (instr(lower(COALESCE(json_extract(metadata_json, '$.license'), '') || ' ' || "                          \
    "COALESCE(json_extract(metadata_json, '$.licenseUrl'), '') || ' ' || "                                        \
    "COALESCE(json_extract(metadata_json, '$.copyright'), '')), 'gust font license') > 0 OR "                     \
    "instr(lower(COALESCE(json_extract(metadata_json, '$.license'), '') || ' ' || "                               \
    "COALESCE(json_extract(metadata_json, '$.licenseUrl'), '') || ' ' || "                                        \
    "COALESCE(json_extract(metadata_json, '$.copyright'), '')), 'gust-font-license') > 0) ELSE 0 END;"
    if (hasColumn(db, "fonts", "license_category"))
        run("licence_gust_open_source_v1",
            {"UPDATE fonts SET metadata_json = json_set(metadata_json, '$.licenseCategory', 'opensource'), "
             "license_category = 'opensource'" GUST_LICENCE_ROWS,
             "DELETE FROM app_config WHERE key = 'cached_catalog_stats';"});
    else
        run("licence_gust_open_source_v1",
            {"UPDATE fonts SET metadata_json = json_set(metadata_json, '$.licenseCategory', 'opensource')"
             GUST_LICENCE_ROWS,
             "DELETE FROM app_config WHERE key = 'cached_catalog_stats';"});
#undef GUST_LICENCE_ROWS
    return failed;
}

void FontDatabase::separateLegacyFingerprints()
{
    SQLite::Database& db = *m_connections->catalog;
    int64_t legacyTables = 0;
    {
        // Raises on failure: the catalogue cannot be read.
        SQLite::Statement q(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='font_fingerprints';");
        if (q.executeStep())
            legacyTables = q.getColumn(0).getInt64();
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
        detail::logFailure("separation of legacy fingerprints", e);
        // The attach may not have happened; a failing detach must not stop
        // the catalogue from opening. The separation is tried again at the
        // next start (the legacy table is dropped only at its end).
        tryExec(db, "DETACH DATABASE fp_target;");
    }
}

void FontDatabase::openFingerprintConnection(const std::string& path)
{
    m_connections->fingerprint.reset();
    m_connections->fingerprint = openConnection(path);
    SQLite::Database& fp = *m_connections->fingerprint;
    fp.exec("PRAGMA journal_mode = WAL;");
    fp.exec("PRAGMA synchronous = NORMAL;");
    fp.exec("PRAGMA busy_timeout = 5000;");
    fp.exec("PRAGMA mmap_size = 536870912;");
    fp.exec("PRAGMA cache_size = -64000;");
    fp.exec("PRAGMA temp_store = MEMORY;");
    if (hasColumn(fp, "font_fingerprints", "file_path")) {
        // Rows of the older layout are not converted; those fonts are
        // fingerprinted again. Dropped in one transaction, so a failure
        // leaves the old table whole and the upgrade is tried again.
        logInfo("Upgrading visual_fingerprints.db to Compact Clustered Schema v2...");
        detail::Transaction tx(fp);
        fp.exec("DROP INDEX IF EXISTS idx_fingerprint_cp;");
        fp.exec("DROP TABLE IF EXISTS font_fingerprints;");
        tx.commit();
        tryExec(fp, "VACUUM;", "compaction of visual_fingerprints.db");
    }
    fp.exec("CREATE TABLE IF NOT EXISTS fp_paths (font_id INTEGER PRIMARY KEY AUTOINCREMENT, file_path TEXT UNIQUE "
            "NOT NULL);");
    fp.exec("CREATE TABLE IF NOT EXISTS font_fingerprints (code_point INTEGER NOT NULL, font_id INTEGER NOT NULL, "
            "bitmask BLOB NOT NULL, PRIMARY KEY (code_point, font_id)) WITHOUT ROWID;");
    logInfo("Dedicated visual_fingerprints.db initialized (Compact Schema v2): " + path);
}

std::vector<std::string> FontDatabase::openCatalogue(const std::string& path)
{
    logInfo("Initializing SQLite database with WAL Mode: " + path);
    m_walCheckpointer->setDatabasePath(path);
    m_connections->closeCatalog();
    if (m_searchIndex)
        m_searchIndex->clear();
    m_connections->catalog = openConnection(path);
    ++m_catalogueOpenings;
    m_searchNeutralChanges = 0;
    SQLite::Database& db = *m_connections->catalog;
    db.exec("PRAGMA journal_mode = WAL;");
    db.exec("PRAGMA synchronous = NORMAL;");
    db.exec("PRAGMA busy_timeout = 5000;");
    db.exec("PRAGMA cache_size = -6000;");
    db.exec("PRAGMA temp_store = MEMORY;");
    db.exec("CREATE TABLE IF NOT EXISTS fonts (file_path TEXT PRIMARY KEY, family_name TEXT, postscript_name TEXT, "
            "format TEXT, is_variable INTEGER, is_color INTEGER, file_size INTEGER, last_write_time INTEGER, casing "
            "TEXT DEFAULT '', metadata_json TEXT);");
    for (const ColumnAddition& addition : kFontColumnAdditions)
        addColumnIfMissing(db, "fonts", addition);
    db.exec(kCreateAppConfig);
    for (const char* sql : kCatalogueSchema) {
        if (sql == nullptr)
            addColumnIfMissing(db, "font_tags", kFontTagsManual);
        else
            db.exec(sql);
    }
    // The one-shot migrations run once every table exists, so that each
    // completes (and records its flag) on the first start.
    std::vector<std::string> failed = runMigrations();
    // Every query reads the queried columns: a catalogue that cannot have
    // them is not opened (the failed migration left the file as it was).
    // They come last, so that a new catalogue's columns stand in the order
    // an older one's do once migrated.
    if (std::string error; !migrateQueriedColumns(db, error))
        throw std::runtime_error("its font list could not be brought up to date (" + error + ")");
    separateLegacyFingerprints();
    return failed;
}

namespace {

// What keeps `folder` from holding the databases; empty when nothing does.
std::string folderProblem(const std::string& folder)
{
    if (folder.empty())
        return "no data folder is known";
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (ec && status.type() != fs::file_type::not_found)
        return ec.message();
    if (status.type() == fs::file_type::not_found) {
        // Usually a file where a folder on the way should be.
        for (fs::path up = fs::path(folder).parent_path(); !up.empty() && up != up.parent_path();
             up = up.parent_path()) {
            const fs::file_status s = fs::status(up, ec);
            if (s.type() == fs::file_type::not_found)
                continue;
            if (s.type() != fs::file_type::directory)
                return up.string() + " is a file, not a folder";
            break;
        }
        return "it does not exist and could not be created";
    }
    if (status.type() != fs::file_type::directory)
        return "it is not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return {};
}

bool existsAt(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Removes the files an open that failed created at `path` (the database and
// its companions), so a full disk or a refused write leaves no empty files.
// Files that were there before are never touched.
void removeCreatedFiles(const std::string& path, const bool existedBefore[3])
{
    const std::string names[3] = {path, path + "-wal", path + "-shm"};
    for (int i = 0; i < 3; ++i) {
        if (existedBefore[i])
            continue;
        std::error_code ec;
        const auto size = fs::file_size(names[i], ec);
        if (!ec && (i == 2 || size == 0))
            fs::remove(names[i], ec);
    }
}

// Renames a damaged database and its companions to an unused name beside
// it; nothing is overwritten or deleted. The new name of the database, or
// empty (with `error`) when it could not be moved.
std::string keepAside(const std::string& path, std::string& error)
{
    char stamp[32] = {};
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    for (int n = 0; n < 1000; ++n) {
        std::string target = path + ".damaged-" + stamp + (n ? "-" + std::to_string(n) : std::string());
        if (existsAt(target) || existsAt(target + "-wal") || existsAt(target + "-shm"))
            continue;
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST)
                continue;
            error = std::strerror(errno);
            return {};
        }
        for (const char* companion : {"-wal", "-shm"})
            if (existsAt(path + companion) &&
                ::renameat2(AT_FDCWD, (path + companion).c_str(), AT_FDCWD, (target + companion).c_str(),
                            RENAME_NOREPLACE) != 0)
                logWarn("FontDatabase: could not move " + path + companion + " aside: " + std::strerror(errno));
        return target;
    }
    error = "no free name to keep it under";
    return {};
}

// Opens one database file into `connection` with `open`; when the file is
// damaged, it is kept aside and a new one is made in its place, and `notice`
// says so. Raises when the file cannot be used otherwise, after removing
// what the attempt created.
template <typename Open>
void openOrReplaceDamaged(const std::string& path, const char* what, std::unique_ptr<SQLite::Database>& connection,
                          std::string& notice, Open&& open)
{
    const bool existed[3] = {existsAt(path), existsAt(path + "-wal"), existsAt(path + "-shm")};
    try {
        open();
        return;
    } catch (const SQLite::Exception& e) {
        if (!isDamage(e) || !existed[0]) {
            // Closed first: closing may touch the companions again.
            connection.reset();
            removeCreatedFiles(path, existed);
            throw;
        }
        logError(std::string("FontDatabase: ") + path + " is damaged: " + e.what());
        connection.reset();
        std::string error;
        const std::string kept = keepAside(path, error);
        if (kept.empty())
            throw std::runtime_error(std::string("it is damaged (") + e.what() + ") and could not be moved aside: " +
                                     error);
        logWarn("FontDatabase: damaged " + path + " kept as " + kept);
        notice += std::string("The ") + what + " " + path + " was damaged (" + e.what() + "). It was kept as " + kept +
                  " and a new one was started.\n";
    }
    const bool fresh[3] = {false, existsAt(path + "-wal"), existsAt(path + "-shm")};
    try {
        open();
    } catch (...) {
        connection.reset();
        removeCreatedFiles(path, fresh);
        throw;
    }
}

}  // namespace

bool FontDatabase::initialize()
{
    std::lock_guard lock(m_catalogMutex);
    if (m_initialized && m_connections->catalog)
        return true;
    m_openError.clear();
    m_startupNotice.clear();
    const std::string folder = dataDirectory();
    if (const std::string problem = folderProblem(folder); !problem.empty()) {
        m_openError = "The data folder " + folder + " cannot be used: " + problem + ".";
        logError("FontDatabase: " + m_openError);
        return false;
    }
    const std::string path = catalogPath();
    std::vector<std::string> failedMigrations;
    try {
        openOrReplaceDamaged(path, "font catalogue", m_connections->catalog, m_startupNotice,
                             [&] { failedMigrations = openCatalogue(path); });
    } catch (const std::exception& e) {
        m_connections->closeCatalog();
        m_openError = "The font catalogue " + path + " could not be opened: " + e.what();
        logError("FontDatabase: " + m_openError);
        return false;
    }
    if (!failedMigrations.empty()) {
        std::string names;
        for (const auto& name : failedMigrations)
            names += (names.empty() ? "" : ", ") + name;
        m_startupNotice += "Some updates of the font catalogue could not be applied (" + names +
                           "); they will be tried again at the next start.\n";
    }
    {
        const std::string fpPath = fingerprintPath();
        std::lock_guard fpLock(m_fingerprintMutex);
        m_indexedCountValid = false;
        try {
            openOrReplaceDamaged(fpPath, "fingerprint store", m_connections->fingerprint, m_startupNotice,
                                 [&] { openFingerprintConnection(fpPath); });
        } catch (const std::exception& e) {
            m_connections->fingerprint.reset();
            detail::logFailure("opening visual_fingerprints.db", e);
            m_startupNotice += "The fingerprint store " + fpPath + " could not be opened (" + e.what() +
                               "); finding similar fonts is not available.\n";
        }
    }
    if (!m_startupNotice.empty() && m_startupNotice.back() == '\n')
        m_startupNotice.pop_back();
    // Rows may have changed since the stored suggestions were built.
    m_suggestionsStale = true;
    m_initialized = true;
    logInfo("SQLite FontDatabase initialized successfully with WAL Mode.");

    // Filling an empty catalogue from an older version's JSON cache, and the
    // first build of the suggestion table: each logs its own failure and
    // never keeps the database from opening.
    try {
        int64_t count = getCatalogFontCount();
        const fs::path legacy = fs::path(catalogPath()).parent_path() / "font_cache.json";
        std::error_code ec;
        if (count == 0 && fs::exists(legacy, ec)) {
            logInfo("Empty SQLite database detected with existing legacy font_cache.json. Starting auto-migration...");
            if (!migrateLegacyJsonCache(legacy.string()))
                logWarn("The legacy font_cache.json could not be migrated; the next scan catalogues the fonts");
            count = getCatalogFontCount();
        }
        if (count > 0) {
            int64_t suggestions = 0;
            SQLite::Statement q(*m_connections->catalog, "SELECT COUNT(*) FROM metadata_autocomplete;");
            if (q.executeStep())
                suggestions = q.getColumn(0).getInt64();
            if (suggestions == 0) {
                logInfo("Building initial metadata_autocomplete cache for " + std::to_string(count) + " fonts...");
                if (!rebuildMetadataAutocomplete())
                    logWarn("The designer and foundry suggestions could not be built; they are built on first use");
            }
        }
    } catch (const std::exception& e) {
        detail::logFailure("start-up import", e);
    }
    warmListReaders();
    return true;
}

void FontDatabase::warmListReaders()
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return;
    const char* file = sqlite3_db_filename(m_connections->catalog->getHandle(), "main");
    if (file != nullptr && *file != '\0')
        m_connections->readers.warmUp(file);
}

void FontDatabase::setListReaderWarmHook(std::function<void(const ReaderWarmStop&)> hook)
{
    std::lock_guard lock(m_catalogMutex);
    m_connections->readers.setWarmHook(std::move(hook));
}

bool FontDatabase::waitForListReaders(int mostMs)
{
    return m_connections->readers.waitForWarmUp(std::chrono::milliseconds(mostMs));
}

uint64_t FontDatabase::listReadersWarmed() const
{
    return m_connections->readers.readersWarmed();
}

uint64_t FontDatabase::listStatementsPrepared() const
{
    return m_connections->readers.statementsPrepared();
}

std::vector<ListReadTimes> FontDatabase::listReadTimes() const
{
    return m_connections->readers.recentReads();
}

bool FontDatabase::listReadersReady()
{
    return m_connections->readers.everyReaderHolds(detail::listWindowStatements(), Connections::kListReaders);
}

std::string FontDatabase::openError() const
{
    std::lock_guard lock(m_catalogMutex);
    return m_openError;
}

std::string FontDatabase::startupNotice() const
{
    std::lock_guard lock(m_catalogMutex);
    return m_startupNotice;
}

void FontDatabase::close()
{
    std::lock_guard lock(m_catalogMutex);
    m_walCheckpointer->stop();
    // No readying of the list readers holds a read while the log is folded.
    m_connections->readers.stopWarmUp();
    if (m_initialized) {
        m_initialized = false;
        {
            std::lock_guard fpLock(m_fingerprintMutex);
            m_indexedCountValid = false;
        }
        checkpointWal(true);
    }
    // Closing never raises (SQLiteCpp's destructor reports a refused close
    // through its assertion handler only).
    m_connections->closeCatalog();
    std::lock_guard fpLock(m_fingerprintMutex);
    m_connections->fingerprint.reset();
}

// ---------------------------------------------------------------------------
// Path keys and configuration

std::string FontDatabase::normalizePath(const std::string& path)
{
    return Platform::pathKey(path);
}

std::string FontDatabase::getAppConfig(const std::string& key)
{
    std::optional<std::string> value;
    // A failed read is logged by the reader; this form answers empty for it.
    (void)getAppConfig(key, value);
    return value.value_or(std::string());
}

bool FontDatabase::getAppConfig(const std::string& key, std::optional<std::string>& value)
{
    value.reset();
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    try {
        SQLite::Statement q(*m_connections->catalog, "SELECT value_json FROM app_config WHERE key = ?;");
        q.bind(1, key);
        if (q.executeStep())
            value = detail::text(q.getColumn(0));
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("getAppConfig", e);
        return false;
    }
}

bool FontDatabase::saveAppConfig(const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady())
        return false;
    try {
        const SearchNeutralWrite neutral(*this);
        SQLite::Statement q(*m_connections->catalog,
                            "INSERT OR REPLACE INTO app_config (key, value_json) VALUES (?, ?);");
        q.bind(1, key);
        q.bind(2, value);
        q.exec();
        return true;
    } catch (const std::exception& e) {
        detail::logFailure("saveAppConfig", e);
        return false;
    }
}

}  // namespace Kernova
