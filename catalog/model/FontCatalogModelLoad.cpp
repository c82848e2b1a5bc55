// Loading the current view from the database, and paging.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/PostToModel.h"

#include "catalog/filter/CatalogLoader.h"
#include "catalog/filter/RowBuilder.h"
#include "catalog/filter/RowFilter.h"
#include "catalog/filter/SortOrders.h"
#include "catalog/folders/WatchedFolders.h"
#include "catalog/model/RowChanges.h"
#include "catalog/model/RowKeys.h"
#include "catalog/model/ToastKind.h"
#include "catalog/organisation/OrganisationViews.h"
#include "db/FontDatabase.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWriteLocker>

void FontCatalogModel::setIsLoading(bool value)
{
    if (progress.setLoading(value))
        emit isLoadingChanged();
}

void FontCatalogModel::setIsFetchingMore(bool value)
{
    if (progress.setFetchingMore(value))
        emit isFetchingMoreChanged();
}

bool FontCatalogModel::isViewUnfiltered() const
{
    return viewState.isUnfiltered();
}

void FontCatalogModel::loadFromDatabase()
{
    progress.setLoading(true);
    emit isLoadingChanged();
    const qint64 generation = loads.requestLoad();
    setIsFetchingMore(false);
    if (!progress.startupComplete())
        setStartupProgress(85, QStringLiteral("Stage 3/3: Reading catalog metadata & cache..."));

    CatalogQuery query;
    query.sortMode = viewState.sortMode();
    query.searchText = viewState.searchQuery().trimmed();
    query.where = getActiveFilterWhereClause();
    query.previewText = viewState.previewText();
    query.hasCustomPreviewText = viewState.hasCustomPreviewText();
    query.classificationFilter = viewState.classificationFilter();
    query.filter = getActiveFilterSnapshot();

    if (isOrganisationView(viewState.filterMode())) {
        startOrganisationViewLoad(generation, query);
        return;
    }
    const QPointer<FontCatalogModel> self(this);
    const CatalogServices s = services;
    services.runTask([self, s, query, generation, counter = loads.generationCounter()] {
        InitialLoadResult result =
            loadCatalogRows(s, query, [&counter, generation] { return counter->load() == generation; });
        postToModel(self, [generation, result = std::move(result)](FontCatalogModel* m) mutable {
            m->applyInitialLoadResult(generation, std::move(result));
        });
        // The search names (and the rows this view's condition admits) are
        // read now, off the GUI thread, so that the first keystroke does not
        // pay for them; a newer load makes this one's work moot.
        if (counter->load() == generation)
            s.database->prepareSearchIndex(query.where);
    });
    refreshMetadataAutocomplete();
}

