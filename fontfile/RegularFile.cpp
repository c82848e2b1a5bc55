/*
 * Opens and reads regular files by descriptor. The whole-file reader takes the size from the
 * opening step, compares it with the limit before allocating anything, and then has the range
 * reader fill the buffer.
 */
#include "fontfile/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Kernova {

int openRegularFile(const std::string& path, uint64_t* size)
{
    if (path.empty())
        return -1;
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal in the moment before
    // the type check rejects it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return -1;
    }
    if (size)
        *size = uint64_t(st.st_size);
    return fd;
}

bool readFileRange(int fd, uint8_t* destination, uint64_t offset, uint64_t length)
{
    uint64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, destination + done, std::size_t(length - done), off_t(offset + done));
        // A signal arrived before any byte was read; the same range is asked for again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before `length` bytes were delivered.
        if (n <= 0)
            return false;
        done += uint64_t(n);
    }
    return true;
}

std::optional<std::vector<uint8_t>> readRegularFile(const std::string& path, uint64_t maxBytes)
{
    uint64_t size = 0;
    const int fd = openRegularFile(path, &size);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes;
    if (size <= maxBytes) {
        std::vector<uint8_t> data(static_cast<std::size_t>(size));
        if (readFileRange(fd, data.data(), 0, size))
            bytes = std::move(data);
    }
    ::close(fd);
    return bytes;
}

}  // namespace Kernova
