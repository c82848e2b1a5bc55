/*
 * Moves members of the stored font documents into columns of their own, with kQueriedColumns as
 * the single list behind the column names, the fill statement and the migration. The migration
 * compares user_version, adds the missing columns, fills them and raises the version, in that
 * order and in one transaction.
 */
#include "db/QueriedColumns.h"

#include "db/detail/SqlSupport.h"
#include "platform/Logger.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace Kernova {

namespace {

bool fontsHasColumn(SQLite::Database& db, const char* column)
{
    SQLite::Statement q(db, "SELECT COUNT(*) FROM pragma_table_info('fonts') WHERE name = ?;");
    q.bind(1, column);
    return q.executeStep() && q.getColumn(0).getInt64() > 0;
}

int userVersion(SQLite::Database& db)
{
    SQLite::Statement q(db, "PRAGMA user_version;");
    return q.executeStep() ? q.getColumn(0).getInt() : 0;
}

}  // namespace

std::string queriedColumnList()
{
    std::string list;
    for (const QueriedColumn& c : kQueriedColumns)
        list += (list.empty() ? "" : ", ") + std::string(c.column);
    return list;
}

std::string fillQueriedColumnsSql()
{
    // One statement: SQLite parses each document once for all its members.
    // A document that is not JSON gives NULL everywhere, as it gives no
    // member to any reader.
    std::string sql = "UPDATE fonts SET ";
    bool first = true;
    for (const QueriedColumn& c : kQueriedColumns) {
        // Column and member names become part of the SQL text, because SQLite cannot bind an
        // identifier, so they must come from the fixed list.
        sql += (first ? "" : ", ") + std::string(c.column) + " = json_extract(metadata_json, '$." + c.member + "')";
        first = false;
    }
    // json_extract raises an error on malformed JSON, which would end the update for all rows, so
    // such rows are left out.
    sql += " WHERE json_valid(metadata_json);";
    return sql;
}

void fillQueriedColumns(SQLite::Database& db)
{
    db.exec(fillQueriedColumnsSql());
}

bool migrateQueriedColumns(SQLite::Database& db, std::string& error)
{
    try {
        // A catalogue already at this version or a later one is left as it is.
        if (userVersion(db) >= kQueriedColumnsVersion)
            return true;
        logInfo("FontDatabase: moving the queried members of the font documents into columns");
        detail::Transaction tx(db);
        for (const QueriedColumn& c : kQueriedColumns) {
            // Adding a column that exists is an error in SQLite, so a table that has some of them
            // gets only the rest.
            if (!fontsHasColumn(db, c.column))
                db.exec(std::string("ALTER TABLE fonts ADD COLUMN ") + c.column + ";");
        }
        fillQueriedColumns(db);
        // The version is part of the database and commits together with the columns, so it cannot
        // announce columns that were not filled.
        db.exec("PRAGMA user_version = " + std::to_string(kQueriedColumnsVersion) + ";");
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        detail::logFailure("migration of the queried columns", e);
        return false;
    }
}

}  // namespace Kernova
