#include "app/ProgramCatalogServices.h"

#include "activation/FontActivator.h"
#include "db/FontDatabase.h"
#include "library/organisation/CollectionStore.h"

CatalogServices programCatalogServices()
{
    return catalogServicesFor(&Kernova::FontDatabase::getInstance(), FontActivator::getInstance(),
                              CollectionStore::instance());
}
