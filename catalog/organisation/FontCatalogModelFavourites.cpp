// Favourites: the catalogue model's favourite flags over the collection
// store's favourites, for rows, selections, collections and folders.
#include "catalog/FontCatalogModel.h"

#include "catalog/model/RowKeys.h"
#include "library/organisation/CollectionStore.h"
#include "db/FontDatabase.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"

#include <QDir>

#include <set>

namespace {

std::string utf8(const QString& s)
{
    return s.toStdString();
}

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

}  // namespace

// --- Favourites ---

bool FontCatalogModel::isPathFavorite(const QString& filePath) const
{
    return !filePath.isEmpty() && organisationStore().isFavorite(utf8(filePath));
}

// Flips one path in the store, then brings the first matching shown row in line and tells the
// views. The path need not be shown: the store, the path list revision and the count signal are
// handled without a row.
void FontCatalogModel::toggleFavoriteByPath(const QString& filePath)
{
    if (filePath.isEmpty())
        return;
    organisationStore().toggleFavorite(utf8(filePath));
    // Read back after the toggle, so the row takes the state the store now holds and not the
    // opposite of its own flag.
    const bool favourite = organisationStore().isFavorite(utf8(filePath));
    int changed = -1;
    {
        auto lists = rowStore.write();
        for (int i = 0; i < lists->rows.size() && changed < 0; ++i) {
            const FontItem& row = lists->rows.at(i);
            bool matches = row.filePath == filePath;
            for (const FontStyleItem& s : row.styles)
                matches = matches || s.filePath == filePath || s.localPath == filePath;
            if (matches) {
                lists->rows[i].isFavorite = favourite;
                changed = i;
            }
        }
    }
    if (changed >= 0)
        emit dataChanged(index(changed), index(changed), {IsFavoriteRole});
    // The revision is part of the collection views' cache key, so it moves before the signal that
    // can make them read again.
    organisation.pathListsChanged();
    emit favoriteCountChanged();
    // Mode 2 is the favourites view; an item that lost its flag no longer belongs there, so the
    // list is loaded again.
    if (viewState.filterMode() == 2 && !favourite)
        loadFromDatabase();
}

// Turns flags on for rows whose own file is in `paths`; the files of their styles are not
// compared. allRows and the shown rows hold separate items, so both are updated. The changed
// indices are gathered first and announced after the write handle is gone.
void FontCatalogModel::emitFavoriteFlags(const QSet<QString>& paths)
{
    QList<int> changed;
    {
        auto lists = rowStore.write();
        for (FontItem& row : lists->allRows)
            if (paths.contains(row.filePath))
                row.isFavorite = true;
        for (int i = 0; i < lists->rows.size(); ++i) {
            if (paths.contains(lists->rows.at(i).filePath)) {
                lists->rows[i].isFavorite = true;
                changed << i;
            }
        }
    }
    for (int i : changed)
        emit dataChanged(index(i), index(i), {IsFavoriteRole});
}

void FontCatalogModel::favoriteCollection(const QString& collectionId)
{
    if (collectionId.isEmpty())
        return;
    const std::optional<CollectionRecord> record = organisationStore().findCollection(utf8(collectionId));
    // An unknown or empty collection leaves the revision alone and emits nothing.
    if (!record || record->fonts.empty())
        return;
    organisation.pathListsChanged();
    organisationStore().setFavorites(record->fonts, true);
    QSet<QString> paths;
    for (const std::string& p : record->fonts)
        paths.insert(qs(p));
    emitFavoriteFlags(paths);
    emit favoriteCountChanged();
}

void FontCatalogModel::clearAllFavorites()
{
    organisationStore().clearFavorites();
    auto clear = [](QList<FontItem>& list) {
        for (FontItem& row : list) {
            row.isFavorite = false;
            for (FontStyleItem& s : row.styles)
                s.isFavorite = false;
        }
    };
    // In the favourites view clearing empties the shown list, which changes the row count, so the
    // views need a reset. Elsewhere the rows stay and a flag update is enough.
    if (viewState.filterMode() == 2) {
        resetShownRows([&] {
            auto lists = rowStore.write();
            clear(lists->allRows);
            clear(lists->googleRows);
            lists->rows.clear();
        });
    } else {
        int count = 0;
        {
            auto lists = rowStore.write();
            clear(lists->allRows);
            clear(lists->googleRows);
            clear(lists->rows.list());
            count = static_cast<int>(lists->rows.size());
        }
        // With no rows the last index would be index(-1), so the signal is skipped.
        if (count > 0)
            emit dataChanged(index(0), index(count - 1), {IsFavoriteRole});
    }
    organisation.pathListsChanged();
    emit favoriteCountChanged();
}

