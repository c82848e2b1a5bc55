#pragma once

namespace Kernova::Platform {

// How many processors the calling thread may run on: those of its affinity
// mask (a container's CPU set, or `taskset`), not every processor the
// machine has online. Teams of worker threads are sized by it, so that a
// program held to a few processors of a large machine does not start a
// thread for each of the others. At least 1.
unsigned usableProcessorCount();

}  // namespace Kernova::Platform
