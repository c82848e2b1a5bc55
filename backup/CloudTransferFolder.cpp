/*
 * Keeps downloaded files in one private folder. The constructor checks the folder and stores its
 * descriptor only when every check has passed; the other methods then work relative to that
 * descriptor, never through the path again. After a failed opening the descriptor stays -1 and
 * each operation refuses or does nothing. Failures leave their reason in m_error.
 */
#include "backup/CloudTransferFolder.h"

#include "platform/Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace Kernova::Backup {

namespace {

// The NUL test matters because c_str() ends there: the system would otherwise act on a shorter
// name than the one checked.
bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

// The generator is seeded once per thread. Should a name collide all the same, O_EXCL makes the
// open in write() fail instead of reusing the file.
std::string freshName(const std::string& name)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return "." + name + ".part-" + std::to_string(random());
}

}  // namespace

CloudTransferFolder::CloudTransferFolder(const std::filesystem::path& folder) : m_path(folder)
{
    // Only the parents are made here; the folder itself comes from mkdir so that it starts at
    // 0700. EEXIST is accepted because what stands there is examined next.
    std::error_code ec;
    std::filesystem::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        m_error = "cannot create " + folder.string() + ": " + std::strerror(errno);
        logWarn("CloudTransferFolder: " + m_error);
        return;
    }
    // O_NOFOLLOW refuses a link at the last component. The checks use fstat on the open
    // descriptor, so they concern the very folder that is kept, even if the path is changed
    // meanwhile.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        m_error = folder.string() + " is not a folder of this user (a link or another owner's); nothing is kept there";
        logWarn("CloudTransferFolder: " + m_error);
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // An existing folder with other permission bits is tightened, not refused; only a failing
    // fchmod closes it.
    if ((st.st_mode & 0777) != 0700 && ::fchmod(fd, 0700) != 0) {
        m_error = "cannot make " + folder.string() + " private: " + std::strerror(errno);
        logWarn("CloudTransferFolder: " + m_error);
        ::close(fd);
        return;
    }
    m_fd = fd;
}

CloudTransferFolder::~CloudTransferFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The bytes go to a temporary file first, so a failure leaves an older file of that name as it
// was.
bool CloudTransferFolder::write(const std::string& name, std::string_view bytes)
{
    if (m_fd < 0 || !isPlainName(name)) {
        m_error = "no transfer folder or a bad file name";
        return false;
    }
    const std::string temporary = freshName(name);
    const int fd = ::openat(m_fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = "cannot create a file in " + m_path.string() + ": " + std::strerror(errno);
        logWarn("CloudTransferFolder: " + m_error);
        return false;
    }
    bool ok = true;
    // write() may take fewer bytes than asked, so `done` moves on by what was taken: of 100 bytes
    // with 60 taken, the next call offers the last 40. An interrupted call is repeated with
    // nothing counted.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += std::size_t(n);
    }
    // Synced before the rename, so the name does not come to stand for contents still missing from
    // the disk.
    ok = ok && ::fsync(fd) == 0;
    // close() stands left of && so that it runs after an earlier failure too.
    ok = ::close(fd) == 0 && ok;
    // The rename replaces whatever stands at the name (a link included)
    // without following it.
    ok = ok && ::renameat(m_fd, temporary.c_str(), m_fd, name.c_str()) == 0;
    if (!ok) {
        m_error = "cannot write " + name + " in " + m_path.string() + ": " + std::strerror(errno);
        logWarn("CloudTransferFolder: " + m_error);
        ::unlinkat(m_fd, temporary.c_str(), 0);
        return false;
    }
    ::fsync(m_fd);
    return true;
}

std::optional<std::string> CloudTransferFolder::read(const std::string& name, std::size_t maxBytes)
{
    if (m_fd < 0 || !isPlainName(name))
        return std::nullopt;
    // O_NONBLOCK keeps the open from hanging on a named pipe, and O_NOCTTY keeps a terminal from
    // becoming the controlling one; the fstat below then turns both away.
    const int fd = ::openat(m_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno == ELOOP ? name + " is a link; it is not read" : name + ": " + std::strerror(errno);
        // A file that is not there is an ordinary answer and is not logged.
        if (errno != ENOENT)
            logWarn("CloudTransferFolder: " + m_error);
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> bytes;
    // The size is tested before the buffer is allocated; exactly `maxBytes` is still accepted.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && std::size_t(st.st_size) <= maxBytes) {
        std::string data(std::size_t(st.st_size), '\0');
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        // A file that ends early gives nullopt, not a part of it. An empty file gives an empty
        // string, which differs from nullopt.
        if (done == data.size())
            bytes = std::move(data);
    } else {
        m_error = name + " is not a regular file of at most " + std::to_string(maxBytes) + " bytes";
        logWarn("CloudTransferFolder: " + m_error);
    }
    ::close(fd);
    return bytes;
}

bool CloudTransferFolder::holds(const std::string& name) const
{
    struct stat st {};
    return m_fd >= 0 && isPlainName(name) && ::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(st.st_mode);
}

void CloudTransferFolder::remove(const std::string& name)
{
    // unlinkat removes a link itself, not its target, and with flags 0 it does not remove a
    // folder.
    if (m_fd >= 0 && isPlainName(name))
        ::unlinkat(m_fd, name.c_str(), 0);
}

}  // namespace Kernova::Backup
