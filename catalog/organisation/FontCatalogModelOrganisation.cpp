// The catalogue model's organisation members: the collection tree and its
// edits, user tags, favourites by path, automatic tagging and collection
// drags. They stay thin: the store, the tree builder, the tagger and the
// exporter do the work.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/PostToModel.h"

#include "catalog/model/RowKeys.h"
#include "catalog/organisation/AutoTagger.h"
#include "catalog/organisation/CollectionExport.h"
#include "library/organisation/CollectionStore.h"
#include "catalog/organisation/CollectionTree.h"
#include "catalog/organisation/ListedFontRecords.h"
#include "db/FontDatabase.h"
#include "platform/Logger.h"
#include "catalog/model/ToastKind.h"
#include "platform/PathKey.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDrag>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QReadLocker>
#include <QThreadPool>
#include <QUrl>
#include <QWriteLocker>

#include <ctime>
#include <set>

namespace {

// Text crosses to the std::string side as UTF-8, which is what QString::toStdString gives; qs()
// reads it back the same way, so ids, names and paths survive the round trip.
std::string utf8(const QString& s)
{
    return s.toStdString();
}

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// Gives normalizedPathKey a std::string signature, so that autoTagLibrary can hand it to
// runAutoTagging as a plain function pointer.
std::string tagPathKey(const std::string& path)
{
    return normalizedPathKey(QString::fromStdString(path));
}

// Reads a disk file or a ":/" resource whole. An unopenable file and an empty one both give an
// empty string, so callers can test only for emptiness.
std::string readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// The Google Fonts catalogue: a downloaded copy in the data folder when it
// looks complete, else the one built into the program.
std::string readGoogleCatalogue()
{
    const QString downloaded = QString::fromStdString(Kernova::FontDatabase::getDataDirectory()) +
                               QStringLiteral("/google_fonts_catalog.json");
    // QFileInfo reports size 0 for a missing file, so a missing copy and one of 100000 bytes or
    // fewer both fall through to the built-in resource.
    if (QFileInfo(downloaded).size() > 100000) {
        std::string bytes = readResource(downloaded);
        // A copy that passes the size test may still fail to open or read; the empty result then
        // leads to the built-in catalogue.
        if (!bytes.empty())
            return bytes;
    }
    return readResource(QStringLiteral(":/Data/google_fonts_catalog.json"));
}

// Tags stored without a colour are shown in the same orange that createTag gives to a new tag when
// no colour is passed.
QString tagColor(const std::string& color)
{
    return color.empty() ? QStringLiteral("#ea580c") : qs(color);
}

}  // namespace

// Dereferences the store pointer without a test, so the store must be set before any member that
// calls this one runs.
CollectionStore& FontCatalogModel::organisationStore() const
{
    return *organisation.store();
}

// Counted from the store's list on each call, so it needs no upkeep when favourites change.
int FontCatalogModel::favoriteCount() const
{
    return static_cast<int>(organisationStore().getFavorites().size());
}

// --- Collections ---

QVariantList FontCatalogModel::organisationCollections() const
{
    QVariantList list;
    for (const CollectionTreeEntry& e :
         buildCollectionTree(organisationStore().getCollections(), organisation.expansion().collapsed())) {
        QVariantMap m;
        m.insert(QStringLiteral("id"), qs(e.id));
        m.insert(QStringLiteral("name"), qs(e.name));
        m.insert(QStringLiteral("icon"), qs(e.icon));
        m.insert(QStringLiteral("color"), qs(e.color));
        m.insert(QStringLiteral("parentId"), qs(e.parentId));
        m.insert(QStringLiteral("depth"), e.depth);
        m.insert(QStringLiteral("hasChildren"), e.hasChildren);
        m.insert(QStringLiteral("isExpanded"), e.isExpanded);
        m.insert(QStringLiteral("count"), e.count);
        m.insert(QStringLiteral("ownCount"), e.ownCount);
        m.insert(QStringLiteral("isSmart"), e.isSmart);
        m.insert(QStringLiteral("isActive"), e.isActive);
        list.append(m);
    }
    return list;
}

bool FontCatalogModel::isCollectionExpanded(const QString& collectionId) const
{
    return organisation.expansion().isExpanded(collectionId);
}

void FontCatalogModel::toggleCollectionExpansion(const QString& collectionId)
{
    if (collectionId.isEmpty())
        return;
    organisation.expansion().toggle(collectionId);
    announceCollectionsChanged();
}

