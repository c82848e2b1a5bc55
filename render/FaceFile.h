#pragma once

#include <QString>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Kernova {

// Opens face 0 of a font file with FreeType reading it on demand through a
// file descriptor (pread), so a large font (a CJK collection of 20 MiB) is
// neither read whole nor memory-mapped: only the tables in use are read, and
// a file changed underneath gives read errors, never a fault. The descriptor
// is closed with the face. Null on failure.
FT_Face openStreamedFace(FT_Library library, const QString& path);

}  // namespace Kernova
