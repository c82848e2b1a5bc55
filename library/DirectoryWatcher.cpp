#include "library/DirectoryWatcher.h"

#include "db/CachedFontEntry.h"
#include "db/FontDatabase.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/CollectionFaceParser.h"
#include "fontfile/FaceKey.h"
#include "library/FileStamp.h"
#include "library/detail/FolderWalk.h"
#include "library/detail/ParallelParse.h"
#include "platform/AsciiText.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"
#include "platform/SystemFontDirectories.h"
#include "platform/UsableProcessors.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using Kernova::FontDatabase;
using Kernova::Platform::isSameOrInside;
using Kernova::Platform::pathKey;
namespace detail = Kernova::detail;

namespace {

constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE
                                   | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::size_t kEventBufferBytes = 65536;
// How long a move out of a folder waits for its other half (the move into
// another watched folder) before it counts as a move out of the tree.
constexpr int kMovePairWaitMs = 20;
constexpr int kRetryMs = 1000;

using Kernova::Text::lowerAscii;

std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A watch could not be placed because the file system or the system's limits
// do not allow it; the folder is then indexed by rescans only.
bool isUnsupportedWatchError(int error)
{
    return error == EACCES || error == EPERM || error == ENOSPC || error == EINVAL;
}

void logUnsupported(const std::string& path, int error)
{
    logWarn("DirectoryWatcher: Real-time file system notifications not supported for virtual/cloud path: " + path
            + " (System Error: " + std::to_string(error) + "). Directory will be indexed via library rescans.");
}

// Waits up to `ms` for `fd` to become readable; true when it did.
bool waitReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0 && (p.revents & POLLIN);
}

// A fresh font's source flags, from where the file lies.
void applyPathSourceFlags(const std::string& path, Kernova::FontInfo& info)
{
    if (Kernova::Platform::isOsManagedFontPath(path)) {
        info.isActive = true;
        info.isSystem = true;
        return;
    }
    const std::string lower = lowerAscii(path);
    if (lower.find("/adobe/fonts/") != std::string::npos || lower.find("/adobe/coresync/") != std::string::npos) {
        info.isAdobe = true;
        info.isActive = true;
    }
}

}  // namespace

struct DirectoryWatcher::WatchSession {
    std::string root;
    int inotifyFd = -1;
    int wakeFd = -1;  // an eventfd; written once to stop the thread
    int rootWatch = -1;
    int openError = 0;  // the root's watch failed with this; the thread retries
    // Watch → folder path. The session thread owns it once it runs.
    std::unordered_map<int, std::string> folders;
    bool limitWarned = false;
    std::thread thread;
    std::atomic<bool> live{false};  // the thread is receiving events
    std::atomic<bool> gone{false};  // the root was deleted, moved away or unmounted
    // The root is gone and the nearest folder above it that is left lies on
    // the root's own volume: the root was deleted or moved away, not
    // unmounted, so its files are gone for good.
    std::atomic<bool> confirmedGone{false};
    dev_t rootDevice = 0;  // the volume of the root when its watch began