void FontCatalogModel::createCollection(const QString& name, const QString& color)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    // The trimmed name is what gets stored; a name made of blanks alone was turned away above.
    organisationStore().createCollection(utf8(trimmed), "folder", utf8(color));
    announceCollectionsChanged();
}

// Needs both a name and a parent id. An empty parent is refused rather than turned into a
// top-level collection, for which createCollection exists.
void FontCatalogModel::createSubCollection(const QString& parentId, const QString& name, const QString& color)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || parentId.isEmpty())
        return;
    organisationStore().createSubCollection(utf8(trimmed), utf8(parentId), utf8(color));
    // Opened before the announcement, so that the tree rebuilt in answer to it already shows the
    // new child under its parent.
    organisation.expansion().expand(parentId);
    announceCollectionsChanged();
}

// The name is required even when only the colour changes: a blank name makes the whole call do
// nothing, so callers pass the current name along.
void FontCatalogModel::updateCollection(const QString& id, const QString& name, const QString& color)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || id.isEmpty())
        return;
    organisationStore().updateCollection(utf8(id), utf8(trimmed), utf8(color));
    announceCollectionsChanged();
}

// Removes the collection and then checks whether the view still has something to show. The view
// check must come after the store's delete, because it asks the store whether the shown collection
// still exists.
void FontCatalogModel::deleteCollection(const QString& id, bool cascadeDelete)
{
    organisation.pathListsChanged();
    organisationStore().deleteCollection(utf8(id), cascadeDelete);
    organisation.expansion().expand(id);
    // A cascading delete can take the shown collection with it although its id differs from the
    // deleted one. Say B lies under A and B is shown: deleting A with cascade leaves shown == id
    // false, but findCollection(B) finds nothing, so shownIsGone is true. If B survives the
    // delete, the view stays on it.
    const QString shown = viewState.activeCollectionId();
    const bool shownIsGone =
        !shown.isEmpty() && (shown == id || !organisationStore().findCollection(utf8(shown)));
    if (shownIsGone) {
        // Back to the whole library without the collection.
        if (viewState.filterMode() == 0) {
            // When the filter mode is 0 already, the active id is cleared and signalled here
            // first; in other modes the setFilterMode call below is the only step taken.
            viewState.setActiveCollectionId({});
            emit activeCollectionIdChanged();
        }
        setFilterMode(0);
    }
    announceCollectionsChanged();
}

bool FontCatalogModel::canReparentCollection(const QString& collectionId, const QString& targetParentId) const
{
    // The leading :: is needed, because the member of the same name would otherwise hide the free
    // function. That function judges the move against the store's current list of collections.
    return ::canReparentCollection(organisationStore().getCollections(), utf8(collectionId.trimmed()),
                                   utf8(targetParentId.trimmed()));
}

// Returns false without touching the store when the move is not allowed. Both ids are trimmed
// first, so the check and the store see the same text.
bool FontCatalogModel::reparentCollection(const QString& collectionId, const QString& newParentId)
{
    const QString id = collectionId.trimmed();
    const QString parent = newParentId.trimmed();
    if (!canReparentCollection(id, parent))
        return false;
    organisationStore().reparentCollection(utf8(id), utf8(parent));
    // An empty parent is still passed to the store above; only a named parent has a branch to
    // open.
    if (!parent.isEmpty())
        organisation.expansion().expand(parent);
    announceCollectionsChanged();
    // Reloads for whichever collection is shown, not just the moved one: a view that includes
    // sub-collections takes its paths from the tree below it, and the move may have added or
    // removed a branch there.
    if (viewState.filterMode() == 7 && !viewState.activeCollectionId().isEmpty())
        loadFromDatabase();
    return true;
}

// Resets the view when it shows that collection.
void FontCatalogModel::refreshShownCollection(const QString& collectionId)
{
    if (viewState.filterMode() == 7 && viewState.activeCollectionId() == collectionId)
        loadFromDatabase();
}

// Files of a row as the membership operations send them to the store.
QStringList FontCatalogModel::collectionFilesOfRow(const FontItem& row)
{
    QStringList files;
    auto add = [&](const QString& path, const QString& local) {
        if (!path.isEmpty())
            files << path;
        if (!local.isEmpty() && local != path)
            files << local;
    };
    add(row.filePath, row.localPath);
    for (const FontStyleItem& s : row.styles)
        add(s.filePath, s.localPath);
    return files;
}

