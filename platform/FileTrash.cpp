/*
 * Checks that a path names something other than a folder, then lets Qt move it to the Trash and
 * logs the outcome.
 */
#include "platform/FileTrash.h"

#include "platform/Logger.h"

#include <QFile>
#include <QFileInfo>

namespace Kernova::Platform {

bool moveFileToTrash(const QString& path, std::string& error)
{
    const QFileInfo info(path);
    // exists() follows links, so a dangling link would look missing; the isSymLink() test lets it
    // through.
    if (path.isEmpty() || (!info.exists() && !info.isSymLink())) {
        error = "no such file: " + path.toStdString();
        return false;
    }
    if (info.isDir() && !info.isSymLink()) {
        error = "not a file: " + path.toStdString();
        return false;
    }
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash)) {
        error = "could not move " + path.toStdString() + " to the Trash";
        logWarn("moveFileToTrash: " + error);
        return false;
    }
    logInfo("Moved to the Trash: " + path.toStdString() + " -> " + inTrash.toStdString());
    return true;
}

}  // namespace Kernova::Platform
