#pragma once

// Narrow ways into the catalogue, for the parts of the program that need one
// thing of it (activating files, reloading it, finding a family) without the
// whole list model. The catalogue model implements each of them; callers
// never own it. All of them are called on the GUI thread.

#include <QString>
#include <QStringList>

// Activates or deactivates font files as the catalogue does: the engine
// does the work off the GUI thread and the rows showing the files follow.
class CatalogFilesActivation {
public:
    virtual void setFilesActive(const QStringList& filePaths, bool active) = 0;

protected:
    ~CatalogFilesActivation() = default;
};

// Loads the catalogue again from the font database (after files were added
// to it or removed from it by another part of the program).
class CatalogReload {
public:
    virtual void reloadCatalog() = 0;

protected:
    ~CatalogReload() = default;
};

// Finds a family of the library by name (case-insensitive): its files, or
// none when the library holds no such family.
class CatalogFamilyLookup {
public:
    virtual QStringList filesOfFamily(const QString& family) const = 0;

protected:
    ~CatalogFamilyLookup() = default;
};
