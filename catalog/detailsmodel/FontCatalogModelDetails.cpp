// The catalogue's lookups and the readers of the details views: the
// model's side of them. The readers live in RowDetails.
#include "catalog/FontCatalogModel.h"
#include "catalog/details/ApplicationFonts.h"
#include "catalog/details/GlyphTableCache.h"
#include "catalog/details/NamedGlyphLists.h"
#include "catalog/detailsmodel/RowDetails.h"
#include "catalog/filter/CatalogLoader.h"
#include "render/FontColorImageProvider.h"

#include <QPointer>
#include <QThread>

// Row of the family (exact, else a substring), or -1. A family the view
// does not show (held, or only in the database) is kept addressable past
// the shown rows, complete, and never joins them: the view's rows and count
// stay what its filters made. Any thread: a worker gets shown rows and rows
// looked up before only; a held family is looked up on the GUI thread for
// the next call, and the worker gets -1 without waiting.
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
    if (QThread::currentThread() != thread()) {
        if (match.visible >= 0)
            return match.visible;
        if (match.lookedUp >= 0)
            return match.lookedUp;
        if (match.heldExact < 0 && match.visibleSub >= 0)
            return match.visibleSub;
        if (match.heldExact < 0 && match.lookedUpSub >= 0)
            return match.lookedUpSub;
        // Only a held family is looked up for the next call: a worker's
        // misses (the matcher asks for many families) never queue reads of
        // the database on the GUI thread.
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
    if (match.lookedUp >= 0) {
        // No row change reaches a row the view does not show (an activation
        // of its files, say): it is read again for each look-up.
        FontItem kept;
        {
            auto lists = rowStore.read();
            kept = lists->rows.at(match.lookedUp);
        }
        const FontItem fresh = completeLookedUpRow(makeStubRow(kept.familyId, kept.family));
        if (!fresh.styles.isEmpty()) {
            auto lists = rowStore.write();
            if (lists->rows.holds(match.lookedUp))
                lists->rows[match.lookedUp] = fresh;
        }
        return match.lookedUp;
    }
    FontItem found;
    if (match.heldExact >= 0) {
        found = completeLookedUpRow(match.heldCopy);
    } else {
        // The family as the database holds it, whatever the view.
        found = completeLookedUpRow(makeStubRow(0, wanted));
        if (found.styles.isEmpty()) {
            if (match.visibleSub >= 0)
                return match.visibleSub;
            if (match.lookedUpSub >= 0)
                return match.lookedUpSub;
            if (match.heldSub < 0)
                return -1;
            found = completeLookedUpRow(match.heldCopy);
        }
    }
    return rowStore.write()->rows.addLookedUp(found);
}

// `row` complete, built from all its family's records (not only those the
// view's condition passes: the view does not show it). A family the
// database does not hold keeps its values.
FontItem FontCatalogModel::completeLookedUpRow(const FontItem& row) const
{
    if (row.hydrated || !services.database)
        return row;
    const HydrationQueue::Inputs inputs = hydration.inputs();
    const QList<FontItem> built = buildFamilyRows(services, {row.family.toStdString()}, inputs.previewText, -1,
                                                  inputs.hasCustomPreviewText, CatalogFilterSnapshot(),
                                                  Kernova::SqlCondition());
    for (const FontItem& b : built) {
        if (b.family.compare(row.family, Qt::CaseInsensitive) == 0) {
            FontItem out = b;
            out.familyId = row.familyId;
            out.hydrated = true;
            return out;
        }
    }
    FontItem out = row;
    out.hydrated = true;
    return out;
}

// First visible variable row, or -1 when there is none.
int FontCatalogModel::findFirstVariableFont() const
{
    return details->firstVariableRow();
}

QString FontCatalogModel::getFilePath(int row) const
{
    auto lists = rowStore.read();
    if (!lists->rows.holds(row))
        return {};
    const FontItem& item = lists->rows.at(row);
    if (!item.hydrated && row < lists->rows.size())
        scheduleRangeHydration(lists->rows, row, row);
    return item.filePath;
}

bool FontCatalogModel::isColorFont(int row) const
{
    return details->isColorRow(row);
}

QString FontCatalogModel::registerApplicationFont(const QString& pathOrUrl)
{
    return services.applicationFonts ? services.applicationFonts().registerFont(pathOrUrl) : QString();
}

bool FontCatalogModel::fileExists(const QString& path) const
{
    return RowDetails::fileExists(path);
}

QVariantMap FontCatalogModel::getFontDetails(int row)
{
    const RowDetails::PreviewInputs preview{viewState.filterMode() == 9, viewState.nativeScriptPreviewEnabled(),
                                            viewState.customPreviewText(), viewState.previewText()};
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
    if (services.glyphTables)
        services.glyphTables().clear();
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
