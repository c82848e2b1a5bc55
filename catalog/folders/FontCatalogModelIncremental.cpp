// Changes on disk in the catalogue: the batches the folder watcher reports
// (removed files leave the rows at once, new and changed files are merged
// in) and the low-priority pass that drops catalogued files confirmed gone.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/CatalogNotices.h"
#include "catalog/model/ToastKind.h"

#include "activation/RemovedFileDeactivation.h"
#include "analysis/BackgroundJobQueue.h"
#include "catalog/model/PostToModel.h"
#include "fontfile/FaceKey.h"

#include "catalog/filter/CatalogLoader.h"
#include "catalog/filter/RowBuilder.h"
#include "catalog/folders/FolderPaths.h"
#include "catalog/folders/FolderServices.h"
#include "catalog/folders/WatchedFolders.h"
#include "catalog/model/RowKeys.h"
#include "db/FontDatabase.h"
#include "library/FontDiscovery.h"
#include "library/organisation/CollectionStore.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Up to this many removed paths are applied row by row; more reset the view.
constexpr qsizetype kInPlaceRemovalLimit = 20;

// The last component of a path written with or without a trailing slash.
QString fileNameOf(QString path)
{
    path = path.trimmed();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return QFileInfo(path).fileName();
}

std::vector<std::string> utf8List(const QStringList& list)
{
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const QString& s : list)
        out.push_back(s.toStdString());
    return out;
}

// "file_path IN (?, ...)" over one chunk of paths.
Kernova::SqlCondition pathIn(const std::vector<std::string>& paths, std::size_t first, std::size_t count)
{
    Kernova::SqlCondition c;
    c.sql = "file_path IN (";
    for (std::size_t i = 0; i < count; ++i) {
        c.sql += i ? ", ?" : "?";
        c.values.emplace_back(paths[first + i]);
    }
    c.sql += ")";
    return c;
}

// What taking the styles whose path key is in `keys` out of a row leaves.
struct StylesLeft {
    enum Outcome { Unchanged, Changed, Gone } outcome = Unchanged;
    FontItem row;  // the row without those styles, when Changed
};

// Whether the file at `path` is among those removed, by its row key.
bool isRemovedFile(const QString& path, const QSet<QString>& keys)
{
    return keys.contains(FontCatalogModel::normalizePathKey(path));
}

// A row whose representative file went shows its first remaining style. The
// row is only read: one that loses none is not copied, and one that loses
// all of them (a folder renamed whole) is not copied to be emptied.
StylesLeft stylesLeft(const FontItem& row, const QSet<QString>& keys)
{
    const QList<FontStyleItem>& styles = row.styles;
    const auto goes = [&](const FontStyleItem& s) {
        return isRemovedFile(s.filePath, keys);
    };
    const auto firstGone = std::find_if(styles.cbegin(), styles.cend(), goes);
    if (firstGone == styles.cend())
        return {};
    QList<FontStyleItem> kept(styles.cbegin(), firstGone);
    std::copy_if(firstGone + 1, styles.cend(), std::back_inserter(kept),
                 [&](const FontStyleItem& s) { return !goes(s); });
    if (kept.isEmpty())
        return {StylesLeft::Gone, {}};
    StylesLeft left{StylesLeft::Changed, row};
    FontItem& changed = left.row;
    changed.styles = std::move(kept);
    changed.styleCount = static_cast<int32_t>(changed.styles.size());
    if (isRemovedFile(changed.filePath, keys)) {
        changed.filePath = changed.styles.first().filePath;
        changed.subfamily = changed.styles.first().styleName;
    }
    return left;
}

// The row keys the removal of `removed` takes away: each path's and, for a
// collection, those of its other faces. Plain work on strings, for any thread.
QSet<QString> removedRowKeys(const QStringList& removed)
{
    QSet<QString> keys;
    keys.reserve(removed.size());
    for (const QString& p : removed) {
        keys.insert(FontCatalogModel::normalizePathKey(p));
        // A collection's other faces go with its file.
        const std::string file = p.toStdString();
        if (Kernova::hasCollectionExtension(file))
            for (uint32_t face = 1; face < Kernova::kMaxCollectionFaces; ++face)
                keys.insert(
                    FontCatalogModel::normalizePathKey(QString::fromStdString(Kernova::makeFaceKey(file, face))));
    }
    keys.remove(QString());
    return keys;
}