    ~WatchSession()
    {
        if (inotifyFd >= 0)
            ::close(inotifyFd);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    bool excluded(const Kernova::DiscoveryServices& services, const std::string& path) const
    {
        if (!services.managedLinkFolder.empty() && isSameOrInside(path, services.managedLinkFolder))
            return true;
        return services.isInternalStoragePath && services.isInternalStoragePath(path);
    }

    // Watches `folder` and every real folder below it (links are not
    // followed, so the walk cannot loop). Existing watches keep their
    // number and take the path given here.
    void watchTree(const std::string& folder, const Kernova::DiscoveryServices& services)
    {
        std::deque<std::string> queue{folder};
        while (!queue.empty()) {
            const std::string dir = std::move(queue.front());
            queue.pop_front();
            if (excluded(services, dir))
                continue;
            const int wd = ::inotify_add_watch(inotifyFd, dir.c_str(), kFolderEvents | IN_DONT_FOLLOW);
            if (wd < 0) {
                const int error = errno;
                if ((error == ENOSPC || error == EINVAL) && !limitWarned) {
                    limitWarned = true;
                    logUnsupported(dir, error);
                } else if (error != ENOENT && error != ENOTDIR && error != EACCES && error != EPERM
                           && error != ENOSPC && error != EINVAL) {
                    logError("DirectoryWatcher: could not watch " + dir + " (Error: " + std::to_string(error) + ")");
                }
                continue;
            }
            folders[wd] = dir;
            DIR* listing = ::opendir(dir.c_str());
            if (!listing)
                continue;
            while (const dirent* entry = ::readdir(listing)) {
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                    continue;
                std::string child = detail::joinPath(dir, entry->d_name);
                bool isFolder = entry->d_type == DT_DIR;
                if (entry->d_type == DT_UNKNOWN) {
                    struct stat st {};
                    isFolder = ::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
                }
                if (isFolder)
                    queue.push_back(std::move(child));
            }
            ::closedir(listing);
        }
    }

    // A folder moved inside the tree: its watches and those below keep their
    // numbers, so only the paths change.
    void renameTree(const std::string& from, const std::string& to)
    {
        for (auto& [wd, path] : folders)
            if (isSameOrInside(path, from))
                path = to + path.substr(from.size());
    }

    // A folder moved out of the tree: nothing below it is watched any more.
    void dropTree(const std::string& folder)
    {
        for (auto it = folders.begin(); it != folders.end();) {
            if (it->first != rootWatch && isSameOrInside(it->second, folder)) {
                ::inotify_rm_watch(inotifyFd, it->first);
                it = folders.erase(it);
            } else {
                ++it;
            }
        }
    }
};

DirectoryWatcher::DirectoryWatcher(FontDatabase& database, std::optional<Kernova::DiscoveryServices> services)
    : m_db(database), m_services(std::move(services))
{
    m_batchThread = std::thread([this] { batchThreadMain(); });
    logInfo("DirectoryWatcher service initialized.");
}

DirectoryWatcher::~DirectoryWatcher()
{
    stopAll();
}

Kernova::DiscoveryServices DirectoryWatcher::services() const
{
    return m_services ? *m_services : Kernova::discoveryServices();
}

bool DirectoryWatcher::isWatchedFontFile(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string ext = lowerAscii(name.substr(dot));
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".woff" || ext == ".woff2";
}

std::string DirectoryWatcher::normalizeWatchPath(std::string_view path)
{
    std::string out(path);
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

void DirectoryWatcher::setChangeCallback(ChangeCallback callback)
{
    std::lock_guard lock(m_callbackMutex);
    m_callback = std::move(callback);
}

// Caller holds m_sessionsMutex.
DirectoryWatcher::OpenResult DirectoryWatcher::openSessionLocked(const std::string& root, int& error)
{
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return OpenResult::Missing;
    auto session = std::make_unique<WatchSession>();
    session->root = root;
    session->rootDevice = st.st_dev;
    session->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (session->inotifyFd >= 0)
        session->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (session->inotifyFd < 0 || session->wakeFd < 0) {
        error = errno;
        return OpenResult::Failed;
    }

    // The root itself is followed when it is a link; nothing below it is.
    session->rootWatch = ::inotify_add_watch(session->inotifyFd, root.c_str(), kFolderEvents);
    if (session->rootWatch < 0) {
        session->openError = errno;
        if (isUnsupportedWatchError(session->openError))
            logUnsupported(root, session->openError);
        else
            logError("DirectoryWatcher: inotify error: " + std::to_string(session->openError) + " on " + root);
    } else {
        session->folders[session->rootWatch] = root;
        session->watchTree(root, services());
        session->live = true;
    }
    // A root that cannot be watched for good keeps its session (it still
    // counts as watched) but no thread; other failures are retried.
    WatchSession* raw = session.get();
    if (session->rootWatch >= 0 || !isUnsupportedWatchError(session->openError))
        session->thread = std::thread([this, raw] { sessionThreadMain(raw); });
    m_sessions[pathKey(root)] = std::move(session);
    return OpenResult::Opened;
}

void DirectoryWatcher::setWatchedFolders(const std::vector<std::string>& folders)
{
    std::vector<std::string> wanted;
    for (const auto& folder : folders)
        if (std::string path = normalizeWatchPath(folder); !path.empty())
            wanted.push_back(std::move(path));
    std::set<std::string> wantedKeys;
    for (const auto& path : wanted)
        wantedKeys.insert(pathKey(path));

    std::lock_guard lock(m_sessionsMutex);
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (wantedKeys.count(it->first)) {
            ++it;
            continue;
        }
        logInfo("DirectoryWatcher: removing session for " + it->second->root);
        stopSession(*it->second);
        it = m_sessions.erase(it);
    }
    if (!m_running)
        return;
    for (const auto& path : wanted) {
        if (m_sessions.count(pathKey(path)))
            continue;
        int error = 0;
        switch (openSessionLocked(path, error)) {
        case OpenResult::Missing:
            logWarn("DirectoryWatcher: skipping non-existent path: " + path);
            break;
        case OpenResult::Failed:
            logError("DirectoryWatcher: failed to open directory handle for " + path + " (Error: "
                     + std::to_string(error) + ")");
            break;
        case OpenResult::Opened:
            logInfo("DirectoryWatcher: actively watching recursive directory: " + path);
            break;
        }
    }
}

void DirectoryWatcher::addDirectory(const std::string& folder)
{
    const std::string path = normalizeWatchPath(folder);
    if (path.empty())
        return;
    std::lock_guard lock(m_sessionsMutex);
    if (!m_running || m_sessions.count(pathKey(path)))
        return;
    int error = 0;
    switch (openSessionLocked(path, error)) {
    case OpenResult::Missing:
        logWarn("DirectoryWatcher::addDirectory skipping non-existent path: " + path);
        break;
    case OpenResult::Failed:
        logError("DirectoryWatcher::addDirectory failed to open handle: " + path + " (Error: " + std::to_string(error)
                 + ")");
        break;
    case OpenResult::Opened:
        logInfo("DirectoryWatcher: added watched directory: " + path);
        break;
    }
}

void DirectoryWatcher::reconcileWatchedFolders()
{
    std::vector<std::string> roots;
    {
        std::lock_guard lock(m_sessionsMutex);
        for (const auto& [key, session] : m_sessions)
            if (session->live)
                roots.push_back(session->root);
    }
    for (const std::string& root : roots) {
        logInfo("DirectoryWatcher: reconciling watched folder with the catalogue: " + root);
        enqueueChange(root, root, ChangeKind::Modified, true, true);
    }
}

void DirectoryWatcher::removeDirectory(const std::string& folder)
{
    const std::string path = normalizeWatchPath(folder);
    if (path.empty())
        return;
    std::unique_ptr<WatchSession> session;
    {
        std::lock_guard lock(m_sessionsMutex);
        if (auto it = m_sessions.find(pathKey(path)); it != m_sessions.end()) {
            session = std::move(it->second);
            m_sessions.erase(it);
        }
    }
    if (!session)
        return;
    logInfo("DirectoryWatcher: stopping session for " + path);
    stopSession(*session);
    // Changes still waiting under the root would bring back rows of a folder
    // the user no longer watches.
    std::lock_guard lock(m_pendingMutex);
    for (auto it = m_pending.begin(); it != m_pending.end();)
        it = it->second.root == session->root ? m_pending.erase(it) : std::next(it);
}

void DirectoryWatcher::pause()
{
    m_paused = true;
}

void DirectoryWatcher::resume()
{
    {
        std::lock_guard lock(m_pendingMutex);
        m_pending.clear();
        m_folderChanges.clear();
    }
    m_paused = false;
}

void DirectoryWatcher::setFollowing(bool following)
{
    if (m_following.exchange(following) == following)
        return;
    logInfo(std::string("DirectoryWatcher: following folder changes ") + (following ? "resumed" : "paused"));
    if (!following)
        return;
    {
        std::lock_guard lock(m_pendingMutex);
        m_pending.clear();
    }
    reconcileWatchedFolders();
}

void DirectoryWatcher::stopAll()
{
    if (!m_running.exchange(false))
        return;
    logInfo("DirectoryWatcher stopping all sessions...");
    {
        std::lock_guard lock(m_batchMutex);
        m_batchWake.notify_all();
    }
    if (m_batchThread.joinable())
        m_batchThread.join();
    std::map<std::string, std::unique_ptr<WatchSession>> sessions;
    {
        std::lock_guard lock(m_sessionsMutex);
        sessions.swap(m_sessions);
    }
    for (auto& [key, session] : sessions)
        stopSession(*session);
    logInfo("DirectoryWatcher all sessions terminated cleanly.");
}

void DirectoryWatcher::stopSession(WatchSession& session)
{
    if (session.wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(session.wakeFd, &one, sizeof one);
    }
    if (session.thread.joinable())
        session.thread.join();
    session.live = false;
}

bool DirectoryWatcher::isWatching(const std::string& folder) const
{
    std::lock_guard lock(m_sessionsMutex);
    const auto it = m_sessions.find(pathKey(normalizeWatchPath(folder)));
    return it != m_sessions.end() && it->second->live;
}

std::size_t DirectoryWatcher::sessionCount() const
{
    std::lock_guard lock(m_sessionsMutex);
    return m_sessions.size();
}

void DirectoryWatcher::sessionThreadMain(WatchSession* session)
{
    // A root that goes away is waited for: when a folder of that path comes
    // back (made again, moved back, its volume mounted again) it is watched
    // again and looked at whole.
    while (m_running && watchSessionEvents(session)) {
        while (m_running) {
            if (waitReadable(session->wakeFd, kRetryMs))
                return;
            // Back on its own volume only: an empty mount point left by an
            // unmounted volume is not the folder.
            struct stat st {};
            if (::stat(session->root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != session->rootDevice)
                continue;
            const int wd = ::inotify_add_watch(session->inotifyFd, session->root.c_str(), kFolderEvents);
            if (wd < 0)
                continue;
            session->folders.clear();
            session->rootWatch = wd;
            session->folders[wd] = session->root;
            session->watchTree(session->root, services());
            session->confirmedGone = false;
            session->gone = false;
            session->live = true;
            logInfo("DirectoryWatcher: watched folder is back and watched again: " + session->root);
            enqueueChange(session->root, session->root, ChangeKind::Modified, true, true);
            break;
        }
    }
}

bool DirectoryWatcher::watchSessionEvents(WatchSession* session)
{
    const Kernova::DiscoveryServices svc = services();
    // A root whose watch failed for a passing reason is tried again every
    // second for as long as the watcher runs.
    while (session->rootWatch < 0) {
        if (waitReadable(session->wakeFd, kRetryMs) || !m_running)
            return false;
        session->rootWatch = ::inotify_add_watch(session->inotifyFd, session->root.c_str(), kFolderEvents);
        if (session->rootWatch >= 0) {
            session->folders[session->rootWatch] = session->root;
            session->watchTree(session->root, svc);
            session->live = true;
            break;
        }
        const int error = errno;
        if (isUnsupportedWatchError(error)) {
            logUnsupported(session->root, error);
            return false;
        }
        logError("DirectoryWatcher: inotify error: " + std::to_string(error) + " on " + session->root);
    }

    struct HeldMove {
        uint32_t cookie = 0;
        std::string path;
        bool isDirectory = false;
    };
    std::optional<HeldMove> held;
    // A move out of a folder whose other half never came: the entry left
    // the tree. A folder gives one removal and takes its watches along.
    auto flushHeld = [&] {
        if (!held)
            return;
        if (held->isDirectory)
            session->dropTree(held->path);
        enqueueChange(session->root, held->path, ChangeKind::Removed, held->isDirectory);
        held.reset();
    };

    alignas(inotify_event) static thread_local char buffer[kEventBufferBytes];
    while (m_running) {
        pollfd fds[2] = {{session->inotifyFd, POLLIN, 0}, {session->wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, held ? kMovePairWaitMs : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            logError("DirectoryWatcher: inotify error: " + std::to_string(errno) + " on " + session->root);
            if (waitReadable(session->wakeFd, kRetryMs))
                break;
            continue;
        }
        if (fds[1].revents || !m_running)
            break;
        if (ready == 0) {
            flushHeld();
            continue;
        }
        const ssize_t got = ::read(session->inotifyFd, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            logError("DirectoryWatcher: inotify error: " + std::to_string(got < 0 ? errno : 0) + " on "
                     + session->root);
            if (waitReadable(session->wakeFd, kRetryMs))
                break;
            continue;
        }

        // Records are variable-length: a header and `len` bytes of name.
        std::size_t offset = 0;
        uint64_t records = 0;
        const std::size_t length = static_cast<std::size_t>(got);
        while (offset + sizeof(inotify_event) <= length) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            const std::size_t recordSize = sizeof(inotify_event) + event.len;
            if (recordSize > length - offset)
                break;
            const char* nameBytes = buffer + offset + sizeof(inotify_event);
            const std::string name(nameBytes, ::strnlen(nameBytes, event.len));
            offset += recordSize;
            ++records;

            if (event.mask & IN_Q_OVERFLOW) {
                // Events were lost: watch whatever folders appeared meanwhile
                // and look at the whole root again.
                flushHeld();
                session->watchTree(session->root, svc);
                enqueueChange(session->root, session->root, ChangeKind::Modified, true, true);
                continue;
            }
            if (event.wd == session->rootWatch
                && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))) {
                flushHeld();
                // Deleted or moved away while its volume stays: its rows go.
                // Unmounted (what is left lies on another volume): they stay.
                struct stat root {};
                bool confirmed = ::stat(session->root.c_str(), &root) != 0 && errno == ENOENT;
                std::string above = parentOf(session->root);
                struct stat left {};
                while (confirmed && !above.empty() && ::stat(above.c_str(), &left) != 0)
                    above = above == "/" ? std::string() : parentOf(above);
                confirmed = confirmed && !above.empty() && left.st_dev == session->rootDevice;
                logInfo(std::string("DirectoryWatcher: watched folder is gone")
                        + (confirmed ? "" : " (its volume may be away)") + "; waiting for it to come back: "
                        + session->root);
                session->confirmedGone = confirmed;
                session->gone = true;
                session->live = false;
                session->rootWatch = -1;
                for (const auto& [wd, path] : session->folders)
                    ::inotify_rm_watch(session->inotifyFd, wd);
                session->folders.clear();
                if (confirmed)
                    enqueueChange(session->root, session->root, ChangeKind::Removed, true);
                m_eventsRead.fetch_add(records, std::memory_order_relaxed);
                return true;
            }
            if (event.mask & IN_IGNORED) {
                session->folders.erase(event.wd);
                continue;
            }
            const auto folder = session->folders.find(event.wd);
            // Events about a watched folder itself come again, with a
            // name, from its parent's watch.
            if (folder == session->folders.end() || name.empty())
                continue;
            const std::string path = detail::joinPath(folder->second, name);
            const bool isDirectory = (event.mask & IN_ISDIR) != 0;

            if (held && !((event.mask & IN_MOVED_TO) && event.cookie == held->cookie))
                flushHeld();
            if (session->excluded(svc, path))
                continue;

            if (event.mask & IN_MOVED_FROM) {
                held = HeldMove{event.cookie, path, isDirectory};
            } else if (event.mask & IN_MOVED_TO) {
                if (held) {
                    // A rename inside the tree.
                    if (isDirectory)
                        session->renameTree(held->path, path);
                    enqueueChange(session->root, held->path, ChangeKind::Removed, held->isDirectory);
                    held.reset();
                } else if (isDirectory) {
                    session->watchTree(path, svc);
                }
                enqueueChange(session->root, path, ChangeKind::Added, isDirectory);
            } else if (event.mask & IN_CREATE) {
                if (isDirectory)
                    session->watchTree(path, svc);
                enqueueChange(session->root, path, ChangeKind::Added, isDirectory);
            } else if (event.mask & IN_DELETE) {
                enqueueChange(session->root, path, ChangeKind::Removed, isDirectory);
            } else if (event.mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) {
                enqueueChange(session->root, path, ChangeKind::Modified, isDirectory);
            }
        }
        // Counted once handled, so a reader of the count knows these events
        // have been queued or dropped.
        m_eventsRead.fetch_add(records, std::memory_order_relaxed);
    }
    session->live = false;
    return false;
}

