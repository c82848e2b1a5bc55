// The details views' readers over one catalogue row: thin calls into the
// details engines, over a copy of the row taken under the read lock.
#include "catalog/detailsmodel/RowDetails.h"

#include "catalog/details/ApplicationFonts.h"
#include "catalog/details/CompanionDocuments.h"
#include "catalog/details/DetailFiles.h"
#include "catalog/details/FontFeatures.h"
#include "catalog/details/FontFileDetails.h"
#include "catalog/details/GlyphGroups.h"
#include "catalog/details/GlyphSearch.h"
#include "catalog/details/GlyphTableCache.h"
#include "catalog/details/InspectorReportMap.h"
#include "catalog/details/NamedGlyphLists.h"
#include "catalog/details/StyleOrder.h"
#include "catalog/details/VariationAxes.h"
#include "catalog/detailsmodel/LocalFontFile.h"
#include "catalog/detailsmodel/RowDetailFiles.h"
#include "catalog/model/CatalogRowStore.h"
#include "catalog/model/FaceFiles.h"
#include "catalog/model/RowKeys.h"
#include "platform/SystemFontDirectories.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

namespace {


QString originOf(bool google)
{
    return google ? QStringLiteral("GOOGLE") : QStringLiteral("LOCAL");
}


// Joins a row's file fields to the shared lookup rules. `steps` selects the places to try, and
// localFontFile answers from the cache or the disk, so a reader gets an existing local copy or
// goes without.
QString detailFileOf(const FontItem& item, const QString& customPath, unsigned steps, bool withNames)
{
    return Kernova::resolveDetailFile(detailFilesOf(item), customPath, steps, withNames, Kernova::localFontFile);
}

// The full set, for readers whose caller may name a file of its own through `customPath`.
constexpr unsigned kAllSteps = Kernova::DetailStep::CustomPath | Kernova::DetailStep::LocalPath
                             | Kernova::DetailStep::Resolver | Kernova::DetailStep::RowPath;
// Leaves out the custom and row paths; used where the caller has only a row to offer.
constexpr unsigned kLocalOrResolved = Kernova::DetailStep::LocalPath | Kernova::DetailStep::Resolver;

}  // namespace

// Searches the shown rows, then the rows looked up earlier, then all held rows, ignoring case. An
// exact match in the first two lists returns at once, while a partial match is only noted and the
// search goes on. For "Sans" over the shown rows "Open Sans", "Noto Sans", "Sans", visibleSub is 0
// and visible is 2. The caller must hold the row lock throughout, as `lists` is read in place.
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
    const QList<FontItem>& lookedUp = lists.rows.lookedUp();
    for (int i = 0; i < lookedUp.size(); ++i) {
        const QString& name = lookedUp.at(i).family;
        // Looked-up rows are addressed straight after the shown ones: with 120 shown rows, the
        // third looked-up row has address 122. Such an address is valid only as long as the number
        // of shown rows stays the same.
        const int address = static_cast<int>(lists.rows.size()) + i;
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
            m.lookedUp = address;
            return m;
        }
        if (m.lookedUpSub < 0 && name.toLower().contains(lowered))
            m.lookedUpSub = address;
    }
    // heldExact and heldSub index allRows, not the shown rows, so they must not be handed out as
    // row numbers.
    for (int i = 0; i < lists.allRows.size() && m.heldExact < 0; ++i) {
        const QString& name = lists.allRows.at(i).family;
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            m.heldExact = i;
        else if (m.heldSub < 0 && name.toLower().contains(lowered))
            m.heldSub = i;
    }
    // Copied while the lists are still locked, because the index may mean another row once the
    // caller lets go. A partial held match is copied only when no shown row matches in part, since
    // the caller prefers the shown row.
    if (m.heldExact >= 0)
        m.heldCopy = lists.allRows.at(m.heldExact);
    else if (m.visibleSub < 0 && m.heldSub >= 0)
        m.heldCopy = lists.allRows.at(m.heldSub);
    return m;
}

// hydrateRow and onModelThread are called without a test, so the owner must set both. The hooks
// for glyph tables, application fonts, built-in axes and the task runner may be left empty; each
// use checks for that.
RowDetails::RowDetails(CatalogRowStore& rows, Hooks hooks) : m_rows(rows), m_hooks(std::move(hooks)) {}

