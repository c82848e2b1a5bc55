#pragma once

// Folds a database's write-ahead log back into the database file on a thread
// and a connection of its own. After a large write the log holds hundreds of
// megabytes; copying them and syncing the file takes about as long as the
// write itself, and no writer or reader needs to wait for it: SQLite lets a
// passive checkpoint run beside both.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace Kernova {

class WalCheckpointer {
public:
    // A log still larger than `truncateAboveBytes` after the copy is
    // truncated when no reader or writer is using it at that moment.
    explicit WalCheckpointer(int64_t truncateAboveBytes);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // The database whose log "<path>-wal" is folded from now on (after
    // stopping); empty: none, requests are ignored.
    void setDatabasePath(std::string path);
    // Asks for a checkpoint; returns at once. Requests made while one runs
    // give one more run after it.
    void request();
    // Returns once no checkpoint is asked for or running.
    void waitUntilIdle();
    // Waits for a running checkpoint, drops a pending one and ends the
    // thread, so the database's files can be closed, moved or replaced. A
    // later request starts it again.
    void stop();

private:
    void run();
    void checkpointOnce();
    void stopThread();  // under m_control

    const int64_t m_truncateAbove;
    std::string m_path;  // changed only while stopped
    std::mutex m_control;  // one request, stop or path change at a time
    std::mutex m_mutex;    // the state below
    std::condition_variable m_changed;
    bool m_pending = false;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace Kernova