namespace {

// A row's files for the favourite list: its own paths, then each style's,
// each followed by its path key where that differs.
QStringList favoritePathsOfRow(const FontItem& row)
{
    // toggleFavorite and unfavoriteSelected send this wide list, so a removal names a file under
    // each form the row knows; favoriteSelected sends the shorter list of styleFilesOfRow.
    QStringList out;
    auto add = [&](const QString& p) {
        if (p.isEmpty())
            return;
        out << p;
        const QString key = FontCatalogModel::normalizePathKey(p);
        if (!key.isEmpty() && key != p)
            out << key;
    };
    add(row.filePath);
    add(row.localPath);
    add(row.remoteUrl);
    for (const FontStyleItem& s : row.styles) {
        add(s.filePath);
        add(s.localPath);
        add(s.remoteUrl);
    }
    return out;
}

// The style files of a row, or its own file when it has no style file.
std::vector<std::string> styleFilesOfRow(const FontItem& row)
{
    std::vector<std::string> out;
    for (const FontStyleItem& s : row.styles)
        if (!s.filePath.isEmpty())
            out.push_back(s.filePath.toStdString());
    // The row's own file counts only when no style gave one: a row with file a and styles b and c
    // yields b and c.
    if (out.empty() && !row.filePath.isEmpty())
        out.push_back(row.filePath.toStdString());
    return out;
}

void setFavoriteFlags(FontItem& row, bool favourite)
{
    row.isFavorite = favourite;
    for (FontStyleItem& s : row.styles)
        s.isFavorite = favourite;
}

}  // namespace

// Sets the flag on the first row of the same id or family (any case) in
// the held lists.
void FontCatalogModel::propagateFavoriteLocked(HeldRows& lists, const FontItem& changed, bool favourite)
{
    // Stops at the first match, so at most one row changes per list. The name test catches the
    // same family held under another id.
    auto apply = [&](QList<FontItem>& list) {
        for (FontItem& row : list) {
            if (row.familyId == changed.familyId || row.family.compare(changed.family, Qt::CaseInsensitive) == 0) {
                setFavoriteFlags(row, favourite);
                return;
            }
        }
    };
    apply(lists.allRows);
    apply(lists.cachedLibraryRows);
    apply(lists.cachedSystemRows);
}

// Flips the favourite state of one held row and its family. The row is hydrated first, then copied
// for the store call, and the flags are written last. The index is tested again each time the
// lists are reopened, because they may have changed while no handle was held.
void FontCatalogModel::toggleFavorite(int row)
{
    {
        auto lists = rowStore.read();
        if (!lists->rows.holds(row))
            return;
    }
    ensureRangeHydrated(row, row);
    FontItem item;
    {
        auto lists = rowStore.read();
        if (!lists->rows.holds(row))
            return;
        item = lists->rows.at(row);
    }
    // In the favourites view a toggle always removes.
    const bool favourite = viewState.filterMode() != 2 && !item.isFavorite;
    std::vector<std::string> paths;
    for (const QString& p : favoritePathsOfRow(item))
        paths.push_back(utf8(p));
    organisationStore().setFamilyFavorite(utf8(item.family), paths, favourite);
    {
        auto lists = rowStore.write();
        if (lists->rows.holds(row)) {
            setFavoriteFlags(lists->rows[row], favourite);
            // Refreshes the copy from the row just flagged; if the row has gone, the earlier copy
            // still names the family to propagate.
            item = lists->rows.at(row);
        }
        propagateFavoriteLocked(*lists, item, favourite);
    }
    organisation.pathListsChanged();
    // A row looked up by name is not shown: views have nothing to redraw.
    if (row < rowCount())
        emit dataChanged(index(row), index(row), {IsFavoriteRole});
    emit favoriteCountChanged();
    updateBatchSelectionState();
    if (viewState.filterMode() == 2 && !favourite)
        loadFromDatabase();
}

void FontCatalogModel::favoriteSelected()
{
    std::vector<FamilyFavoriteUpdate> batch;
    QList<int> changed;
    {
        auto lists = rowStore.write();
        for (int i = 0; i < lists->rows.size(); ++i) {
            FontItem& row = lists->rows[i];
            // Rows that are already favourites are skipped, so they are neither stored again nor
            // announced.
            if (!selection.containsId(row.familyId) || row.isFavorite)
                continue;
            batch.push_back({utf8(row.family), styleFilesOfRow(row)});
            setFavoriteFlags(row, true);
            propagateFavoriteLocked(*lists, row, true);
            changed << i;
        }
    }
    // One store call covers the whole selection, made after the write handle is gone; with nothing
    // to change the store is left alone.
    if (!batch.empty())
        organisationStore().setFamilyFavorites(batch, true);
    for (int i : changed)
        emit dataChanged(index(i), index(i), {IsFavoriteRole});
    organisation.pathListsChanged();
    emit favoriteCountChanged();
    updateBatchSelectionState();
}

