#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Kernova {

// Statements of one connection kept prepared between calls, by their text
// (the views' lookups differ only in how many values they bind, so a few are
// reused on every scroll). Cleared before their connection closes.
class StatementCache {
public:
    // `prepared` (when given) counts every statement this cache prepares.
    explicit StatementCache(std::atomic<uint64_t>* prepared = nullptr) : m_prepared(prepared) {}

    // The prepared statement of `sql` on `db`, reset and with no values
    // bound. Raises when SQLite cannot prepare it.
    SQLite::Statement& get(SQLite::Database& db, const std::string& sql);
    bool holds(const std::string& sql) const { return m_statements.count(sql) != 0; }
    void clear() { m_statements.clear(); }
    // Time spent preparing statements since construction.
    std::chrono::nanoseconds preparing() const { return m_preparing; }

private:
    static constexpr std::size_t kKept = 16;
    std::atomic<uint64_t>* m_prepared;
    std::chrono::nanoseconds m_preparing{0};
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_statements;
};

class CatalogueReaders;

// How one list read went, on the steady clock: when it asked for the
// catalogue, held its lock and was done; how long it waited for a reader,
// whether it opened one of its own (a reader not readied), how long it
// prepared statements, and how many pages it found in the reader's page cache
// and how many it had to read.
struct ListReadTimes {
    std::chrono::steady_clock::time_point asked;
    std::chrono::steady_clock::time_point locked;
    std::chrono::steady_clock::time_point done;
    std::chrono::nanoseconds waited{0};
    std::chrono::nanoseconds preparing{0};
    bool opened = false;
    int cacheHits = 0;
    int cacheMisses = 0;
};

// Asked between the steps of a readers' warm-up: true once it should stop
// (the readers close, or a read waits for a reader).
class ReaderWarmStop {
public:
    explicit ReaderWarmStop(CatalogueReaders& owner) : m_owner(owner) {}
    bool requested() const;
    // Waits until a stop is asked for or `most` has passed; true when asked
    // for.
    bool waitFor(std::chrono::milliseconds most) const;

private:
    CatalogueReaders& m_owner;
};

// Read-only connections to the catalogue, so that the views' list reads run
// side by side and beside a scan's writes (the write-ahead log lets readers
// work together and next to the writer) instead of one after another on the
// catalogue's own connection. Each reader keeps its statements prepared and
// a page cache of a megabyte: the pages it reads stay in the system's file
// cache.
//
// A reader's first reads are slow: its first statement reads the schema, each
// statement is prepared once, and its page cache starts empty (and is dropped
// whenever another connection writes). A warm-up on a thread of its own opens
// the readers and readies them before the views need them (see warmUp).
class CatalogueReaders {
public:
    struct Reader {
        explicit Reader(std::atomic<uint64_t>* prepared) : statements(prepared) {}
        std::unique_ptr<SQLite::Database> db;
        StatementCache statements;  // declared after `db`: finalized first

        SQLite::Statement& statement(const std::string& sql) { return statements.get(*db, sql); }
    };

    using WarmStop = ReaderWarmStop;
    // Readies a reader: prepares the statements the views read with and
    // reads a little, asking `stop` between steps. Raises on a failed read.
    using WarmStep = std::function<void(Reader&, const WarmStop&)>;

    // A reader lent out; given back when it goes.
    class Lease {
    public:
        Lease(CatalogueReaders& owner, std::unique_ptr<Reader> reader);
        Lease(Lease&&) noexcept = default;
        ~Lease();
        Reader& operator*() const { return *m_reader; }
        Reader* operator->() const { return m_reader.get(); }
        // How long the take waited for a reader, and whether it opened one.
        std::chrono::nanoseconds waited() const { return m_waited; }
        bool opened() const { return m_opened; }

    private:
        friend class CatalogueReaders;
        CatalogueReaders* m_owner;
        std::unique_ptr<Reader> m_reader;
        std::chrono::nanoseconds m_waited{0};
        bool m_opened = false;
    };

    explicit CatalogueReaders(std::size_t most) : m_most(most) {}
    ~CatalogueReaders() { closeAll(); }
    // The warm-up's step; set once, before any warmUp.
    void setWarmStep(WarmStep step) { m_warmStep = std::move(step); }
    // Called on the warm-up's thread before each reader is readied (for
    // tests); set before any warmUp.
    void setWarmHook(std::function<void(const ReaderWarmStop&)> hook) { m_warmHook = std::move(hook); }
    CatalogueReaders(const CatalogueReaders&) = delete;
    CatalogueReaders& operator=(const CatalogueReaders&) = delete;

    // A reader of the catalogue file `path`: a free one, a new one while
    // fewer than `most` are open, else the next one given back. The caller
    // holds the catalogue's lock while taking it (so that no reader opens
    // while the catalogue is closed or replaced), not while using it.
    // Raises when a new reader cannot be opened.
    Lease take(const std::string& path);

    // Readies the readers of the catalogue file `path` on a thread of its
    // own and returns at once: while fewer than `most` are open, new ones are
    // opened and readied before they are lent; free ones are readied again
    // (their page cache refilled). A read waits for a warm-up one step at
    // most: it readies only readers no read holds, and gives a reader back
    // at its next step once a read waits for one. A request while one runs readies the
    // readers once more after it. Taken under the catalogue's lock, as take.
    void warmUp(const std::string& path);
    // How many readers warm-ups have readied, and how many statements the
    // readers have prepared, since construction.
    uint64_t readersWarmed() const { return m_warmed.load(); }
    uint64_t statementsPrepared() const { return m_prepared.load(); }
    // True when every free reader holds `sql` prepared and `count` readers
    // are open (for tests).
    bool everyReaderHolds(const std::vector<std::string>& sql, std::size_t count);

    // Keeps how a list read went; the last kReadsKept are kept, oldest
    // first (for measurements).
    void noteRead(const ListReadTimes& times);
    std::vector<ListReadTimes> recentReads() const;
    static constexpr std::size_t kReadsKept = 32;

    // Stops a warm-up and ends its thread, then closes every reader, waiting
    // for those lent out to come back. Called under the catalogue's lock
    // before its connection closes.
    void closeAll();
    // Stops a warm-up and ends its thread; a later warmUp starts again.
    // Called under the catalogue's lock.
    void stopWarmUp();
    // Returns once no warm-up runs, or false after `most`.
    bool waitForWarmUp(std::chrono::milliseconds most);

private:
    friend class ReaderWarmStop;
    void giveBack(std::unique_ptr<Reader> reader);
    void warmLoop();
    // Under m_mutex: a warm-up should stop.
    bool stopWanted() const { return m_closing || m_waiting > 0; }

    const std::size_t m_most;
    WarmStep m_warmStep;
    std::function<void(const ReaderWarmStop&)> m_warmHook;
    std::atomic<uint64_t> m_prepared{0};
    std::atomic<uint64_t> m_warmed{0};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_returned;
    std::vector<std::unique_ptr<Reader>> m_free;
    std::size_t m_open = 0;
    std::size_t m_waiting = 0;  // takes waiting for a reader
    // The warm-up: its catalogue file, a request made while it ran, its
    // thread, and whether the readers are closing.
    std::string m_warmPath;
    bool m_warmAgain = false;
    bool m_warming = false;
    bool m_closing = false;
    std::thread m_warmThread;
    std::vector<ListReadTimes> m_reads;  // a ring of kReadsKept
    std::size_t m_nextRead = 0;
};

}  // namespace Kernova
