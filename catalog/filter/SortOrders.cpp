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

// Puts `rows` in the order of `order` (order[i] is the index of the row that
// goes to place i) in place, following each cycle of the permutation: rows
// are moved, never copied, and no second list is allocated. A list shared
// with another owner is copied once first, in its own order, which reads
// the rows' texts in the order they were made.
void reorderRows(QList<FontItem>& rows, const std::vector<size_t>& order)
{
    rows.detach();
    const size_t n = order.size();
    std::vector<bool> placed(n, false);
    for (size_t start = 0; start < n; ++start) {
        if (placed[start] || order[start] == start) {
            placed[start] = true;
            continue;
        }
        FontItem held = std::move(rows[static_cast<qsizetype>(start)]);
        size_t at = start;
        while (order[at] != start) {
            rows[static_cast<qsizetype>(at)] = std::move(rows[static_cast<qsizetype>(order[at])]);
            placed[at] = true;
            at = order[at];
        }
        rows[static_cast<qsizetype>(at)] = std::move(held);
        placed[at] = true;
    }
}

// Sorts `rows` by a key computed once per row: an index is sorted by the
// keys and the rows are then put in its order.
template <typename Key, typename Less>
void sortByKeys(QList<FontItem>& rows, std::vector<Key> keys, Less less)
{
    const size_t n = static_cast<size_t>(rows.size());
    if (n < 2)
        return;
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(keys[a], keys[b]); });
    reorderRows(rows, order);
}

QChar foldFullWidth(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A))
        return QChar(static_cast<char16_t>((u + 0x120) & 0xFFFF));
    return c;
}

// Keys of the case-insensitive name orders: the family folded once per row,
// then compared code unit by code unit.
std::vector<QString> foldedFamilies(const QList<FontItem>& rows)
{
    std::vector<QString> keys;
    keys.reserve(static_cast<size_t>(rows.size()));
    for (const FontItem& row : rows)
        keys.push_back(row.family.toCaseFolded());
    return keys;
}

void sortByName(QList<FontItem>& rows)
{
    std::vector<QString> keys = foldedFamilies(rows);
    // Rows often come in name order already: one pass checks it.
    if (std::is_sorted(keys.begin(), keys.end()))
        return;
    sortByKeys(rows, std::move(keys), [](const QString& a, const QString& b) { return a < b; });
}

template <typename Field>
void sortDescendingBy(QList<FontItem>& rows, Field field)
{
    std::vector<uint64_t> keys;
    keys.reserve(static_cast<size_t>(rows.size()));
    for (const FontItem& row : std::as_const(rows))
        keys.push_back(static_cast<uint64_t>(field(row)));
    sortByKeys(rows, std::move(keys), [](uint64_t a, uint64_t b) { return a > b; });
}

void sortByDate(QList<FontItem>& rows)
{
    sortDescendingBy(rows, [](const FontItem& r) { return r.lastWriteTime; });
}

void sortBySize(QList<FontItem>& rows)
{
    sortDescendingBy(rows, [](const FontItem& r) { return r.fileSize; });
}

void sortByStyles(QList<FontItem>& rows)
{
    // Counts are signed: a negative count sorts last, as a signed compare would.
    sortDescendingBy(rows, [](const FontItem& r) { return int64_t(r.styleCount) + (int64_t(1) << 32); });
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
    sortByKeys(rows, foldedFamilies(rows), [](const QString& a, const QString& b) { return a > b; });
}

void sortRowsByNameDescendingGrouped(QList<FontItem>& rows)
{
    std::vector<InitialGroupKey> keys;
    keys.reserve(static_cast<size_t>(rows.size()));
    for (const FontItem& row : std::as_const(rows)) {
        InitialGroupKey k = initialGroupKey(row.family);
        k.key = k.key.toCaseFolded();
        keys.push_back(std::move(k));
    }
    sortByKeys(rows, std::move(keys), [](const InitialGroupKey& a, const InitialGroupKey& b) {
        if (a.group != b.group)
            return a.group < b.group;
        return a.key > b.key;
    });
}

void sortItemsByRecentlyUsed(QList<FontItem>& rows)
{
    std::vector<std::pair<uint64_t, uint64_t>> keys;
    keys.reserve(static_cast<size_t>(rows.size()));
    for (const FontItem& row : std::as_const(rows))
        keys.emplace_back(static_cast<uint64_t>(row.lastUsedTime), static_cast<uint64_t>(row.lastWriteTime));
    sortByKeys(rows, std::move(keys), [](const auto& a, const auto& b) { return a > b; });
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
        keys.push_back({searchRank(row, prepared), row.subfamily.size(), row.family.toCaseFolded(),
                        row.subfamily.toCaseFolded()});
    sortByKeys(rows, std::move(keys), [](const Key& a, const Key& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.styleLength != b.styleLength)
            return a.styleLength < b.styleLength;
        if (a.family != b.family)
            return a.family < b.family;
        return a.style < b.style;
    });
}

bool SearchRankLess::operator()(const FontItem& a, const FontItem& b) const
{
    const int ra = searchRank(a, m_query);
    const int rb = searchRank(b, m_query);
    if (ra != rb)
        return ra < rb;
    if (a.subfamily.size() != b.subfamily.size())
        return a.subfamily.size() < b.subfamily.size();
    const int c = a.family.compare(b.family, Qt::CaseInsensitive);
    if (c != 0)
        return c < 0;
    return a.subfamily.compare(b.subfamily, Qt::CaseInsensitive) < 0;
}

void sortRowsFull(QList<FontItem>& rows, int sortMode, const QString& search, int filterMode)
{
    const QString q = search.trimmed().toLower();
    switch (sortMode) {
    case SortNameAscending:
        if (q.isEmpty())
            sortByName(rows);
        else
            sortRowsBySearchRank(rows, q);
        break;
    case SortNameDescending:
        sortRowsByNameDescendingGrouped(rows);
        break;
    case SortDateAdded:
        sortByDate(rows);
        break;
    case SortFileSize:
        sortBySize(rows);
        break;
    case SortMostStyles:
        sortByStyles(rows);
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
        sortByName(rows);
        break;
    case SortNameDescending:
        sortItemsByNameDescending(rows);
        break;
    case SortDateAdded:
        sortByDate(rows);
        break;
    case SortFileSize:
        sortBySize(rows);
        break;
    case SortMostStyles:
        sortByStyles(rows);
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
