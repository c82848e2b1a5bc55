#include "fontfile/FontFileLoader.h"

#include "fontfile/ByteReader.h"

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

    // The header, then the first face's header for a collection.
    if (!readAt(fd, m_data, 0, std::min<std::size_t>(m_size, 16)))
        return false;
    if (m_size < 12)
        return true;  // too short for any header: the parser refuses it
    uint64_t start = 0;
    if (*file.u32(0) == makeTag("ttcf")) {
        if (m_size < 16)
            return true;
        start = *file.u32(12);
        if (start + 12 > m_size)
            return true;  // the parser refuses it from the bytes already read
        if (!readAt(fd, m_data + start, start, 12))
            return false;
    }
    const uint64_t directoryLength = std::min<uint64_t>(16ull * *file.u16(start + 4), m_size - (start + 12));
    if (!readAt(fd, m_data + start + 12, start + 12, directoryLength))
        return false;

    std::vector<Range> wanted;
    std::vector<Range> svgHeaders;
    uint64_t total = 0;
    for (uint64_t at = start + 12; at + 16 <= start + 12 + directoryLength; at += 16) {
        const uint32_t tag = *file.u32(at);
        const uint64_t offset = *file.u32(at + 8);
        const uint64_t length = *file.u32(at + 12);
        if (offset >= m_size)
            continue;
        uint64_t take = 0;
        if (tag == makeTag("name") || tag == makeTag("OS/2") || tag == makeTag("maxp") || tag == makeTag("head")
            || tag == makeTag("hhea") || tag == makeTag("post") || tag == makeTag("cmap") || tag == makeTag("COLR"))
            take = length;
        else if (tag == makeTag("loca"))
            take = std::min<uint64_t>(length, 524288);
        else if (isSvgTag(tag)) {
            take = std::min<uint64_t>(length, 10);
            svgHeaders.push_back({offset, length});
        }
        take = std::min(take, m_size - offset);
        if (take == 0)
            continue;
        wanted.push_back({offset, take});
        total += take;
        if (total > m_size / 2)
            return readAt(fd, m_data, 0, m_size);  // not worth picking parts
    }
    for (const auto& r : wanted)
        if (!readAt(fd, m_data + r.offset, r.offset, r.length))
            return false;
    // The SVG document count sits at the document-list offset given in the header.
    for (const auto& svg : svgHeaders) {
        if (svg.length < 10 || svg.offset + 10 > m_size)
            continue;
        const uint64_t countAt = svg.offset + *file.u32(svg.offset + 2);
        if (countAt + 2 <= m_size && !readAt(fd, m_data + countAt, countAt, 2))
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
