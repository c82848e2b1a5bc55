#pragma once
// Background work of the catalogue model: every task the model starts goes
// through one ModelWork, which its owner cancels and joins before the
// services the tasks use (databases, engines, stores) go away. Results come
// back to the model through postToModel (catalog/model/PostToModel.h).

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class ModelWork {
public:
    using Runner = std::function<void(std::function<void()>)>;

    // Tasks run through `runner` (a thread pool); it must not be empty.
    explicit ModelWork(Runner runner);
    // Cancels and joins.
    ~ModelWork();
    ModelWork(const ModelWork&) = delete;
    ModelWork& operator=(const ModelWork&) = delete;

    // A runner that starts tasks as part of this work: once the work is
    // cancelled, a task not yet begun is dropped. Copies may outlive this
    // object; they then drop every task. Any thread.
    Runner runner() const;
    // True once cancel() or cancelAndJoin() was called. Any thread.
    bool isCancelled() const;
    // Tasks begun and not yet finished. Any thread.
    int running() const;
    // Stops new tasks and drops those not yet begun (they are dropped when
    // the runner gets to them), then waits until the tasks that began have
    // finished. Called by the owner, never from one of its tasks.
    void cancelAndJoin();

private:
    struct State {
        Runner runner;
        mutable std::mutex mutex;
        std::condition_variable idle;
        int running = 0;
        bool cancelled = false;
    };
    static void start(const std::shared_ptr<State>& state, std::function<void()> task);
    std::shared_ptr<State> m_state;
};
