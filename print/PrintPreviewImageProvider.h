#pragma once

#include <QQuickImageProvider>

namespace Kernova {

// Serves rendered print pages under the id "printpreview"; owned by the main
// engine.
//
// Stand-in until specimen printing lands: every page is a blank white sheet.
class PrintPreviewImageProvider : public QQuickImageProvider {
public:
    PrintPreviewImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace Kernova
