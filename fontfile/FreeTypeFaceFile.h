#pragma once

#include <cstdint>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Kernova {

// Opens face `faceIndex` of a font file for FreeType without letting FreeType
// open the path itself (it would map the file, and a file that shrinks while
// mapped kills the process). Only a regular file is opened, without waiting
// (a FIFO named like a font is refused). A file up to `wholeReadLimit` bytes
// is read into memory at once; a larger one is read on demand through its
// descriptor (pread), so a file changed underneath gives read errors, never a
// fault. A WOFF or WOFF2 file is unwrapped in memory first. What the face
// holds is released with it. Null on failure.
inline constexpr uint64_t kFaceWholeReadLimit = 8ull * 1024 * 1024;

FT_Face openFreeTypeFace(FT_Library library, const std::string& path, long faceIndex,
                         uint64_t wholeReadLimit = kFaceWholeReadLimit);

}  // namespace Kernova