// Works in three steps: check the row number, hydrate the row, then copy it. The store is written
// to after the read access has ended, working from the copy alone.
void FontCatalogModel::addFontToCollection(const QString& collectionId, int row)
{
    FontItem item;
    {
        auto lists = rowStore.read();
        if (row < 0 || row >= lists->rows.size())
            return;
    }
    // Runs between the two read scopes, so that the copy below is taken from the row after
    // hydration.
    ensureRangeHydrated(row, row);
    {
        auto lists = rowStore.read();
        // Checked again because the list was released in between and may have become shorter. The
        // lower bound needs no second test, since row itself has not changed.
        if (row >= lists->rows.size())
            return;
        item = lists->rows.at(row);
    }
    organisation.pathListsChanged();
    for (const QString& path : collectionFilesOfRow(item))
        organisationStore().addFontToCollection(utf8(collectionId), utf8(path));
    announceCollectionsChanged();
    refreshShownCollection(collectionId);
}

void FontCatalogModel::removeFontFromCollection(const QString& collectionId, int row)
{
    if (collectionId.isEmpty())
        return;
    FontItem item;
    {
        auto lists = rowStore.read();
        if (row < 0 || row >= lists->rows.size())
            return;
        // Copied so that the store calls below run without holding the row lists.
        item = lists->rows.at(row);
    }
    organisation.pathListsChanged();
    for (const QString& path : collectionFilesOfRow(item))
        organisationStore().removeFontFromCollection(utf8(collectionId), utf8(path));
    announceCollectionsChanged();
    refreshShownCollection(collectionId);
}

// Takes out just the one path given, whereas removeFontFromCollection takes out the paths of a
// whole row, styles included.
void FontCatalogModel::removeFontPathFromCollection(const QString& collectionId, const QString& filePath)
{
    if (collectionId.isEmpty() || filePath.isEmpty())
        return;
    organisation.pathListsChanged();
    organisationStore().removeFontFromCollection(utf8(collectionId), utf8(filePath));
    announceCollectionsChanged();
    refreshShownCollection(collectionId);
}

// Returns positions in the filtered row list, in ascending order. They hold only as long as that
// list stays as it is, so use them at once and do not keep them.
QList<int> FontCatalogModel::selectedVisibleRows() const
{
    QList<int> out;
    if (!selection.hasIds())
        return out;
    auto lists = rowStore.read();
    for (int i = 0; i < lists->rows.size(); ++i)
        if (selection.containsId(lists->rows.at(i).familyId))
            out << i;
    return out;
}

void FontCatalogModel::addSelectedToCollection(const QString& collectionId)
{
    if (collectionId.isEmpty() || !selection.hasIds())
        return;
    organisation.pathListsChanged();
    // The selected rows in view, as the batch pill counts them.
    std::vector<std::string> paths;
    {
        auto lists = rowStore.read();
        // Two lists are used on purpose: the rows in view decide which family ids count, and the
        // full list then supplies the files of those families. The set makes each lookup cheap
        // while the whole library is walked.
        const QList<int> shown = selection.shownIds(lists->rows);
        const QSet<int> wanted(shown.begin(), shown.end());
        for (const FontItem& item : lists->allRows)
            if (wanted.contains(item.familyId))
                for (const QString& p : collectionFilesOfRow(item))
                    paths.push_back(utf8(p));
    }
    // Sent as one batch once the read scope has closed. With no paths found the store is left
    // alone.
    if (!paths.empty())
        (void)organisationStore().addFontsToCollection(utf8(collectionId), paths);  // fonts already in it stay
    announceCollectionsChanged();
    refreshShownCollection(collectionId);
}

void FontCatalogModel::removeSelectedFromCollection(const QString& collectionId)
{
    if (collectionId.isEmpty() || !selection.hasIds())
        return;
    organisation.pathListsChanged();
    // Paths are gathered under read access and handed to the store as one batch after it ends,
    // rather than one call for each file.
    std::vector<std::string> paths;
    {
        auto lists = rowStore.read();
        for (const FontItem& item : lists->allRows)
            if (selection.containsId(item.familyId))
                for (const QString& p : collectionFilesOfRow(item))
                    paths.push_back(utf8(p));
    }
    if (!paths.empty())
        (void)organisationStore().removeFontsFromCollection(utf8(collectionId), paths);  // fonts not in it stay out
    announceCollectionsChanged();
    refreshShownCollection(collectionId);
}

