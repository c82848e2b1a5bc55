#include "print/FontCompareController.h"

FontCompareController::FontCompareController(QObject* parent) : QObject(parent) {}

void FontCompareController::setCatalogModel(FontCatalogModel* model)
{
    m_model = model;
}

void FontCompareController::setLayoutMode(const QString& mode)
{
    if (mode == m_layoutMode)
        return;
    m_layoutMode = mode;
    emit layoutModeChanged();
}

bool FontCompareController::addFont(const QString&, const QString&, const QString&)
{
    emit actionFeedback(QStringLiteral("Font comparison is not available in this build."), false);
    return false;
}
