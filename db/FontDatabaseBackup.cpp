// FontDatabase: a compacted copy of the catalogue written to a file of the
// user's choice, and putting such a file in place of the live catalogue.
#include "db/FontDatabase.h"

#include "db/detail/SqlSupport.h"
#include "platform/Logger.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

namespace Kernova {

namespace fs = std::filesystem;

namespace {

const char* const kSnapshotKeys[] = {"collections", "favorites", "synced_folders", "settings"};

// Tables a restored file may hold, with the columns and key our statements
// rely on. `fonts` must be there; the others are created when missing, so a
// file only needs them right when it has them. Columns added in later
// versions are not listed: opening the catalogue adds them.
struct ExpectedTable {
    const char* name;
    bool required;
    std::vector<const char*> columns;
    std::vector<const char*> key;
};

const std::vector<ExpectedTable>& expectedTables()
{
    static const std::vector<ExpectedTable> tables = {
        {"fonts",
         true,
         {"file_path", "family_name", "postscript_name", "format", "is_variable", "is_color", "file_size",
          "last_write_time", "metadata_json"},
         {"file_path"}},
        {"app_config", false, {"key", "value_json"}, {"key"}},
        {"folder_state",
         false,
         {"folder_path", "folder_name", "parent_path", "font_count", "last_sync_time"},
         {"folder_path"}},
        {"operation_reports", false, {"id", "timestamp"}, {"id"}},
        {"font_notes",
         false,
         {"font_key", "license_category", "custom_license", "license_url", "notes", "updated_at"},
         {"font_key"}},
        {"font_usage",
         false,
         {"font_key", "use_count", "apply_count", "activate_count", "last_used_time", "last_activated_time"},
         {"font_key"}},
        {"metadata_autocomplete", false, {"type", "name", "font_count"}, {"type", "name"}},
        {"tags", false, {"id", "name", "parent_id", "color", "icon", "is_smart", "rules_json", "created_at"}, {"id"}},
        {"font_tags", false, {"font_path", "tag_id", "assigned_at"}, {"font_path", "tag_id"}},
        {"pending_sync_relink",
         false,
         {"postscript_name", "family_name", "style_name", "target_type", "target_id", "created_at"},
         {"postscript_name", "target_type", "target_id"}},
    };
    return tables;
}

// Raw read-only connection with SQLite's defences on: no schema writes, no
// functions with side effects from the file's schema, no triggers or views.
class InspectionConnection {
public:
    explicit InspectionConnection(const std::string& path)
    {
        const int rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            throw std::runtime_error(m_db ? sqlite3_errmsg(m_db) : "cannot open the file");
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        exec("PRAGMA trusted_schema = OFF;");
    }
    ~InspectionConnection() { sqlite3_close_v2(m_db); }
    InspectionConnection(const InspectionConnection&) = delete;
    InspectionConnection& operator=(const InspectionConnection&) = delete;

    void exec(const char* sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : sqlite3_errmsg(m_db);
            sqlite3_free(message);
            throw std::runtime_error(text);
        }
    }

    // Every row's first column as text, with one bound text parameter when
    // `parameter` is given.
    std::vector<std::string> column(const char* sql, const std::string* parameter = nullptr)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        if (parameter != nullptr)
            sqlite3_bind_text(st, 1, parameter->c_str(), static_cast<int>(parameter->size()), SQLITE_TRANSIENT);
        std::vector<std::string> rows;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            rows.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
};

// The answer of quick_check: "ok" for a sound file, else its first problem.
std::string quickCheck(InspectionConnection& db)
{
    const auto rows = db.column("PRAGMA quick_check;");
    if (rows.size() == 1 && rows.front() == "ok")
        return "ok";
    return rows.empty() ? std::string("no answer") : rows.front();
}

// Empty when the file may replace the catalogue, else the reason it may not.
std::string inspectBackup(const std::string& path)
{
    InspectionConnection db(path);
    const std::string check = quickCheck(db);
    if (check != "ok")
        return "Backup file is corrupted (quick_check: " + check + ")";
    if (!db.column("SELECT name FROM sqlite_master WHERE type IN ('trigger', 'view');").empty())
        return "Selected file is not a valid Kernova database (it contains triggers or views).";
    if (!db.column("SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE 'CREATE VIRTUAL%';").empty())
        return "Selected file is not a valid Kernova database (it contains virtual tables).";
    for (const auto& table : expectedTables()) {
        const std::string name = table.name;
        const bool present =
            !db.column("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?;", &name).empty();
        if (!present) {
            if (table.required)
                return "Selected file is not a valid Kernova database (missing fonts table).";
            continue;
        }
        const auto columns = db.column("SELECT name FROM pragma_table_info(?);", &name);
        const auto keyColumns = db.column("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk;", &name);
        for (const char* wanted : table.columns)
            if (std::find(columns.begin(), columns.end(), wanted) == columns.end())
                return "Selected file is not a valid Kernova database (table " + name + " lacks column " + wanted +
                       ").";
        if (keyColumns != std::vector<std::string>(table.key.begin(), table.key.end()))
            return "Selected file is not a valid Kernova database (table " + name + " has another key).";
    }
    return {};
}

void removeCompanions(const std::string& database)
{
    std::error_code ec;
    fs::remove(database + "-wal", ec);
    fs::remove(database + "-shm", ec);
}

}  // namespace

void FontDatabase::setOrganisationSnapshotHooks(OrganisationSnapshotHooks hooks)
{
    std::lock_guard lock(m_catalogMutex);
    m_organisationHooks = std::move(hooks);
}

