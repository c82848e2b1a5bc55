#pragma once

#include "library/FontDiscovery.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Kernova {
class FontDatabase;
}

// The process-wide watcher of the user's watched folders. Each watched root
// is one session: an inotify instance with a watch on every folder below the
// root and a thread that reads its events. Events about font files and
// folders wait 200 ms after the latest one on the same path, so a copy or a
// save that fires many events becomes one change; every 50 ms the batch
// thread takes the settled changes, parses new and changed fonts, stores
// them, removes deleted ones from the catalogue, brings the folder counts up
// to date and hands the batch to the installed callback.
//
// Locks: the sessions mutex and the pending mutex are never held together,
// and neither is held while fonts are parsed, the database is written or the
// callback runs.
class DirectoryWatcher {
public:
    // Both lists hold full paths; removed folders appear as themselves. Runs
    // on the batch thread.
    using ChangeCallback =
        std::function<void(const std::vector<std::string>& addedOrModified, const std::vector<std::string>& removed)>;

    enum class ChangeKind : int32_t { Added = 0, Removed = 1, Modified = 2 };

    static constexpr std::chrono::milliseconds kSettleTime{200};
    // This many file changes in one folder (a sync client renaming a
    // library) are handled as one walk of that folder against the catalogue
    // instead of one by one.
    static constexpr std::size_t kReconcileFolderAfter = 1000;
    static constexpr std::chrono::milliseconds kBatchTick{50};


    // A watcher that stores into `database` and takes the folders it never
    // watches from `services` (the process-wide one follows whatever
    // discoveryServices() says at the time).
    explicit DirectoryWatcher(Kernova::FontDatabase& database,
                              std::optional<Kernova::DiscoveryServices> services = std::nullopt);
    ~DirectoryWatcher();
    DirectoryWatcher(const DirectoryWatcher&) = delete;
    DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

    void setChangeCallback(ChangeCallback callback);
    // Makes the set of watched roots equal to `folders`.
    void setWatchedFolders(const std::vector<std::string>& folders);
    // When these return, every folder below the root is watched.
    void addDirectory(const std::string& folder);
    void removeDirectory(const std::string& folder);
    // Looks at every watched root whole once, as after lost events: fonts
    // added while the program was closed are catalogued and rows of files
    // gone are removed. Files already catalogued as they are cost a lookup.
    // For the start, once the roots are watched.
    void reconcileWatchedFolders();
    // While paused every event is dropped and no batch is processed;
    // resume() also drops the changes that were waiting.
    void pause();
    void resume();
    // The user's "follow folder changes" switch, apart from the short pauses
    // above: while off, changes are dropped as when paused. Turning it on
    // drops what waited and looks at every watched root whole once, so what
    // changed meanwhile is catalogued. The same value again does nothing.
    void setFollowing(bool following);
    bool isFollowing() const { return m_following.load(); }
    // Stops the batch thread and every session. Only the first call does
    // anything; afterwards no folder is watched again.
    void stopAll();

    // True for a root whose session receives events (false while the root is
    // deleted, moved away or unmounted, or when it never could be watched).
    bool isWatching(const std::string& folder) const;
    std::size_t sessionCount() const;
    // Events read from the kernel and handled (queued or dropped) so far,
    // for tests and diagnostics.
    uint64_t eventsRead() const { return m_eventsRead.load(); }

    // .ttf .otf .ttc .woff .woff2, in any letter case.
    static bool isWatchedFontFile(std::string_view path);
    // The path without trailing separators ("/" stays "/").
    static std::string normalizeWatchPath(std::string_view path);

private:
    struct WatchSession;
    struct PendingChange {
        std::string path;
        ChangeKind kind = ChangeKind::Modified;
        bool isDirectory = false;
        bool rescan = false;  // events of the root were lost: walk it all
        std::string root;
        std::chrono::steady_clock::time_point deadline;
    };

    enum class OpenResult { Opened, Missing, Failed };
    OpenResult openSessionLocked(const std::string& root, int& error);
    void stopSession(WatchSession& session);
    void sessionThreadMain(WatchSession* session);
    // Reads the session's events until it stops (false) or its root goes
    // away (true).
    bool watchSessionEvents(WatchSession* session);
    void batchThreadMain();
    void processBatch(std::vector<PendingChange> changes);
    // The stages of a batch (DirectoryWatcher.cpp).
    struct Batch;
    void readWatchedRoots(Batch& batch);
    void takeChangedFolder(Batch& batch, const PendingChange& change);
    void takeVanishedPath(Batch& batch, const PendingChange& change);
    std::vector<std::string> storeCandidates(Batch& batch);
    void recountFolders(const Batch& batch);
    void enqueueChange(const std::string& root, const std::string& path, ChangeKind kind, bool isDirectory,
                       bool rescan = false);
    Kernova::DiscoveryServices services() const;

    Kernova::FontDatabase& m_db;
    std::optional<Kernova::DiscoveryServices> m_services;

    mutable std::mutex m_sessionsMutex;
    std::map<std::string, std::unique_ptr<WatchSession>> m_sessions;  // by path key

    std::mutex m_pendingMutex;
    std::map<std::string, PendingChange> m_pending;
    std::map<std::string, std::size_t> m_folderChanges;  // file changes by folder while changes wait

    std::mutex m_callbackMutex;
    ChangeCallback m_callback;

    std::mutex m_batchMutex;  // for the batch thread's timed wait only
    std::condition_variable m_batchWake;
    std::thread m_batchThread;

    std::atomic<bool> m_running{true};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_following{true};
    std::atomic<uint64_t> m_eventsRead{0};
};
