#pragma once

#include <QString>
#include <array>
#include <atomic>
#include <memory>

class ConnectionService;

namespace Kernova::Settings {

// What the Connections tab shows: the loopback connection service on its
// port, the last test of it, and which design applications run.
class ConnectionStatus {
public:
    // The ports a user may choose.
    static constexpr int kMinPort = 1025;
    static constexpr int kMaxPort = 65534;
    static bool isChoosablePort(int port) { return port >= kMinPort && port <= kMaxPort; }

    // The service, not owned; null: none is available.
    void setService(ConnectionService* service) { m_service = service; }
    int port() const { return m_port; }
    // False for a port outside the range or the current one.
    bool setPort(int port);
    // Restarts the service on port(); false with the reason.
    bool restart(QString* error);
    bool isRunning() const;
    int connectedClients() const;

    QString lastPingResult() const { return m_lastPingResult; }
    // Tests the service and keeps the result; returns the toast saying it.
    QString ping();

    // Illustrator, Photoshop, InDesign, After Effects, Affinity, Figma.
    using Apps = std::array<bool, 6>;
    bool appRunning(int index) const { return m_apps[std::size_t(index)]; }
    // Whether the set changed.
    bool setApps(const Apps& found);
    // The flag of the one scan allowed at a time; shared with a scan on the
    // pool, which may outlive this object.
    std::shared_ptr<std::atomic<bool>> scanFlag() const { return m_scanRunning; }

private:
    ConnectionService* m_service = nullptr;
    int m_port = 48850;
    QString m_lastPingResult = QStringLiteral("Not Tested");
    Apps m_apps{};
    std::shared_ptr<std::atomic<bool>> m_scanRunning = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace Kernova::Settings