// Accepts both QUrl values and plain strings, brings them to one spelling and adds them in a
// single batch. Returns the number the store reports, or 0 when there is no collection id or
// nothing usable was dropped.
int FontCatalogModel::addDroppedFontsToCollection(const QString& collectionId, const QVariantList& urls)
{
    if (collectionId.isEmpty())
        return 0;
    // A set, so that a file dropped twice under spellings that clean up to the same path is sent
    // once. The order of the drop is lost, which membership does not depend on.
    QSet<QString> dropped;
    for (const QVariant& element : urls) {
        QString text;
        if (element.metaType() == QMetaType::fromType<QUrl>()) {
            const QUrl url = element.toUrl();
            text = url.isLocalFile() ? url.toLocalFile() : url.toString();
        } else {
            text = element.toString();
            if (text.startsWith(QLatin1String("file:///"), Qt::CaseInsensitive))
                text = QUrl(text).toLocalFile();
        }
        if (text.isEmpty())
            continue;
        // Web addresses are kept letter for letter, because QDir::cleanPath folds repeated slashes
        // and would damage the double slash after the scheme.
        if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
            text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
            dropped.insert(text);
        else
            dropped.insert(QDir::toNativeSeparators(QDir::cleanPath(text)));
    }
    if (dropped.isEmpty())
        return 0;
    std::vector<std::string> paths;
    for (const QString& p : dropped)
        paths.push_back(utf8(p));
    const int64_t added = organisationStore().addFontsToCollection(utf8(collectionId), paths);
    announceCollectionsChanged();
    refreshShownCollection(collectionId);
    logInfo("addDroppedFontsToCollection: Added " + std::to_string(added) +
            " font(s) to collection ID: " + utf8(collectionId));
    return static_cast<int>(added);
}

// Member paths the collection view shows: the collection's own and, with
// includeSubCollectionFonts, those of its descendants; sorted, no repeats.
QStringList FontCatalogModel::collectionViewPaths(const QString& collectionId) const
{
    QStringList out;
    for (const std::string& p :
         collectionViewPathList(organisationStore(), utf8(collectionId), viewState.includeSubCollectionFonts()))
        out << qs(p);
    return out;
}

