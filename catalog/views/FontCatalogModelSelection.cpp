// The grid's selection: kept by family key (by family and file for the rows
// of single styles), never by the per-load row id, so that a selection made
// in one view still names the same families after another view's load and
// never a family that merely inherited an id. `selectedIds` follows the keys
// with the ids of the rows held now; the role and the batch read it.
#include "catalog/FontCatalogModel.h"

#include "catalog/model/RowKeys.h"

#include <QReadLocker>

#include <algorithm>

namespace {

constexpr QChar kKeySeparator(0x1f);

// A row of one style, as the ungrouped views build them: its id is made from
// its file and style name.
bool isSingleStyleRow(const FontItem& row)
{
    if (row.styles.size() != 1)
        return false;
    const FontStyleItem& s = row.styles.front();
    const auto styleId = static_cast<int32_t>(qHash(s.filePath + QLatin1Char('_') + s.styleName) & 0x7fffffffu);
    return row.familyId == styleId;
}

}  // namespace

QString FontCatalogModel::selectionKeyOf(const FontItem& row)
{
    QString key = rowFamilyKey(row.family);
    if (isSingleStyleRow(row))
        key += kKeySeparator + pathIndexKey(row.filePath);
    return key;
}

QString FontCatalogModel::selectionKeyOfRow(int row) const
{
    QReadLocker lock(&rowsLock);
    if (row < 0 || row >= rows.size())
        return {};
    return selectionKeyOf(rows.at(row));
}

void FontCatalogModel::connectSelectionSignals()
{
    // Every change of the held rows gives their selected ids anew.
    connect(this, &QAbstractItemModel::modelReset, this, &FontCatalogModel::onHeldRowsChanged);
    connect(this, &QAbstractItemModel::rowsInserted, this, &FontCatalogModel::onHeldRowsChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &FontCatalogModel::onHeldRowsChanged);
    connect(this, &FontCatalogModel::initialLoadCompleted, this, [this] {
        if (selectAllAfterLoad >= 0 && currentLoadGeneration() == selectAllAfterLoad) {
            selectAllAfterLoad = -1;
            selectAll();
        }
    });
}

void FontCatalogModel::onHeldRowsChanged()
{
    if (selectedKeys.isEmpty())
        return;
    if (recomputeSelectedIds())
        emit selectedCountChanged();
    updateBatchSelectionState();
}

bool FontCatalogModel::recomputeSelectedIds()
{
    if (selectedKeys.isEmpty()) {
        selectedIds.clear();
        return false;
    }
    const qsizetype before = selectedKeys.size();
    {
        QReadLocker lock(&rowsLock);
        // The whole library on show: a family it no longer has is gone.
        if (m_filterMode == 0 && isViewUnfiltered() && !hasActiveFilters() && loadedCount >= totalAvailable) {
            QSet<QString> families;
            for (const QList<FontItem>* list : {&allRows, &googleRows})
                for (const FontItem& item : *list)
                    families.insert(rowFamilyKey(item.family));
            selectedKeys.removeIf([&families](const QString& key) {
                return !families.contains(key.section(kKeySeparator, 0, 0));
            });
        }
        selectedIds.clear();
        for (const FontItem& item : allRows)
            if (selectedKeys.contains(rowFamilyKey(item.family)))
                selectedIds.insert(item.familyId);
        for (const FontItem& item : rows)
            if (selectedKeys.contains(selectionKeyOf(item)))
                selectedIds.insert(item.familyId);
    }
    return selectedKeys.size() != before;
}

bool FontCatalogModel::isSelected(int row) const
{
    QReadLocker lock(&rowsLock);
    return row >= 0 && row < rows.size() && selectedIds.contains(rows.at(row).familyId);
}

void FontCatalogModel::repaintSelection()
{
    const int size = rowCount();
    if (size > 0)
        emit dataChanged(index(0), index(size - 1), {IsSelectedRole});
}

void FontCatalogModel::finishSelectionChange()
{
    emit selectedCountChanged();
    updateBatchSelectionState();
}

void FontCatalogModel::selectSingle(int row)
{
    const QString key = selectionKeyOfRow(row);
    selectedKeys.clear();
    selectedIds.clear();
    if (!key.isEmpty()) {
        selectedKeys.insert(key);
        selectionAnchorRow = row;
        recomputeSelectedIds();
    }
    repaintSelection();
    finishSelectionChange();
}

void FontCatalogModel::toggleSelection(int row)
{
    const QString key = selectionKeyOfRow(row);
    if (key.isEmpty())
        return;
    if (!selectedKeys.remove(key))
        selectedKeys.insert(key);
    selectionAnchorRow = row;
    recomputeSelectedIds();
    emit dataChanged(index(row), index(row), {IsSelectedRole});
    finishSelectionChange();
}

void FontCatalogModel::selectRange(int fromRow, int toRow)
{
    const int a = std::max(fromRow, 0);
    const int b = std::max(toRow, 0);
    int lo = 0;
    int hi = 0;
    {
        QReadLocker lock(&rowsLock);
        const int size = static_cast<int>(rows.size());
        if (size == 0)
            return;
        lo = std::min(std::min(a, b), size - 1);
        hi = std::min(std::max(a, b), size - 1);
        for (int i = lo; i <= hi; ++i)
            selectedKeys.insert(selectionKeyOf(rows.at(i)));
    }
    selectionAnchorRow = b;
    recomputeSelectedIds();
    emit dataChanged(index(lo), index(hi), {IsSelectedRole});
    finishSelectionChange();
}

