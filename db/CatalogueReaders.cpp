/*
 * Lends read-only SQLite connections to the threads that read the catalogue, keeping at most
 * m_most of them, and readies them ahead of use on a background thread. take hands out a Lease,
 * whose destructor passes the reader to giveBack and so into m_free for the next take. m_mutex
 * guards the pool and the warm-up's flags; the one condition variable m_returned serves waiting
 * takes, the warm-up, waitForWarmUp and closeAll. Connections are opened and closed with m_mutex
 * released, so a slow open holds up nobody else.
 */
#include "db/CatalogueReaders.h"

#include "db/detail/SqlSupport.h"
#include "platform/Logger.h"

#include <sqlite3.h>

#include <algorithm>

namespace Kernova {

namespace {

std::unique_ptr<SQLite::Database> openReader(const std::string& path)
{
    // A reader is lent to one thread at a time: SQLite need not lock the
    // connection on every call.
    auto db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
    sqlite3_extended_result_codes(db->getHandle(), 1);
    // In milliseconds: a statement that meets a lock retries for up to five seconds before it
    // fails as busy.
    db->exec("PRAGMA busy_timeout = 5000;");
    // A negative size counts KiB rather than pages, so this is 1 MiB whatever the page size.
    db->exec("PRAGMA cache_size = -1024;");
    // A view's condition may call them.
    detail::requireCatalogueFunctions(*db);
    return db;
}

}  // namespace

SQLite::Statement& StatementCache::get(SQLite::Database& db, const std::string& sql)
{
    const auto found = m_statements.find(sql);
    if (found != m_statements.end()) {
        // The reset comes first: SQLite refuses new bindings on a statement that is still in the
        // middle of its rows.
        found->second->reset();
        found->second->clearBindings();
        return *found->second;
    }
    // The seventeenth text drops the sixteen kept ones together. References returned earlier die
    // with them, so a caller must be done with one statement before it asks for another.
    if (m_statements.size() >= kKept)
        m_statements.clear();
    const auto began = std::chrono::steady_clock::now();
    auto made = std::make_unique<SQLite::Statement>(db, sql);
    m_preparing += std::chrono::steady_clock::now() - began;
    if (m_prepared)
        m_prepared->fetch_add(1);
    return *m_statements.emplace(sql, std::move(made)).first->second;
}

CatalogueReaders::Lease::Lease(CatalogueReaders& owner, std::unique_ptr<Reader> reader)
    : m_owner(&owner), m_reader(std::move(reader))
{
}

// A lease that was moved from holds no reader, so each reader is given back once, by the last
// lease to own it.
CatalogueReaders::Lease::~Lease()
{
    if (m_reader)
        m_owner->giveBack(std::move(m_reader));
}

// Takes m_mutex itself, so it must be called without it; warmLoop releases the mutex before it
// runs the hook and the step.
bool ReaderWarmStop::requested() const
{
    std::lock_guard lock(m_owner.m_mutex);
    return m_owner.stopWanted();
}

bool ReaderWarmStop::waitFor(std::chrono::milliseconds most) const
{
    std::unique_lock lock(m_owner.m_mutex);
    return m_owner.m_returned.wait_for(lock, most, [this] { return m_owner.stopWanted(); });
}

CatalogueReaders::Lease CatalogueReaders::take(const std::string& path)
{
    std::unique_lock lock(m_mutex);
    std::chrono::nanoseconds waited{0};
    if (m_free.empty() && m_open >= m_most) {
        // A warm-up holding a reader gives it back at its next step.
        const auto began = std::chrono::steady_clock::now();
        // Raised before the notify, so that a warm-up sleeping in waitFor finds stopWanted true
        // when it wakes.
        ++m_waiting;
        m_returned.notify_all();
        // The second condition covers an open that failed in another take: it frees a place
        // without returning a reader.
        m_returned.wait(lock, [this] { return !m_free.empty() || m_open < m_most; });
        --m_waiting;
        waited = std::chrono::steady_clock::now() - began;
    }
    if (!m_free.empty()) {
        // The reader given back last goes out first.
        std::unique_ptr<Reader> reader = std::move(m_free.back());
        m_free.pop_back();
        Lease lease(*this, std::move(reader));
        lease.m_waited = waited;
        return lease;
    }
    // The place is claimed before the mutex is released. With m_most 2 and m_open 1, the first of
    // two takes makes it 2 and the second waits, instead of both opening a connection.
    ++m_open;
    lock.unlock();
    auto reader = std::make_unique<Reader>(&m_prepared);
    try {
        reader->db = openReader(path);
    } catch (...) {
        // The claimed place is handed back and the waiters woken, or a failed open would shrink
        // the pool for good.
        lock.lock();
        --m_open;
        m_returned.notify_all();
        throw;
    }
    Lease lease(*this, std::move(reader));
    lease.m_waited = waited;
    lease.m_opened = true;
    return lease;
}

void CatalogueReaders::giveBack(std::unique_ptr<Reader> reader)
{
    {
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(reader));
    }
    // The waiters on m_returned wait for different things, so waking just one could wake the wrong
    // one.
    m_returned.notify_all();
}

void CatalogueReaders::warmUp(const std::string& path)
{
    if (!m_warmStep || path.empty())
        return;
    std::lock_guard lock(m_mutex);
    if (m_closing)
        return;
    // Requests made during a run fold into one more pass, which uses the latest path.
    m_warmPath = path;
    if (m_warming) {
        m_warmAgain = true;
        return;
    }
    // A thread that ended its warm-up touches nothing after saying so.
    if (m_warmThread.joinable())
        m_warmThread.join();
    m_warming = true;
    m_warmThread = std::thread([this] { warmLoop(); });
}

