/*
 * Chooses, for a view state, which held list to show and which passes to run over it, without
 * touching any row. planView settles the views that have a source of their own and hands the
 * others to libraryPlan, as it does a collection view with no collection and a system view with no
 * rows to read. Both functions start from a default ViewPlan, so a flag that a branch does not set
 * keeps its default.
 */
#include "catalog/filter/ViewPlan.h"

#include "catalog/filter/FilterState.h"

namespace {

ViewPlan libraryPlan(const ViewPlanInputs& in)
{
    ViewPlan plan;
    plan.path = ViewPath::Library;
    const int mode = in.filterMode;
    const bool usageView = mode == RecentView || mode == MostUsedView;
    // The two usage views read the last load even while the library cache is filled, so their
    // source is always All.
    const bool libraryCached = !in.isEmpty(HeldList::CachedLibrary) && !usageView;
    plan.source = libraryCached ? HeldList::CachedLibrary : HeldList::All;
    const bool viewSource = mode == AdobeView || mode == ColorView || mode == VariableView || mode == FolderView
                            || mode == SystemView || mode == OpenTypeView;
    // With an empty cache, ColorView takes All as already narrowed to its rows; with a filled one,
    // the pass has to pick them out itself.
    plan.preFiltered = mode == LibraryView || (viewSource && !libraryCached);
    plan.mergeGoogle = in.googleEnabled && !in.isEmpty(HeldList::Google);
    // One active filter, flat rows or another sort order is enough to force the full sort.
    const bool keepLoadOrder =
        plan.preFiltered && !in.hasActiveFilters && in.groupByFamily && in.sortMode == SortNameAscending;
    plan.fullSort = !keepLoadOrder;
    plan.annotateUsage = plan.fullSort && in.sortMode == SortRecentlyUsed;
    return plan;
}

}  // namespace

ViewPlan planView(const ViewPlanInputs& in)
{
    const bool byRecentUse = in.sortMode == SortRecentlyUsed;
    ViewPlan plan;
    switch (in.filterMode) {
    case ActiveView:
        plan.path = ViewPath::Active;
        plan.source = HeldList::Active;
        return plan;
    case FavoritesView:
    case CollectionView: {
        if (in.filterMode == CollectionView && !in.hasActiveCollection)
            return libraryPlan(in);
        plan.path = ViewPath::Members;
        plan.markFavourite = in.filterMode == FavoritesView;
        // The whole-library rows when they are complete; otherwise the
        // view's own load (its rows are the members, read in full).
        const bool cachedComplete =
            !in.isEmpty(HeldList::CachedLibrary) && !in.holdsStubs(HeldList::CachedLibrary);
        plan.source = cachedComplete ? HeldList::CachedLibrary : HeldList::All;
        plan.showNothing = in.holdsStubs(plan.source);
        plan.mergeGoogle = in.googleEnabled && !in.isEmpty(HeldList::Google);
        plan.limitedSort = byRecentUse;
        plan.annotateUsage = byRecentUse;
        return plan;
    }
    case GoogleView:
        plan.path = ViewPath::Google;
        plan.source = HeldList::Google;
        plan.requestGoogleCatalogue = in.isEmpty(HeldList::Google);
        plan.showNothing = plan.requestGoogleCatalogue;
        return plan;
    case SystemView: {
        plan.source = in.isEmpty(HeldList::CachedSystem) ? HeldList::All : HeldList::CachedSystem;
        // Neither list has rows for this view, so the library pass decides instead, with path
        // Library.
        if (in.isEmpty(plan.source))
            return libraryPlan(in);
        plan.path = ViewPath::System;
        plan.limitedSort = byRecentUse;
        plan.annotateUsage = byRecentUse;
        return plan;
    }
    default:
        return libraryPlan(in);
    }
}
