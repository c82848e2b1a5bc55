#pragma once

#include "catalog/filter/CatalogLoader.h"
#include "db/FontDatabaseRecords.h"

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kernova {
class FontDatabase;
}

// The rows of the views that list paths or usage records instead of
// querying the catalogue: the favourites, a collection, recently used and
// most used. Plain functions for a pool thread; they read only their inputs.

struct ListedViewInput {
    CatalogQuery query;
    std::vector<std::string> paths;      // the favourites, or the collection's members
    std::vector<std::string> favorites;  // the stored favourite paths
    QSet<QString> googleFamilies;        // lower-cased family names of the Google catalogue
    bool favoritesView = false;
};

struct UsageViewInput {
    CatalogQuery query;
    bool recentView = true;  // false: most used
    int recentTimeFrame = 0;
    int64_t now = 0;  // seconds since the Unix epoch
    std::vector<std::string> favorites;
};

// Start of the Recent window for a time frame (1 day, 2 seven days, 3
// thirty days); 0 (all time) for any other value.
int64_t recentWindowStart(int timeFrame, int64_t now);

// The usage records of the Recent list from `since` on. A record whose use
// time was cleared (0) is not recent, even in the all-time window.
std::vector<Kernova::FontUsageRecord> recentUsageRecords(Kernova::FontDatabase& db, int64_t since);

// A listed file the database lacks is parsed here and handed to
// services.runTask to be stored.
InitialLoadResult loadListedRows(const CatalogServices& services, const ListedViewInput& input,
                                 const std::function<bool()>& stillCurrent);
InitialLoadResult loadUsageRows(const CatalogServices& services, const UsageViewInput& input,
                                const std::function<bool()>& stillCurrent);
