#pragma once

#include <QString>
#include <functional>

// Tells Drawvane, and every program the session starts from now on, the port
// of its control connection: DRAWVANE_CONTROL_PORT=7979 in our own file
// under $XDG_CONFIG_HOME/environment.d/ (read by the systemd user manager at
// the next login), in the running user manager's environment, and in our own
// process environment.
namespace Kernova::Connectors {

inline constexpr char kDrawvaneControlPort[] = "7979";

// $XDG_CONFIG_HOME/environment.d/60-kernova-drawvane.conf.
QString drawvaneEnvironmentFile();

// Announces a changed variable to the running session; by default the
// systemd user manager's SetEnvironment on the session bus, when there is one.
using EnvironmentAnnouncer = std::function<void(const QString& assignment)>;
EnvironmentAnnouncer sessionEnvironmentAnnouncer();

// Writes the file (atomically) and announces the value only when the file
// does not hold it already; sets the process environment in any case. True
// when the file was written.
bool publishDrawvaneControlPort(const EnvironmentAnnouncer& announce);

}  // namespace Kernova::Connectors
