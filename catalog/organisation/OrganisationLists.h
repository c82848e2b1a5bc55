#pragma once

#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>
#include <set>
#include <string>

// What the sidebar's organisation lists keep between reads: the collection
// tree's expansion and the two lists it shows.

// Collections are expanded unless the user collapsed them.
class CollectionExpansion {
public:
    bool isExpanded(const QString& id) const { return !m_collapsed.contains(id); }
    // An empty id changes nothing.
    void toggle(const QString& id)
    {
        if (id.isEmpty())
            return;
        if (!m_collapsed.remove(id))
            m_collapsed.insert(id);
    }
    // Shown expanded from now on: a collection that gained a child, or one
    // that is gone.
    void expand(const QString& id) { m_collapsed.remove(id); }
    std::set<std::string> collapsed() const
    {
        std::set<std::string> out;
        for (const QString& id : m_collapsed)
            out.insert(id.toStdString());
        return out;
    }

private:
    QSet<QString> m_collapsed;
};

// A list built on its first read after it was marked stale. It is marked
// before its change is announced, so a view reading it on the signal never
// gets the old list.
class StaleList {
public:
    void markStale() { m_stale = true; }
    bool isStale() const { return m_stale; }
    const QVariantList& read(const std::function<QVariantList()>& build)
    {
        if (m_stale) {
            m_list = build();
            m_stale = false;
        }
        return m_list;
    }

private:
    bool m_stale = true;
    QVariantList m_list;
};
