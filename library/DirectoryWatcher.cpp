#include "library/DirectoryWatcher.h"

#include "platform/Logger.h"

DirectoryWatcher& DirectoryWatcher::instance()
{
    static DirectoryWatcher watcher;
    return watcher;
}

DirectoryWatcher::~DirectoryWatcher()
{
    stopAll();
}

void DirectoryWatcher::setChangeCallback(ChangeCallback callback)
{
    std::lock_guard lock(m_mutex);
    m_callback = std::move(callback);
}

void DirectoryWatcher::setWatchedFolders(const std::vector<std::string>& folders)
{
    std::lock_guard lock(m_mutex);
    m_folders = folders;
    if (!folders.empty())
        logWarn("DirectoryWatcher: folder watching is not part of this build yet; "
                + std::to_string(folders.size()) + " folders are not watched.");
}

void DirectoryWatcher::stopAll()
{
    if (m_stopped.exchange(true))
        return;
    logInfo("DirectoryWatcher stopping all sessions...");
}
