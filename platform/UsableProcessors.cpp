/*
 * Counts the processors in the calling thread's affinity mask, and falls back to the standard
 * library's count when the mask cannot be read.
 */
#include "platform/UsableProcessors.h"

#include <sched.h>

#include <cerrno>

#include <algorithm>
#include <thread>

namespace Kernova::Platform {

unsigned usableProcessorCount()
{
    // The mask grows until it holds every processor the kernel knows of.
    for (int size = 1024; size <= (1 << 20); size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (!set)
            break;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        const bool read = ::sched_getaffinity(0, bytes, set) == 0;
        const int count = read ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (read)
            return static_cast<unsigned>(std::max(count, 1));
        // EINVAL means the mask is too small for this kernel, so the next round doubles it, from
        // 1024 to 2048 and so on; another error would not go away with a larger mask.
        if (errno != EINVAL)
            break;
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace Kernova::Platform
