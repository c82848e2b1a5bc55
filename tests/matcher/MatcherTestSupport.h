#pragma once

// Shared helpers of the matcher tests: glyph rasters drawn by hand, and the
// fonts the renderer and matching tests draw.

#include "fontfile/FontInfo.h"
#include "tests/support/TestEnvironment.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Kernova::Test {

using Rows = std::vector<uint64_t>;

// The raster bit of a column (bit 63 is column 0).
constexpr uint64_t bit(int column)
{
    return 1ull << (63 - column);
}

// Columns x0..x1 of rows y0..y1 inked.
inline void fill(Rows& rows, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            rows[std::size_t(y)] |= bit(x);
}

inline Rows box(int x0, int y0, int x1, int y1)
{
    Rows rows(64, 0);
    fill(rows, x0, y0, x1, y1);
    return rows;
}

inline std::string generatedFont(const std::string& name)
{
    return fixturePath("generated/" + name).string();
}

inline FontInfo fontAt(const std::string& path, const std::string& family = "Family",
                       const std::string& style = "Regular")
{
    FontInfo font;
    font.filePath = path;
    font.familyName = family;
    font.styleName = style;
    return font;
}

// A Debian font file, or empty when its package is not installed.
inline std::string systemFont(const std::string& path)
{
    return std::filesystem::exists(path) ? path : std::string();
}

}  // namespace Kernova::Test
