// The catalogue's glyph lists and the file readers of the details views:
// thin calls into the details engines over a copy of the row.

#include "catalog/FontCatalogModel.h"
#include "catalog/detailsmodel/RowDetailFiles.h"
#include "catalog/details/CompanionDocuments.h"
#include "catalog/details/DetailFiles.h"
#include "catalog/details/FontFeatures.h"
#include "catalog/details/FontFileDetails.h"
#include "catalog/details/GlyphGroups.h"
#include "catalog/details/GlyphSearch.h"
#include "catalog/details/GlyphTableCache.h"
#include "catalog/details/InspectorReportMap.h"
#include "catalog/details/NamedGlyphLists.h"
#include "catalog/details/VariationAxes.h"
#include "catalog/detailsmodel/LocalFontFile.h"
#include "platform/SystemFontDirectories.h"
#include "render/FontColorImageProvider.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QReadLocker>
#include <QThread>

namespace {

// `steps` is a mask of DetailStep bits naming the places that may be searched. The resolver passed
// along looks only at files already on this machine, so asking for details starts no download.
QString detailFileOf(const FontItem& item, const QString& customPath, unsigned steps, bool withNames)
{
    return Kernova::resolveDetailFile(detailFilesOf(item), customPath, steps, withNames, Kernova::localFontFile);
}

// For the readers that accept a custom path; the row's own path is among the places tried.
constexpr unsigned kAllSteps = Kernova::DetailStep::CustomPath | Kernova::DetailStep::LocalPath
                             | Kernova::DetailStep::Resolver | Kernova::DetailStep::RowPath;
// For the tag and axis readers, which take no custom path and leave out the row-path step.
constexpr unsigned kLocalOrResolved = Kernova::DetailStep::LocalPath | Kernova::DetailStep::Resolver;

}  // namespace

// Hands out a copy so that the slow work on font files runs without the row lock. `out` is left
// untouched when the row is not among the shown ones. On a thread other than the model's,
// `hydrate` has no effect and the copy may lack values that hydration would fill in.
bool FontCatalogModel::detailRowCopy(int row, bool hydrate, FontItem& out)
{
    {
        auto lists = rowStore.read();
        if (row < 0 || row >= lists->rows.size())
            return false;
        out = lists->rows.at(row);
    }
    // Only the model's own thread hydrates; the read lock is not held across it.
    if (hydrate && !out.hydrated && QThread::currentThread() == thread()) {
        ensureRangeHydrated(row, row);
        auto lists = rowStore.read();
        // The rows may have shrunk while the lock was released; the first copy then stands and the
        // call still succeeds.
        if (row < lists->rows.size())
            out = lists->rows.at(row);
    }
    return true;
}

// A missing row is not a failure here: the helpers get a null row, and `customPath` alone can
// still name the font. The emoji verdict is taken after the path because it depends on the file
// chosen.
QString FontCatalogModel::glyphFileFor(int row, const QString& customPath, bool& haveRow, bool& emoji)
{
    FontItem item;
    haveRow = detailRowCopy(row, true, item);
    const Kernova::DetailRowFiles files = detailFilesOf(item);
    const QString path = Kernova::resolveGlyphFile(haveRow ? &files : nullptr, customPath, Kernova::localFontFile);
    emoji = Kernova::glyphEmojiVerdict(haveRow ? &files : nullptr, path);
    return path;
}

QVariantList FontCatalogModel::getActualFontGlyphs(int row, const QString& categoryFilter, const QString& customPath)
{
    bool haveRow = false;
    bool emoji = false;
    const QString path = glyphFileFor(row, customPath, haveRow, emoji);
    return Kernova::GlyphTableCache::instance().glyphs(path, emoji, categoryFilter);
}

