#pragma once

#include <QQuickAsyncImageProvider>

// Serves one asynchronous provider under a second id. The engine owns (and
// deletes) every provider registered with it, so registering the same object
// twice would delete it twice; the alias forwards instead and owns nothing.
class ImageProviderAlias : public QQuickAsyncImageProvider {
public:
    explicit ImageProviderAlias(QQuickAsyncImageProvider* target) : m_target(target) {}

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override
    {
        return m_target->requestImageResponse(id, requestedSize);
    }

private:
    QQuickAsyncImageProvider* m_target;
};