void FontCatalogModel::applyInitialLoadResult(qint64 generation, InitialLoadResult result)
{
    if (loads.generation() != generation) {
        // A newer search or filter moved the generation on without a load
        // of its own: this was the newest request, so the loading state
        // ends here instead of waiting for a load that never comes.
        if (loads.isLatestRequest(generation))
            setIsLoading(false);
        return;
    }

    if (viewState.filterMode() == 3) {
        // The Google view lists the catalogue's rows, held in memory, that
        // pass its search and filters, as the library narrows on them.
        result.items = filterGoogleViewRows(googleViewRows(), filterInputs());
        result.loadedCount = static_cast<int>(result.items.size());
        result.totalAvailable = result.loadedCount;
    } else {
        const int merged = mergeGoogleRows(result.items);
        result.loadedCount += merged;
        result.totalAvailable += merged;
    }

    QList<FontItem> all = std::move(result.items);
    const QString search = viewState.searchQuery().trimmed();
    const bool styleWordsOnly = isQueryOnlyStyleWords(viewState.searchQuery());
    const bool grouped = viewState.groupByFamily() && !styleWordsOnly;
    QList<FontItem> shown = grouped ? all : flattenFamilyRows(all, CatalogFilterSnapshot());
    switch (viewState.sortMode()) {
    case 0:
        if (!(grouped && search.isEmpty())) {
            if (search.isEmpty())
                sortItemsByName(shown);
            else
                sortItemsBySearchRank(shown, search);
        }
        break;
    case 1:
        sortItemsByNameDescendingGrouped(shown);
        break;
    case 2:
        sortItemsByDateAdded(shown);
        break;
    case 5:
        annotateUsage(shown);
        sortItemsByRecentlyUsed(shown);
        break;
    case 3:
        sortItemsByFileSize(shown);
        break;
    case 4:
        sortItemsByStyleCount(shown);
        break;
    case 6:
        shuffleItems(shown);
        break;
    default:
        break;
    }
    // The usage views keep their own order whatever the sort mode.
    if (viewState.filterMode() == 10)
        sortItemsByLastUsed(shown);
    else if (viewState.filterMode() == 11)
        sortItemsByUseCount(shown);
    loads.setCursor(result.loadedCount, result.totalAvailable);

    // A reload of the view shown (the first start's scan ending, a folder
    // indexed) changes the rows it must: the cards of the rows that stay
    // keep what they show. Another view starts over.
    const CatalogLoads::ViewChoices view = currentViewChoices();
    const bool sameView = loads.showsView(view) && rowCount() > 0 && viewState.sortMode() != 6;
    // A view left without rows is told of a reset (see resetShownRows).
    const bool asChange = sameView && !shown.isEmpty() && showLoadedRowsAsChange(all, shown, grouped);
    if (sameView && !asChange && !shown.isEmpty())
        logDebug("[Catalog] Reload of the view shown replaces its rows: they moved, or too many changed");
    if (!asChange) {
        loads.beginApplying();
        resetShownRows([&] {
            {
                auto lists = rowStore.write();
                lists->allRows = std::move(all);
                lists->rows = std::move(shown);
                // Only a whole view is kept: the system view filters in memory
                // from its cache, which must not be the few rows of a search.
                if (viewState.filterMode() == 0 && isViewUnfiltered())
                    lists->cachedLibraryRows = lists->allRows;
                if (viewState.filterMode() == 9 && isViewUnfiltered())
                    lists->cachedSystemRows = lists->allRows;
                lists->hydratedRows.follow();
                hydration.forgetPending();
            }
            // A new load replaces every row, so the index is rebuilt for it.
            rebuildPathIndex();
        });
    }
    loads.endApplying(view);

    if (!progress.startupComplete())
        setStartupProgress(95, QStringLiteral("Stage 3/3: Primary catalog ready."));
    announceUserTagsChanged();
    emit initialLoadCompleted();
    progress.setLoading(false);
    progress.stopIngesting();
    emit isLoadingChanged();
    emit ingestionChanged();
    emit totalCountChanged();
    emit uniqueLocalCountChanged();
    emit activeCountChanged();
    emit favoriteCountChanged();
    armPostLoadTimers();
}

CatalogLoads::ViewChoices FontCatalogModel::currentViewChoices() const
{
    CatalogLoads::ViewChoices view;
    view.filterMode = viewState.filterMode();
    view.sortMode = viewState.sortMode();
    view.search = viewState.searchQuery().trimmed();
    view.category = viewState.categoryFilter();
    view.collectionId = viewState.activeCollectionId();
    view.tags = viewState.activeFilterTags();
    view.classification = viewState.classificationFilter();
    view.grouped = viewState.groupByFamily();
    Kernova::SqlCondition where = getActiveFilterWhereClause();
    view.whereSql = std::move(where.sql);
    view.whereValues = std::move(where.values);
    return view;
}

