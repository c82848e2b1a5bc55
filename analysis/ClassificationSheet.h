#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Kernova {

// The classification network's picture of a font: the sixteen characters of
// kClassificationSampleText, each centred by its ink box in its own 56 × 56
// cell of a 4 × 4 grid, black on a white 224 × 224 grey sheet.
inline constexpr const char* kClassificationSampleText = "RgMaiW1lSeQ&fjyz";
inline constexpr int kSheetSide = 224;
inline constexpr int kSheetCell = 56;

// Draws the sheet of face 0 of the font file at `path` (UTF-8) with FreeType.
// True when `sheet` holds a complete sheet (kSheetSide² bytes, 255 white).
// `hasLatinLetters` (the map gives 'A', 'a', 'R' or 'e') and
// `monospaceByAdvance` (i, w and m advance within a pixel of each other at
// 38 pixels) are cleared on entry and may be set even when the result is false.
bool renderClassificationSheet(FT_Library library, const std::string& path, std::vector<uint8_t>& sheet,
                               bool& hasLatinLetters, bool& monospaceByAdvance);

// The slot's bitmap as 8-bit coverage, top row first, whatever its pixel
// mode (1-, 2-, 4- and 8-bit grey; the alpha of BGRA) and whichever way its
// rows run. False for a mode without coverage or a bitmap without data.
bool bitmapCoverage(const FT_Bitmap& bitmap, std::vector<uint8_t>& coverage);

}  // namespace Kernova
