/*
 * Builds complete row lists for views that start from file paths or usage records. Both loaders
 * fetch the matching database records, group them into rows, adjust those rows, and last of all
 * apply the search text and set the counts. The caller's stillCurrent is asked around the slow
 * lookups, and a load that is no longer wanted returns an empty result instead of going on to
 * group rows.
 */
#include "catalog/organisation/OrganisationViews.h"

#include "catalog/filter/SortOrders.h"
#include "catalog/organisation/ListedFontRecords.h"
#include "db/FontDatabase.h"
#include "fontfile/FontInfo.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace {

QString qs(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

PathSet pathSetOf(const std::vector<std::string>& paths)
{
    PathSet set;
    for (const std::string& p : paths)
        set.insert(p);
    return set;
}

// Matches the family name only, as a case-insensitive substring; an empty search keeps every row.
void keepFamiliesContaining(QList<FontItem>& rows, const QString& search)
{
    if (search.isEmpty())
        return;
    rows.removeIf([&](const FontItem& row) { return !row.family.contains(search, Qt::CaseInsensitive); });
}

// Must run after the search filter, so that both counts equal the rows really returned and nothing
// appears left to load.
void finish(InitialLoadResult& result)
{
    result.loadedCount = result.totalAvailable = static_cast<int32_t>(result.items.size());
}

}  // namespace

// Plain subtraction in seconds: with now = 1000000, frame 1 gives 913600 and frame 2 gives 395200.
int64_t recentWindowStart(int timeFrame, int64_t now)
{
    switch (timeFrame) {
    case 1:
        return now - 86400;
    case 2:
        return now - 604800;
    case 3:
        return now - 2592000;
    default:
        return 0;
    }
}

std::vector<Kernova::FontUsageRecord> recentUsageRecords(Kernova::FontDatabase& db, int64_t since)
{
    std::vector<Kernova::FontUsageRecord> usage =
        db.getRecentlyUsedRecords(since, Kernova::FontDatabase::kDefaultUsageLimit);
    // This runs after the query's limit, so the result can hold fewer than kDefaultUsageLimit
    // records.
    std::erase_if(usage, [](const Kernova::FontUsageRecord& u) { return u.lastUsedTime <= 0; });
    return usage;
}

InitialLoadResult loadListedRows(const CatalogServices& services, const ListedViewInput& input,
                                 const std::function<bool()>& stillCurrent)
{
    InitialLoadResult result;
    if (!stillCurrent() || input.paths.empty())
        return result;
    Kernova::FontDatabase* db = services.database;
    const auto runTask = services.runTask;
    // The task may run after this function has returned, so it gets its own copy of the font info
    // and captures the database pointer by value; the database must outlive it. Without a task
    // runner nothing is stored.
    const auto storeLater = [db, runTask](const Kernova::FontInfo& info) {
        if (!runTask)
            return;
        auto copy = std::make_shared<Kernova::FontInfo>(info);
        runTask([db, copy] { storeUnlistedFont(*db, *copy); });
    };
    const std::vector<Kernova::DbFontRecord> records =
        recordsForListedPaths(*db, input.paths, [&] { return !stillCurrent(); }, storeLater);
    if (!stillCurrent())
        return result;

    // In the favourites view the listed paths are themselves the favourites, so input.favorites is
    // not consulted there.
    const PathSet favorites = input.favoritesView ? pathSetOf(input.paths) : pathSetOf(input.favorites);
    const CatalogQuery& q = input.query;
    result.items = groupRecordsIntoRows(records, activePathSet(services), favorites, q.previewText, 1, nullptr,
                                        q.classificationFilter, q.hasCustomPreviewText, q.filter);
    for (FontItem& row : result.items) {
        if (input.favoritesView) {
            row.isFavorite = true;
            row.hydrated = true;
            for (FontStyleItem& style : row.styles)
                style.isFavorite = true;
        }
        // Trimmed and lower-cased to match the form of googleFamilies: " Open Sans " is looked up
        // as "open sans".
        const QString family = row.family.trimmed().toLower();
        // Either sign is enough: a path inside the download cache, or a family name found in the
        // Google catalogue.
        const bool google = row.filePath.contains(QLatin1String("googlefontscache"), Qt::CaseInsensitive)
                            || (!row.family.isEmpty() && input.googleFamilies.contains(family));
        if (!google)
            continue;
        row.isGoogle = true;
        // Only a missing or placeholder foundry is replaced; a real one read from the font stays.
        if (row.foundry.isEmpty() || row.foundry == QLatin1String("Unknown"))
            row.foundry = QStringLiteral("Google Fonts");
        for (FontStyleItem& style : row.styles)
            style.isGoogle = true;
    }
    keepFamiliesContaining(result.items, q.searchText);
    finish(result);
    return result;
}

InitialLoadResult loadUsageRows(const CatalogServices& services, const UsageViewInput& input,
                                const std::function<bool()>& stillCurrent)
{
    InitialLoadResult result;
    if (!stillCurrent())
        return result;
    Kernova::FontDatabase& db = *services.database;
    const std::vector<Kernova::FontUsageRecord> usage =
        input.recentView ? recentUsageRecords(db, recentWindowStart(input.recentTimeFrame, input.now))
                         : db.getMostUsedRecords(Kernova::FontDatabase::kDefaultUsageLimit);
    if (usage.empty() || !stillCurrent())
        return result;

    // Indexed by font key so each row can find its usage below; if two records share a key, the
    // later one wins.
    QHash<QString, Kernova::FontUsageRecord> byKey;
    std::vector<std::string> keys;
    keys.reserve(usage.size());
    for (const Kernova::FontUsageRecord& u : usage) {
        byKey.insert(qs(u.fontKey), u);
        keys.push_back(u.fontKey);
    }
    const std::vector<Kernova::DbFontRecord> records = db.getFontsByNames(keys);
    if (records.empty() || !stillCurrent())
        return result;
    const CatalogQuery& q = input.query;
    result.items = groupRecordsIntoRows(records, activePathSet(services), pathSetOf(input.favorites),
                                        q.previewText, 1, nullptr, q.classificationFilter, q.hasCustomPreviewText,
                                        q.filter);
    for (FontItem& row : result.items) {
        // The row's family is brought to trimmed lower case to meet the font key. A row without a
        // match keeps the usage values it was built with.
        const auto hit = byKey.constFind(row.family.trimmed().toLower());
        if (hit == byKey.cend())
            continue;
        row.useCount = hit->useCount;
        row.lastUsedTime = hit->lastUsedTime;
    }
    // Sorting has to wait for the loop above, because the rows get their use times and counts only
    // there.
    if (input.recentView)
        sortItemsByLastUsed(result.items);
    else
        sortItemsByUseCount(result.items);
    keepFamiliesContaining(result.items, q.searchText);
    finish(result);
    return result;
}
