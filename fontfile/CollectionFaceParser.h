#pragma once

// Reading every face of a font file: each face of a .ttc or .otc collection
// is a record of its own, keyed as FaceKey.h says ("<path>#N" for face N > 0),
// and parseFontFile reads one face by its key.

#include "fontfile/FontInfo.h"

#include <string>
#include <vector>

namespace Kernova {

// Reads every face of the file at `path` (one for a plain font, each face
// of a .ttc or .otc collection), each from a copy of `defaults`, loading the
// file once. Faces that cannot be catalogued are left out; false when none
// can. Thread-safe; keeps no state.
bool parseFontFaces(const std::string& path, const FontInfo& defaults, std::vector<FontInfo>& faces);

}  // namespace Kernova
