#pragma once

// Helpers shared by the catalogue's activation members.

#include "catalog/model/FontItem.h"
#include "catalog/model/RowKeys.h"
#include "platform/PathKey.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <string>

class FontCatalogModel;

namespace Kernova::CatalogActivation {

// Key under which rows and engine results are compared: the cleaned path's
// platform key (case kept where the file system keeps it). Empty for an
// empty path.
inline QString activationKey(const QString& path)
{
    // Most catalogue paths are keys already: those are shared, not rebuilt,
    // since every row's files are compared this way.
    if (!Kernova::Platform::fileSystemFoldsCase() && !path.isEmpty() && !path.front().isSpace()
        && !path.back().isSpace() && path.front() == QLatin1Char('/')
        && (path.size() == 1 || path.back() != QLatin1Char('/')) && !path.contains(QLatin1String("//"))
        && !path.contains(QLatin1String("/./")) && !path.contains(QLatin1String("/../"))
        && !path.endsWith(QLatin1String("/.")) && !path.endsWith(QLatin1String("/..")))
        return path;
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return {};
    return pathIndexKey(QDir::cleanPath(trimmed));
}

inline std::string utf8(const QString& text)
{
    return text.toStdString();
}

inline bool isRemote(const QString& path)
{
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

inline int64_t nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The local file of a row or style: the local copy when there is one, else
// the path itself when it is a file on this machine; empty otherwise.
inline QString localFileOf(const QString& filePath, const QString& localPath)
{
    if (!localPath.isEmpty() && QFileInfo::exists(localPath))
        return localPath;
    if (!filePath.isEmpty() && !isRemote(filePath) && QFileInfo::exists(filePath))
        return filePath;
    return {};
}

// The distinct files of a row in style order (the row's own file when it
// has no styles), skipping empty paths.
inline QStringList filesOfRow(const FontItem& item)
{
    QStringList files;
    QSet<QString> seen;
    auto add = [&](const QString& p) {
        const QString key = activationKey(p);
        if (!key.isEmpty() && !seen.contains(key)) {
            seen.insert(key);
            files << p;
        }
    };
    if (item.styles.isEmpty())
        add(item.filePath);
    for (const FontStyleItem& s : item.styles)
        add(s.filePath);
    return files;
}

// Whether the style's file (or its local copy) has one of these keys.
inline const bool* stateForStyle(const FontStyleItem& s, const QHash<QString, bool>& states)
{
    auto it = states.constFind(activationKey(s.filePath));
    if (it == states.constEnd() && !s.localPath.isEmpty())
        it = states.constFind(activationKey(s.localPath));
    return it == states.constEnd() ? nullptr : &it.value();
}

// Applies file states to one row; returns whether anything changed. A row
// with styles is active while any of its styles is.
inline bool applyStatesToItem(FontItem& item, const QHash<QString, bool>& states, const int64_t* expiresAt)
{
    bool touched = false;
    bool changed = false;
    if (item.styles.isEmpty()) {
        auto it = states.constFind(activationKey(item.filePath));
        if (it == states.constEnd() && !item.localPath.isEmpty())
            it = states.constFind(activationKey(item.localPath));
        if (it != states.constEnd()) {
            touched = true;
            if (item.isActivated != it.value()) {
                item.isActivated = it.value();
                changed = true;
            }
        }
    } else {
        bool any = false;
        for (FontStyleItem& s : item.styles) {
            if (const bool* state = stateForStyle(s, states)) {
                touched = true;
                if (s.isActivated != *state) {
                    s.isActivated = *state;
                    changed = true;
                }
            }
            any = any || s.isActivated;
        }
        if (touched && item.isActivated != any) {
            item.isActivated = any;
            changed = true;
        }
    }
    if (touched) {
        const int64_t expiry = !item.isActivated ? 0 : (expiresAt ? *expiresAt : item.timedExpiresAt);
        if (item.timedExpiresAt != expiry) {
            item.timedExpiresAt = expiry;
            changed = true;
        }
    }
    return changed;
}

}  // namespace Kernova::CatalogActivation
