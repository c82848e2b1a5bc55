// The grid's selection as the model shows it: the selection itself is a
// part of its own (catalog/views/CatalogSelection.h); these members read the
// shown rows for it and emit the model's signals.
#include "catalog/FontCatalogModel.h"

#include <QSet>

#include <algorithm>

QString FontCatalogModel::selectionKeyOfRow(int row) const
{
    auto lists = rowStore.read();
    if (row < 0 || row >= lists->rows.size())
        return {};
    return CatalogSelection::keyOf(lists->rows.at(row));
}

void FontCatalogModel::connectSelectionSignals()
{
    // Every change of the held rows gives their selected ids anew.
    connect(this, &QAbstractItemModel::modelReset, this, &FontCatalogModel::onHeldRowsChanged);
    connect(this, &QAbstractItemModel::rowsInserted, this, &FontCatalogModel::onHeldRowsChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &FontCatalogModel::onHeldRowsChanged);
    connect(this, &FontCatalogModel::initialLoadCompleted, this, [this] {
        if (selection.takeAwaitedLoad(currentLoadGeneration()))
            selectAll();
    });
}

void FontCatalogModel::onHeldRowsChanged()
{
    if (selection.isEmpty())
        return;
    if (recomputeSelectedIds())
        emit selectedCountChanged();
    updateBatchSelectionState();
}

// Recomputes the selected ids from the keys against the rows now held,
// dropping the keys of families the whole library no longer has;
// returns whether keys were dropped (no signal).
bool FontCatalogModel::recomputeSelectedIds()
{
    const bool wholeLibrary =
        viewState.filterMode() == 0 && isViewUnfiltered() && !hasActiveFilters() && !loads.hasMorePages();
    return selection.recompute(*rowStore.read(), wholeLibrary);
}

// The selection is kept by family (a style, when rows are styles), so it
// survives sorting, filtering and other views' loads; its ids follow
// it with the rows now held (catalog/views/CatalogSelection.h).
bool FontCatalogModel::isSelected(int row) const
{
    auto lists = rowStore.read();
    return row >= 0 && row < lists->rows.size() && selection.containsId(lists->rows.at(row).familyId);
}

QVariantList FontCatalogModel::selectedFontFiles(int limit) const
{
    QVariantList out;
    QSet<QString> taken;
    auto lists = rowStore.read();
    auto take = [&](const FontItem& row) {
        if (out.size() >= limit || !selection.containsId(row.familyId))
            return;
        const QString path = row.localPath.isEmpty() ? row.filePath : row.localPath;
        if (path.isEmpty() || taken.contains(path))
            return;
        taken.insert(path);
        out.append(QVariantMap{{QStringLiteral("filePath"), path},
                               {QStringLiteral("family"), row.family},
                               {QStringLiteral("subfamily"), row.subfamily}});
    };
    for (qsizetype i = 0; i < lists->rows.size() && out.size() < limit; ++i)
        take(lists->rows.at(i));
    for (qsizetype i = 0; i < lists->allRows.size() && out.size() < limit; ++i)
        take(lists->allRows.at(i));
    return out;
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
    selection.selectOnly(selectionKeyOfRow(row), row);
    recomputeSelectedIds();
    repaintSelection();
    finishSelectionChange();
}

void FontCatalogModel::toggleSelection(int row)
{
    const QString key = selectionKeyOfRow(row);
    if (key.isEmpty())
        return;
    selection.toggle(key, row);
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
        auto lists = rowStore.read();
        const int size = static_cast<int>(lists->rows.size());
        if (size == 0)
            return;
        lo = std::min(std::min(a, b), size - 1);
        hi = std::min(std::max(a, b), size - 1);
        selection.addRange(lists->rows, lo, hi, b);
    }
    recomputeSelectedIds();
    emit dataChanged(index(lo), index(hi), {IsSelectedRole});
    finishSelectionChange();
}

void FontCatalogModel::selectIndices(const QVariantList& indices)
{
    selection.addIndices(rowStore.read()->rows, indices);
    recomputeSelectedIds();
    repaintSelection();
    finishSelectionChange();
}

void FontCatalogModel::selectAll()
{
    selection.selectAllOf(rowStore.read()->rows);
    recomputeSelectedIds();
    repaintSelection();
    finishSelectionChange();
}

void FontCatalogModel::clearSelection()
{
    selection.clear();
    repaintSelection();
    finishSelectionChange();
}

void FontCatalogModel::selectCollection(const QString& collectionId)
{
    if (collectionId.isEmpty())
        return;
    if (viewState.activeCollectionId() != collectionId || viewState.filterMode() != 7) {
        // The rows of the collection arrive with its load; they are selected
        // then, not the rows of the view being left.
        setActiveCollectionId(collectionId);
        selection.selectAllAfterLoad(currentLoadGeneration());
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
        selection.selectAllAfterLoad(currentLoadGeneration());
    else
        selectAll();
}

QVariantMap FontCatalogModel::selectedFontSummary() const
{
    return selection.summary(rowStore.read()->rows);
}

void FontCatalogModel::updateBatchSelectionState()
{
    emit selectedFontTagsChanged();
    emit selectedFontSummaryChanged();
    if (selection.publishFlags(rowStore.read()->rows))
        emit selectionStateChanged();
}
