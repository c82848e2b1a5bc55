#pragma once

#include <functional>

// Which held list a view of the catalogue is shown from and what the
// in-memory pass does to it: the per-view policy of a filter change, as a
// plain function of the view state and of what the held lists hold.

// The lists the model holds rows in.
enum class HeldList {
    All,            // the rows of the last load
    CachedLibrary,  // the whole library as its view shows it
    CachedSystem,   // the system fonts as their view shows them
    Google,         // the Google Fonts catalogue
    Active,         // the Active view's own rows
};

enum class ViewPath {
    Active,   // the Active view's own rows, refiltered
    Members,  // favourites or a collection's members chosen from held rows
    Google,   // the Google catalogue filtered
    System,   // the held system rows filtered
    Library,  // the whole-library pass (every other view)
};

struct ViewPlanInputs {
    int filterMode = 0;
    int sortMode = 0;
    bool groupByFamily = true;
    bool hasActiveFilters = false;
    bool hasActiveCollection = false;
    bool googleEnabled = true;
    // How many rows a held list has, and whether it holds stub rows (asked
    // only where the plan depends on it).
    std::function<bool(HeldList)> isEmpty;
    std::function<bool(HeldList)> holdsStubs;
};

struct ViewPlan {
    ViewPath path = ViewPath::Library;
    HeldList source = HeldList::All;
    // Nothing is shown (the source cannot answer the view yet).
    bool showNothing = false;
    // The Google catalogue is to be loaded first (the Google view without it).
    bool requestGoogleCatalogue = false;
    // Google rows join the view (flag rows of the library pass, or members).
    bool mergeGoogle = false;
    // Library pass: the source already is the view's rows before filtering.
    bool preFiltered = false;
    // Library pass: the full sort runs (otherwise the load order stays).
    bool fullSort = false;
    // The limited sort runs (members and system fonts by recent use).
    bool limitedSort = false;
    // Usage figures are written into the rows before sorting.
    bool annotateUsage = false;
    // Members: the favourite flag is set on every row shown.
    bool markFavourite = false;
};

ViewPlan planView(const ViewPlanInputs& in);
