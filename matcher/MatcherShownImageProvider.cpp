/*
 * Keeps one image per slot in a table shared by the whole process and hands it out when the view
 * asks by address. A caller takes a slot number once, publishes under it after each change and
 * gives the returned address to the view, whose request comes back through requestImage and
 * shownImage. One mutex guards the table and both counters, since the view may ask from a thread
 * other than the publishing one.
 */
#include "matcher/MatcherShownImageProvider.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

// An image as shown: the whole of `image`, or only `region` of it, cut out
// when the view asks.
struct Shown {
    QImage image;
    QRect region;
};

struct ShownImages {
    QMutex mutex;
    QHash<int, Shown> images;
    int nextController = 1;
    quint64 nextRevision = 1;
};

ShownImages& shownImages()
{
    static ShownImages table;
    return table;
}

}  // namespace

MatcherShownImageProvider::MatcherShownImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

int MatcherShownImageProvider::registerController()
{
    ShownImages& table = shownImages();
    QMutexLocker lock(&table.mutex);
    return table.nextController++;
}

QString MatcherShownImageProvider::publish(int controller, const QImage& image, const QRect& region)
{
    ShownImages& table = shownImages();
    QMutexLocker lock(&table.mutex);
    if (image.isNull()) {
        table.images.remove(controller);
        return {};
    }
    table.images.insert(controller, Shown{image, region.isNull() ? QRect() : region & image.rect()});
    // A new address for every change: the view caches images by address.
    return QStringLiteral("image://%1/%2/%3")
        .arg(QLatin1String(kProviderId))
        .arg(controller)
        .arg(table.nextRevision++);
}

void MatcherShownImageProvider::withdraw(int controller)
{
    ShownImages& table = shownImages();
    QMutexLocker lock(&table.mutex);
    table.images.remove(controller);
}

QImage MatcherShownImageProvider::shownImage(const QString& id)
{
    // Only the slot part is read: "7/42" gets the current image of slot 7, even if revision 42 has
    // been replaced since.
    const QString controllerText = id.section(QLatin1Char('/'), 0, 0);
    bool ok = false;
    const int controller = controllerText.toInt(&ok);
    if (!ok)
        return {};
    Shown shown;
    {
        ShownImages& table = shownImages();
        QMutexLocker lock(&table.mutex);
        // An unknown slot gives a default entry with a null image. The entry is copied out so that
        // cutting the region below does not hold the lock.
        shown = table.images.value(controller);
    }
    return shown.region.isNull() ? shown.image : shown.image.copy(shown.region);
}

QImage MatcherShownImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QImage image = shownImage(id);
    if (size)
        *size = image.size();
    // Scaling fits the image inside the request: 4000x3000 asked for at 400x400 becomes 400x300. A
    // request with a zero side gets the full size.
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty() && requestedSize != image.size())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}
