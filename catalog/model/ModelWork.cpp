#include "catalog/model/ModelWork.h"

#include <utility>

ModelWork::ModelWork(Runner runner) : m_state(std::make_shared<State>())
{
    m_state->runner = std::move(runner);
}

ModelWork::~ModelWork()
{
    cancelAndJoin();
}

ModelWork::Runner ModelWork::runner() const
{
    return [state = m_state](std::function<void()> task) { start(state, std::move(task)); };
}

void ModelWork::start(const std::shared_ptr<State>& state, std::function<void()> task)
{
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        if (state->cancelled)
            return;
    }
    // The task holds the state, not the owner. It counts as running from
    // the moment it begins; one that begins after the cancel is dropped.
    state->runner([state, task = std::move(task)]() mutable {
        {
            const std::lock_guard<std::mutex> lock(state->mutex);
            if (state->cancelled)
                return;
            ++state->running;
        }
        {
            // What the task holds goes with it, before the owner may go.
            std::function<void()> run = std::move(task);
            run();
        }
        const std::lock_guard<std::mutex> lock(state->mutex);
        if (--state->running == 0)
            state->idle.notify_all();
    });
}

bool ModelWork::isCancelled() const
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->cancelled;
}

int ModelWork::running() const
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->running;
}

void ModelWork::cancelAndJoin()
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->cancelled = true;
    m_state->idle.wait(lock, [this] { return m_state->running == 0; });
}
