#pragma once

#include "fontfile/NameDecoding.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kernova {

// Names of one face, as the session font registry needs them. Text is
// UTF-16 (the names are read from UTF-16 name records).
struct FontFaceNames {
    std::u16string familyName;
    std::u16string styleName;
    std::u16string fullName;
    bool isCff = false;  // the face has CFF outlines
};

// Face offsets of a `ttcf` collection; empty (numFonts 0) on any failure.
struct TtcHeader {
    uint32_t numFonts = 0;
    std::vector<uint32_t> offsets;
};

enum SfntFlavor : int {
    SfntTrueType = 0,   // 0x00010000 or 'true'
    SfntCff = 1,        // 'OTTO'
    SfntCollection = 2, // 'ttcf'
    SfntOther = 3,      // unreadable, shorter than four bytes, or anything else
};

// These read just enough of the file for activation, with stream reads and
// bounds checks; paths are UTF-8. They never throw.
int detectSfntFlavor(const std::string& path);
TtcHeader readTtcFaceOffsets(const std::string& path);
FontFaceNames readFaceNames(const std::string& path, uint32_t faceOffset = 0);
std::u16string makeRegistryFontName(const FontFaceNames& names);

}  // namespace Kernova
