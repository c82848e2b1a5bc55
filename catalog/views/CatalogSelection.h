#pragma once

#include "catalog/model/FontItem.h"
#include "catalog/model/ShownRows.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

struct HeldRows;

// The grid's selection: kept by family key (by family and file for the rows
// of single styles), never by the per-load row id, so that a selection made
// in one view still names the same families after another view's load and
// never a family that merely inherited an id. The ids of the rows held now
// follow the keys (recompute); the model's selection role and its batches
// read them. Plain state of the GUI thread: the model forwards to it and
// emits the signals.
class CatalogSelection {
public:
    // The key kept for a shown or held row.
    static QString keyOf(const FontItem& row);
    // The family part of a key.
    static QString familyOfKey(const QString& key);
    // True when `key` names one style (a file) rather than a whole family.
    static bool isStyleKey(const QString& key);

    qsizetype count() const { return m_keys.size(); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    bool containsId(int familyId) const { return m_ids.contains(familyId); }
    bool hasIds() const { return !m_ids.isEmpty(); }
    qsizetype idCount() const { return m_ids.size(); }
    const QSet<int>& ids() const { return m_ids; }
    QList<int> idList() const { return m_ids.values(); }
    // The shown row the last selection gesture started from, or -1.
    int anchorRow() const { return m_anchor; }

    void clear();
    // Only `key` (none when empty), from shown row `row`.
    void selectOnly(const QString& key, int row);
    // Adds or removes `key`, from shown row `row`.
    void toggle(const QString& key, int row);
    // Adds the shown rows [lo, hi], the gesture ending at `anchor`.
    void addRange(const ShownRows& rows, int lo, int hi, int anchor);
    void add(const FontItem& row) { m_keys.insert(keyOf(row)); }
    // Every shown row, and nothing else.
    void selectAllOf(const ShownRows& rows);
    // Drops `keys`, and every key of the families in `goneFamilies`.
    void drop(const QSet<QString>& keys, const QSet<QString>& goneFamilies);

    // Gives the ids anew from the rows held now. With `wholeLibraryShown`,
    // the keys of families the library (and the Google rows) no longer have
    // are dropped first. True when keys were dropped.
    bool recompute(const HeldRows& lists, bool wholeLibraryShown);

    // The shown row to describe the selection by: the anchor when it is
    // selected, else the first selected row. False when none is shown.
    bool describingRow(const ShownRows& rows, FontItem& out) const;
    // Over the selected shown rows: whether one is active, whether there are
    // some and all are favourites, and how many there are. Selected rows
    // out of view count for none of them.
    struct Flags {
        bool hasActive = false;
        bool allFavorite = false;
        int shown = 0;
    };
    Flags flagsOver(const ShownRows& rows) const;
    // The ids of the selected shown rows, in row order.
    QList<int> shownIds(const ShownRows& rows) const;
    // The flags as last published: hasSelectedActive, areAllSelectedFavorite.
    const Flags& publishedFlags() const { return m_published; }
    // Publishes the flags over `rows` (all false without a selection); true
    // when they changed.
    bool publishFlags(const ShownRows& rows);
    // The summary the details bar shows of the selection (its count, and the
    // describing row's family, styles, state and file).
    QVariantMap summary(const ShownRows& rows) const;
    // Adds the shown rows at `indices` (numbers in range; others skipped).
    void addIndices(const ShownRows& rows, const QVariantList& indices);

    // A command that selects a view's rows once its load lands: the load
    // to wait for, and whether `generation` is it (then it is no longer
    // awaited).
    void selectAllAfterLoad(qint64 generation) { m_awaitedLoad = generation; }
    bool takeAwaitedLoad(qint64 generation);

private:
    QSet<QString> m_keys;
    QSet<int> m_ids;
    int m_anchor = -1;
    Flags m_published;
    qint64 m_awaitedLoad = -1;  // -1: none
};
