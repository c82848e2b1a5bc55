#include "matcher/MatcherShownImageProvider.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct ShownImages {
    QMutex mutex;
    QHash<int, QImage> images;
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

QString MatcherShownImageProvider::publish(int controller, const QImage& image)
{
    ShownImages& table = shownImages();
    QMutexLocker lock(&table.mutex);
    if (image.isNull()) {
        table.images.remove(controller);
        return {};
    }
    table.images.insert(controller, image);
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
    const QString controllerText = id.section(QLatin1Char('/'), 0, 0);
    bool ok = false;
    const int controller = controllerText.toInt(&ok);
    if (!ok)
        return {};
    ShownImages& table = shownImages();
    QMutexLocker lock(&table.mutex);
    return table.images.value(controller);
}

QImage MatcherShownImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QImage image = shownImage(id);
    if (size)
        *size = image.size();
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty() && requestedSize != image.size())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}
