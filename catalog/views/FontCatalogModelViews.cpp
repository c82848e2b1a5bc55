// What the catalogue views ask of the model: the rows as the specimen
// provider reads them, file checks and the selection of the grid.
#include "catalog/FontCatalogModel.h"

#include "platform/Logger.h"

#include <QFileInfo>
#include <QReadLocker>
#include <QUrl>

#include <algorithm>

bool FontCatalogModel::specimenRowSnapshot(int row, Kernova::SpecimenFontRow& out) const
{
    FontItem item;
    if (!getFontRowSnapshot(row, item))
        return false;
    Kernova::SpecimenFontRow copy;
    copy.family = item.family;
    copy.style = item.subfamily;
    copy.filePath = item.filePath;
    copy.localPath = item.localPath;
    copy.remoteUrl = item.remoteUrl;
    copy.isVariable = item.isVariable;
    copy.isColor = item.isColor;
    copy.isGoogle = item.isGoogle;
    copy.isDownloaded = item.isDownloaded;
    if (!item.casing.isEmpty())
        copy.casing = item.casing;
    copy.fileSize = item.fileSize;
    copy.lastWriteTime = item.lastWriteTime;
    copy.styles.reserve(item.styles.size());
    for (const FontStyleItem& style : item.styles) {
        copy.styles.append({style.styleName, style.filePath, style.localPath});
        if (copy.axisValues.isEmpty() && style.filePath == item.filePath)
            copy.axisValues = style.axisValues;
    }
    out = std::move(copy);
    return true;
}

QVariantList FontCatalogModel::specimenGlyphs(int, const QString&, const QString&)
{
    // The per-category glyph lists come with the glyph explorer; until then
    // a glyph sheet has nothing to draw.
    return {};
}

bool FontCatalogModel::fileExists(const QString& path) const
{
    if (path.isEmpty())
        return false;
    const QUrl url(path);
    const QString local = url.isLocalFile() ? url.toLocalFile() : path;
    if (local.startsWith(QLatin1String("http://")) || local.startsWith(QLatin1String("https://")))
        return false;
    const QFileInfo info(local);
    return info.exists() && info.isFile();
}

int FontCatalogModel::familyIdOfRow(int row) const
{
    QReadLocker lock(&rowsLock);
    if (row < 0 || row >= rows.size())
        return -1;
    return rows.at(row).familyId;
}

bool FontCatalogModel::isSelected(int row) const
{
    const int id = familyIdOfRow(row);
    return id >= 0 && selectedIds.contains(id);
}

void FontCatalogModel::selectSingle(int row)
{
    const int id = familyIdOfRow(row);
    selectedIds.clear();
    if (id >= 0)
        selectedIds.insert(id);
    selectionChanged();
}

void FontCatalogModel::toggleSelection(int row)
{
    const int id = familyIdOfRow(row);
    if (id < 0)
        return;
    if (!selectedIds.remove(id))
        selectedIds.insert(id);
    selectionChanged();
}

void FontCatalogModel::selectRange(int from, int to)
{
    {
        QReadLocker lock(&rowsLock);
        const int size = static_cast<int>(rows.size());
        if (size == 0)
            return;
        if (from < 0)
            from = to;
        int first = std::clamp(std::min(from, to), 0, size - 1);
        int last = std::clamp(std::max(from, to), 0, size - 1);
        if (std::max(from, to) < 0 || std::min(from, to) >= size)
            return;
        selectedIds.clear();
        for (int i = first; i <= last; ++i)
            selectedIds.insert(rows.at(i).familyId);
    }
    selectionChanged();
}

void FontCatalogModel::selectAll()
{
    {
        QReadLocker lock(&rowsLock);
        selectedIds.clear();
        for (const FontItem& row : rows)
            selectedIds.insert(row.familyId);
    }
    selectionChanged();
}

void FontCatalogModel::clearSelection()
{
    if (selectedIds.isEmpty())
        return;
    selectedIds.clear();
    selectionChanged();
}

void FontCatalogModel::selectionChanged()
{
    const int size = rowCount();
    if (size > 0)
        emit dataChanged(index(0), index(size - 1), {IsSelectedRole});
    emit selectedCountChanged();
    emit selectionStateChanged();
}
