#pragma once

#include <cstdint>
#include <span>

namespace Kernova {

// Whether the start of an sfnt file (its table directory, as far as the bytes
// reach) lists an "SVG ", "COLR", "sbix" or "CBDT" table. The declared table
// count is cut to the records the bytes hold; a record past the end stops
// the walk.
bool tableDirectoryListsColour(std::span<const uint8_t> head);

}  // namespace Kernova
