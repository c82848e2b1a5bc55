#include "doctor/RepairFileWriter.h"

#include "platform/DescriptorWrites.h"

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kernova::FontDoctorEngine {

namespace {

// Backup names tried before giving up.
constexpr int kMaxBackupNumber = 10000;

std::string errnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

using Platform::syncFolder;

bool writeAll(int fd, std::span<const uint8_t> bytes)
{
    return Platform::writeAll(fd, bytes.data(), bytes.size());
}

}  // namespace

std::string resolvedFilePath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

std::string createBackupCopy(const std::string& path, std::span<const uint8_t> bytes, std::string& error)
{
    struct stat original {};
    if (::stat(path.c_str(), &original) != 0) {
        error = errnoText("cannot read the font's permissions");
        return {};
    }
    // The copy is written whole under a temporary name first, then moved to
    // the first free backup name without replacing anything, so a backup is
    // never half-written and never overwrites an older one.
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty())
        folder = ".";
    std::string temporary = folder + "/.kernova-backup-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errnoText("cannot create a temporary file in " + folder);
        return {};
    }
    const bool written = writeAll(fd, bytes) && ::fchmod(fd, original.st_mode & 07777) == 0 && ::fsync(fd) == 0;
    const int writeErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        errno = writeErrno;
        error = errnoText("cannot write the backup " + temporary);
        return {};
    }
    for (int n = 0; n <= kMaxBackupNumber; ++n) {
        const std::string candidate =
            n == 0 ? path + ".original.bak" : path + ".original_" + std::to_string(n) + ".bak";
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
            syncFolder(folder);
            return candidate;
        }
        if (errno == EEXIST)
            continue;
        // A file system without the no-replace rename: a hard link is just as exclusive.
        if (errno == EINVAL && ::link(temporary.c_str(), candidate.c_str()) == 0) {
            ::unlink(temporary.c_str());
            syncFolder(folder);
            return candidate;
        }
        if (errno == EEXIST)
            continue;
        error = errnoText("cannot create " + candidate);
        ::unlink(temporary.c_str());
        return {};
    }
    ::unlink(temporary.c_str());
    error = "every backup name up to " + path + ".original_" + std::to_string(kMaxBackupNumber) + ".bak is taken";
    return {};
}

namespace {

// Writes `bytes` to a new temporary dot-file in the folder of `path`, syncs
// it with the given permissions (and owner, when allowed) and renames it to
// `path`; the folder is synced afterwards.
bool writeThroughTemporary(const std::string& path, std::span<const uint8_t> bytes, mode_t mode,
                           const struct stat* owner, std::string& error)
{
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty())
        folder = ".";
    std::string temporary = folder + "/.kernova-repair-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errnoText("cannot create a temporary file in " + folder);
        return false;
    }
    bool ok = writeAll(fd, bytes);
    if (!ok)
        error = errnoText("cannot write " + temporary);
    if (ok && ::fchmod(fd, mode) != 0) {
        ok = false;
        error = errnoText("cannot set the permissions of " + temporary);
    }
    if (ok) {
        // Keep the owner when we may (a repair run by an administrator);
        // otherwise the file belongs to us, as any rewritten file would.
        if (owner)
            [[maybe_unused]] const int owned = ::fchown(fd, owner->st_uid, owner->st_gid);
        if (::fsync(fd) != 0) {
            ok = false;
            error = errnoText("cannot sync " + temporary);
        }
    }
    ::close(fd);
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errnoText("cannot rename " + temporary + " to " + path);
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

}  // namespace

bool replaceFileContents(const std::string& path, std::span<const uint8_t> bytes, std::string& error)
{
    struct stat original {};
    if (::stat(path.c_str(), &original) != 0 || !S_ISREG(original.st_mode)) {
        error = errnoText("cannot read the font's permissions");
        return false;
    }
    return writeThroughTemporary(path, bytes, (original.st_mode & 07777) | S_IWUSR, &original, error);
}

bool storeNewFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error)
{
    return writeThroughTemporary(path, bytes, 0644, nullptr, error);
}

}  // namespace Kernova::FontDoctorEngine
