#include "print/SpecimenPrintController.h"

namespace Kernova {

SpecimenPrintController::SpecimenPrintController(QObject* parent) : QObject(parent) {}

void SpecimenPrintController::setCatalogModel(FontCatalogModel* model)
{
    m_model = model;
}

void SpecimenPrintController::setPreviewProvider(PrintPreviewImageProvider* provider)
{
    m_provider = provider;
}

}  // namespace Kernova
