/*
 * Keeps the catalogue's row lists, path indexes and hydration state behind one read-write lock.
 * Rows are written in place between detachHeldLists, which lets go of the lists sharing storage
 * with the shown rows, and reattachHeldLists, which points them at the written list. The indexes
 * are rebuilt whole from the library or Google rows. Snapshots copy a list under the read lock,
 * while a Writing runs the after-write step once its lock is free.
 */
#include "catalog/model/CatalogRowStore.h"

#include <utility>

#include "catalog/model/RowKeys.h"

#include <cstdlib>

HeldRows::SharedLists HeldRows::detachHeldLists()
{
    SharedLists shared;
    // All three tests come before any list is cleared: with allRows already emptied, the cached
    // library would no longer be seen to share with it.
    shared.allRows = rows.isWholeOf(allRows);
    shared.cachedLibrary = rows.isWholeOf(cachedLibraryRows);
    shared.cachedLibraryWithAll = !shared.cachedLibrary && cachedLibraryRows.isSharedWith(allRows);
    if (shared.allRows)
        allRows = QList<FontItem>();
    if (shared.cachedLibrary || shared.cachedLibraryWithAll)
        cachedLibraryRows = QList<FontItem>();
    sharedDuringWrite = shared;
    return shared;
}

void HeldRows::reattachHeldLists(const SharedLists& shared)
{
    // allRows comes back first, because the cached library may be restored from it below.
    if (shared.allRows)
        allRows = rows.base();
    if (shared.cachedLibrary)
        cachedLibraryRows = rows.base();
    else if (shared.cachedLibraryWithAll)
        cachedLibraryRows = allRows;
    sharedDuringWrite = SharedLists();
}

void HeldRows::storeHydratedRow(int index, const FontItem& built, bool alsoCachedLibrary)
{
    FontItem row = built;
    // The row keeps the id it is shown under, whatever `built` carries.
    row.familyId = rows.at(index).familyId;
    row.hydrated = true;
    rows[index] = row;
    const SharedLists& shared = sharedDuringWrite;
    // A detached list is empty now and gets the row on reattaching. For the others the family
    // check matters, since a filtered view can show at place 5 what allRows holds at place 40;
    // such a row is not written there.
    if (!shared.allRows && index < allRows.size() && allRows.at(index).family == row.family)
        allRows[index] = row;
    if (alsoCachedLibrary && !shared.cachedLibrary && !shared.cachedLibraryWithAll
        && index < cachedLibraryRows.size() && cachedLibraryRows.at(index).family == row.family)
        cachedLibraryRows[index] = row;
    for (const FontStyleItem& s : row.styles) {
        if (!s.filePath.isEmpty())
            pathIndex.insert(pathIndexKey(s.filePath), index);
    }
}

void HeldRows::evictFarRows(int anchor, int cap, int keepDistance)
{
    QSet<int>& hydrated = hydratedRows.of(rows);
    if (hydrated.size() <= cap)
        return;
    const SharedLists& shared = sharedDuringWrite;
    const auto evict = [](FontItem& row) {
        row.styles = QList<FontStyleItem>();  // releases the storage
        row.hydrated = false;
    };
    const int size = static_cast<int>(rows.size());
    for (auto it = hydrated.begin(); it != hydrated.end();) {
        const int e = *it;
        // Every hydrated row beyond the distance goes, not just the excess over `cap`: with anchor
        // 100 and keepDistance 50, row 150 stays and row 151 becomes a stub.
        if (std::abs(e - anchor) <= keepDistance || e < 0 || e >= size) {
            ++it;
            continue;
        }
        const QString family = rows.at(e).family;
        // The index follows the styles it points into.
        for (const FontStyleItem& s : rows.at(e).styles) {
            const auto found = pathIndex.constFind(pathIndexKey(s.filePath));
            // Rows can list the same file, so the entry goes only if it still points at this row.
            if (found != pathIndex.constEnd() && *found == e)
                pathIndex.erase(found);
        }
        evict(rows[e]);
        if (!shared.allRows && e < allRows.size() && allRows.at(e).family == family)
            evict(allRows[e]);
        if (!shared.cachedLibrary && !shared.cachedLibraryWithAll && e < cachedLibraryRows.size()
            && cachedLibraryRows.at(e).family == family)
            evict(cachedLibraryRows[e]);
        it = hydrated.erase(it);
    }
}

