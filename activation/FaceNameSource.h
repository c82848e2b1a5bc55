#pragma once

#include "fontfile/FontFaces.h"

#include <string>

namespace Kernova {

// What activation reads of a font file's faces: its sfnt flavour, the face
// offsets of a collection and each face's names.
class FaceNameSource {
public:
    virtual ~FaceNameSource() = default;
    virtual int flavor(const std::string& path) const = 0;
    virtual TtcHeader collectionOffsets(const std::string& path) const = 0;
    virtual FontFaceNames faceNames(const std::string& path, uint32_t faceOffset) const = 0;
    virtual std::u16string registryName(const FontFaceNames& names) const = 0;
};

// The real reader, over the font file inspection functions.
class FontFileFaceNameSource final : public FaceNameSource {
public:
    int flavor(const std::string& path) const override;
    TtcHeader collectionOffsets(const std::string& path) const override;
    FontFaceNames faceNames(const std::string& path, uint32_t faceOffset) const override;
    std::u16string registryName(const FontFaceNames& names) const override;
};

}  // namespace Kernova
