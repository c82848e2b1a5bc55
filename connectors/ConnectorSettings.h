#pragma once

#include <QStringList>

// The connector settings read from the program's settings store
// (organisation and application "Kernova").
namespace Kernova::Connectors {

// "ipcPort": the port of the connector server, 48850 when absent or outside
// 1025 .. 65534.
int configuredIpcPort();

// "hostConnectors/drawvaneExecutables": where a native Drawvane may be
// installed, in the order tried. Defaults to $XDG_DATA_HOME/Drawvane/drawvane,
// /opt/Drawvane/drawvane and /usr/bin/drawvane.
QStringList drawvaneExecutables();

}  // namespace Kernova::Connectors