// A list of family rows without the styles whose path key is in `keys`:
// rows that lost their last style go (stub rows, which hold no styles yet,
// stay). The list is read, not written, so one shared with the other lists
// is not copied whole first, and only the rows left are copied: when most
// go (a folder renamed), the work is a look-up a style. A list no row of
// which changes (a large library's stubs) comes back as it is.
QList<FontItem> withoutStyles(const QList<FontItem>& rows, const QSet<QString>& keys)
{
    QList<FontItem> left;
    // The list is allocated once, when its first row is kept, not once a
    // doubling: each large block is a mapping of its own, and a mapping
    // waits for the process's memory map, which busy parse threads hold too.
    const auto keep = [&](FontItem row) {
        if (left.capacity() == 0)
            left.reserve(rows.size());
        left.append(std::move(row));
    };
    qsizetype uncopied = 0;  // the first unchanged row not yet copied
    bool changed = false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        StylesLeft s = stylesLeft(rows.at(i), keys);
        if (s.outcome == StylesLeft::Unchanged)
            continue;
        changed = true;
        for (; uncopied < i; ++uncopied)
            keep(rows.at(uncopied));
        uncopied = i + 1;
        if (s.outcome == StylesLeft::Changed)
            keep(std::move(s.row));
    }
    if (!changed)
        return rows;
    for (; uncopied < rows.size(); ++uncopied)
        keep(rows.at(uncopied));
    return left;
}

// Whether a row of `rows` holds a file whose path key is in `keys`: a style
// of a family row, or, where the rows are styles (`familyRows` false), the
// row's own file. Stops at the first.
template <typename Rows>
bool holdsAnyKey(const Rows& rows, const QSet<QString>& keys, bool familyRows)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const FontItem& row = rows.at(i);
        if (!familyRows) {
            if (isRemovedFile(row.filePath, keys))
                return true;
            continue;
        }
        for (const FontStyleItem& style : row.styles)
            if (isRemovedFile(style.filePath, keys))
                return true;
    }
    return false;
}

}  // namespace

// Under the write lock, after rows moved: the hydrated set and the held
// list caches follow `rows` and `allRows` again. A cache let go of may hold
// the last copy of every row (the rows changed since it was taken), so it
// is freed on a worker: for a large library that is many milliseconds.
void FontCatalogModel::resyncRowCachesLocked(HeldRows& lists)
{
    lists.hydratedRows.follow();
    QList<FontItem> oldLibrary = std::exchange(lists.cachedLibraryRows, QList<FontItem>());
    QList<FontItem> oldSystem = std::exchange(lists.cachedSystemRows, QList<FontItem>());
    // The held view caches follow the rows of their own view only.
    const bool unfiltered = isViewUnfiltered();
    if (viewState.filterMode() == 0 && unfiltered)
        lists.cachedLibraryRows = lists.allRows;
    if (viewState.filterMode() == 9 && unfiltered)
        lists.cachedSystemRows = lists.allRows;
    const auto lastCopy = [](const QList<FontItem>& list) { return !list.isEmpty() && list.isDetached(); };
    if (lastCopy(oldLibrary) || lastCopy(oldSystem))
        services.runTask([oldLibrary = std::move(oldLibrary), oldSystem = std::move(oldSystem)] {});
}

