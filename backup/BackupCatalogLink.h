#pragma once

// What the backup actions need of the catalogue, without the list model: a
// reload after a restore, and a folder to watch with word when its fonts
// have been catalogued. The program implements it over the catalogue model;
// the caller does not own it.

#include <QString>

#include <functional>

namespace Kernova::Backup {

class BackupCatalogLink {
public:
    virtual ~BackupCatalogLink() = default;
    // Re-reads the catalogue rows and the tags from the database.
    virtual void reloadLibrary() = 0;
    // Watches `folder` and starts cataloguing it; `whenCatalogued` runs once
    // on the GUI thread after its scan has been taken in.
    virtual void watchFolder(const QString& folder, std::function<void()> whenCatalogued) = 0;
};

}  // namespace Kernova::Backup
