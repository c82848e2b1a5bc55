#include "catalog/filter/SortOrders.h"

#include "catalog/filter/FilterState.h"
#include "catalog/filter/RowBuilder.h"
#include "catalog/filter/SearchRank.h"
#include "catalog/organisation/OrganisationViews.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Sorts `rows` by a key computed once per row: the rows are put in the order
// of a sorted index and moved there, so no row is copied.
template <typename Key, typename Less>
void sortByKeys(QList<FontItem>& rows, std::vector<Key> keys, Less less)
{
    const size_t n = static_cast<size_t>(rows.size());
    if (n < 2)
        return;
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(keys[a], keys[b]); });
    QList<FontItem> sorted;
    sorted.reserve(rows.size());
    for (size_t i : order)
        sorted.append(std::move(rows[static_cast<qsizetype>(i)]));
    rows = std::move(sorted);
}

QChar foldFullWidth(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A))
        return QChar(static_cast<char16_t>((u + 0x120) & 0xFFFF));
    return c;
}

}  // namespace

InitialGroupKey initialGroupKey(const QString& family)
{
    InitialGroupKey out;
    QString key = family.trimmed();
    if (key.isEmpty())
        return out;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, key.size()); ++i)
        key[i] = foldFullWidth(key.at(i));
    const QChar first = key.front().toUpper();
    if ((first >= QLatin1Char('A') && first <= QLatin1Char('Z')) || (first >= QLatin1Char('a') && first <= QLatin1Char('z')))
        out.group = 0;
    else if (first.isDigit() || first.isPunct() || first.isSymbol())
        out.group = 1;
    else
        out.group = 2;
    out.key = std::move(key);
    return out;
}

void sortItemsByNameDescending(QList<FontItem>& rows)
{
    std::sort(rows.begin(), rows.end(), [](const FontItem& a, const FontItem& b) {
        return a.family.compare(b.family, Qt::CaseInsensitive) > 0;
    });
}

void sortRowsByNameDescendingGrouped(QList<FontItem>& rows)
{
    std::vector<InitialGroupKey> keys;
    keys.reserve(static_cast<size_t>(rows.size()));
    for (const FontItem& row : std::as_const(rows))
        keys.push_back(initialGroupKey(row.family));
    sortByKeys(rows, std::move(keys), [](const InitialGroupKey& a, const InitialGroupKey& b) {
        if (a.group != b.group)
            return a.group < b.group;
        return a.key.compare(b.key, Qt::CaseInsensitive) > 0;
    });
}

void sortItemsByRecentlyUsed(QList<FontItem>& rows)
{
    std::sort(rows.begin(), rows.end(), [](const FontItem& a, const FontItem& b) {
        if (a.lastUsedTime != b.lastUsedTime)
            return static_cast<uint64_t>(a.lastUsedTime) > static_cast<uint64_t>(b.lastUsedTime);
        return static_cast<uint64_t>(a.lastWriteTime) > static_cast<uint64_t>(b.lastWriteTime);
    });
}

void sortRowsBySearchRank(QList<FontItem>& rows, const QString& query)
{
    const SearchQuery prepared(query);
    struct Key {
        int rank;
        qsizetype styleLength;
        QString family;
        QString style;
    };
    std::vector<Key> keys;
    keys.reserve(static_cast<size_t>(rows.size()));
    for (const FontItem& row : std::as_const(rows))
        keys.push_back({searchRank(row, prepared), row.subfamily.size(), row.family, row.subfamily});
    sortByKeys(rows, std::move(keys), [](const Key& a, const Key& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.styleLength != b.styleLength)
            return a.styleLength < b.styleLength;
        const int c = a.family.compare(b.family, Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
        return a.style.compare(b.style, Qt::CaseInsensitive) < 0;
    });
}

void sortRowsFull(QList<FontItem>& rows, int sortMode, const QString& search, int filterMode)
{
    const QString q = search.trimmed().toLower();
    switch (sortMode) {
    case SortNameAscending:
        if (q.isEmpty())
            sortItemsByName(rows);
        else
            sortRowsBySearchRank(rows, q);
        break;
    case SortNameDescending:
        sortRowsByNameDescendingGrouped(rows);
        break;
    case SortDateAdded:
        sortItemsByDateAdded(rows);
        break;
    case SortFileSize:
        sortItemsByFileSize(rows);
        break;
    case SortMostStyles:
        sortItemsByStyleCount(rows);
        break;
    case SortRecentlyUsed:
        sortItemsByRecentlyUsed(rows);
        break;
    case SortShuffle:
        shuffleItems(rows);
        break;
    default:
        break;
    }
    if (filterMode == RecentView)
        sortItemsByLastUsed(rows);
    else if (filterMode == MostUsedView)
        sortItemsByUseCount(rows);
}

void sortRowsLimited(QList<FontItem>& rows, int sortMode)
{
    switch (sortMode) {
    case SortNameAscending:
        sortItemsByName(rows);
        break;
    case SortNameDescending:
        sortItemsByNameDescending(rows);
        break;
    case SortDateAdded:
        sortItemsByDateAdded(rows);
        break;
    case SortFileSize:
        sortItemsByFileSize(rows);
        break;
    case SortMostStyles:
        sortItemsByStyleCount(rows);
        break;
    case SortRecentlyUsed:
        sortItemsByRecentlyUsed(rows);
        break;
    case SortShuffle:
        shuffleItems(rows);
        break;
    default:
        break;
    }
}
