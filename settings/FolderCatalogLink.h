#pragma once

#include <QString>

// What the watched-folder actions of the settings need from the catalogue:
// registering a folder (which scans and watches it), removing one (the
// catalogue reports it with its own toast) and a full rescan. The program
// implements it over the catalogue; without one, the settings change the
// organisation store alone.
namespace Kernova::Settings {

class FolderCatalogLink {
public:
    virtual ~FolderCatalogLink() = default;
    // Registers `path`, scans it and watches it; an existing folder is rescanned.
    virtual void addWatchedFolder(const QString& path) = 0;
    // Forgets `path` and its fonts; asynchronous.
    virtual void removeWatchedFolder(const QString& path) = 0;
    // Scans every watched folder again.
    virtual void rescanLibrary() = 0;
    // The auto-scan switch: off stops following the folders' changes; on
    // follows them again and looks at every watched folder once.
    virtual void followFolderChanges(bool following) = 0;
};

}  // namespace Kernova::Settings