void DirectoryWatcher::enqueueChange(const std::string& root, const std::string& path, ChangeKind kind,
                                     bool isDirectory, bool rescan)
{
    if (m_paused || !m_following)
        return;
    if (!isDirectory && !isWatchedFontFile(path))
        return;
    const auto deadline = std::chrono::steady_clock::now() + kSettleTime;
    std::lock_guard lock(m_pendingMutex);
    // Inside a folder that is waiting to be walked as new, a change only
    // postpones that walk: the walk sees the folder's final content, and
    // each font in it is parsed once.
    // The same holds inside a folder waiting to be reconciled.
    for (std::string up = parentOf(path); !up.empty() && isSameOrInside(up, root); up = parentOf(up)) {
        const auto it = m_pending.find(up);
        if (it != m_pending.end() && it->second.isDirectory
            && (it->second.kind == ChangeKind::Added || it->second.rescan)) {
            it->second.deadline = deadline;
            return;
        }
        if (up == root || up == "/")
            break;
    }
    // A burst of changes in one folder becomes one reconciliation of it: its
    // walk reads the stored stamps once, and its missing files leave in one
    // removal.
    if (!isDirectory) {
        const std::string folder = parentOf(path);
        if (!folder.empty() && ++m_folderChanges[folder] >= kReconcileFolderAfter) {
            m_folderChanges.erase(folder);
            const std::string below = folder == "/" ? folder : folder + "/";
            for (auto it = m_pending.lower_bound(below);
                 it != m_pending.end() && it->first.compare(0, below.size(), below) == 0;)
                it = m_pending.erase(it);
            logInfo("DirectoryWatcher: " + std::to_string(kReconcileFolderAfter)
                    + " changes in one folder; reconciling it with the catalogue: " + folder);
            m_pending[folder] = PendingChange{folder, ChangeKind::Modified, true, true, root, deadline};
            return;
        }
    }
    // A folder that went away or arrived whole stands for everything below.
    if (isDirectory && kind != ChangeKind::Modified) {
        const std::string below = path == "/" ? path : path + "/";
        for (auto it = m_pending.lower_bound(below); it != m_pending.end() && it->first.compare(0, below.size(), below) == 0;)
            it = m_pending.erase(it);
    }
    PendingChange& change = m_pending[path];
    const bool wasRescan = change.rescan;
    change = PendingChange{path, kind, isDirectory, rescan || wasRescan, root, deadline};
}

