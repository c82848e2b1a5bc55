#pragma once

#include "connectors/HostCatalogLink.h"

class FontCatalogModel;

// The connector controller's view of the catalogue rows, over the model's
// public rows and roles.
class ConnectorCatalogLink final : public HostCatalogLink {
public:
    explicit ConnectorCatalogLink(FontCatalogModel* model) : m_model(model) {}

    std::optional<RowFont> fontOfRow(int row, int styleIndex) const override;
    void toggleActivation(int row, int styleIndex) override;
    void updateCategoryCounts() override;
    QString resolveFontFile(const QString& pathOrUrl) override;

private:
    QVariant roleValue(int row, const char* roleName) const;

    FontCatalogModel* m_model;
};
