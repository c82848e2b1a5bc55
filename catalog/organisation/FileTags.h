#pragma once

#include "catalog/model/FontItem.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// The tags of font files as the catalogue holds them, on the GUI thread:
// each file's normalised path key -> its tag ids. A row's files are its own
// file and its styles' files. The database keeps the tags; this is what
// the filter, the tag list and the selection's tags read.
class FileTags {
public:
    // Replaces every file's tags (paths are normalised here).
    void replace(const QMap<QString, QStringList>& tagsByPath);
    bool isEmpty() const { return m_byKey.isEmpty(); }
    const QMap<QString, QStringList>& byKey() const { return m_byKey; }
    QStringList tagsOf(const QString& path) const;
    // The tags of any of the row's files, each once.
    QSet<QString> tagsOfRow(const FontItem& row) const;
    // Tag id -> the keys of the files it is on.
    QHash<QString, QSet<QString>> keysByTag() const;
    // File key -> the names of its tags (`tagNames`: id -> name; a tag
    // without a name is left out, and so is a file left with none).
    QHash<QString, QStringList> namesByKey(const QHash<QString, QString>& tagNames) const;

    // Puts `tagId` on each of the row's files (once), or takes it off (a
    // file left without tags is forgotten); the keys of the files, for the
    // database.
    std::vector<std::string> assignToRow(const FontItem& row, const QString& tagId);
    std::vector<std::string> removeFromRow(const FontItem& row, const QString& tagId);
    // A deleted tag leaves every file.
    void dropTag(const QString& tagId);

private:
    QMap<QString, QStringList> m_byKey;
};