void FontCatalogModel::unfavoriteSelected()
{
    std::vector<FamilyFavoriteUpdate> batch;
    QList<int> changed;
    {
        auto lists = rowStore.write();
        for (int i = 0; i < lists->rows.size(); ++i) {
            FontItem& row = lists->rows[i];
            // In the favourites view a selected row is taken even when its own flag is off, as
            // toggleFavorite also treats rows there as favourites.
            if (!selection.containsId(row.familyId) || (!row.isFavorite && viewState.filterMode() != 2))
                continue;
            FamilyFavoriteUpdate update{utf8(row.family), {}};
            for (const QString& p : favoritePathsOfRow(row))
                update.paths.push_back(utf8(p));
            batch.push_back(std::move(update));
            setFavoriteFlags(row, false);
            propagateFavoriteLocked(*lists, row, false);
            changed << i;
        }
    }
    if (!batch.empty())
        organisationStore().setFamilyFavorites(batch, false);
    // These indices belong to the list as the loop saw it, so they are announced before the reload
    // below can replace it.
    for (int i : changed)
        emit dataChanged(index(i), index(i), {IsFavoriteRole});
    organisation.pathListsChanged();
    emit favoriteCountChanged();
    updateBatchSelectionState();
    if (viewState.filterMode() == 2)
        loadFromDatabase();
}

// Makes favourites of the held rows that pass `test`, leaving out system and protected ones. The
// batch for the store comes from allRows alone; the shown rows just get their flags, so a row held
// in both lists is not sent twice.
void FontCatalogModel::favoriteHeldRows(const std::function<bool(const FontItem&)>& test)
{
    std::vector<FamilyFavoriteUpdate> batch;
    int visible = 0;
    {
        auto lists = rowStore.write();
        auto eligible = [&](const FontItem& row) { return test(row) && !row.isSystem && !row.isProtected; };
        for (FontItem& row : lists->allRows) {
            if (!eligible(row))
                continue;
            setFavoriteFlags(row, true);
            batch.push_back({utf8(row.family), styleFilesOfRow(row)});
        }
        for (FontItem& row : lists->rows)
            if (eligible(row))
                setFavoriteFlags(row, true);
        visible = static_cast<int>(lists->rows.size());
    }
    // One batch, so one write of the store however many rows.
    if (!batch.empty())
        organisationStore().setFamilyFavorites(batch, true);
    // Announces the full shown range, changed or not, and StylesRole too because the flags of the
    // styles were set.
    if (visible > 0)
        emit dataChanged(index(0), index(visible - 1), {IsFavoriteRole, StylesRole});
    organisation.pathListsChanged();
    emit favoriteCountChanged();
}

void FontCatalogModel::favoriteTroves()
{
    // The test accepts everything, so the system and protected exclusions in favoriteHeldRows are
    // the only filter left.
    favoriteHeldRows([](const FontItem&) { return true; });
}

void FontCatalogModel::favoriteActiveFonts()
{
    favoriteHeldRows([](const FontItem& row) { return row.isActivated; });
}

void FontCatalogModel::favoriteFolder(const QString& folderPath)
{
    if (folderPath.isEmpty())
        return;
    // Whole path components: a folder /fonts does not cover /fonts2.
    const std::string folder = utf8(QDir::cleanPath(folderPath));
    // Both sides are cleaned the same way, so "/fonts/" and "/fonts/../fonts" compare as "/fonts".
    auto inside = [&](const QString& path) {
        return !path.isEmpty() && Kernova::Platform::isSameOrInside(utf8(QDir::cleanPath(path)), folder);
    };
    std::vector<std::string> paths;
    QList<int> changed;
    {
        auto lists = rowStore.write();
        for (FontItem& row : lists->allRows) {
            // The row's own file is what is tested and stored, as a single path and not as a
            // family; the flags of its styles stay as they are.
            if (inside(row.filePath)) {
                row.isFavorite = true;
                paths.push_back(utf8(row.filePath));
            }
        }
        // The store gets its paths from the loop above; this one flags the shown copies and notes
        // which indices to announce.
        for (int i = 0; i < lists->rows.size(); ++i) {
            if (inside(lists->rows.at(i).filePath)) {
                lists->rows[i].isFavorite = true;
                changed << i;
            }
        }
    }
    if (!paths.empty())
        organisationStore().setFavorites(paths, true);
    for (int i : changed)
        emit dataChanged(index(i), index(i), {IsFavoriteRole});
    organisation.pathListsChanged();
    emit favoriteCountChanged();
    updateBatchSelectionState();
}
