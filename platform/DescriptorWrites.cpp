/*
 * Writes a buffer out in full over as many write calls as it takes, and syncs a directory through
 * a descriptor opened just for that.
 */
#include "platform/DescriptorWrites.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace Kernova::Platform {

bool writeAll(int fd, const void* data, std::size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too: retrying it could loop forever.
        if (n <= 0)
            return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace Kernova::Platform
