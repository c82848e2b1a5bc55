#pragma once

// The program's own settings store (on this platform
// "$XDG_CONFIG_HOME/Kernova/Kernova.conf"). Every reader and writer of the
// program's settings opens it through this class, so they all read one file
// whatever the application object was named.

#include <QSettings>

namespace Kernova::Platform {

class ProgramSettings : public QSettings {
public:
    ProgramSettings() : QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova")) {}
};

}  // namespace Kernova::Platform