// Hands a batch of the directory watcher's changes to the GUI thread, as
// handleIncrementalChanges; safe from any thread. The keys of the removed
// rows are worked out on the calling thread and released on a worker: for a
// burst of thousands of removals, making and freeing them is most of the
// work.
void FontCatalogModel::queueIncrementalChanges(const std::vector<std::string>& addedOrModified,
                                               const std::vector<std::string>& removed)
{
    QStringList added;
    QStringList gone;
    added.reserve(qsizetype(addedOrModified.size()));
    gone.reserve(qsizetype(removed.size()));
    for (const std::string& path : addedOrModified)
        added << QString::fromStdString(path);
    for (const std::string& path : removed)
        gone << QString::fromStdString(path);
    QSet<QString> keys = removedRowKeys(gone);
    QMetaObject::invokeMethod(
        this,
        [this, added = std::move(added), gone = std::move(gone), keys = std::move(keys)]() mutable {
            applyIncrementalChanges(added, gone, keys, true);
            services.runTask([keys = std::move(keys)] {});
        },
        Qt::QueuedConnection);
}

void FontCatalogModel::handleIncrementalChanges(const QStringList& addedOrModified, const QStringList& removed,
                                                bool emitToast)
{
    applyIncrementalChanges(addedOrModified, removed, removedRowKeys(removed), emitToast);
}

void FontCatalogModel::applyIncrementalChanges(const QStringList& addedOrModified, const QStringList& removed,
                                               const QSet<QString>& removedKeys, bool emitToast)
{
    if (addedOrModified.isEmpty() && removed.isEmpty())
        return;
    logInfo(QStringLiteral("FontCatalogModel::handleIncrementalChanges: %1 added/modified, %2 removed")
                .arg(addedOrModified.size())
                .arg(removed.size())
                .toStdString());
    const QPointer<FontCatalogModel> self(this);
    Kernova::FontDatabase* db = services.database;

    if (!removed.isEmpty()) {
        FontActivator* eng = &engine();
        services.runTask([self, db, eng, removed] {
            const std::vector<std::string> paths = utf8List(removed);
            const int deactivated = Kernova::deactivateRemovedFiles(*eng, paths);
            if (!db->removePaths(paths))
                logWarn("Removed fonts stay in the library until the next scan.");
            (void)db->resyncFolderFontCounts();  // display counts; a failure is logged
            postToModel(self, [deactivated](FontCatalogModel* m) {
                m->notifyWatchedFoldersChanged();
                if (deactivated > 0)
                    emit m->activeCountChanged();
            });
            db->prepareSearchIndex();  // the next keystroke finds the names read
        });
        removeRowsForKeys(removedKeys, removed.size());
    }

    if (addedOrModified.isEmpty()) {
        afterIncrementalChange(0, removed.size(), emitToast, fileNameOf(removed.first()));
        return;
    }

    // New families join the view only where its database condition and
    // search decide what it shows; views narrowed in memory as well (tags,
    // facets, advanced filters, lists of paths) only refresh rows they hold.
    static const QSet<int> conditionModes = {0, 4, 5, 6, 8, 9, 12};
    const CatalogViewState::AdvancedFilters& a = viewState.advanced();
    const QString category = viewState.categoryFilter();
    const bool mayInsert = conditionModes.contains(viewState.filterMode()) && viewState.activeCollectionId().isEmpty()
                           && viewState.activeFilterTags().isEmpty() && activeFacetCount() == 0
                           && (category.isEmpty() || category == QLatin1String("All"))
                           && a.designer.isEmpty() && a.foundry.isEmpty() && a.script.isEmpty() && a.license.isEmpty()
                           && a.minGlyphs <= 0 && !a.isOtf && !a.isTtf;
    const Kernova::SqlCondition where = getActiveFilterWhereClause();
    const std::string search = viewState.searchQuery().trimmed().toStdString();
    const QString previewText = viewState.previewText();
    const bool hasCustomPreviewText = viewState.hasCustomPreviewText();
    const int classificationFilter = viewState.classificationFilter();
    const CatalogFilterSnapshot filter = getActiveFilterSnapshot();
    int firstFamilyId = 0;
    {
        auto lists = rowStore.read();
        firstFamilyId = static_cast<int>(lists->allRows.size()) + 100;
    }
    const qsizetype addedCount = addedOrModified.size();
    const qsizetype removedCount = removed.size();
    const QString firstName = fileNameOf(addedOrModified.first());
    const CatalogServices s = services;
    services.runTask([self, s, addedOrModified, mayInsert, where, search, previewText, hasCustomPreviewText,
                      classificationFilter, filter, firstFamilyId, addedCount, removedCount, firstName, emitToast] {
        const std::vector<std::string> paths = utf8List(addedOrModified);
        // The watcher stores what it parsed before it reports it, so the
        // records come from the catalogue in one read.
        const std::vector<Kernova::DbFontRecord> records = s.database->getFontsByPaths(paths);
        QSet<QString> passing;
        if (mayInsert) {
            for (std::size_t first = 0; first < paths.size(); first += Kernova::FontDatabase::kLookupChunk) {
                const std::size_t n = std::min(Kernova::FontDatabase::kLookupChunk, paths.size() - first);
                std::vector<Kernova::DbFontRecord> shown;
                if (s.database->getFontsFiltered(Kernova::SqlCondition::allOf({where, pathIn(paths, first, n)}),
                                                 search, shown))
                    for (const auto& r : shown)
                        passing.insert(QString::fromStdString(r.filePath));
            }
        }
        QList<FontItem> built;
        if (!records.empty())
            built = groupRecordsIntoRows(records, activePathSet(s), favoritePathSet(s), previewText, firstFamilyId,
                                         nullptr, classificationFilter, hasCustomPreviewText, filter);
        // The rows and paths of a batch of thousands of files take
        // milliseconds to free: that happens on a worker, not the GUI thread.
        postToModel(self, [built = std::move(built), passing = std::move(passing), addedCount, removedCount,
                           firstName, emitToast, runTask = s.runTask](FontCatalogModel* m) mutable {
            m->mergeIngestedRows(built, passing);
            m->afterIncrementalChange(addedCount, removedCount, emitToast, firstName);
            runTask([built = std::move(built), passing = std::move(passing)] {});
        });
        s.database->prepareSearchIndex(where);  // the next keystroke finds the names read
    });
}

