/*
 * Walks a folder tree with two queues instead of recursion, so depth does not use up the stack.
 * Real folders are served first and linked ones only when none is left; the set of device and
 * inode pairs then drops any folder met a second time.
 */
#include "library/detail/FolderWalk.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

namespace Kernova::detail {

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

void walkFolder(const std::string& root, const FolderWalkOptions& options,
                const std::function<void(const std::string& path)>& onEntry)
{
    auto cancelled = [&] { return options.cancel && options.cancel->load(std::memory_order_relaxed); };
    std::set<std::pair<dev_t, ino_t>> listed;
    // Folders reached through a link wait until no real folder is left, so a
    // folder reachable both ways is listed under its own path.
    std::deque<std::string> queue{root};
    std::deque<std::string> linked;
    while ((!queue.empty() || !linked.empty()) && !cancelled()) {
        // Chosen anew each round, so real folders found beneath a linked one are finished before
        // the next link is followed.
        std::deque<std::string>& from = queue.empty() ? linked : queue;
        const std::string folder = std::move(from.front());
        from.pop_front();
        if (options.skipFolder && options.skipFolder(folder))
            continue;
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        // Recorded before the folder is opened: one that cannot be listed is not tried again under
        // another path.
        if (!listed.emplace(st.st_dev, st.st_ino).second)
            continue;

        DIR* dir = ::opendir(folder.c_str());
        if (!dir) {
            // Saved at once, because later calls may overwrite errno.
            const int error = errno;
            if (error != EACCES && error != EPERM && options.listFailed)
                options.listFailed(folder, error);
            continue;
        }
        while (!cancelled()) {
            // readdir returns null both at the end and on failure. Only errno tells them apart,
            // and it is not reset on success.
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                if (errno != 0 && options.listFailed)
                    options.listFailed(folder, errno);
                break;
            }
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            std::string path = joinPath(folder, name);
            bool isFolder = entry->d_type == DT_DIR;
            bool isLink = entry->d_type == DT_LNK;
            // Some file systems do not report entry types, so unknown ones are looked up like
            // links: stat describes the target, lstat the entry itself.
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat target {};
                isFolder = ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
                struct stat self {};
                isLink = isLink || (::lstat(path.c_str(), &self) == 0 && S_ISLNK(self.st_mode));
            }
            if (!isFolder) {
                onEntry(path);
            } else if (options.recursive) {
                if (isLink && options.skipLinkedFolder) {
                    // realpath allocates its result, which is freed on both outcomes. A link that
                    // cannot be resolved is skipped.
                    char* real = ::realpath(path.c_str(), nullptr);
                    const bool skip = !real || options.skipLinkedFolder(real);
                    std::free(real);
                    if (skip)
                        continue;
                }
                (isLink ? linked : queue).push_back(std::move(path));
            }
        }
        ::closedir(dir);
    }
}

}  // namespace Kernova::detail
