#pragma once

#include <QString>

namespace Kernova {

// Adds a font file to this process's font database from its bytes: Qt given
// a path would let FreeType map the file, and a file that shrinks while
// mapped kills the process. The file is read once (a regular file only,
// opened without waiting); Qt's resource paths (":/…") are read from the
// resources. The font id, or -1 when the file cannot be read or Qt refuses it.
int addApplicationFontFile(const QString& path);

}  // namespace Kernova
