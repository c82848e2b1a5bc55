#pragma once

#include <QString>

#include <string>

namespace Kernova::Platform {

// Moves one regular file (or a link to one) to the user's Trash, the
// freedesktop one with its `.trashinfo`, so it can be restored. Folders and
// missing paths are refused. Returns false with `error` set when the file
// is still where it was.
bool moveFileToTrash(const QString& path, std::string& error);

}  // namespace Kernova::Platform
