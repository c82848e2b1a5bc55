#include "print/PrintPreviewImageProvider.h"

namespace Kernova {

PrintPreviewImageProvider::PrintPreviewImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage PrintPreviewImageProvider::requestImage(const QString&, QSize* size, const QSize& requestedSize)
{
    // A4 proportions when no size is asked for.
    const QSize s = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(595, 842);
    QImage page(s, QImage::Format_RGB32);
    page.fill(Qt::white);
    if (size)
        *size = s;
    return page;
}

}  // namespace Kernova
