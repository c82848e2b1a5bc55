#pragma once

#include "settings/ConnectionService.h"

class IPCServer;

// The settings window's view of the connector server: the loopback server
// the design-application plug-ins talk to, which outlives this view.
class ConnectorConnectionService final : public ConnectionService {
public:
    explicit ConnectorConnectionService(IPCServer& server) : m_server(server) {}

    bool start(int port, QString* error) override;
    void stop() override;
    bool isRunning() const override;
    int connectedClientCount() const override;

private:
    IPCServer& m_server;
};
