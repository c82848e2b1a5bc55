#include "catalog/filter/SortOrders.h"

#include "catalog/filter/FilterState.h"
#include "catalog/filter/RowBuilder.h"
#include "catalog/filter/SearchRank.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Puts `rows` in the order of `order` (order[i] is the index of the row that
// goes to place i). A list shared with another owner is copied once, in the
// new order; a list of its own is reordered in place by following each
// cycle of the permutation, moving rows (no copy, no second list).
void reorderRows(QList<FontItem>& rows, const std::vector<uint32_t>& order)
{
    if (!rows.isDetached()) {
        // The rows are read all over the list: each is fetched a few rows
        // ahead of its copy.
        constexpr size_t kAhead = 6;
        QList<FontItem> sorted;
        reserveRows(sorted, rows.size());
        for (size_t k = 0; k < order.size(); ++k) {
            if (k + kAhead < order.size())
                prefetchRow(rows.at(static_cast<qsizetype>(order[k + kAhead])));
            sorted.append(rows.at(static_cast<qsizetype>(order[k])));
        }
        rows = std::move(sorted);
        return;
    }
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

void applyOrder(QList<FontItem>& rows, const std::vector<uint32_t>& order)
{
    reorderRows(rows, order);
}

// Shown rows take the new order as an index list: no row is copied.
void applyOrder(ShownRows& rows, const std::vector<uint32_t>& order)
{
    std::vector<uint32_t> places;
    places.reserve(order.size());
    for (const uint32_t i : order)
        places.push_back(rows.place(static_cast<qsizetype>(i)));
    rows.setOrder(std::move(places));
}

// Sorts the keys (each holding its row's index as `index`) by `less` and
// puts the rows in their order. The keys themselves are sorted, not indices
// into them, so a comparison reads two adjacent records.
template <typename Rows, typename Key, typename Less>
void sortRowsByKeys(Rows& rows, std::vector<Key>& keys, Less less)
{
    if (rows.size() < 2)
        return;
    std::sort(keys.begin(), keys.end(), less);
    std::vector<uint32_t> order;
    order.reserve(keys.size());
    for (const Key& k : keys)
        order.push_back(k.index);
    applyOrder(rows, order);
}

// A new random order: a shuffled index, then the rows put in its order once
// (rather than swapped about one by one).
template <typename Rows>
void shuffleRows(Rows& rows)
{
    if (rows.size() < 2)
        return;
    std::vector<uint32_t> order(static_cast<size_t>(rows.size()));
    std::iota(order.begin(), order.end(), uint32_t{0});
    std::random_device device;
    std::shuffle(order.begin(), order.end(), std::mt19937(device()));
    applyOrder(rows, order);
}

QChar foldFullWidth(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A))
        return QChar(static_cast<char16_t>((u + 0x120) & 0xFFFF));
    return c;
}

int initialGroup(QChar first)
{
    if (first.unicode() < 0x80) {
        const char c = static_cast<char>(first.unicode());
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return 0;
        if ((c >= '0' && c <= '9') || (c > ' ' && c < 0x7f))
            return 1;
    }
    first = first.toUpper();
    if ((first >= QLatin1Char('A') && first <= QLatin1Char('Z')) || (first >= QLatin1Char('a') && first <= QLatin1Char('z')))
        return 0;
    if (first.isDigit() || first.isPunct() || first.isSymbol())
        return 1;
    return 2;
}

// Case-folded names of many rows in one block of UTF-16 units, each with
// its first four units packed into a number: most comparisons end there,
// without touching the names. The order is that of the folded names as
// QStrings (code unit by code unit, a prefix first).
class FoldedNames {
public:
    struct Key {
        uint64_t head = 0;  // units 0-3, most significant first; 0 past the end
        uint64_t head2 = 0;  // units 4-7
        uint32_t offset = 0;
        uint32_t length = 0;
        uint32_t index = 0;  // of the row
        int32_t group = 0;
    };

    explicit FoldedNames(qsizetype count)
    {
        m_keys.reserve(static_cast<size_t>(count));
        m_units.reserve(static_cast<size_t>(count) * 16);
    }

