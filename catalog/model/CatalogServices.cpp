#include "catalog/model/CatalogServices.h"

#include "activation/FontActivator.h"
#include "library/organisation/CollectionStore.h"
#include "db/FontDatabase.h"

#include <QThreadPool>

CatalogServices catalogServicesFor(Kernova::FontDatabase* database)
{
    CatalogServices s;
    s.database = database;
    s.activeFontPaths = [] {
        std::vector<std::string> paths = FontActivator::getInstance().getActiveFonts();
        const size_t n = paths.size();
        for (size_t i = 0; i < n; ++i)
            paths.push_back(FontActivator::normalizePathKey(paths[i]));
        return paths;
    };
    s.favoritePaths = [] { return CollectionStore::instance().getFavorites(); };
    s.runTask = [](std::function<void()> task) { QThreadPool::globalInstance()->start(std::move(task)); };
    return s;
}

CatalogServices defaultCatalogServices()
{
    return catalogServicesFor(&Kernova::FontDatabase::getInstance());
}
