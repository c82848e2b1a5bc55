#pragma once

// Helpers shared by the FontDatabase sources; not part of the folder's
// public surface.

#include "db/CatalogueReaders.h"
#include "db/FontDatabase.h"
#include "db/FontSearchIndex.h"
#include "db/SearchRule.h"
#include "db/detail/ColumnText.h"
#include "platform/Logger.h"
#include "platform/SystemFontDirectories.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace Kernova {

namespace detail {
// The statements a view's windows are read with when it sets no condition.
std::vector<std::string> listWindowStatements();
// Readies a list reader: prepares those statements and reads one window
// spread over the catalogue (see CatalogueReaders::warmUp).
void warmListReader(CatalogueReaders::Reader& reader, const CatalogueReaders::WarmStop& stop);
}  // namespace detail

struct FontDatabase::Connections {
    Connections() { readers.setWarmStep(&detail::warmListReader); }

    std::unique_ptr<SQLite::Database> catalog;
    std::unique_ptr<SQLite::Database> fingerprint;
    // The catalogue connection's statements kept prepared; declared after
    // it, so that they are finalized before it closes.
    StatementCache catalogStatements;

    SQLite::Statement& reusableCatalogStatement(const std::string& sql) { return catalogStatements.get(*catalog, sql); }

    // Read-only connections for the views' list reads (see CatalogueReaders).
    // Declared after the catalogue's connection, so that they close first.
    CatalogueReaders readers{kListReaders};
    static constexpr std::size_t kListReaders = 3;

    void closeCatalog()
    {
        readers.closeAll();
        catalogStatements.clear();
        catalog.reset();
    }
};

