#pragma once

#include "db/CachedFontEntry.h"
#include "fontfile/FontInfo.h"

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kernova {

class FontDatabase;

// A small least-recently-used memory cache of parsed font records in front
// of FontDatabase, keyed by path key and valid only while the file's
// last-write time and size are unchanged. Writes go through to the database
// at once; the database is the only persistent store.
//
// Locking: the cache mutex guards the map and the recency list only and is
// never held during a database call, so cache hits on scanning threads do
// not wait for another thread's database work. Write-throughs are ordered by
// a second mutex, so the database sees writes in the order the cache took
// them. Order: write mutex, then cache mutex; database locks are taken with
// the write mutex alone. FontDatabase never calls back into the cache.
class FontCache {
public:
    // A cache in front of `db`; runs init().
    explicit FontCache(FontDatabase& db);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    bool init();
    bool get(const std::string& path, int64_t lastWriteTime, int64_t fileSize, FontInfo& out);
    void put(const std::string& path, int64_t lastWriteTime, int64_t fileSize, const FontInfo& info);
    void putBatch(const std::vector<CachedFontEntry>& entries);
    void remove(const std::string& path);
    bool save();
    static std::string normalizePath(const std::string& path);
    // True when the catalogue behind the cache holds no font at all, so that
    // every get() would miss (false when the count cannot be read).
    bool storesNothing();

    static constexpr std::size_t kCapacity = 512;

    // Inspection for tests and diagnostics.
    std::size_t size() const;
    bool isCached(const std::string& path) const;

private:
    struct Entry {
        FontInfo info;
        int64_t lastWriteTime = 0;
        int64_t fileSize = 0;
        std::list<std::string>::iterator position;
    };

    // Caller holds m_mutex. Replaces or adds the entry and makes it the most
    // recently used; a new entry evicts the least recently used one when
    // `evict` is set, and is dropped when the cache is full otherwise.
    void storeLocked(const std::string& key, const FontInfo& info, int64_t lastWriteTime, int64_t fileSize,
                     bool evict);

    FontDatabase& m_db;
    mutable std::mutex m_mutex;
    std::mutex m_writeMutex;
    std::unordered_map<std::string, Entry> m_entries;
    std::list<std::string> m_recency;  // most recently used first
    // Bumped by every write; a record read from the database is cached only
    // when no write happened while it was being read.
    uint64_t m_generation = 0;
};

}  // namespace Kernova
