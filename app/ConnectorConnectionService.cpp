#include "app/ConnectorConnectionService.h"

#include "connectors/IPCServer.h"

bool ConnectorConnectionService::start(int port, QString* error)
{
    if (IPCServer::instance().start(port))
        return true;
    if (error)
        *error = QStringLiteral("port %1 could not be opened on 127.0.0.1").arg(port);
    return false;
}

void ConnectorConnectionService::stop()
{
    IPCServer::instance().stop();
}

bool ConnectorConnectionService::isRunning() const
{
    return IPCServer::instance().isRunning();
}

int ConnectorConnectionService::connectedClientCount() const
{
    return IPCServer::instance().connectedClientCount();
}
