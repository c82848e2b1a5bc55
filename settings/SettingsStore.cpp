/*
 * Saves one setting through a store object made for that call and checks the outcome straight
 * away.
 */
#include "settings/SettingsStore.h"
#include "platform/ProgramSettings.h"

#include "platform/Logger.h"

namespace Kernova::Settings {

void SettingsStore::write(const char* key, const QVariant& value)
{
    Kernova::Platform::ProgramSettings settings;
    settings.setValue(QLatin1String(key), value);
    settings.sync();
    // Checked after sync(), since a disk failure shows only once the write was tried.
    if (settings.status() != QSettings::NoError)
        logError(std::string("Settings: could not write ") + key + " to " + settings.fileName().toStdString());
}

}  // namespace Kernova::Settings