    // Adds `name` case-folded; with `initials`, trimmed and grouped by its
    // first character with full-width Latin letters among the first two
    // folded to ASCII first (as initialGroupKey).
    void add(const QString& name, bool initials)
    {
        Key key;
        key.offset = static_cast<uint32_t>(m_units.size());
        QStringView view(name);
        if (initials) {
            view = view.trimmed();
            key.group = view.isEmpty() ? 2 : initialGroup(foldFullWidth(view.front()));
        }
        bool ascii = true;
        for (QChar c : view) {
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            const size_t at = m_units.size();
            m_units.resize(at + static_cast<size_t>(view.size()));
            char16_t* out = m_units.data() + at;
            for (QChar c : view) {
                const char16_t u = c.unicode();
                *out++ = Kernova::Text::lowerAscii(u);
            }
        } else {
            QString text = view.toString();
            if (initials) {
                for (qsizetype i = 0; i < std::min<qsizetype>(2, text.size()); ++i)
                    text[i] = foldFullWidth(text.at(i));
            }
            text = std::move(text).toCaseFolded();
            m_units.insert(m_units.end(), text.utf16(), text.utf16() + text.size());
        }
        key.length = static_cast<uint32_t>(m_units.size() - key.offset);
        key.index = static_cast<uint32_t>(m_keys.size());
        for (uint32_t i = 0; i < 4; ++i)
            key.head = (key.head << 16) | (i < key.length ? m_units[key.offset + i] : 0u);
        for (uint32_t i = 4; i < 8; ++i)
            key.head2 = (key.head2 << 16) | (i < key.length ? m_units[key.offset + i] : 0u);
        m_keys.push_back(key);
    }

    std::vector<Key>& keys() { return m_keys; }
    const std::vector<Key>& keys() const { return m_keys; }

    // <0, 0 or >0 as the name of `a` sorts before, with or after that of `b`.
    int compare(const Key& a, const Key& b) const
    {
        if (a.head != b.head)
            return a.head < b.head ? -1 : 1;
        if (a.head2 != b.head2)
            return a.head2 < b.head2 ? -1 : 1;
        const std::u16string_view x(m_units.data() + a.offset, a.length);
        const std::u16string_view y(m_units.data() + b.offset, b.length);
        return x.compare(y);
    }

    // The names of the shown rows, those of base rows taken from `base`
    // (the names of the whole base list) and the others folded here.
    static FoldedNames forShown(const ShownRows& rows, const FoldedNames& base, bool initials)
    {
        FoldedNames out(0);
        out.m_units = base.m_units;
        out.m_keys.reserve(static_cast<size_t>(rows.size()));
        const auto baseSize = static_cast<uint32_t>(base.m_keys.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const uint32_t place = rows.place(i);
            if (place < baseSize) {
                Key key = base.m_keys[place];
                key.index = static_cast<uint32_t>(i);
                out.m_keys.push_back(key);
            } else {
                out.add(rows.at(i).family, initials);
            }
        }
        return out;
    }

    // Puts the names of `later` (made from the rows that follow this one's)
    // after this one's.
    void append(const FoldedNames& later)
    {
        const auto units = static_cast<uint32_t>(m_units.size());
        const auto rows = static_cast<uint32_t>(m_keys.size());
        m_units.insert(m_units.end(), later.m_units.begin(), later.m_units.end());
        for (Key key : later.m_keys) {
            key.offset += units;
            key.index += rows;
            m_keys.push_back(key);
        }
    }

private:
    std::vector<Key> m_keys;
    std::vector<char16_t> m_units;
};

template <typename Rows>
void foldFamiliesInto(FoldedNames& names, const Rows& rows, qsizetype begin, qsizetype end, bool initials)
{
    // Each name's text lives apart from its row: it is fetched a few rows
    // ahead of its turn.
    constexpr qsizetype kAhead = 8;
    for (qsizetype i = begin; i < end; ++i) {
        if (i + kAhead < end)
            __builtin_prefetch(rows.at(i + kAhead).family.constData());
        names.add(rows.at(i).family, initials);
    }
}

