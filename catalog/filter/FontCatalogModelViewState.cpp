// The filter facet's view state as far as the catalogue model needs it: the
// stored values, their change signals, the snapshot and the SQL condition
// of the current view. Changing a value reloads the view once the first
// load has run. Filtering held rows in memory comes with the filter facet.
#include "catalog/FontCatalogModel.h"
#include "platform/ProgramSettings.h"

#include "catalog/filter/CatalogLoader.h"
#include "catalog/filter/FilterClause.h"
#include "catalog/filter/FilterState.h"
#include "catalog/filter/FolderAvailability.h"
#include "catalog/filter/RowBuilder.h"
#include "fontfile/SampleTexts.h"
#include "library/organisation/CollectionStore.h"
#include "render/SpecimenWarmupWorker.h"

#include <QReadLocker>
#include <QSettings>
#include <QWriteLocker>

#include <algorithm>

// Returned by value: the Active view's build copies it into its pool task, which then filters by
// the state at its start even when the user changes a filter meanwhile.
CatalogFilterSnapshot FontCatalogModel::getActiveFilterSnapshot() const
{
    return viewState.snapshot();
}

// Joins what the view state knows with two things it does not hold: the watched folders from the
// organisation store and the mount points, both asked for on each call.
Kernova::SqlCondition FontCatalogModel::getActiveFilterWhereClause() const
{
    FilterClauseInputs in = viewState.clauseInputs(m_googleFontsEnabled);
    for (const std::string& folder : organisationStore().getWatchedFolders())
        in.watchedFolders.append(QString::fromStdString(folder));
    return buildFilterCondition(in, currentMountPoints());
}

// heldRowsNeedReload and applyFilter both ask this. A filter counted here stops stub rows from
// being shown by the fast path, so what counts as active also decides when the view is reloaded.
bool FontCatalogModel::hasActiveFilters() const
{
    return viewState.hasActiveFilters();
}

int FontCatalogModel::activePropertyFilterCount() const
{
    return viewState.activePropertyFilterCount();
}

int FontCatalogModel::activeFacetCount() const
{
    return viewState.activeFacetCount();
}

// The common end of most filter setters. It also serves views filtered in memory: refreshView
// chooses between a load and a pass over the held rows. The hydration inputs are renewed first, so
// rows shown by the refresh meet the new state.
void FontCatalogModel::reloadIfDatabaseBacked()
{
    refreshHydrationInputs();
    emit hasActiveFiltersChanged();
    refreshView();
}

void FontCatalogModel::setFilterMode(int mode)
{
    if (!viewState.setFilterMode(mode))
        return;
    // The collection and the folder belong to their own views. Both are cleared before
    // filterModeChanged, so its slots do not see the new mode with a collection left from the old
    // one.
    if (mode != CollectionView && !viewState.activeCollectionId().isEmpty()) {
        viewState.setActiveCollectionId({});
        emit activeCollectionIdChanged();
    }
    if (mode != FolderView)
        setActiveFolderPath(QString());
    emit filterModeChanged();
    refreshHydrationInputs();
    emit hasActiveFiltersChanged();
    bool libraryCached = false;
    {
        // The block ends the read access here, because the branches below open the same store for
        // writing.
        auto lists = rowStore.read();
        libraryCached = !lists->cachedLibraryRows.isEmpty();
    }
    switch (viewEntryFor(mode, cachedSystemRowCount() > 0, libraryCached)) {
    case ViewEntry::Database:
        // Before the first load the new mode is only stored; that load reads it when it runs.
        if (loads.anyLoadApplied() || progress.loading())
            loadFromDatabase();
        break;
    case ViewEntry::CachedLibrary:
        // The held rows may be another view's, so the cached library is put back before filtering.
        // The lists share storage, so the assignment copies no rows.
        resetShownRows([&] {
            {
                auto lists = rowStore.write();
                lists->allRows = lists->cachedLibraryRows;
            }
            // applyFilter opens the row store itself, so the write access above must have ended by
            // now.
            applyFilter();
        });
        break;
    case ViewEntry::InMemory:
        if (mode == GoogleView) {
            // The held Google catalogue, read from its document (never the
            // database); asked for when none is held yet.
            const QList<FontItem> shown = googleViewRows();
            if (!shown.isEmpty()) {
                // Only allRows is replaced by the Google rows. cachedLibraryRows stays untouched,
                // which lets the library view return later without the database.
                resetShownRows([&] {
                    {
                        auto lists = rowStore.write();
                        lists->allRows = shown;
                    }
                    applyFilter();
                });
                break;
            }
        }
        // Also reached by the Google view when no rows are held: the plan made in applyFilter can
        // then request the catalogue.
        resetShownRows([this] { applyFilter(); });
        break;
    }
}

void FontCatalogModel::setSearchQuery(const QString& query)
{
    if (!viewState.setSearchQuery(query))
        return;
    // The load state moves on before the signal and the reload, so a slot of searchQueryChanged
    // already finds fetching more switched off.
    loads.advanceGeneration();
    loads.setFetchMoreEnabled(false);
    emit searchQueryChanged();
    reloadIfDatabaseBacked();
}

