#pragma once

// The rows of a batch write made ready for binding. Building a row (its key,
// cleaned texts and document) is most of a large batch's work and needs
// neither the catalogue's lock nor its connection, so a large batch builds
// its rows on helper threads, a block at a time, while the writer binds the
// blocks already built.

#include "db/CachedFontEntry.h"
#include "db/QueriedColumns.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kernova {

// What one row binds.
struct PreparedRow {
    std::string key;  // the normalised path; empty: the row is not written
    std::string familyName;
    std::string postscriptName;
    std::string format;
    std::string casing;
    std::string document;
    QueriedValues queried;  // the document's values for the queried columns
};

PreparedRow prepareRow(const CachedFontEntry& entry);
// The same with the entry's normalised path worked out already.
PreparedRow prepareRow(const CachedFontEntry& entry, std::string key);

// The rows of `entries` in their write order: by family name without regard
// to ASCII case, so that the family indexes (most of the table's) grow at a
// few places instead of all over; the given order when a path comes twice
// (the later row must meet the earlier one as it would have). Small batches
// are built by the writer alone.
class PreparedRowStream {
public:
    using Writer = std::function<void(const PreparedRow& row, const CachedFontEntry& entry)>;

    explicit PreparedRowStream(const std::vector<CachedFontEntry>& entries);
    ~PreparedRowStream();
    PreparedRowStream(const PreparedRowStream&) = delete;
    PreparedRowStream& operator=(const PreparedRowStream&) = delete;

    // Hands every row to `write`, in write order, on the calling thread. An
    // exception from `write` stops the helpers and is passed on.
    void writeAll(const Writer& write);

    // The write order as indexes into the entries.
    const std::vector<std::size_t>& order() const { return m_order; }

private:
    enum class BlockState { Waiting, Building, Built };
    struct Block {
        BlockState state = BlockState::Waiting;
        std::vector<PreparedRow> rows;
    };

    void startHelpers();
    void stopHelpers();
    void helperLoop();
    void build(std::size_t block);
    bool claim(std::size_t block);

    const std::vector<CachedFontEntry>& m_entries;
    std::vector<std::string> m_keys;  // by entry, when the order worked them out; each taken once
    std::vector<std::size_t> m_order;
    std::vector<Block> m_blocks;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_written = 0;  // blocks handed to the writer and released
    bool m_stopping = false;
    std::vector<std::thread> m_helpers;
};

}  // namespace Kernova