template <typename Rows>
FoldedNames foldedFamilies(const Rows& rows, bool initials)
{
    // A long list is folded in two halves at once; most of the time goes to
    // fetching the names from memory, which two threads do side by side.
    constexpr qsizetype kSplitRows = 50000;
    const qsizetype n = rows.size();
    FoldedNames names(n);
    if (n < kSplitRows) {
        foldFamiliesInto(names, rows, 0, n, initials);
        return names;
    }
    const qsizetype half = n / 2;
    FoldedNames later(n - half);
    std::thread helper;
    try {
        helper = std::thread([&] { foldFamiliesInto(later, rows, half, n, initials); });
    } catch (const std::system_error&) {
        foldFamiliesInto(names, rows, 0, n, initials);  // no thread to be had
        return names;
    }
    struct Joined {
        std::thread& thread;
        ~Joined() { thread.join(); }
    };
    {
        const Joined joined{helper};
        foldFamiliesInto(names, rows, 0, half, initials);
    }
    names.append(later);
    return names;
}

// The folded names of a held list, kept for the next sort of rows shown
// from it: a new order of the same list does not fold its names again. The
// slot holds the list itself, so its storage cannot be reused by another
// list while it is the key (a list changed since is copied on write and no
// longer matches). A list that only the slot still holds is let go (see
// releaseFoldedNamesOfUnheldLists), so a replaced list is not kept alive.
struct FoldSlot {
    QList<FontItem> list;
    std::shared_ptr<const FoldedNames> names;
};
std::mutex g_foldMutex;
FoldSlot g_foldSlots[2];

// Under g_foldMutex.
void releaseUnheldSlotsLocked(std::vector<FoldSlot>& released)
{
    for (FoldSlot& slot : g_foldSlots) {
        if (slot.names && slot.list.isDetached()) {
            released.push_back(std::move(slot));
            slot = FoldSlot();
        }
    }
}

std::shared_ptr<const FoldedNames> cachedBaseNames(const QList<FontItem>& base, bool initials)
{
    std::vector<FoldSlot> released;  // freed after the lock is let go
    {
        const std::lock_guard<std::mutex> lock(g_foldMutex);
        FoldSlot& slot = g_foldSlots[initials ? 1 : 0];
        if (slot.names && slot.list.constData() == base.constData() && slot.list.size() == base.size())
            return slot.names;
    }
    auto names = std::make_shared<const FoldedNames>(foldedFamilies(base, initials));
    const std::lock_guard<std::mutex> lock(g_foldMutex);
    FoldSlot& slot = g_foldSlots[initials ? 1 : 0];
    released.push_back(std::move(slot));
    slot.list = base;
    slot.names = names;
    releaseUnheldSlotsLocked(released);
    return names;
}

}  // namespace

void releaseFoldedNamesOfUnheldLists()
{
    std::vector<FoldSlot> released;
    const std::lock_guard<std::mutex> lock(g_foldMutex);
    releaseUnheldSlotsLocked(released);
}

