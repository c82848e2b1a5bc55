// Filter commands that change several filter values at once, and the slot
// that writes classification results into the rows.
#include "catalog/FontCatalogModel.h"

#include "catalog/filter/ClassificationBatch.h"
#include "render/SpecimenWarmupWorker.h"

#include <QReadLocker>
#include <QWriteLocker>

namespace {

// Visible rows beyond this are updated quietly: one large batch must not
// flood the views with changes of rows nobody sees.
constexpr int kAnnouncedRows = 60;

}  // namespace

// Sets the seven property filters to "any"; whether one was set.
bool FontCatalogModel::resetPropertyFilters()
{
    return viewState.resetProperties();
}

// Tells the views that the property filters and their counts changed.
void FontCatalogModel::announcePropertyFilters()
{
    emit filterClassificationChanged();
    emit filterWeightChanged();
    emit filterWidthChanged();
    emit filterXHeightChanged();
    emit filterContrastChanged();
    emit filterCaseChanged();
    emit filterMonospaceChanged();
    emit activePropertyFilterCountChanged();
    emit hasActiveFiltersChanged();
}

void FontCatalogModel::clearAllFilters()
{
    viewState.clearAll();
    if (viewState.choosePangramUnlessCustom() && viewport.worker())
        viewport.worker()->setPreviewText(viewState.previewText());
    refreshHydrationInputs();
    emit activeFilterTagsChanged();
    announceUserTagsChanged();
    emit searchQueryChanged();
    emit categoryFilterChanged();
    emit filterModeChanged();
    announcePropertyFilters();
    loadFromDatabase();
}

void FontCatalogModel::clearAllPropertyFilters()
{
    if (!resetPropertyFilters())
        return;
    refreshHydrationInputs();
    announcePropertyFilters();

    bool libraryCached = false;
    {
        auto lists = rowStore.read();
        libraryCached = !lists->cachedLibraryRows.isEmpty();
    }
    // The property filters were just reset, so an unfiltered view here has
    // no search and no category either.
    const bool nothingElse = viewState.filterMode() == 0 && libraryCached && activeFacetCount() == 0
                             && viewState.advanced().isEmpty() && viewState.isUnfiltered()
                             && viewState.activeFilterTags().isEmpty();
    // The cached library as the view shows it: grouped as loaded, or one row
    // per style when families are not grouped.
    if (nothingElse && !heldRowsNeedReload()) {
        restoreCachedLibraryRows();
        return;
    }
    refreshView();
}

void FontCatalogModel::clearFacets()
{
    if (activeFacetCount() == 0)
        return;
    viewState.clearFacets();
    emit facetFiltersChanged();
    emit hasActiveFiltersChanged();
    refreshView();
}

// Writes classification results into every held list, each row found by
// its file in the list being written.
void FontCatalogModel::applyClassificationBatch(const QList<Kernova::ClassificationItem>& items)
{
    if (items.isEmpty())
        return;
    QList<int> changedVisible;
    {
        auto lists = rowStore.write();
        if (lists->allRows.isEmpty())
            return;
        // Each list is written through its own file keys: an index found in
        // one list never addresses a row of another.
        applyClassificationItems(lists->allRows, items);
        applyClassificationItems(lists->cachedLibraryRows, items);
        applyClassificationItems(lists->cachedSystemRows, items);
        changedVisible = applyClassificationItems(lists->rows.list(), items);
    }
    int lowest = -1;
    int highest = -1;
    for (int i : changedVisible) {
        if (i >= kAnnouncedRows)
            break;
        if (lowest < 0)
            lowest = i;
        highest = i;
    }
    if (lowest >= 0)
        emit dataChanged(index(lowest), index(highest),
                         {ClassificationRole, ClassificationNameRole, CategoryRole, PropWeightRole, PropWidthRole,
                          PropXHeightRole, PropContrastRole, PropCaseRole, IsMonospaceRole});
}
