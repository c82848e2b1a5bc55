/*
 * Binds the catalogue model's services to the program's own objects by pointer and reference, so
 * each call reads the engine's or the store's state of that moment.
 */
#include "catalog/model/CatalogServices.h"

#include "activation/FontActivator.h"
#include "library/organisation/CollectionStore.h"

#include <QThreadPool>

CatalogServices catalogServicesFor(Kernova::FontDatabase* database, FontActivator& engine, CollectionStore& store,
                                   const WindowsFontProtection& protection)
{
    CatalogServices s;
    s.database = database;
    s.engine = &engine;
    s.activeFontPaths = [&engine] {
        std::vector<std::string> paths = engine.getActiveFonts();
        // Fixed before the loop because push_back grows the vector: two reported paths become four
        // entries, both paths first, then their keys.
        const size_t n = paths.size();
        for (size_t i = 0; i < n; ++i)
            paths.push_back(FontActivator::normalizePathKey(paths[i]));
        return paths;
    };
    s.favoritePaths = [&store] { return store.getFavorites(); };
    s.collections = &store;
    s.protection = &protection;
    s.runTask = [](std::function<void()> task) { QThreadPool::globalInstance()->start(std::move(task)); };
    return s;
}
