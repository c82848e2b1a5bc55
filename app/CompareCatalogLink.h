#pragma once

#include "print/CompareCatalog.h"

class FontCatalogModel;
class FontCompareController;

// Compare Studio's view of the catalogue: activation through the catalogue
// model, whose activation signal keeps the compared entries in step.
class CompareCatalogLink : public Kernova::CompareCatalog {
public:
    CompareCatalogLink(FontCatalogModel* model, FontCompareController* compare);
    void setPathActivationAsync(const QString& filePath, bool activate, const QString& family) override;

private:
    FontCatalogModel* m_model;
};
