#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

namespace Kernova::Platform {

// Shows a file in the desktop's file manager: the file manager's own D-Bus
// service selects it (org.freedesktop.FileManager1.ShowItems); when there is
// no such service, the file's folder is opened with the desktop's handler.
// No command line is ever built from the path.
struct FileManagerReveal {
    // Asks the file manager to show the items; `done` runs later on the
    // calling thread with whether it did (at once when there is no bus).
    std::function<void(const QList<QUrl>& items, std::function<void(bool)> done)> showItems;
    // Opens a folder with the desktop's default handler.
    std::function<bool(const QUrl& folder)> openFolder;

    // The session bus and QDesktopServices.
    static FileManagerReveal desktop();

    // Shows `filePath` (a path or a file URL); an empty path or a web
    // address does nothing. When neither the file manager nor the desktop's
    // handler could show it, `notShown` runs (later, on the calling thread)
    // with the folder that holds the file, so the user can be told.
    void reveal(const QString& filePath, std::function<void(const QString& folder)> notShown = {}) const;

    // What the user reads when nothing could show the file.
    static QString notShownMessage(const QString& folder);
};

}  // namespace Kernova::Platform
