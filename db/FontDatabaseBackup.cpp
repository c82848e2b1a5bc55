// FontDatabase: a compacted copy of the catalogue written to a file of the
// user's choice, and putting such a file in place of the live catalogue.
#include "db/FontDatabase.h"

#include "db/QueriedColumns.h"
#include "db/detail/SqlSupport.h"
#include "platform/Logger.h"
#include "platform/StepClock.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unordered_set>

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

// The columns the import copies from a backup, with the kind of value each
// holds. Tables and columns a backup lacks keep our schema's defaults; a
// value of another kind refuses the file. A queried column (QueriedColumns.h)
// holds whatever kind its document's member has.
enum class ValueKind { Text, Integer, Real, Any };

// The longest text each imported column may hold, in bytes. No real font or
// state comes near these; a longer value refuses the file, so a catalogue
// never holds a string no view can show.
constexpr std::size_t kMaxNameBytes = 4 * 1024;             // names, keys, kinds, colours
constexpr std::size_t kMaxPathBytes = 16 * 1024;            // paths and addresses
using detail::kMaxDocumentBytes;                             // one font's metadata, notes, rules
constexpr std::size_t kMaxStateBytes = 32 * 1024 * 1024;    // the organisation snapshot, reports

struct ImportedColumn {
    const char* name;
    ValueKind kind;
    std::size_t maxBytes = kMaxNameBytes;  // text only
};

struct ImportedTable {
    const char* name;
    std::vector<ImportedColumn> columns;
    std::vector<const char*> key;  // never NULL
};

std::vector<ImportedTable> makeImportedTables();

const std::vector<ImportedTable>& importedTables()
{
    static const std::vector<ImportedTable> tables = makeImportedTables();
    return tables;
}

std::vector<ImportedTable> makeImportedTables()
{
    using K = ValueKind;
    std::vector<ImportedTable> tables = {
        {"fonts",
         {{"file_path", K::Text, kMaxPathBytes},       {"family_name", K::Text},     {"postscript_name", K::Text},
          {"format", K::Text},          {"is_variable", K::Integer},  {"is_color", K::Integer},
          {"file_size", K::Integer},    {"last_write_time", K::Integer}, {"casing", K::Text},
          {"metadata_json", K::Text, kMaxDocumentBytes},   {"classification", K::Integer}, {"prop_weight", K::Integer},
          {"prop_width", K::Integer},   {"prop_xheight", K::Integer}, {"prop_contrast", K::Integer},
          {"prop_case", K::Integer},    {"is_monospace", K::Integer}, {"category_conf", K::Real},
          {"category_source", K::Integer}, {"is_system", K::Integer}, {"is_protected", K::Integer},
          {"classifier_version", K::Integer}},
         {"file_path"}},
        {"app_config", {{"key", K::Text}, {"value_json", K::Text, kMaxStateBytes}}, {"key"}},
        {"folder_state",
         {{"folder_path", K::Text, kMaxPathBytes},
          {"folder_name", K::Text},
          {"parent_path", K::Text, kMaxPathBytes},
          {"font_count", K::Integer},
          {"last_sync_time", K::Integer}},
         {"folder_path"}},
        {"operation_reports",
         {{"id", K::Text},
          {"timestamp", K::Integer},
          {"operation_type", K::Text},
          {"folder_path", K::Text, kMaxPathBytes},
          {"total_items", K::Integer},
          {"resolved_items", K::Integer},
          {"status", K::Text},
          {"report_text", K::Text, kMaxStateBytes},
          {"report_file_path", K::Text, kMaxPathBytes}},
         {"id"}},
        {"font_notes",
         {{"font_key", K::Text, kMaxPathBytes},
          {"license_category", K::Text},
          {"custom_license", K::Text, kMaxDocumentBytes},
          {"license_url", K::Text, kMaxPathBytes},
          {"notes", K::Text, kMaxDocumentBytes},
          {"updated_at", K::Integer}},
         {"font_key"}},
        {"font_usage",
         {{"font_key", K::Text, kMaxPathBytes},
          {"use_count", K::Integer},
          {"apply_count", K::Integer},
          {"activate_count", K::Integer},
          {"last_used_time", K::Integer},
          {"last_activated_time", K::Integer}},
         {"font_key"}},
        // The designer and foundry suggestions, derived from the fonts: taken
        // along so that opening the restored catalogue need not build them.
        {"metadata_autocomplete", {{"type", K::Text}, {"name", K::Text}, {"font_count", K::Integer}}, {"type", "name"}},
        {"tags",
         {{"id", K::Text},
          {"name", K::Text},
          {"parent_id", K::Text},
          {"color", K::Text},
          {"icon", K::Text},
          {"is_smart", K::Integer},
          {"rules_json", K::Text, kMaxDocumentBytes},
          {"created_at", K::Integer}},
         {"id"}},
        {"font_tags",
         {{"font_path", K::Text, kMaxPathBytes},
          {"tag_id", K::Text},
          {"assigned_at", K::Integer},
          {"is_manual", K::Integer}},
         {"font_path", "tag_id"}},
        {"pending_sync_relink",
         {{"postscript_name", K::Text},
          {"family_name", K::Text},
          {"style_name", K::Text},
          {"target_type", K::Text},
          {"target_id", K::Text},
          {"created_at", K::Integer}},
         {"postscript_name", "target_type", "target_id"}},
    };
    // Taken only from a file that has them all, else made from the
    // documents (see importRows).
    for (const QueriedColumn& c : kQueriedColumns)
        tables.front().columns.push_back({c.column, K::Any, kMaxDocumentBytes});
    return tables;
}

