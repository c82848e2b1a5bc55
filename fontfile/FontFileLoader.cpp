#include "fontfile/FontFileLoader.h"

#include "fontfile/ByteReader.h"
#include "fontfile/FaceKey.h"
#include "fontfile/SfntFace.h"
#include "fontfile/SfntViews.h"
#include "fontfile/WebFontDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Kernova {
namespace {

// Reads exactly `length` bytes at `offset`; false on a short read.
bool readAt(int fd, uint8_t* destination, uint64_t offset, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, destination + done, length - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

struct Range {
    uint64_t offset;
    uint64_t length;
};

// Loads keep their memory for the next load instead of mapping and faulting
// in fresh pages for every file: mapping and unmapping a file-sized region per
// file costs far more than the reads (on many threads each unmapping
// interrupts every processor the process runs on). The pools are shared by
// all threads, so the threads of each new parse pass find the memory of the
// last one; they keep at most kPooledPerKind pieces of each kind.
constexpr std::size_t kPooledPerKind = 16;

// A whole-read buffer, kept when it is at most kReuseBufferUpToBytes.
struct FileBuffer {
    std::unique_ptr<uint8_t[]> data;
    std::size_t capacity = 0;
};

// A zero-filled anonymous mapping for files read in parts, laid out at the
// files' own offsets. Only the bytes a load wrote are cleared again when it
// ends: every load starts from zeros, and what it did not read reads as zero.
// Pages touched by earlier loads stay resident until they add up to
// kTrimAfterBytes; then they are handed back. The pool holds at most
// kPooledPerKind arenas, so at most that many times this stays resident.
struct PartsArena {
    static constexpr std::size_t kTrimAfterBytes = 4u << 20;

    uint8_t* base = nullptr;
    std::size_t capacity = 0;
    std::size_t touchedSinceTrim = 0;
    std::vector<std::pair<uint64_t, uint64_t>> written;  // offset, length of the load in progress

    PartsArena() = default;
    PartsArena(const PartsArena&) = delete;
    PartsArena& operator=(const PartsArena&) = delete;
    ~PartsArena()
    {
        if (base)
            ::munmap(base, capacity);
    }

    // At least `size` bytes of zeros; false when they cannot be mapped.
    bool reserve(std::size_t size)
    {
        if (capacity >= size)
            return true;
        if (base)
            ::munmap(base, capacity);
        base = nullptr;
        capacity = 0;
        touchedSinceTrim = 0;
        const std::size_t rounded = (size + (1u << 20) - 1) & ~std::size_t((1u << 20) - 1);
        void* map = ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (map == MAP_FAILED)
            return false;
        base = static_cast<uint8_t*>(map);
        capacity = rounded;
        return true;
    }

    // Makes the arena all zeros again.
    void clear()
    {
        // Counted in whole pages: a few bytes here and there keep whole pages.
        constexpr uint64_t kPage = 4096;
        for (const auto& [offset, length] : written)
            if (length != 0)
                touchedSinceTrim += std::size_t(((offset + length + kPage - 1) / kPage - offset / kPage) * kPage);
        // After MADV_DONTNEED the pages read as zeros when next touched.
        if (touchedSinceTrim <= kTrimAfterBytes || ::madvise(base, capacity, MADV_DONTNEED) != 0) {
            for (const auto& [offset, length] : written)
                std::memset(base + offset, 0, std::size_t(length));
        } else {
            touchedSinceTrim = 0;
        }
        written.clear();
    }
};

template <typename Piece>
class Pool {
public:
    std::unique_ptr<Piece> take()
    {
        std::lock_guard lock(m_mutex);
        if (m_free.empty())
            return std::make_unique<Piece>();
        auto piece = std::move(m_free.back());
        m_free.pop_back();
        return piece;
    }
    void give(std::unique_ptr<Piece> piece)
    {
        std::lock_guard lock(m_mutex);
        if (m_free.size() < kPooledPerKind)
            m_free.push_back(std::move(piece));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Piece>> m_free;
};

Pool<FileBuffer>& bufferPool()
{
    static auto* pool = new Pool<FileBuffer>;  // never destroyed: loads may run while the process exits
    return *pool;
}

Pool<PartsArena>& arenaPool()
{
    static auto* pool = new Pool<PartsArena>;
    return *pool;
}

}  // namespace

struct LoadedFontFile::Memory {
    std::unique_ptr<FileBuffer> buffer;
    std::unique_ptr<PartsArena> arena;
};

namespace {

// How much of a table a sparse load reads: what the parser and the property
// extractor look at, capped to the most such a table can use.
uint64_t wantedBytes(uint32_t tag)
{
    switch (tag) {
    case makeTag("name"): return 1u << 20;    // 65535 records of 12 bytes and 16-bit string offsets
    case makeTag("OS/2"): return Os2Table::kMaxSize;
    case makeTag("maxp"): return 32;
    case makeTag("head"): return 54;
    case makeTag("hhea"): return 36;
    case makeTag("post"): return 32;          // the header; glyph names are not read
    case makeTag("cmap"): return 4u << 20;    // as much as the parser probes
    case makeTag("loca"): return 512u << 10;  // as much as the outline test reads
    case makeTag("COLR"): return 34;          // the header; its record arrays follow
    default: return isSvgTag(tag) ? 10 : 0;   // the SVG header; its document count follows
    }
}

// Reads parts of the file into a file-sized region at their own offsets and
// keeps the list of what it wrote. The first read takes the file's opening
// bytes (kFirstReadBytes), which hold the header and table directory and
// often the small tables after them; later reads within it cost nothing.
class PartsReader final : public SfntSource {
public:
    static constexpr uint64_t kFirstReadBytes = 4096;

    PartsReader(int fd, uint8_t* data, uint64_t size, std::vector<std::pair<uint64_t, uint64_t>>& written)
        : m_fd(fd), m_data(data), m_size(size), m_written(written)
    {
    }
    uint64_t size() const override { return m_size; }
    std::span<const uint8_t> read(uint64_t offset, uint64_t length) override
    {
        if (offset >= m_size)
            return {};
        const uint64_t n = std::min(length, m_size - offset);
        if (!fill(offset, n))
            return {};
        return {m_data + offset, std::size_t(n)};
    }
    // Reads [offset, offset + length) unless the opening bytes hold it already.
    bool fill(uint64_t offset, uint64_t length)
    {
        if (m_failed)
            return false;
        if (m_first == 0) {
            m_first = std::min(kFirstReadBytes, m_size);
            if (!take(0, m_first))
                return false;
        }
        if (offset + length <= m_first)
            return true;
        if (offset < m_first) {
            length -= m_first - offset;
            offset = m_first;
        }
        return take(offset, length);
    }
    bool failed() const { return m_failed; }

private:
    bool take(uint64_t offset, uint64_t length)
    {
        m_written.emplace_back(offset, length);
        if (!readAt(m_fd, m_data + offset, offset, std::size_t(length)))
            m_failed = true;
        return !m_failed;
    }

    int m_fd;
    uint8_t* m_data;
    uint64_t m_size;
    std::vector<std::pair<uint64_t, uint64_t>>& m_written;
    uint64_t m_first = 0;
    bool m_failed = false;
};

// Reads the ranges in offset order, one read for ranges less than
// kJoinGapBytes apart.
bool readRanges(PartsReader& reader, std::vector<Range> ranges)
{
    constexpr uint64_t kJoinGapBytes = 4096;
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.offset < b.offset; });
    std::size_t i = 0;
    while (i < ranges.size()) {
        const uint64_t start = ranges[i].offset;
        uint64_t end = start + ranges[i].length;
        for (++i; i < ranges.size() && ranges[i].offset <= end + kJoinGapBytes; ++i)
            end = std::max(end, ranges[i].offset + ranges[i].length);
        if (!reader.fill(start, end - start))
            return false;
    }
    return true;
}

}  // namespace

