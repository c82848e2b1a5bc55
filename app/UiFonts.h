#pragma once

#include <QString>

// Registers the interface typeface (Plus Jakarta Sans, four weights) and the
// outlined icon font from the resources, falling back to copies on disk near
// the program, and makes the typeface the application font. When no copy is
// found Qt substitutes a system font for the family name.
// Returns the folder the text fonts came from: ":/Assets/Fonts/", a disk
// folder, or empty when none was found.
QString registerUiFonts(const QString& applicationDir);