void FontCatalogModel::removeRowsForPaths(const QStringList& removed)
{
    removeRowsForKeys(removedRowKeys(removed), removed.size());
}

// `keys` from removedRowKeys() over `removedCount` paths.
void FontCatalogModel::removeRowsForKeys(const QSet<QString>& keys, qsizetype removedCount)
{
    if (removedCount > kInPlaceRemovalLimit) {
        // The held rows without the files are worked out before the views
        // are reset. Files no row holds (ones the watcher has already taken
        // out, when the orphan pass finds them too) change nothing: the
        // views are not reset and the indexes are not rebuilt for them.
        QList<FontItem> held;
        {
            const auto lists = rowStore.owned();
            held = withoutStyles(lists->allRows, keys);  // an unchanged list comes back as it was
            const bool shownAreHeld = viewState.groupByFamily() && lists->rows.isWholeOf(lists->allRows);
            if (held.isSharedWith(lists->allRows)
                && (shownAreHeld || !holdsAnyKey(lists->rows, keys, viewState.groupByFamily())))
                return;
        }
        // The lists replaced may hold the last copy of thousands of rows:
        // they are freed on a worker.
        QList<FontItem> oldHeld;
        QList<FontItem> oldShown;
        resetShownRows([&] {
            {
                auto lists = rowStore.write();
                // Shown rows that are the held list itself stay so.
                const bool shownAreHeld = viewState.groupByFamily() && lists->rows.isWholeOf(lists->allRows);
                oldHeld = std::exchange(lists->allRows, std::move(held));
                if (shownAreHeld) {
                    lists->rows = ShownRows(lists->allRows);
                } else if (viewState.groupByFamily()) {
                    QList<FontItem>& shown = lists->rows.list();
                    oldShown = std::exchange(shown, withoutStyles(shown, keys));
                } else {
                    lists->rows.removeIf([&](const FontItem& r) { return isRemovedFile(r.filePath, keys); });
                }
                resyncRowCachesLocked(*lists);
            }
            rebuildPathIndex();
        });
        services.runTask([oldHeld = std::move(oldHeld), oldShown = std::move(oldShown)] {});
        return;
    }

    // Row by row: the held rows first, then the visible ones from the last
    // to the first, each change announced without the lock held.
    struct Change {
        int row;
        bool remove;
        FontItem updated;
    };
    std::vector<Change> changes;
    bool heldChanged = false;
    {
        auto lists = rowStore.write();
        QList<FontItem> held = withoutStyles(lists->allRows, keys);
        heldChanged = !held.isSharedWith(lists->allRows);  // an unchanged list comes back as it was
        lists->allRows = std::move(held);
        for (int i = static_cast<int>(lists->rows.size()) - 1; i >= 0; --i) {
            if (!viewState.groupByFamily()) {
                if (isRemovedFile(lists->rows.at(i).filePath, keys))
                    changes.push_back({i, true, {}});
                continue;
            }
            StylesLeft left = stylesLeft(lists->rows.at(i), keys);
            if (left.outcome != StylesLeft::Unchanged)
                changes.push_back({i, left.outcome == StylesLeft::Gone, std::move(left.row)});
        }
    }
    // Files no row holds change nothing, as above.
    if (!heldChanged && changes.empty())
        return;
    static const QList<int> kChangedRoles = {StyleCountRole, StylesRole, FilePathRole, SubfamilyRole};
    for (const Change& c : changes) {
        if (c.remove) {
            removeShownRow(c.row, [this, row = c.row] { rowStore.write()->rows.removeAt(row); });
        } else {
            {
                auto lists = rowStore.write();
                lists->rows[c.row] = c.updated;
            }
            emit dataChanged(index(c.row), index(c.row), kChangedRoles);
        }
    }
    {
        auto lists = rowStore.write();
        resyncRowCachesLocked(*lists);
    }
    rebuildPathIndex();
}

