#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kernova {

// Statements of one connection kept prepared between calls, by their text
// (the views' lookups differ only in how many values they bind, so a few are
// reused on every scroll). Cleared before their connection closes.
class StatementCache {
public:
    // The prepared statement of `sql` on `db`, reset and with no values
    // bound. Raises when SQLite cannot prepare it.
    SQLite::Statement& get(SQLite::Database& db, const std::string& sql);
    void clear() { m_statements.clear(); }

private:
    static constexpr std::size_t kKept = 16;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_statements;
};

// Read-only connections to the catalogue, so that the views' list reads run
// side by side and beside a scan's writes (the write-ahead log lets readers
// work together and next to the writer) instead of one after another on the
// catalogue's own connection. Each reader keeps its statements prepared and
// a page cache of a megabyte: the pages it reads stay in the system's file
// cache.
class CatalogueReaders {
public:
    struct Reader {
        std::unique_ptr<SQLite::Database> db;
        StatementCache statements;  // declared after `db`: finalized first

        SQLite::Statement& statement(const std::string& sql) { return statements.get(*db, sql); }
    };

    // A reader lent out; given back when it goes.
    class Lease {
    public:
        Lease(CatalogueReaders& owner, std::unique_ptr<Reader> reader);
        Lease(Lease&&) noexcept = default;
        ~Lease();
        Reader& operator*() const { return *m_reader; }
        Reader* operator->() const { return m_reader.get(); }

    private:
        CatalogueReaders* m_owner;
        std::unique_ptr<Reader> m_reader;
    };

    explicit CatalogueReaders(std::size_t most) : m_most(most) {}
    ~CatalogueReaders() { closeAll(); }
    CatalogueReaders(const CatalogueReaders&) = delete;
    CatalogueReaders& operator=(const CatalogueReaders&) = delete;

    // A reader of the catalogue file `path`: a free one, a new one while
    // fewer than `most` are open, else the next one given back. The caller
    // holds the catalogue's lock while taking it (so that no reader opens
    // while the catalogue is closed or replaced), not while using it.
    // Raises when a new reader cannot be opened.
    Lease take(const std::string& path);

    // Closes every reader, waiting for those lent out to come back. Called
    // under the catalogue's lock before its connection closes.
    void closeAll();

private:
    void giveBack(std::unique_ptr<Reader> reader);

    const std::size_t m_most;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<std::unique_ptr<Reader>> m_free;
    std::size_t m_open = 0;
};

}  // namespace Kernova
