#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Kernova {

// One thread that runs activation jobs in the order they were posted, so an
// activation and a deactivation of the same font never overtake each other.
//
// A job receives the worker's cancel flag and should return soon once it is
// set. shutdown() sets the flag, drops the jobs not started yet and joins the
// thread; when the job in hand does not return within the bound, the thread
// is left to finish on its own (it keeps its state alive through a shared
// pointer and touches nothing of the worker's owner).
class ActivationWorker {
public:
    using Job = std::function<void(const std::atomic<bool>& cancelled)>;

    ActivationWorker();
    ~ActivationWorker();  // shutdown(kDefaultShutdownWait)
    ActivationWorker(const ActivationWorker&) = delete;
    ActivationWorker& operator=(const ActivationWorker&) = delete;

    static constexpr std::chrono::milliseconds kDefaultShutdownWait{5000};

    // Queues a job; ignored after shutdown.
    void post(Job job);

    // Jobs posted and not finished yet (the one running included).
    int pending() const;

    // True when the thread ended within `wait` (or was never started).
    bool shutdown(std::chrono::milliseconds wait = kDefaultShutdownWait);

    // Jobs that a shut-down left running and that have not ended yet, in the
    // whole process. Once a left-behind job has ended (its captures released
    // and its result passed on), it touches nothing any more.
    static int jobsLeftRunning();

private:
    struct State;
    static void run(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
    static inline std::atomic<int> s_leftRunning{0};
};

}  // namespace Kernova
