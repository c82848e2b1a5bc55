#pragma once

#include <QHash>
#include <QPair>
#include <QString>

// What the special views keep between filter passes: the families' use for
// the usage orders, and which active set the Active view's rows were built
// for (catalog/filter/FontCatalogModelFilter.cpp).
class ViewCaches {
public:
    // Family key -> (last use, count).
    using Usage = QHash<QString, QPair<qint64, int>>;

    void setUsage(Usage usage) { m_usage = std::move(usage); }
    const Usage& usage() const { return m_usage; }

    // Whether the Active rows held are those of `key`.
    bool activeRowsAre(const QString& key) const { return m_activeKey == key; }
    // A build of the Active rows for `key` starts; false when one for it is
    // already on its way.
    bool beginActiveBuild(const QString& key)
    {
        if (m_buildKey == key)
            return false;
        m_buildKey = key;
        return true;
    }
    // The build for `key` arrived and its rows are held from now on; false
    // (nothing changed) when a build for another key replaced it.
    bool finishActiveBuild(const QString& key)
    {
        if (m_buildKey != key)
            return false;
        m_buildKey.clear();
        m_activeKey = key;
        return true;
    }

private:
    Usage m_usage;
    QString m_activeKey;
    QString m_buildKey;  // the build in flight
};
