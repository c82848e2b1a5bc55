#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Kernova::nn {

// A fixed set of helper threads that share the items of one loop with the
// calling thread. Made once per network so an inference starts no threads.
class ThreadPool {
public:
    explicit ThreadPool(int threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int threads() const { return int(parts_); }

    // Runs fn(begin, end) over [0, count) in as many contiguous ranges as
    // there are threads; returns when every range is done. Loops from two
    // callers take turns.
    void parallelFor(std::size_t count, const std::function<void(std::size_t, std::size_t)>& fn);

private:
    void workerLoop(std::size_t index);

    std::size_t parts_ = 1;  // helpers + the calling thread, fixed before any helper starts
    std::vector<std::thread> workers_;
    std::mutex turn_;  // one loop at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(std::size_t, std::size_t)>* job_ = nullptr;
    std::size_t count_ = 0;
    std::size_t generation_ = 0;
    std::size_t pending_ = 0;
    bool stopping_ = false;
};

}  // namespace Kernova::nn
