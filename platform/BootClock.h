#pragma once

#include <cstdint>

namespace Kernova::Platform {

// The moment this machine booted, in milliseconds since 1970-01-01 UTC:
// the wall clock minus CLOCK_BOOTTIME (which keeps counting through suspend).
// Stable within clock adjustments for one boot; 0 when the difference would
// be negative.
uint64_t bootAnchorMs();

}  // namespace Kernova::Platform