bool FontDatabase::backupDatabase(const std::string& targetPath, std::string& error)
{
    std::lock_guard lock(m_catalogMutex);
    if (!catalogueReady()) {
        error = "Database is not initialized.";
        return false;
    }
    std::error_code ec;
    // Absolute, so that SQLite never reads the name as a URI.
    const fs::path target = fs::absolute(fs::path(targetPath), ec);
    const std::string catalog = catalogPath();
    for (const std::string& live : {catalog, catalog + "-wal", catalog + "-shm"}) {
        if (fs::equivalent(target, live, ec) && !ec) {
            error = "Backup file could not be created.";
            return false;
        }
    }
    // Written beside the target and renamed over it once checked, so that a
    // failed backup never destroys an older one.
    const fs::path temporary = target.string() + ".kernova-tmp";
    try {
        if (m_organisationHooks.capture) {
            const OrganisationSnapshot snapshot = m_organisationHooks.capture();
            saveAppConfig(kSnapshotKeys[0], snapshot.collections);
            saveAppConfig(kSnapshotKeys[1], snapshot.favorites);
            saveAppConfig(kSnapshotKeys[2], snapshot.syncedFolders);
            saveAppConfig(kSnapshotKeys[3], snapshot.settings);
        }
        SQLite::Database& db = *m_connections->catalog;
        db.exec("PRAGMA wal_checkpoint(PASSIVE);");
        fs::remove(temporary, ec);
        SQLite::Statement vacuum(db, "VACUUM INTO ?;");
        vacuum.bind(1, temporary.string());
        vacuum.exec();
        const auto size = fs::file_size(temporary, ec);
        if (ec || size == 0) {
            fs::remove(temporary, ec);
            error = "Backup file could not be created.";
            return false;
        }
        std::string check;
        {
            InspectionConnection written(temporary.string());
            check = quickCheck(written);
        }
        removeCompanions(temporary.string());
        if (check != "ok") {
            fs::remove(temporary, ec);
            error = "Backup validation failed: " + check;
            return false;
        }
        fs::rename(temporary, target, ec);
        if (ec) {
            fs::remove(temporary, ec);
            error = "Backup file could not be created.";
            return false;
        }
        logInfo("Successfully generated SQLite database backup to: " + targetPath);
        return true;
    } catch (const std::exception& e) {
        fs::remove(temporary, ec);
        removeCompanions(temporary.string());
        error = e.what();
        logError(std::string("Exception during backupDatabase: ") + e.what());
        return false;
    }
}

bool FontDatabase::restoreDatabaseFromFile(const std::string& backupPath, std::string& error)
{
    std::lock_guard lock(m_catalogMutex);
    std::error_code ec;
    if (!fs::is_regular_file(backupPath, ec) || fs::file_size(backupPath, ec) == 0 || ec) {
        error = "Selected backup file does not exist or is empty.";
        return false;
    }
    // The file is copied into the data folder first and the copy is what is
    // checked and then put in place: the user's file may change meanwhile.
    const std::string catalog = catalogPath();
    const std::string staged = catalog + ".restore";
    fs::remove(staged, ec);
    removeCompanions(staged);
    fs::copy_file(backupPath, staged, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(staged, ec);
        error = "Failed to inspect backup file: " + ec.message();
        return false;
    }
    std::string refusal;
    try {
        refusal = inspectBackup(staged);
    } catch (const std::exception& e) {
        refusal = std::string("Failed to inspect backup file: ") + e.what();
    }
    removeCompanions(staged);
    if (!refusal.empty()) {
        fs::remove(staged, ec);
        error = refusal;
        return false;
    }
    return restoreStagedCatalogue(staged, backupPath, error);
}

bool FontDatabase::restoreStagedCatalogue(const std::string& staged, const std::string& backupPath,
                                          std::string& error)
{
    const std::string catalog = catalogPath();
    const std::string kept = catalog + ".bak";
    std::error_code ec;
    close();
    // Without a copy of the live catalogue nothing is replaced.
    if (fs::exists(catalog, ec))
        fs::copy_file(catalog, kept, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "Could not keep a copy of the current database: " + ec.message();
        fs::remove(staged, ec);
        initialize();
        return false;
    }
    removeCompanions(catalog);
    fs::rename(staged, catalog, ec);
    if (ec) {
        error = "Failed to copy backup file into active database: " + ec.message();
        fs::remove(staged, ec);
        initialize();
        return false;
    }
    if (!initialize()) {
        error = "Failed to re-initialize database after restoration.";
        // Back to the catalogue as it was before the restore.
        close();
        removeCompanions(catalog);
        fs::copy_file(kept, catalog, fs::copy_options::overwrite_existing, ec);
        initialize();
        return false;
    }
    OrganisationSnapshot snapshot{getAppConfig(kSnapshotKeys[0]), getAppConfig(kSnapshotKeys[1]),
                                  getAppConfig(kSnapshotKeys[2]), getAppConfig(kSnapshotKeys[3])};
    const bool hasSnapshot = !snapshot.collections.empty() || !snapshot.favorites.empty() ||
                             !snapshot.syncedFolders.empty() || !snapshot.settings.empty();
    if (hasSnapshot && m_organisationHooks.restore)
        m_organisationHooks.restore(snapshot);
    logInfo("Successfully restored SQLite database from: " + backupPath);
    return true;
}

}  // namespace Kernova
