#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The process-wide folder watcher.
//
// Stand-in until folder watching lands: it keeps the callback and the folder
// list but watches nothing, so the callback is never called.
class DirectoryWatcher {
public:
    using ChangeCallback =
        std::function<void(const std::vector<std::string>& addedOrModified, const std::vector<std::string>& removed)>;

    static DirectoryWatcher& instance();

    void setChangeCallback(ChangeCallback callback);
    void setWatchedFolders(const std::vector<std::string>& folders);
    // Only the first call does anything.
    void stopAll();

    ~DirectoryWatcher();

private:
    DirectoryWatcher() = default;
    std::mutex m_mutex;
    ChangeCallback m_callback;
    std::vector<std::string> m_folders;
    std::atomic<bool> m_stopped{false};
};
