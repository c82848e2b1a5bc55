#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>

namespace Kernova::Platform {
struct FileManagerReveal;
}

// What the views hand to the desktop: files to the Trash, a file to the file
// manager, and the look of a drag's image (catalog/views/).
class DesktopActions {
public:
    // What a drag of the row carries: the font files that exist, as file
    // URLs, and the text of its image ("Drag 3 Fonts", or the family).
    struct DragContents {
        QList<QUrl> urls;
        QString label;
    };
    // How files go to the Trash.
    using FileTrashFunction = std::function<bool(const QString& path, std::string& error)>;
    // The card colours of the drag image.
    struct DragColors {
        QColor surface{0xff, 0xff, 0xff};
        QColor accent{0xff, 0x6b, 0x00};
        QColor text{0x0f, 0x17, 0x2a};
    };

    DesktopActions();
    ~DesktopActions();

    // A test's own Trash; an empty one gives back the desktop's.
    void setFileTrash(FileTrashFunction trash) { m_fileTrash = std::move(trash); }
    // The Trash files go to: the one set, else the desktop's.
    FileTrashFunction fileTrash() const;

    void setFileManagerReveal(std::shared_ptr<const Kernova::Platform::FileManagerReveal> reveal);
    // The file manager files are shown in: the one set, else the desktop's,
    // made on first use.
    const Kernova::Platform::FileManagerReveal& fileManager();

    void setDragColors(const DragColors& colors) { m_dragColors = colors; }
    const DragColors& dragColors() const { return m_dragColors; }

private:
    FileTrashFunction m_fileTrash;
    std::shared_ptr<const Kernova::Platform::FileManagerReveal> m_fileManager;
    DragColors m_dragColors;
};
