#include "catalog/activation/CatalogActivation.h"

#include "activation/FontActivator.h"

CatalogActivation::CatalogActivation()
{
    m_batchTimer.setSingleShot(true);
    m_expiryTimer.setInterval(1000);
}

FontActivator& CatalogActivation::engine() const
{
    return m_engine ? *m_engine : FontActivator::getInstance();
}

bool CatalogActivation::markPending(int familyId)
{
    if (m_pending.contains(familyId))
        return false;
    m_pending.insert(familyId);
    return true;
}
