#pragma once

// The font doctor's work on a font image held in memory: reading the header
// and table directory, judging the image, and the fixes of the repair. No
// file or network access happens here, so the fuzz target drives exactly
// this code over arbitrary bytes; FontDoctorEngine.cpp adds the files.

#include "doctor/FontDoctorEngine.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Kernova::FontDoctorEngine {

inline constexpr const char* kOpenFailedText = "File could not be opened or is locked by another process.";
inline constexpr const char* kTooSmallText = "File size is too small to contain an SFNT header (min 12 bytes).";

// The last component of `path` without its extension; `fallback` when that
// is empty.
std::string pathStem(const std::string& path, const std::string& fallback);

// Fills `scan` from the first bytes of a file (at most kMaxFontImageBytes,
// the caller's cut). `givenPath` only names the font when its tables do not.
// False with the header message in `error`.
bool readSfntImage(FontImageBytes bytes, const std::string& givenPath, SfntHeaderScan& scan,
                   std::string& error);

// Judges a scanned image: everything the diagnosis does after the header was
// read. `diagnosis` comes in with its path set and the start values.
void examineImage(const SfntHeaderScan& scan, FontDiagnosis& diagnosis);

// Whether FreeType opens face 0 of the image.
bool freeTypeOpensFirstFace(std::span<const uint8_t> bytes);

// Where the examined face's table directory starts: 0 for a plain sfnt, the
// first face's offset for a collection.
uint64_t firstFaceOffset(std::span<const uint8_t> bytes);

// The in-memory fixes of the repair, in their order: the bounding box, the
// PostScript names, then every checksum and the head adjustment. Edits
// scan.bytes (and the checksums in scan.tables); returns what was done.
std::vector<RepairAction> healImage(SfntHeaderScan& scan);

}  // namespace Kernova::FontDoctorEngine