QVariantList FontCatalogModel::getActualFontCategories(int row, const QString& customPath)
{
    bool haveRow = false;
    bool emoji = false;
    const QString path = glyphFileFor(row, customPath, haveRow, emoji);
    auto& cache = Kernova::GlyphTableCache::instance();
    // Categories already at hand for this file are returned without listing its glyphs again.
    if (const auto current = cache.currentCategories(path))
        return *current;
    // Called for the cache it fills, so the returned list is dropped. It has to come before
    // categoriesAfterBuild, which reads the result of that build.
    cache.glyphs(path, emoji, Kernova::kAllGlyphs);
    return cache.categoriesAfterBuild(path, emoji);
}

QStringList FontCatalogModel::getActualFontCategoryNames(int row, const QString& customPath)
{
    QStringList names;
    for (const QVariant& entry : getActualFontCategories(row, customPath))
        names << entry.toMap().value(QStringLiteral("name")).toString();
    return names;
}

void FontCatalogModel::prepareFontGlyphs(int row, const QString& customPath)
{
    bool haveRow = false;
    bool emoji = false;
    const QString path = glyphFileFor(row, customPath, haveRow, emoji);
    // The model may be destroyed while the scan runs, so the tasks hold a guarded pointer in place
    // of `this`. It is tested only in `deliver`, which runs on the application object's thread.
    QPointer<FontCatalogModel> guard(this);
    const auto deliver = [guard, row, customPath] {
        if (guard)
            emit guard->fontGlyphsReady(row, customPath);
    };
    // A large font's first listing walks tens of thousands of codes: the
    // scan fills the cache on a pool thread and the answer comes back queued.
    auto scan = [path, emoji, deliver] {
        Kernova::GlyphTableCache::instance().glyphs(path, emoji, Kernova::kAllGlyphs);
        // Posted to the application object, not to the model, which may be gone by now. The signal
        // goes out before the per-category lists are prepared, so the view need not wait for them.
        QMetaObject::invokeMethod(QCoreApplication::instance(), deliver, Qt::QueuedConnection);
        Kernova::GlyphTableCache::instance().prepareAllCategories(path);
    };
    // Without a task runner the scan is queued on the application's thread. It blocks that thread
    // while it runs, but this call still returns before the signal is emitted.
    if (services.runTask)
        services.runTask(std::move(scan));
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(scan), Qt::QueuedConnection);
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
    // A blank query ends here, before a row is copied or a font scanned.
    if (query.trimmed().isEmpty())
        return {};
    return Kernova::searchGlyphs(getActualFontGlyphs(row, Kernova::kAllGlyphs, customPath), query);
}

QVariantList FontCatalogModel::getDetailedOpenTypeFeatures(int row, const QString& customPath)
{
    FontItem item;
    if (!detailRowCopy(row, false, item))
        return {};
    const QString path = detailFileOf(item, customPath, kAllSteps, false);
    if (path.isEmpty())
        return {};
    // The path alone may not settle which face is meant, as a collection file holds several; the
    // row's family and subfamily go along to choose the index.
    return Kernova::detailedOpenTypeFeatures(path, Kernova::rowFaceIndex(path, item.family, item.subfamily));
}

QStringList FontCatalogModel::getSupportedOpenTypeTags(int row)
{
    FontItem item;
    if (!detailRowCopy(row, false, item))
        return {};
    const QString path = detailFileOf(item, QString(), kLocalOrResolved, true);
    if (path.isEmpty())
        return {};
    return Kernova::supportedOpenTypeTags(path, Kernova::rowFaceIndex(path, item.family, item.subfamily));
}

// Tries the font file first and turns to the built-in list only when no file is found. A static
// font with a file therefore gives an empty list, even if its family name is in the built-in one.
QVariantList FontCatalogModel::getVariableAxes(int row)
{
    FontItem item;
    if (!detailRowCopy(row, true, item))
        return {};
    const QString path = detailFileOf(item, QString(), kLocalOrResolved, true);
    // A font file here decides: axes only from its `fvar` table.
    if (!path.isEmpty())
        return Kernova::variableAxesFromFile(path);
    return Kernova::BuiltInVariableAxes::instance().axesFor(item.family);
}