void FontCatalogModel::setCategoryFilter(const QString& value)
{
    if (viewState.setCategoryFilter(value)) {
        emit categoryFilterChanged();
        reloadIfDatabaseBacked();
    }
}

void FontCatalogModel::setGridColumns(int value)
{
    if (viewState.setGridColumns(value))
        emit gridColumnsChanged();
}

void FontCatalogModel::setSortMode(int value)
{
    // Choosing the shuffle while it is already the order still passes, so each request runs the
    // refresh again.
    if (!viewState.setSortMode(value) && value != SortShuffle)
        return;
    emit sortModeChanged();
    // "Recently Used" orders by the usage records, read first.
    if (value == SortRecentlyUsed)
        loadUsageThen([](FontCatalogModel& m) {
            // The usage records usually arrive later through the event queue. If another order was
            // chosen meanwhile, its own call has refreshed the view and this one must do nothing.
            if (m.viewState.sortMode() == SortRecentlyUsed)
                m.reloadIfDatabaseBacked();
        });
    else
        reloadIfDatabaseBacked();
}

void FontCatalogModel::setGroupByFamily(bool value)
{
    if (!viewState.setGroupByFamily(value))
        return;
    // The signal follows the refresh here, so when the rows are filtered in memory its slots
    // already find them regrouped.
    reloadIfDatabaseBacked();
    emit groupByFamilyChanged();
}

void FontCatalogModel::setNativeScriptPreviewEnabled(bool enabled)
{
    if (viewState.setNativeScriptPreviewEnabled(enabled)) {
        Kernova::Platform::ProgramSettings()
            .setValue(QStringLiteral("General/ShowAuthenticScriptPreviews"), enabled);
        // The rows themselves stay the same, so the hydration inputs are renewed without a reload.
        refreshHydrationInputs();
        emit nativeScriptPreviewEnabledChanged();
    }
}

// Generates the setters that differ only in property and signal. The classification setter is
// written out below because it can also restore the cached library. hasActiveFiltersChanged is not
// missing: reloadIfDatabaseBacked emits it.
#define KERNOVA_PROPERTY_FILTER_SETTER(name, property, signal)                                                       \
    void FontCatalogModel::name(int v)                                                                               \
    {                                                                                                                \
        if (!viewState.setProperty(CatalogViewState::Property::property, v))                                         \
            return;                                                                                                  \
        emit signal();                                                                                               \
        emit activePropertyFilterCountChanged();                                                                     \
        reloadIfDatabaseBacked();                                                                                    \
    }

KERNOVA_PROPERTY_FILTER_SETTER(setFilterWeight, Weight, filterWeightChanged)
KERNOVA_PROPERTY_FILTER_SETTER(setFilterWidth, Width, filterWidthChanged)
KERNOVA_PROPERTY_FILTER_SETTER(setFilterXHeight, XHeight, filterXHeightChanged)
KERNOVA_PROPERTY_FILTER_SETTER(setFilterContrast, Contrast, filterContrastChanged)
KERNOVA_PROPERTY_FILTER_SETTER(setFilterCase, Case, filterCaseChanged)
KERNOVA_PROPERTY_FILTER_SETTER(setFilterMonospace, Monospace, filterMonospaceChanged)
#undef KERNOVA_PROPERTY_FILTER_SETTER

void FontCatalogModel::setFilterClassification(int v)
{
    // A negative value means no classification is chosen, which is what the shortcut below tests
    // for.
    if (!viewState.setProperty(CatalogViewState::Property::Classification, v))
        return;
    emit filterClassificationChanged();
    emit activePropertyFilterCountChanged();
    refreshHydrationInputs();
    emit hasActiveFiltersChanged();
    // Clearing the last filter of the library view restores the cached
    // library as it was, without the database.
    if (v < 0 && viewState.filterMode() == LibraryView && !hasActiveFilters() && !heldRowsNeedReload()) {
        bool cached = false;
        {
            auto lists = rowStore.read();
            cached = !lists->cachedLibraryRows.isEmpty();
        }
        // An empty cache must not be restored: it would replace allRows and leave the view without
        // rows, so that case goes on to refreshView.
        if (cached) {
            restoreCachedLibraryRows();
            return;
        }
    }
    refreshView();
}

void FontCatalogModel::setIncludeSubCollectionFonts(bool v)
{
    if (!viewState.setIncludeSubCollectionFonts(v))
        return;
    emit includeSubCollectionFontsChanged();
    // Only an open collection is affected; in other views the value is stored and used when a
    // collection is loaded next.
    if (viewState.filterMode() == CollectionView && !viewState.activeCollectionId().isEmpty())
        loadFromDatabase();
}