void DirectoryWatcher::batchThreadMain()
{
    while (m_running) {
        {
            std::unique_lock lock(m_batchMutex);
            m_batchWake.wait_for(lock, kBatchTick, [this] { return !m_running.load(); });
        }
        if (!m_running)
            break;
        if (m_paused || !m_following)
            continue;
        std::vector<PendingChange> settled;
        {
            const auto now = std::chrono::steady_clock::now();
            std::lock_guard lock(m_pendingMutex);
            for (auto it = m_pending.begin(); it != m_pending.end();) {
                if (it->second.deadline <= now) {
                    settled.push_back(std::move(it->second));
                    it = m_pending.erase(it);
                } else {
                    ++it;
                }
            }
            // A burst is counted while its changes wait.
            if (m_pending.empty())
                m_folderChanges.clear();
        }
        if (!settled.empty()) {
            try {
                processBatch(std::move(settled));
            } catch (const std::exception& e) {
                logError(std::string("DirectoryWatcher: batch failed: ") + e.what());
            } catch (...) {
                logError("DirectoryWatcher: batch failed");
            }
        }
    }
}

// One settled batch: what it found to read, what went, and the watched
// roots as they were when it started.
struct DirectoryWatcher::Batch {
    struct Candidate {
        std::string path;
        Kernova::FileStamp stamp;
        bool single = false;  // its own change, not found by a folder walk
        std::string root;
    };
    // Rows below a root whose volume may be away (unmounted, or the root
    // moved off it) stay until it comes back or the user removes the folder;
    // a file missing from a folder that is there counts as deleted, and so
    // does everything below a root deleted from a volume that is still there.
    struct Root {
        std::string path;
        bool available = false;
        bool confirmedGone = false;
        std::string real;  // links resolved; empty when it cannot be resolved
    };