// Rows built from new or changed files: their styles replace those held
// under the same path; new styles and families join only when their
// paths are in `shownPaths`. The held caches follow once, at the end: a
// batch of many families copies the held rows once, not once a family.
void FontCatalogModel::mergeIngestedRows(const QList<FontItem>& built, const QSet<QString>& shownPaths)
{
    if (built.isEmpty())
        return;
    // Families are matched by their case-folded names, the first of equal
    // names winning; the shown rows' places are looked up again only after
    // an insertion moved them.
    const auto indexFamilies = [](const auto& list, QHash<QString, int>& index) {
        index.clear();
        index.reserve(static_cast<qsizetype>(list.size()));
        for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i)
            index.insert(list.at(i).family.toCaseFolded(), i);
    };
    QHash<QString, int> heldPlaces;
    QHash<QString, int> shownPlaces;
    bool shownPlacesValid = false;
    {
        auto lists = rowStore.read();
        indexFamilies(lists->allRows, heldPlaces);
    }
    // Grouped rows in name order take new families at their place; other
    // views are put back together once at the end.
    const bool rebuildAtEnd = !viewState.groupByFamily() || viewState.sortMode() > 1;
    // Shown rows in A-Z order (a search ranks them otherwise) find a new
    // family's place by halving, not by a walk through every row: a batch
    // of many families into a large library would cost their product.
    bool shownInNameOrder = false;
    if (!rebuildAtEnd && viewState.sortMode() == 0) {
        auto lists = rowStore.read();
        shownInNameOrder = std::is_sorted(lists->rows.begin(), lists->rows.end(), familyNameLess);
    }
    bool anyChange = false;
    for (FontItem row : built) {
        const QString familyKey = row.family.toCaseFolded();
        const int held = heldPlaces.value(familyKey, -1);
        if (held < 0) {
            row.styles.removeIf([&](const FontStyleItem& s) { return !shownPaths.contains(s.filePath); });
            if (row.styles.isEmpty())
                continue;
            row.styleCount = static_cast<int32_t>(row.styles.size());
            if (!shownPaths.contains(row.filePath)) {
                row.filePath = row.styles.first().filePath;
                row.subfamily = row.styles.first().styleName;
            }
            anyChange = true;
            int pos = 0;
            {
                auto lists = rowStore.write();
                heldPlaces.insert(familyKey, static_cast<int>(lists->allRows.size()));
                lists->allRows.append(row);
                if (rebuildAtEnd)
                    continue;
                pos = static_cast<int>(lists->rows.size());
                if (shownInNameOrder) {
                    // The first row not before it, as the walk below finds it.
                    const ShownRows& shown = lists->rows;
                    pos = static_cast<int>(std::lower_bound(shown.begin(), shown.end(), row, familyNameLess)
                                           - shown.begin());
                } else {
                    for (int i = 0; i < lists->rows.size(); ++i) {
                        const int order = lists->rows.at(i).family.compare(row.family, Qt::CaseInsensitive);
                        if (viewState.sortMode() == 0 ? order >= 0 : order <= 0) {
                            pos = i;
                            break;
                        }
                    }
                }
            }
            beginInsertRows(QModelIndex(), pos, pos);
            {
                auto lists = rowStore.write();
                lists->rows.insert(pos, row);
                lists->hydratedRows.follow();
            }
            endInsertRows();
            shownPlacesValid = false;
            continue;
        }

        int visible = -1;
        {
            auto lists = rowStore.write();
            FontItem& item = lists->allRows[held];
            // A stub holds no styles yet; hydration reads the new files from
            // the catalogue when the row comes into view.
            if (item.styles.isEmpty())
                continue;
            // A style is found by its path, the first of equal paths winning;
            // a family of hundreds of styles is not searched once a style.
            QHash<QString, qsizetype> stylePlaces;
            stylePlaces.reserve(item.styles.size());
            for (qsizetype i = item.styles.size() - 1; i >= 0; --i)
                stylePlaces.insert(item.styles.at(i).filePath, i);
            bool changed = false;
            for (const FontStyleItem& s : row.styles) {
                const qsizetype same = stylePlaces.value(s.filePath, -1);
                if (same >= 0) {
                    item.styles[same] = s;
                    changed = true;
                } else if (shownPaths.contains(s.filePath)) {
                    stylePlaces.insert(s.filePath, item.styles.size());
                    item.styles.append(s);
                    changed = true;
                }
            }
            if (!changed)
                continue;
            item.styleCount = static_cast<int32_t>(item.styles.size());
            anyChange = true;
            if (rebuildAtEnd)
                continue;
            if (!shownPlacesValid) {
                indexFamilies(lists->rows, shownPlaces);
                shownPlacesValid = true;
            }
            visible = shownPlaces.value(familyKey, -1);
            if (visible >= 0) {
                lists->rows[visible] = item;
                lists->hydratedRows.follow();
            }
        }
        if (visible >= 0)
            emit dataChanged(index(visible), index(visible));
    }
    if (rebuildAtEnd && anyChange) {
        resetShownRows([&] {
            {
                auto lists = rowStore.write();
                lists->rows = viewState.groupByFamily() ? lists->allRows
                                                        : flattenFamilyRows(lists->allRows, getActiveFilterSnapshot());
                QList<FontItem>& shown = lists->rows.list();
                switch (viewState.sortMode()) {
                case 0:
                    sortItemsByName(shown);
                    break;
                case 1:
                    sortItemsByNameDescendingGrouped(shown);
                    break;
                case 2:
                case 5:
                    sortItemsByDateAdded(shown);
                    break;
                case 3:
                    sortItemsByFileSize(shown);
                    break;
                case 4:
                    sortItemsByStyleCount(shown);
                    break;
                default:
                    break;
                }
                resyncRowCachesLocked(*lists);
            }
            rebuildPathIndex();
        });
    } else if (anyChange) {
        {
            auto lists = rowStore.write();
            resyncRowCachesLocked(*lists);
        }
        rebuildPathIndex();
    }
}

