/*
 * Keeps an in-memory map from path key to tag ids and answers from both sides, by file and by tag.
 * Paths go through normalizedPathKey when stored and when looked up, so spellings that share a key
 * meet. Assigning and removing change this map and return the row's keys for the caller to store;
 * nothing here writes to the database. A key that loses its last tag through a removal is erased.
 */
#include "catalog/organisation/FileTags.h"

#include "catalog/model/RowKeys.h"

namespace {

// The non-empty files of a row: its own, then its styles'.
template <typename Fn>
void forEachFile(const FontItem& row, Fn&& fn)
{
    if (!row.filePath.isEmpty())
        fn(row.filePath);
    for (const FontStyleItem& s : row.styles)
        if (!s.filePath.isEmpty())
            fn(s.filePath);
}

}  // namespace

void FileTags::replace(const QMap<QString, QStringList>& tagsByPath)
{
    m_byKey.clear();
    // Two paths with one key are not merged: the later one in map order replaces the tags of the
    // earlier.
    for (auto it = tagsByPath.cbegin(); it != tagsByPath.cend(); ++it)
        m_byKey.insert(QString::fromStdString(normalizedPathKey(it.key())), it.value());
}

QStringList FileTags::tagsOf(const QString& path) const
{
    return m_byKey.value(QString::fromStdString(normalizedPathKey(path)));
}

QSet<QString> FileTags::tagsOfRow(const FontItem& row) const
{
    QSet<QString> tags;
    forEachFile(row, [&](const QString& path) {
        for (const QString& t : tagsOf(path))
            tags.insert(t);
    });
    return tags;
}

QHash<QString, QSet<QString>> FileTags::keysByTag() const
{
    QHash<QString, QSet<QString>> out;
    for (auto it = m_byKey.cbegin(); it != m_byKey.cend(); ++it)
        for (const QString& tag : it.value())
            out[tag].insert(it.key());
    return out;
}

QHash<QString, QStringList> FileTags::namesByKey(const QHash<QString, QString>& tagNames) const
{
    QHash<QString, QStringList> out;
    for (auto it = m_byKey.cbegin(); it != m_byKey.cend(); ++it) {
        QStringList names;
        for (const QString& id : it.value()) {
            const QString name = tagNames.value(id);
            if (!name.isEmpty())
                names.append(name);
        }
        if (!names.isEmpty())
            out.insert(it.key(), names);
    }
    return out;
}

std::vector<std::string> FileTags::assignToRow(const FontItem& row, const QString& tagId)
{
    std::vector<std::string> keys;
    forEachFile(row, [&](const QString& path) {
        const std::string key = normalizedPathKey(path);
        keys.push_back(key);
        // operator[] adds an empty list for a new key. The key is returned even when the tag was
        // already there, and twice when the row and a style name the same file.
        QStringList& tags = m_byKey[QString::fromStdString(key)];
        if (!tags.contains(tagId))
            tags << tagId;
    });
    return keys;
}

std::vector<std::string> FileTags::removeFromRow(const FontItem& row, const QString& tagId)
{
    std::vector<std::string> keys;
    forEachFile(row, [&](const QString& path) {
        const std::string key = normalizedPathKey(path);
        keys.push_back(key);
        const auto it = m_byKey.find(QString::fromStdString(key));
        // Erases only when this call removed the tag and left nothing; the key is returned even if
        // it was unknown.
        if (it != m_byKey.end() && it.value().removeAll(tagId) && it.value().isEmpty())
            m_byKey.erase(it);
    });
    return keys;
}

void FileTags::dropTag(const QString& tagId)
{
    // erase() gives the next iterator, so the loop steps forward itself only where nothing was
    // erased.
    for (auto it = m_byKey.begin(); it != m_byKey.end();)
        if (it.value().removeAll(tagId) && it.value().isEmpty())
            it = m_byKey.erase(it);
        else
            ++it;
}
