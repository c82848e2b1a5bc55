#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace Kernova::detail {

struct FolderWalkOptions {
    bool recursive = true;
    const std::atomic<bool>* cancel = nullptr;  // may be null
    // Folders neither listed nor descended into (the root included).
    std::function<bool(const std::string& folder)> skipFolder;
    // A folder that could not be listed for a reason other than a denied
    // permission (those are skipped silently).
    std::function<void(const std::string& folder, int error)> listFailed;
    // A folder reached through a link, by its real path (links resolved):
    // true when it must not be followed (it leads back into a tree that is
    // walked under its own paths anyway).
    std::function<bool(const std::string& realPath)> skipLinkedFolder;
};

// Walks `root` breadth-first, following links, and calls onEntry for every
// entry that is not a folder (the entry may be anything else: a file, a
// dangling link, a socket). Each folder is listed at most once, told apart by
// device and inode, so a link leading back to an ancestor ends there instead
// of repeating the subtree under ever longer paths; folders reached through a
// link come after all others, so a folder reachable both ways keeps its own
// path. Stops between entries as soon as `cancel` is set.
void walkFolder(const std::string& root, const FolderWalkOptions& options,
                const std::function<void(const std::string& path)>& onEntry);

// `folder` + "/" + `name`, without doubling the separator of a root.
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace Kernova::detail