// Exports the collection to disk, offers the resulting folder together with the collection's id
// and name, and draws the picture that follows the pointer. The export finishes before the drag
// begins, so the folder is in place when a target asks for it.
void FontCatalogModel::startDragCollection(const QString& collectionId)
{
    if (collectionId.isEmpty())
        return;
    const std::optional<CollectionRecord> record = organisationStore().findCollection(utf8(collectionId));
    if (!record)
        return;
    // The function given here builds the exporter and captures this model and a reference to its
    // store, so the exporter must not outlive either of them.
    CollectionExporter& exporter = organisation.exporter([this] {
        // A member stands for every file of the family row that holds it.
        return std::make_shared<CollectionExporter>(
            organisationStore(), [this](const std::vector<std::string>& members) {
                // The members themselves go into the list first, so a member that matches no row
                // is still exported. Then each matching row adds its files: with member R and a
                // family row R holding styles R and B, the list becomes R, R, R, B. Repeats are
                // thus normal here.
                QSet<QString> memberSet;
                QStringList files;
                for (const std::string& m : members) {
                    memberSet.insert(qs(m));
                    files << qs(m);
                }
                auto lists = rowStore.read();
                for (const FontItem& row : lists->allRows) {
                    // An empty local path means that there is no separate one, so it is not looked
                    // up; otherwise an empty member would match each row without a local path.
                    bool matches = memberSet.contains(row.filePath) ||
                                   (!row.localPath.isEmpty() && memberSet.contains(row.localPath));
                    for (const FontStyleItem& s : row.styles)
                        matches = matches || memberSet.contains(s.filePath) ||
                                  (!s.localPath.isEmpty() && memberSet.contains(s.localPath));
                    if (matches)
                        files << collectionFilesOfRow(row);
                }
                return files;
            });
    });
    const QString name = qs(record->name);
    const QPalette palette = QGuiApplication::palette();
    // An empty or unreadable colour text gives an invalid QColor, which the palette's highlight
    // colour then replaces.
    QColor color(qs(record->color));
    if (!color.isValid())
        color = palette.color(QPalette::Highlight);
    const CollectionExporter::Result result = exporter.exportCollection(utf8(collectionId));

    auto* mime = new QMimeData;
    // Without an exported folder the drag still starts, carrying the two application formats but
    // no file URL, so targets that read those formats can still take the drop.
    if (!result.topFolder.isEmpty())
        mime->setUrls({QUrl::fromLocalFile(result.topFolder)});
    mime->setData(QStringLiteral("application/x-kernova-collection-id"), collectionId.toUtf8());
    mime->setData(QStringLiteral("application/x-kernova-collection-name"), name.toUtf8());

    QImage image(220, 36, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted to a pixmap; a QPainter
        // must not still be active on the image at that point.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, 1.5));
        p.setBrush(palette.color(QPalette::Window));
        // The frame is inset by 1 pixel, which leaves room for the outer half of the 1.5 pixel
        // pen, 0.75 pixels, so the border is not cut off at the image edge.
        p.drawRoundedRect(QRectF(1, 1, 218, 34), 6, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(7, 7, 22, 22));
        QFont font = p.font();
        font.setPixelSize(10);
        font.setWeight(QFont::Bold);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(7, 7, 22, 22), Qt::AlignCenter, name.isEmpty() ? QStringLiteral("#") : name.left(1).toUpper());
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(palette.color(QPalette::WindowText));
        const QString label = collectionDragLabel(name, result.exportedFileCount, result.subCollectionCount);
        // The text starts at x = 35, to the right of the disc that ends at 29, and is cut to 175
        // pixels. It thus ends by x = 210, inside the frame. The elision is measured with the same
        // font the painter uses, which keeps the two widths in step.
        p.drawText(QRectF(35, 0, 175, 36), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(label, Qt::ElideRight, 175));
    }
    auto* drag = new QDrag(QCoreApplication::instance());
    // QDrag takes ownership of the mime data, so it is not deleted here.
    drag->setMimeData(mime);
    drag->setPixmap(QPixmap::fromImage(image));
    // Puts the pointer at half of the picture's height of 36, near the right side of the disc.
    drag->setHotSpot(QPoint(20, 18));
    logInfo("Drag of collection tree started: " + utf8(collectionId) + " (" + std::to_string(result.exportedFileCount) +
            " files, " + std::to_string(result.subCollectionCount) + " sub-collections)");
    // Returns once the drag has ended, which is why the clean-up and the closing log line can
    // simply follow it.
    drag->exec(Qt::CopyAction | Qt::MoveAction);
    drag->deleteLater();
    logInfo("Drag of collection tree finished.");
}

// --- User tags ---

QVariantList FontCatalogModel::organisationUserTags() const
{
    QVariantList list;
    if (!services.database)
        return list;
    // With families grouped, a tag counts families: a path's family is that
    // of the held row showing it, else the database's, else the Google
    // catalogue's; a path none of them knows counts on its own.
    QHash<QString, QSet<QString>> countedByTag;
    {
        auto lists = rowStore.read();
        // Positions in pathIndex are looked up in this list: the cached library rows when there
        // are any, else all rows. The range test below guards against a position beyond its end.
        const QList<FontItem>& library = lists->cachedLibraryRows.isEmpty() ? lists->allRows : lists->cachedLibraryRows;
        for (auto it = organisation.fileTags().byKey().cbegin(); it != organisation.fileTags().byKey().cend(); ++it) {
            QString counted = it.key();
            // Sets do the merging. If the regular and bold files of one family carry a tag, both
            // give the same lower-case family name and the tag counts 1; without grouping, their
            // two path keys stay apart and it counts 2.
            if (viewState.groupByFamily()) {
                const int held = lists->pathIndex.value(pathIndexKey(it.key()), -1);
                if (held >= 0 && held < library.size())
                    counted = library.at(held).family.toLower();
                else if (lists->dbPathToFamily.contains(it.key()))
                    counted = lists->dbPathToFamily.value(it.key()).toLower();
                else if (lists->googlePathIndex.contains(pathIndexKey(it.key())))
                    counted = lists->googlePathIndex.value(pathIndexKey(it.key()));
                else
                    counted = QStringLiteral("raw_") + it.key();
            }
            for (const QString& tag : it.value())
                countedByTag[tag].insert(counted);
        }
    }
    for (const Kernova::TagRecord& tag : services.database->getAllTags()) {
        QVariantMap m;
        const QString id = qs(tag.id);
        m.insert(QStringLiteral("id"), id);
        m.insert(QStringLiteral("name"), qs(tag.name));
        m.insert(QStringLiteral("color"), tagColor(tag.color));
        m.insert(QStringLiteral("fontCount"), static_cast<int>(countedByTag.value(id).size()));
        m.insert(QStringLiteral("isActive"), viewState.activeFilterTags().contains(id));
        list.append(m);
    }
    return list;
}

