/*
 * Routes catalogue filtering to the database or to rows already held, and does the in-memory part
 * itself. One function picks the route when a filter changes, another when a view is entered, and
 * the two can differ for the same view. On the in-memory route each row must pass a chain of
 * conditions that ends at the first failure, and the surviving list is then ordered in place.
 * Names arriving as text become enum values, with None for unknown words. No state is kept here;
 * cache and collection flags come in as arguments.
 */
#include "catalog/filter/FilterState.h"

#include "catalog/filter/RowBuilder.h"
#include "catalog/filter/RowInference.h"
#include "catalog/filter/ScriptRules.h"
#include "catalog/filter/SearchRank.h"

#include <algorithm>

bool usesDatabaseFiltering(int mode, bool systemRowsCached, bool collectionOpen)
{
    // Tested before the collection flag, so an uncached system view goes to the database even
    // while a collection is open.
    if (mode == SystemView && !systemRowsCached)
        return true;
    // The shift below is undefined for a negative or too large count, so unknown modes leave here.
    if (mode < 0 || mode > 12)
        return false;
    // Bit n of the mask stands for mode n: 0x1171 has bits 0, 4, 5, 6, 8 and 12 set. Mode 5 gives
    // 0x1171 >> 5 = 0x8B, which is odd, so it filters in SQL; mode 7 gives 0x22, which is even, so
    // it filters in memory. A new view needs its bit set here to filter in SQL.
    return ((0x1171 >> mode) & 1) != 0 && !collectionOpen;
}

ViewEntry viewEntryFor(int mode, bool systemRowsCached, bool libraryRowsCached)
{
    if (mode == SystemView)
        return systemRowsCached ? ViewEntry::InMemory : ViewEntry::Database;
    if (mode == LibraryView && libraryRowsCached)
        return ViewEntry::CachedLibrary;
    // The range 4 to 12 also spans the system view, which has already returned above. What remains
    // for memory is the active view, the Google view and unknown modes.
    if (mode == LibraryView || mode == FavoritesView || (mode >= AdobeView && mode <= OpenTypeView))
        return ViewEntry::Database;
    return ViewEntry::InMemory;
}

PropertyFilter propertyFilterFromName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("weight"))
        return PropertyFilter::Weight;
    if (n == QLatin1String("width"))
        return PropertyFilter::Width;
    if (n == QLatin1String("xheight"))
        return PropertyFilter::XHeight;
    if (n == QLatin1String("contrast"))
        return PropertyFilter::Contrast;
    if (n == QLatin1String("case"))
        return PropertyFilter::Case;
    if (n == QLatin1String("monospace") || n == QLatin1String("mono"))
        return PropertyFilter::Monospace;
    return PropertyFilter::None;
}

Facet facetFromName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("variable"))
        return Facet::Variable;
    if (n == QLatin1String("color"))
        return Facet::Color;
    if (n == QLatin1String("opentype") || n == QLatin1String("otf"))
        return Facet::OpenType;
    if (n == QLatin1String("monospace") || n == QLatin1String("mono"))
        return Facet::Monospace;
    return Facet::None;
}

namespace {

// Class 5 also accepts rows that only carry the monospace flag, so a row of class 1 with the flag
// matches both 1 and 5.
bool matchesClass(int classification, bool monospace, int wanted)
{
    return wanted == 5 ? (classification == 5 || monospace) : classification == wanted;
}

// Some style (or, for a row without styles, the row) has the class.
template <typename Get>
bool anyClass(const FontItem& row, int wanted, Get get)
{
    if (row.styles.isEmpty())
        return get(row) == wanted;
    return std::any_of(row.styles.begin(), row.styles.end(), [&](const FontStyleItem& s) { return get(s) == wanted; });
}

// Returns 0 to 8 for a category, -1 for no restriction and -2 for an unknown word. Callers must
// keep the two negative results apart, since one passes every row and the other none.
int categoryCode(const QString& category)
{
    const QString t = category.trimmed().toLower();
    if (t.isEmpty() || t == QLatin1String("all"))
        return -1;
    for (int c = 0; c <= 8; ++c) {
        if (t == classificationName(c).toLower())
            return c;
    }
    // Short names that are accepted besides the full ones tried in the loop.
    if (t == QLatin1String("sans"))
        return 1;
    if (t == QLatin1String("slab"))
        return 2;
    if (t == QLatin1String("dingbats"))
        return 8;
    return -2;  // a word that names no category keeps nothing
}

}  // namespace

