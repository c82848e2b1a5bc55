// The catalogue model's views over the organisation: loading the favourites,
// collection, recently used and most used views, favouriting and clearing
// the usage lists, and the cached collection tree.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/PostToModel.h"
#include "catalog/model/ToastKind.h"

#include "catalog/filter/CatalogLoader.h"
#include "catalog/organisation/ListedFontRecords.h"
#include "catalog/organisation/OrganisationViews.h"
#include "db/FontDatabase.h"
#include "library/organisation/CollectionStore.h"

#include <QCoreApplication>
#include <QReadLocker>

#include <ctime>
#include <unordered_set>

namespace {

int64_t nowSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace

// The favourites, collection, recently used and most used views, which
// load their rows through the organisation.
bool FontCatalogModel::isOrganisationView(int filterMode)
{
    return filterMode == 2 || filterMode == 7 || filterMode == 10 || filterMode == 11;
}

void FontCatalogModel::connectOrganisationSignals()
{
    // An announcement from outside the model marks the lists stale for the
    // next read too (views already bound have read them by then).
    connect(this, &FontCatalogModel::collectionsChanged, this, [this] { organisation.markCollectionsStale(); });
    connect(this, &FontCatalogModel::userTagsChanged, this, [this] { organisation.markUserTagsStale(); });
    // Tag counts are of families or of files, by the grouping.
    connect(this, &FontCatalogModel::groupByFamilyChanged, this, [this] { announceUserTagsChanged(); });
}

// QML bindings hear a signal before any connection made here, so the cached
// lists are marked stale before the signal goes out, never in a receiver.
void FontCatalogModel::announceCollectionsChanged()
{
    organisation.markCollectionsStale();
    emit collectionsChanged();
}

void FontCatalogModel::announceUserTagsChanged()
{
    organisation.markUserTagsStale();
    emit userTagsChanged();
}

void FontCatalogModel::notifyOrganisationChanged()
{
    announceCollectionsChanged();
    announceUserTagsChanged();
}

void FontCatalogModel::selectSmartList(int view)
{
    if (!viewState.activeCollectionId().isEmpty()) {
        viewState.setActiveCollectionId({});
        emit activeCollectionIdChanged();
    }
    setActiveFolderPath(QString());
    setFilterMode(view);
    // The rows shown now; rows a database load brings later are not
    // selected.
    selectAll();
}

// Show a smart list (leaving any collection or folder) and select every
// row it shows at that moment.
void FontCatalogModel::selectTroves() { selectSmartList(0); }
void FontCatalogModel::selectActiveFonts() { selectSmartList(1); }
void FontCatalogModel::selectFavorites() { selectSmartList(2); }
void FontCatalogModel::selectRecentFonts() { selectSmartList(10); }
void FontCatalogModel::selectMostUsedFonts() { selectSmartList(11); }

QVariantList FontCatalogModel::collections() const
{
    return organisation.collections([this] { return organisationCollections(); });
}

void FontCatalogModel::startOrganisationViewLoad(qint64 generation, const CatalogQuery& query)
{
    const QPointer<FontCatalogModel> self(this);
    const CatalogServices s = services;
    const auto counter = loads.generationCounter();
    auto stillCurrent = [counter, generation] { return counter->load() == generation; };
    auto deliver = [self, generation](InitialLoadResult result) {
        postToModel(self, [generation, result = std::move(result)](FontCatalogModel* m) mutable {
            m->applyInitialLoadResult(generation, std::move(result));
        });
    };
    const std::vector<std::string> favorites = organisationStore().getFavorites();

    if (viewState.filterMode() == 10 || viewState.filterMode() == 11) {
        UsageViewInput input;
        input.query = query;
        input.recentView = viewState.filterMode() == 10;
        input.recentTimeFrame = sidebarCounts.recentTimeFrame();
        input.now = nowSeconds();
        input.favorites = favorites;
        services.runTask([s, input = std::move(input), stillCurrent, deliver] {
            deliver(loadUsageRows(s, input, stillCurrent));
        });
        return;
    }

    ListedViewInput input;
    input.query = query;
    input.favoritesView = viewState.filterMode() == 2;
    if (input.favoritesView) {
        input.paths = favorites;
    } else {
        input.paths = collectionViewPathList(organisationStore(), viewState.activeCollectionId().toStdString(),
                                             viewState.includeSubCollectionFonts());
        input.favorites = favorites;
    }
    {
        auto lists = rowStore.read();
        for (auto it = lists->googleFamilyIndex.cbegin(); it != lists->googleFamilyIndex.cend(); ++it)
            input.googleFamilies.insert(it.key());
    }
    services.runTask([s, input = std::move(input), stillCurrent, deliver] {
        deliver(loadListedRows(s, input, stillCurrent));
    });
}

void FontCatalogModel::favoriteUsageRows(bool recent)
{
    Kernova::FontDatabase& db = *services.database;
    const std::vector<Kernova::FontUsageRecord> usage =
        recent ? recentUsageRecords(db, recentWindowStart(sidebarCounts.recentTimeFrame(), nowSeconds()))
               : db.getMostUsedRecords(Kernova::FontDatabase::kDefaultUsageLimit);
    if (usage.empty())
        return;
    QSet<QString> keys;
    for (const Kernova::FontUsageRecord& u : usage)
        keys.insert(QString::fromStdString(u.fontKey));
    favoriteHeldRows([&keys](const FontItem& row) { return keys.contains(row.family.trimmed().toLower()); });
}

void FontCatalogModel::favoriteRecentFonts()
{
    favoriteUsageRows(true);
}

void FontCatalogModel::favoriteMostUsedFonts()
{
    favoriteUsageRows(false);
}

void FontCatalogModel::clearRecentHistory()
{
    if (!services.database->clearRecentUsage())
        emit folderSyncToast(QStringLiteral("Recent history could not be cleared."), QStringLiteral("warning"),
                             ToastKind::failure);
    updateCategoryCounts(true);
    if (viewState.filterMode() == 10)
        loadFromDatabase();
}

void FontCatalogModel::clearMostUsedHistory()
{
    if (!services.database->clearUsage())
        emit folderSyncToast(QStringLiteral("Usage history could not be cleared."), QStringLiteral("warning"),
                             ToastKind::failure);
    updateCategoryCounts(true);
    if (viewState.filterMode() == 11)
        loadFromDatabase();
}