// Serves the cached list while it is still valid. When it is stale, the path index must be ready
// before the list is rebuilt, because the grouped counts use it to find the row that holds a path.
QVariantList FontCatalogModel::userTags() const
{
    if (!organisation.userTagsStale())
        return organisation.userTags({});
    // An empty index counts as missing only if there are rows to index; for an empty library an
    // empty index is correct and nothing is rebuilt. The read scope closes before
    // rebuildPathIndex, which changes the lists, is called.
    bool indexMissing = false;
    {
        auto lists = rowStore.read();
        indexMissing = lists->pathIndex.isEmpty() && !(lists->allRows.isEmpty() && lists->cachedLibraryRows.isEmpty());
    }
    // The index is a cache of the rows; filling it changes nothing a
    // reader of the model sees.
    if (indexMissing)
        const_cast<FontCatalogModel*>(this)->rebuildPathIndex();
    return organisation.userTags([this] { return organisationUserTags(); });
}

// Tells, for each tag found on the selected rows, how many of them carry it. With 3 families
// selected, a tag on 2 of them is reported as 2 of 3 and partial, and a tag on all 3 as full.
QVariantList FontCatalogModel::organisationSelectedFontTags() const
{
    QVariantList list;
    if (!selection.hasIds() || !services.database)
        return list;
    QHash<QString, int> applied;
    {
        auto lists = rowStore.read();
        for (const FontItem& row : lists->rows) {
            if (!selection.containsId(row.familyId))
                continue;
            for (const QString& t : organisation.fileTags().tagsOfRow(row))
                ++applied[t];
        }
    }
    const int total = static_cast<int>(selection.idCount());
    for (const Kernova::TagRecord& tag : services.database->getAllTags()) {
        // QHash gives 0 for an id it does not hold, so tags that no selected row carries are left
        // out. Walking the database's tags also drops ids that have no tag record.
        const int count = applied.value(qs(tag.id));
        if (count < 1)
            continue;
        QVariantMap m;
        m.insert(QStringLiteral("id"), qs(tag.id));
        m.insert(QStringLiteral("name"), qs(tag.name));
        m.insert(QStringLiteral("color"), tagColor(tag.color));
        m.insert(QStringLiteral("appliedCount"), count);
        m.insert(QStringLiteral("totalCount"), total);
        m.insert(QStringLiteral("isFull"), count >= total);
        m.insert(QStringLiteral("isPartial"), count < total);
        m.insert(QStringLiteral("state"), count < total ? QStringLiteral("partial") : QStringLiteral("full"));
        list.append(m);
    }
    return list;
}

// Returns the new tag's id, or an empty string if the name is blank, there is no database, the id
// is taken or saving fails. createAndAssignTagToSelected relies on that empty string to stop.
QString FontCatalogModel::createTag(const QString& name, const QString& color)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !services.database)
        return {};
    const std::string id = tagIdForName(utf8(trimmed));
    // Two names with one id would silently merge: the second is refused.
    for (const Kernova::TagRecord& existing : services.database->getAllTags()) {
        if (existing.id == id) {
            logInfo("createTag: a tag with the id '" + id + "' already exists ('" + existing.name + "'); '" +
                    utf8(trimmed) + "' not created");
            return {};
        }
    }
    Kernova::TagRecord tag;
    tag.id = id;
    tag.name = utf8(trimmed);
    tag.color = color.isEmpty() ? "#ea580c" : utf8(color);
    tag.icon = "tag";
    tag.createdAt = static_cast<int64_t>(std::time(nullptr));
    if (!services.database->saveTag(tag))
        return {};
    announceUserTagsChanged();
    return qs(id);
}