// Counts, tree and the toast of a batch; `firstName` is the file name of
// the first added path, or of the first removed one when none was added.
void FontCatalogModel::afterIncrementalChange(qsizetype added, qsizetype removed, bool emitToast,
                                              const QString& firstName)
{
    emit totalCountChanged();
    emit uniqueLocalCountChanged();
    emit activeCountChanged();
    updateCategoryCounts(false);
    if (added > 0)
        emit unclassifiedCountChanged();
    notifyWatchedFoldersChanged();
    // New or changed files wait for classification and fingerprints.
    if (services.jobQueue)
        services.jobQueue->onSyncedFoldersChanged();

    const QString message = Kernova::folderChangeText(added, removed, firstName);
    QString icon = QStringLiteral("check");
    QString kind = ToastKind::success;
    if (added == 0) {
        icon = QStringLiteral("delete");
        kind = ToastKind::failure;
    } else if (removed > 0) {
        icon = QStringLiteral("sync");
    }
    logInfo(message.toStdString());
    if (emitToast)
        emit folderSyncToast(message, icon, kind);
}

void FontCatalogModel::reconcileOrphanFontsAsync()
{
    const QPointer<FontCatalogModel> self(this);
    Kernova::FontDatabase* db = services.database;
    const auto svc = folderState->services();
    const auto cancel = folderState->cancelFlag();
    CollectionStore* store = &organisationStore();
    services.runTask([self, db, svc, cancel, store] {
        // The pass runs on a thread of its own at the lowest priority: a
        // process without privileges may lower a thread's priority but never
        // raise it again, so no pool thread is ever lowered.
        std::vector<std::string> orphans;
        std::thread pass([&] {
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
            logInfo("Reconciliation: Checking for deleted font orphans on online drives (background idle "
                    "priority)...");
            std::vector<std::string> paths;
            if (!db->getAllFontPaths(paths) || paths.empty())
                return;
            const Kernova::DiscoveryServices discovery =
                svc && svc->discovery ? *svc->discovery : Kernova::discoveryServices();
            std::vector<std::string> roots = store->getWatchedFolders();
            roots.insert(roots.end(), discovery.systemFontFolders.begin(), discovery.systemFontFolders.end());
            roots.insert(roots.end(), discovery.userFontFolders.begin(), discovery.userFontFolders.end());
            for (std::string& r : roots)
                r = CatalogFolders::cleanFolderPath(QString::fromStdString(r)).toStdString();
            const CatalogFolders::VolumeTable volumes = CatalogFolders::VolumeTable::current();
            for (std::size_t i = 0; i < paths.size() && !cancel->load(); ++i) {
                if (CatalogFolders::isConfirmedOrphan(paths[i], roots, volumes))
                    orphans.push_back(paths[i]);
                if ((i + 1) % 100 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        pass.join();
        if (cancel->load())
            return;
        if (orphans.empty()) {
            logInfo("Reconciliation: Scan complete. All fonts on online drives verified intact.");
            return;
        }
        logInfo("Reconciliation: Found " + std::to_string(orphans.size())
                + " deleted font orphans on online drives. Purging from database...");
        if (!db->removePaths(orphans)) {
            logError("Reconciliation: the orphans could not be removed from the catalogue.");
            return;
        }
        // The rows' keys are worked out here and freed on a worker: for
        // thousands of files that is most of the removal's work.
        QStringList removed;
        for (const std::string& p : orphans)
            removed << QString::fromStdString(p);
        QSet<QString> keys = removedRowKeys(removed);
        postToModel(self, [keys = std::move(keys), count = removed.size()](FontCatalogModel* m) mutable {
            m->removeRowsForKeys(keys, count);
            m->updateCategoryCounts(true);
            m->notifyWatchedFoldersChanged();
            m->services.runTask([keys = std::move(keys)] {});
        });
        logInfo("Reconciliation: Successfully cleaned " + std::to_string(orphans.size()) + " orphans.");
    });
}