bool kindAccepts(ValueKind kind, int type, bool isKey)
{
    if (type == SQLITE_NULL)
        return !isKey;
    switch (kind) {
    case ValueKind::Text:
        return type == SQLITE_TEXT;
    case ValueKind::Integer:
        return type == SQLITE_INTEGER;
    case ValueKind::Real:
        return type == SQLITE_FLOAT || type == SQLITE_INTEGER;
    case ValueKind::Any:
        return true;
    }
    return false;
}

// Raw connection with SQLite's defences on: no schema writes, no functions
// with side effects from the file's schema, no triggers or views. Read-only
// unless `writable` (only for a private copy, to apply its log).
class InspectionConnection {
public:
    explicit InspectionConnection(const std::string& path, bool writable = false)
    {
        const int rc = sqlite3_open_v2(
            path.c_str(), &m_db, (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX,
            nullptr);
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

    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// The layout of the font table: its columns as declared, then its
// indexes' definitions in order.
const char* const kFontsLayout =
    "SELECT (SELECT group_concat(cid || '|' || name || '|' || type || '|' || \"notnull\" || '|' || "
    "COALESCE(dflt_value, '~') || '|' || pk || '|' || hidden, ';') FROM (SELECT * FROM pragma_table_xinfo('fonts') "
    "ORDER BY cid)) || ';;' || (SELECT COALESCE(group_concat(sql, ';'), '') FROM (SELECT sql FROM sqlite_master "
    "WHERE type = 'index' AND tbl_name = 'fonts' AND sql IS NOT NULL ORDER BY sql));";

// Whether the file's font table can be taken as it is stored, its rows and
// its indexes copied as they are (SQLite's transfer of a table between files
// of one layout, as VACUUM copies them) instead of row by row with the
// indexes built again: a file of the current version whose font table is
// laid out exactly as ours, every value of an accepted kind and size, no
// file twice. Any other file takes the import row by row, which names what
// it refuses.
bool fontsTakenAsStored(InspectionConnection& source, SQLite::Database& target, int fileVersion)
{
    if (fileVersion < kQueriedColumnsVersion)
        return false;
    const auto layout = source.column(kFontsLayout);
    SQLite::Statement ours(target, kFontsLayout);
    if (layout.size() != 1 || !ours.executeStep() || ours.getColumn(0).getString() != layout.front())
        return false;
    // Every value as the import would take it, read from the table itself
    // (not from an index the file brings).
    const std::vector<ImportedColumn>& columns = importedTables().front().columns;
    std::string select;
    for (const ImportedColumn& c : columns)
        select += (select.empty() ? "SELECT \"" : ", \"") + std::string(c.name) + "\"";
    select += " FROM fonts NOT INDEXED;";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(source.handle(), select.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return false;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, &sqlite3_finalize);
    std::unordered_set<std::string> files;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const int at = static_cast<int>(i);
            const int type = sqlite3_column_type(st, at);
            if (!kindAccepts(columns[i].kind, type, i == 0))
                return false;
            if ((type == SQLITE_TEXT || type == SQLITE_BLOB) &&
                static_cast<std::size_t>(sqlite3_column_bytes(st, at)) > columns[i].maxBytes)
                return false;
        }
        const auto* path = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!files.emplace(path, static_cast<std::size_t>(sqlite3_column_bytes(st, 0))).second)
            return false;
    }
    return rc == SQLITE_DONE;
}

