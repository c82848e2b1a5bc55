/*
 * Builds the collection exporter on the first request and hands back that same one afterwards,
 * when `make` is not called.
 */
#include "catalog/organisation/CatalogOrganisation.h"

#include "catalog/organisation/CollectionExport.h"

CatalogOrganisation::CatalogOrganisation() = default;
CatalogOrganisation::~CatalogOrganisation() = default;

CollectionExporter& CatalogOrganisation::exporter(const std::function<std::shared_ptr<CollectionExporter>()>& make)
{
    if (!m_exporter)
        m_exporter = make();
    return *m_exporter;
}
