#include "catalog/model/ShownRows.h"

#include <utility>

ShownRows::ShownRows(QList<FontItem> list) : m_base(std::move(list)) {}

ShownRows::ShownRows(QList<FontItem> base, QList<FontItem> extra, std::vector<uint32_t> order)
    : m_base(std::move(base)), m_extra(std::move(extra))
{
    setOrder(std::move(order));
}

void ShownRows::setOrder(std::vector<uint32_t> order)
{
    // Their addresses would move with the shown rows.
    m_lookedUp = QList<FontItem>();
    m_order = std::move(order);
    m_whole = false;
    // An order that shows the base list whole and as it is needs no index.
    if (m_order.size() != static_cast<size_t>(m_base.size()))
        return;
    for (size_t i = 0; i < m_order.size(); ++i) {
        if (m_order[i] != i)
            return;
    }
    m_whole = true;
    m_order.clear();
    m_extra = QList<FontItem>();
}

void ShownRows::append(const QList<FontItem>& rows)
{
    if (rows.isEmpty())
        return;
    std::vector<uint32_t> order;
    order.reserve(static_cast<size_t>(size() + rows.size()));
    for (qsizetype i = 0; i < size(); ++i)
        order.push_back(place(i));
    const auto first = static_cast<uint32_t>(m_base.size() + m_extra.size());
    m_extra.append(rows);
    for (qsizetype i = 0; i < rows.size(); ++i)
        order.push_back(first + static_cast<uint32_t>(i));
    setOrder(std::move(order));
}

QList<FontItem> ShownRows::toList() const
{
    if (m_whole)
        return m_base;
    QList<FontItem> out;
    reserveRows(out, size());
    constexpr size_t kAhead = 6;
    for (size_t k = 0; k < m_order.size(); ++k) {
        if (k + kAhead < m_order.size())
            prefetchRow(source(m_order[k + kAhead]));
        out.append(source(m_order[k]));
    }
    return out;
}

QList<FontItem>& ShownRows::list()
{
    // The caller may add or remove rows.
    m_lookedUp = QList<FontItem>();
    if (!m_whole) {
        m_base = toList();
        m_extra = QList<FontItem>();
        m_order.clear();
        m_order.shrink_to_fit();
        m_whole = true;
    }
    return m_base;
}

void ShownRows::spellOutOrder()
{
    if (!m_whole)
        return;
    m_order.resize(static_cast<size_t>(m_base.size()));
    for (size_t k = 0; k < m_order.size(); ++k)
        m_order[k] = static_cast<uint32_t>(k);
    m_whole = false;
}

FontItem& ShownRows::own(qsizetype i)
{
    const uint32_t at = place(i);
    if (at >= static_cast<uint32_t>(m_base.size()))
        return m_extra[static_cast<qsizetype>(at) - m_base.size()];
    spellOutOrder();
    m_order[static_cast<size_t>(i)] = static_cast<uint32_t>(m_base.size() + m_extra.size());
    m_extra.append(m_base.at(static_cast<qsizetype>(at)));
    return m_extra.last();
}

void ShownRows::removeAt(qsizetype i)
{
    std::vector<uint32_t> order;
    order.reserve(static_cast<size_t>(size()));
    for (qsizetype k = 0; k < size(); ++k) {
        if (k != i)
            order.push_back(place(k));
    }
    setOrder(std::move(order));
}

// The order is changed in place: a batch of many insertions into a long
// view moves the places after each one, rather than writing them all anew.
void ShownRows::insert(qsizetype i, const FontItem& row)
{
    // Their addresses would move with the shown rows.
    m_lookedUp = QList<FontItem>();
    spellOutOrder();
    m_order.insert(m_order.begin() + i, static_cast<uint32_t>(m_base.size() + m_extra.size()));
    m_extra.append(row);
}