// Copies the rows of the known tables and columns of `source` (the file at
// `sourcePath`) into the catalogue `target` (made with our own schema), in
// one transaction. Empty when every row was taken, else why the file is
// refused.
std::string importRows(InspectionConnection& source, const std::string& sourcePath, SQLite::Database& target,
                       Platform::StepClock& clock)
{
    int fileVersion = 0;
    {
        const auto version = source.column("PRAGMA user_version;");
        if (!version.empty())
            fileVersion = std::atoi(version.front().c_str());
    }
    const bool fontsAsStored = fontsTakenAsStored(source, target, fileVersion);
    clock.mark(fontsAsStored ? "layout checked (taken as stored)" : "layout checked (imported)");
    struct Attached {
        SQLite::Database* db = nullptr;
        ~Attached()
        {
            if (db)
                detail::tryExec(*db, "DETACH DATABASE snapshot;");
        }
    } attached;
    if (fontsAsStored) {
        // The file's schema is read but none of it runs: no function of its
        // is trusted, and only the font table, checked above, is copied.
        target.exec("PRAGMA trusted_schema = OFF;");
        SQLite::Statement attach(target, "ATTACH DATABASE ? AS snapshot;");
        attach.bind(1, sourcePath);
        attach.exec();
        attached.db = &target;
    }
    detail::Transaction tx(target);
    // The secondary indexes of the private catalogue are built once after
    // the rows are in: sorting each index once is several times quicker than
    // keeping a dozen of them up to date row by row. The font table's stay
    // when its rows and indexes are copied as stored.
    std::vector<std::string> indexes;
    {
        SQLite::Statement list(target, "SELECT name, sql, tbl_name FROM sqlite_master WHERE type = 'index' AND sql "
                                       "IS NOT NULL;");
        std::vector<std::string> names;
        while (list.executeStep()) {
            if (fontsAsStored && list.getColumn(2).getString() == "fonts")
                continue;
            names.push_back(list.getColumn(0).getString());
            indexes.push_back(list.getColumn(1).getString());
        }
        for (const std::string& name : names)
            target.exec("DROP INDEX \"" + name + "\";");
    }
    bool fillQueried = false;
    for (const ImportedTable& table : importedTables()) {
        const std::string name = table.name;
        if (fontsAsStored && name == "fonts") {
            // The table is empty and laid out as the file's: SQLite copies
            // its rows and index entries as they are.
            target.exec("INSERT INTO main.fonts SELECT * FROM snapshot.fonts;");
            continue;
        }
        if (source.column("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?;", &name).empty())
            continue;
        // Columns the file has; generated columns would run the file's own
        // expressions, so a file with one in a known column is refused.
        const auto present = source.column("SELECT name FROM pragma_table_xinfo(?) WHERE hidden = 0;", &name);
        const auto generated = source.column("SELECT name FROM pragma_table_xinfo(?) WHERE hidden != 0;", &name);
        const auto has = [&](const char* column) {
            return std::find(present.begin(), present.end(), column) != present.end();
        };
        // A file of an older version has no queried columns (or not all):
        // they are made from its documents once its rows are in.
        const bool isFonts = name == "fonts";
        const bool takeQueried =
            isFonts && fileVersion >= kQueriedColumnsVersion &&
            std::all_of(kQueriedColumns.begin(), kQueriedColumns.end(), [&](const QueriedColumn& c) { return has(c.column); });
        if (isFonts)
            fillQueried = !takeQueried;
        std::vector<const ImportedColumn*> columns;
        std::vector<bool> isKey;
        for (const ImportedColumn& c : table.columns) {
            if (std::find(generated.begin(), generated.end(), c.name) != generated.end())
                return "Selected file is not a valid Kernova database (column " + name + "." + c.name +
                       " is computed).";
            if (c.kind == ValueKind::Any && !takeQueried)
                continue;
            if (has(c.name)) {
                columns.push_back(&c);
                isKey.push_back(std::find_if(table.key.begin(), table.key.end(), [&](const char* k) {
                                    return std::string_view(k) == c.name;
                                }) != table.key.end());
            }
        }
        if (columns.empty())
            continue;
        std::string list;
        std::string marks;
        for (const ImportedColumn* c : columns) {
            list += (list.empty() ? "\"" : ", \"") + std::string(c->name) + "\"";
            marks += marks.empty() ? "?" : ", ?";
        }
        // Names are our own constants, never the file's text.
        const std::string select = "SELECT " + list + " FROM main.\"" + name + "\";";
        const std::string insertSql = "INSERT OR REPLACE INTO " + name + " (" + list + ") VALUES (" + marks + ");";
        sqlite3_stmt* in = nullptr;
        if (sqlite3_prepare_v2(target.getHandle(), insertSql.c_str(), -1, &in, nullptr) != SQLITE_OK)
            return std::string("Failed to restore the backup: ") + sqlite3_errmsg(target.getHandle());
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> insertGuard(in, &sqlite3_finalize);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(source.handle(), select.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return std::string("Failed to inspect backup file: ") + sqlite3_errmsg(source.handle());
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, &sqlite3_finalize);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const int at = static_cast<int>(i);
                const int type = sqlite3_column_type(st, at);
                if (!kindAccepts(columns[i]->kind, type, isKey[i]))
                    return "Selected file is not a valid Kernova database (column " + name + "." +
                           columns[i]->name + " holds a value of another type).";
                if (type == SQLITE_NULL) {
                    sqlite3_bind_null(in, at + 1);
                } else if (type == SQLITE_INTEGER) {
                    sqlite3_bind_int64(in, at + 1, sqlite3_column_int64(st, at));
                } else if (type == SQLITE_FLOAT) {
                    sqlite3_bind_double(in, at + 1, sqlite3_column_double(st, at));
                } else if (type == SQLITE_BLOB) {
                    const void* bytes = sqlite3_column_blob(st, at);
                    const int size = sqlite3_column_bytes(st, at);
                    if (static_cast<std::size_t>(size) > columns[i]->maxBytes)
                        return "Selected file is not a valid Kernova database (column " + name + "." +
                               columns[i]->name + " holds " + std::to_string(size) +
                               " bytes, more than any catalogue holds).";
                    sqlite3_bind_blob(in, at + 1, bytes, size, SQLITE_STATIC);
                } else {
                    const unsigned char* text = sqlite3_column_text(st, at);
                    const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(st, at));
                    if (bytes > columns[i]->maxBytes)
                        return "Selected file is not a valid Kernova database (column " + name + "." +
                               columns[i]->name + " holds a text of " + std::to_string(bytes) +
                               " bytes, longer than any catalogue holds).";
                    // Bound in place: the source row stays current until its next step.
                    sqlite3_bind_text(in, at + 1, reinterpret_cast<const char*>(text), static_cast<int>(bytes),
                                      SQLITE_STATIC);
                }
            }
            const int written = sqlite3_step(in);
            sqlite3_reset(in);
            if (written != SQLITE_DONE)
                return std::string("Failed to restore the backup: ") + sqlite3_errmsg(target.getHandle());
        }
        if (rc != SQLITE_DONE)
            return std::string("Failed to inspect backup file: ") + sqlite3_errmsg(source.handle());
    }
    clock.mark("rows");
    if (fillQueried) {
        fillQueriedColumns(target);
        clock.mark("queried columns");
    }
    for (const std::string& sql : indexes)
        target.exec(sql);
    clock.mark("indexes");
    tx.commit();
    return {};
}

