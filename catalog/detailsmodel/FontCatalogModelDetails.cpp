// The catalogue's lookups and the readers of the details views: the
// model's side of them. The readers live in RowDetails.
#include "catalog/FontCatalogModel.h"
#include "catalog/details/ApplicationFonts.h"
#include "catalog/details/GlyphTableCache.h"
#include "catalog/details/NamedGlyphLists.h"
#include "catalog/detailsmodel/RowDetails.h"
#include "render/FontColorImageProvider.h"

#include <QPointer>
#include <QThread>

// Row of the family (exact, else a substring; visible rows before held
// ones, which join the view at its end), or -1. Any thread: a worker
// gets shown rows only (a held family joins the view on the GUI thread
// later) and never waits for the GUI thread.
int FontCatalogModel::findFontByFamily(const QString& family)
{
    const QString wanted = family.trimmed();
    if (wanted.isEmpty())
        return -1;
    FamilyMatch match;
    {
        auto lists = rowStore.read();
        match = matchFamily(*lists, wanted);
    }
    // Rows join the view only on the GUI thread, where views see the
    // insertion. A worker is never made to wait for it: it gets a shown row
    // at once, and a family only held joins the view on the GUI thread
    // (found by the next look-up) while the worker gets -1.
    if (QThread::currentThread() != thread()) {
        if (match.visible >= 0)
            return match.visible;
        if (match.heldExact < 0 && match.visibleSub >= 0)
            return match.visibleSub;
        if (match.heldExact >= 0 || match.heldSub >= 0) {
            const QPointer<FontCatalogModel> self(this);
            QMetaObject::invokeMethod(
                this,
                [self, wanted] {
                    if (self)
                        self->findFontByFamily(wanted);
                },
                Qt::QueuedConnection);
        }
        return -1;
    }
    if (match.visible >= 0) {
        ensureRangeHydrated(match.visible, match.visible);
        return match.visible;
    }
    const bool appendExact = match.heldExact >= 0;
    if (!appendExact && match.visibleSub >= 0)
        return match.visibleSub;
    if (!appendExact && match.heldSub < 0)
        return -1;

    int index = -1;
    {
        auto lists = rowStore.read();
        index = static_cast<int>(lists->rows.size());
    }
    beginInsertRows(QModelIndex(), index, index);
    {
        auto lists = rowStore.write();
        index = static_cast<int>(lists->rows.size());
        lists->rows.append(match.heldCopy);
    }
    endInsertRows();
    if (appendExact)
        ensureRangeHydrated(index, index);
    return index;
}

// First visible variable row, or -1 when there is none.
int FontCatalogModel::findFirstVariableFont() const
{
    return details->firstVariableRow();
}

QString FontCatalogModel::getFilePath(int row) const
{
    auto lists = rowStore.read();
    if (row < 0 || row >= lists->rows.size())
        return {};
    const FontItem& item = lists->rows.at(row);
    if (!item.hydrated)
        scheduleRangeHydration(lists->rows, row, row);
    return item.filePath;
}

bool FontCatalogModel::isColorFont(int row) const
{
    return details->isColorRow(row);
}

QString FontCatalogModel::registerApplicationFont(const QString& pathOrUrl)
{
    return Kernova::ApplicationFontCache::instance().registerFont(pathOrUrl);
}

bool FontCatalogModel::fileExists(const QString& path) const
{
    return RowDetails::fileExists(path);
}

QVariantMap FontCatalogModel::getFontDetails(int row)
{
    const RowDetails::PreviewInputs preview{m_filterMode == 9, m_nativeScriptPreviewEnabled, customPreviewText,
                                            defaultPreviewText};
    return details->fontDetails(row, preview);
}

QVariantList FontCatalogModel::getActualFontGlyphs(int row, const QString& categoryFilter, const QString& customPath)
{
    return details->glyphs(row, categoryFilter, customPath);
}

QVariantList FontCatalogModel::getActualFontCategories(int row, const QString& customPath)
{
    return details->glyphCategories(row, customPath);
}

QStringList FontCatalogModel::getActualFontCategoryNames(int row, const QString& customPath)
{
    return details->glyphCategoryNames(row, customPath);
}

// Builds the font's glyph catalogue on a pool thread, then emits
// fontGlyphsReady; the lists above are then served from the cache.
void FontCatalogModel::prepareFontGlyphs(int row, const QString& customPath)
{
    QPointer<FontCatalogModel> guard(this);
    details->prepareGlyphs(row, customPath, [guard, row, customPath] {
        if (guard)
            emit guard->fontGlyphsReady(row, customPath);
    });
}

void FontCatalogModel::clearGlyphCache()
{
    if (imageProvider)
        imageProvider->clearGlyphCache();
    // Empties the catalogues, re-arms the emoji loader and hands the freed
    // pages back to the system.
    Kernova::GlyphTableCache::instance().clear();
}

QVariantList FontCatalogModel::getGlyphsForCategory(const QString& category) const
{
    return Kernova::glyphsForNamedCategory(category);
}

QVariantList FontCatalogModel::searchFontGlyphs(int row, const QString& query, const QString& customPath)
{
    return details->searchGlyphs(row, query, customPath);
}

QVariantList FontCatalogModel::getDetailedOpenTypeFeatures(int row, const QString& customPath)
{
    return details->openTypeFeatures(row, customPath);
}

QStringList FontCatalogModel::getSupportedOpenTypeTags(int row)
{
    return details->openTypeTags(row);
}

QVariantList FontCatalogModel::getVariableAxes(int row)
{
    return details->variableAxes(row);
}

QVariantMap FontCatalogModel::getTechnicalInspectorReport(int row)
{
    return details->inspectorReport(row);
}

QVariantList FontCatalogModel::getFolderCompanionDocuments(int row, const QString& customPath)
{
    return details->companionDocuments(row, customPath);
}

QVariantMap FontCatalogModel::getComprehensiveFontDetails(int row, const QString& customPath)
{
    return details->comprehensiveDetails(row, customPath);
}