namespace {

// Past this many rows copied over all the steps of a change, the views are
// told of a reset instead: each step copies the order of every shown row.
constexpr qint64 kChangeStepRowsLimit = 4'000'000;

// What identifies a shown row between two loads: its family, and for a row
// per style its file too.
std::vector<QString> shownRowKeys(const QList<FontItem>& rows, bool grouped)
{
    std::vector<QString> keys;
    keys.reserve(static_cast<size_t>(rows.size()));
    for (const FontItem& row : rows) {
        QString key = rowFamilyKey(row.family);
        if (!grouped) {
            key += QChar(0x1F);
            key += row.filePath.isEmpty() ? row.subfamily : pathIndexKey(row.filePath);
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

}  // namespace

bool FontCatalogModel::showLoadedRowsAsChange(QList<FontItem> all, QList<FontItem> shown, bool grouped)
{
    const QList<FontItem> old = rowStore.owned()->rows.toList();
    const std::optional<RowChangePlan> plan = planRowChanges(shownRowKeys(old, grouped), shownRowKeys(shown, grouped));
    if (!plan)
        return false;
    const qint64 steps = static_cast<qint64>(plan->removals.size() + plan->insertions.size()) + 1;
    if (steps * (old.size() + shown.size()) > kChangeStepRowsLimit)
        return false;

    // A row both loads hold takes the new values where the load read them
    // in full. Where it only named the family (a stub), the row keeps the
    // values it shows, marked to be read again when next asked for.
    const bool allIsShown = shown.isSharedWith(all);
    for (qsizetype n = 0; n < shown.size(); ++n) {
        const int o = plan->oldPlaceOfNew[static_cast<size_t>(n)];
        if (o < 0 || shown.at(n).hydrated || old.at(o).styles.isEmpty())
            continue;
        FontItem kept = old.at(o);
        kept.familyId = shown.at(n).familyId;
        kept.hydrated = false;
        shown[n] = std::move(kept);
    }
    if (allIsShown)
        all = shown;

    {
        // Work asked for the old rows gives way to the new ones.
        hydration.forgetPending();
    }
    // Each step shows the new rows (first) and the old ones (after them)
    // in the order the views have been told of so far.
    const auto newRows = static_cast<uint32_t>(shown.size());
    const auto showOrder = [&](const std::vector<uint32_t>& order) {
        auto lists = rowStore.write();
        lists->rows = ShownRows(shown, old, order);
        lists->hydratedRows.follow();
    };
    std::vector<uint32_t> order(static_cast<size_t>(old.size()));
    for (size_t o = 0; o < order.size(); ++o)
        order[o] = newRows + static_cast<uint32_t>(o);
    for (const RowChangePlan::Run& run : plan->removals) {
        beginRemoveRows(QModelIndex(), run.first, run.first + run.count - 1);
        order.erase(order.begin() + run.first, order.begin() + run.first + run.count);
        showOrder(order);
        endRemoveRows();
    }
    // The rows that stayed, as the new load has them.
    order.clear();
    for (size_t n = 0; n < plan->oldPlaceOfNew.size(); ++n) {
        if (plan->oldPlaceOfNew[n] >= 0)
            order.push_back(static_cast<uint32_t>(n));
    }
    showOrder(order);
    for (const RowChangePlan::Run& run : plan->insertions) {
        beginInsertRows(QModelIndex(), run.first, run.first + run.count - 1);
        std::vector<uint32_t> added(static_cast<size_t>(run.count));
        for (int k = 0; k < run.count; ++k)
            added[static_cast<size_t>(k)] = static_cast<uint32_t>(run.first + k);
        order.insert(order.begin() + run.first, added.begin(), added.end());
        showOrder(order);
        endInsertRows();
    }
    {
        auto lists = rowStore.write();
        // The last step showed the new rows whole (sharing their storage).
        lists->allRows = std::move(all);
        if (viewState.filterMode() == 0 && isViewUnfiltered())
            lists->cachedLibraryRows = lists->allRows;
        if (viewState.filterMode() == 9 && isViewUnfiltered())
            lists->cachedSystemRows = lists->allRows;
        lists->hydratedRows.follow();
    }
    rebuildPathIndex();
    logDebug(QStringLiteral("[Catalog] Reload shown as a change: %1 rows kept, %2 runs inserted, %3 runs removed")
                 .arg(std::count_if(plan->oldPlaceOfNew.begin(), plan->oldPlaceOfNew.end(), [](int o) { return o >= 0; }))
                 .arg(plan->insertions.size())
                 .arg(plan->removals.size())
                 .toStdString());
    // The rows that stayed may read differently now.
    for (size_t n = 0; n < plan->oldPlaceOfNew.size();) {
        if (plan->oldPlaceOfNew[n] < 0) {
            ++n;
            continue;
        }
        size_t end = n;
        while (end + 1 < plan->oldPlaceOfNew.size() && plan->oldPlaceOfNew[end + 1] >= 0)
            ++end;
        emit dataChanged(index(static_cast<int>(n)), index(static_cast<int>(end)));
        n = end + 1;
    }
    // The rows on screen are read as soon as they show.
    if (viewport.hasVisibleRows()) {
        const auto lists = rowStore.read();
        scheduleRangeHydration(lists->rows, viewport.firstVisible(), viewport.lastVisible());
    }
    return true;
}

int FontCatalogModel::mergeGoogleRows(QList<FontItem>& items)
{
    if (!m_googleFontsEnabled)
        return 0;
    const bool colour = viewState.filterMode() == 5 || (viewState.filterMode() == 0 && viewState.asksForColour());
    const bool variable =
        viewState.filterMode() == 6 || (viewState.filterMode() == 0 && viewState.asksForVariable());
    if (!colour && !variable)
        return 0;
    QList<FontItem> google;
    {
        auto lists = rowStore.read();
        google = lists->googleRows;
    }
    if (google.isEmpty()) {
        // The rows arrive with a later load.
        loadGoogleFontsCatalog();
        return 0;
    }
    const QString search = viewState.searchQuery().trimmed().toLower();
    QSet<QString> present;
    for (const FontItem& row : items)
        present.insert(row.family.toLower());
    int merged = 0;
    const auto merge = [&](bool FontItem::*flag, int mode) {
        for (const FontItem& row : google) {
            if (!(row.*flag))
                continue;
            if (!search.isEmpty() && !row.family.toLower().contains(search) && !row.category.toLower().contains(search))
                continue;
            if (viewState.classificationFilter() >= 0 && row.classification != viewState.classificationFilter())
                continue;
            // Tag filters need the tag maps of the organisation facet; until
            // they are held here, no tag matches a Google row.
            if (!viewState.activeFilterTags().isEmpty())
                continue;
            if (present.contains(row.family.toLower()))
                continue;
            present.insert(row.family.toLower());
            items.append(row);
            ++merged;
        }
        if (viewState.filterMode() == mode)
            sortItemsByName(items);
    };
    if (colour)
        merge(&FontItem::isColor, 5);
    if (variable)
        merge(&FontItem::isVariable, 6);
    return merged;
}

// The first start's scan, begun as soon as the empty catalogue is open, on
// the thread that opened it: the discovery does not wait for the GUI thread,
// which may still be drawing the splash. What the views and the background
// jobs are told follows on the GUI thread, before the scan's own result.
void FontCatalogModel::scanEmptyCatalogue()
{
    logInfo("Local font database is empty. Triggering background system fonts scan...");
    const bool claimed = folderState->beginScan();
    postToModel(QPointer<FontCatalogModel>(this), [claimed](FontCatalogModel* m) {
        // The first load then finds the scanned rows and asks for no scan
        // of its own, even where the scan found nothing.
        m->loads.markEmptyLibraryScanAsked();
        if (claimed)
            m->announceSystemScan();
        else
            emit m->folderSyncToast(QStringLiteral("A library scan is already running"), QStringLiteral("info"),
                                    ToastKind::info);
    });
    if (claimed)
        runSystemScan();
}

void FontCatalogModel::armPostLoadTimers()
{
    if (loads.takeInitialCountsRequest()) {
        updateCategoryCounts(true);
        QTimer::singleShot(500, this, [this] { updateCategoryCounts(false); });
    }
    QTimer::singleShot(150, this, [this] { loads.setFetchMoreEnabled(true); });
    if (!loads.emptyLibraryScanAsked() && services.database->getCatalogFontCount() == 0) {
        loads.markEmptyLibraryScanAsked();
        logInfo("Local font database is empty. Triggering background system fonts scan...");
        QTimer::singleShot(300, this, [this] { scanSystemFonts(); });
    }
    if (loads.takeFirstApplied()) {
        QTimer::singleShot(20000, this, [this] { reconcileOrphanFontsAsync(); });
        if (cachedSystemRowCount() == 0)
            QTimer::singleShot(800, this, [this] { startSystemRowsCacheLoad(); });
    }
}

bool FontCatalogModel::canFetchMore(const QModelIndex& parent) const
{
    if (!loads.fetchMoreEnabled() || parent.isValid() || progress.fetchingMore() || progress.loading()
        || viewState.sortMode() == 0)
        return false;
    static const QSet<int> pagedModes = {0, 4, 5, 6, 8, 9, 12};
    if (!pagedModes.contains(viewState.filterMode()) || !viewState.activeCollectionId().isEmpty())
        return false;
    return loads.hasMorePages();
}

void FontCatalogModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || progress.fetchingMore() || progress.loading() || !loads.hasMorePages())
        return;
    fetchPageAsync(loads.loadedCount(), kPageSize, viewState.searchQuery());
}

void FontCatalogModel::fetchPageAsync(int offset, int limit, const QString& searchText)
{
    if (progress.fetchingMore())
        return;
    setIsFetchingMore(true);
    const qint64 generation = loads.generation();
    CatalogQuery query;
    query.searchText = searchText.trimmed();
    query.where = getActiveFilterWhereClause();
    query.previewText = viewState.previewText();
    query.hasCustomPreviewText = viewState.hasCustomPreviewText();
    query.classificationFilter = viewState.classificationFilter();
    query.filter = getActiveFilterSnapshot();
    int firstRowId = 0;
    {
        auto lists = rowStore.read();
        firstRowId = static_cast<int>(lists->allRows.size()) + 1;
    }
    const QPointer<FontCatalogModel> self(this);
    const CatalogServices s = services;
    services.runTask([self, s, query, offset, limit, firstRowId, generation] {
        PageFetchResult page = fetchPageRows(s, query, offset, limit, firstRowId);
        postToModel(self, [generation, page = std::move(page)](FontCatalogModel* m) mutable {
            m->applyPageResult(generation, std::move(page));
        });
    });
}

void FontCatalogModel::applyPageResult(qint64 generation, PageFetchResult page)
{
    if (loads.generation() == generation) {
        if (page.items.isEmpty()) {
            loads.allPagesRead();
        } else {
            const QList<FontItem> visible =
                viewState.groupByFamily() ? page.items : flattenFamilyRows(page.items, CatalogFilterSnapshot());
            loads.pageRead(page.nameCount);
            if (!visible.isEmpty()) {
                const int first = rowCount();
                beginInsertRows(QModelIndex(), first, first + static_cast<int>(visible.size()) - 1);
                {
                    auto lists = rowStore.write();
                    const int base = static_cast<int>(lists->allRows.size());
                    lists->allRows.append(page.items);
                    lists->rows.append(visible);
                    for (int i = 0; i < page.items.size(); ++i) {
                        for (const FontStyleItem& s : page.items.at(i).styles) {
                            if (!s.filePath.isEmpty())
                                lists->pathIndex.insert(pathIndexKey(s.filePath), base + i);
                        }
                    }
                    for (int i = first; i < lists->rows.size(); ++i) {
                        if (lists->rows.at(i).hydrated)
                            lists->hydratedRows.of(lists->rows).insert(i);
                    }
                }
                endInsertRows();
            }
        }
    }
    setIsFetchingMore(false);
}