// The answer of quick_check: "ok" for a sound file, else its first problem.
std::string quickCheck(InspectionConnection& db)
{
    const auto rows = db.column("PRAGMA quick_check;");
    if (rows.size() == 1 && rows.front() == "ok")
        return "ok";
    return rows.empty() ? std::string("no answer") : rows.front();
}

// Empty when the file's rows may replace the catalogue, else the reason they
// may not.
std::string inspectBackup(InspectionConnection& db)
{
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

// A private folder for one restore, made beside the catalogue and removed
// with everything in it (only copies this program made) when it goes.
class StagingFolder {
public:
    explicit StagingFolder(const std::string& dataFolder)
    {
        std::string pattern = (fs::path(dataFolder) / ".restore-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~StagingFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// True when `chosen` is, or resolves to, a file directly in the data folder
// or one of the live database files (also through another hard link).
bool isLiveDataFile(const fs::path& chosen, const std::string& dataFolder, const std::vector<std::string>& liveFiles)
{
    std::error_code ec;
    const fs::path resolved = fs::canonical(chosen, ec);
    if (ec)
        return false;
    if (fs::equivalent(resolved.parent_path(), dataFolder, ec) && !ec)
        return true;
    for (const std::string& live : liveFiles) {
        ec.clear();
        if (fs::equivalent(resolved, live, ec) && !ec)
            return true;
    }
    return false;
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
            // A backup without the organisation would restore an empty one.
            if (!saveAppConfig(kSnapshotKeys[0], snapshot.collections)
                || !saveAppConfig(kSnapshotKeys[1], snapshot.favorites)
                || !saveAppConfig(kSnapshotKeys[2], snapshot.syncedFolders)
                || !saveAppConfig(kSnapshotKeys[3], snapshot.settings)) {
                error = "Backup file could not be created: the collections and settings could not be stored.";
                logError(error);
                return false;
            }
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
    const std::string folder = dataDirectory();
    const std::string catalog = catalogPath();
    const std::string prints = fingerprintPath();
    if (isLiveDataFile(backupPath, folder,
                       {catalog, catalog + "-wal", catalog + "-shm", prints, prints + "-wal", prints + "-shm"})) {
        error = "Selected file belongs to Kernova's live data folder (" + folder +
                "). Choose a backup stored elsewhere.";
        logWarn("FontDatabase: restore refused a file of the live data folder: " + backupPath);
        return false;
    }
    // The chosen file (with its write-ahead log, when one lies beside it) is
    // copied into a private folder, and only the copies are opened: the
    // user's file is never written or removed, and may change meanwhile.
    StagingFolder staging(folder);
    if (staging.path().empty()) {
        error = "Failed to inspect backup file: no private folder could be made in " + folder + ".";
        return false;
    }
    Platform::StepClock clock;
    const std::string copy = (staging.path() / "source.db").string();
    fs::copy_file(backupPath, copy, ec);
    if (ec) {
        error = "Failed to inspect backup file: " + ec.message();
        return false;
    }
    const std::string wal = backupPath + "-wal";
    if (fs::exists(fs::symlink_status(wal, ec))) {
        if (!fs::is_regular_file(wal, ec)) {
            error = "The backup is incomplete: " + wal + " beside it is not a regular file.";
            return false;
        }
        fs::copy_file(wal, copy + "-wal", ec);
        if (ec) {
            error = "The backup is incomplete: its log " + wal + " could not be read (" + ec.message() + ").";
            return false;
        }
    }
    std::string refusal;
    const std::string staged = (staging.path() / "catalogue" / "font_cache.db").string();
    try {
        if (fs::exists(copy + "-wal")) {
            // Applies the log to the private copy.
            InspectionConnection withLog(copy, true);
            withLog.exec("PRAGMA wal_checkpoint(TRUNCATE);");
        }
        clock.mark("copy");
        InspectionConnection source(copy);
        refusal = inspectBackup(source);
        clock.mark("check");
        if (refusal.empty()) {
            // A catalogue of our own schema receives the rows; the file's
            // schema (constraints, indexes, column types) is never adopted.
            FontDatabase fresh(staging.path() / "catalogue");
            if (!fresh.initialize()) {
                refusal = "Failed to inspect backup file: " + fresh.openError();
            } else {
                std::lock_guard freshLock(fresh.m_catalogMutex);
                // Nothing reads this private file but the import: the list
                // readers its opening readies are stopped and closed, since
                // a reader's read keeps the journal's mode from changing.
                fresh.m_connections->readers.closeAll();
                SQLite::Database& target = *fresh.m_connections->catalog;
                // A private file that is thrown away on any failure: its
                // journal stays in memory and nothing is synced until the
                // import is complete.
                target.exec("PRAGMA journal_mode = MEMORY;");
                target.exec("PRAGMA synchronous = OFF;");
                // Room for the index builds' sorts, on this connection only.
                target.exec("PRAGMA cache_size = -65536;");
                target.exec("PRAGMA mmap_size = 1073741824;");
                clock.mark("new catalogue");
                refusal = importRows(source, copy, target, clock);
                if (refusal.empty())
                    target.exec("PRAGMA journal_mode = WAL;");
            }
            fresh.close();
            clock.mark("closed");
        }
    } catch (const std::exception& e) {
        refusal = std::string("Failed to inspect backup file: ") + e.what();
    }
    if (!refusal.empty()) {
        logWarn("FontDatabase: restore refused " + backupPath + ": " + refusal);
        error = refusal;
        return false;
    }
    if (!restoreStagedCatalogue(staged, backupPath, error))
        return false;
    clock.mark("replace and reopen");
    logInfo("FontDatabase: restore steps: " + clock.text());
    return true;
}

bool FontDatabase::restoreStagedCatalogue(const std::string& staged, const std::string& backupPath,
                                          std::string& error)
{
    const std::string catalog = catalogPath();
    const std::string kept = catalog + ".bak";
    // After a failed step the catalogue as it was is opened again.
    auto reopen = [this, &error] {
        if (!initialize())
            logError("The catalogue could not be opened again after a failed restore (" + error + ")");
    };
    std::error_code ec;
    close();
    // The live catalogue (whole: closing folded its log back) is kept under
    // another name; without it nothing is replaced.
    removeCompanions(catalog);
    const bool hadCatalogue = fs::exists(catalog, ec);
    if (hadCatalogue)
        fs::rename(catalog, kept, ec);
    if (ec) {
        error = "Could not keep a copy of the current database: " + ec.message();
        fs::remove(staged, ec);
        reopen();
        return false;
    }
    // Back to the catalogue as it was before the restore.
    auto putBack = [&] {
        std::error_code ignored;
        removeCompanions(catalog);
        if (hadCatalogue) {
            fs::remove(catalog, ignored);
            fs::rename(kept, catalog, ignored);
            if (ignored)
                logError("The catalogue kept as " + kept + " could not be put back: " + ignored.message());
        }
        reopen();
    };
    fs::rename(staged, catalog, ec);
    if (ec) {
        error = "Failed to copy backup file into active database: " + ec.message();
        fs::remove(staged, ec);
        putBack();
        return false;
    }
    if (!initialize()) {
        error = "Failed to re-initialize database after restoration.";
        close();
        putBack();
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
