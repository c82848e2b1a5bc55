#pragma once

// Shared fixture of the database tests: a FontDatabase over a fresh
// temporary data folder, and a maker of font entries.

#include "db/FontDatabase.h"
#include "db/QueriedColumns.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kernova::Test {

inline CachedFontEntry makeEntry(const std::string& path, const std::string& family, int64_t time = 100,
                                 int64_t size = 1000)
{
    CachedFontEntry e;
    e.info.filePath = path;
    e.info.fileName = path.substr(path.find_last_of('/') + 1);
    e.info.familyName = family;
    e.info.postscriptName = family + "-Regular";
    e.info.styleName = "Regular";
    e.info.format = "TTF";
    e.info.fileSize = size;
    e.lastWriteTime = time;
    e.fileSize = size;
    return e;
}

// Overwrites page `page` (numbered from 1) of a database file with junk.
inline void overwritePage(const std::filesystem::path& file, int64_t page, int64_t pageSize)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((page - 1) * pageSize);
    const std::string junk(static_cast<std::size_t>(pageSize), '\x5A');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// Turns a catalogue into one of the version before the queried columns:
// they are dropped and the file's version set back, as that version left
// its files. The next open migrates it again.
inline void toOlderSchema(sqlite3* handle)
{
    for (const QueriedColumn& c : kQueriedColumns) {
        const std::string sql = std::string("ALTER TABLE fonts DROP COLUMN ") + c.column + ";";
        ASSERT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    }
    ASSERT_EQ(sqlite3_exec(handle, "PRAGMA user_version = 0;", nullptr, nullptr, nullptr), SQLITE_OK);
}

class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = makeTempDir("db");
        db = std::make_unique<FontDatabase>(dir);
        ASSERT_TRUE(db->initialize());
    }

    // The catalogue as the version before the queried columns left it,
    // opened again (and so migrated).
    void migrateAgain()
    {
        toOlderSchema(db->catalogueHandle());
        reopen();
    }

    void reopen()
    {
        db.reset();
        db = std::make_unique<FontDatabase>(dir);
        ASSERT_TRUE(db->initialize());
    }

    // Runs one query on the catalogue's own connection and returns the first
    // column of the first row as text ("" when there is none).
    std::string scalar(const std::string& sql, sqlite3* handle = nullptr)
    {
        sqlite3* h = handle ? handle : db->catalogueHandle();
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            if (t)
                out.assign(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        }
        sqlite3_finalize(st);
        return out;
    }
    int64_t count(const std::string& sql, sqlite3* handle = nullptr) { return std::stoll("0" + scalar(sql, handle)); }

    std::filesystem::path dir;
    std::unique_ptr<FontDatabase> db;
};

// Records the text of every statement a connection starts while alive.
class StatementTrace {
public:
    explicit StatementTrace(sqlite3* handle) : m_handle(handle)
    {
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &StatementTrace::callback, this);
    }
    ~StatementTrace() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }
    // Statements whose text starts with `prefix`.
    int countStartingWith(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& s : statements)
            if (s.rfind(prefix, 0) == 0)
                ++n;
        return n;
    }
    std::vector<std::string> statements;

private:
    static int callback(unsigned, void* self, void* stmt, void*)
    {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        static_cast<StatementTrace*>(self)->statements.emplace_back(sql ? sql : "");
        return 0;
    }
    sqlite3* m_handle;
};

}  // namespace Kernova::Test
