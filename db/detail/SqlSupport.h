#pragma once

// Helpers shared by the FontDatabase sources; not part of the folder's
// public surface.

#include "db/FontDatabase.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>

namespace Kernova {

struct FontDatabase::Connections {
    std::unique_ptr<SQLite::Database> catalog;
    std::unique_ptr<SQLite::Database> fingerprint;
};

namespace detail {

inline int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A column as text; NULL reads as empty. Keeps embedded bytes exactly.
inline std::string text(const SQLite::Column& column)
{
    const char* p = column.getText("");
    return std::string(p, static_cast<std::size_t>(column.getBytes()));
}

// Runs a statement, reporting instead of raising.
inline bool tryExec(SQLite::Database& db, const char* sql) noexcept
{
    try {
        db.exec(sql);
        return true;
    } catch (...) {
        return false;
    }
}

// An explicit transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(SQLite::Database& db) : m_db(db) { m_db.exec("BEGIN TRANSACTION;"); }
    ~Transaction()
    {
        if (!m_done)
            tryExec(m_db, "ROLLBACK;");
    }
    void commit()
    {
        m_db.exec("COMMIT;");
        m_done = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    SQLite::Database& m_db;
    bool m_done = false;
};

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

}  // namespace detail
}  // namespace Kernova
