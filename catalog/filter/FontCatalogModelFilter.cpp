// The filter facet's members of the catalogue model: toggles, the shuffle,
// the reload-or-refilter rule and the in-memory pass over the held rows.
#include "catalog/FontCatalogModel.h"

#include "catalog/filter/FilterState.h"
#include "catalog/filter/RowBuilder.h"
#include "catalog/filter/ScriptRules.h"
#include "catalog/filter/SearchRank.h"
#include "catalog/model/RowKeys.h"

#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <random>

bool FontCatalogModel::isStyleQuery(const QString& text)
{
    return ::isStyleQuery(text);
}

bool FontCatalogModel::usesDatabaseFiltering() const
{
    return ::usesDatabaseFiltering(m_filterMode, cachedSystemRowCount() > 0, !m_activeCollectionId.isEmpty());
}

void FontCatalogModel::refreshView()
{
    if (usesDatabaseFiltering()) {
        // Before the first load there is nothing to refresh; the first load
        // reads the state as it is then.
        if (anyLoadApplied || m_isLoading)
            loadFromDatabase();
        return;
    }
    beginResetModel();
    applyFilter();
    endResetModel();
}

void FontCatalogModel::applyFilter()
{
    InMemoryFilter f;
    f.mode = m_filterMode;
    f.search = m_searchQuery;
    f.category = m_categoryFilter;
    f.classification = m_filterClassification;
    f.weight = m_filterWeight;
    f.width = m_filterWidth;
    f.xHeight = m_filterXHeight;
    f.contrast = m_filterContrast;
    f.caseFilter = m_filterCase;
    f.monospace = m_filterMonospace;
    f.variable = m_facetVariable || filterIsVariable;
    f.color = m_facetColor || filterIsColor;
    f.openType = m_facetOpenType || filterIsOtf;
    f.monospaceFacet = m_facetMonospace;
    f.script = normalizeScriptName(scriptFilter);
    const CatalogFilterSnapshot snapshot = getActiveFilterSnapshot();
    const QString search = m_searchQuery.trimmed();
    const bool perStyle = !m_groupByFamily || isStyleQuery(search);

    QWriteLocker lock(&rowsLock);
    QList<FontItem> source = m_filterMode == SystemView && !cachedSystemRows.isEmpty() ? cachedSystemRows : allRows;
    if (m_filterMode == GoogleView && !googleRows.isEmpty()) {
        QSet<QString> held;
        for (const FontItem& row : std::as_const(source))
            held.insert(row.family.toLower());
        for (const FontItem& row : std::as_const(googleRows)) {
            if (!held.contains(row.family.toLower()))
                source.append(row);
        }
    }
    QList<FontItem> visible;
    visible.reserve(source.size());
    for (const FontItem& row : std::as_const(source)) {
        if (passesInMemoryFilter(row, f))
            visible.append(row);
    }
    if (perStyle)
        visible = flattenFamilyRows(visible, snapshot);
    sortVisibleRows(visible, m_sortMode, search);
    rows = std::move(visible);
    hydratedRows.clear();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).hydrated)
            hydratedRows.insert(i);
    }
    QMutexLocker pending(&hydrationMutex);
    pendingHydrationRows.clear();
}

void FontCatalogModel::toggleFacet(const QString& facetName)
{
    switch (facetFromName(facetName)) {
    case Facet::Variable:
        m_facetVariable = !m_facetVariable;
        break;
    case Facet::Color:
        m_facetColor = !m_facetColor;
        break;
    case Facet::OpenType:
        m_facetOpenType = !m_facetOpenType;
        break;
    case Facet::Monospace:
        m_facetMonospace = !m_facetMonospace;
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
        setFilterWeight(toggledFilterValue(m_filterWeight, value));
        break;
    case PropertyFilter::Width:
        setFilterWidth(toggledFilterValue(m_filterWidth, value));
        break;
    case PropertyFilter::XHeight:
        setFilterXHeight(toggledFilterValue(m_filterXHeight, value));
        break;
    case PropertyFilter::Contrast:
        setFilterContrast(toggledFilterValue(m_filterContrast, value));
        break;
    case PropertyFilter::Case:
        setFilterCase(toggledFilterValue(m_filterCase, value));
        break;
    case PropertyFilter::Monospace:
        setFilterMonospace(toggledFilterValue(m_filterMonospace, value));
        break;
    case PropertyFilter::None:
        break;
    }
}

void FontCatalogModel::toggleClassificationFilter(int catId)
{
    setFilterClassification(toggledFilterValue(m_filterClassification, catId));
}

void FontCatalogModel::shuffle()
{
    {
        QReadLocker lock(&rowsLock);
        if (rows.size() < 2)
            return;
    }
    beginResetModel();
    {
        QWriteLocker lock(&rowsLock);
        std::random_device device;
        std::mt19937 engine(device());
        std::shuffle(rows.begin(), rows.end(), engine);
        hydratedRows.clear();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).hydrated)
                hydratedRows.insert(i);
        }
    }
    endResetModel();
}