// Shows the collection: switches to the collection view and loads it. An
// empty id only clears the collection; it shows no view of its own.
void FontCatalogModel::setActiveCollectionId(const QString& id)
{
    if (id.isEmpty()) {
        // The filter mode is left alone and nothing is loaded, so a caller that wants another view
        // must also set the mode.
        if (viewState.setActiveCollectionId(id))
            emit activeCollectionIdChanged();
        return;
    }
    if (!viewState.showCollection(id))
        return;
    // Both signals wait until showCollection has stored its changes, so a slot of either one sees
    // the id and the mode together.
    emit activeCollectionIdChanged();
    emit filterModeChanged();
    loadFromDatabase();
}

// clearFilterTags and toggleFilterTag both end here, so this one change test guards the signals
// and the refresh for all three.
void FontCatalogModel::setActiveFilterTags(const QStringList& tags)
{
    if (!viewState.setActiveFilterTags(tags))
        return;
    emit activeFilterTagsChanged();
    announceUserTagsChanged();
    reloadIfDatabaseBacked();
}

void FontCatalogModel::setIsRightBarOpen(bool open)
{
    if (viewState.setRightBarOpen(open))
        emit isRightBarOpenChanged();
}

// toggleFacet writes the view state itself instead of calling the four facet setters, so a step
// added to them is needed there too.
void FontCatalogModel::setFacetVariable(bool v)
{
    if (!viewState.setFacetVariable(v))
        return;
    emit facetFiltersChanged();
    reloadIfDatabaseBacked();
}

void FontCatalogModel::setFacetColor(bool v)
{
    if (!viewState.setFacetColor(v))
        return;
    emit facetFiltersChanged();
    reloadIfDatabaseBacked();
}

void FontCatalogModel::setFacetOpenType(bool v)
{
    if (!viewState.setFacetOpenType(v))
        return;
    emit facetFiltersChanged();
    reloadIfDatabaseBacked();
}

void FontCatalogModel::setFacetMonospace(bool v)
{
    if (!viewState.setFacetMonospace(v))
        return;
    emit facetFiltersChanged();
    reloadIfDatabaseBacked();
}

void FontCatalogModel::setRecentTimeFrame(int v)
{
    if (!sidebarCounts.setRecentTimeFrame(v))
        return;
    emit recentTimeFrameChanged();
    // The sidebar counts depend on the time frame in every view, while the rows are loaded again
    // only in the mode tested below.
    updateCategoryCounts(true);
    if (viewState.filterMode() == 10)
        loadFromDatabase();
}

// The custom text when one is set, else the sample of the script filter,
// else the pangram; the warm-up worker renders with the same text.
void FontCatalogModel::updateDefaultPreviewText()
{
    // The worker may not exist, hence the test. The hydration inputs are renewed even when the
    // choice reports no change.
    if (viewState.choosePreviewText() && viewport.worker())
        viewport.worker()->setPreviewText(viewState.previewText());
    refreshHydrationInputs();
}

void FontCatalogModel::setCustomPreviewText(const QString& text)
{
    if (!viewState.setCustomPreviewText(text))
        return;
    updateDefaultPreviewText();
    const int n = rowCount();
    // The rows stay and only their preview text differs, so a change of one role is announced
    // instead of a reset. With no rows, index(n - 1) would be index(-1), which is no valid row.
    if (n > 0)
        emit dataChanged(index(0), index(n - 1), {PreviewTextRole});
    if (viewport.worker())
        viewport.worker()->setPreviewText(viewState.previewText());
}

// Replaces all advanced values in one step and has no test for a change, so the signals and the
// refresh run on every call.
void FontCatalogModel::applyAdvancedFilters(const QString& designer, const QString& foundry, const QString& script,
                                            int glyphs, const QString& license, bool isVariable, bool isColor,
                                            bool isOtf, bool isTtf)
{
    // The values are matched by position. Swapping two of the texts or two of the flags would
    // still compile, so keep this order in step with the structure.
    viewState.setAdvanced({designer, foundry, script, glyphs, license, isVariable, isColor, isOtf, isTtf});
    // The script filter can change the preview text, so the text is settled before the view is
    // refreshed.
    updateDefaultPreviewText();
    emit hasActiveFiltersChanged();
    emit activePropertyFilterCountChanged();
    refreshView();
    // Every card draws its specimen again with the preview text now in force.
    const int n = rowCount();
    // The count is read after refreshView, since filtering in memory may have changed the number
    // of rows.
    if (n > 0)
        emit dataChanged(index(0), index(n - 1), {PreviewTextRole});
}

void FontCatalogModel::resetAdvancedFilters()
{
    applyAdvancedFilters(QString(), QString(), QString(), 0, QString(), false, false, false, false);
}

void FontCatalogModel::clearFilterTags()
{
    setActiveFilterTags({});
}

void FontCatalogModel::toggleFilterTag(const QString& tagId)
{
    if (tagId.isEmpty())
        return;
    // The toggled list is handed over as a whole, so adding and removing a tag take the same path.
    setActiveFilterTags(viewState.tagsToggling(tagId));
}