// An empty name or colour leaves that field as it was. The id stays the same even when the name
// changes, so the files already tagged keep their tag. Returns false for an unknown id or a failed
// save.
bool FontCatalogModel::updateTag(const QString& id, const QString& newName, const QString& newColor)
{
    if (id.isEmpty() || !services.database)
        return false;
    // Taken by value, so the edits below change a copy that goes back through saveTag.
    for (Kernova::TagRecord tag : services.database->getAllTags()) {
        if (tag.id != utf8(id))
            continue;
        if (!newName.trimmed().isEmpty())
            tag.name = utf8(newName.trimmed());
        if (!newColor.isEmpty())
            tag.color = utf8(newColor);
        const bool saved = services.database->saveTag(tag);
        if (saved)
            announceUserTagsChanged();
        return saved;
    }
    return false;
}

// The database goes first: if it refuses, the tags held in memory and the active filter remain
// untouched and the caller gets false.
bool FontCatalogModel::deleteTag(const QString& id)
{
    if (id.isEmpty() || !services.database || !services.database->deleteTag(utf8(id)))
        return false;
    organisation.fileTags().dropTag(id);
    // A filter that still named the deleted tag would ask for something no file can carry any
    // more, so the id is taken out of a copy of the list and the shortened list is set.
    if (viewState.activeFilterTags().contains(id)) {
        QStringList tags = viewState.activeFilterTags();
        tags.removeAll(id);
        setActiveFilterTags(tags);
        emit hasActiveFiltersChanged();
    }
    announceUserTagsChanged();
    emit selectedFontTagsChanged();
    return true;
}

// Tags the selected rows in view. assignToRow updates the tags in memory and returns the path keys
// to store; these are collected over all rows and written in one batch.
void FontCatalogModel::assignTagToSelected(const QString& tagId)
{
    if (tagId.isEmpty() || !selection.hasIds() || !services.database)
        return;
    std::vector<std::string> keys;
    for (int i : selectedVisibleRows()) {
        FontItem row;
        {
            // The row is copied in a short read scope of its own, so the tag update below does not
            // run while the row lists are held.
            auto lists = rowStore.read();
            row = lists->rows.at(i);
        }
        for (std::string& key : organisation.fileTags().assignToRow(row, tagId))
            keys.push_back(std::move(key));
    }
    // No keys means no database call. A refused batch is reported to the user by a toast, and both
    // announcements below follow in either case.
    if (!keys.empty())
        if (!services.database->batchAssignFontTags(utf8(tagId), keys, false, true))
            emit folderSyncToast(QStringLiteral("The tag could not be saved."), QStringLiteral("warning"),
                                 ToastKind::failure);
    announceUserTagsChanged();
    emit selectedFontTagsChanged();
}

// The counterpart of assignTagToSelected: removeFromRow edits the tags in memory and returns the
// keys that the database then drops in one batch.
void FontCatalogModel::removeTagFromSelected(const QString& tagId)
{
    if (tagId.isEmpty() || !selection.hasIds() || !services.database)
        return;
    std::vector<std::string> keys;
    for (int i : selectedVisibleRows()) {
        FontItem row;
        {
            auto lists = rowStore.read();
            row = lists->rows.at(i);
        }
        for (std::string& key : organisation.fileTags().removeFromRow(row, tagId))
            keys.push_back(std::move(key));
    }
    if (!keys.empty())
        if (!services.database->batchRemoveFontTags(utf8(tagId), keys))
            emit folderSyncToast(QStringLiteral("The tag could not be removed."), QStringLiteral("warning"),
                                 ToastKind::failure);
    announceUserTagsChanged();
    emit selectedFontTagsChanged();
}

// If createTag refuses the name, for example because a tag with the same id exists, nothing is
// assigned and the selection keeps its tags.
void FontCatalogModel::createAndAssignTagToSelected(const QString& name, const QString& color)
{
    const QString id = createTag(name, color);
    if (!id.isEmpty())
        assignTagToSelected(id);
}

QVariantList FontCatalogModel::getTagsForFont(const QString& filePath)
{
    QVariantList list;
    if (filePath.isEmpty() || !services.database)
        return list;
    const QStringList ids = organisation.fileTags().tagsOf(filePath);
    // Most of the work is skipped for an untagged file: the list of all tags is fetched only if
    // there are ids to look up.
    if (ids.isEmpty())
        return list;
    for (const Kernova::TagRecord& tag : services.database->getAllTags()) {
        if (!ids.contains(qs(tag.id)))
            continue;
        QVariantMap m;
        m.insert(QStringLiteral("id"), qs(tag.id));
        m.insert(QStringLiteral("name"), qs(tag.name));
        m.insert(QStringLiteral("color"), tagColor(tag.color));
        list.append(m);
    }
    return list;
}