bool HeldRows::rebuildPathIndex(QHash<QString, int>* previous)
{
    const QList<FontItem>& library = cachedLibraryRows.isEmpty() ? allRows : cachedLibraryRows;
    qsizetype files = 0;
    // One more than the styles, for the row's own path; this is an upper bound, as empty and
    // repeated paths take no entry.
    for (const FontItem& row : library)
        files += row.styles.size() + 1;
    QHash<QString, int> index;
    index.reserve(files);
    for (int i = 0; i < library.size(); ++i) {
        const FontItem& row = library.at(i);
        for (const FontStyleItem& s : row.styles) {
            if (!s.filePath.isEmpty())
                index.insert(pathIndexKey(s.filePath), i);
        }
        // insert() replaces an existing entry, so a path listed by several rows leads to the last
        // of them.
        if (!row.filePath.isEmpty())
            index.insert(pathIndexKey(row.filePath), i);
    }
    // After the swap `index` holds the old entries. Handing them to the caller lets it free a
    // large hash after releasing the lock; otherwise they are freed on return.
    std::swap(pathIndex, index);
    if (previous)
        *previous = std::move(index);
    return googlePathIndex.isEmpty() && !googleRows.isEmpty();
}

void HeldRows::rebuildGoogleIndexes()
{
    googlePathIndex.clear();
    googleFamilyIndex.clear();
    googlePathIndex.reserve(googleRows.size() * 6);
    googleFamilyIndex.reserve(googleRows.size());
    for (int i = 0; i < googleRows.size(); ++i) {
        const FontItem& row = googleRows.at(i);
        const QString family = row.family.toLower();
        googleFamilyIndex.insert(family, i);
        const auto add = [&](const QString& text) {
            if (text.isEmpty())
                return;
            googlePathIndex.insert(pathIndexKey(text), family);
            // Text with spaces around it is also entered as it stands, so a lookup with the raw
            // string finds the family too.
            if (text != text.trimmed())
                googlePathIndex.insert(text, family);
        };
        add(row.filePath);
        add(row.localPath);
        add(row.remoteUrl);
        for (const FontStyleItem& s : row.styles) {
            add(s.filePath);
            add(s.localPath);
            add(s.remoteUrl);
        }
    }
}

CatalogRowStore::Writing::~Writing()
{
    // Released by hand, because the member would let go only after this body and the step would
    // run under the write lock. An earlier unlock() does no harm, and the step still runs once,
    // here.
    m_lock.unlock();
    if (*m_afterWrite)
        (*m_afterWrite)();
}

int CatalogRowStore::shownCount() const
{
    return static_cast<int>(read()->rows.size());
}

QList<FontItem> CatalogRowStore::shownSnapshot() const
{
    return read()->rows.toList();
}

bool CatalogRowStore::shownRow(int i, FontItem& out) const
{
    const Reading held = read();
    // The check and the copy share one lock, so the row cannot vanish between them; `out` is
    // untouched on false.
    if (!held->rows.holds(i))
        return false;
    out = held->rows.at(i);
    return true;
}

QList<FontItem> CatalogRowStore::allRowsSnapshot() const
{
    return read()->allRows;
}

QList<FontItem> CatalogRowStore::googleRowsSnapshot() const
{
    return read()->googleRows;
}

QList<FontItem> CatalogRowStore::libraryRowsSnapshot() const
{
    const Reading held = read();
    // The same choice as in rebuildPathIndex, so places in a fresh pathIndex fit this list.
    return held->cachedLibraryRows.isEmpty() ? held->allRows : held->cachedLibraryRows;
}

int CatalogRowStore::hydratedCount()
{
    // The set is worked out on first read after a change: that is a write.
    const Writing held = write();
    return static_cast<int>(held->hydratedRows.of(held->rows).size());
}

void CatalogRowStore::replaceAll(const QList<FontItem>& held, const QList<FontItem>& shown)
{
    // One write covers all the lists, so no reader sees new held rows beside old shown ones.
    // pathIndex keeps its former places until rebuildPathIndex runs.
    const Writing lists = write();
    lists->allRows = held;
    lists->cachedLibraryRows = held;
    lists->rows = shown;
    lists->hydratedRows.follow();
}

void CatalogRowStore::setGoogleRows(const QList<FontItem>& rows)
{
    // The temporary Writing holds the lock to the end of the statement. The Google indexes are
    // left to rebuildGoogleIndexes.
    write()->googleRows = rows;
}
