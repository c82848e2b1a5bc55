#include "app/ProgramCatalogServices.h"

#include "activation/FontActivator.h"
#include "analysis/BackgroundJobQueue.h"
#include "db/FontDatabase.h"
#include "library/CloudDrives.h"
#include "library/WindowsFontProtection.h"
#include "library/organisation/CollectionStore.h"

CatalogServices programCatalogServices()
{
    CatalogServices s = catalogServicesFor(&Kernova::FontDatabase::getInstance(), FontActivator::getInstance(),
                                           CollectionStore::instance(), WindowsFontProtection::instance());
    s.jobQueue = Kernova::BackgroundJobQueue::instance();
    s.cloudFolders = []() -> CloudFolderLocator& { return CloudFolderLocator::instance(); };
    return s;
}