// All conditions are joined by AND, and negative numbers or empty texts switch their condition
// off. Modes without a case below add no condition of their own, so for those views the held rows
// must already be the right ones.
bool passesInMemoryFilter(const FontItem& row, const InMemoryFilter& f)
{
    switch (f.mode) {
    case ActiveView:
        if (!row.isActivated)
            return false;
        break;
    case GoogleView:
        if (!row.isGoogle)
            return false;
        break;
    case AdobeView:
        if (!isAdobeFontPath(row.filePath))
            return false;
        break;
    case ColorView:
        if (!row.isColor)
            return false;
        break;
    case VariableView:
        if (!row.isVariable)
            return false;
        break;
    case SystemView:
        if (!row.isSystem)
            return false;
        break;
    case OpenTypeView:
        if (row.format != QLatin1String("OTF"))
            return false;
        break;
    default:
        break;
    }
    // A rank of 16 or more counts as no match.
    if (!f.search.trimmed().isEmpty() && searchRank(row, f.search) >= 16)
        return false;
    // 255 becomes -1, which equals no wanted class; such a row can still pass for class 5 through
    // its monospace flag.
    const int classification = row.classification == 255 ? -1 : row.classification;
    if (f.classification >= 0 && !matchesClass(classification, row.isMonospace, f.classification))
        return false;
    const int category = categoryCode(f.category);
    if (category == -2 || (category >= 0 && !matchesClass(classification, row.isMonospace, category)))
        return false;
    // This table and the next are read with the same index, so both must list the properties in
    // the same order.
    const std::pair<int, uint8_t FontStyleItem::*> styleClasses[] = {
        {f.weight, &FontStyleItem::propWeight},   {f.width, &FontStyleItem::propWidth},
        {f.xHeight, &FontStyleItem::propXHeight}, {f.contrast, &FontStyleItem::propContrast},
        {f.caseFilter, &FontStyleItem::propCase},
    };
    const std::pair<int, uint8_t FontItem::*> rowClasses[] = {
        {f.weight, &FontItem::propWeight},   {f.width, &FontItem::propWidth}, {f.xHeight, &FontItem::propXHeight},
        {f.contrast, &FontItem::propContrast}, {f.caseFilter, &FontItem::propCase},
    };
    for (size_t i = 0; i < std::size(styleClasses); ++i) {
        const int wanted = styleClasses[i].first;
        if (wanted < 0)
            continue;
        const auto styleField = styleClasses[i].second;
        const auto rowField = rowClasses[i].second;
        // One matching style keeps the whole row, and each property is tested separately: weight
        // may be met by one style and width by another. The row's own field counts only when it
        // has no styles.
        const bool found = row.styles.isEmpty()
                               ? row.*rowField == wanted
                               : std::any_of(row.styles.begin(), row.styles.end(),
                                             [&](const FontStyleItem& s) { return s.*styleField == wanted; });
        if (!found)
            return false;
    }
    if (f.monospace >= 0) {
        // 1 asks for monospaced and any other value from 0 up for proportional. A row with styles
        // of both kinds passes either way.
        const bool wanted = f.monospace == 1;
        const bool found = row.styles.isEmpty() ? row.isMonospace == wanted
                                                : std::any_of(row.styles.begin(), row.styles.end(),
                                                              [&](const FontStyleItem& s) { return s.isMonospace == wanted; });
        if (!found)
            return false;
    }
    // Unlike the filter above, the monospace facet looks at the row's flag and class, not at its
    // styles.
    if ((f.variable && !row.isVariable) || (f.color && !row.isColor) || (f.openType && !row.isOpenType)
        || (f.monospaceFacet && !(row.isMonospace || classification == 5)))
        return false;
    return f.script.isEmpty() || matchesScriptFilter(row, f.script);
}

// Reorders the list in place; an unknown mode leaves the order as it was.
void sortVisibleRows(QList<FontItem>& rows, int sortMode, const QString& search)
{
    const QString q = search.trimmed();
    switch (sortMode) {
    // Only this order gives way to the search rank; the others ignore the search text.
    case SortNameAscending:
        if (q.isEmpty())
            sortItemsByName(rows);
        else
            sortItemsBySearchRank(rows, q);
        break;
    case SortNameDescending:
        sortItemsByNameDescendingGrouped(rows);
        break;
    case SortDateAdded:
    case SortRecentlyUsed:
        sortItemsByDateAdded(rows);
        break;
    case SortFileSize:
        sortItemsByFileSize(rows);
        break;
    case SortMostStyles:
        sortItemsByStyleCount(rows);
        break;
    case SortShuffle:
        shuffleItems(rows);
        break;
    default:
        break;
    }
}
