#pragma once

#include <QObject>

class FontCatalogModel;

namespace Kernova {

class PrintPreviewImageProvider;

// The print studio's controller, exposed to QML as "printCtrl".
//
// Stand-in until specimen printing lands: it lays out and prints nothing.
class SpecimenPrintController : public QObject {
    Q_OBJECT
public:
    explicit SpecimenPrintController(QObject* parent = nullptr);

    void setCatalogModel(FontCatalogModel* model);
    void setPreviewProvider(PrintPreviewImageProvider* provider);

private:
    FontCatalogModel* m_model = nullptr;
    PrintPreviewImageProvider* m_provider = nullptr;
};

}  // namespace Kernova
