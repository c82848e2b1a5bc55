#pragma once

#include <string>
#include <vector>

class FontActivator;

namespace Kernova {

// Files that left the disk, or are about to, lose their activation: the link
// in the session folder goes, the state files are written and one font-change
// notice covers them all. A collection's file takes every active face of it
// along. Files that were not active are skipped. Returns how
// many were deactivated. Blocking (file and fontconfig work); for worker threads.
int deactivateRemovedFiles(FontActivator& engine, const std::vector<std::string>& paths);

}  // namespace Kernova
