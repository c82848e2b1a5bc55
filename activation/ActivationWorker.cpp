/*
 * Runs posted jobs one after another on a single background thread and bounds how long the owner
 * waits for that thread at the end. The owner and the thread share one State: post() fills its
 * queue and signals, run() takes the front job and executes it without the mutex. shutdown() sets
 * the stop and cancel marks, then waits for the thread to report its end. Whether the thread is
 * joined or detached depends on that report arriving in time.
 */
#include "activation/ActivationWorker.h"

#include "platform/Logger.h"

#include <exception>

namespace Kernova {

// The mutex guards everything here but the atomic cancelled, which a job reads while it runs
// without the lock.
struct ActivationWorker::State {
    std::atomic<bool> cancelled{false};
    mutable std::mutex mutex;
    std::condition_variable wake;      // a job arrived, or stop
    std::condition_variable finished;  // the thread is about to end
    std::deque<Job> jobs;
    int running = 0;
    bool stopping = false;
    bool ended = false;
    bool leftBehind = false;  // shutdown() stopped waiting for the thread
};

ActivationWorker::ActivationWorker() : m_state(std::make_shared<State>())
{
    // The thread gets its own shared pointer, not `this`, so State outlives the worker when the
    // thread is detached.
    m_thread = std::thread(&ActivationWorker::run, m_state);
}

ActivationWorker::~ActivationWorker()
{
    shutdown(kDefaultShutdownWait);
}

void ActivationWorker::post(Job job)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->stopping)
            return;
        m_state->jobs.push_back(std::move(job));
    }
    m_state->wake.notify_one();
}

int ActivationWorker::jobsLeftRunning()
{
    return s_leftRunning.load();
}

int ActivationWorker::pending() const
{
    std::lock_guard lock(m_state->mutex);
    // The job in hand has already left the queue, so two waiting jobs and one running give 3.
    return static_cast<int>(m_state->jobs.size()) + m_state->running;
}

bool ActivationWorker::shutdown(std::chrono::milliseconds wait)
{
    // An earlier shutdown has joined or detached the thread, so the destructor's call after an
    // explicit one returns at once.
    if (!m_thread.joinable())
        return true;
    m_state->cancelled = true;
    std::unique_lock lock(m_state->mutex);
    m_state->stopping = true;
    m_state->jobs.clear();
    m_state->wake.notify_all();
    // wait_for releases the mutex while it waits; run() needs it to set ended.
    const bool ended = m_state->finished.wait_for(lock, wait, [this] { return m_state->ended; });
    if (!ended) {
        // Both are set under the mutex that run() holds when it tests leftBehind, so the count
        // goes down only after it went up.
        m_state->leftBehind = true;
        ++s_leftRunning;
    }
    lock.unlock();
    if (ended) {
        m_thread.join();
        return true;
    }
    logWarn("ActivationWorker: a job is still running after " + std::to_string(wait.count())
            + " ms; shut-down goes on without it.");
    // A std::thread that is still joinable when destroyed terminates the program.
    m_thread.detach();
    return false;
}

void ActivationWorker::run(std::shared_ptr<State> state)
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
            if (state->stopping) {
                state->ended = true;
                if (state->leftBehind)
                    --s_leftRunning;
                state->finished.notify_all();
                return;
            }
            job = std::move(state->jobs.front());
            state->jobs.pop_front();
            state->running = 1;
        }
        try {
            job(state->cancelled);
        } catch (const std::exception& e) {
            logWarn(std::string("ActivationWorker: a job failed: ") + e.what());
        } catch (...) {
            logWarn("ActivationWorker: a job failed.");
        }
        // The job's captures are released here, before the owner can be told
        // that the worker is idle.
        job = nullptr;
        std::lock_guard lock(state->mutex);
        state->running = 0;
    }
}

}  // namespace Kernova
