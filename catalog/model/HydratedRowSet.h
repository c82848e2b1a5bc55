#pragma once

#include "catalog/model/ShownRows.h"

#include <QSet>

// The shown rows that hold their full values (as opposed to stubs), by
// their place in the view. A new filter or order only marks the set for
// working out again; it is worked out from the rows when next read, so a
// sort of a long list does not visit every row a second time.
class HydratedRowSet {
public:
    // The shown rows were replaced or moved.
    void follow()
    {
        m_set.clear();
        m_stale = true;
    }
    // No row is shown.
    void clear()
    {
        m_set.clear();
        m_stale = false;
    }
    // The set for `rows` (the shown rows this set follows).
    QSet<int>& of(const ShownRows& rows)
    {
        if (m_stale) {
            m_set.reserve(rows.size());
            for (int i = 0; i < rows.size(); ++i) {
                if (rows.at(i).hydrated)
                    m_set.insert(i);
            }
            m_stale = false;
        }
        return m_set;
    }

private:
    QSet<int> m_set;
    bool m_stale = false;
};