namespace {

FoldedNames foldedFamilies(const ShownRows& rows, bool initials)
{
    // Few rows shown from a long list are folded on their own.
    if (rows.size() < rows.base().size() / 4)
        return foldedFamilies<ShownRows>(rows, initials);
    return FoldedNames::forShown(rows, *cachedBaseNames(rows.base(), initials), initials);
}

// <0, 0 or >0 as `a` sorts before, with or after `b` in FoldedNames' order
// (case-folded names, code unit by code unit), without folding them first:
// plain ASCII is compared as it is read.
int compareFoldedNames(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return QStringView(a.toString().toCaseFolded()).compare(QStringView(b.toString().toCaseFolded()));
        x = Kernova::Text::lowerAscii(x);
        y = Kernova::Text::lowerAscii(y);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Whether the rows are in name order already: a filter keeps the order of
// the list it filtered, which is most often that one. Neighbours are
// compared as they are, which costs less than folding every name.
template <typename Rows>
bool namesAscend(const Rows& rows)
{
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (compareFoldedNames(rows.at(i - 1).family, rows.at(i).family) > 0)
            return false;
    }
    return true;
}

template <typename Rows>
void sortByName(Rows& rows)
{
    if (namesAscend(rows))
        return;
    FoldedNames names = foldedFamilies(rows, false);
    std::vector<FoldedNames::Key>& keys = names.keys();
    const auto less = [&](const FoldedNames::Key& a, const FoldedNames::Key& b) { return names.compare(a, b) < 0; };
    // Rows often come in name order already: one pass checks it.
    if (std::is_sorted(keys.begin(), keys.end(), less))
        return;
    sortRowsByKeys(rows, keys, less);
}

// A number to sort by and the index of its row.
struct NumberKey {
    uint64_t value;
    uint32_t index;
};

template <typename Rows, typename Field>
void sortDescendingBy(Rows& rows, Field field)
{
    std::vector<NumberKey> keys;
    keys.reserve(static_cast<size_t>(rows.size()));
    for (const FontItem& row : std::as_const(rows))
        keys.push_back({static_cast<uint64_t>(field(row)), static_cast<uint32_t>(keys.size())});
    sortRowsByKeys(rows, keys, [](const NumberKey& a, const NumberKey& b) { return a.value > b.value; });
}

template <typename Rows>
void sortByDate(Rows& rows)
{
    sortDescendingBy(rows, [](const FontItem& r) { return r.lastWriteTime; });
}

template <typename Rows>
void sortBySize(Rows& rows)
{
    sortDescendingBy(rows, [](const FontItem& r) { return r.fileSize; });
}

template <typename Rows>
void sortByStyles(Rows& rows)
{
    // Counts are signed: a negative count sorts last, as a signed compare would.
    sortDescendingBy(rows, [](const FontItem& r) { return int64_t(r.styleCount) + (int64_t(1) << 32); });
}

// Rows already in ascending name order, as the catalogue loads them, are
// put in descending order by reading them backwards (with `grouped`, each
// initial group in turn) instead of sorting. False when they are not in
// ascending order.
template <typename Rows>
bool reverseAscendingNames(Rows& rows, const FoldedNames& names, bool grouped)
{
    const std::vector<FoldedNames::Key>& keys = names.keys();
    const auto ascending = [&](const FoldedNames::Key& a, const FoldedNames::Key& b) { return names.compare(a, b) < 0; };
    if (rows.size() < 2 || !std::is_sorted(keys.begin(), keys.end(), ascending))
        return false;
    std::vector<uint32_t> order;
    order.reserve(keys.size());
    for (int group = 0; group < (grouped ? 3 : 1); ++group) {
        for (size_t i = keys.size(); i-- > 0;) {
            if (!grouped || keys[i].group == group)
                order.push_back(keys[i].index);
        }
    }
    applyOrder(rows, order);
    return true;
}

template <typename Rows>
void sortItemsByNameDescendingIn(Rows& rows)
{
    FoldedNames names = foldedFamilies(rows, false);
    if (reverseAscendingNames(rows, names, false))
        return;
    sortRowsByKeys(rows, names.keys(),
                   [&](const FoldedNames::Key& a, const FoldedNames::Key& b) { return names.compare(a, b) > 0; });
}

template <typename Rows>
void sortRowsByNameDescendingGroupedIn(Rows& rows)
{
    FoldedNames names = foldedFamilies(rows, true);
    if (reverseAscendingNames(rows, names, true))
        return;
    sortRowsByKeys(rows, names.keys(), [&](const FoldedNames::Key& x, const FoldedNames::Key& y) {
        if (x.group != y.group)
            return x.group < y.group;
        return names.compare(x, y) > 0;
    });
}

template <typename Rows>
void sortItemsByRecentlyUsedIn(Rows& rows)
{
    struct Key {
        uint64_t used;
        uint64_t written;
        uint32_t index;
    };
    std::vector<Key> keys;
    keys.reserve(static_cast<size_t>(rows.size()));
    for (const FontItem& row : std::as_const(rows))
        keys.push_back({static_cast<uint64_t>(row.lastUsedTime), static_cast<uint64_t>(row.lastWriteTime),
                        static_cast<uint32_t>(keys.size())});
    sortRowsByKeys(rows, keys, [](const Key& a, const Key& b) {
        return a.used != b.used ? a.used > b.used : a.written > b.written;
    });
}

template <typename Rows>
void sortRowsBySearchRankIn(Rows& rows, const QString& query)
{
    const SearchQuery prepared(query);
    FoldedNames families(rows.size());
    FoldedNames styles(rows.size());
    struct Key {
        int rank;
        qsizetype styleLength;
        uint32_t index;
    };
    std::vector<Key> keys;
    keys.reserve(static_cast<size_t>(rows.size()));
    for (const FontItem& row : std::as_const(rows)) {
        keys.push_back({searchRank(row, prepared), row.subfamily.size(), static_cast<uint32_t>(keys.size())});
        families.add(row.family, false);
        styles.add(row.subfamily, false);
    }
    const std::vector<FoldedNames::Key>& familyKeys = families.keys();
    const std::vector<FoldedNames::Key>& styleKeys = styles.keys();
    sortRowsByKeys(rows, keys, [&](const Key& a, const Key& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.styleLength != b.styleLength)
            return a.styleLength < b.styleLength;
        const int c = families.compare(familyKeys[a.index], familyKeys[b.index]);
        if (c != 0)
            return c < 0;
        return styles.compare(styleKeys[a.index], styleKeys[b.index]) < 0;
    });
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
    out.group = initialGroup(key.front());
    out.key = std::move(key);
    return out;
}

