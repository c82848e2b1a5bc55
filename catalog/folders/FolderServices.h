#pragma once

#include "library/FontDiscovery.h"

#include <QString>

#include <functional>
#include <optional>

class DirectoryWatcher;

// What the catalogue's folder members reach outside the model. The program
// runs on the process-wide watcher and discovery services; tests pass their
// own.
struct CatalogFolderServices {
    // Null: folders are catalogued but not watched (a model without the
    // program's watcher, as in tests of other parts).
    DirectoryWatcher* watcher = nullptr;
    // Empty: Kernova::discoveryServices() as they are at each run.
    std::optional<Kernova::DiscoveryServices> discovery;
    // Asks the user for a folder (title shown on the dialog); an empty answer
    // means none was chosen. Called on the GUI thread.
    std::function<QString(const QString& title)> pickFolder;
};