QVariantMap FontCatalogModel::getTechnicalInspectorReport(int row)
{
    FontItem item;
    if (!detailRowCopy(row, false, item))
        return {};
    Kernova::DetailRowFiles files = detailFilesOf(item);
    // Cleared on the copy only, so the row keeps its address. The resolver then works from the
    // row's path, family and style.
    files.remoteUrl.clear();
    const QString path =
        Kernova::resolveDetailFile(files, QString(), Kernova::DetailStep::Resolver, false, Kernova::localFontFile);
    if (path.isEmpty())
        return {};
    return Kernova::inspectorReportMap(path);
}

QVariantList FontCatalogModel::getFolderCompanionDocuments(int row, const QString& customPath)
{
    FontItem item;
    if (!detailRowCopy(row, false, item))
        return {};
    const QString path = detailFileOf(item, customPath, kAllSteps, false);
    // An empty path is passed on here, where the OpenType readers return early. The predicate lets
    // the search tell folders managed by the system from others.
    return Kernova::folderCompanionDocuments(path, [](const QString& p) {
        return Kernova::Platform::isOsManagedFontPath(p.toStdString());
    });
}

QVariantMap FontCatalogModel::getComprehensiveFontDetails(int row, const QString& customPath)
{
    FontItem item;
    if (!detailRowCopy(row, false, item))
        return {};
    const QString path = detailFileOf(item, customPath, kAllSteps, false);

    QVariantMap d;
    d.insert(QStringLiteral("id"), static_cast<int>(item.familyId));
    d.insert(QStringLiteral("family"), item.family);
    d.insert(QStringLiteral("subfamily"), item.subfamily);
    d.insert(QStringLiteral("format"), item.format);
    d.insert(QStringLiteral("glyphCount"), static_cast<int>(item.glyphCount));
    d.insert(QStringLiteral("designer"), item.designer);
    d.insert(QStringLiteral("foundry"), item.foundry);
    d.insert(QStringLiteral("license"), item.license);
    d.insert(QStringLiteral("version"), item.version);
    d.insert(QStringLiteral("isVariable"), item.isVariable);
    d.insert(QStringLiteral("isColor"), item.isColor);
    d.insert(QStringLiteral("isGoogle"), item.isGoogle);
    // Either sign is enough: a row without the flag still counts as a system font when its file
    // lies in a folder the system manages.
    d.insert(QStringLiteral("isSystem"),
             item.isSystem || Kernova::Platform::isOsManagedFontPath(item.filePath.toStdString()));
    // With no local file found, the name and folder below are taken from the path the row records,
    // whether or not a file is there.
    const QString shownPath = path.isEmpty() ? item.filePath : path;
    const QFileInfo info(shownPath);
    d.insert(QStringLiteral("filePath"), shownPath);
    d.insert(QStringLiteral("fileName"), info.fileName());
    d.insert(QStringLiteral("fileSize"), static_cast<qint64>(item.fileSize));
    d.insert(QStringLiteral("fileSizeFormatted"), Kernova::kilobyteText(item.fileSize));
    d.insert(QStringLiteral("folderPath"), info.absolutePath());
    // Must come before the two entries below: they read "licenseCategory" and "fsType", which no
    // insert above supplies. Without a file they are worked out from an empty category and an
    // fsType of 0.
    if (!path.isEmpty())
        Kernova::addFileDetails(d, path);
    d.insert(QStringLiteral("licenseCategoryTitle"),
             Kernova::licenseCategoryTitle(d.value(QStringLiteral("licenseCategory")).toString()));
    d.insert(QStringLiteral("embeddingPermission"),
             Kernova::embeddingPermissionText(d.value(QStringLiteral("fsType"), 0).toInt()));
    return d;
}