LoadedFontFile::LoadedFontFile() = default;
LoadedFontFile::~LoadedFontFile() { release(); }

void LoadedFontFile::release()
{
    if (m_memory && m_memory->arena) {
        m_memory->arena->clear();
        arenaPool().give(std::move(m_memory->arena));
    }
    if (m_memory && m_memory->buffer) {
        if (m_memory->buffer->capacity <= kReuseBufferUpToBytes)
            bufferPool().give(std::move(m_memory->buffer));
        m_memory->buffer.reset();
    }
    m_data = nullptr;
    m_size = 0;
    m_sparse = false;
}

bool LoadedFontFile::readWhole(int fd)
{
    if (!m_memory)
        m_memory = std::make_unique<Memory>();
    auto buffer = bufferPool().take();
    // Not zeroed: the read overwrites every byte.
    if (buffer->capacity < m_size) {
        buffer->data.reset(new uint8_t[m_size]);
        buffer->capacity = m_size;
    }
    m_data = buffer->data.get();
    m_memory->buffer = std::move(buffer);
    return readAt(fd, m_data, 0, m_size);
}

LoadedFontFile::PartsResult LoadedFontFile::readWantedParts(int fd)
{
    if (!m_memory)
        m_memory = std::make_unique<Memory>();
    auto arena = arenaPool().take();
    if (!arena->reserve(m_size))
        return PartsResult::Failed;
    m_data = arena->base;
    PartsArena& region = *arena;
    m_memory->arena = std::move(arena);
    const ByteReader file(std::span<const uint8_t>(m_data, m_size));

    // The face opener reads the header, the collection entry and the directory
    // into place, so the parser later finds the same bytes where it looks.
    PartsReader reader(fd, m_data, m_size, region.written);
    const auto face = openSfntFace(reader);
    if (reader.failed())
        return PartsResult::Failed;
    // A web font's tables are compressed: the parser unwraps the whole file.
    if (!face && webFontFormatOf(std::span<const uint8_t>(m_data, std::min<std::size_t>(m_size, 4)))
                     != WebFontFormat::None)
        return PartsResult::ReadWhole;
    m_sparse = true;
    if (!face)
        return PartsResult::Done;  // the parser refuses it from the bytes already read

    // Every face of a collection is catalogued: the parts of each face are
    // read (faces mostly share their tables, so few extra bytes).
    std::vector<SfntFace> faces;
    faces.push_back(*face);
    for (uint32_t i = 1; i < std::min(face->faceCount, kMaxCollectionFaces); ++i) {
        auto other = openSfntFace(reader, i);
        if (reader.failed())
            return PartsResult::Failed;
        if (other)
            faces.push_back(std::move(*other));
    }

    std::vector<Range> wanted;
    uint64_t total = 0;
    std::set<std::pair<uint64_t, uint64_t>> seen;
    for (const SfntFace& each : faces) {
        for (const SfntTableRecord& r : each.tables) {
            const uint64_t take = std::min<uint64_t>({r.length, wantedBytes(r.tag), m_size - r.offset});
            if (take == 0 || !seen.emplace(r.offset, take).second)
                continue;
            wanted.push_back({r.offset, take});
            total += take;
            if (total > m_size / 2)
                return PartsResult::ReadWhole;  // not worth picking parts
        }
    }
    if (!readRanges(reader, std::move(wanted)))
        return PartsResult::Failed;

    // What the headers just read point at: the SVG document count, and the
    // COLR base glyph and layer record arrays (inside the table, at most
    // 65535 records each).
    wanted.clear();
    std::vector<SfntTableRecord> records;
    for (const SfntFace& each : faces)
        records.insert(records.end(), each.tables.begin(), each.tables.end());
    for (const SfntTableRecord& r : records) {
        const ByteReader table = file.tail(r.offset).sub(0, std::min<uint64_t>(r.length, m_size - r.offset))
                                     .value_or(ByteReader());
        if (isSvgTag(r.tag)) {
            if (const auto svg = SvgHeader::from(table))
                wanted.push_back({r.offset + uint64_t(svg->documentListOffset()), 2});
        } else if (r.tag == makeTag("COLR")) {
            if (const auto colr = ColrHeader::from(table)) {
                wanted.push_back({r.offset + uint64_t(colr->baseGlyphRecordsOffset()), 6ull * colr->numBaseGlyphRecords()});
                wanted.push_back({r.offset + uint64_t(colr->layerRecordsOffset()), 4ull * colr->numLayerRecords()});
            }
        }
    }
    for (auto& w : wanted)
        w.length = w.offset < m_size ? std::min(w.length, m_size - w.offset) : 0;
    std::erase_if(wanted, [](const Range& w) { return w.length == 0; });
    return readRanges(reader, std::move(wanted)) ? PartsResult::Done : PartsResult::Failed;
}

FileLoad LoadedFontFile::load(const std::string& path, uint64_t minimumSize, uint64_t maximumSize, uint64_t sparseAbove)
{
    release();
    // O_NONBLOCK keeps a FIFO or device from blocking the open; only regular
    // files are read. The size and type are taken once, from the open file.
    // A collection face's key names its file.
    const int fd = ::open(faceKeyPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return FileLoad::CannotOpen;
    struct stat st {};
    bool ok = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && uint64_t(st.st_size) >= minimumSize
        && uint64_t(st.st_size) <= maximumSize) {
        m_size = std::size_t(st.st_size);
        PartsResult parts = PartsResult::ReadWhole;
        if (m_size > sparseAbove) {
            parts = readWantedParts(fd);
            if (parts == PartsResult::ReadWhole) {
                const std::size_t size = m_size;
                release();
                m_size = size;
            }
        }
        if (parts == PartsResult::ReadWhole) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
            ok = readWhole(fd);
        } else {
            ok = parts == PartsResult::Done;
        }
    }
    ::close(fd);
    if (!ok) {
        release();
        return FileLoad::Failed;
    }
    return FileLoad::Ok;
}

}  // namespace Kernova