// Accepts a plain path, a file URL or a collection face's key. Directories and web addresses count
// as not existing.
bool RowDetails::fileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QUrl url(path);
    const QString local = url.isLocalFile() ? url.toLocalFile() : path;
    if (local.startsWith(QLatin1String("http://")) || local.startsWith(QLatin1String("https://")))
        return false;
    // A collection face's key names its file.
    const QFileInfo info(faceFilePath(local));
    return info.exists() && info.isFile();
}

// size() counts the shown rows only, so a variable family that was merely looked up is not
// returned.
int RowDetails::firstVariableRow() const
{
    auto lists = m_rows.read();
    for (int i = 0; i < lists->rows.size(); ++i) {
        if (lists->rows.at(i).isVariable)
            return i;
    }
    return -1;
}

// holds() also accepts the looked-up rows past the shown ones, so their addresses work here too.
bool RowDetails::isColorRow(int row) const
{
    auto lists = m_rows.read();
    if (!lists->rows.holds(row))
        return false;
    return lists->rows.at(row).isColor;
}

// Builds the map for the detail view in stages: hydrate the row, copy it, find its local file,
// write what was learned back to the store, then describe the family and its styles from the copy.
// File details are merged last so that they can only fill gaps.
QVariantMap RowDetails::fontDetails(int row, const PreviewInputs& preview)
{
    {
        // Checked before hydration so that an unknown row costs nothing. The lock ends with this
        // block, and the row is checked again afterwards because it may have gone in the meantime.
        auto lists = m_rows.read();
        if (!lists->rows.holds(row))
            return {};
    }
    // Unlike rowCopy, this does not ask which thread it runs on; the caller has to be on the
    // model's thread.
    m_hooks.hydrateRow(row);
    FontItem item;
    {
        auto lists = m_rows.read();
        if (!lists->rows.holds(row))
            return {};
        item = lists->rows.at(row);
    }

    QVariantMap details;
    details.insert(QStringLiteral("id"), static_cast<int>(item.familyId));
    details.insert(QStringLiteral("family"), item.family);
    details.insert(QStringLiteral("subfamily"), item.subfamily);
    details.insert(QStringLiteral("format"), item.format);

    // The custom-path step is left out because this view has no custom file to offer; the row's
    // own path remains among the places tried.
    const QString detailFile = Kernova::resolveDetailFile(
        detailFilesOf(item), QString(),
        Kernova::DetailStep::LocalPath | Kernova::DetailStep::Resolver | Kernova::DetailStep::RowPath, true,
        Kernova::localFontFile);
    const bool found = fileExists(detailFile);
    if (found) {
        // The file is opened for its glyph count only when the row has none, and before the write
        // lock is taken, so that other readers of the rows are not held up by the disk.
        const int counted = item.glyphCount > 0 ? item.glyphCount : Kernova::faceGlyphCount(detailFile);
        auto lists = m_rows.write();
        // The row may have moved while unlocked: write back only to the same family.
        if (lists->rows.holds(row) && lists->rows.at(row).family == item.family) {
            FontItem& target = lists->rows[row];
            target.localPath = detailFile;
            target.isDownloaded = true;
            if (target.glyphCount <= 0 && counted > 0)
                target.glyphCount = counted;
        }
        // The copy gets the same changes as the stored row, so the maps below are right even when
        // the write-back was skipped.
        item.localPath = detailFile;
        item.isDownloaded = true;
        if (item.glyphCount <= 0 && counted > 0)
            item.glyphCount = counted;
    }
    details.insert(QStringLiteral("glyphCount"), static_cast<int>(item.glyphCount));

    // In the system view every row is reported as a system font, and so as activated, whatever its
    // own flags say.
    const bool isSystem = preview.systemView || item.isSystem;
    const QUrl fileUrl = found ? QUrl::fromLocalFile(detailFile) : fontUrlFromPath(item.filePath);
    // A family that is not from Google always counts as downloaded, even if its file cannot be
    // found; a Google family needs a file on disk.
    const bool downloaded = !item.isGoogle || found;
    details.insert(QStringLiteral("isSystem"), isSystem);
    details.insert(QStringLiteral("isProtected"), item.isProtected);
    details.insert(QStringLiteral("isActivated"), isSystem || item.isActivated);
    details.insert(QStringLiteral("isFavorite"), item.isFavorite);
    // Both paths are empty when no file was found, while "fileUrl" still falls back to the path
    // the row records. A caller can therefore test the paths for a usable local file.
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

    // The user's own text wins over the default. Whether it was set is passed on separately below,
    // as the chosen text alone no longer shows which of the two it is.
    const QString catalogPreview =
        preview.customPreviewText.isEmpty() ? preview.defaultPreviewText : preview.customPreviewText;
    details.insert(QStringLiteral("previewText"),
                   Kernova::detailPreviewText(item.family, item.primaryScript, item.nativeSampleText,
                                              preview.nativeScriptPreview, !preview.customPreviewText.isEmpty(),
                                              catalogPreview));
    details.insert(QStringLiteral("primaryScript"), item.primaryScript);
    details.insert(QStringLiteral("nativeSampleText"), item.nativeSampleText);
    details.insert(QStringLiteral("scripts"), item.scripts);
    details.insert(QStringLiteral("version"), item.version);
    details.insert(QStringLiteral("lastModified"), item.lastModified);

    // The font is loaded only when its file exists and the hook is set. Otherwise the catalogue's
    // family name is used, and the style entries below share whichever name results.
    const QString loadedFamily = found && m_hooks.applicationFonts
        ? m_hooks.applicationFonts().loadedFamily(detailFile, item.family, item.filePath)
        : item.family;
    details.insert(QStringLiteral("loadedFamily"), loadedFamily);

    QVariantList styles;
    for (const FontStyleItem& style : item.styles) {
        QString styleFile = style.localPath;
        // The style's local copy is tried first, then its recorded path, unless that is a web
        // address or missing. An empty result means that neither names a file on disk.
        if (!fileExists(styleFile))
            styleFile = Kernova::isWebAddress(style.filePath) || !fileExists(style.filePath) ? QString() : style.filePath;
        const bool styleFound = !styleFile.isEmpty();
        QVariantMap entry;
        entry.insert(QStringLiteral("styleName"), style.styleName);
        // A style without a file keeps its recorded path in both entries, unlike the family's own
        // paths above, which are emptied. "isDownloaded" tells the cases apart for a Google style.
        entry.insert(QStringLiteral("filePath"), styleFound ? styleFile : style.filePath);
        entry.insert(QStringLiteral("localPath"), styleFound ? styleFile : style.filePath);
        entry.insert(QStringLiteral("fileUrl"), styleFound ? QUrl::fromLocalFile(styleFile)
                                                           : fontUrlFromPath(style.filePath));
        entry.insert(QStringLiteral("remoteUrl"), style.remoteUrl);
        entry.insert(QStringLiteral("format"), style.format.isEmpty() ? item.format : style.format);
        // A count of 0 means unknown, so the family's count stands in: a style with 0 in a family
        // with 350 shows 350. File size, format and version fall back in the same way.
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
        entry.insert(QStringLiteral("licenseCategory"), style.licenseCategory);
        // Listed in the order the files state (weight, width, slope): names
        // disagree ("Heavy" is 800 in one family, 900 in another).
        if (styleFound) {
            // The three keys are added together or not at all. Without them orderDetailStyles
            // ranks the entry by its style name.
            if (const auto rank = Kernova::styleRankOfFile(styleFile)) {
                entry.insert(QStringLiteral("weightClass"), rank->weight);
                entry.insert(QStringLiteral("widthClass"), rank->width);
                entry.insert(QStringLiteral("slope"), rank->slope);
            }
        }
        styles.append(entry);
    }
    // A family without style records still gets one entry, made from the row itself, so the view
    // has a style to open on.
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
        // This entry speaks for the whole family, so it counts as activated for a system font too;
        // the style entries above use only their own flag.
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
    // Both calls take the unsorted list, since initialDetailStyle answers with a position in the
    // ordered one. For "Black", "Regular", "Thin" without file ranks, the order is Thin, Regular,
    // Black and the initial style is 1.
    details.insert(QStringLiteral("styles"), Kernova::orderDetailStyles(styles));
    details.insert(QStringLiteral("initialStyle"), Kernova::initialDetailStyle(styles));
    // Naming, licence, embedding and metrics read from the file itself.
    // The row's own values stand; the file adds what the row lacks.
    if (found) {
        // Read into a separate map so that the file's values cannot replace the row's. A key
        // already present stands even if its value is empty.
        QVariantMap fromFile;
        Kernova::addFileDetails(fromFile, detailFile);
        for (auto it = fromFile.cbegin(); it != fromFile.cend(); ++it) {
            if (!details.contains(it.key()))
                details.insert(it.key(), it.value());
        }
    }
    return details;
}

