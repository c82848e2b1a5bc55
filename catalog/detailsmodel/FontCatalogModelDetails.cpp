// The catalogue's lookups and details of one row: thin calls into the
// details engines, over a copy of the row taken under the read lock.

#include "catalog/FontCatalogModel.h"
#include "catalog/detailsmodel/RowDetailFiles.h"
#include "catalog/details/ApplicationFonts.h"
#include "catalog/details/DetailFiles.h"
#include "catalog/details/FontFileDetails.h"
#include "catalog/details/StyleOrder.h"
#include "catalog/detailsmodel/LocalFontFile.h"
#include "catalog/model/RowKeys.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QUrl>

namespace {

QString originOf(bool google)
{
    return google ? QStringLiteral("GOOGLE") : QStringLiteral("LOCAL");
}

// Where a family is among the shown rows and the held ones: the first exact
// match (any case), else the first row whose name contains it.
struct FamilyMatch {
    int visible = -1;
    int visibleSub = -1;
    int heldExact = -1;
    int heldSub = -1;
    FontItem heldCopy;  // the held row that would join the view
};

FamilyMatch matchFamily(const HeldRows& lists, const QString& wanted)
{
    const QString lowered = wanted.toLower();
    FamilyMatch m;
    for (int i = 0; i < lists.rows.size() && m.visible < 0; ++i) {
        const QString& name = lists.rows.at(i).family;
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            m.visible = i;
        else if (m.visibleSub < 0 && name.toLower().contains(lowered))
            m.visibleSub = i;
    }
    if (m.visible >= 0)
        return m;
    for (int i = 0; i < lists.allRows.size() && m.heldExact < 0; ++i) {
        const QString& name = lists.allRows.at(i).family;
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            m.heldExact = i;
        else if (m.heldSub < 0 && name.toLower().contains(lowered))
            m.heldSub = i;
    }
    if (m.heldExact >= 0)
        m.heldCopy = lists.allRows.at(m.heldExact);
    else if (m.visibleSub < 0 && m.heldSub >= 0)
        m.heldCopy = lists.allRows.at(m.heldSub);
    return m;
}

}  // namespace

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

int FontCatalogModel::findFirstVariableFont() const
{
    auto lists = rowStore.read();
    for (int i = 0; i < lists->rows.size(); ++i) {
        if (lists->rows.at(i).isVariable)
            return i;
    }
    return -1;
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
    auto lists = rowStore.read();
    if (row < 0 || row >= lists->rows.size())
        return false;
    return lists->rows.at(row).isColor;
}

QString FontCatalogModel::registerApplicationFont(const QString& pathOrUrl)
{
    return Kernova::ApplicationFontCache::instance().registerFont(pathOrUrl);
}

