/*
 * A load request moves the shared generation on, which makes earlier results stale, and rewinds
 * the paging cursor; the total stays until setCursor().
 */
#include "catalog/model/CatalogLoads.h"

qint64 CatalogLoads::requestLoad()
{
    m_loadedCount = 0;
    m_latestRequest = ++*m_generation;
    return m_latestRequest;
}

void CatalogLoads::endApplying(const ViewChoices& view)
{
    m_applying = false;
    m_loadedView = view;
}

void CatalogLoads::rowsReplacedOutsideALoad()
{
    if (!m_applying)
        m_loadedView.reset();
}

void CatalogLoads::setCursor(int loaded, int total)
{
    m_loadedCount = loaded;
    m_totalAvailable = total;
}
