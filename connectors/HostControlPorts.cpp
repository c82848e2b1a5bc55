/*
 * Reads the switch afresh at each call, ignoring case and outer spaces: " OFF " gives false, while
 * an unset, empty or misspelt value gives true.
 */
#include "connectors/HostControlPorts.h"

#include "platform/Logger.h"

#include <QByteArray>
#include <QtGlobal>

namespace Kernova::Connectors {

bool hostControlPortsReachable()
{
    const QByteArray value = qgetenv("KERNOVA_HOST_CONTROL_PORTS").trimmed().toLower();
    if (value.isEmpty() || value == "on")
        return true;
    if (value != "off")
        logWarn("KERNOVA_HOST_CONTROL_PORTS must be \"on\" or \"off\"; the control ports stay reachable");
    return value != "off";
}

}  // namespace Kernova::Connectors
