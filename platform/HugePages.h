#pragma once

#include <cstddef>

namespace Kernova::Platform {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes)
// with huge pages when they are first touched. A freshly allocated block of
// tens of megabytes is otherwise filled one 4 KiB page fault at a time, which
// costs more than copying the data into it. Blocks under a few megabytes and
// systems without transparent huge pages are left as they are; the advice
// never changes what the memory holds.
void adviseHugePages(void* data, std::size_t bytes);

}  // namespace Kernova::Platform
