#include "db/PreparedRows.h"

#include "db/FontDatabase.h"
#include "db/FontDocument.h"
#include "platform/AsciiText.h"
#include "platform/UsableProcessors.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace Kernova {

namespace {

// Rows per block, and how many blocks the helpers may build ahead of the
// writer: enough to keep it busy, few enough that a batch of any size holds
// only a few megabytes of built rows at once (their memory is reused block
// after block instead of being asked of the system afresh).
constexpr std::size_t kBlockRows = 512;
constexpr std::size_t kBlocksAhead = 16;
// Below this many rows the writer builds every row itself.
constexpr std::size_t kHelpedBatchRows = 2000;
constexpr std::size_t kMaxHelpers = 3;

// The write order; `keys` receives every entry's key when the order needed
// them (large batches), for the rows to take instead of working them out
// again.
std::vector<std::size_t> writeOrder(const std::vector<CachedFontEntry>& entries, std::vector<std::string>& keys)
{
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        order[i] = i;
    if (entries.size() < 1000)
        return order;
    keys.resize(entries.size());
    std::unordered_set<std::string_view> seen;
    seen.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        keys[i] = FontDatabase::normalizePath(entries[i].info.filePath);
        if (!keys[i].empty() && !seen.insert(keys[i]).second)
            return order;
    }
    std::vector<std::string> folded(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        folded[i] = Text::lowerAscii(entries[i].info.familyName);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return folded[a] < folded[b]; });
    return order;
}

}  // namespace

PreparedRow prepareRow(const CachedFontEntry& entry)
{
    return prepareRow(entry, FontDatabase::normalizePath(entry.info.filePath));
}

PreparedRow prepareRow(const CachedFontEntry& entry, std::string key)
{
    const FontInfo& f = entry.info;
    PreparedRow row;
    row.key = std::move(key);
    if (row.key.empty())
        return row;
    row.familyName = sanitizeUtf8(f.familyName);
    row.postscriptName = sanitizeUtf8(f.postscriptName);
    row.format = sanitizeUtf8(f.format);
    row.casing = sanitizeUtf8(f.casing.empty() ? std::string("mixed") : f.casing);
    row.document = serializeFontDocument(entry, &row.queried);
    return row;
}

PreparedRowStream::PreparedRowStream(const std::vector<CachedFontEntry>& entries)
    : m_entries(entries), m_order(writeOrder(entries, m_keys)),
      m_blocks((entries.size() + kBlockRows - 1) / kBlockRows)
{
}

PreparedRowStream::~PreparedRowStream()
{
    stopHelpers();
}

void PreparedRowStream::build(std::size_t block)
{
    const std::size_t begin = block * kBlockRows;
    const std::size_t end = std::min(m_order.size(), begin + kBlockRows);
    std::vector<PreparedRow> rows;
    rows.reserve(end - begin);
    // Each block is built by one thread, so its keys are taken by one.
    for (std::size_t i = begin; i < end; ++i) {
        const std::size_t entry = m_order[i];
        rows.push_back(m_keys.empty() ? prepareRow(m_entries[entry])
                                      : prepareRow(m_entries[entry], std::move(m_keys[entry])));
    }
    std::lock_guard lock(m_mutex);
    m_blocks[block].rows = std::move(rows);
    m_blocks[block].state = BlockState::Built;
    m_changed.notify_all();
}

bool PreparedRowStream::claim(std::size_t block)
{
    std::lock_guard lock(m_mutex);
    if (m_blocks[block].state != BlockState::Waiting)
        return false;
    m_blocks[block].state = BlockState::Building;
    return true;
}

void PreparedRowStream::helperLoop()
{
    for (;;) {
        std::size_t block = 0;
        {
            std::unique_lock lock(m_mutex);
            for (;;) {
                if (m_stopping)
                    return;
                // The first block nobody builds yet, within reach of the writer.
                std::size_t next = m_written;
                while (next < m_blocks.size() && m_blocks[next].state != BlockState::Waiting)
                    ++next;
                if (next >= m_blocks.size())
                    return;
                if (next < m_written + kBlocksAhead) {
                    block = next;
                    m_blocks[block].state = BlockState::Building;
                    break;
                }
                m_changed.wait(lock);
            }
        }
        try {
            build(block);
        } catch (...) {
            // Handed back: the writer builds it, and meets the failure
            // itself if it comes again.
            std::lock_guard lock(m_mutex);
            m_blocks[block].state = BlockState::Waiting;
            m_changed.notify_all();
            return;
        }
    }
}

void PreparedRowStream::startHelpers()
{
    if (m_order.size() < kHelpedBatchRows)
        return;
    const std::size_t wanted =
        std::clamp<std::size_t>(Platform::usableProcessorCount(), 2, kMaxHelpers + 1) - 1;
    try {
        for (std::size_t i = 0; i < wanted; ++i)
            m_helpers.emplace_back([this] { helperLoop(); });
    } catch (const std::system_error&) {
        // No thread to be had: the writer builds what the others do not.
    }
}

void PreparedRowStream::stopHelpers()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_helpers)
        t.join();
    m_helpers.clear();
}

void PreparedRowStream::writeAll(const Writer& write)
{
    startHelpers();
    try {
        for (std::size_t block = 0; block < m_blocks.size(); ++block) {
            std::vector<PreparedRow> rows;
            for (bool built = false; !built;) {
                if (claim(block))
                    build(block);
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_blocks[block].state != BlockState::Building; });
                built = m_blocks[block].state == BlockState::Built;
                if (built)
                    rows = std::move(m_blocks[block].rows);
            }
            const std::size_t begin = block * kBlockRows;
            for (std::size_t i = 0; i < rows.size(); ++i)
                write(rows[i], m_entries[m_order[begin + i]]);
            {
                std::lock_guard lock(m_mutex);
                m_written = block + 1;
            }
            m_changed.notify_all();
        }
    } catch (...) {
        stopHelpers();
        throw;
    }
    stopHelpers();
}

}  // namespace Kernova