// Gives the readers below their own copy of a row, so that they can open files without holding the
// lock. Returns false, with `out` untouched, for a row the store does not hold. Asked to hydrate
// on another thread, it returns the row as it stands.
bool RowDetails::rowCopy(int row, bool hydrate, FontItem& out)
{
    {
        auto lists = m_rows.read();
        if (!lists->rows.holds(row))
            return false;
        out = lists->rows.at(row);
    }
    // Only the model's own thread hydrates; the read lock is not held across it.
    if (hydrate && !out.hydrated && m_hooks.onModelThread()) {
        m_hooks.hydrateRow(row);
        auto lists = m_rows.read();
        // A row that dropped out of the shown ones during hydration keeps the first copy, as does
        // a looked-up row, whose address lies past size().
        if (row < lists->rows.size())
            out = lists->rows.at(row);
    }
    return true;
}

// Chooses the file whose glyphs are listed and decides whether it is treated as emoji. With no
// such row both helpers get null, so a font given only by `customPath` can still be shown.
QString RowDetails::glyphFileFor(int row, const QString& customPath, bool& emoji)
{
    FontItem item;
    const bool haveRow = rowCopy(row, true, item);
    const Kernova::DetailRowFiles files = detailFilesOf(item);
    const QString path = Kernova::resolveGlyphFile(haveRow ? &files : nullptr, customPath, Kernova::localFontFile);
    emoji = Kernova::glyphEmojiVerdict(haveRow ? &files : nullptr, path);
    return path;
}