// Builds the complete map from path to tag ids first and hands it over in one call. Paths are used
// as the database spells them.
void FontCatalogModel::loadTagsFromDb()
{
    if (!services.database)
        return;
    QMap<QString, QStringList> map;
    for (const auto& [path, tags] : services.database->getAllFontTagsMapping()) {
        QStringList& ids = map[qs(path)];
        for (const std::string& t : tags)
            ids << qs(t);
    }
    applyFontTagMap(map);
}

// --- Automatic tagging ---

void FontCatalogModel::autoTagLibrary(bool includeGoogleFonts)
{
    if (progress.autoTagging()) {
        logWarn("Auto-tagging is already in progress.");
        return;
    }
    // Tested before the running flag is set; returning after that point would leave the flag on,
    // since only the finished task clears it.
    Kernova::FontDatabase* db = services.database;
    if (!db)
        return;
    progress.setAutoTagging(true);
    emit isAutoTaggingChanged();

    std::vector<AutoTagGoogleRow> google;
    if (includeGoogleFonts && m_googleFontsEnabled) {
        auto lists = rowStore.read();
        // Copied into plain rows, so the task neither reads the model's lists nor holds access to
        // them while it works.
        for (const FontItem& item : lists->googleRows) {
            AutoTagGoogleRow row;
            row.family = utf8(item.family);
            row.category = utf8(item.category);
            // A row's 255 is handed to the tagger as -1; other values pass unchanged.
            row.classification = item.classification == 255 ? -1 : item.classification;
            row.isMonospace = item.isMonospace;
            row.isVariable = item.isVariable;
            row.isColor = item.isColor;
            row.format = utf8(item.format);
            row.propWidth = item.propWidth;
            row.propCase = item.propCase;
            row.filePath = utf8(item.filePath);
            for (const FontStyleItem& s : item.styles)
                row.styles.push_back({utf8(s.styleName), utf8(s.filePath), utf8(s.remoteUrl), utf8(s.format),
                                      s.isVariable, s.isColor, s.propWidth});
            google.push_back(std::move(row));
        }
    }

    // Captures the database pointer and the copied rows but not this, so the task itself does not
    // touch the model. The database must stay alive until the task is done. The lambda is mutable
    // because it may refill the google list.
    auto work = [db, google = std::move(google),
                 includeGoogleFonts]() mutable -> std::function<void(FontCatalogModel&)> {
        // With no rows copied above, the rows are built from the catalogue files instead. Reading
        // and parsing them here keeps that work out of the calling function.
        if (includeGoogleFonts && google.empty())
            google = googleRowsFromCatalog(readGoogleCatalogue(), readResource(":/Data/google_variable_fonts.json"));
        AutoTagResult result = runAutoTagging(*db, google, includeGoogleFonts, &tagPathKey);
        // The task returns this function, which receives the model and makes all changes to it.
        // The order matters: path families, tags and path index are brought up to date before the
        // tags are announced, because organisationUserTags reads all three for its counts.
        return [result = std::move(result)](FontCatalogModel& model) {
            FontCatalogModel* m = &model;
            m->progress.setAutoTagging(false);
            emit m->isAutoTaggingChanged();
            {
                // The write scope covers just the inserts and ends before the calls below, some of
                // which work on the same lists.
                auto lists = m->rowStore.write();
                for (const auto& [key, family] : result.pathFamilies)
                    lists->dbPathToFamily.insert(qs(key), qs(family));
            }
            m->loadTagsFromDb();
            m->rebuildPathIndex();
            m->updateCategoryCounts(true);
            m->announceUserTagsChanged();
            emit m->selectedFontTagsChanged();
            emit m->autoTagFinished(result.tagsCount, result.fontsCount);
            // New tags can change which fonts pass a tag filter, so the rows are reloaded only
            // when such a filter is active.
            if (!m->viewState.activeFilterTags().isEmpty())
                m->loadFromDatabase();
        };
    };
    runModelTask<FontCatalogModel>(services.runTask, this, std::move(work));
}
