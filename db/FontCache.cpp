/*
 * Keeps recently used font records in memory in front of the FontDatabase. Entries are found by
 * normalised path, while m_recency lists the same keys with the latest used in front. put,
 * putBatch and remove change memory first and then the database, holding m_writeMutex across both
 * so that the two see writes in the same order. m_mutex guards the memory side only and is
 * released before those database calls; where both are needed, m_writeMutex is taken first.
 */
#include "db/FontCache.h"

#include "db/FontDatabase.h"
#include "platform/Logger.h"

namespace Kernova {

FontCache::FontCache(FontDatabase& db) : m_db(db)
{
    init();
}

FontCache::~FontCache()
{
    std::lock_guard write(m_writeMutex);
    m_db.checkpointWal(true);
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_recency.clear();
}

bool FontCache::init()
{
    logInfo("Connecting to SQLite font database via lean FontCache...");
    if (!m_db.initialize()) {
        logError("Failed to initialize SQLite FontDatabase.");
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
        m_recency.clear();
        // Tells a get that is still reading the database not to store its row in the emptied
        // cache.
        ++m_generation;
    }
    logInfo("FontCache initialized: In-memory duplicate pool eliminated (delegating to SQLite with 512-item LRU "
            "buffer).");
    return true;
}

std::string FontCache::normalizePath(const std::string& path)
{
    return FontDatabase::normalizePath(path);
}

// The caller holds m_mutex. A known key is replaced in place and moved to the front, even when the
// cache is full; a new key in a full cache either pushes out the least recently used one or,
// without `evict`, is not stored.
void FontCache::storeLocked(const std::string& key, const FontInfo& info, int64_t lastWriteTime, int64_t fileSize,
                            bool evict)
{
    if (auto it = m_entries.find(key); it != m_entries.end()) {
        it->second.info = info;
        it->second.lastWriteTime = lastWriteTime;
        it->second.fileSize = fileSize;
        // Splicing moves the list node without copying it, so the iterator in the entry stays
        // valid.
        m_recency.splice(m_recency.begin(), m_recency, it->second.position);
        return;
    }
    if (m_entries.size() >= kCapacity) {
        if (!evict)
            return;
        // The map entry goes first, as its key is read from the list node that the next line
        // destroys.
        m_entries.erase(m_recency.back());
        m_recency.pop_back();
    }
    m_recency.push_front(key);
    m_entries.emplace(key, Entry{info, lastWriteTime, fileSize, m_recency.begin()});
}

bool FontCache::get(const std::string& path, int64_t lastWriteTime, int64_t fileSize, FontInfo& out)
{
    const std::string key = normalizePath(path);
    uint64_t generation = 0;
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_entries.find(key); it != m_entries.end()) {
            Entry& e = it->second;
            // Both facts must match; otherwise the file has changed and the database is asked.
            if (e.lastWriteTime == lastWriteTime && e.fileSize == fileSize) {
                out = e.info;
                m_recency.splice(m_recency.begin(), m_recency, e.position);
                return true;
            }
        }
        // Read under the same lock as the failed lookup, so that a later change can be noticed.
        generation = m_generation;
    }
    FontInfo found;
    if (!m_db.getFont(path, lastWriteTime, fileSize, found))
        return false;  // a stale entry stays as it is
    {
        std::lock_guard lock(m_mutex);
        // If the miss saw generation 7 and a remove has since made it 8, the row is still returned
        // to the caller but not kept in memory.
        if (m_generation == generation)
            storeLocked(key, found, lastWriteTime, fileSize, true);
    }
    out = std::move(found);
    return true;
}

void FontCache::put(const std::string& path, int64_t lastWriteTime, int64_t fileSize, const FontInfo& info)
{
    std::lock_guard write(m_writeMutex);
    {
        std::lock_guard lock(m_mutex);
        storeLocked(normalizePath(path), info, lastWriteTime, fileSize, true);
        ++m_generation;
    }
    if (!m_db.putFont(path, lastWriteTime, fileSize, info))
        logWarn("FontCache: not written to the catalogue, the next scan reads it again: " + path);
}

void FontCache::putBatch(const std::vector<CachedFontEntry>& entries)
{
    if (entries.empty())
        return;
    std::lock_guard write(m_writeMutex);
    {
        std::lock_guard lock(m_mutex);
        // A batch fills free room only: it never evicts what is in use.
        for (const auto& entry : entries)
            storeLocked(normalizePath(entry.info.filePath), entry.info, entry.lastWriteTime, entry.fileSize, false);
        // One step for the whole batch is enough, since get only tests whether the number changed.
        ++m_generation;
    }
    if (!m_db.putBatch(entries))
        logWarn("FontCache: a batch of " + std::to_string(entries.size())
                + " fonts was not written to the catalogue; the next scan reads them again");
}

void FontCache::remove(const std::string& path)
{
    std::lock_guard write(m_writeMutex);
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_entries.find(normalizePath(path)); it != m_entries.end()) {
            // The list node goes first, because its iterator is stored in the map entry.
            m_recency.erase(it->second.position);
            m_entries.erase(it);
        }
        ++m_generation;
    }
    if (!m_db.removePath(path))
        logWarn("FontCache: the record could not be removed from the catalogue: " + path);
}

// The put and remove calls have already passed their changes to the database, so only the
// write-ahead log is left to checkpoint.
bool FontCache::save()
{
    m_db.checkpointWal(true);
    return true;
}

// Asks the database, since memory is empty after init even when the catalogue holds fonts.
bool FontCache::storesNothing()
{
    return m_db.getCatalogFontCount() == 0;
}

std::size_t FontCache::size() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

// Looks at memory only and compares neither time nor size, so get may still find the entry stale.
// It leaves the recency order alone.
bool FontCache::isCached(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    return m_entries.count(normalizePath(path)) != 0;
}

}  // namespace Kernova
