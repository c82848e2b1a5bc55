// The narrow ways into the catalogue (catalog/CatalogAccess.h), each over
// the model's own members.
#include "catalog/FontCatalogModel.h"

#include "catalog/model/CatalogLoader.h"

void FontCatalogModel::setFilesActive(const QStringList& filePaths, bool active)
{
    for (const QString& path : filePaths)
        setPathActivationAsync(path, active);
}

void FontCatalogModel::reloadCatalog()
{
    loadFromDatabase();
}

QStringList FontCatalogModel::filesOfFamily(const QString& family) const
{
    const QString wanted = family.trimmed();
    if (wanted.isEmpty())
        return {};
    FontItem found;
    bool have = false;
    // The first row whose family matches, whatever its case, wins.
    for (const FontItem& row : rowStore.libraryRowsSnapshot()) {
        if (row.family.compare(wanted, Qt::CaseInsensitive) == 0) {
            found = row;
            have = true;
            break;
        }
    }
    if (!have)
        return {};
    // Only the local copy is filled in, so the held row stays a stub; the default filter snapshot
    // is passed instead of the view's own filters.
    if (!found.hydrated) {
        // A stub row names its family only: its files come from the database.
        const QList<FontItem> built =
            buildFamilyRows(services, {found.family.toStdString()}, QString(), -1, false, CatalogFilterSnapshot());
        if (built.isEmpty())
            return {};
        found = built.first();
    }
    QStringList files;
    for (const FontStyleItem& s : found.styles) {
        // The local path goes before filePath, and a path shared by several styles is listed once:
        // three styles in two files give two entries.
        const QString path = s.localPath.isEmpty() ? s.filePath : s.localPath;
        if (!path.isEmpty() && !files.contains(path))
            files << path;
    }
    // Only when no style named a path does the row's own become the single entry.
    if (files.isEmpty() && !found.filePath.isEmpty())
        files << found.filePath;
    return files;
}
