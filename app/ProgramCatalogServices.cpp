/*
 * Assembles the catalogue model's services from the process-wide instances: catalogServicesFor
 * makes the base set, and the remaining fields are filled in before it is returned by value.
 */
#include "app/ProgramCatalogServices.h"

#include "activation/FontActivator.h"
#include "analysis/BackgroundJobQueue.h"
#include "catalog/details/ApplicationFonts.h"
#include "catalog/details/GlyphTableCache.h"
#include "catalog/details/VariationAxes.h"
#include "db/FontDatabase.h"
#include "library/CloudDrives.h"
#include "library/WindowsFontProtection.h"
#include "library/organisation/CollectionStore.h"

CatalogServices programCatalogServices()
{
    CatalogServices s = catalogServicesFor(&Kernova::FontDatabase::getInstance(), FontActivator::getInstance(),
                                           CollectionStore::instance(), WindowsFontProtection::instance());
    s.jobQueue = Kernova::BackgroundJobQueue::instance();
    // This service and the three below are stored as functions, so each instance is looked up when
    // the service is called, not here. The written return type matters: without the reference the
    // lambda would return a copy.
    s.cloudFolders = []() -> CloudFolderLocator& { return CloudFolderLocator::instance(); };
    s.applicationFonts = []() -> Kernova::ApplicationFontCache& { return Kernova::ApplicationFontCache::instance(); };
    s.glyphTables = []() -> Kernova::GlyphTableCache& { return Kernova::GlyphTableCache::instance(); };
    s.builtInAxes = []() -> Kernova::BuiltInVariableAxes& { return Kernova::BuiltInVariableAxes::instance(); };
    return s;
}
