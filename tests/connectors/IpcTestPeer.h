#pragma once
// A plug-in stand-in for the connector server's tests: a blocking loopback
// socket whose reads wait for a condition with a bound instead of sleeping.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace Kernova::Test {

class IpcTestPeer {
public:
    // receiveBuffer > 0 shrinks the socket's receive buffer (a peer that reads slowly).
    explicit IpcTestPeer(int port, int receiveBuffer = 0)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~IpcTestPeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    IpcTestPeer(const IpcTestPeer&) = delete;
    IpcTestPeer& operator=(const IpcTestPeer&) = delete;

    bool connected() const { return m_connected; }
    int fd() const { return m_fd; }

    bool send(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Reads until `done(received)` holds, the peer closes, or `ms` pass.
    template <class Done>
    bool readUntil(Done done, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done(m_received)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || m_closed)
                return done(m_received);
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                m_closed = true;
            else
                m_received.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    // True when the server closes the connection within `ms`.
    bool closedWithin(int ms)
    {
        readUntil([](const std::string&) { return false; }, ms);
        return m_closed;
    }

    // A whole HTTP reply (the server closes after it).
    std::string reply(int ms = 5000)
    {
        closedWithin(ms);
        return m_received;
    }

    const std::string& received() const { return m_received; }
    void clearReceived() { m_received.clear(); }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
    std::string m_received;
};

}  // namespace Kernova::Test
