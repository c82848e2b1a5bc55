/*
 * Moves a regular file to a new name without ever replacing what is there, even across file
 * systems. A plain rename is tried first; only when the target lies on another file system is the
 * file copied to a temporary name beside it, synced, compared byte by byte and renamed into place.
 * The source is removed last, so at every moment at least one complete copy exists. A separate
 * helper proposes an unused name for callers to try.
 */
#include "doctor/FileMoves.h"

#include "platform/DescriptorWrites.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kernova {

namespace {

// Closes its descriptor on every way out of a function. It must not be copied, as both objects
// would close the same number.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Retries a read broken off by a signal. It may still return fewer bytes than asked for; 0 means
// the end and a negative value an error in errno.
ssize_t readSome(int fd, char* data, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

// Copies `from` into the new file `temp`, syncs it and compares the two.
bool copyVerified(const std::string& from, const std::string& temp, std::string& error)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOFOLLOW refuses a link. The type is
    // then checked on the open descriptor, so it holds for the very file being read.
    Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW)};
    struct stat st {};
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot read " + from + ": " + (in.fd < 0 ? std::strerror(errno) : "not a regular file");
        return false;
    }
    // O_EXCL insists on a new file, and the mask passes on only the ordinary permission bits.
    Fd out{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, st.st_mode & 0777)};
    if (out.fd < 0) {
        error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    std::vector<char> buffer(1 << 20), other(1 << 20);
    for (;;) {
        const ssize_t n = readSome(in.fd, buffer.data(), buffer.size());
        if (n < 0) {
            error = "cannot read " + from + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        if (!Platform::writeAll(out.fd, buffer.data(), std::size_t(n))) {
            error = "cannot write " + temp + ": " + std::strerror(errno);
            return false;
        }
    }
    if (::fsync(out.fd) != 0) {
        error = "cannot sync " + temp + ": " + std::strerror(errno);
        return false;
    }
    // Compare what is on the target's file system with the source.
    Fd a{::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW)};
    Fd b{::open(temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (a.fd < 0 || b.fd < 0) {
        error = "cannot compare the copy of " + from;
        return false;
    }
    for (;;) {
        const ssize_t na = readSome(a.fd, buffer.data(), buffer.size());
        ssize_t nb = 0;
        // A read may return less than asked, so the copy is read until it matches the size of the
        // source block; stopping early leaves `nb` short and counts as a difference.
        while (nb < na) {
            const ssize_t k = readSome(b.fd, other.data() + nb, std::size_t(na - nb));
            if (k <= 0)
                break;
            nb += k;
        }
        if (na < 0 || nb != na || std::memcmp(buffer.data(), other.data(), std::size_t(na)) != 0) {
            error = "the copy of " + from + " differs from it";
            return false;
        }
        if (na == 0) {
            // The source has ended, so the copy must end here too; one more byte, or a read error,
            // fails the check.
            char extra = 0;
            if (readSome(b.fd, &extra, 1) != 0) {
                error = "the copy of " + from + " is longer than it";
                return false;
            }
            return true;
        }
    }
}

}  // namespace

MoveResult moveFileNoReplace(const std::string& from, const std::string& to, std::string& error, int unlinkAttempts)
{
    struct stat st {};
    // The path itself is checked, so a link is refused and not moved.
    if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file: " + from;
        return MoveResult::Failed;
    }
    // A rename within one file system is atomic: after a crash the file is
    // at one of its two names, so no sync is needed to keep it.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return MoveResult::Moved;
    if (errno == EEXIST) {
        error = "the target exists: " + to;
        return MoveResult::TargetExists;
    }
    // Only a target on another file system leads to the copy below; any other error, such as a
    // file system without support for the no-replace flag, ends the move.
    if (errno != EXDEV) {
        error = "cannot move " + from + " to " + to + ": " + std::strerror(errno);
        return MoveResult::Failed;
    }

    // Another file system: copy beside the target, verify, then name it.
    std::random_device random;
    // The temporary name shares the target's folder, so the final rename stays within one file
    // system.
    const std::string temp = to + ".part-" + std::to_string(random()) + std::to_string(::getpid());
    if (!copyVerified(from, temp, error)) {
        ::unlink(temp.c_str());
        return MoveResult::Failed;
    }
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        // Saved first because the unlink may change errno.
        const int code = errno;
        ::unlink(temp.c_str());
        error = code == EEXIST ? "the target exists: " + to : "cannot name the copy " + to + ": " + std::strerror(code);
        return code == EEXIST ? MoveResult::TargetExists : MoveResult::Failed;
    }
    Platform::syncFolder(std::filesystem::path(to).parent_path());  // the copy's name is durable before the source goes
    // At least one attempt is made; three attempts wait 25 ms twice. A source that has already
    // vanished counts as removed.
    for (int attempt = 0; attempt < std::max(unlinkAttempts, 1); ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (::unlink(from.c_str()) == 0 || errno == ENOENT)
            return MoveResult::Moved;
    }
    error = "copied to " + to + " but cannot remove " + from + ": " + std::strerror(errno);
    // Unlike Failed, this leaves the complete file under both names.
    return MoveResult::SourceKept;
}

// With marker "_dup", "A.ttf" gives "A.ttf", then "A_dup1.ttf", then "A_dup2.ttf". The name is
// only free at the time of the check, so it has to be used with a move that does not replace.
std::string freeTargetPath(const std::string& folder, const std::string& name, const std::string& marker)
{
    const std::filesystem::path base(name);
    const std::string stem = base.stem().string(), extension = base.extension().string();
    std::error_code ec;
    std::filesystem::path candidate = std::filesystem::path(folder) / name;
    // The link's own status is asked for, so a link with a missing target also counts as taken.
    for (int counter = 1; std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)); ++counter)
        candidate = std::filesystem::path(folder) / (stem + marker + std::to_string(counter) + extension);
    return candidate.string();
}

}  // namespace Kernova
