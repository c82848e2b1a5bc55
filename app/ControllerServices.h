#pragma once

// What the program's controllers are handed: the services the composition
// root built, gathered per controller. The program and the view tests build
// their controllers from these, so both give them the same stores and
// engines. Every service named here outlives the controllers it is handed
// to (the shut-down takes the controllers apart first).

#include "connectors/HostServices.h"
#include "doctor/FontDoctorController.h"
#include "settings/SettingsServices.h"

class DirectoryWatcher;

namespace Kernova {
class FontCache;
class FontDatabase;
class LayoutRasterizer;
}  // namespace Kernova

namespace ControllerServices {

// The catalogue's database.
Kernova::FontDatabase& database();

// The program's one metadata cache in front of that database, made at first
// use (making it opens the database) and kept to the end of the process.
Kernova::FontCache& fontCache();

// The program's one folder watcher over that database: one inotify session
// for every watched folder, made at first use and kept to the end of the
// process.
DirectoryWatcher& folderWatcher();

// The stores the font doctor works over, with the program's rasteriser.
Kernova::DoctorStores doctorStores(Kernova::LayoutRasterizer& rasterizer);

// What the connector controller and its clients reach.
HostServices host();

// What the settings controller reaches.
SettingsServices settings();

}  // namespace ControllerServices