    Kernova::DiscoveryServices svc;
    std::vector<Root> roots;
    std::vector<Candidate> candidates;
    std::unordered_set<std::string> taken;
    std::vector<std::string> removed;
    std::map<std::string, std::string> touched;  // folder whose count changed → its root
    // Deleted files leave the catalogue together, with their fingerprints,
    // in a few transactions.
    std::vector<std::string> fileRemovals;
    std::unordered_map<std::string, std::pair<int64_t, int64_t>> stored;  // stamps, read once when needed
    bool stampsRead = false;

    bool excluded(const std::string& path) const
    {
        if (!svc.managedLinkFolder.empty() && isSameOrInside(path, svc.managedLinkFolder))
            return true;
        return svc.isInternalStoragePath && svc.isInternalStoragePath(path);
    }
    // A folder reached through a link inside a watched tree is not followed
    // when it leads into a watched tree (or holds one): those fonts are
    // catalogued under their own paths.
    bool leadsIntoWatchedTree(const std::string& real) const
    {
        for (const Root& root : roots)
            if (!root.real.empty() && (isSameOrInside(real, root.real) || isSameOrInside(root.real, real)))
                return true;
        return false;
    }
    bool rowsKept(const std::string& path) const
    {
        bool watched = false;
        for (const Root& root : roots) {
            if (!isSameOrInside(path, root.path))
                continue;
            if (!root.available)
                return true;
            watched = true;
        }
        return !watched;
    }
    bool holdsUnavailableRoot(const std::string& folder) const
    {
        for (const Root& root : roots)
            if (!root.available && isSameOrInside(root.path, folder))
                return true;
        return false;
    }
};