void FontCatalogModel::selectIndices(const QVariantList& indices)
{
    {
        QReadLocker lock(&rowsLock);
        for (const QVariant& v : indices) {
            bool ok = false;
            const int i = v.toInt(&ok);
            if (ok && i >= 0 && i < rows.size())
                selectedKeys.insert(selectionKeyOf(rows.at(i)));
        }
    }
    recomputeSelectedIds();
    repaintSelection();
    finishSelectionChange();
}

void FontCatalogModel::selectAll()
{
    selectedKeys.clear();
    {
        QReadLocker lock(&rowsLock);
        selectedKeys.reserve(rows.size());
        for (const FontItem& item : rows)
            selectedKeys.insert(selectionKeyOf(item));
    }
    recomputeSelectedIds();
    repaintSelection();
    finishSelectionChange();
}

void FontCatalogModel::clearSelection()
{
    selectedKeys.clear();
    selectedIds.clear();
    repaintSelection();
    finishSelectionChange();
}

void FontCatalogModel::selectCollection(const QString& collectionId)
{
    if (collectionId.isEmpty())
        return;
    if (m_activeCollectionId != collectionId || m_filterMode != 7) {
        // The rows of the collection arrive with its load; they are selected
        // then, not the rows of the view being left.
        setActiveCollectionId(collectionId);
        selectAllAfterLoad = currentLoadGeneration();
        return;
    }
    selectAll();
}

void FontCatalogModel::selectFolder(const QString& folderPath)
{
    if (folderPath.isEmpty())
        return;
    const qint64 before = currentLoadGeneration();
    setActiveFolderPath(folderPath);
    if (currentLoadGeneration() != before)
        selectAllAfterLoad = currentLoadGeneration();
    else
        selectAll();
}

QVariantMap FontCatalogModel::selectedFontSummary() const
{
    QVariantMap map;
    map.insert(QStringLiteral("selectedCount"), static_cast<qint64>(selectedKeys.size()));
    if (selectedKeys.isEmpty()) {
        map.insert(QStringLiteral("family"), QString());
        map.insert(QStringLiteral("subfamily"), QString());
        map.insert(QStringLiteral("format"), QString());
        map.insert(QStringLiteral("styleCount"), 0);
        map.insert(QStringLiteral("isActivated"), false);
        map.insert(QStringLiteral("isFavorite"), false);
        map.insert(QStringLiteral("foundry"), QString());
        map.insert(QStringLiteral("filePath"), QString());
        map.insert(QStringLiteral("isVariable"), false);
        map.insert(QStringLiteral("isColor"), false);
        map.insert(QStringLiteral("glyphCount"), 0);
        return map;
    }
    FontItem row;
    bool found = false;
    {
        QReadLocker lock(&rowsLock);
        if (selectionAnchorRow >= 0 && selectionAnchorRow < rows.size()
            && selectedIds.contains(rows.at(selectionAnchorRow).familyId)) {
            row = rows.at(selectionAnchorRow);
            found = true;
        }
        for (int i = 0; i < rows.size() && !found; ++i) {
            if (selectedIds.contains(rows.at(i).familyId)) {
                row = rows.at(i);
                found = true;
            }
        }
    }
    if (!found)
        return map;
    map.insert(QStringLiteral("family"), row.family);
    map.insert(QStringLiteral("subfamily"), row.subfamily);
    map.insert(QStringLiteral("format"), row.format);
    map.insert(QStringLiteral("styleCount"), row.styleCount);
    map.insert(QStringLiteral("isActivated"), row.isActivated);
    map.insert(QStringLiteral("isFavorite"), row.isFavorite);
    map.insert(QStringLiteral("foundry"), row.foundry.isEmpty() ? QStringLiteral("Unknown Foundry") : row.foundry);
    map.insert(QStringLiteral("filePath"), row.filePath);
    map.insert(QStringLiteral("isVariable"), row.isVariable);
    map.insert(QStringLiteral("isColor"), row.isColor);
    map.insert(QStringLiteral("glyphCount"), row.glyphCount);
    return map;
}

void FontCatalogModel::updateBatchSelectionState()
{
    emit selectedFontTagsChanged();
    emit selectedFontSummaryChanged();
    if (selectedKeys.isEmpty()) {
        if (m_hasSelectedActive || m_areAllSelectedFavorite) {
            m_hasSelectedActive = false;
            m_areAllSelectedFavorite = false;
            emit selectionStateChanged();
        }
        return;
    }
    bool hasActive = false;
    bool allFavorite = true;
    {
        QReadLocker lock(&rowsLock);
        for (const FontItem& item : rows) {
            if (!selectedIds.contains(item.familyId))
                continue;
            hasActive = hasActive || item.isActivated;
            allFavorite = allFavorite && item.isFavorite;
            if (hasActive && !allFavorite)
                break;
        }
    }
    if (hasActive != m_hasSelectedActive || allFavorite != m_areAllSelectedFavorite) {
        m_hasSelectedActive = hasActive;
        m_areAllSelectedFavorite = allFavorite;
        emit selectionStateChanged();
    }
}
