#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QQuickImageProvider>

namespace Kernova {

// Serves rendered print pages to the view under the id "printpreview"
// ("page_<n>?r=<revision>"); owned by the main engine.
//
// A page image at 150 dpi is 9 to 17 MB, so the store keeps only the page
// stored last and the four before it; an older page answers as one never
// rendered does (the view asks for the current page, which is always kept).
class PrintPreviewImageProvider : public QQuickImageProvider {
public:
    static constexpr int kKeptPages = 5;

    PrintPreviewImageProvider();
    ~PrintPreviewImageProvider() override;

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    void storePage(int page, const QImage& image);
    int storedPageCount() const;

    // The page number an id names: "page_3?r=7" is 3; a number below 1, letters
    // or an empty id give 1.
    static int pageNumberFromId(const QString& id);

private:
    mutable QMutex m_mutex;
    QHash<int, QImage> m_pages;
    QList<int> m_order;  // least recently stored first
};

}  // namespace Kernova
