#pragma once

#include <QString>

namespace Kernova {

// Whether a font file's table directory (read from its first 2048 bytes)
// lists an "SVG ", "COLR", "sbix" or "CBDT" table. Any problem with the file
// gives false.
bool hasColorTables(const QString& fontPath);

}  // namespace Kernova
