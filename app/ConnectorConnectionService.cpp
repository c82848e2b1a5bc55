/*
 * Forwards the settings window's calls to the server it holds by reference; a failed start also
 * fills in a message naming the port, if the caller wants one.
 */
#include "app/ConnectorConnectionService.h"

#include "connectors/IPCServer.h"

bool ConnectorConnectionService::start(int port, QString* error)
{
    if (m_server.start(port))
        return true;
    if (error)
        *error = QStringLiteral("port %1 could not be opened on 127.0.0.1").arg(port);
    return false;
}

void ConnectorConnectionService::stop()
{
    m_server.stop();
}

bool ConnectorConnectionService::isRunning() const
{
    return m_server.isRunning();
}

int ConnectorConnectionService::connectedClientCount() const
{
    return m_server.connectedClientCount();
}
