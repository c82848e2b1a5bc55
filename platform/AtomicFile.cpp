/*
 * Saves and loads whole files so that the previous content survives a failed step. Saving goes
 * through a temporary file and a rename. Loading opens the path first and then judges the open
 * descriptor, so the file that was checked is the file that is read. readWholeFile turns the
 * status from readRegularFile into content or nothing and hands refused entries to moveFileAside.
 * Both functions that set a file aside get their target from asideName and signal failure with a
 * log line and an empty path.
 */
#include "platform/AtomicFile.h"

#include "platform/Logger.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Kernova::Platform {

bool renameWithoutReplacing(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL means the file system lacks the no-replace flag, ENOSYS that the kernel lacks the
    // call. Other errors, EEXIST among them, are final and stay in errno for the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // link() fails with EEXIST on a taken name, which keeps the no-replace rule. Until the unlink
    // below, both names lead to the same file. Folders cannot be hard-linked, so for them this
    // path fails.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

bool writeFileAtomically(const fs::path& path, std::string_view bytes)
{
    // A state file is never written through a link: QSaveFile would write
    // the link's target, wherever it points. The link itself goes and a
    // regular file takes its place; the old target is left as it was.
    struct stat link {};
    // lstat looks at the entry itself. A missing path fails the test and goes on to QSaveFile,
    // which creates the file.
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (::unlink(path.c_str()) != 0) {
            logWarn("AtomicFile: " + path.string() + " is a link that could not be removed; not written");
            return false;
        }
        logWarn("AtomicFile: " + path.string() + " was a link; a regular file replaces it");
    }
    // QSaveFile writes "<name>.XXXXXX" in the same folder, fsyncs it on
    // commit and renames it over the target.
    QSaveFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const qint64 size = static_cast<qint64>(bytes.size());
    // A short write counts as a failure: cancelWriting makes the commit drop the temporary file,
    // so the target keeps its old content.
    if (file.write(bytes.data(), size) != size) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

FileContent readRegularFile(const fs::path& path, std::uintmax_t maxBytes, bool followLinks)
{
    FileContent result;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        // ELOOP comes from O_NOFOLLOW meeting a link, and also from a circular chain of links when
        // links are followed.
        result.status = errno == ENOENT ? ReadStatus::Missing
                      : errno == ELOOP  ? ReadStatus::NotRegular
                                        : ReadStatus::Failed;
        return result;
    }
    // Closes the descriptor on each return below.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.status = ReadStatus::Failed;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status = ReadStatus::NotRegular;
        return result;
    }
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        result.status = ReadStatus::TooLarge;
        return result;
    }
    // The size is only a hint (the file may grow while it is read): never
    // read more than the cap allows.
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t length = 0;
    for (;;) {
        // A full buffer does not prove the end of the file, only a read of 0 bytes does. With a
        // 10-byte file and a cap of 100, the first read fills 10 bytes, the buffer grows to 101,
        // and the next read returns 0. An empty file starts with this growth too.
        if (length == bytes.size()) {
            if (bytes.size() > maxBytes) {
                result.status = ReadStatus::TooLarge;
                return result;
            }
            // One byte beyond the cap is allowed for, so a file that grew past it fills the buffer
            // and is caught by the test above.
            bytes.resize(std::min<std::uintmax_t>(maxBytes + 1, bytes.size() + 4096));
        }
        const ssize_t n = ::read(fd, bytes.data() + length, bytes.size() - length);
        // A signal arrived before any byte was transferred; the read is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.status = ReadStatus::Failed;
            return result;
        }
        if (n == 0)
            break;
        length += static_cast<std::size_t>(n);
    }
    if (length > maxBytes) {
        result.status = ReadStatus::TooLarge;
        return result;
    }
    bytes.resize(length);
    result.status = ReadStatus::Ok;
    result.bytes = std::move(bytes);
    return result;
}

std::optional<std::string> readWholeFile(const fs::path& path, std::uintmax_t maxBytes)
{
    FileContent content = readRegularFile(path, maxBytes);
    switch (content.status) {
    case ReadStatus::Ok:
        return std::move(content.bytes);
    case ReadStatus::NotRegular:
        moveFileAside(path, "is not a regular file");
        return std::nullopt;
    case ReadStatus::TooLarge:
        moveFileAside(path, "is larger than " + std::to_string(maxBytes) + " bytes");
        return std::nullopt;
    // An unreadable file stays where it is, unlike the two refused kinds above.
    case ReadStatus::Failed:
        logWarn("AtomicFile: cannot read " + path.string());
        return std::nullopt;
    // Nothing is logged, as a file that was not saved yet is an ordinary case.
    case ReadStatus::Missing:
        break;
    }
    return std::nullopt;
}

namespace {

// "<name>.unreadable-<UTC time>[-n]" beside `path`, not taken yet.
fs::path asideName(const fs::path& path)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);

    fs::path aside = path;
    aside += std::string(".unreadable-") + stamp;
    std::error_code ec;
    // symlink_status makes a dangling link count as a taken name. A second file set aside within
    // the same second gets "-1" after the stamp, the next one "-2".
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) {
        aside = path;
        aside += std::string(".unreadable-") + stamp + "-" + std::to_string(n);
    }
    return aside;
}

}  // namespace

fs::path moveFileAside(const fs::path& path, std::string_view reason)
{
    const fs::path aside = asideName(path);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        logWarn("AtomicFile: " + path.string() + " " + std::string(reason)
                + "; it could not be moved aside: " + ec.message());
        return {};
    }
    logWarn("AtomicFile: " + path.string() + " " + std::string(reason) + "; moved aside as "
            + aside.string());
    return aside;
}

fs::path keepFileAside(const fs::path& path, std::string_view reason)
{
    const fs::path aside = asideName(path);
    std::error_code ec;
    // With copy_options::none an existing target makes the copy fail instead of being overwritten.
    fs::copy_file(path, aside, fs::copy_options::none, ec);
    if (ec) {
        logWarn("AtomicFile: " + path.string() + " " + std::string(reason)
                + "; it could not be kept aside: " + ec.message());
        return {};
    }
    logWarn("AtomicFile: " + path.string() + " " + std::string(reason) + "; kept aside as "
            + aside.string());
    return aside;
}

}  // namespace Kernova::Platform
