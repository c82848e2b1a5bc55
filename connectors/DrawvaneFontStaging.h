#pragma once

#include <QString>

// Puts a font file where Drawvane's font rescan finds it: a hard link in
// its per-user font folder, else a copy written under a temporary name and
// renamed. Fonts the system manages are not staged. A different file that
// already has the name keeps it; the new one takes
// "<stem>-<8 hex digits of its path's hash>.<ext>".
namespace Kernova::Connectors {

// $XDG_DATA_HOME/Drawvane/Fonts.
QString drawvaneFontsFolder();

// The staged path (also when it was in place already); empty when nothing
// was staged (no file, a system font, or link and copy both failed).
QString stageDrawvaneFont(const QString& filePath, const QString& fontsFolder);

}  // namespace Kernova::Connectors
