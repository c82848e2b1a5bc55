#include "render/FontColorImageProvider.h"

#include <QImage>
#include <QMetaObject>

namespace {

class TransparentResponse : public QQuickImageResponse {
public:
    explicit TransparentResponse(const QSize& requestedSize)
        : m_image(QSize(requestedSize.width() > 0 ? requestedSize.width() : 1,
                        requestedSize.height() > 0 ? requestedSize.height() : 1),
                  QImage::Format_ARGB32_Premultiplied)
    {
        m_image.fill(Qt::transparent);
        // Finished is reported from the event loop, after the caller connected.
        QMetaObject::invokeMethod(this, &QQuickImageResponse::finished, Qt::QueuedConnection);
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

private:
    QImage m_image;
};

}  // namespace

FontColorImageProvider::FontColorImageProvider(FontCatalogModel* model) : m_model(model) {}

QQuickImageResponse* FontColorImageProvider::requestImageResponse(const QString&, const QSize& requestedSize)
{
    return new TransparentResponse(requestedSize);
}
