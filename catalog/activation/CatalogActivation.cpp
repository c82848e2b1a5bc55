/*
 * Neither timer is started here; engine() needs setEngine first, and a marked family stays pending
 * until clearPending.
 */
#include "catalog/activation/CatalogActivation.h"

CatalogActivation::CatalogActivation()
{
    m_batchTimer.setSingleShot(true);
    m_expiryTimer.setInterval(1000);
}

FontActivator& CatalogActivation::engine() const
{
    return *m_engine;
}

bool CatalogActivation::markPending(int familyId)
{
    if (m_pending.contains(familyId))
        return false;
    m_pending.insert(familyId);
    return true;
}
