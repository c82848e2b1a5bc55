// The filter facet's view state as far as the catalogue model needs it: the
// stored values, their change signals, the snapshot and the SQL condition
// of the current view. Changing a value reloads the view once the first
// load has run. Filtering held rows in memory comes with the filter facet.
#include "catalog/FontCatalogModel.h"

#include "catalog/filter/RowBuilder.h"
#include "catalog/model/CatalogLoader.h"
#include "fontfile/SampleTexts.h"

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
    using Kernova::SqlCondition;
    std::vector<SqlCondition> parts;
    switch (m_filterMode) {
    case 4:
        parts.push_back(SqlCondition::contains("file_path", "adobe"));
        break;
    case 5:
        parts.push_back({"is_color = 1 OR UPPER(format) = 'SVG'", {}});
        break;
    case 6:
        parts.push_back({"is_variable = 1", {}});
        break;
    case 9:
        parts.push_back(systemFontsCondition());
        break;
    case 12:
        parts.push_back({"UPPER(format) = 'OTF'", {}});
        break;
    default:
        break;
    }
    if (filterIsVariable)
        parts.push_back({"is_variable = 1", {}});
    if (filterIsColor)
        parts.push_back({"is_color = 1", {}});
    return SqlCondition::allOf(parts);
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
    if (anyLoadApplied || m_isLoading)
        loadFromDatabase();
}

void FontCatalogModel::setFilterMode(int mode)
{
    if (!assign(m_filterMode, mode))
        return;
    if (mode != 7 && !m_activeCollectionId.isEmpty()) {
        m_activeCollectionId.clear();
        emit activeCollectionIdChanged();
    }
    if (mode != 8)
        setActiveFolderPath(QString());
    emit filterModeChanged();
    reloadIfDatabaseBacked();
}

void FontCatalogModel::setSearchQuery(const QString& query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    ++*loadGeneration;
    fetchMoreEnabled = false;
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
    if (assign(m_gridColumns, value))
        emit gridColumnsChanged();
}

void FontCatalogModel::setSortMode(int value)
{
    if (!assign(m_sortMode, value) && value != 6)
        return;
    emit sortModeChanged();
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

KERNOVA_PROPERTY_FILTER_SETTER(setFilterClassification, m_filterClassification, filterClassificationChanged)
KERNOVA_PROPERTY_FILTER_SETTER(setFilterWeight, m_filterWeight, filterWeightChanged)
KERNOVA_PROPERTY_FILTER_SETTER(setFilterWidth, m_filterWidth, filterWidthChanged)
KERNOVA_PROPERTY_FILTER_SETTER(setFilterXHeight, m_filterXHeight, filterXHeightChanged)
KERNOVA_PROPERTY_FILTER_SETTER(setFilterContrast, m_filterContrast, filterContrastChanged)
KERNOVA_PROPERTY_FILTER_SETTER(setFilterCase, m_filterCase, filterCaseChanged)
KERNOVA_PROPERTY_FILTER_SETTER(setFilterMonospace, m_filterMonospace, filterMonospaceChanged)
#undef KERNOVA_PROPERTY_FILTER_SETTER

void FontCatalogModel::setIncludeSubCollectionFonts(bool v)
{
    if (!assign(m_includeSubCollectionFonts, v))
        return;
    emit includeSubCollectionFontsChanged();
    if (m_filterMode == 7 && !m_activeCollectionId.isEmpty())
        loadFromDatabase();
}

// Shows the collection: switches to the collection view and loads it.
void FontCatalogModel::setActiveCollectionId(const QString& id)
{
    if (id == m_activeCollectionId && m_filterMode == 7)
        return;
    m_activeCollectionId = id;
    m_filterMode = 7;
    emit activeCollectionIdChanged();
    emit filterModeChanged();
    loadFromDatabase();
}

void FontCatalogModel::setActiveFolderPath(const QString& path)
{
    if (assign(m_activeFolderPath, path))
        emit activeFolderPathChanged();
}

void FontCatalogModel::setActiveFilterTags(const QStringList& tags)
{
    if (!assign(m_activeFilterTags, tags))
        return;
    emit activeFilterTagsChanged();
    emit userTagsChanged();
    reloadIfDatabaseBacked();
}

void FontCatalogModel::setIsRightBarOpen(bool open)
{
    if (assign(m_isRightBarOpen, open))
        emit isRightBarOpenChanged();
}

void FontCatalogModel::setFacetVariable(bool v)
{
    if (assign(m_facetVariable, v))
        emit facetFiltersChanged();
}

void FontCatalogModel::setFacetColor(bool v)
{
    if (assign(m_facetColor, v))
        emit facetFiltersChanged();
}

void FontCatalogModel::setFacetOpenType(bool v)
{
    if (assign(m_facetOpenType, v))
        emit facetFiltersChanged();
}

void FontCatalogModel::setFacetMonospace(bool v)
{
    if (assign(m_facetMonospace, v))
        emit facetFiltersChanged();
}

void FontCatalogModel::setRecentTimeFrame(int v)
{
    if (!assign(m_recentTimeFrame, v))
        return;
    emit recentTimeFrameChanged();
    updateCategoryCounts(true);
    if (m_filterMode == 10)
        loadFromDatabase();
}

// The custom text when one is set, else the sample of the script filter,
// else the pangram.
void FontCatalogModel::updateDefaultPreviewText()
{
    const QString id = normalizeScriptName(scriptFilter);
    if (!customPreviewText.trimmed().isEmpty())
        defaultPreviewText = customPreviewText;
    else if (!id.isEmpty())
        defaultPreviewText = QString::fromStdString(Kernova::sampleTextForScript(id.toStdString()));
    else
        defaultPreviewText = QStringLiteral("Sphinx of black quartz, judge my vow.");
    refreshHydrationInputs();
}

void FontCatalogModel::setCustomPreviewText(const QString& text)
{
    customPreviewText = text;
    updateDefaultPreviewText();
    const int n = rowCount();
    if (n > 0)
        emit dataChanged(index(0), index(n - 1), {PreviewTextRole});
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
    reloadIfDatabaseBacked();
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
    QStringList tags = m_activeFilterTags;
    if (!tags.removeOne(tagId))
        tags.append(tagId);
    setActiveFilterTags(tags);
}

QVariantMap FontCatalogModel::getSearchSuggestions(const QString&) const
{
    return {{QStringLiteral("hasMatches"), false},
            {QStringLiteral("collections"), QVariantList()},
            {QStringLiteral("tags"), QVariantList()}};
}
