#pragma once

// The user's own installed fonts: the folders fontconfig reads them from,
// and refreshing fontconfig's cache so every application stops offering
// one that was removed.

#include <QString>
#include <QStringList>

namespace Kernova::Platform {

// $XDG_DATA_HOME/fonts (~/.local/share/fonts) and ~/.fonts, as configured
// now; they need not exist.
QStringList userInstalledFontFolders();

// Runs `fc-cache` over the folders (an argument list, no shell), waiting at
// most 30 s. False when it cannot be started, fails or times out.
bool refreshFontconfigCache(const QStringList& folders, QString* error);

}  // namespace Kernova::Platform
