/*
 * Reads two connector settings, each with a built-in default.
 */
#include "connectors/ConnectorSettings.h"
#include "platform/DataPaths.h"
#include "platform/ProgramSettings.h"

#include "connectors/IPCServer.h"

#include <QSettings>

namespace Kernova::Connectors {

int configuredIpcPort()
{
    const Kernova::Platform::ProgramSettings settings;
    bool ok = false;
    const int port = settings.value(QStringLiteral("ipcPort"), IPCServer::kDefaultPort).toInt(&ok);
    // Text that is not a number leaves `ok` false, so "abc", 1024 and 65535 all give the default.
    return ok && port >= 1025 && port <= 65534 ? port : IPCServer::kDefaultPort;
}

QStringList drawvaneExecutables()
{
    const QStringList defaults = {
        QString::fromStdString((Kernova::Platform::userDataHome() / "Drawvane/drawvane").string()),
        QStringLiteral("/opt/Drawvane/drawvane"),
        QStringLiteral("/usr/bin/drawvane"),
    };
    const Kernova::Platform::ProgramSettings settings;
    // A stored list replaces the defaults as a whole; it is not added to them.
    return settings.value(QStringLiteral("hostConnectors/drawvaneExecutables"), defaults).toStringList();
}

}  // namespace Kernova::Connectors
