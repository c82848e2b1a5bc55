/*
 * Derives the boot moment from two clock readings, each cut to whole milliseconds before the
 * subtraction; a clock that cannot be read also yields 0.
 */
#include "platform/BootClock.h"

#include <ctime>

namespace Kernova::Platform {

uint64_t bootAnchorMs()
{
    timespec wall{};
    timespec sinceBoot{};
    if (clock_gettime(CLOCK_REALTIME, &wall) != 0 || clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
        return 0;
    const int64_t wallMs = int64_t(wall.tv_sec) * 1000 + wall.tv_nsec / 1000000;
    const int64_t bootMs = int64_t(sinceBoot.tv_sec) * 1000 + sinceBoot.tv_nsec / 1000000;
    return wallMs > bootMs ? uint64_t(wallMs - bootMs) : 0;
}

}  // namespace Kernova::Platform
