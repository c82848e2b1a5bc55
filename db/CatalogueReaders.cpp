#include "db/CatalogueReaders.h"

#include "db/detail/SqlSupport.h"

#include <sqlite3.h>

namespace Kernova {

namespace {

std::unique_ptr<SQLite::Database> openReader(const std::string& path)
{
    // A reader is lent to one thread at a time: SQLite need not lock the
    // connection on every call.
    auto db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
    sqlite3_extended_result_codes(db->getHandle(), 1);
    db->exec("PRAGMA busy_timeout = 5000;");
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
        found->second->reset();
        found->second->clearBindings();
        return *found->second;
    }
    if (m_statements.size() >= kKept)
        m_statements.clear();
    auto made = std::make_unique<SQLite::Statement>(db, sql);
    return *m_statements.emplace(sql, std::move(made)).first->second;
}

CatalogueReaders::Lease::Lease(CatalogueReaders& owner, std::unique_ptr<Reader> reader)
    : m_owner(&owner), m_reader(std::move(reader))
{
}

CatalogueReaders::Lease::~Lease()
{
    if (m_reader)
        m_owner->giveBack(std::move(m_reader));
}

CatalogueReaders::Lease CatalogueReaders::take(const std::string& path)
{
    std::unique_lock lock(m_mutex);
    m_returned.wait(lock, [this] { return !m_free.empty() || m_open < m_most; });
    if (!m_free.empty()) {
        std::unique_ptr<Reader> reader = std::move(m_free.back());
        m_free.pop_back();
        return Lease(*this, std::move(reader));
    }
    ++m_open;
    lock.unlock();
    auto reader = std::make_unique<Reader>();
    try {
        reader->db = openReader(path);
    } catch (...) {
        lock.lock();
        --m_open;
        m_returned.notify_one();
        throw;
    }
    return Lease(*this, std::move(reader));
}

void CatalogueReaders::giveBack(std::unique_ptr<Reader> reader)
{
    {
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(reader));
    }
    m_returned.notify_all();
}

void CatalogueReaders::closeAll()
{
    std::vector<std::unique_ptr<Reader>> closing;
    {
        std::unique_lock lock(m_mutex);
        m_returned.wait(lock, [this] { return m_free.size() == m_open; });
        closing.swap(m_free);
        m_open = 0;
    }
    // Statements go before their connection (a Reader's members in reverse).
    for (auto& reader : closing)
        reader->statements.clear();
}

}  // namespace Kernova
