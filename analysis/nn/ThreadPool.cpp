/*
 * Splits an index range over a fixed set of threads, the calling thread included, and returns when
 * all of it is done. parallelFor publishes a job under mutex_ and raises generation_; each worker
 * runs its own part and lowers pending_. turn_ admits one split job at a time, so the function
 * passed in must not start another.
 */
#include "analysis/nn/ThreadPool.h"

#include <algorithm>

namespace Kernova::nn {

namespace {

// Range `part` of `parts` over [0, count).
std::pair<std::size_t, std::size_t> rangeOf(std::size_t count, std::size_t parts, std::size_t part)
{
    // The first `extra` parts get one more item: 10 over 4 parts gives 3, 3, 2, 2.
    const std::size_t base = count / parts;
    const std::size_t extra = count % parts;
    const std::size_t begin = part * base + std::min(part, extra);
    return {begin, begin + base + (part < extra ? 1 : 0)};
}

}  // namespace

ThreadPool::ThreadPool(int threads)
{
    const int helpers = std::clamp(threads, 1, 64) - 1;
    // Set before any worker starts, because workers read it without the lock.
    parts_ = std::size_t(helpers) + 1;
    workers_.reserve(std::size_t(helpers));
    for (int i = 0; i < helpers; ++i)
        workers_.emplace_back([this, i] { workerLoop(std::size_t(i) + 1); });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that a worker about to sleep cannot miss the wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_)
        t.join();
}

void ThreadPool::parallelFor(std::size_t count, const std::function<void(std::size_t, std::size_t)>& fn)
{
    if (count == 0)
        return;
    const std::size_t parts = parts_;
    if (parts == 1 || count == 1) {
        fn(0, count);
        return;
    }
    std::lock_guard turn(turn_);
    {
        std::lock_guard lock(mutex_);
        job_ = &fn;
        count_ = count;
        // Workers with an empty range count too, so none can skip a generation.
        pending_ = workers_.size();
        ++generation_;
    }
    wake_.notify_all();
    const auto [begin, end] = rangeOf(count, parts, 0);
    if (begin < end)
        fn(begin, end);
    std::unique_lock lock(mutex_);
    // job_ points at the caller's function, which must stay alive until the last worker has
    // finished.
    done_.wait(lock, [this] { return pending_ == 0; });
    job_ = nullptr;
}

void ThreadPool::workerLoop(std::size_t index)
{
    std::size_t seen = 0;
    for (;;) {
        const std::function<void(std::size_t, std::size_t)>* job = nullptr;
        std::size_t count = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_)
                return;
            // Remembering the generation keeps a worker from running the same job twice.
            seen = generation_;
            job = job_;
            count = count_;
        }
        const auto [begin, end] = rangeOf(count, parts_, index);
        if (begin < end)
            (*job)(begin, end);
        {
            std::lock_guard lock(mutex_);
            --pending_;
        }
        done_.notify_one();
    }
}

}  // namespace Kernova::nn
