// The per-view policy of a filter change: which held list each view is shown
// from, whether Google rows join and how it is sorted, over the held lists'
// states that change the answer.
#include "catalog/filter/FilterState.h"
#include "catalog/filter/ViewPlan.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// What the held lists hold in a case: the empty ones and those with stubs.
struct Lists {
    std::set<HeldList> empty;
    std::set<HeldList> stubs;
};

// Fills ViewPlanInputs and asks planView once. The defaults give a view without filters, with a
// collection chosen and families grouped, so a case names just what it changes: the "library
// ungrouped sorts" row differs from the first row in its last argument alone. The two predicates
// refer to the caller's sets instead of copying them, so those sets must outlive the call.
ViewPlan plan(int mode, int sort, const Lists& lists, bool filters = false, bool collection = true,
              bool grouped = true)
{
    ViewPlanInputs in;
    in.filterMode = mode;
    in.sortMode = sort;
    in.groupByFamily = grouped;
    in.hasActiveFilters = filters;
    in.hasActiveCollection = collection;
    in.isEmpty = [&lists](HeldList l) { return lists.empty.count(l) > 0; };
    in.holdsStubs = [&lists](HeldList l) { return lists.stubs.count(l) > 0; };
    return planView(in);
}

// Turns the path into text so that a failed comparison prints "library" against "members", where
// googletest has no readable form for an enum class. The switch has no default branch, which lets
// a compiler warn when ViewPath gains a value that is not named here.
const char* pathName(ViewPath p)
{
    switch (p) {
    case ViewPath::Active:
        return "active";
    case ViewPath::Members:
        return "members";
    case ViewPath::Google:
        return "google";
    case ViewPath::System:
        return "system";
    case ViewPath::Library:
        return "library";
    }
    return "?";
}

TEST(ViewPlan, EachViewIsShownFromItsHeldList)
{
    const Lists full;  // every list held, no stubs
    // The braces fill empty first and stubs second. Both caches are missing here while All and
    // Google stay held, so a view that wants its cache has to fall back on the load in All.
    const Lists noCache{{HeldList::CachedLibrary, HeldList::CachedSystem}, {}};
    const Lists stubbyCache{{}, {HeldList::CachedLibrary}};
    const Lists allStubs{{}, {HeldList::CachedLibrary, HeldList::All}};
    const Lists noGoogle{{HeldList::Google}, {}};
    const Lists nothingHeld{{HeldList::All, HeldList::CachedLibrary, HeldList::CachedSystem, HeldList::Google}, {}};
    // Filled by position, and the last five values are all bool, so fields swapped here change the
    // meaning of each row without a compile error.
    struct Case {
        const char* name;
        ViewPlan got;
        ViewPath path;
        HeldList source;
        // Expected true where the source already holds the view's answer. ColorView shows both
        // sides: taken from CachedLibrary its rows must still be filtered, so false; taken from
        // All, as its own load, true.
        bool preFiltered;
        bool fullSort;
        // Expected true on the members and system paths when the order is by recent use; the
        // library path asks for its sorting through fullSort instead.
        bool limitedSort;
        bool mergeGoogle;
        bool showNothing;
    };
    // The three SystemView rows trace its fallbacks: CachedSystem when it is held, All when that
    // cache is empty, and the library path when All is empty too.
    const std::vector<Case> cases = {
        {"library A-Z keeps its load order", plan(LibraryView, SortNameAscending, full), ViewPath::Library,
         HeldList::CachedLibrary, true, false, false, true, false},
        {"library with a filter sorts", plan(LibraryView, SortNameAscending, full, true), ViewPath::Library,
         HeldList::CachedLibrary, true, true, false, true, false},
        {"library by size sorts", plan(LibraryView, SortFileSize, full), ViewPath::Library, HeldList::CachedLibrary,
         true, true, false, true, false},
        {"library ungrouped sorts", plan(LibraryView, SortNameAscending, full, false, true, false), ViewPath::Library,
         HeldList::CachedLibrary, true, true, false, true, false},
        {"colour view over the cached library filters it", plan(ColorView, SortNameAscending, full),
         ViewPath::Library, HeldList::CachedLibrary, false, true, false, true, false},
        {"colour view without the cache takes its own load", plan(ColorView, SortNameAscending, noCache),
         ViewPath::Library, HeldList::All, true, false, false, true, false},
        {"recent view never takes the library cache", plan(RecentView, SortNameAscending, full), ViewPath::Library,
         HeldList::All, false, true, false, true, false},
        {"no Google rows held, none join", plan(VariableView, SortDateAdded, noGoogle), ViewPath::Library,
         HeldList::CachedLibrary, false, true, false, false, false},
        {"active view refilters its own rows", plan(ActiveView, SortNameAscending, full), ViewPath::Active,
         HeldList::Active, false, false, false, false, false},
        {"favourites from the complete library cache", plan(FavoritesView, SortNameAscending, full),
         ViewPath::Members, HeldList::CachedLibrary, false, false, false, true, false},
        {"favourites by recent use sort the members", plan(FavoritesView, SortRecentlyUsed, full),
         ViewPath::Members, HeldList::CachedLibrary, false, false, true, true, false},
        {"collection over a cache with stubs uses its own load", plan(CollectionView, SortNameAscending, stubbyCache),
         ViewPath::Members, HeldList::All, false, false, false, true, false},
        {"members of stub rows show nothing", plan(CollectionView, SortNameAscending, allStubs), ViewPath::Members,
         HeldList::All, false, false, false, true, true},
        {"collection view without a collection is the library",
         plan(CollectionView, SortNameAscending, full, false, false), ViewPath::Library, HeldList::CachedLibrary,
         false, true, false, true, false},
        {"google view filters the catalogue", plan(GoogleView, SortNameAscending, full), ViewPath::Google,
         HeldList::Google, false, false, false, false, false},
        {"google view without the catalogue waits for it", plan(GoogleView, SortNameAscending, noGoogle),
         ViewPath::Google, HeldList::Google, false, false, false, false, true},
        {"system view from its cache", plan(SystemView, SortRecentlyUsed, full), ViewPath::System,
         HeldList::CachedSystem, false, false, true, false, false},
        {"system view without its cache takes the load", plan(SystemView, SortNameAscending, noCache),
         ViewPath::System, HeldList::All, false, false, false, false, false},
        {"system view with nothing held is the library pass", plan(SystemView, SortNameAscending, nothingHeld),
         ViewPath::Library, HeldList::All, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(pathName(c.got.path), pathName(c.path)) << c.name;
        EXPECT_EQ(c.got.source, c.source) << c.name;
        EXPECT_EQ(c.got.preFiltered, c.preFiltered) << c.name;
        EXPECT_EQ(c.got.fullSort, c.fullSort) << c.name;
        EXPECT_EQ(c.got.limitedSort, c.limitedSort) << c.name;
        EXPECT_EQ(c.got.mergeGoogle, c.mergeGoogle) << c.name;
        EXPECT_EQ(c.got.showNothing, c.showNothing) << c.name;
    }
    // Flags that the table leaves out. An empty Google list makes GoogleView ask for the
    // catalogue. FavoritesView and CollectionView both took the members path above, yet the
    // favourite mark is expected from the first alone.
    EXPECT_TRUE(plan(GoogleView, 0, noGoogle).requestGoogleCatalogue);
    EXPECT_TRUE(plan(FavoritesView, 0, full).markFavourite);
    EXPECT_FALSE(plan(CollectionView, 0, full).markFavourite);
    EXPECT_TRUE(plan(LibraryView, SortRecentlyUsed, full).annotateUsage);
}

}  // namespace
