// What the catalogue views ask of the model: the rows as the specimen
// provider reads them.
#include "catalog/FontCatalogModel.h"

// The specimen provider's view of the rows; any thread.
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