QVariantList RowDetails::glyphs(int row, const QString& categoryFilter, const QString& customPath)
{
    bool emoji = false;
    const QString path = glyphFileFor(row, customPath, emoji);
    if (!m_hooks.glyphTables)
        return {};
    return m_hooks.glyphTables().glyphs(path, emoji, categoryFilter);
}

// Returns the categories the cache already has for the file, or builds its glyph catalogue on the
// calling thread and takes them from that. Calling prepareGlyphs first moves that work off the
// caller's thread.
QVariantList RowDetails::glyphCategories(int row, const QString& customPath)
{
    bool emoji = false;
    const QString path = glyphFileFor(row, customPath, emoji);
    if (!m_hooks.glyphTables)
        return {};
    auto& cache = m_hooks.glyphTables();
    if (const auto current = cache.currentCategories(path))
        return *current;
    // The list returned is not needed; the call fills the cache that categoriesAfterBuild then
    // reads, so the order matters.
    cache.glyphs(path, emoji, Kernova::kAllGlyphs);
    return cache.categoriesAfterBuild(path, emoji);
}

// Keeps the order of glyphCategories, so the two lists match entry by entry.
QStringList RowDetails::glyphCategoryNames(int row, const QString& customPath)
{
    QStringList names;
    for (const QVariant& entry : glyphCategories(row, customPath))
        names << entry.toMap().value(QStringLiteral("name")).toString();
    return names;
}

void RowDetails::prepareGlyphs(int row, const QString& customPath, std::function<void()> ready)
{
    bool emoji = false;
    // The row is read here, on the caller's thread, where hydration is possible. The task below
    // captures only the resulting values and a copy of the hook, not this object, which may be
    // gone before the scan ends.
    const QString path = glyphFileFor(row, customPath, emoji);
    // A large font's first listing walks tens of thousands of codes: the
    // scan fills the cache on a pool thread and the answer comes back queued.
    auto scan = [path, emoji, tables = m_hooks.glyphTables, ready = std::move(ready)] {
        if (tables)
            tables().glyphs(path, emoji, Kernova::kAllGlyphs);
        // Posted even when there are no glyph tables, so the caller is not left waiting. It goes
        // to the application object, so `ready` runs on that object's thread and must itself check
        // that its receiver still exists.
        QMetaObject::invokeMethod(QCoreApplication::instance(), ready, Qt::QueuedConnection);
        // Done after the answer is posted: the view can show the full list while the lists of the
        // single categories are still being prepared.
        if (tables)
            tables().prepareAllCategories(path);
    };
    // With no runner set, the scan itself is queued on the application's thread. It then holds up
    // that thread, but `ready` still runs only after this method has returned.
    if (m_hooks.runTask)
        m_hooks.runTask(std::move(scan));
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(scan), Qt::QueuedConnection);
}

QVariantList RowDetails::searchGlyphs(int row, const QString& query, const QString& customPath)
{
    if (query.trimmed().isEmpty())
        return {};
    // Searches the whole catalogue, not just the category on view. The glyphs come through the
    // cache, so a query can reuse an earlier listing of the same font.
    return Kernova::searchGlyphs(glyphs(row, Kernova::kAllGlyphs, customPath), query);
}