void DirectoryWatcher::processBatch(std::vector<PendingChange> changes)
{
    Batch batch;
    batch.svc = services();
    readWatchedRoots(batch);
    for (const PendingChange& change : changes) {
        struct stat st {};
        const bool exists = ::stat(change.path.c_str(), &st) == 0;
        const bool vanished = !exists && (errno == ENOENT || errno == ENOTDIR);
        if (exists && S_ISDIR(st.st_mode)) {
            takeChangedFolder(batch, change);
        } else if (exists) {
            if (!isWatchedFontFile(change.path) || !S_ISREG(st.st_mode) || st.st_size == 0)
                continue;
            if (!batch.taken.insert(change.path).second)
                continue;
            batch.candidates.push_back(
                {change.path, {Kernova::storedWriteTime(st), int64_t(st.st_size)}, true, change.root});
        } else if (vanished) {
            takeVanishedPath(batch, change);
        }
        // Anything else (a permission error, say) tells nothing about the file.
    }
    if (!batch.fileRemovals.empty() && !m_db.removePaths(batch.fileRemovals))
        logWarn("DirectoryWatcher: " + std::to_string(batch.fileRemovals.size())
                + " deleted fonts may stay listed until the next scan.");

    const std::vector<std::string> addedOrModified = storeCandidates(batch);
    recountFolders(batch);
    if (addedOrModified.empty() && batch.removed.empty())
        return;
    logInfo("DirectoryWatcher batch settled: " + std::to_string(addedOrModified.size()) + " added/modified, "
            + std::to_string(batch.removed.size()) + " removed.");
    ChangeCallback callback;
    {
        std::lock_guard lock(m_callbackMutex);
        callback = m_callback;
    }
    if (callback)
        callback(addedOrModified, batch.removed);
}

