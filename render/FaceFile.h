#pragma once

#include <QString>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Kernova {

// Opens one face of a font file: `key` is a face key (fontfile/FaceKey.h),
// so a plain path opens face 0. A file up to kWholeReadLimit is read into
// memory at once (glyph loads then cost no system call); a larger one (a CJK
// collection of 20 MiB) is read on demand through its descriptor (pread),
// so only the tables in use are read. Neither is memory-mapped: a file
// changed underneath gives read errors, never a fault. What the face holds
// is released with it. Null on failure.
inline constexpr long kWholeReadLimit = 8L * 1024 * 1024;

FT_Face openStreamedFace(FT_Library library, const QString& key);

// The file a face key names (the key itself for a plain path).
QString faceKeyFile(const QString& key);

}  // namespace Kernova
