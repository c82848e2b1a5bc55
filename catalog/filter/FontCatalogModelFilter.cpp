// The filter facet's members of the catalogue model: toggles, the shuffle,
// the reload-or-refilter rule and the in-memory pass over the held rows with
// its view dispatch.
#include "catalog/FontCatalogModel.h"

#include <QRegularExpression>

#include "catalog/filter/CatalogLoader.h"
#include "catalog/filter/FilterState.h"
#include "catalog/filter/RowBuilder.h"
#include "catalog/filter/RowFilter.h"
#include "catalog/filter/ScriptRules.h"
#include "catalog/filter/SearchRank.h"
#include "catalog/filter/SortOrders.h"
#include "catalog/filter/ViewPlan.h"
#include "catalog/model/RowKeys.h"
#include "catalog/organisation/ListedFontRecords.h"
#include "db/FontDatabase.h"
#include "library/WindowsFontProtection.h"
#include "library/organisation/CollectionStore.h"
#include "platform/SystemFontDirectories.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPointer>
#include <QRegularExpression>
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <random>
#include <unordered_set>
#include <utility>

namespace {

// From this many rows, a list no longer shown is freed on the pool.
constexpr qsizetype kReleaseOnPoolRows = 4096;

bool holdsStubs(const QList<FontItem>& rows)
{
    return std::any_of(rows.cbegin(), rows.cend(), [](const FontItem& r) { return !r.hydrated; });
}

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// A path as stored and under its key, for membership tests.
void addMember(QSet<QString>& set, const QString& path)
{
    if (path.isEmpty())
        return;
    set.insert(path);
    set.insert(rowPathKey(path));
}

}  // namespace

bool FontCatalogModel::usesDatabaseFiltering() const
{
    return ::usesDatabaseFiltering(viewState.filterMode(), cachedSystemRowCount() > 0,
                                   !viewState.activeCollectionId().isEmpty());
}

// True when the held rows cannot answer the current view in memory
// (stub rows where rows must be examined), so the view is reloaded.
bool FontCatalogModel::heldRowsNeedReload() const
{
    auto lists = rowStore.read();
    switch (viewState.filterMode()) {
    case FavoritesView:
    case CollectionView:
        if (viewState.filterMode() == CollectionView && viewState.activeCollectionId().isEmpty())
            break;
        // Favourites and members are found by their files, and some of
        // them may be in no held list at all (a stub row has no files; a
        // member the database lacks is in no library row). The view's own
        // load finds every member on the pool, parsing files the database
        // lacks there; its lists are short.
        return true;
    case ActiveView:
    case GoogleView:
        return false;
    case RecentView:
    case MostUsedView:
        // Their rows are the usage records' families, which only their own
        // load knows; the whole-library rows are not the view's rows.
        return true;
    case SystemView:
        if (!lists->cachedSystemRows.isEmpty())
            return holdsStubs(lists->cachedSystemRows);
        break;
    default:
        break;
    }
    // The general path examines every row unless the view is the plain
    // library; a stub would fail every test and its family would vanish.
    const QList<FontItem>& source = lists->cachedLibraryRows.isEmpty() ? lists->allRows : lists->cachedLibraryRows;
    // Stubs carry their family name, so only the plain library in a name
    // order can be shown from them.
    const bool nameOrder = viewState.sortMode() == SortNameAscending || viewState.sortMode() == SortNameDescending;
    const bool fastPath = viewState.filterMode() == LibraryView && !hasActiveFilters() && nameOrder;
    return !fastPath && holdsStubs(source);
}

// After a filter change: reload from the database or filter in memory.
void FontCatalogModel::refreshView()
{
    if (usesDatabaseFiltering() || heldRowsNeedReload()) {
        // Before the first load there is nothing to refresh; the first load
        // reads the state as it is then.
        if (loads.anyLoadApplied() || progress.loading())
            loadFromDatabase();
        return;
    }
    resetShownRows([this] { applyFilter(); });
}

