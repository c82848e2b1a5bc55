#pragma once

#include "catalog/views/CatalogSelection.h"

#include <QColor>
#include <QList>
#include <QUrl>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace Kernova::Platform {
struct FileManagerReveal;
}

// What the views keep: the grid's selection, the drag in progress, and the
// Trash and file manager they use (catalog/views/).
struct CatalogViewsState {
    // What a drag of the row carries: the font files that exist, as file
    // URLs, and the text of its image ("Drag 3 Fonts", or the family).
    struct DragContents {
        QList<QUrl> urls;
        QString label;
    };
    // How files go to the Trash; the desktop's own unless a test sets its own.
    using FileTrashFunction = std::function<bool(const QString& path, std::string& error)>;
    // The card colours of the drag image.
    struct DragColors {
        QColor surface{0xff, 0xff, 0xff};
        QColor accent{0xff, 0x6b, 0x00};
        QColor text{0x0f, 0x17, 0x2a};
    };

    CatalogSelection selection;
    int dragSourceRow = -1;
    QSet<int> dragSelectedIds;
    FileTrashFunction fileTrash;
    DragColors dragColors;
    std::shared_ptr<const Kernova::Platform::FileManagerReveal> fileManagerReveal;
};
