#pragma once

#include "fontfile/FontFileLoader.h"
#include "fontfile/FontInfo.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kernova {

// Largest font file the parser loads (200 MiB).
inline constexpr uint64_t kMaxFontFileBytes = 209715200;

// Reads one font file (the first face of a collection) into `info`. The
// caller passes a default record, optionally with isSystem, isAdobe and
// isCreativeCloud set. False when the file cannot be catalogued; the record
// is then to be discarded. Thread-safe; keeps no state.
bool parseFontFile(const std::string& path, FontInfo& info);

// The same parse over file bytes already in memory; `path` is recorded in the
// record and used for the file name and the log lines.
bool parseFontBuffer(const std::string& path, std::span<const uint8_t> file, FontInfo& info);

// Loads a whole regular file of 12 bytes to 200 MiB. False otherwise.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& buffer);

// Loads a whole regular file of `minimumSize` bytes to 200 MiB, telling a file
// that cannot be opened from one that is refused or cannot be read.
FileLoad readFontFileBytes(const std::string& path, std::vector<uint8_t>& buffer, uint64_t minimumSize);

// True when the COLR table at `tableOffset` draws in colour: a base glyph with
// more than one layer, or a layer in a palette entry other than 0 and the text
// colour. False for a monochrome table or one that cannot be read.
bool colrHasColorLayers(const uint8_t* data, std::size_t fileSize, uint32_t tableOffset, uint32_t tableLength);

// True when the path lies inside the program's Google Fonts download folder:
// one of its folders is named "GoogleFontsCache" (in any letter case). Other
// folders that merely mention Google ("Google Drive") do not count.
bool isGoogleFontsPath(std::string_view path);

}  // namespace Kernova