// The model's filter state as the in-memory filter takes it.
RowFilterInputs FontCatalogModel::filterInputs() const
{
    RowFilterInputs in;
    in.filterMode = viewState.filterMode();
    in.sortMode = viewState.sortMode();
    in.groupByFamily = viewState.groupByFamily();
    in.searchText = viewState.searchQuery();
    in.categoryText = viewState.categoryFilter();
    in.activeFolderPath = viewState.activeFolderPath();
    in.snapshot = getActiveFilterSnapshot();
    in.designer = viewState.advanced().designer;
    in.foundry = viewState.advanced().foundry;
    in.license = viewState.advanced().license;
    in.script = viewState.advanced().script;
    in.facetVariable = viewState.facetVariable();
    in.facetColor = viewState.facetColor();
    in.facetOpenType = viewState.facetOpenType();
    in.facetMonospace = viewState.facetMonospace();
    in.activeFilterTags = viewState.activeFilterTags();
    in.tagPathKeys = organisation.fileTags().keysByTag();
    const QString search = viewState.searchQuery().trimmed();
    if (!search.isEmpty()) {
        if (!organisation.fileTags().isEmpty() && services.database) {
            QHash<QString, QString> names;
            for (const Kernova::TagRecord& tag : services.database->getAllTags())
                names.insert(qs(tag.id), qs(tag.name));
            in.tagNamesByPath = organisation.fileTags().namesByKey(names);
        }
        // Collections whose name holds a word of the search: the search
        // finds their fonts by that word.
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QStringList words = search.split(blanks, Qt::SkipEmptyParts);
        for (const CollectionRecord& c : organisationStore().getCollections()) {
            const QString name = qs(c.name);
            if (!std::any_of(words.cbegin(), words.cend(),
                             [&](const QString& w) { return name.contains(w, Qt::CaseInsensitive); }))
                continue;
            RowFilterInputs::NamedPaths named{name, {}};
            for (const std::string& path : c.fonts)
                addMember(named.paths, qs(path));
            in.collections.append(std::move(named));
        }
    }
    in.isSystemFontPath = [](const QString& path) {
        return !path.isEmpty() && Kernova::Platform::isOsManagedFontPath(path.toStdString());
    };
    in.isProtectedFont = [protection = services.protection](const QString& family, const QString& path) {
        return protection && protection->isProtected(family.toStdString(), path.toStdString());
    };
    return in;
}

// Under the write lock: the visible rows and the caches that follow them.
void FontCatalogModel::setVisibleRowsLocked(HeldRows& lists, ShownRows visible)
{
    // A large list of rows no longer shown is destroyed on the pool: freeing
    // a hundred thousand rows takes the GUI thread several milliseconds.
    ShownRows previous = std::exchange(lists.rows, std::move(visible));
    if (previous.size() >= kReleaseOnPoolRows && previous.isDetached() && services.runTask)
        services.runTask([released = std::move(previous)]() mutable {
            released = ShownRows();
            releaseFoldedNamesOfUnheldLists();
            releaseFoldedTextsOfUnheldLists();
        });
    lists.hydratedRows.follow();
    hydration.forgetPending();
}