QVariantMap FontCatalogModel::getFontDetails(int row)
{
    {
        auto lists = rowStore.read();
        if (row < 0 || row >= lists->rows.size())
            return {};
    }
    ensureRangeHydrated(row, row);
    FontItem item;
    {
        auto lists = rowStore.read();
        if (row < 0 || row >= lists->rows.size())
            return {};
        item = lists->rows.at(row);
    }

    QVariantMap details;
    details.insert(QStringLiteral("id"), static_cast<int>(item.familyId));
    details.insert(QStringLiteral("family"), item.family);
    details.insert(QStringLiteral("subfamily"), item.subfamily);
    details.insert(QStringLiteral("format"), item.format);

    const QString detailFile = Kernova::resolveDetailFile(
        detailFilesOf(item), QString(),
        Kernova::DetailStep::LocalPath | Kernova::DetailStep::Resolver | Kernova::DetailStep::RowPath, true,
        Kernova::localFontFile);
    const bool found = fileExists(detailFile);
    if (found) {
        const int counted = item.glyphCount > 0 ? item.glyphCount : Kernova::faceGlyphCount(detailFile);
        auto lists = rowStore.write();
        // The row may have moved while unlocked: write back only to the same family.
        if (row < lists->rows.size() && lists->rows.at(row).family == item.family) {
            FontItem& target = lists->rows[row];
            target.localPath = detailFile;
            target.isDownloaded = true;
            if (target.glyphCount <= 0 && counted > 0)
                target.glyphCount = counted;
        }
        item.localPath = detailFile;
        item.isDownloaded = true;
        if (item.glyphCount <= 0 && counted > 0)
            item.glyphCount = counted;
    }
    details.insert(QStringLiteral("glyphCount"), static_cast<int>(item.glyphCount));

    const bool isSystem = m_filterMode == 9 || item.isSystem;
    const QUrl fileUrl = found ? QUrl::fromLocalFile(detailFile) : fontUrlFromPath(item.filePath);
    const bool downloaded = !item.isGoogle || found;
    details.insert(QStringLiteral("isSystem"), isSystem);
    details.insert(QStringLiteral("isProtected"), item.isProtected);
    details.insert(QStringLiteral("isActivated"), isSystem || item.isActivated);
    details.insert(QStringLiteral("isFavorite"), item.isFavorite);
    details.insert(QStringLiteral("filePath"), found ? detailFile : QString());
    details.insert(QStringLiteral("localPath"), found ? detailFile : QString());
    details.insert(QStringLiteral("remoteUrl"), item.remoteUrl);
    details.insert(QStringLiteral("fileUrl"), fileUrl);
    details.insert(QStringLiteral("category"), item.category);
    details.insert(QStringLiteral("isVariable"), item.isVariable);
    details.insert(QStringLiteral("isColor"), item.isColor);
    details.insert(QStringLiteral("hasOpenType"), item.isOpenType);
    details.insert(QStringLiteral("fileSize"), static_cast<qint64>(item.fileSize));
    details.insert(QStringLiteral("designer"), item.designer);
    details.insert(QStringLiteral("foundry"), item.foundry);
    details.insert(QStringLiteral("license"), item.license);
    details.insert(QStringLiteral("casing"), item.casing);
    details.insert(QStringLiteral("isGoogle"), item.isGoogle);
    details.insert(QStringLiteral("sourceOrigin"), originOf(item.isGoogle));
    details.insert(QStringLiteral("isDownloaded"), downloaded);

    const QString catalogPreview = customPreviewText.isEmpty() ? defaultPreviewText : customPreviewText;
    details.insert(QStringLiteral("previewText"),
                   Kernova::detailPreviewText(item.family, item.primaryScript, item.nativeSampleText,
                                              m_nativeScriptPreviewEnabled, !customPreviewText.isEmpty(),
                                              catalogPreview));
    details.insert(QStringLiteral("primaryScript"), item.primaryScript);
    details.insert(QStringLiteral("nativeSampleText"), item.nativeSampleText);
    details.insert(QStringLiteral("scripts"), item.scripts);
    details.insert(QStringLiteral("version"), item.version);
    details.insert(QStringLiteral("lastModified"), item.lastModified);

    const QString loadedFamily = found
        ? Kernova::ApplicationFontCache::instance().loadedFamily(detailFile, item.family, item.filePath)
        : item.family;
    details.insert(QStringLiteral("loadedFamily"), loadedFamily);

    QVariantList styles;
    for (const FontStyleItem& style : item.styles) {
        QString styleFile = style.localPath;
        if (!fileExists(styleFile))
            styleFile = Kernova::isWebAddress(style.filePath) || !fileExists(style.filePath) ? QString() : style.filePath;
        const bool styleFound = !styleFile.isEmpty();
        QVariantMap entry;
        entry.insert(QStringLiteral("styleName"), style.styleName);
        entry.insert(QStringLiteral("filePath"), styleFound ? styleFile : style.filePath);
        entry.insert(QStringLiteral("localPath"), styleFound ? styleFile : style.filePath);
        entry.insert(QStringLiteral("fileUrl"), styleFound ? QUrl::fromLocalFile(styleFile)
                                                           : fontUrlFromPath(style.filePath));
        entry.insert(QStringLiteral("remoteUrl"), style.remoteUrl);
        entry.insert(QStringLiteral("format"), style.format.isEmpty() ? item.format : style.format);
        entry.insert(QStringLiteral("glyphCount"),
                     static_cast<int>(style.glyphCount > 0 ? style.glyphCount : item.glyphCount));
        entry.insert(QStringLiteral("isActivated"), style.isActivated);
        entry.insert(QStringLiteral("isFavorite"), style.isFavorite);
        entry.insert(QStringLiteral("isVariable"), style.isVariable);
        entry.insert(QStringLiteral("isColor"), style.isColor);
        entry.insert(QStringLiteral("isGoogle"), style.isGoogle);
        entry.insert(QStringLiteral("sourceOrigin"), originOf(style.isGoogle));
        entry.insert(QStringLiteral("isDownloaded"), !style.isGoogle || styleFound);
        entry.insert(QStringLiteral("fileSize"), static_cast<qint64>(style.fileSize > 0 ? style.fileSize : item.fileSize));
        entry.insert(QStringLiteral("casing"), style.casing);
        entry.insert(QStringLiteral("version"), style.version.isEmpty() ? item.version : style.version);
        entry.insert(QStringLiteral("loadedFamily"), loadedFamily);
        styles.append(entry);
    }
    if (styles.isEmpty()) {
        QVariantMap entry;
        entry.insert(QStringLiteral("styleName"),
                     item.subfamily.isEmpty() ? QStringLiteral("Regular") : item.subfamily);
        entry.insert(QStringLiteral("filePath"), found ? detailFile : item.filePath);
        entry.insert(QStringLiteral("localPath"), found ? detailFile : item.filePath);
        entry.insert(QStringLiteral("fileUrl"), fileUrl);
        entry.insert(QStringLiteral("remoteUrl"), item.remoteUrl);
        entry.insert(QStringLiteral("format"), item.format);
        entry.insert(QStringLiteral("glyphCount"), static_cast<int>(item.glyphCount));
        entry.insert(QStringLiteral("isActivated"), isSystem || item.isActivated);
        entry.insert(QStringLiteral("isFavorite"), item.isFavorite);
        entry.insert(QStringLiteral("isVariable"), item.isVariable);
        entry.insert(QStringLiteral("isColor"), item.isColor);
        entry.insert(QStringLiteral("isGoogle"), item.isGoogle);
        entry.insert(QStringLiteral("sourceOrigin"), originOf(item.isGoogle));
        entry.insert(QStringLiteral("isDownloaded"), downloaded);
        entry.insert(QStringLiteral("fileSize"), static_cast<qint64>(item.fileSize));
        entry.insert(QStringLiteral("casing"), item.casing);
        entry.insert(QStringLiteral("version"), item.version);
        entry.insert(QStringLiteral("loadedFamily"), loadedFamily);
        styles.append(entry);
    }
    details.insert(QStringLiteral("styleCount"), static_cast<int>(styles.size()));
    details.insert(QStringLiteral("styles"), Kernova::orderDetailStyles(styles));
    details.insert(QStringLiteral("initialStyle"), Kernova::initialDetailStyle(styles));
    // Naming, licence, embedding and metrics read from the file itself.
    // The row's own values stand; the file adds what the row lacks.
    if (found) {
        QVariantMap fromFile;
        Kernova::addFileDetails(fromFile, detailFile);
        for (auto it = fromFile.cbegin(); it != fromFile.cend(); ++it) {
            if (!details.contains(it.key()))
                details.insert(it.key(), it.value());
        }
    }
    return details;
}