// Runs passes over the readers until no request is left or the readers close. The mutex is held
// except while a reader is opened, readied or closed.
void CatalogueReaders::warmLoop()
{
    std::unique_lock lock(m_mutex);
    do {
        m_warmAgain = false;
        const std::string path = m_warmPath;
        // Marks the readers done in this pass. The pointers stay valid because closeAll ends this
        // thread before it destroys a reader.
        std::vector<const Reader*> readied;
        while (readied.size() < m_most && !stopWanted()) {
            // A reader not open yet is opened and readied before it joins
            // the others, so no read waits for it; a free one is lent to the
            // warm-up.
            std::unique_ptr<Reader> reader;
            // Unlike take, this claims no place in m_open yet, so a read may still open its own
            // reader meanwhile.
            const bool opening = m_open < m_most;
            if (!opening) {
                const auto unreadied = std::find_if(m_free.begin(), m_free.end(), [&](const auto& r) {
                    return std::find(readied.begin(), readied.end(), r.get()) == readied.end();
                });
                if (unreadied == m_free.end())
                    break;  // the others are lent out: their reads ready them
                reader = std::move(*unreadied);
                m_free.erase(unreadied);
            }
            lock.unlock();
            bool ready = true;
            try {
                if (m_warmHook)
                    m_warmHook(ReaderWarmStop(*this));
                if (opening) {
                    reader = std::make_unique<Reader>(&m_prepared);
                    reader->db = openReader(path);
                }
                m_warmStep(*reader, ReaderWarmStop(*this));
                m_warmed.fetch_add(1);
            } catch (const std::exception& e) {
                logWarn(std::string("FontDatabase: a list reader could not be readied: ") + e.what());
                ready = false;
            }
            lock.lock();
            // The room is checked again after the unlocked stretch. With m_most 2 and m_open 1, a
            // take may have made it 2 by now; the extra reader is then closed and the loop turns
            // to the free ones.
            if (opening) {
                // Kept when the readers still have room for it.
                if (!ready || !reader || !reader->db || m_closing || m_open >= m_most) {
                    lock.unlock();
                    reader.reset();
                    lock.lock();
                    if (!ready)
                        break;
                    continue;
                }
                ++m_open;
            }
            readied.push_back(reader.get());
            // A pooled reader goes back even when its step failed: m_open still counts it, and
            // closeAll would otherwise wait for it for ever.
            m_free.push_back(std::move(reader));
            m_returned.notify_all();
            if (!ready)
                break;
        }
    } while (m_warmAgain && !m_closing);
    m_warming = false;
    m_returned.notify_all();
}

void CatalogueReaders::noteRead(const ListReadTimes& times)
{
    std::lock_guard lock(m_mutex);
    if (m_reads.size() < kReadsKept)
        m_reads.push_back(times);
    else
        m_reads[m_nextRead] = times;
    // Returns to 0 once the ring is full, and from then on points at the oldest entry.
    m_nextRead = (m_nextRead + 1) % kReadsKept;
}

std::vector<ListReadTimes> CatalogueReaders::recentReads() const
{
    std::lock_guard lock(m_mutex);
    if (m_reads.size() < kReadsKept)
        return m_reads;
    // After 33 reads the newest sits at index 0 and m_nextRead is 1, so entries 1 to 31 come first
    // and entry 0 last.
    std::vector<ListReadTimes> out(m_reads.begin() + static_cast<std::ptrdiff_t>(m_nextRead), m_reads.end());
    out.insert(out.end(), m_reads.begin(), m_reads.begin() + static_cast<std::ptrdiff_t>(m_nextRead));
    return out;
}

bool CatalogueReaders::waitForWarmUp(std::chrono::milliseconds most)
{
    std::unique_lock lock(m_mutex);
    return m_returned.wait_for(lock, most, [this] { return !m_warming; });
}

bool CatalogueReaders::everyReaderHolds(const std::vector<std::string>& sql, std::size_t count)
{
    std::lock_guard lock(m_mutex);
    // A reader that is lent out makes this false, since its statements cannot be looked at while
    // another thread uses it.
    if (m_open != count || m_free.size() != count)
        return false;
    return std::all_of(m_free.begin(), m_free.end(), [&](const auto& reader) {
        return std::all_of(sql.begin(), sql.end(), [&](const std::string& s) { return reader->statements.holds(s); });
    });
}

void CatalogueReaders::stopWarmUp()
{
    std::thread warm;
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        m_returned.notify_all();
        // The thread is moved out and joined without the mutex, because warmLoop needs the mutex
        // to finish.
        warm = std::move(m_warmThread);
    }
    // The warm-up stops at its next step and never takes the catalogue's lock.
    if (warm.joinable())
        warm.join();
    std::lock_guard lock(m_mutex);
    // Drops a request made during the stopped run; clearing m_closing then lets a later warmUp
    // start.
    m_warmAgain = false;
    m_closing = false;
}

void CatalogueReaders::closeAll()
{
    std::vector<std::unique_ptr<Reader>> closing;
    // Comes first, so that the warm-up cannot add a reader while the pool is being emptied.
    stopWarmUp();
    {
        std::unique_lock lock(m_mutex);
        // There is no time limit: a caller that still holds a lease of its own would never get
        // past this.
        m_returned.wait(lock, [this] { return m_free.size() == m_open; });
        closing.swap(m_free);
        m_open = 0;
    }
    // Statements go before their connection (a Reader's members in reverse).
    for (auto& reader : closing)
        reader->statements.clear();
}

}  // namespace Kernova
