#pragma once

// The catalogue key of one face of a font file. A plain font, and the first
// face of a collection, is keyed by its path alone, so catalogues, tags,
// notes and backups written before collections were split keep their keys.
// Face N > 0 of a collection is keyed "<path>#N". Only a path ending in a
// collection extension (.ttc or .otc, any letter case) carries a face
// suffix: a file whose own name ends in "#2" is never read as a face.

#include <cstdint>
#include <string>
#include <string_view>

namespace Kernova {

struct FaceKeyParts {
    std::string path;
    uint32_t faceIndex = 0;
};

// Most faces one collection is catalogued with; a header claiming more is
// read up to this many.
inline constexpr uint32_t kMaxCollectionFaces = 256;

// "<path>" for face 0, "<path>#N" otherwise.
std::string makeFaceKey(std::string_view path, uint32_t faceIndex);

// The file and face a key names; a key without a face suffix is face 0.
FaceKeyParts splitFaceKey(std::string_view key);

// The file a key names (the key itself for face 0).
std::string faceKeyPath(std::string_view key);

// True when `path` may name a collection by its extension (.ttc, .otc, or
// .woff2, which wraps collections as well as single fonts).
bool hasCollectionExtension(std::string_view path);

}  // namespace Kernova