namespace detail {

inline int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Logs a failed operation once: "FontDatabase <operation> failed: <SQLite's
// message>". Each catch block calls it exactly once and then reports the
// failure to its caller.
inline void logFailure(const char* operation, const char* message)
{
    logError(std::string("FontDatabase ") + operation + " failed: " + (message ? message : "unknown error"));
}

inline void logFailure(const char* operation, const std::exception& e)
{
    logFailure(operation, e.what());
}

// A column as text; NULL reads as empty. Keeps embedded bytes exactly.
inline std::string text(const SQLite::Column& column)
{
    const char* p = column.getText("");
    return std::string(p, static_cast<std::size_t>(column.getBytes()));
}

// kernova_os_font_path(path): 1 when the path lies in a font folder the
// operating system manages, else 0. Usable in statements only, never in a
// schema (a file's triggers or views cannot call it). Returns SQLite's result
// code.
inline int registerCatalogueFunctions(sqlite3* handle)
{
    return sqlite3_create_function_v2(
        handle, "kernova_os_font_path", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
        [](sqlite3_context* context, int, sqlite3_value** args) {
            const unsigned char* path = sqlite3_value_text(args[0]);
            const int bytes = sqlite3_value_bytes(args[0]);
            const bool managed =
                path != nullptr &&
                Platform::isOsManagedFontPath(std::string_view(reinterpret_cast<const char*>(path),
                                                               static_cast<std::size_t>(bytes)));
            sqlite3_result_int(context, managed ? 1 : 0);
        },
        nullptr, nullptr, nullptr);
}

// kernova_whole_word(text, word): 1 when `word` occurs in `text` as a whole
// word, ASCII letters compared without case as LIKE compares them (the
// search rule's test of designers and foundries, SearchRule.h), else 0; 0
// for a NULL text.
inline int registerWholeWordFunction(sqlite3* handle)
{
    return sqlite3_create_function_v2(
        handle, "kernova_whole_word", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
        [](sqlite3_context* context, int, sqlite3_value** args) {
            const auto textOf = [](sqlite3_value* value) {
                const unsigned char* t = sqlite3_value_text(value);
                return t == nullptr ? std::string()
                                    : foldAscii(std::string(reinterpret_cast<const char*>(t),
                                                            static_cast<std::size_t>(sqlite3_value_bytes(value))));
            };
            const bool held = sqlite3_value_type(args[0]) != SQLITE_NULL
                              && holdsWholeWord(textOf(args[0]), textOf(args[1]));
            sqlite3_result_int(context, held ? 1 : 0);
        },
        nullptr, nullptr, nullptr);
}

// Registers the catalogue's functions on a connection, raising when SQLite
// refuses (a statement that calls them would fail later, far from the cause).
inline void requireCatalogueFunctions(SQLite::Database& db)
{
    int rc = registerCatalogueFunctions(db.getHandle());
    if (rc == SQLITE_OK)
        rc = registerWholeWordFunction(db.getHandle());
    if (rc != SQLITE_OK)
        throw SQLite::Exception(db.getHandle(), rc);
}

// A read-only connection of its own to a catalogue file, for long reads that
// must not hold the catalogue lock. Null (and logged) when it cannot be
// opened.
inline std::unique_ptr<SQLite::Database> openReadOnly(const std::string& path)
{
    try {
        auto db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
        sqlite3_extended_result_codes(db->getHandle(), 1);
        db->exec("PRAGMA busy_timeout = 5000;");
        requireCatalogueFunctions(*db);
        return db;
    } catch (const std::exception& e) {
        logFailure("read-only open", e);
        return nullptr;
    }
}

// Runs a statement, reporting instead of raising. With an operation name a
// failure is logged under it; without one the caller expects that the
// statement may fail (a ROLLBACK with no transaction open).
inline bool tryExec(SQLite::Database& db, const char* sql, const char* operation = nullptr) noexcept
{
    try {
        db.exec(sql);
        return true;
    } catch (const std::exception& e) {
        if (operation)
            logFailure(operation, e);
        return false;
    }
}

// Inside a transaction already open on the connection (one the caller of
// FontDatabase::runInTransaction holds), a nested transaction is a savepoint:
// its rollback undoes only its own statements and its commit releases it, so
// the outer transaction still decides.
inline bool insideTransaction(SQLite::Database& db)
{
    return sqlite3_get_autocommit(db.getHandle()) == 0;
}

// An explicit transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(SQLite::Database& db) : m_db(db), m_nested(insideTransaction(db))
    {
        m_db.exec(m_nested ? "SAVEPOINT kernova_nested;" : "BEGIN TRANSACTION;");
    }
    ~Transaction()
    {
        if (m_done)
            return;
        if (m_nested) {
            tryExec(m_db, "ROLLBACK TO kernova_nested;");
            tryExec(m_db, "RELEASE kernova_nested;");
        } else {
            tryExec(m_db, "ROLLBACK;");
        }
    }
    void commit()
    {
        m_db.exec(m_nested ? "RELEASE kernova_nested;" : "COMMIT;");
        m_done = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    SQLite::Database& m_db;
    bool m_nested = false;
    bool m_done = false;
};

// Runs `body` inside an explicit transaction of its own (a savepoint when one
// is open already) and commits it. Any failure is logged ("SQLite BEGIN
// TRANSACTION error: …", "SQLite <what> error: …", "SQLite <what> unknown
// error", "SQLite COMMIT error: …"), rolls back and returns false.
template <typename Body>
bool runLoggedTransaction(SQLite::Database& db, const char* what, Body&& body)
{
    const bool nested = insideTransaction(db);
    const char* rollback = nested ? "ROLLBACK TO kernova_nested;" : "ROLLBACK;";
    auto undo = [&] {
        tryExec(db, rollback);
        if (nested)
            tryExec(db, "RELEASE kernova_nested;");
    };
    try {
        db.exec(nested ? "SAVEPOINT kernova_nested;" : "BEGIN TRANSACTION;");
    } catch (const std::exception& e) {
        logError(std::string("SQLite BEGIN TRANSACTION error: ") + e.what());
        return false;
    }
    try {
        body();
    } catch (const std::exception& e) {
        logError(std::string("SQLite ") + what + " error: " + e.what());
        undo();
        return false;
    } catch (...) {
        logError(std::string("SQLite ") + what + " unknown error");
        undo();
        return false;
    }
    try {
        db.exec(nested ? "RELEASE kernova_nested;" : "COMMIT;");
    } catch (const std::exception& e) {
        logError(std::string("SQLite COMMIT error: ") + e.what());
        undo();
        return false;
    }
    return true;
}

// The longest stored font document (metadata_json, notes, rules) read or
// restored, in bytes: no real font comes near it, and a longer one is never
// parsed.
inline constexpr std::size_t kMaxDocumentBytes = 1024 * 1024;

// Byte-wise range [lower, upper) of every key below `folderKey` (keys that
// start with the folder and a '/'), so that a folder never matches a sibling
// with a longer name and no character of the name acts as a wildcard.
struct FolderRange {
    std::string self;   // the folder's own key, without a trailing '/'
    std::string lower;  // self + "/"
    std::string upper;  // self + "0" ('/' + 1)
};

inline FolderRange folderRange(const std::string& folderKey)
{
    FolderRange r;
    r.self = folderKey;
    while (!r.self.empty() && r.self.back() == '/')
        r.self.pop_back();
    r.lower = r.self + "/";
    r.upper = r.self + "0";
    return r;
}

// The condition "file_path is the folder or lies below it"; its three
// placeholders take bindFolderRange().
#define KERNOVA_FILE_PATH_IN_FOLDER "(file_path >= ? AND file_path < ?) OR file_path = ?"

// Binds `range` to the placeholders of KERNOVA_FILE_PATH_IN_FOLDER, which are
// the first three of `q`.
inline void bindFolderRange(SQLite::Statement& q, const FolderRange& range)
{
    q.bind(1, range.lower);
    q.bind(2, range.upper);
    q.bind(3, range.self);
}

}  // namespace detail
}  // namespace Kernova
