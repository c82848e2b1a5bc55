/*
 * Passes the compare controller's activation requests to the catalogue model and routes the
 * model's activation signal back to that controller, which also receives this object as its
 * catalogue.
 */
#include "app/CompareCatalogLink.h"

#include "catalog/FontCatalogModel.h"
#include "print/FontCompareController.h"

CompareCatalogLink::CompareCatalogLink(FontCatalogModel* model, FontCompareController* compare) : m_model(model)
{
    QObject::connect(model, &FontCatalogModel::fontActivationChanged, compare,
                     &FontCompareController::onFontActivationChanged);
    compare->setCatalog(this);
}

void CompareCatalogLink::setPathActivationAsync(const QString& filePath, bool activate, const QString& family)
{
    m_model->setPathActivationAsync(filePath, activate, family);
}
