#pragma once

#include "catalog/model/CatalogFilterSnapshot.h"
#include "catalog/model/FontItem.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <string>

// Keys of catalogue paths. All three follow the platform's path key (forward
// slashes; case folded only where the file system folds it) and keep the
// original path for every file operation.

// Key of pathIndex and googlePathIndex: the trimmed path's platform key.
QString pathIndexKey(const QString& path);

// Key of the tag maps: trimmed, cleaned (unless it is a URL), platform key,
// UTF-8. Empty for an empty path.
std::string normalizedPathKey(const QString& path);

// Key for matching removed files against row styles: like pathIndexKey, and
// with no trailing slash at all (a lone "/" gives an empty key).
QString normalizePathKeyNoTrailingSlash(const QString& path);

// Key that ties a stub row to the row built for its family: the family name
// trimmed and lower-cased. Used on both sides of every comparison.
QString rowFamilyKey(const QString& family);

// A web address as a URL (scheme in any case), anything else as a local file.
QUrl fontUrlFromPath(const QString& path);

// One row per style of the family rows, keeping the styles that pass the
// filters of `filter`; stub rows pass through unchanged.
QList<FontItem> flattenFamilyRows(const QList<FontItem>& rows, const CatalogFilterSnapshot& filter);
