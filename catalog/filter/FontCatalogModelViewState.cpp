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

namespace {

template <typename T>
bool assign(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

}  // namespace

CatalogFilterSnapshot FontCatalogModel::getActiveFilterSnapshot() const
{
    CatalogFilterSnapshot f;
    f.classification = m_filterClassification;
    f.weight = m_filterWeight;
    f.width = m_filterWidth;
    f.xHeight = m_filterXHeight;
    f.contrast = m_filterContrast;
    f.caseFilter = m_filterCase;
    f.monospace = m_filterMonospace;
    f.isVariable = filterIsVariable;
    f.isColor = filterIsColor;
    f.isOtf = filterIsOtf;
    f.isTtf = filterIsTtf;
    f.minGlyphs = minGlyphs;
    f.script = scriptFilter;
    f.nativeScriptPreview = m_nativeScriptPreviewEnabled;
    return f;
}

Kernova::SqlCondition FontCatalogModel::getActiveFilterWhereClause() const
{
    FilterClauseInputs in;
    in.filterMode = m_filterMode;
    in.googleFontsEnabled = m_googleFontsEnabled;
    in.activeFolderPath = m_activeFolderPath;
    in.classification = m_filterClassification;
    in.categoryFilter = m_categoryFilter;
    in.weight = m_filterWeight;
    in.width = m_filterWidth;
    in.xHeight = m_filterXHeight;
    in.contrast = m_filterContrast;
    in.caseFilter = m_filterCase;
    in.monospace = m_filterMonospace;
    in.designer = designerFilter;
    in.foundry = foundryFilter;
    in.license = licenseFilter;
    in.script = scriptFilter;
    in.minGlyphs = minGlyphs;
    in.isVariable = filterIsVariable;
    in.isColor = filterIsColor;
    in.isOtf = filterIsOtf;
    in.isTtf = filterIsTtf;
    in.facetVariable = m_facetVariable;
    in.facetColor = m_facetColor;
    in.facetOpenType = m_facetOpenType;
    in.facetMonospace = m_facetMonospace;
    in.tags = m_activeFilterTags;
    {
        for (const std::string& folder : organisationStore().getWatchedFolders())
            in.watchedFolders.append(QString::fromStdString(folder));
    }
    return buildFilterCondition(in, currentMountPoints());
}

bool FontCatalogModel::hasActiveFilters() const
{
    return !m_searchQuery.isEmpty() || !m_activeFilterTags.isEmpty() || activeFacetCount() > 0
           || !(m_categoryFilter.isEmpty() || m_categoryFilter == QLatin1String("All")) || m_filterMode != 0
           || activePropertyFilterCount() > 0 || !designerFilter.isEmpty() || !foundryFilter.isEmpty()
           || !scriptFilter.isEmpty() || !licenseFilter.isEmpty() || minGlyphs >= 1 || filterIsVariable
           || filterIsColor || filterIsOtf || filterIsTtf;
}

int FontCatalogModel::activePropertyFilterCount() const
{
    int n = 0;
    for (int v : {m_filterClassification, m_filterWeight, m_filterWidth, m_filterXHeight, m_filterContrast,
                  m_filterCase, m_filterMonospace})
        n += v >= 0 ? 1 : 0;
    for (const QString* text : {&designerFilter, &foundryFilter, &scriptFilter, &licenseFilter})
        n += text->trimmed().isEmpty() ? 0 : 1;
    n += minGlyphs >= 1 ? 1 : 0;
    n += int(filterIsVariable) + int(filterIsColor);
    n += filterIsOtf || filterIsTtf ? 1 : 0;  // the two formats count once
    return n;
}

int FontCatalogModel::activeFacetCount() const
{
    return int(m_facetVariable) + int(m_facetColor) + int(m_facetOpenType) + int(m_facetMonospace);
}

void FontCatalogModel::reloadIfDatabaseBacked()
{
    refreshHydrationInputs();
    emit hasActiveFiltersChanged();
    refreshView();
}

void FontCatalogModel::setFilterMode(int mode)
{
    if (!assign(m_filterMode, mode))
        return;
    if (mode != CollectionView && !m_activeCollectionId.isEmpty()) {
        m_activeCollectionId.clear();
        emit activeCollectionIdChanged();
    }
    if (mode != FolderView)
        setActiveFolderPath(QString());
    emit filterModeChanged();
    refreshHydrationInputs();
    emit hasActiveFiltersChanged();
    bool libraryCached = false;
    {
        auto lists = rowStore.read();
        libraryCached = !lists->cachedLibraryRows.isEmpty();
    }
    switch (viewEntryFor(mode, cachedSystemRowCount() > 0, libraryCached)) {
    case ViewEntry::Database:
        if (loads.anyLoadApplied() || progress.loading())
            loadFromDatabase();
        break;
    case ViewEntry::CachedLibrary:
        resetShownRows([&] {
            {
                auto lists = rowStore.write();
                lists->allRows = lists->cachedLibraryRows;
            }
            applyFilter();
        });
        break;
    case ViewEntry::InMemory:
        if (mode == GoogleView) {
            // The held Google catalogue, read from its document (never the
            // database); asked for when none is held yet.
            const QList<FontItem> shown = googleViewRows();
            if (!shown.isEmpty()) {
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
        resetShownRows([this] { applyFilter(); });
        break;
    }
}

void FontCatalogModel::setSearchQuery(const QString& query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    loads.advanceGeneration();
    loads.setFetchMoreEnabled(false);
    emit searchQueryChanged();
    reloadIfDatabaseBacked();
}

void FontCatalogModel::setCategoryFilter(const QString& value)
{
    if (assign(m_categoryFilter, value)) {
        emit categoryFilterChanged();
        reloadIfDatabaseBacked();
    }
}

void FontCatalogModel::setGridColumns(int value)
{
    if (assign(m_gridColumns, std::clamp(value, 1, 6)))
        emit gridColumnsChanged();
}

void FontCatalogModel::setSortMode(int value)
{
    if (!assign(m_sortMode, value) && value != SortShuffle)
        return;
    emit sortModeChanged();
    // "Recently Used" orders by the usage records, read first.
    if (value == SortRecentlyUsed)
        loadUsageThen([](FontCatalogModel& m) {
            if (m.m_sortMode == SortRecentlyUsed)
                m.reloadIfDatabaseBacked();
        });
    else
        reloadIfDatabaseBacked();
}

void FontCatalogModel::setGroupByFamily(bool value)
{
    if (!assign(m_groupByFamily, value))
        return;
    reloadIfDatabaseBacked();
    emit groupByFamilyChanged();
}

void FontCatalogModel::setNativeScriptPreviewEnabled(bool enabled)
{
    if (assign(m_nativeScriptPreviewEnabled, enabled)) {
        Kernova::Platform::ProgramSettings()
            .setValue(QStringLiteral("General/ShowAuthenticScriptPreviews"), enabled);
        refreshHydrationInputs();
        emit nativeScriptPreviewEnabledChanged();
    }
}

#define KERNOVA_PROPERTY_FILTER_SETTER(name, member, signal)                                                         \
    void FontCatalogModel::name(int v)                                                                               \
    {                                                                                                                \
        if (!assign(member, v))                                                                                      \
            return;                                                                                                  \
        emit signal();                                                                                               \
        emit activePropertyFilterCountChanged();                                                                     \
        reloadIfDatabaseBacked();                                                                                    \
    }

KERNOVA_PROPERTY_FILTER_SETTER(setFilterWeight, m_filterWeight, filterWeightChanged)
KERNOVA_PROPERTY_FILTER_SETTER(setFilterWidth, m_filterWidth, filterWidthChanged)
KERNOVA_PROPERTY_FILTER_SETTER(setFilterXHeight, m_filterXHeight, filterXHeightChanged)
KERNOVA_PROPERTY_FILTER_SETTER(setFilterContrast, m_filterContrast, filterContrastChanged)
KERNOVA_PROPERTY_FILTER_SETTER(setFilterCase, m_filterCase, filterCaseChanged)
KERNOVA_PROPERTY_FILTER_SETTER(setFilterMonospace, m_filterMonospace, filterMonospaceChanged)
#undef KERNOVA_PROPERTY_FILTER_SETTER

void FontCatalogModel::setFilterClassification(int v)
{
    if (!assign(m_filterClassification, v))
        return;
    emit filterClassificationChanged();
    emit activePropertyFilterCountChanged();
    refreshHydrationInputs();
    emit hasActiveFiltersChanged();
    // Clearing the last filter of the library view restores the cached
    // library as it was, without the database.
    if (v < 0 && m_filterMode == LibraryView && !hasActiveFilters() && !heldRowsNeedReload()) {
        bool cached = false;
        {
            auto lists = rowStore.read();
            cached = !lists->cachedLibraryRows.isEmpty();
        }
        if (cached) {
            restoreCachedLibraryRows();
            return;
        }
    }
    refreshView();
}

void FontCatalogModel::setIncludeSubCollectionFonts(bool v)
{
    if (!assign(m_includeSubCollectionFonts, v))
        return;
    emit includeSubCollectionFontsChanged();
    if (m_filterMode == CollectionView && !m_activeCollectionId.isEmpty())
        loadFromDatabase();
}

// Shows the collection: switches to the collection view and loads it. An
// empty id only clears the collection; it shows no view of its own.
void FontCatalogModel::setActiveCollectionId(const QString& id)
{
    if (id.isEmpty()) {
        if (assign(m_activeCollectionId, id))
            emit activeCollectionIdChanged();
        return;
    }
    if (id == m_activeCollectionId && m_filterMode == CollectionView)
        return;
    m_activeCollectionId = id;
    m_filterMode = CollectionView;
    emit activeCollectionIdChanged();
    emit filterModeChanged();
    loadFromDatabase();
}

void FontCatalogModel::setActiveFilterTags(const QStringList& tags)
{
    if (!assign(m_activeFilterTags, tags))
        return;
    emit activeFilterTagsChanged();
    announceUserTagsChanged();
    reloadIfDatabaseBacked();
}

void FontCatalogModel::setIsRightBarOpen(bool open)
{
    if (assign(m_isRightBarOpen, open))
        emit isRightBarOpenChanged();
}

void FontCatalogModel::setFacetVariable(bool v)
{
    if (!assign(m_facetVariable, v))
        return;
    emit facetFiltersChanged();
    reloadIfDatabaseBacked();
}

void FontCatalogModel::setFacetColor(bool v)
{
    if (!assign(m_facetColor, v))
        return;
    emit facetFiltersChanged();
    reloadIfDatabaseBacked();
}

void FontCatalogModel::setFacetOpenType(bool v)
{
    if (!assign(m_facetOpenType, v))
        return;
    emit facetFiltersChanged();
    reloadIfDatabaseBacked();
}

void FontCatalogModel::setFacetMonospace(bool v)
{
    if (!assign(m_facetMonospace, v))
        return;
    emit facetFiltersChanged();
    reloadIfDatabaseBacked();
}

void FontCatalogModel::setRecentTimeFrame(int v)
{
    if (!sidebarCounts.setRecentTimeFrame(v))
        return;
    emit recentTimeFrameChanged();
    updateCategoryCounts(true);
    if (m_filterMode == 10)
        loadFromDatabase();
}

// The custom text when one is set, else the sample of the script filter,
// else the pangram; the warm-up worker renders with the same text.
void FontCatalogModel::updateDefaultPreviewText()
{
    const QString id = normalizeScriptName(scriptFilter);
    if (!customPreviewText.trimmed().isEmpty()) {
        defaultPreviewText = customPreviewText;
    } else {
        QString sample;
        if (!id.isEmpty())
            sample = QString::fromStdString(Kernova::sampleTextForScript(id.toStdString()));
        defaultPreviewText = sample.isEmpty() ? QString::fromUtf8(Kernova::kDefaultSampleText) : sample;
        if (viewport.worker())
            viewport.worker()->setPreviewText(defaultPreviewText);
    }
    refreshHydrationInputs();
}

void FontCatalogModel::setCustomPreviewText(const QString& text)
{
    // The pangram itself, or nothing, means no custom text.
    const QString trimmed = text.trimmed();
    const QString custom =
        trimmed == QString::fromUtf8(Kernova::kDefaultSampleText) ? QString() : trimmed;
    if (custom == customPreviewText)
        return;
    customPreviewText = custom;
    updateDefaultPreviewText();
    const int n = rowCount();
    if (n > 0)
        emit dataChanged(index(0), index(n - 1), {PreviewTextRole});
    if (viewport.worker())
        viewport.worker()->setPreviewText(defaultPreviewText);
}

void FontCatalogModel::applyAdvancedFilters(const QString& designer, const QString& foundry, const QString& script,
                                            int glyphs, const QString& license, bool isVariable, bool isColor,
                                            bool isOtf, bool isTtf)
{
    designerFilter = designer;
    foundryFilter = foundry;
    scriptFilter = script;
    minGlyphs = glyphs;
    licenseFilter = license;
    filterIsVariable = isVariable;
    filterIsColor = isColor;
    filterIsOtf = isOtf;
    filterIsTtf = isTtf;
    updateDefaultPreviewText();
    emit hasActiveFiltersChanged();
    emit activePropertyFilterCountChanged();
    refreshView();
    // Every card draws its specimen again with the preview text now in force.
    const int n = rowCount();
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
    QStringList tags = m_activeFilterTags;
    if (tags.removeAll(tagId) == 0)
        tags.append(tagId);
    setActiveFilterTags(tags);
}

