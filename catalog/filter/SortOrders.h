#pragma once

#include "catalog/filter/SearchRank.h"
#include "catalog/model/FontItem.h"
#include "catalog/model/ShownRows.h"

#include <QList>
#include <QString>

// The row orders of the catalogue and the choice among them. Every order
// computes its keys once per row into a compact array (a search text is
// split once per sort, not in every comparison), sorts the keys and then
// puts the rows in their order once: moved in place in a list of the sort's
// own, copied once into a new list when the list is shared with another
// owner (which keeps its order). Unless a tie-break is given, rows with
// equal keys have no defined relative order.

// Group and key of the grouped descending name order: group 0 for a name
// that begins with an ASCII letter, 1 for a digit, punctuation or symbol, 2
// for anything else or an empty name. The key is the trimmed name with
// full-width Latin letters among its first two characters folded to ASCII.
struct InitialGroupKey {
    int group = 2;
    QString key;
};
InitialGroupKey initialGroupKey(const QString& family);

// Name Z-A without initial groups (case-insensitive).
void sortItemsByNameDescending(QList<FontItem>& rows);
// Name Z-A within the initial groups 0, 1, 2.
void sortRowsByNameDescendingGrouped(QList<FontItem>& rows);
// Last use first; rows used at the same time (or never) newest file first.
void sortItemsByRecentlyUsed(QList<FontItem>& rows);
// Most recently used first; most used first, then most recently used.
void sortItemsByLastUsed(QList<FontItem>& rows);
void sortItemsByUseCount(QList<FontItem>& rows);
// Best search match first; equal rank: shorter style name, then family and
// style name ascending (case-insensitive).
void sortRowsBySearchRank(QList<FontItem>& rows, const QString& query);

// The search order as a comparison of two rows holding the query: true when
// `a` goes before `b`.
class SearchRankLess {
public:
    explicit SearchRankLess(const QString& query) : m_query(query) {}
    bool operator()(const FontItem& a, const FontItem& b) const;

private:
    SearchQuery m_query;
};

// The full sort step of the in-memory views: by `sortMode` (0 name A-Z, or
// search rank with a search text; 1 grouped Z-A; 2 date added; 3 file size;
// 4 most styles; 5 recently used; 6 shuffle; other values keep the order),
// then the own order of the Recent (10) and Most Used (11) views.
void sortRowsFull(QList<FontItem>& rows, int sortMode, const QString& search, int filterMode);
// The same over shown rows: only their index list changes.
void sortRowsFull(ShownRows& rows, int sortMode, const QString& search, int filterMode);

// The limited sort step of the views selected from held rows (favourites,
// collections, system fonts): 0 name A-Z, 1 plain Z-A, 2 date, 3 size,
// 4 styles, 5 recently used, 6 shuffle; other values keep the order.
void sortRowsLimited(QList<FontItem>& rows, int sortMode);
void sortRowsLimited(ShownRows& rows, int sortMode);

// The name orders keep the folded names of the last list they sorted rows
// of, for the next sort of the same list. Lets go of those whose list no one
// else holds any longer (it was replaced); the row store calls it after
// every write. Any thread.
void releaseFoldedNamesOfUnheldLists();
