#include "fontfile/FontFileStream.h"

#include "fontfile/RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace Kernova {

FontFileStream::FontFileStream(const std::string& path)
{
    uint64_t size = 0;
    const int fd = openRegularFile(path, &size);
    if (fd < 0)
        return;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return;
    }
    m_file.reset(f);
    m_size = size;
}

std::vector<uint8_t> FontFileStream::read(uint64_t offset, uint64_t length) const
{
    std::vector<uint8_t> out;
    if (!m_file || offset >= m_size || length == 0)
        return out;
    // The size was taken at open; a file that shrank since then simply gives
    // a short read below.
    const uint64_t available = m_size - offset;
    const uint64_t wanted = length < available ? length : available;
    if (::fseeko(m_file.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
        return out;
    out.resize(static_cast<std::size_t>(wanted));
    const std::size_t got = std::fread(out.data(), 1, out.size(), m_file.get());
    out.resize(got);
    return out;
}

std::optional<std::vector<uint8_t>> FontFileStream::readExact(uint64_t offset, uint64_t length) const
{
    auto bytes = read(offset, length);
    if (bytes.size() != length)
        return std::nullopt;
    return bytes;
}

std::optional<OpenedFontFile> openFontFile(const std::string& path, uint64_t minimumSize)
{
    // The size is the open file's own, so a FIFO or a file swapped between
    // a check and the open is never read.
    FontFileStream file(path);
    if (!file.isOpen() || file.size() < minimumSize)
        return std::nullopt;
    const uint64_t size = file.size();
    return OpenedFontFile{std::move(file), size};
}

std::optional<uint64_t> FontFileStream::fileSize(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

}  // namespace Kernova
