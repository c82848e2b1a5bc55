#pragma once

// The user's own installed fonts: the folders fontconfig reads them from,
// sending one of them to the Trash, and refreshing fontconfig's cache so
// every application stops offering it.

#include <QString>
#include <QStringList>

namespace Kernova::Platform {

// $XDG_DATA_HOME/fonts (~/.local/share/fonts) and ~/.fonts, as configured
// now; they need not exist.
QStringList userInstalledFontFolders();

// Moves the file to the desktop's Trash (the freedesktop.org trash of its
// volume). False, with `error` set, when it cannot; the file is then where
// it was.
bool moveFileToTrash(const QString& path, QString* error);

// Runs `fc-cache` over the folders (an argument list, no shell), waiting at
// most 30 s. False when it cannot be started, fails or times out.
bool refreshFontconfigCache(const QStringList& folders, QString* error);

}  // namespace Kernova::Platform