// The watched roots as they are now.
void DirectoryWatcher::readWatchedRoots(Batch& batch)
{
    {
        std::lock_guard lock(m_sessionsMutex);
        for (const auto& [key, session] : m_sessions)
            batch.roots.push_back({session->root, !session->gone, session->confirmedGone.load(), {}});
    }
    for (Batch::Root& root : batch.roots) {
        struct stat st {};
        root.available = root.confirmedGone
                         || (root.available && ::stat(root.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
        if (char* real = ::realpath(root.path.c_str(), nullptr)) {
            root.real = real;
            std::free(real);
        }
    }
}

// A folder created or changed: the fonts below it that are not catalogued
// as they are now, and after lost events the rows of files that went.
void DirectoryWatcher::takeChangedFolder(Batch& batch, const PendingChange& change)
{
    logDebug("DirectoryWatcher: folder created/updated -> " + change.path);
    detail::FolderWalkOptions walk;
    walk.skipFolder = [&batch](const std::string& path) { return batch.excluded(path); };
    walk.skipLinkedFolder = [&batch](const std::string& real) { return batch.leadsIntoWatchedTree(real); };
    detail::walkFolder(change.path, walk, [&](const std::string& path) {
        if (!isWatchedFontFile(path))
            return;
        const auto stamp = Kernova::regularFileStamp(path);
        if (!stamp || stamp->fileSize == 0 || !batch.taken.insert(path).second)
            return;
        // A walk meets every font below the folder: the ones already
        // catalogued as they are now are left alone. Their stamps are read
        // once per batch, not one record per file.
        if (!batch.stampsRead) {
            batch.stampsRead = true;
            if (!m_db.getAllFontStamps(batch.stored))
                logWarn("DirectoryWatcher: stored file stamps unreadable; every changed file is read again.");
        }
        const auto known = batch.stored.find(FontDatabase::normalizePath(path));
        // A collection catalogued by its first face only (an older
        // catalogue) is read again for its other faces.
        const bool facesKnown = !Kernova::hasCollectionExtension(path)
                                || batch.stored.count(FontDatabase::normalizePath(Kernova::makeFaceKey(path, 1)));
        if (known != batch.stored.end() && known->second.first == stamp->lastWriteTime
            && known->second.second == stamp->fileSize && facesKnown)
            return;
        batch.candidates.push_back({path, *stamp, false, change.root});
    });
    if (!change.rescan)
        return;
    // Lost events may have hidden deletions too.
    for (const std::string& path : m_db.getAllFontPaths()) {
        if (!isSameOrInside(path, change.path) || batch.rowsKept(path))
            continue;
        struct stat gone {};
        // A collection face's key names its file.
        if (::stat(Kernova::faceKeyPath(path).c_str(), &gone) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
            batch.fileRemovals.push_back(path);
            batch.removed.push_back(path);
            batch.touched.emplace(parentOf(path), change.root);
        }
    }
}

// A file or folder that is gone: its rows leave, unless its watched folder
// is only away.
void DirectoryWatcher::takeVanishedPath(Batch& batch, const PendingChange& change)
{
    if (batch.rowsKept(change.path)) {
        logDebug("DirectoryWatcher: watched folder unavailable, rows kept -> " + change.path);
        return;
    }
    if (change.isDirectory && batch.holdsUnavailableRoot(change.path)) {
        // It took another watched folder along: that one's rows stay.
        logDebug("DirectoryWatcher: folder removed -> " + change.path);
        std::vector<std::string> paths;
        for (std::string& path : m_db.getAllFontPaths())
            if (isSameOrInside(path, change.path) && !batch.rowsKept(path))
                paths.push_back(std::move(path));
        if (!m_db.removePaths(paths))
            logWarn("DirectoryWatcher: fonts of a removed path stay listed until the next scan: " + change.path);
    } else if (change.isDirectory) {
        logDebug("DirectoryWatcher: folder removed -> " + change.path);
        if (!m_db.removePathsStartingWith(change.path) || !m_db.removeFolderState(change.path))
            logWarn("DirectoryWatcher: a removed folder stays listed until the next scan: " + change.path);
    } else {
        if (!isWatchedFontFile(change.path))
            return;
        logDebug("DirectoryWatcher: font removed -> " + change.path);
        batch.fileRemovals.push_back(change.path);
    }
    batch.removed.push_back(change.path);
    batch.touched.emplace(parentOf(change.path), change.root);
}

// Parses the candidates on a short-lived team of threads (results keep
// candidate order; every face of a collection is an entry of its own) and
// stores them; gives the paths read.
std::vector<std::string> DirectoryWatcher::storeCandidates(Batch& batch)
{
    const std::vector<Batch::Candidate>& candidates = batch.candidates;
    std::vector<std::vector<Kernova::CachedFontEntry>> parsed(candidates.size());
    const unsigned workers = detail::parseWorkerCount(candidates.size(), Kernova::Platform::usableProcessorCount());
    detail::runParallel(candidates.size(), workers, nullptr, [&](std::size_t index, unsigned) {
        const Batch::Candidate& candidate = candidates[index];
        std::vector<Kernova::FontInfo> faces;
        try {
            Kernova::parseFontFaces(candidate.path, Kernova::FontInfo{}, faces);
        } catch (...) {
            faces.clear();
        }
        if (faces.empty()) {
            if (candidate.single)
                logWarn("DirectoryWatcher: could not parse font file -> " + candidate.path);
            return;
        }
        if (candidate.single)
            logDebug("DirectoryWatcher: font parsed and indexed -> " + candidate.path);
        for (Kernova::FontInfo& info : faces) {
            applyPathSourceFlags(candidate.path, info);
            parsed[index].push_back(
                Kernova::CachedFontEntry{std::move(info), candidate.stamp.lastWriteTime, candidate.stamp.fileSize});
        }
    });

    std::vector<Kernova::CachedFontEntry> entries;
    std::vector<std::string> addedOrModified;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        if (parsed[i].empty())
            continue;
        addedOrModified.push_back(candidates[i].path);
        batch.touched.emplace(parentOf(candidates[i].path), candidates[i].root);
        for (Kernova::CachedFontEntry& entry : parsed[i])
            entries.push_back(std::move(entry));
    }
    if (!entries.empty() && !m_db.putBatch(entries))
        logWarn("DirectoryWatcher: " + std::to_string(entries.size())
                + " changed fonts were not written to the library; the next scan reads them again.");
    return addedOrModified;
}

// Folder counts are recounted from the catalogue, for each folder that
// changed and its parents up to the root, so a file stored again (saved
// twice, say) never counts twice.
void DirectoryWatcher::recountFolders(const Batch& batch)
{
    std::set<std::string> recount;
    for (const auto& [folder, root] : batch.touched)
        for (std::string up = folder; !up.empty() && isSameOrInside(up, root); up = parentOf(up)) {
            recount.insert(up);
            if (up == root || up == "/")
                break;
        }
    for (const std::string& folder : recount) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0)
            (void)m_db.syncFolderFontCount(folder);  // a display count; a failure is logged and the old one stays
    }
}
