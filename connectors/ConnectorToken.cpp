/*
 * Keeps the connector token, 64 hexadecimal digits, in a file that only this user may read, and
 * makes a new one when the stored one fails a check. The token's folder is opened and checked
 * first, and its descriptor is then used for reading and writing, so both happen in the folder
 * that was checked even if the path comes to name another. A new token is written to a temporary
 * file and renamed into place. Failure is logged and gives an empty string.
 */
#include "connectors/ConnectorToken.h"

#include "platform/DataPaths.h"
#include "platform/Logger.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kernova::Connectors {
namespace {

constexpr std::size_t kTokenBytes = 32;
constexpr std::size_t kTokenDigits = kTokenBytes * 2;

// Closes its descriptor at the end of the scope; a negative value from a failed open is left
// alone. Copying is deleted because two owners would close the same number twice, and by then it
// might belong to another file.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Call it right after the failure, since a later library call may change errno.
std::string errnoText()
{
    return std::strerror(errno);
}

// Accepts lower-case digits only, as randomToken writes them; a token in upper case counts as
// malformed and is replaced.
bool isTokenText(std::string_view text)
{
    if (text.size() != kTokenDigits)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Missing and Replace both lead to a new token; they differ in that Replace has logged a reason,
// while a missing file is normal on a first run.
enum class Existing { Good, Missing, Replace };

// Reads the stored token into `token` when the file is one we can trust.
Existing readExisting(int dirFd, const std::string& name, std::string& token)
{
    // O_NOFOLLOW makes a link at this name fail to open. O_NONBLOCK keeps the open from waiting
    // when the name is a FIFO, which the regular-file test below then turns away.
    FileDescriptor fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return Existing::Missing;
        logWarn("IPCServer: the connector token file cannot be opened (" + errnoText() + "); making a new one");
        return Existing::Replace;
    }
    struct stat st {};
    // Asks about the open descriptor, not the name, so the answers belong to the very file that is
    // read below.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        logWarn("IPCServer: the connector token file is not a regular file of this user; making a new one");
        return Existing::Replace;
    }
    // Tests all group and other bits: 0600 and 0400 pass, 0640 does not. The token is replaced
    // rather than its mode corrected, because others may have read it already.
    if ((st.st_mode & 077) != 0) {
        logWarn("IPCServer: the connector token file was readable by others; making a new one");
        return Existing::Replace;
    }
    // Room for 64 digits, a newline and one byte more, so that a longer file shows up as too long
    // instead of being cut to a valid token.
    std::array<char, kTokenDigits + 2> buffer{};
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    std::string_view text(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    if (!isTokenText(text)) {
        logWarn("IPCServer: the connector token file is malformed; making a new one");
        return Existing::Replace;
    }
    token.assign(text);
    return Existing::Good;
}

std::string randomToken()
{
    std::array<unsigned char, kTokenBytes> bytes{};
    std::size_t filled = 0;
    // getrandom may be interrupted or return fewer bytes than asked, so the loop continues from
    // what is filled. Another error gives an empty string, with errno left for the caller's
    // message.
    while (filled < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {};
        }
        filled += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    token.reserve(kTokenDigits);
    for (unsigned char b : bytes) {
        // High half first: the byte 0xa7 becomes "a7".
        token += kHex[b >> 4];
        token += kHex[b & 0xf];
    }
    return token;
}

bool writeToken(int dirFd, const std::string& name, const std::string& token)
{
    // The process id keeps two processes from sharing a temporary file. A leftover of the same
    // name is removed first, because O_EXCL refuses an existing file.
    const std::string temporary = name + ".tmp-" + std::to_string(::getpid());
    ::unlinkat(dirFd, temporary.c_str(), 0);
    FileDescriptor fd(::openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        logError("IPCServer: cannot create the connector token file: " + errnoText());
        return false;
    }
    // The mode given to openat is reduced by the umask; this sets exactly 0600.
    bool ok = ::fchmod(fd.get(), 0600) == 0;
    std::size_t written = 0;
    while (ok && written < token.size()) {
        const ssize_t n = ::write(fd.get(), token.data() + written, token.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += ok ? static_cast<std::size_t>(n) : 0;
    }
    // The content is flushed before the rename, so that after a crash the final name does not
    // stand for a file whose data never reached the disk.
    ok = ok && ::fsync(fd.get()) == 0;
    if (!ok || ::renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) != 0) {
        logError("IPCServer: cannot write the connector token file: " + errnoText());
        ::unlinkat(dirFd, temporary.c_str(), 0);
        return false;
    }
    ::fsync(dirFd);
    return true;
}

}  // namespace

std::filesystem::path connectorTokenPath()
{
    return Platform::configDirectory() / "connector_token";
}

std::string ensureConnectorToken(const std::filesystem::path& path)
{
    const std::filesystem::path folder = path.parent_path();
    std::error_code ec;
    // The error code is not looked at, because a folder that could not be made fails to open on
    // the next line.
    std::filesystem::create_directories(folder, ec);
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (dir.get() < 0 || ::fstat(dir.get(), &st) != 0 || st.st_uid != ::getuid()) {
        logError("IPCServer: the folder of the connector token is not a private folder of this user: "
                 + folder.string());
        return {};
    }
    // Comes after the ownership test and before any token is read or written. A folder with mode
    // 0755 is narrowed to 0700; if that fails, no token is given out.
    if ((st.st_mode & 0777) != 0700 && ::fchmod(dir.get(), 0700) != 0) {
        logError("IPCServer: cannot make the folder of the connector token private: " + errnoText());
        return {};
    }
    const std::string name = path.filename().string();
    std::string token;
    if (readExisting(dir.get(), name, token) == Existing::Good)
        return token;
    token = randomToken();
    if (token.empty()) {
        logError("IPCServer: no random bytes for the connector token: " + errnoText());
        return {};
    }
    if (!writeToken(dir.get(), name, token))
        return {};
    logInfo("IPCServer: made a new connector token in " + path.string());
    return token;
}

}  // namespace Kernova::Connectors