void sortItemsByNameDescending(QList<FontItem>& rows)
{
    sortItemsByNameDescendingIn(rows);
}

void sortRowsByNameDescendingGrouped(QList<FontItem>& rows)
{
    sortRowsByNameDescendingGroupedIn(rows);
}

void sortItemsByRecentlyUsed(QList<FontItem>& rows)
{
    sortItemsByRecentlyUsedIn(rows);
}

void sortItemsByLastUsed(QList<FontItem>& rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const FontItem& a, const FontItem& b) { return a.lastUsedTime > b.lastUsedTime; });
}

void sortItemsByUseCount(QList<FontItem>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const FontItem& a, const FontItem& b) {
        if (a.useCount != b.useCount)
            return a.useCount > b.useCount;
        return a.lastUsedTime > b.lastUsedTime;
    });
}

void sortRowsBySearchRank(QList<FontItem>& rows, const QString& query)
{
    sortRowsBySearchRankIn(rows, query);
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

namespace {

template <typename Rows>
void sortRowsLimitedIn(Rows& rows, int sortMode);

template <typename Rows>
void sortRowsFullIn(Rows& rows, int sortMode, const QString& search)
{
    // As the limited dispatch, but a search ranks the A–Z order and Z–A
    // keeps names that begin with a letter first.
    const QString q = search.trimmed().toLower();
    if (sortMode == SortNameAscending && !q.isEmpty())
        sortRowsBySearchRankIn(rows, q);
    else if (sortMode == SortNameDescending)
        sortRowsByNameDescendingGroupedIn(rows);
    else
        sortRowsLimitedIn(rows, sortMode);
}

template <typename Rows>
void sortRowsLimitedIn(Rows& rows, int sortMode)
{
    switch (sortMode) {
    case SortNameAscending:
        sortByName(rows);
        break;
    case SortNameDescending:
        sortItemsByNameDescendingIn(rows);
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
        sortItemsByRecentlyUsedIn(rows);
        break;
    case SortShuffle:
        shuffleRows(rows);
        break;
    default:
        break;
    }
}

}  // namespace

void sortRowsFull(QList<FontItem>& rows, int sortMode, const QString& search, int filterMode)
{
    sortRowsFullIn(rows, sortMode, search);
    if (filterMode == RecentView)
        sortItemsByLastUsed(rows);
    else if (filterMode == MostUsedView)
        sortItemsByUseCount(rows);
}

void sortRowsFull(ShownRows& rows, int sortMode, const QString& search, int filterMode)
{
    sortRowsFullIn(rows, sortMode, search);
    // The usage views' own orders work on lists; their rows are few.
    if (filterMode == RecentView)
        sortItemsByLastUsed(rows.list());
    else if (filterMode == MostUsedView)
        sortItemsByUseCount(rows.list());
}

void sortRowsLimited(QList<FontItem>& rows, int sortMode)
{
    sortRowsLimitedIn(rows, sortMode);
}

void sortRowsLimited(ShownRows& rows, int sortMode)
{
    sortRowsLimitedIn(rows, sortMode);
}
