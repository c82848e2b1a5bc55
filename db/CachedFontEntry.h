#pragma once

#include "fontfile/FontInfo.h"

#include <cstdint>

namespace Kernova {

// A font record with the two facts that tell whether it is still valid: the
// file's last-write time (whole seconds of the file-system clock) and its size
// in bytes, as the scanner saw them. The database stores both and compares
// them for equality only.
struct CachedFontEntry {
    FontInfo info;
    int64_t lastWriteTime = 0;
    int64_t fileSize = 0;
};

}  // namespace Kernova
