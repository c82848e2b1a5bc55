#pragma once

#include "db/GlyphFingerprint.h"

#include <cstdint>
#include <vector>

namespace Kernova {

// The 24-byte signature of a glyph raster (64 rows as in GlyphPlane.h; a
// longer list is cut, a shorter one padded with empty rows): ink box aspect,
// density, enclosed regions and a 128-bit hash of the low frequencies of
// its cosine transform. Pure: the same raster gives the same bytes on every
// thread. A raster without ink gives aspect 100, density 50, the rest 0.
GlyphFingerprint computeGlyphFingerprint(const std::vector<uint64_t>& rows, int32_t codePoint);

}  // namespace Kernova
