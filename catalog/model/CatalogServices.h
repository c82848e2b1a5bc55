#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Kernova {
class FontDatabase;
}

// What the catalogue model uses of the rest of the program. The program runs
// on defaultCatalogServices(); tests and benchmarks pass their own database
// and, where they need to, their own task runner.
struct CatalogServices {
    Kernova::FontDatabase* database = nullptr;
    // Paths of the active fonts, each as reported and as the activation
    // engine's key. Called on pool threads.
    std::function<std::vector<std::string>()> activeFontPaths;
    // Favourite font paths as stored. Called on pool threads.
    std::function<std::vector<std::string>()> favoritePaths;
    // Starts background work (the global thread pool by default).
    std::function<void(std::function<void()>)> runTask;
};

// The process-wide database, activation engine, collection store and pool.
CatalogServices defaultCatalogServices();

// The same with another database (and the same engine, store and pool).
CatalogServices catalogServicesFor(Kernova::FontDatabase* database);
