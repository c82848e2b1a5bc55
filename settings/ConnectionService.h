#pragma once

#include <QString>

// What the settings controller needs of the loopback connection service that
// the design-application plug-ins talk to: start on a port, stop, and its
// state. The service itself lives with the connectors; the start-up sequence
// hands it over.
class ConnectionService {
public:
    virtual ~ConnectionService() = default;
    // Starts listening on 127.0.0.1:`port`; on failure false, with the reason
    // in `error`.
    virtual bool start(int port, QString* error) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    virtual int connectedClientCount() const = 0;
};
