#include "fontfile/FontFileLoader.h"

#include "fontfile/ByteReader.h"
#include "fontfile/SfntFace.h"
#include "fontfile/SfntViews.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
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

// Each thread keeps the buffer of its last whole read (at most the sparse-load
// size) for the next one: a fresh allocation of that size is a fresh mapping
// whose pages all fault in, and on many threads at once those faults contend
// for the process's memory map.
struct ReusableBuffer {
    std::unique_ptr<uint8_t[]> data;
    std::size_t capacity = 0;
    bool inUse = false;
};
thread_local ReusableBuffer t_buffer;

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

// Reads what the face opener asks for into the mapping, at the same offsets.
class MappedFileSource final : public SfntSource {
public:
    MappedFileSource(int fd, uint8_t* data, uint64_t size) : m_fd(fd), m_data(data), m_size(size) {}
    uint64_t size() const override { return m_size; }
    std::span<const uint8_t> read(uint64_t offset, uint64_t length) override
    {
        if (offset >= m_size)
            return {};
        const uint64_t n = std::min(length, m_size - offset);
        if (!readAt(m_fd, m_data + offset, offset, n)) {
            m_failed = true;
            return {};
        }
        return {m_data + offset, std::size_t(n)};
    }
    bool failed() const { return m_failed; }

private:
    int m_fd;
    uint8_t* m_data;
    uint64_t m_size;
    bool m_failed = false;
};

}  // namespace

LoadedFontFile::~LoadedFontFile() { release(); }

void LoadedFontFile::release()
{
    if (m_mapped)
        ::munmap(m_data, m_size);
    else if (m_borrowed)
        t_buffer.inUse = false;
    else
        delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    m_mapped = false;
    m_borrowed = false;
    m_sparse = false;
}

bool LoadedFontFile::readWhole(int fd)
{
    // Not zeroed: the read overwrites every byte.
    if (!t_buffer.inUse && m_size <= kSparseLoadAboveBytes) {
        if (t_buffer.capacity < m_size) {
            t_buffer.data.reset(new uint8_t[m_size]);
            t_buffer.capacity = m_size;
        }
        t_buffer.inUse = true;
        m_borrowed = true;
        m_data = t_buffer.data.get();
    } else {
        m_data = new uint8_t[m_size];
    }
    return readAt(fd, m_data, 0, m_size);
}

bool LoadedFontFile::readWantedParts(int fd)
{
    void* map = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED)
        return false;
    m_data = static_cast<uint8_t*>(map);
    m_mapped = true;
    const ByteReader file(std::span<const uint8_t>(m_data, m_size));

    // The face opener reads the header, the collection entry and the directory
    // into place, so the parser later finds the same bytes where it looks.
    MappedFileSource source(fd, m_data, m_size);
    const auto face = openSfntFace(source);
    if (source.failed())
        return false;
    if (!face) {
        m_sparse = true;
        return true;  // the parser refuses it from the bytes already read
    }

    std::vector<Range> wanted;
    uint64_t total = 0;
    for (const SfntTableRecord& r : face->tables) {
        const uint64_t take = std::min<uint64_t>({r.length, wantedBytes(r.tag), m_size - r.offset});
        if (take == 0)
            continue;
        wanted.push_back({r.offset, take});
        total += take;
        if (total > m_size / 2)
            return readAt(fd, m_data, 0, m_size);  // not worth picking parts
    }
    for (const auto& r : wanted)
        if (!readAt(fd, m_data + r.offset, r.offset, r.length))
            return false;

    // What the headers just read point at: the SVG document count, and the
    // COLR base glyph and layer record arrays (inside the table, at most
    // 65535 records each).
    wanted.clear();
    for (const SfntTableRecord& r : face->tables) {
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
    for (const auto& w : wanted) {
        if (w.offset >= m_size)
            continue;
        const uint64_t length = std::min(w.length, m_size - w.offset);
        if (!readAt(fd, m_data + w.offset, w.offset, length))
            return false;
    }
    m_sparse = true;
    return true;
}

FileLoad LoadedFontFile::load(const std::string& path, uint64_t minimumSize, uint64_t maximumSize, uint64_t sparseAbove)
{
    release();
    // O_NONBLOCK keeps a FIFO or device from blocking the open; only regular
    // files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return FileLoad::CannotOpen;
    struct stat st {};
    bool ok = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && uint64_t(st.st_size) >= minimumSize
        && uint64_t(st.st_size) <= maximumSize) {
        m_size = std::size_t(st.st_size);
        if (m_size > sparseAbove) {
            ok = readWantedParts(fd);
        } else {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
            ok = readWhole(fd);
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
