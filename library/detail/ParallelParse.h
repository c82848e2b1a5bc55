#pragma once

// The short-lived team of parse threads shared by the folder scans and the
// watcher's batches.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace Kernova::detail {

// min(candidates, clamp(hardwareThreads, 2, 16)): a machine that reports 0 or
// 1 threads still gets two workers, and no call runs more than sixteen.
inline unsigned parseWorkerCount(std::size_t candidates, unsigned hardwareThreads)
{
    const unsigned team = std::clamp(hardwareThreads, 2u, 16u);
    return static_cast<unsigned>(std::min<std::size_t>(candidates, team));
}

// Calls handle(index, worker) once for every index below `count`, spread over
// `workers` plain threads that take the next index from one atomic counter.
// A worker stops taking indices once `cancel` (may be null) is set. Every
// thread is joined before this returns; `handle` must catch its own errors.
template <typename Handle>
void runParallel(std::size_t count, unsigned workers, const std::atomic<bool>* cancel, Handle&& handle)
{
    std::atomic<std::size_t> next{0};
    auto body = [&](unsigned worker) {
        for (;;) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return;
            const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= count)
                return;
            handle(index, worker);
        }
    };
    if (workers <= 1) {
        body(0);
        return;
    }
    std::vector<std::thread> team;
    team.reserve(workers);
    try {
        for (unsigned w = 1; w < workers; ++w)
            team.emplace_back(body, w);
    } catch (...) {
        // Fewer threads than asked for: the ones that started and this
        // thread share the work.
    }
    body(0);
    for (auto& t : team)
        t.join();
}

}  // namespace Kernova::detail
