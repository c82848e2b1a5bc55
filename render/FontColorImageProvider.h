#pragma once

#include <QQuickAsyncImageProvider>

class FontCatalogModel;

// Asynchronous image provider for specimens and colour glyphs, registered as
// "fontcolor" and "fontspecimen" on the main engine (which owns it).
//
// Stand-in until specimen rendering lands: it renders nothing and answers
// every request with a transparent image.
class FontColorImageProvider : public QQuickAsyncImageProvider {
public:
    explicit FontColorImageProvider(FontCatalogModel* model);

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

private:
    FontCatalogModel* m_model;
};