// Rebuilds the visible rows from the held rows (the caller runs it inside
// resetShownRows).
void FontCatalogModel::applyFilter()
{
    const RowFilterInputs in = filterInputs();
    QList<FontItem> held;
    QList<FontItem> cachedLibrary;
    QList<FontItem> cachedSystem;
    QList<FontItem> google;
    QList<FontItem> active;
    {
        // Copies share their storage: nothing is copied row by row here.
        auto lists = rowStore.read();
        held = lists->allRows;
        active = lists->activeRows;
        cachedLibrary = lists->cachedLibraryRows;
        cachedSystem = lists->cachedSystemRows;
        google = lists->googleRows;
    }
    const auto listOf = [&](HeldList list) -> const QList<FontItem>& {
        switch (list) {
        case HeldList::CachedLibrary:
            return cachedLibrary;
        case HeldList::CachedSystem:
            return cachedSystem;
        case HeldList::Google:
            return google;
        case HeldList::Active:
            return active;
        case HeldList::All:
            break;
        }
        return held;
    };
    ViewPlanInputs planInputs;
    planInputs.filterMode = viewState.filterMode();
    planInputs.sortMode = viewState.sortMode();
    planInputs.groupByFamily = viewState.groupByFamily();
    planInputs.hasActiveFilters = hasActiveFilters();
    planInputs.hasActiveCollection = !viewState.activeCollectionId().isEmpty();
    planInputs.googleEnabled = m_googleFontsEnabled;
    planInputs.isEmpty = [&](HeldList list) { return listOf(list).isEmpty(); };
    planInputs.holdsStubs = [&](HeldList list) { return holdsStubs(listOf(list)); };
    const ViewPlan plan = planView(planInputs);
    const QList<FontItem>& source = listOf(plan.source);
    const QList<FontItem> noRows;
    const QList<FontItem>& googleJoined = plan.mergeGoogle ? google : noRows;

    ShownRows visible;
    switch (plan.path) {
    case ViewPath::Active: {
        std::vector<std::string> paths = services.activeFontPaths ? services.activeFontPaths()
                                                                  : std::vector<std::string>();
        std::sort(paths.begin(), paths.end());
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
        const QString key = activeViewCacheKey(static_cast<int>(paths.size()), loads.libraryRevision());
        if (!viewCaches.activeRowsAre(key))
            startActiveViewBuild(key, paths);
        // Until the build arrives the view shows nothing rather than rows of
        // another active set.
        if (viewCaches.activeRowsAre(key))
            visible = refilterCachedViewRows(active, in, false);
        // Only active fonts, and never a row without a family.
        visible.keepIf([](const FontItem& row) { return row.isActivated && !row.family.trimmed().isEmpty(); });
        break;
    }
    case ViewPath::Members: {
        QSet<QString> members;
        if (plan.markFavourite) {
            for (const std::string& p : organisationStore().getFavorites())
                addMember(members, qs(p));
        } else {
            for (const QString& p : collectionViewPaths(viewState.activeCollectionId()))
                addMember(members, p);
        }
        QList<FontItem> selected;
        if (!plan.showNothing)
            selected = selectMemberRows(source, googleJoined, members, plan.markFavourite, in);
        if (plan.markFavourite) {
            for (FontItem& row : selected) {
                row.isFavorite = true;
                for (FontStyleItem& s : row.styles)
                    s.isFavorite = true;
            }
        }
        visible = std::move(selected);
        break;
    }
    case ViewPath::Google:
        if (plan.requestGoogleCatalogue)
            QMetaObject::invokeMethod(this, &FontCatalogModel::loadGoogleFontsCatalog, Qt::QueuedConnection);
        else
            visible = filterGoogleViewRows(source, in);
        visible.keepIf([](const FontItem& row) { return !row.family.trimmed().isEmpty(); });
        break;
    case ViewPath::System:
        visible = filterSystemViewRows(source, in);
        break;
    case ViewPath::Library:
        visible = filterLibraryShown(source, plan.preFiltered, in, planInputs.hasActiveFilters);
        if (plan.mergeGoogle)
            appendGoogleFlagRows(visible, google, in);
        applyTagFilter(visible, in.activeFilterTags, in.tagPathKeys);
        break;
    }
    if (plan.annotateUsage)
        annotateUsage(visible);
    if (plan.fullSort)
        sortRowsFull(visible, viewState.sortMode(), viewState.searchQuery(), viewState.filterMode());
    else if (plan.limitedSort)
        sortRowsLimited(visible, viewState.sortMode());

    auto lists = rowStore.write();
    setVisibleRowsLocked(*lists, std::move(visible));
}

// Rebuilds the Active view's rows on the pool (parsing files the
// database lacks there) and filters again when they arrive.
void FontCatalogModel::startActiveViewBuild(const QString& key, const std::vector<std::string>& paths)
{
    if (!services.database || !services.runTask || !viewCaches.beginActiveBuild(key))
        return;
    const QPointer<FontCatalogModel> self(this);
    const CatalogServices s = services;
    const PathSet favourites = favoritePathSet(services);
    const CatalogFilterSnapshot snapshot = getActiveFilterSnapshot();
    const QString previewText = viewState.previewText();
    const bool customText = viewState.hasCustomPreviewText();
    const int classification = viewState.classificationFilter();
    services.runTask([self, s, paths, favourites, snapshot, previewText, customText, classification, key] {
        const auto storeLater = [s](const Kernova::FontInfo& info) {
            Kernova::FontDatabase* db = s.database;
            s.runTask([db, info] { storeUnlistedFont(*db, info); });
        };
        std::vector<Kernova::DbFontRecord> records =
            recordsForListedPaths(*s.database, paths, [] { return false; }, storeLater);
        // Fonts of the operating system are never listed as activated by us.
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [protection = s.protection](const Kernova::DbFontRecord& r) {
                                         return r.isProtected || Kernova::Platform::isOsManagedFontPath(r.filePath)
                                                || (protection && protection->isProtected(r.familyName, r.filePath));
                                     }),
                      records.end());
        PathSet active(paths.begin(), paths.end());
        QList<FontItem> built = groupRecordsIntoRows(records, active, favourites, previewText, 1, nullptr,
                                                     classification, customText, snapshot);
        for (FontItem& row : built) {
            if (!row.filePath.contains(QLatin1String("googlefontscache"), Qt::CaseInsensitive))
                continue;
            row.isGoogle = true;
            if (row.foundry.isEmpty() || row.foundry == QLatin1String("Unknown"))
                row.foundry = QStringLiteral("Google Fonts");
            for (FontStyleItem& st : row.styles) {
                if (st.filePath.contains(QLatin1String("googlefontscache"), Qt::CaseInsensitive))
                    st.isGoogle = true;
            }
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, built = std::move(built), key]() mutable {
                if (!self || !self->viewCaches.finishActiveBuild(key))
                    return;
                self->rowStore.write()->activeRows = std::move(built);
                if (self->viewState.filterMode() == ActiveView)
                    self->refreshView();
            },
            Qt::QueuedConnection);
    });
}

