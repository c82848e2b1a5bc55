#pragma once

#include "catalog/model/FontItem.h"
#include "catalog/model/HydratedRowSet.h"
#include "catalog/model/ShownRows.h"

#include <QHash>
#include <QList>
#include <QReadWriteLock>
#include <QString>

#include <functional>

// The row lists of the catalogue, as the one lock guards them: reached only
// through a CatalogRowStore's read() or write().
struct HeldRows {
    // Every row of the view's source (the library, a folder, a collection...).
    QList<FontItem> allRows;
    // The whole library and the system's fonts as their views last showed
    // them unfiltered, so going back to those views needs no database.
    QList<FontItem> cachedLibraryRows;
    QList<FontItem> cachedSystemRows;
    // The Google catalogue.
    QList<FontItem> googleRows;
    // The Active view's rows, built for `activeCacheKey`.
    QList<FontItem> activeRows;
    // What the view shows: places in a held list (or in rows made for the
    // view), so a new filter or order does not copy rows.
    ShownRows rows;
    HydratedRowSet hydratedRows;
    // Path key of every file of the library rows -> its place there.
    QHash<QString, int> pathIndex;
    // Path, local path or address of a Google file -> its family (lower case).
    QHash<QString, QString> googlePathIndex;
    // Family (lower case) -> its place in googleRows.
    QHash<QString, int> googleFamilyIndex;
    // Database path -> family, as the last load gave it.
    QHash<QString, QString> dbPathToFamily;

    // Held lists that share their storage with `rows` while rows are
    // written in place (see detachHeldLists).
    struct SharedLists {
        bool allRows = false;
        bool cachedLibrary = false;
        bool cachedLibraryWithAll = false;
    };
    SharedLists sharedDuringWrite;

    // Held lists that share their storage with the shown rows are set aside
    // while shown rows are written in place, and share it again afterwards
    // (reattachHeldLists), so that one write never copies a whole list.
    SharedLists detachHeldLists();
    void reattachHeldLists(const SharedLists& shared);
    // Writes `built` (hydrated) at shown row `index`, and at the same place
    // of the held lists that hold the same family there; between
    // detachHeldLists and reattachHeldLists.
    void storeHydratedRow(int index, const FontItem& built, bool alsoCachedLibrary);
    // Once more than `cap` shown rows are hydrated, turns those farther than
    // `keepDistance` from `anchor` back into stubs.
    void evictFarRows(int anchor, int cap, int keepDistance);
    // Builds pathIndex from the library rows (the cached library when held,
    // else allRows); the index it replaces goes to `previous` when given.
    // True when the Google indexes are missing.
    bool rebuildPathIndex(QHash<QString, int>* previous = nullptr);
    void rebuildGoogleIndexes();
};

// The catalogue's row lists, their indexes and hydration state, and the one
// lock that guards them. The owner (the catalogue model, on the GUI thread)
// is the only writer; readers on other threads take the read lock or a
// snapshot. A snapshot shares the storage of the list it copies: it costs
// nothing and never changes, since a later write copies on write.
//
// Lock order: the hydration serialiser, then this lock, then the model's
// hydration mutex; nothing that emits a model signal runs under it.
class CatalogRowStore {
public:
    // The lists under the read lock, until it goes or unlock() is called.
    class Reading {
    public:
        explicit Reading(const CatalogRowStore& store) : m_lock(&store.m_lock), m_held(&store.m_held) {}
        const HeldRows* operator->() const { return m_held; }
        const HeldRows& operator*() const { return *m_held; }
        void unlock() { m_lock.unlock(); }
        void relock() { m_lock.relock(); }

    private:
        QReadLocker m_lock;
        const HeldRows* m_held;
    };
    // The lists under the write lock. After unlock(), only the owner's
    // thread may still read them (it is the only writer). Once it is let
    // go, the store's after-write step runs (see setAfterWrite).
    class Writing {
    public:
        explicit Writing(CatalogRowStore& store)
            : m_lock(&store.m_lock), m_held(&store.m_held), m_afterWrite(&store.m_afterWrite)
        {
        }
        ~Writing();
        Writing(const Writing&) = delete;
        Writing& operator=(const Writing&) = delete;
        HeldRows* operator->() const { return m_held; }
        HeldRows& operator*() const { return *m_held; }
        void unlock() { m_lock.unlock(); }
        void relock() { m_lock.relock(); }

    private:
        QWriteLocker m_lock;
        HeldRows* m_held;
        const std::function<void()>* m_afterWrite;
    };
    // The lists as the owner's thread sees them, without the lock: it is the
    // only thread that writes them, so its own reads need none.
    class Owned {
    public:
        explicit Owned(const CatalogRowStore& store) : m_held(&store.m_held) {}
        const HeldRows* operator->() const { return m_held; }
        const HeldRows& operator*() const { return *m_held; }

    private:
        const HeldRows* m_held;
    };

    // Runs on the writer's thread each time a write lets the lock go, so
    // that caches kept beside the rows (the filter's folded names and texts)
    // let go of the lists the write replaced. Set before the first write.
    void setAfterWrite(std::function<void()> afterWrite) { m_afterWrite = std::move(afterWrite); }

    Reading read() const { return Reading(*this); }
    Writing write() { return Writing(*this); }
    // Owner's thread only.
    Owned owned() const { return Owned(*this); }

    // Snapshots, from any thread.
    int shownCount() const;
    QList<FontItem> shownSnapshot() const;
    // Shown row `i`; false when there is none.
    bool shownRow(int i, FontItem& out) const;
    QList<FontItem> allRowsSnapshot() const;
    QList<FontItem> googleRowsSnapshot() const;
    QList<FontItem> libraryRowsSnapshot() const;
    int hydratedCount();

    // Shows `shown` from the held `rows` (every held list then holds them),
    // as a load does.
    void replaceAll(const QList<FontItem>& held, const QList<FontItem>& shown);
    void setGoogleRows(const QList<FontItem>& rows);

private:
    mutable QReadWriteLock m_lock;
    HeldRows m_held;
    std::function<void()> m_afterWrite;
};