QVariantList RowDetails::openTypeFeatures(int row, const QString& customPath)
{
    FontItem item;
    // The row is taken without hydration, so the lookup works from the paths it already has.
    if (!rowCopy(row, false, item))
        return {};
    const QString path = detailFileOf(item, customPath, kAllSteps, false);
    if (path.isEmpty())
        return {};
    // In a collection one path can stand for several faces, so the family and subfamily are needed
    // to pick the right one.
    return Kernova::detailedOpenTypeFeatures(path, Kernova::rowFaceIndex(path, item.family, item.subfamily));
}

// Takes no custom path, so the answer is about the row's own font even while the view shows
// another file.
QStringList RowDetails::openTypeTags(int row)
{
    FontItem item;
    if (!rowCopy(row, false, item))
        return {};
    const QString path = detailFileOf(item, QString(), kLocalOrResolved, true);
    if (path.isEmpty())
        return {};
    return Kernova::supportedOpenTypeTags(path, Kernova::rowFaceIndex(path, item.family, item.subfamily));
}

// The row is hydrated first because the paths it holds decide the outcome. If a file is found, its
// axes are the answer even when there are none; the built-in list is asked only for a family
// without a file.
QVariantList RowDetails::variableAxes(int row)
{
    FontItem item;
    if (!rowCopy(row, true, item))
        return {};
    const QString path = detailFileOf(item, QString(), kLocalOrResolved, true);
    // A font file here decides: axes only from its `fvar` table.
    if (!path.isEmpty())
        return Kernova::variableAxesFromFile(path);
    return m_hooks.builtInAxes ? m_hooks.builtInAxes().axesFor(item.family) : QVariantList();
}

QVariantMap RowDetails::inspectorReport(int row)
{
    FontItem item;
    if (!rowCopy(row, false, item))
        return {};
    Kernova::DetailRowFiles files = detailFilesOf(item);
    // Only the local copy loses its address. With the resolver as the only step, the report rests
    // on a file found from the row's path, family and style.
    files.remoteUrl.clear();
    const QString path =
        Kernova::resolveDetailFile(files, QString(), Kernova::DetailStep::Resolver, false, Kernova::localFontFile);
    if (path.isEmpty())
        return {};
    return Kernova::inspectorReportMap(path);
}

QVariantList RowDetails::companionDocuments(int row, const QString& customPath)
{
    FontItem item;
    if (!rowCopy(row, false, item))
        return {};
    const QString path = detailFileOf(item, customPath, kAllSteps, false);
    // The path may be empty at this point and is passed on as it is. The predicate tells the
    // search which paths the system manages.
    return Kernova::folderCompanionDocuments(path, [](const QString& p) {
        return Kernova::Platform::isOsManagedFontPath(p.toStdString());
    });
}

// Describes the family from the row and adds what its file states. It neither hydrates the row nor
// writes anything back, unlike fontDetails, so values the row has not loaded yet appear as they
// stand.
QVariantMap RowDetails::comprehensiveDetails(int row, const QString& customPath)
{
    FontItem item;
    if (!rowCopy(row, false, item))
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
    // The path is tested as well as the flag, so a font in a system folder is reported as such
    // even if its row was not marked.
    d.insert(QStringLiteral("isSystem"),
             item.isSystem || Kernova::Platform::isOsManagedFontPath(item.filePath.toStdString()));
    // With no file found, the recorded path is shown instead, and the file name and folder are
    // derived from it as text.
    const QString shownPath = path.isEmpty() ? item.filePath : path;
    const QFileInfo info(shownPath);
    d.insert(QStringLiteral("filePath"), shownPath);
    d.insert(QStringLiteral("fileName"), info.fileName());
    d.insert(QStringLiteral("fileSize"), static_cast<qint64>(item.fileSize));
    d.insert(QStringLiteral("fileSizeFormatted"), Kernova::kilobyteText(item.fileSize));
    d.insert(QStringLiteral("folderPath"), info.absolutePath());
    // Works on the map itself, where fontDetails merges from a separate one. It has to run before
    // the two inserts below, which turn the "licenseCategory" and "fsType" it supplies into
    // readable text.
    if (!path.isEmpty())
        Kernova::addFileDetails(d, path);
    d.insert(QStringLiteral("licenseCategoryTitle"),
             Kernova::licenseCategoryTitle(d.value(QStringLiteral("licenseCategory")).toString()));
    // A missing "fsType" is read as 0, so the permission text is filled in even when no file could
    // be opened.
    d.insert(QStringLiteral("embeddingPermission"),
             Kernova::embeddingPermissionText(d.value(QStringLiteral("fsType"), 0).toInt()));
    return d;
}
