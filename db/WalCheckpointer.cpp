/*
 * Runs WAL checkpoints on a worker thread that the first request starts. A request sets a pending
 * flag, the worker clears it and checkpoints with the mutex released, and one condition variable
 * signals every change of state. Where both locks are needed, m_control is taken before m_mutex.
 */
#include "db/WalCheckpointer.h"

#include "platform/Logger.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace Kernova {

WalCheckpointer::WalCheckpointer(int64_t truncateAboveBytes) : m_truncateAbove(truncateAboveBytes) {}

void WalCheckpointer::setDatabasePath(std::string path)
{
    std::lock_guard control(m_control);
    // Joining the worker first lets checkpointOnce read m_path without a lock.
    stopThread();
    std::lock_guard lock(m_mutex);
    m_path = std::move(path);
}

WalCheckpointer::~WalCheckpointer()
{
    stop();
}

void WalCheckpointer::request()
{
    std::lock_guard control(m_control);
    std::lock_guard lock(m_mutex);
    if (m_path.empty())
        return;
    // A flag, not a count: five requests during one run lead to a single further run.
    m_pending = true;
    if (!m_thread.joinable()) {
        m_stopping = false;
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error& e) {
            m_pending = false;
            logWarn(std::string("Checkpoint of ") + m_path + " skipped: no thread (" + e.what() + ")");
            return;
        }
    }
    m_changed.notify_all();
}

void WalCheckpointer::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    // A missing thread also ends the wait, since nothing would then clear the flags.
    m_changed.wait(lock, [&] { return (!m_pending && !m_running) || !m_thread.joinable(); });
}

void WalCheckpointer::stop()
{
    std::lock_guard control(m_control);
    stopThread();
}

void WalCheckpointer::stopThread()
{
    std::thread finished;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_pending = false;
        // Taken out under the lock but joined outside it, because the worker needs m_mutex to
        // finish its run and see m_stopping.
        finished = std::move(m_thread);
    }
    m_changed.notify_all();
    if (finished.joinable())
        finished.join();
    std::lock_guard lock(m_mutex);
    m_stopping = false;
    m_changed.notify_all();
}

void WalCheckpointer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_pending || m_stopping; });
        if (m_stopping)
            return;
        // Cleared before the work, so a request arriving meanwhile is kept for another round.
        m_pending = false;
        m_running = true;
        lock.unlock();
        checkpointOnce();
        lock.lock();
        m_running = false;
        m_changed.notify_all();
    }
}

void WalCheckpointer::checkpointOnce()
{
    try {
        SQLite::Database db(m_path, SQLite::OPEN_READWRITE);
        // Copies what it can without waiting for anyone.
        db.exec("PRAGMA wal_checkpoint(PASSIVE);");
        std::error_code ec;
        const auto size = std::filesystem::file_size(m_path + "-wal", ec);
        // A size that cannot be read, as when there is no log file, skips the truncation.
        if (!ec && static_cast<int64_t>(size) > m_truncateAbove) {
            // Everything is copied by now, so truncating is quick; with no
            // busy wait it is skipped when someone is using the log.
            db.exec("PRAGMA busy_timeout = 0;");
            db.exec("PRAGMA wal_checkpoint(TRUNCATE);");
        }
    } catch (const std::exception& e) {
        // Caught here because an exception leaving the thread would end the program.
        logWarn(std::string("Checkpoint of ") + m_path + " failed: " + e.what());
    }
}

}  // namespace Kernova
