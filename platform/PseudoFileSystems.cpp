/*
 * Screens folders by where they lie, first by path and then by the type of file system the kernel
 * reports. Both public checks try the normalized text as well as the path with its links resolved,
 * since either can reveal what the other hides. An empty path fails both.
 */
#include "platform/PseudoFileSystems.h"

#include <filesystem>
#include <system_error>

#include <linux/magic.h>
#include <sys/vfs.h>

namespace fs = std::filesystem;

namespace Kernova::Platform {

namespace {

// Compares component by component, so "/proc" and "/proc/1" match "/proc" but "/process" does not.
bool isBelow(const fs::path& path, const char* top)
{
    const fs::path base(top);
    auto p = path.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++p)
        if (p == path.end() || *p != *b)
            return false;
    return true;
}

bool isPseudoKind(long type)
{
    switch (type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool isOnPseudoFileSystem(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    // statfs needs an existing path, so when only /mnt exists, "/mnt/new/fonts" is examined as
    // "/mnt".
    fs::path p = fs::path(path).lexically_normal();
    // The nearest part that exists, with its links resolved.
    while (!p.empty() && !fs::exists(fs::symlink_status(p, ec)) && p.has_parent_path() && p.parent_path() != p)
        p = p.parent_path();
    const fs::path real = fs::weakly_canonical(p, ec);
    const fs::path checked = ec ? p : real;
    // The unresolved text counts too: "/proc/self/cwd" resolves to an ordinary folder, yet it is
    // reached through /proc.
    const fs::path lexical = fs::path(path).lexically_normal();
    for (const char* top : {"/proc", "/sys", "/dev"})
        if (isBelow(lexical, top) || isBelow(checked, top))
            return true;
    // Catches such file systems mounted elsewhere; when statfs fails, the answer is false.
    struct statfs info {};
    return ::statfs(checked.c_str(), &info) == 0 && isPseudoKind(long(info.f_type));
}

bool isFileSystemRoot(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    const fs::path lexical = fs::path(path).lexically_normal();
    if (lexical == "/")
        return true;
    // A link that leads to "/" is found only by resolving it.
    const fs::path real = fs::weakly_canonical(lexical, ec);
    return !ec && real == "/";
}

}  // namespace Kernova::Platform
