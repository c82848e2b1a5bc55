#pragma once

#include "settings/ConnectionService.h"

// The settings window's view of the connector server: the process-wide
// loopback server the design-application plug-ins talk to.
class ConnectorConnectionService final : public ConnectionService {
public:
    bool start(int port, QString* error) override;
    void stop() override;
    bool isRunning() const override;
    int connectedClientCount() const override;
};
