#pragma once

#include "catalog/model/FontItem.h"

#include <QList>

#include <cstdint>
#include <iterator>
#include <vector>

// The rows a view shows, as places in the lists they come from: a base list
// (usually a held list, its storage shared, not copied) and an extra list
// (the Google rows a library view adds), read as one list of base rows then
// extra rows, and the order in which the view shows them. A new filter or
// sort builds a new index list; the rows themselves are not copied.
//
// A change made to a shown row never reaches the list it came from: the
// row is copied first (the whole base list, copy on write, while it is shown
// whole; otherwise just that row). Not thread-safe: the owner guards it.
//
// Rows looked up by name that the view does not show (a family asked for by
// a detail view or a studio) are addressed after the shown ones, at size()
// and on: size() stays what the view shows, and any change of the shown
// rows' order or number lets them go.
class ShownRows {
public:
    ShownRows() = default;
    // Every row of `list`, in its order.
    ShownRows(QList<FontItem> list);  // NOLINT(google-explicit-constructor): a list is shown as it is
    // The rows of `base` followed by those of `extra`, shown in `order`
    // (each entry a place in that joined list).
    ShownRows(QList<FontItem> base, QList<FontItem> extra, std::vector<uint32_t> order);

    qsizetype size() const { return m_whole ? m_base.size() : static_cast<qsizetype>(m_order.size()); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }

    // Shown row `i`, or looked-up row `i - size()` past them.
    const FontItem& at(qsizetype i) const
    {
        if (i >= size()) [[unlikely]]
            return m_lookedUp.at(i - size());
        return source(place(i));
    }
    const FontItem& operator[](qsizetype i) const { return at(i); }
    // Shown row `i` to be changed: a row of the base list itself while the
    // whole list is shown (copy on write, as a QList), else the view's own
    // copy of it (see own()). Past the shown rows, a looked-up row.
    FontItem& operator[](qsizetype i)
    {
        if (i >= size()) [[unlikely]]
            return m_lookedUp[i - size()];
        return m_whole ? m_base[i] : own(i);
    }

    // Whether `i` addresses a shown or a looked-up row.
    bool holds(qsizetype i) const { return i >= 0 && i < size() + m_lookedUp.size(); }
    // Keeps `row` addressable without showing it; its address (size() and on).
    int addLookedUp(const FontItem& row)
    {
        m_lookedUp.append(row);
        return static_cast<int>(size() + m_lookedUp.size() - 1);
    }
    const QList<FontItem>& lookedUp() const { return m_lookedUp; }

    // The place of shown row `i` in base rows then extra rows.
    uint32_t place(qsizetype i) const
    {
        return m_whole ? static_cast<uint32_t>(i) : m_order[static_cast<size_t>(i)];
    }
    const QList<FontItem>& base() const { return m_base; }
    const QList<FontItem>& extra() const { return m_extra; }
    // True when the rows are those of `list` in its order, sharing its storage.
    bool isWholeOf(const QList<FontItem>& list) const
    {
        return m_whole && m_extra.isEmpty() && m_base.isSharedWith(list);
    }
    // True when no other list shares the storage of the shown rows.
    bool isDetached() const { return m_base.isDetached() && (m_extra.isEmpty() || m_extra.isDetached()); }

    // Shown row `i` as a row of the view's own, to be changed without
    // changing the list it came from (a row of a held list is copied once).
    FontItem& own(qsizetype i);
    // Shows `rows` after the rows shown now.
    void append(const QList<FontItem>& rows);
    // Keeps the shown rows for which `keep` holds, in their order.
    template <typename Keep>
    void keepIf(Keep keep)
    {
        std::vector<uint32_t> kept;
        kept.reserve(static_cast<size_t>(size()));
        for (qsizetype i = 0; i < size(); ++i) {
            if (keep(at(i)))
                kept.push_back(place(i));
        }
        setOrder(std::move(kept));
    }
    template <typename Drop>
    void removeIf(Drop drop)
    {
        keepIf([&](const FontItem& row) { return !drop(row); });
    }
    // Stops showing row `i`.
    void removeAt(qsizetype i);
    // Shows `row` (a row of the view's own) at place `i` of the view.
    void insert(qsizetype i, const FontItem& row);
    void append(const FontItem& row) { insert(size(), row); }
    void clear() { *this = ShownRows(); }
    // Shows the rows at these places of base rows then extra rows.
    void setOrder(std::vector<uint32_t> order);

    // A list of the shown rows in their order (copies when the order is not
    // that of one whole list).
    QList<FontItem> toList() const;
    // The shown rows as one list of their own, for changes that add, remove
    // or move rows; the order becomes that of the list.
    QList<FontItem>& list();

    template <bool Const>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = FontItem;
        using difference_type = qsizetype;
        using Owner = std::conditional_t<Const, const ShownRows, ShownRows>;
        using reference = std::conditional_t<Const, const FontItem&, FontItem&>;
        using pointer = std::conditional_t<Const, const FontItem*, FontItem*>;

        Iterator() = default;
        Iterator(Owner* owner, qsizetype i) : m_owner(owner), m_i(i) {}
        reference operator*() const { return (*m_owner)[m_i]; }
        pointer operator->() const { return &(*m_owner)[m_i]; }
        Iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++m_i;
            return before;
        }
        Iterator& operator--()
        {
            --m_i;
            return *this;
        }
        Iterator& operator+=(difference_type d)
        {
            m_i += d;
            return *this;
        }
        Iterator operator+(difference_type d) const { return Iterator(m_owner, m_i + d); }
        Iterator operator-(difference_type d) const { return Iterator(m_owner, m_i - d); }
        difference_type operator-(const Iterator& o) const { return m_i - o.m_i; }
        bool operator==(const Iterator& o) const { return m_i == o.m_i; }
        bool operator!=(const Iterator& o) const { return m_i != o.m_i; }
        bool operator<(const Iterator& o) const { return m_i < o.m_i; }

    private:
        Owner* m_owner = nullptr;
        qsizetype m_i = 0;
    };
    using const_iterator = Iterator<true>;
    using iterator = Iterator<false>;
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size()); }

private:
    // While the base list is shown whole, writes its order out, so that
    // places can be changed one by one.
    void spellOutOrder();
    const FontItem& source(uint32_t place) const
    {
        const auto p = static_cast<qsizetype>(place);
        return p < m_base.size() ? m_base.at(p) : m_extra.at(p - m_base.size());
    }

    QList<FontItem> m_base;
    QList<FontItem> m_extra;
    QList<FontItem> m_lookedUp;  // addressed after the shown rows
    std::vector<uint32_t> m_order;  // unused while m_whole
    bool m_whole = true;            // the rows are m_base, in its order
};
