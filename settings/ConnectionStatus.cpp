/*
 * Keeps the connection service's port, its last test result and the set of running applications,
 * and forwards calls to a service it does not own. Each access copes with a missing service, which
 * reads as not running with no clients. A new port takes effect only when restart() is called
 * after setPort().
 */
#include "settings/ConnectionStatus.h"

#include "settings/ConnectionService.h"

namespace Kernova::Settings {

bool ConnectionStatus::setPort(int port)
{
    if (!isChoosablePort(port) || port == m_port)
        return false;
    m_port = port;
    return true;
}

bool ConnectionStatus::restart(QString* error)
{
    if (!m_service) {
        if (error)
            *error = QStringLiteral("the service is not available");
        return false;
    }
    // Stopping comes first because the service may still be listening on the former port. If the
    // start then fails, nothing brings the earlier connection back.
    m_service->stop();
    return m_service->start(m_port, error);
}

bool ConnectionStatus::isRunning() const
{
    return m_service && m_service->isRunning();
}

int ConnectionStatus::connectedClients() const
{
    return m_service ? m_service->connectedClientCount() : 0;
}

QString ConnectionStatus::ping()
{
    // Also covers a missing service.
    if (!isRunning()) {
        m_lastPingResult = QStringLiteral("Service Inactive");
        return QStringLiteral("Connection Service: Inactive");
    }
    const int n = connectedClients();
    // The inner text is completed before it goes into the outer one: 1 gives "Active · 1
    // Application Connected", 3 gives "Active · 3 Applications Connected".
    m_lastPingResult = QStringLiteral("Active · %1 Connected")
                           .arg(n == 1 ? QStringLiteral("1 Application") : QStringLiteral("%1 Applications").arg(n));
    return QStringLiteral("Connection Service: Active (%1 %2)")
        .arg(n)
        .arg(n == 1 ? QStringLiteral("application connected") : QStringLiteral("applications connected"));
}

bool ConnectionStatus::setApps(const Apps& found)
{
    if (found == m_apps)
        return false;
    m_apps = found;
    return true;
}

}  // namespace Kernova::Settings
