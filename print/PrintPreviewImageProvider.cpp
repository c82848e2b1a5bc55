/*
 * Keeps the last few rendered pages under a mutex, so that storePage and requestImage may run on
 * different threads, and answers with a blank white page when the wanted one is not held.
 */
#include "print/PrintPreviewImageProvider.h"

namespace Kernova {

PrintPreviewImageProvider::PrintPreviewImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

PrintPreviewImageProvider::~PrintPreviewImageProvider() = default;

int PrintPreviewImageProvider::pageNumberFromId(const QString& id)
{
    QString rest = id.section(QLatin1Char('?'), 0, 0);
    if (rest.startsWith(QLatin1String("page_")))
        rest = rest.mid(5);
    bool ok = false;
    const int n = rest.toInt(&ok, 10);
    return ok && n > 0 ? n : 1;
}

QImage PrintPreviewImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QMutexLocker lock(&m_mutex);
    QImage image = m_pages.value(pageNumberFromId(id));
    if (image.isNull()) {
        image = QImage(800, 1131, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
    }
    // The size reported is that of the stored page, before any scaling.
    if (size)
        *size = image.size();
    if (requestedSize.isValid() && requestedSize != image.size())
        return image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void PrintPreviewImageProvider::storePage(int page, const QImage& image)
{
    QMutexLocker lock(&m_mutex);
    m_pages.insert(page, image);
    // Storing a page again moves it to the end instead of listing it twice; a duplicate entry
    // would later evict an image that is still recent.
    m_order.removeAll(page);
    m_order.append(page);
    while (m_order.size() > kKeptPages)
        m_pages.remove(m_order.takeFirst());
}

int PrintPreviewImageProvider::storedPageCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_pages.size());
}

}  // namespace Kernova
