#pragma once

#include "catalog/model/FontItem.h"

#include <QList>
#include <QString>

// The catalogue's numbered views (the value of `filterMode`).
enum CatalogFilterMode : int {
    LibraryView = 0,
    ActiveView = 1,
    FavoritesView = 2,
    GoogleView = 3,
    AdobeView = 4,
    ColorView = 5,
    VariableView = 6,
    CollectionView = 7,
    FolderView = 8,
    SystemView = 9,
    RecentView = 10,
    MostUsedView = 11,
    OpenTypeView = 12,
};

// The row orders (the value of `sortMode`).
enum CatalogSortMode : int {
    SortNameAscending = 0,
    SortNameDescending = 1,
    SortDateAdded = 2,
    SortFileSize = 3,
    SortMostStyles = 4,
    SortRecentlyUsed = 5,
    SortShuffle = 6,
};

// Whether a filter change in `mode` reloads the view from the database
// (true) or filters the held rows in memory. The large views (library,
// Adobe, colour, variable, folder, OpenType) filter in SQL unless a
// collection is open; the system view does until its rows are cached.
bool usesDatabaseFiltering(int mode, bool systemRowsCached, bool collectionOpen);

// How entering a view obtains its rows.
enum class ViewEntry {
    Database,       // load the view from the database
    InMemory,       // filter the held rows
    CachedLibrary,  // restore the cached whole-library rows, then filter them
};
ViewEntry viewEntryFor(int mode, bool systemRowsCached, bool libraryRowsCached);

// The property filters the filter drawer toggles by name.
enum class PropertyFilter { None, Weight, Width, XHeight, Contrast, Case, Monospace };
// "weight", "width", "xheight", "contrast", "case", "monospace" or "mono",
// trimmed and in any case.
PropertyFilter propertyFilterFromName(const QString& name);

// The quick facets by name: "variable", "color", "opentype"/"otf",
// "monospace"/"mono", trimmed and in any case.
enum class Facet { None, Variable, Color, OpenType, Monospace };
Facet facetFromName(const QString& name);

// The value a toggle leaves: -1 when `value` is the current one, else `value`.
inline int toggledFilterValue(int current, int value)
{
    return value == current ? -1 : value;
}

// The filters the in-memory pass applies to held rows.
struct InMemoryFilter {
    int mode = 0;
    QString search;
    QString category;
    int classification = -1;
    int weight = -1;
    int width = -1;
    int xHeight = -1;
    int contrast = -1;
    int caseFilter = -1;
    int monospace = -1;
    bool variable = false;  // facet or advanced flag
    bool color = false;
    bool openType = false;
    bool monospaceFacet = false;
    QString script;  // normalised id
};

// Whether a held row stays visible under `filter`.
bool passesInMemoryFilter(const FontItem& row, const InMemoryFilter& filter);

// Orders visible rows by `sortMode`; a search text orders the name sorts
// by search rank instead.
void sortVisibleRows(QList<FontItem>& rows, int sortMode, const QString& search);