void FontCatalogModel::annotateUsage(QList<FontItem>& list) const
{
    if (viewCaches.usage().isEmpty())
        return;
    detachRows(list);
    for (FontItem& row : list) {
        const auto hit = viewCaches.usage().constFind(row.family.trimmed().toLower());
        if (hit == viewCaches.usage().cend())
            continue;
        row.lastUsedTime = hit->first;
        row.useCount = hit->second;
    }
}

void FontCatalogModel::annotateUsage(ShownRows& shown) const
{
    if (viewCaches.usage().isEmpty())
        return;
    // Only the rows with a use are changed, each copied once; the others
    // stay places in the list they came from.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const FontItem& row = shown.at(i);
        const auto hit = viewCaches.usage().constFind(row.family.trimmed().toLower());
        if (hit == viewCaches.usage().cend() || (row.lastUsedTime == hit->first && row.useCount == hit->second))
            continue;
        FontItem& own = shown.own(i);
        own.lastUsedTime = hit->first;
        own.useCount = hit->second;
    }
}

// Last use and use count of the families, for the "Recently Used" order.
void FontCatalogModel::loadUsageThen(std::function<void(FontCatalogModel&)> then)
{
    if (!services.database || !services.runTask) {
        then(*this);
        return;
    }
    const QPointer<FontCatalogModel> self(this);
    Kernova::FontDatabase* db = services.database;
    services.runTask([self, db, then = std::move(then)] {
        ViewCaches::Usage usage;
        for (const Kernova::FontUsageRecord& u : db->getMostUsedRecords(1 << 20))
            usage.insert(QString::fromStdString(u.fontKey), {u.lastUsedTime, u.useCount});
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, usage = std::move(usage), then]() mutable {
                if (!self)
                    return;
                self->viewCaches.setUsage(std::move(usage));
                then(*self);
            },
            Qt::QueuedConnection);
    });
}

// The whole-library cache as the view shows it, without the database.
void FontCatalogModel::restoreCachedLibraryRows()
{
    resetShownRows([&] {
        {
            auto lists = rowStore.write();
            lists->allRows = lists->cachedLibraryRows;
        }
        applyFilter();  // the library's fast path: grouped as loaded, or one row per style
    });
}

void FontCatalogModel::toggleFacet(const QString& facetName)
{
    switch (facetFromName(facetName)) {
    case Facet::Variable:
        viewState.setFacetVariable(!viewState.facetVariable());
        break;
    case Facet::Color:
        viewState.setFacetColor(!viewState.facetColor());
        break;
    case Facet::OpenType:
        viewState.setFacetOpenType(!viewState.facetOpenType());
        break;
    case Facet::Monospace:
        viewState.setFacetMonospace(!viewState.facetMonospace());
        break;
    case Facet::None:
        return;
    }
    emit facetFiltersChanged();
    reloadIfDatabaseBacked();
}

void FontCatalogModel::togglePropertyFilter(const QString& propName, int value)
{
    switch (propertyFilterFromName(propName)) {
    case PropertyFilter::Weight:
        setFilterWeight(toggledFilterValue(viewState.property(CatalogViewState::Property::Weight), value));
        break;
    case PropertyFilter::Width:
        setFilterWidth(toggledFilterValue(viewState.property(CatalogViewState::Property::Width), value));
        break;
    case PropertyFilter::XHeight:
        setFilterXHeight(toggledFilterValue(viewState.property(CatalogViewState::Property::XHeight), value));
        break;
    case PropertyFilter::Contrast:
        setFilterContrast(toggledFilterValue(viewState.property(CatalogViewState::Property::Contrast), value));
        break;
    case PropertyFilter::Case:
        setFilterCase(toggledFilterValue(viewState.property(CatalogViewState::Property::Case), value));
        break;
    case PropertyFilter::Monospace:
        setFilterMonospace(toggledFilterValue(viewState.property(CatalogViewState::Property::Monospace), value));
        break;
    case PropertyFilter::None:
        break;
    }
}

void FontCatalogModel::toggleClassificationFilter(int catId)
{
    setFilterClassification(toggledFilterValue(viewState.classificationFilter(), catId));
}

void FontCatalogModel::shuffle()
{
    {
        auto lists = rowStore.read();
        if (lists->rows.size() < 2)
            return;
    }
    resetShownRows([this] {
        auto lists = rowStore.write();
        ShownRows shuffled = lists->rows;
        sortRowsLimited(shuffled, SortShuffle);
        setVisibleRowsLocked(*lists, std::move(shuffled));
    });
}
